#pragma once
// Inside the codec (not installed): the JSON token reader every part of the reading shares, its
// limits and faults, and the steps one part calls in another (packets into rows or columns,
// tagged values, the call reply). docs/protocol.md has the format.
#include "data/columntable.h"
#include "data/packetcodec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace sup::codec {

constexpr int kMaxDepth = kMaxValueNesting;
// The same limit in plain JSON levels: each tagged level is an object and its array, and a
// call or a packet adds a few levels of its own around the values.
constexpr int kMaxJsonDepth = 2 * kMaxDepth + 8;

[[noreturn]] inline void bad(const QString &what)
{
    throw PacketError(QStringLiteral("Pacote de dados inválido: %1.").arg(what).toStdString());
}

[[noreturn]] inline void tooDeep()
{
    throw PacketNestingError(
        QStringLiteral("Pacote de dados inválido: aninhamento profundo demais (mais de %1 níveis).")
            .arg(kMaxDepth)
            .toStdString());
}

// A value of the wrong type, named as every error text names types.
[[noreturn]] inline void expected(Variant::Type type)
{
    bad(QStringLiteral("esperado %1").arg(Variant::typeName(type)));
}

[[noreturn]] inline void expected(const QString &field, Variant::Type type)
{
    bad(QStringLiteral("o campo %1 espera %2").arg(field, Variant::typeName(type)));
}

// --- reading ----------------------------------------------------------------------------------

// A JSON token stream over UTF-8 bytes. Every read checks the bounds; every fault raises
// PacketError with the byte offset.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_begin(bytes.data()), m_p(bytes.data()), m_end(bytes.data() + bytes.size())
    {
    }
    // The bytes [from, to) of a document that starts at begin (fault offsets count from there).
    Reader(const char *begin, const char *from, const char *to) : m_begin(begin), m_p(from), m_end(to) {}
    // Bytes still arriving: at the end of what is here, the reader waits for more.
    explicit Reader(ArrivingBytes &arriving)
        : m_begin(arriving.begin()), m_p(m_begin), m_end(m_begin), m_arriving(&arriving)
    {
    }
    const char *begin() const { return m_begin; }
    // Between two rows of a packet: nothing before here is read again (a value read again is
    // one met before its type, or rows before their fields, and those are skipped first, which
    // never passes this), so an arriving body may give those bytes back, a megabyte at a time.
    void passedRow()
    {
        if (!m_arriving || m_p < m_passNext)
            return;
        m_arriving->passed(m_p);
        m_passNext = m_p + (1 << 20);
    }
    // What is left to read, once it is all here; 0 while bytes still arrive.
    size_t remainingWhole()
    {
        const char *end = nullptr;
        if (m_arriving && m_arriving->finished(&end)) {
            m_end = end;
            m_arriving = nullptr;
        }
        return m_arriving ? 0 : size_t(m_end - m_p);
    }

    [[noreturn]] void fail(const QString &what) const
    {
        bad(QStringLiteral("JSON malformado (%1, byte %2)").arg(what).arg(m_p - m_begin));
    }

    // Every token starts here, so this is where an arriving body is waited for: the bytes it
    // gives end at a token boundary, so no token is ever cut by m_end.
    void ws()
    {
        for (;;) {
            while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
                ++m_p;
            if (m_p < m_end || !m_arriving)
                return;
            const char *end = m_arriving->more(m_end);
            if (end == m_end) {
                m_arriving = nullptr; // over
                return;
            }
            m_end = end;
        }
    }

    char peek()
    {
        ws();
        return m_p < m_end ? *m_p : '\0';
    }

    bool atEnd()
    {
        ws();
        return m_p >= m_end;
    }

    void expect(char c)
    {
        if (peek() != c)
            fail(QStringLiteral("esperado '%1'").arg(QLatin1Char(c)));
        ++m_p;
    }

    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }

    bool takeLiteral(const char *word)
    {
        ws();
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) >= n && std::memcmp(m_p, word, n) == 0) {
            m_p += n;
            return true;
        }
        return false;
    }

    bool takeNull() { return peek() == 'n' && takeLiteral("null"); }

    bool boolean()
    {
        if (takeLiteral("true"))
            return true;
        if (takeLiteral("false"))
            return false;
        fail(QStringLiteral("esperado %1").arg(Variant::typeName(Variant::Type::Boolean)));
    }

    // Texts of a column repeat (branch codes, flags, region names): the last few are kept, and a
    // repeat shares the QString already made instead of allocating another.
    struct TextCache
    {
        static constexpr int kSize = 8;
        QByteArrayView raw[kSize];
        QString text[kSize];
        int next = 0;
    };

    QString string(TextCache *cache)
    {
        if (peek() != '"')
            fail(QStringLiteral("esperado %1").arg(Variant::typeName(Variant::Type::String)));
        const char *start = m_p + 1;
        const char *q = start;
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        if (q >= m_end || *q != '"')
            return string(); // escapes, control characters or no end: the full path decides
        const QByteArrayView run(start, q - start);
        for (int i = 0; i < TextCache::kSize; ++i)
            if (cache->raw[i].size() == run.size() && cache->raw[i].data() &&
                std::memcmp(cache->raw[i].data(), run.data(), size_t(run.size())) == 0) {
                m_p = q + 1;
                return cache->text[i];
            }
        checkUtf8(run);
        m_p = q + 1;
        QString text = QString::fromUtf8(run);
        cache->raw[cache->next] = run;
        cache->text[cache->next] = text;
        cache->next = (cache->next + 1) % TextCache::kSize;
        return text;
    }

    QString string()
    {
        expect('"');
        const char *start = m_p;
        // Fast path: no escapes.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\') {
            if (static_cast<unsigned char>(*m_p) < 0x20)
                fail(QStringLiteral("caractere de controle em texto"));
            ++m_p;
        }
        if (m_p >= m_end)
            fail(QStringLiteral("texto sem fim"));
        if (*m_p == '"') {
            const QByteArrayView run(start, m_p - start);
            checkUtf8(run);
            ++m_p;
            return QString::fromUtf8(run);
        }
        QByteArray buf(start, m_p - start);
        while (true) {
            if (m_p >= m_end)
                fail(QStringLiteral("texto sem fim"));
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                fail(QStringLiteral("caractere de controle em texto"));
            if (c != '\\') {
                buf.append(c);
                ++m_p;
                continue;
            }
            if (++m_p >= m_end)
                fail(QStringLiteral("texto sem fim"));
            const char e = *m_p++;
            switch (e) {
            case '"':
                buf.append('"');
                break;
            case '\\':
                buf.append('\\');
                break;
            case '/':
                buf.append('/');
                break;
            case 'b':
                buf.append('\b');
                break;
            case 'f':
                buf.append('\f');
                break;
            case 'n':
                buf.append('\n');
                break;
            case 'r':
                buf.append('\r');
                break;
            case 't':
                buf.append('\t');
                break;
            case 'u': {
                char32_t cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        fail(QStringLiteral("par substituto incompleto"));
                    m_p += 2;
                    const char32_t lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        fail(QStringLiteral("par substituto inválido"));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail(QStringLiteral("par substituto inválido"));
                }
                appendUtf8(buf, cp);
                break;
            }
            default:
                fail(QStringLiteral("escape inválido"));
            }
        }
        checkUtf8(buf);
        return QString::fromUtf8(buf);
    }

    struct Number
    {
        bool integral = false; // no fraction, no exponent, fits in 64 bits
        qint64 i = 0;
        double d = 0;
    };

    Number number()
    {
        ws();
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end || *m_p < '0' || *m_p > '9')
            fail(QStringLiteral("esperado %1").arg(Variant::typeName(Variant::Type::Double)));
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        bool plain = true;
        if (m_p < m_end && *m_p == '.') {
            plain = false;
            ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                fail(QStringLiteral("número inválido"));
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            plain = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || *m_p < '0' || *m_p > '9')
                fail(QStringLiteral("número inválido"));
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        Number n;
        if (plain) {
            const auto r = std::from_chars(start, m_p, n.i);
            if (r.ec == std::errc() && r.ptr == m_p) {
                n.integral = true;
                n.d = double(n.i);
                return n;
            }
        }
        const auto r = std::from_chars(start, m_p, n.d);
        if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(n.d))
            fail(QStringLiteral("número fora do intervalo"));
        return n;
    }

    // Skips a text, checking it as string() does, without making it (escapes take string()).
    void skipString()
    {
        const bool quoted = peek() == '"';
        const char *start = m_p + 1;
        const char *q = start;
        if (quoted)
            while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
                ++q;
        if (!quoted || q >= m_end || *q != '"') {
            string();
            return;
        }
        checkUtf8(QByteArrayView(start, q - start));
        m_p = q + 1;
    }

    // Skips one value of any kind, checking its syntax.
    void skipValue(int depth = 0)
    {
        if (depth > kMaxJsonDepth)
            tooDeep();
        const char c = peek();
        if (c == '{') {
            ++m_p;
            if (take('}'))
                return;
            do {
                skipString();
                expect(':');
                skipValue(depth + 1);
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++m_p;
            if (take(']'))
                return;
            do
                skipValue(depth + 1);
            while (take(','));
            expect(']');
        } else if (c == '"') {
            skipString();
        } else if (c == 't' || c == 'f') {
            boolean();
        } else if (c == 'n') {
            if (!takeNull())
                fail(QStringLiteral("valor inválido"));
        } else {
            number();
        }
    }

    const char *pos() const { return m_p; }
    void seek(const char *p) { m_p = p; }

    // Just past the '"' that closes the text whose first byte is at p; nullptr without one.
    const char *afterText(const char *p) const
    {
        for (;;) {
            const void *q = std::memchr(p, '"', size_t(m_end - p));
            if (!q)
                return nullptr;
            const char *e = static_cast<const char *>(q);
            const char *b = e;
            while (b > p && b[-1] == '\\')
                --b;
            p = e + 1;
            if ((e - b) % 2 == 0)
                return p; // not escaped
        }
    }

    // The rows of the array that starts where the reader stands (at its '['), found by a scan of
    // its brackets outside texts, without reading any value; 0 when the array has no end. Lets
    // the column reader size its columns once instead of growing them row by row, which would
    // leave the freed smaller copies resident beside the body.
    size_t countRows() const
    {
        const char *p = m_p;
        if (p >= m_end || *p != '[')
            return 0;
        int depth = 0;
        size_t rows = 0;
        while (p < m_end) {
            const char c = *p++;
            if (c == '"') {
                p = afterText(p);
                if (!p)
                    return 0;
            } else if (c == '[') {
                if (++depth == 2)
                    ++rows;
            } else if (c == ']') {
                if (--depth == 0)
                    return rows;
            }
        }
        return 0;
    }

    // The items of the array that starts where the reader stands (at its '['), found by a scan
    // of its brackets outside texts as countRows() does: each item from its first byte to the
    // ',' or ']' after it (blanks included), nothing read or checked. Gives the closing ']', or
    // nullptr when the array has no end.
    const char *scanItems(std::vector<std::pair<const char *, const char *>> &items) const
    {
        const char *p = m_p;
        if (p >= m_end || *p != '[')
            return nullptr;
        int depth = 0;
        const char *start = p + 1;
        while (p < m_end) {
            const char c = *p++;
            if (c == '"') {
                p = afterText(p);
                if (!p)
                    return nullptr;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0) {
                    items.emplace_back(start, p - 1);
                    return p - 1;
                }
                if (depth < 0)
                    return nullptr;
            } else if (c == ',' && depth == 1) {
                items.emplace_back(start, p - 1);
                start = p;
            }
        }
        return nullptr;
    }

    // A text without escapes or control characters, as its checked UTF-8 bytes; false (nothing
    // read) for any other text, which string() then reads.
    bool rawString(QByteArrayView &out)
    {
        if (peek() != '"')
            return false;
        const char *start = m_p + 1;
        const char *q = start;
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        if (q >= m_end || *q != '"')
            return false;
        out = QByteArrayView(start, q - start);
        checkUtf8(out);
        m_p = q + 1;
        return true;
    }

private:
    char32_t hex4()
    {
        if (m_end - m_p < 4)
            fail(QStringLiteral("escape \\u incompleto"));
        char32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= char32_t(c - 'A' + 10);
            else
                fail(QStringLiteral("escape \\u inválido"));
        }
        return v;
    }

    static void appendUtf8(QByteArray &b, char32_t cp)
    {
        if (cp < 0x80) {
            b.append(char(cp));
        } else if (cp < 0x800) {
            b.append(char(0xC0 | (cp >> 6)));
            b.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            b.append(char(0xE0 | (cp >> 12)));
            b.append(char(0x80 | ((cp >> 6) & 0x3F)));
            b.append(char(0x80 | (cp & 0x3F)));
        } else {
            b.append(char(0xF0 | (cp >> 18)));
            b.append(char(0x80 | ((cp >> 12) & 0x3F)));
            b.append(char(0x80 | ((cp >> 6) & 0x3F)));
            b.append(char(0x80 | (cp & 0x3F)));
        }
    }

    // Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    void checkUtf8(QByteArrayView s) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(s.data());
        const auto *end = p + s.size();
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                continue;
            }
            int n;
            char32_t cp;
            if ((c & 0xE0) == 0xC0) {
                n = 1;
                cp = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                n = 2;
                cp = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                n = 3;
                cp = c & 0x07;
            } else {
                fail(QStringLiteral("texto não é UTF-8"));
            }
            if (end - p < n + 1)
                fail(QStringLiteral("texto não é UTF-8"));
            for (int k = 1; k <= n; ++k) {
                if ((p[k] & 0xC0) != 0x80)
                    fail(QStringLiteral("texto não é UTF-8"));
                cp = (cp << 6) | (p[k] & 0x3F);
            }
            if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                fail(QStringLiteral("texto não é UTF-8"));
            p += n + 1;
        }
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    ArrivingBytes *m_arriving = nullptr;
    const char *m_passNext = nullptr;
};

inline qint64 integerCell(Reader &in, const QString &field)
{
    const char c = in.peek();
    if (c != '-' && (c < '0' || c > '9'))
        expected(field, Variant::Type::Integer);
    const Reader::Number n = in.number();
    if (n.integral)
        return n.i;
    if (n.d != std::trunc(n.d) || std::fabs(n.d) >= 9.2e18)
        expected(field, Variant::Type::Integer);
    return static_cast<qint64>(n.d);
}

inline double floatCell(Reader &in, const QString &field)
{
    const char c = in.peek();
    if (c != '-' && (c < '0' || c > '9'))
        expected(field, Variant::Type::Double);
    const Reader::Number n = in.number();
    return n.integral ? double(n.i) : n.d;
}

// Date-times are ASCII: the usual text is read from its bytes without making a QString.
inline DateTime dateTimeCell(Reader &in, const QString &field)
{
    DateTime d;
    if (in.peek() != '"')
        expected(field, Variant::Type::DateTime);
    QByteArrayView raw;
    if (in.rawString(raw) && raw.size() <= 40) {
        char16_t wide[40];
        for (qsizetype k = 0; k < raw.size(); ++k)
            wide[k] = char16_t(static_cast<unsigned char>(raw[k]));
        if (!DateTime::fromIso(QStringView(wide, raw.size()), d))
            expected(field, Variant::Type::DateTime);
        return d;
    }
    if (!raw.isNull() || !DateTime::fromIso(in.string(), d))
        expected(field, Variant::Type::DateTime);
    return d;
}

inline bool booleanCell(Reader &in, const QString &field)
{
    const char c = in.peek();
    if (c != 't' && c != 'f')
        expected(field, Variant::Type::Boolean);
    return in.boolean();
}

FieldDef readFieldDef(Reader &in, const QList<FieldDef> &before);

// The rows array: cell(n) reads the row's cell n where the reader stands, endRow() closes a row
// once it has exactly `width` cells.
template <typename Cell, typename EndRow>
void readRowsWith(Reader &in, qsizetype width, Cell cell, EndRow endRow)
{
    if (in.peek() != '[')
        bad(QStringLiteral("faltam \"fields\" ou \"rows\""));
    in.expect('[');
    if (in.take(']'))
        return;
    do {
        if (in.peek() != '[')
            bad(QStringLiteral("linha inválida"));
        in.expect('[');
        qsizetype n = 0;
        if (!in.take(']')) {
            do {
                if (n >= width)
                    bad(QStringLiteral("linha com mais valores que os %1 campos").arg(width));
                cell(n++);
            } while (in.take(','));
            in.expect(']');
        }
        if (n != width)
            bad(QStringLiteral("linha com %1 valores para %2 campos").arg(n).arg(width));
        endRow();
        in.passedRow();
    } while (in.take(','));
    in.expect(']');
}

void readRows(Reader &in, DataPacket &p);
void readRows(Reader &in, detail::ColumnTable &t);

inline int rowCountOf(const DataPacket &p)
{
    return p.rowCount();
}

inline int rowCountOf(const detail::ColumnTable &t)
{
    return t.rows;
}

// A packet object into rows of values (DataPacket) or into columns (detail::ColumnTable).
template <typename Out> void readPacketInto(Reader &in, Out &p)
{
    if (in.peek() != '{')
        bad(QStringLiteral("esperado um objeto"));
    in.expect('{');
    bool haveFields = false, haveRows = false, haveKinds = false;
    const char *rowsAt = nullptr; // rows met before the fields: read them once the fields are known
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("fields")) {
                if (haveFields)
                    bad(QStringLiteral("\"fields\" repetido"));
                haveFields = true;
                if (in.peek() != '[')
                    bad(QStringLiteral("faltam \"fields\" ou \"rows\""));
                in.expect('[');
                if (!in.take(']')) {
                    do
                        p.fields.append(readFieldDef(in, p.fields));
                    while (in.take(','));
                    in.expect(']');
                }
                if (rowsAt) {
                    const char *here = in.pos();
                    in.seek(rowsAt);
                    readRows(in, p);
                    in.seek(here);
                }
            } else if (key == QLatin1String("rows")) {
                if (haveRows)
                    bad(QStringLiteral("\"rows\" repetido"));
                haveRows = true;
                if (haveFields) {
                    readRows(in, p);
                } else {
                    if (in.peek() != '[')
                        bad(QStringLiteral("faltam \"fields\" ou \"rows\""));
                    rowsAt = in.pos();
                    in.skipValue();
                }
            } else if (key == QLatin1String("kinds")) {
                if (haveKinds)
                    bad(QStringLiteral("\"kinds\" repetido"));
                haveKinds = true;
                if (in.peek() != '[')
                    bad(QStringLiteral("tipos de linha não correspondem às linhas"));
                in.expect('[');
                if (!in.take(']')) {
                    do {
                        RowKind k;
                        if (in.peek() != '"' || !rowKindFromName(in.string(), k))
                            bad(QStringLiteral("tipo de linha desconhecido"));
                        p.kinds.append(k);
                    } while (in.take(','));
                    in.expect(']');
                }
            } else {
                in.skipValue();
            }
        } while (in.take(','));
        in.expect('}');
    }
    if (!haveFields || !haveRows)
        bad(QStringLiteral("faltam \"fields\" ou \"rows\""));
    if (haveKinds && p.kinds.size() != rowCountOf(p))
        bad(QStringLiteral("tipos de linha não correspondem às linhas"));
}

DataPacket readPacket(Reader &in);
// The packet where the reader stands, as a column table for client datasets.
Variant readPacketColumns(Reader &in);

// `columns`: packets as column tables for client datasets instead of rows of values.
Variant readVariant(Reader &in, int depth, bool columns = false);

// From this size on, a reply's outer array (the order list's six packets) is read on two
// threads: its first item here, the others beside it.
constexpr size_t kSplitFrom = size_t(4) << 20;
// The items of a big outer array, read into columns beside each other (columnreader.cpp).
VariantList readArrayBeside(Reader &in, int depth);

void finish(Reader &in);

// A successful call reply where the reader stands (readReplyBody).
bool readReply(Reader &in, ReplyValues &out);

} // namespace sup::codec
