// One-pass JSON writer and reader for packets and tagged values, without a JSON tree.
#include "data/packetcodec.h"

#include "data/columntable.h"
#include "data/jsonescape.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sup {

namespace {

// The outermost value counts as depth 0 and a value at exactly this depth still passes, because
// both the writer's and the reader's tests are "depth greater than".
constexpr int kMaxDepth = kMaxValueNesting;
// The same limit in plain JSON levels: each tagged level is an object and its array, and a
// call or a packet adds a few levels of its own around the values.
constexpr int kMaxJsonDepth = 2 * kMaxDepth + 8;

// The text passed in is a fragment dropped into the middle of a sentence, so it carries no capital
// and no full stop. Being noreturn, it lets value-returning readers end a branch with it and need
// no dummy return.
[[noreturn]] void bad(const QString &what)
{
    throw PacketError(QStringLiteral("Pacote de dados inválido: %1.").arg(what).toStdString());
}

// Thrown as a type of its own, so a caller can tell a document nested too deeply from a malformed
// one. The text names kMaxDepth even when skipValue() stops at its own, larger count of JSON
// levels.
[[noreturn]] void tooDeep()
{
    throw PacketNestingError(
        QStringLiteral("Pacote de dados inválido: aninhamento profundo demais (mais de %1 níveis).")
            .arg(kMaxDepth)
            .toStdString());
}

// A value of the wrong type, named as every error text names types.
[[noreturn]] void expected(Variant::Type type)
{
    bad(QStringLiteral("esperado %1").arg(Variant::typeName(type)));
}

[[noreturn]] void expected(const QString &field, Variant::Type type)
{
    // Both texts go into one arg() call, which fills %1 and %2 in a single pass; a field name that
    // happened to hold "%2" would be replaced again by two chained calls.
    bad(QStringLiteral("o campo %1 espera %2").arg(field, Variant::typeName(type)));
}

// --- writing ----------------------------------------------------------------------------------

// A growing byte buffer without zero-filling: room is made first, then written through a pointer.
class Buffer
{
public:
    // Gives a pointer to at least n writable bytes after the current content and leaves the size
    // as it was. The pointer dies at the next call that grows the buffer, so write through it and
    // commit before asking again.
    char *room(size_t n)
    {
        if (m_size + n > m_cap) {
            // Doubling keeps the copying cheap over many small appends; the second term covers a
            // request larger than the doubled size. An empty buffer asked for 10 bytes gets max(0,
            // 0 + 10 + 1024) = 1034.
            size_t cap = std::max<size_t>(m_cap * 2, m_size + n + 1024);
            auto grown = std::make_unique_for_overwrite<char[]>(cap);
            // Before the first growth there is no old block, and memcpy must not be given a null
            // source even for zero bytes.
            if (m_size)
                std::memcpy(grown.get(), m_data.get(), m_size);
            m_data = std::move(grown);
            m_cap = cap;
        }
        return m_data.get() + m_size;
    }
    // The size is taken from where the writing stopped, so the part of the reserved room that was
    // not used goes back to the buffer. The argument must come from the pointer the last room()
    // gave.
    void commit(char *end) { m_size = size_t(end - m_data.get()); }
    void push_back(char c)
    {
        char *w = room(1);
        *w = c;
        ++m_size;
    }
    // The source must not lie inside this buffer: room() may free the old block before the bytes
    // are copied.
    void append(const char *s, size_t n)
    {
        char *w = room(n);
        std::memcpy(w, s, n);
        m_size += n;
    }
    void append(const char *s) { append(s, std::strlen(s)); }
    void append(const std::string &s) { append(s.data(), s.size()); }
    QByteArray take() const { return QByteArray(m_data.get(), qsizetype(m_size)); }

private:
    // Bytes beyond m_size are uninitialised, and m_size never exceeds m_cap, since each write asks
    // room() first.
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_cap = 0;
};

// Writes JSON text straight into its buffer as it walks the values. A value that cannot be written
// raises halfway and leaves a partial text in `out`, which is why each encode function uses a
// fresh Writer and takes the bytes only after the last write.
class Writer
{
public:
    Buffer out;

    void raw(char c) { out.push_back(c); }
    void raw(const char *s) { out.append(s); }

    // UTF-16 to UTF-8 with JSON escapes, straight into the buffer (room for the worst case
    // first, then plain pointer writes). A lone surrogate becomes U+FFFD, as Qt's own
    // conversion does.
    void string(QStringView s)
    {
        char *w = out.room(size_t(s.size()) * 6 + 2);
        *w++ = '"';
        const char16_t *p = s.utf16();
        const char16_t *end = p + s.size();
        while (p < end) {
            char32_t c = *p++;
            if (c < 0x80) {
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *w++ = char(c);
                    continue;
                }
                w = jsonEscapeAscii(w, static_cast<unsigned char>(c));
                continue;
            }
            // The bound is tested before the next unit is looked at, and that unit is consumed
            // only when it completes the pair. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600; a high surrogate at the end of the text falls to the next branch.
            if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            // The code point's size picks two, three or four bytes. U+00E9 takes the first branch:
            // 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
            if (c < 0x800) {
                *w++ = char(0xC0 | (c >> 6));
                *w++ = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *w++ = char(0xE0 | (c >> 12));
                *w++ = char(0x80 | ((c >> 6) & 0x3F));
                *w++ = char(0x80 | (c & 0x3F));
            } else {
                *w++ = char(0xF0 | (c >> 18));
                *w++ = char(0x80 | ((c >> 12) & 0x3F));
                *w++ = char(0x80 | ((c >> 6) & 0x3F));
                *w++ = char(0x80 | (c & 0x3F));
            }
        }
        *w++ = '"';
        out.commit(w);
    }

    void integer(qint64 v)
    {
        // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out
        // of room here. It writes no terminating zero, hence the length from the pointer
        // difference.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, size_t(r.ptr - buf));
    }

    void real(double v)
    {
        // JSON has no spelling for NaN or infinity, so the whole encoding fails rather than write
        // a text that no reader would take.
        if (!std::isfinite(v))
            bad(QStringLiteral("número não finito"));
        // The shortest form of a double takes at most 24 characters, and to_chars ignores the
        // locale, so the decimal separator stays a point. A whole value such as 5.0 comes out as
        // "5"; the reader of a double accepts that, because the type is told by the tag or the
        // field definition.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back the same
        out.append(buf, size_t(r.ptr - buf));
    }

    void dateTime(DateTime v)
    {
        // Room for the longest ISO text plus the two quotes; writeIso() gives the count of
        // characters it wrote, and commit() drops the rest.
        char *w = out.room(DateTime::kIsoMaxLength + 2);
        *w++ = '"';
        w += v.writeIso(w);
        *w++ = '"';
        out.commit(w);
    }

    // The column's type, and not the value's own, picks the JSON form: a cell carries no tag, so
    // the reader has nothing but the field definition to go by.
    void cell(const Variant &v, FieldType type)
    {
        // Null is settled before the type is looked at, so a null cell has the same form in a
        // column of any type.
        if (v.isNull()) {
            raw("null");
            return;
        }
        switch (type) {
        case FieldType::String:
        case FieldType::FixedString:
        case FieldType::Memo:
            string(v.toString());
            return;
        case FieldType::Integer:
            integer(v.toInt());
            return;
        case FieldType::Float:
            real(v.toDouble());
            return;
        case FieldType::DateTime:
            dateTime(v.toDateTime());
            return;
        case FieldType::Boolean:
            raw(v.toBool() ? "true" : "false");
            return;
        }
    }

    void packet(const DataPacket &p)
    {
        // A delta pairs its kinds with its rows by position, so unequal counts are refused before
        // anything is written. readPacketInto() makes the same check when reading.
        if (p.isDelta() && p.kinds.size() != p.rows.size())
            bad(QStringLiteral("tipos de linha não correspondem às linhas"));
        // The fields go out before the rows so that the reader knows each column's type when it
        // meets the cells and can read them in one pass.
        raw("{\"fields\":[");
        for (qsizetype i = 0; i < p.fields.size(); ++i) {
            const FieldDef &f = p.fields.at(i);
            if (i)
                raw(',');
            raw("{\"name\":");
            string(f.name);
            raw(",\"type\":\"");
            // The name goes out without escaping, which holds as long as the field type names
            // contain no quote, backslash or control character. The row kind names below rely on
            // the same rule.
            out.append(fieldTypeName(f.type).toStdString());
            raw('"');
            // Size and required are written only when set; a reader that does not meet the key
            // leaves the default of FieldDef in place.
            if (f.size > 0) {
                raw(",\"size\":");
                integer(f.size);
            }
            if (f.required)
                raw(",\"required\":true");
            raw('}');
        }
        raw("],\"rows\":[");
        const qsizetype width = p.fields.size();
        for (qsizetype r = 0; r < p.rows.size(); ++r) {
            const QList<Variant> &row = p.rows.at(r);
            // Checked for each row before its cells are written, since the loop below uses one
            // index for both the row and the fields.
            if (row.size() != width)
                bad(QStringLiteral("linha com %1 valores para %2 campos").arg(row.size()).arg(width));
            if (r)
                raw(',');
            raw('[');
            for (qsizetype c = 0; c < width; ++c) {
                if (c)
                    raw(',');
                cell(row.at(c), p.fields.at(c).type);
            }
            raw(']');
        }
        raw(']');
        if (p.isDelta()) {
            raw(",\"kinds\":[");
            for (qsizetype k = 0; k < p.kinds.size(); ++k) {
                if (k)
                    raw(',');
                raw('"');
                out.append(rowKindName(p.kinds.at(k)).toStdString());
                raw('"');
            }
            raw(']');
        }
        raw('}');
    }

    // Wraps a value in an object that names its type. Each case leaves the object open for the
    // closing brace at the end, except null, which has no "value" and is written whole. Depth
    // grows only through arrays, as a packet's cells are scalars.
    void variant(const Variant &v, int depth = 0)
    {
        if (depth > kMaxDepth)
            tooDeep();
        switch (v.type()) {
        case Variant::Type::Null:
            raw("{\"type\":\"null\"}");
            return;
        case Variant::Type::String:
            raw("{\"type\":\"string\",\"value\":");
            string(v.toString());
            break;
        case Variant::Type::Integer:
            raw("{\"type\":\"integer\",\"value\":");
            integer(v.toInt());
            break;
        case Variant::Type::Double:
            raw("{\"type\":\"double\",\"value\":");
            real(v.toDouble());
            break;
        case Variant::Type::Boolean:
            raw("{\"type\":\"boolean\",\"value\":");
            raw(v.toBool() ? "true" : "false");
            break;
        case Variant::Type::DateTime:
            raw("{\"type\":\"datetime\",\"value\":");
            dateTime(v.toDateTime());
            break;
        case Variant::Type::Packet:
            raw("{\"type\":\"packet\",\"value\":");
            packet(v.toPacket());
            break;
        case Variant::Type::Array: {
            raw("{\"type\":\"array\",\"value\":[");
            const VariantList &a = v.toArray();
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (i)
                    raw(',');
                variant(a.at(i), depth + 1);
            }
            raw(']');
            break;
        }
        }
        raw('}');
    }
};

// --- reading ----------------------------------------------------------------------------------

// A JSON token stream over UTF-8 bytes. Every read checks the bounds; every fault raises
// PacketError with the byte offset.
class Reader
{
public:
    // The reader copies nothing: it keeps pointers into the caller's bytes, which must outlive it,
    // and so must any view that rawString() gives out.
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
        // m_passNext starts null, so the first finished row is reported at once and later ones
        // after a further 1 << 20 bytes (1,048,576) have been read. For a body that was whole from
        // the start this does nothing.
        if (!m_arriving || m_p < m_passNext)
            return;
        m_arriving->passed(m_p);
        m_passNext = m_p + (1 << 20);
    }
    // What is left to read, once it is all here; 0 while bytes still arrive.
    size_t remainingWhole()
    {
        const char *end = nullptr;
        // Once the body is complete, its final end is taken over and the link to the arriving
        // bytes is dropped, so from here on the reader behaves as one over a whole buffer. The
        // call therefore changes the reader and does more than measure.
        if (m_arriving && m_arriving->finished(&end)) {
            m_end = end;
            m_arriving = nullptr;
        }
        return m_arriving ? 0 : size_t(m_end - m_p);
    }

    // The offset is where the reader stands when the fault is noticed, counted from the start of
    // the whole document even in a reader that was given just one item of it.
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
            // Blocks until more complete tokens are here or the body is over. An unchanged end
            // means nothing more will come; otherwise the loop goes round again, because the new
            // bytes may start with blanks.
            const char *end = m_arriving->more(m_end);
            if (end == m_end) {
                m_arriving = nullptr; // over
                return;
            }
            m_end = end;
        }
    }

    // Skips blanks and shows the next byte without consuming it. The end of the bytes shows as
    // '\0', which starts no JSON token, so callers that compare it with what they want fail there
    // without a separate test for the end.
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

    // On a mismatch the reader stays on the offending byte, so the offset in the error points at
    // it.
    void expect(char c)
    {
        if (peek() != c)
            fail(QStringLiteral("esperado '%1'").arg(QLatin1Char(c)));
        ++m_p;
    }

    // Serves as the condition of the item loops. After a trailing comma, as in [1,], the loop goes
    // round once more and the item reader then fails on the bracket.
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
        // Compares just the letters of the word. In "truex" the word is taken and the x stays
        // behind, where the caller's next check for a comma or a closing bracket fails.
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
        // The slots form a ring: `next` is overwritten and moves on, so the oldest entry goes
        // first, whether or not it was hit lately. Each column needs a cache of its own, or the
        // columns would push out each other's texts.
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
        // Looks ahead without moving the reader, so that string() can start again from the opening
        // quote when this quick scan meets something it does not handle.
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        if (q >= m_end || *q != '"')
            return string(); // escapes, control characters or no end: the full path decides
        const QByteArrayView run(start, q - start);
        // The data() test tells an unused slot from a cached empty text: both have size 0, but the
        // cached one points into the input. A hit skips the UTF-8 check, as the same bytes passed
        // it when they were stored.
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
        // With no escape in the text, its bytes convert in one step; otherwise the part already
        // passed is copied below and the rest is decoded byte by byte.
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
        // Checked after the loop because the bytes copied between the escapes have not been looked
        // at yet; those that came from escapes are well formed already.
        checkUtf8(buf);
        return QString::fromUtf8(buf);
    }

    // When `integral` is false, `i` means nothing and `d` holds the value; when it is true, both
    // are set.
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
        // A leading zero ends the whole part, since JSON allows no other digit after it. For 012
        // this reads 0 and leaves "12", on which the caller's next check fails.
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
        // A plain number too big for 64 bits is not an error here: 9223372036854775808 overflows
        // from_chars and goes on to be read as a double, with `integral` left false.
        if (plain) {
            const auto r = std::from_chars(start, m_p, n.i);
            if (r.ec == std::errc() && r.ptr == m_p) {
                n.integral = true;
                n.d = double(n.i);
                return n;
            }
        }
        const auto r = std::from_chars(start, m_p, n.d);
        // Catches a number that a double cannot hold, such as 1e400, so callers receive a finite
        // value.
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
        // Leaving this to string() serves two cases: it raises the error when there is no opening
        // quote, and it decodes and checks a text with escapes, whose result is dropped.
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
        // Bounds the recursion for input that nests brackets without end. It counts plain JSON
        // levels, so it is more than twice the limit for tagged values.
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
            // takeNull() consumes nothing when the word is not whole, so something like "nul" has
            // to be refused here.
            if (!takeNull())
                fail(QStringLiteral("valor inválido"));
        } else {
            // Whatever starts with another byte ends here too, the end of the input included;
            // number() refuses it when it finds no digit.
            number();
        }
    }

    const char *pos() const { return m_p; }
    // The place must lie within the bytes the reader already holds, such as one that pos() or
    // scanItems() gave, for neither the end nor any other state moves with it.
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
            // An odd run of backslashes before the quote escapes it, an even run is made of
            // escaped backslashes: after a\" the search goes on, after a\\" the text is over. The
            // run cannot reach back past p, which is the start of the text or the byte after the
            // previous quote.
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
        // Sees just the bytes held now. If the array's end is still to arrive the answer is 0, so
        // it is a hint for reserving room and not a count to rely on.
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
                // Depth 1 is the rows array itself, so each bracket that opens depth 2 starts a
                // row: [[1,2],[3]] gives 2. Braces are not counted, since a cell is a scalar.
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
                    // The last item has no comma after it and is added at the closing bracket. For
                    // that reason [] gives one item with no bytes, which the caller must tell from
                    // a real one.
                    items.emplace_back(start, p - 1);
                    return p - 1;
                }
                if (depth < 0)
                    return nullptr;
            } else if (c == ',' && depth == 1) {
                // Only commas directly inside the outer array separate items: [1,[2,3]] gives "1"
                // and "[2,3]". Brackets are not matched by kind here; reading the item finds such
                // faults.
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
        // On false only blanks have been skipped and `out` is as it was, so the caller can still
        // read the text with string(). dateTimeCell() tells the two outcomes apart by whether its
        // view is still null.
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
        // QString::fromUtf8() replaces bad bytes without a word, so the bytes are checked first
        // and a damaged text becomes an error instead of altered data.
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
            // The lead byte says how many bytes follow, and all of them must lie inside the text
            // before the loop looks at them.
            if (end - p < n + 1)
                fail(QStringLiteral("texto não é UTF-8"));
            for (int k = 1; k <= n; ++k) {
                if ((p[k] & 0xC0) != 0x80)
                    fail(QStringLiteral("texto não é UTF-8"));
                cp = (cp << 6) | (p[k] & 0x3F);
            }
            // Each length has a smallest code point; below it the form is overlong. C0 80 decodes
            // to 0 in two bytes and is refused, and so is ED A0 80, which decodes to the surrogate
            // D800.
            if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
                cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                fail(QStringLiteral("texto não é UTF-8"));
            p += n + 1;
        }
    }

    // Serves to count fault offsets; reading never goes back to it by itself.
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    // Null for a whole body and from the moment an arriving one is known to be over; while it is
    // set, ws() may block.
    ArrivingBytes *m_arriving = nullptr;
    const char *m_passNext = nullptr;
};

qint64 integerCell(Reader &in, const QString &field)
{
    // The first byte is tested before number() is called, so that a text or a boolean in this
    // column raises an error that names the field instead of a byte offset.
    const char c = in.peek();
    if (c != '-' && (c < '0' || c > '9'))
        expected(field, Variant::Type::Integer);
    const Reader::Number n = in.number();
    if (n.integral)
        return n.i;
    // A number written with a fraction or an exponent is accepted if it is whole: 5.0 gives 5 and
    // 1e3 gives 1000, while 1.5 is refused. The limit lies just under 2^63 (about 9.223e18), which
    // keeps the cast below within range.
    if (n.d != std::trunc(n.d) || std::fabs(n.d) >= 9.2e18)
        expected(field, Variant::Type::Integer);
    return static_cast<qint64>(n.d);
}

double floatCell(Reader &in, const QString &field)
{
    const char c = in.peek();
    if (c != '-' && (c < '0' || c > '9'))
        expected(field, Variant::Type::Double);
    const Reader::Number n = in.number();
    return n.integral ? double(n.i) : n.d;
}

// Date-times are ASCII: the usual text is read from its bytes without making a QString.
DateTime dateTimeCell(Reader &in, const QString &field)
{
    DateTime d;
    if (in.peek() != '"')
        expected(field, Variant::Type::DateTime);
    QByteArrayView raw;
    // Past 40 bytes the text does not fit the array below and is refused further down. By then
    // rawString() has already consumed it.
    if (in.rawString(raw) && raw.size() <= 40) {
        char16_t wide[40];
        for (qsizetype k = 0; k < raw.size(); ++k)
            wide[k] = char16_t(static_cast<unsigned char>(raw[k]));
        if (!DateTime::fromIso(QStringView(wide, raw.size()), d))
            expected(field, Variant::Type::DateTime);
        return d;
    }
    // The order matters: a view that is set means the text was consumed and found too long, and
    // string() must not run then, as it would read the next token. A null view means escapes or a
    // fault, and string() reads the text from its opening quote.
    if (!raw.isNull() || !DateTime::fromIso(in.string(), d))
        expected(field, Variant::Type::DateTime);
    return d;
}

bool booleanCell(Reader &in, const QString &field)
{
    const char c = in.peek();
    if (c != 't' && c != 'f')
        expected(field, Variant::Type::Boolean);
    return in.boolean();
}

Variant readCell(Reader &in, FieldType type, const QString &field, Reader::TextCache *cache)
{
    // Null is accepted in a column of any type, and a field's `required` flag is not looked at
    // here.
    if (in.takeNull())
        return Variant();
    switch (type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        if (in.peek() != '"')
            expected(field, Variant::Type::String);
        return in.string(cache);
    case FieldType::Integer:
        return integerCell(in, field);
    case FieldType::Float:
        return floatCell(in, field);
    case FieldType::DateTime:
        return dateTimeCell(in, field);
    case FieldType::Boolean:
        return booleanCell(in, field);
    }
    return Variant();
}

// --- reading into columns ---------------------------------------------------------------------

// The number of a text in the column's pool, from its checked UTF-8 bytes: ASCII and the other
// Latin-1 characters go in as bytes, anything else through UTF-16.
quint32 internUtf8(detail::TextPool &pool, QByteArrayView raw)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    const qsizetype n = raw.size();
    qsizetype k = 0;
    while (k < n && p[k] < 0x80)
        ++k;
    // An all-ASCII text, the same in Latin-1 and in UTF-8, goes to the pool straight from the
    // input with no copy.
    if (k == n)
        return pool.internLatin1(raw.data(), n);
    std::string latin(raw.data(), size_t(k));
    for (; k < n; ++k) {
        if (p[k] < 0x80) {
            latin.push_back(char(p[k]));
        } else if ((p[k] == 0xC2 || p[k] == 0xC3) && k + 1 < n) {
            // The lead bytes C2 and C3 cover U+0080 to U+00FF. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            // The bytes were checked before, so the second one is known to be a continuation byte.
            latin.push_back(char(((p[k] & 0x03) << 6) | (p[k + 1] & 0x3F)));
            ++k;
        } else {
            // A single character above U+00FF sends the whole text through UTF-16, and the Latin-1
            // copy made so far is dropped.
            return pool.intern(QString::fromUtf8(raw));
        }
    }
    return pool.internLatin1(latin.data(), qsizetype(latin.size()));
}

// Texts of a column repeat (branch codes, flags, region names): the last few raw texts and
// their numbers, so a repeat costs one comparison of bytes.
struct RecentTexts
{
    // A code is a number in one column's pool and means nothing in another, so each column must
    // have its own set.
    static constexpr int kSize = 8;
    QByteArrayView raw[kSize];
    quint32 code[kSize] = {};
    int next = 0;
};

// Appends with a quarter more room at each growth instead of twice the room: a packet's column
// grows row by row to an unknown length, and doubling would leave the table up to half empty
// while the body it was read from is still held.
template <typename T, typename V> inline void append(std::vector<T> &v, V x)
{
    // The first growth gives 64 places, then 80, 100, 125 and so on. A column that was reserved
    // with the right row count does not come here until it is full.
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(64, v.size() + v.size() / 4));
    v.push_back(T(x));
}

inline void append(detail::CodeVector &v, quint32 x)
{
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(64, v.size() + v.size() / 4));
    v.push_back(x);
}

void readTextInto(Reader &in, detail::Column &col, const QString &field, RecentTexts &recent)
{
    if (in.peek() != '"')
        expected(field, Variant::Type::String);
    QByteArrayView raw;
    quint32 id;
    if (in.rawString(raw)) {
        // A null data() marks a slot not used yet, which would otherwise match an empty text
        // because both have size 0.
        int hit = -1;
        for (int i = 0; i < RecentTexts::kSize && hit < 0; ++i)
            if (recent.raw[i].size() == raw.size() && recent.raw[i].data() &&
                std::memcmp(recent.raw[i].data(), raw.data(), size_t(raw.size())) == 0)
                hit = i;
        if (hit >= 0) {
            id = recent.code[hit];
        } else {
            id = internUtf8(*col.pool, raw);
            recent.raw[recent.next] = raw;
            recent.code[recent.next] = id;
            recent.next = (recent.next + 1) % RecentTexts::kSize;
        }
    } else {
        // A text with escapes is decoded first and is not remembered among the recent ones, as
        // there is no raw view that stands for it.
        id = col.pool->intern(in.string());
    }
    append(col.code, id);
    append(col.nul, 0);
}

void readCellInto(Reader &in, detail::Column &col, const QString &field, RecentTexts &recent)
{
    if (in.takeNull()) {
        append(col.nul, 1);
        // A null cell still takes a place in the column's value vector, with 0 as a filler.
        // Without it the later values would slide up one row against the null flags.
        if (detail::isText(col.type))
            append(col.code, 0);
        else if (detail::isReal(col.type))
            append(col.d, 0);
        else if (col.type == FieldType::Integer)
            append(col.i, 0);
        else
            append(col.b, 0);
        return;
    }
    switch (col.type) {
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        // This case returns because readTextInto() adds its own null flag; the other types share
        // the one added after the switch. Each cell must add exactly one value and one flag.
        readTextInto(in, col, field, recent);
        return;
    case FieldType::Integer:
        append(col.i, integerCell(in, field));
        break;
    case FieldType::Float:
        append(col.d, floatCell(in, field));
        break;
    case FieldType::DateTime:
        // Date-times are kept as their number of days, in the same vector of doubles that Float
        // columns use.
        append(col.d, dateTimeCell(in, field).days());
        break;
    case FieldType::Boolean:
        append(col.b, booleanCell(in, field) ? 1 : 0);
        break;
    }
    append(col.nul, 0);
}

FieldDef readFieldDef(Reader &in, const QList<FieldDef> &before)
{
    if (in.peek() != '{')
        bad(QStringLiteral("definição de campo inválida"));
    in.expect('{');
    FieldDef d;
    // The type name is kept as text and resolved after the object has closed, so the keys may come
    // in any order.
    bool haveType = false;
    QString typeName;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("name")) {
                if (in.peek() != '"')
                    bad(QStringLiteral("campo sem nome"));
                d.name = in.string();
            } else if (key == QLatin1String("type")) {
                if (in.peek() != '"')
                    bad(QStringLiteral("tipo de campo inválido"));
                typeName = in.string();
                haveType = true;
            } else if (key == QLatin1String("size")) {
                const char c = in.peek();
                if (c != '-' && (c < '0' || c > '9'))
                    bad(QStringLiteral("tamanho inválido"));
                const Reader::Number n = in.number();
                // The upper limit keeps the value inside an int for the cast below. The field's
                // name appears in the error if it came before the size.
                if (!n.integral || n.i < 0 || n.i > 1000000000)
                    bad(QStringLiteral("tamanho inválido no campo %1").arg(d.name));
                d.size = int(n.i);
            } else if (key == QLatin1String("required")) {
                const char c = in.peek();
                if (c != 't' && c != 'f')
                    bad(QStringLiteral("\"required\" deve ser lógico"));
                d.required = in.boolean();
            } else {
                in.skipValue(); // keys of later versions
            }
        } while (in.take(','));
        in.expect('}');
    }
    if (d.name.isEmpty())
        bad(QStringLiteral("campo sem nome"));
    if (!haveType || !fieldTypeFromName(typeName, d.type))
        bad(QStringLiteral("tipo desconhecido no campo %1").arg(d.name));
    // Names must differ by more than case: "Code" after "CODE" is refused. The list holds the
    // fields read so far, so the later of the two is reported.
    for (const FieldDef &f : before)
        if (f.name.compare(d.name, Qt::CaseInsensitive) == 0)
            bad(QStringLiteral("campo repetido %1").arg(d.name));
    return d;
}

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
                // Tested before the cell is read, because both callers use n as an index into
                // their per-column arrays.
                if (n >= width)
                    bad(QStringLiteral("linha com mais valores que os %1 campos").arg(width));
                cell(n++);
            } while (in.take(','));
            in.expect(']');
        }
        // The test above stops rows that are too long, so this one catches the short ones. With no
        // fields at all, an empty row [] is valid.
        if (n != width)
            bad(QStringLiteral("linha com %1 valores para %2 campos").arg(n).arg(width));
        endRow();
        // Called once the row has been stored whole, never in the middle of one.
        in.passedRow();
    } while (in.take(','));
    in.expect(']');
}

void readRows(Reader &in, DataPacket &p)
{
    const qsizetype width = p.fields.size();
    std::vector<Reader::TextCache> caches(static_cast<size_t>(width));
    QList<Variant> row;
    readRowsWith(
        in, width,
        [&](qsizetype c) {
            // The room is taken at the first cell, so each row's list is allocated once at its
            // final width.
            if (c == 0)
                row.reserve(width);
            const FieldDef &f = p.fields.at(c);
            row.append(readCell(in, f.type, f.name, &caches[size_t(c)]));
        },
        [&] {
            p.rows.append(std::move(row));
            // The list was moved into the packet and has to be made anew before the next row uses
            // it.
            row = QList<Variant>();
        });
}

void readRows(Reader &in, detail::ColumnTable &t)
{
    const qsizetype width = t.fields.size();
    t.cols.clear();
    for (const FieldDef &f : t.fields)
        t.cols.emplace_back(f.type);
    std::vector<RecentTexts> recent(static_cast<size_t>(width));
    // countRows() looks at the byte where the reader stands, so the blanks before the bracket must
    // be skipped first.
    in.peek();
    // Zero, as for a body whose rows have not all arrived, reserves nothing, and the columns then
    // grow through append().
    const size_t expected = in.countRows();
    for (detail::Column &c : t.cols)
        c.reserve(expected);
    readRowsWith(
        in, width,
        [&](qsizetype c) { readCellInto(in, t.cols[size_t(c)], t.fields.at(c).name, recent[size_t(c)]); },
        [&] { ++t.rows; });
    // The table is copied into the datasets that load it, which keep exact sizes: shrinking it
    // here would only copy it once more.
    for (detail::Column &c : t.cols)
        if (c.pool)
            c.pool->loaded(true);
}

// This overload and the next let the one template below compare kinds with rows for both kinds of
// output.
int rowCountOf(const DataPacket &p)
{
    return p.rowCount();
}

int rowCountOf(const detail::ColumnTable &t)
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
                    // The rows skipped earlier are read now that the column types are known;
                    // afterwards the reader goes back to just past the fields and carries on with
                    // the remaining keys.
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
                    // The skip checks the JSON syntax and moves past the rows; their widths and
                    // cell types are checked when they are read again.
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
    // Left until the object has closed, since the kinds may come before the rows. A packet without
    // the key passes with an empty list of kinds.
    if (haveKinds && p.kinds.size() != rowCountOf(p))
        bad(QStringLiteral("tipos de linha não correspondem às linhas"));
}

DataPacket readPacket(Reader &in)
{
    DataPacket p;
    readPacketInto(in, p);
    return p;
}

Variant readPacketColumns(Reader &in)
{
    auto t = std::make_shared<detail::ColumnTable>();
    readPacketInto(in, *t);
    // The table is filled while this function alone holds it, and from here on it is shared as
    // const, so copies of the Variant can share it.
    return Variant(std::shared_ptr<const PacketColumns>(std::move(t)));
}

// `columns`: packets as column tables for client datasets instead of rows of values.
Variant readVariant(Reader &in, int depth, bool columns = false);

// From this size on, a reply's outer array (the order list's six packets) is read on two
// threads: its first item here, the others beside it.
constexpr size_t kSplitFrom = size_t(4) << 20;

// The items of a big outer array, read into columns. A second thread finds where the items lie
// and reads all but the first, each within its own bytes, while this thread reads the first:
// the two biggest packets of a reply (the orders and their quotations) decode at once. Every
// item is read as strictly as in one pass, and must end where the scan found its end.
VariantList readArrayBeside(Reader &in, int depth)
{
    std::vector<std::pair<const char *, const char *>> items;
    // The scan ends before the second thread starts; from then on both threads just read `items`,
    // so it needs no lock.
    const char *close = in.scanItems(items);
    if (!close)
        in.fail(QStringLiteral("lista sem fim"));
    const auto readItem = [&](size_t i) {
        // Each item gets a reader of its own, limited to the item's bytes. From `in` it takes the
        // document's start, which does not change, so the second thread does not touch the
        // position this thread is moving.
        Reader r(in.begin(), items[i].first, items[i].second);
        Variant v = readVariant(r, depth + 1, true);
        // Refuses bytes left over between the item's value and the comma or bracket that the scan
        // found, as in {...} x, which a single pass would refuse too.
        if (!r.atEnd())
            r.fail(QStringLiteral("esperado ',' ou ']'"));
        return v;
    };
    VariantList rest;
    std::exception_ptr restFault;
    std::thread beside([&] {
        try {
            for (size_t i = 1; i < items.size(); ++i)
                rest.append(readItem(i));
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is kept
            // and raised again on the calling thread after the join.
            restFault = std::current_exception();
        }
    });
    // Joins on any way out of the function. It is declared after everything the thread refers to,
    // so if the first item raises, the thread has ended before `rest`, `restFault` and `items` are
    // destroyed.
    struct Join
    {
        std::thread &t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{beside};
    VariantList list;
    in.expect('[');
    if (items.size() == 1 && in.take(']'))
        return list; // [] (a lone item would have bytes before the ']')
    // If this item is faulty its error is raised at once and any from the other thread is dropped,
    // so the error reported is that of the first faulty item in document order, as in a single
    // pass.
    list.append(readItem(0));
    // The join must come before `restFault` and `rest` are read: until then the other thread may
    // be writing them.
    beside.join();
    if (restFault)
        std::rethrow_exception(restFault);
    list.append(rest);
    // The items were read by other readers, so this one still stands at the first item and has to
    // be moved to the closing bracket.
    in.seek(close);
    in.expect(']');
    return list;
}

// The value of a tagged value whose type is known, read where the reader stands.
Variant readTyped(Reader &in, const QString &type, int depth, bool columns)
{
    Variant out;
    const char c = in.peek();
    if (type == QLatin1String("string")) {
        if (c != '"')
            expected(Variant::Type::String);
        out = in.string();
    } else if (type == QLatin1String("integer")) {
        if (c != '-' && (c < '0' || c > '9'))
            expected(Variant::Type::Integer);
        const Reader::Number n = in.number();
        if (n.integral)
            out = n.i;
        else if (n.d == std::trunc(n.d) && std::fabs(n.d) < 9.2e18)
            out = static_cast<qint64>(n.d);
        else
            expected(Variant::Type::Integer);
    } else if (type == QLatin1String("double")) {
        if (c != '-' && (c < '0' || c > '9'))
            expected(Variant::Type::Double);
        const Reader::Number n = in.number();
        out = n.integral ? double(n.i) : n.d;
    } else if (type == QLatin1String("boolean")) {
        if (c != 't' && c != 'f')
            expected(Variant::Type::Boolean);
        out = in.boolean();
    } else if (type == QLatin1String("datetime")) {
        DateTime d;
        if (c != '"' || !DateTime::fromIso(in.string(), d))
            expected(Variant::Type::DateTime);
        out = d;
    } else if (type == QLatin1String("packet")) {
        out = columns ? readPacketColumns(in) : Variant(readPacket(in));
    } else if (type == QLatin1String("array")) {
        if (c != '[')
            expected(Variant::Type::Array);
        // Splits just the outermost array, with at least 4,194,304 bytes left and the whole body
        // here. remainingWhole() comes last because it may switch the reader over to a finished
        // body, which is of use only when the other conditions hold.
        if (columns && depth == 0 && in.remainingWhole() >= kSplitFrom) {
            out = readArrayBeside(in, depth);
            return out;
        }
        in.expect('[');
        VariantList list;
        if (!in.take(']')) {
            do
                list.append(readVariant(in, depth + 1, columns));
            while (in.take(','));
            in.expect(']');
        }
        out = std::move(list);
    } else {
        // The type comes from the input, so the text shows at most its first 20 characters.
        bad(QStringLiteral("tipo de valor desconhecido \"%1\"").arg(type.left(20)));
    }
    return out;
}

// The writer puts "type" before "value", so the value is read in place, in the one pass over
// the text; a value met before its type is skipped and read again once the type is known.
Variant readVariant(Reader &in, int depth, bool columns)
{
    if (depth > kMaxDepth)
        tooDeep();
    if (in.peek() != '{')
        bad(QStringLiteral("valor sem tipo"));
    in.expect('{');
    QString type;
    bool haveType = false, haveValue = false;
    const char *valueAt = nullptr; // a value met before the type
    Variant out;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("type")) {
                if (haveType || in.peek() != '"')
                    bad(QStringLiteral("valor sem tipo"));
                type = in.string();
                haveType = true;
            } else if (key == QLatin1String("value")) {
                if (haveValue)
                    bad(QStringLiteral("\"value\" repetido"));
                haveValue = true;
                // A value of type "null" takes the skipping branch as well: its syntax is checked,
                // but the result is null whatever it held.
                if (haveType && type != QLatin1String("null")) {
                    out = readTyped(in, type, depth, columns);
                } else {
                    // Skips the blanks, so that the place kept is the first byte of the value.
                    in.peek();
                    valueAt = in.pos();
                    in.skipValue();
                }
            } else {
                in.skipValue();
            }
        } while (in.take(','));
        in.expect('}');
    }
    if (!haveType)
        bad(QStringLiteral("valor sem tipo"));
    if (type == QLatin1String("null"))
        return Variant();
    if (!haveValue)
        bad(QStringLiteral("valor do tipo \"%1\" sem \"value\"").arg(type.left(20)));
    // Reached when the value came first: goes back to read it with the type now known, then
    // returns to just past the closing brace.
    if (valueAt) {
        const char *after = in.pos();
        in.seek(valueAt);
        out = readTyped(in, type, depth, columns);
        in.seek(after);
    }
    return out;
}

void finish(Reader &in)
{
    // Blanks after the value are allowed, anything else is an error. With an arriving body this
    // waits until the sender has finished.
    if (!in.atEnd())
        in.fail(QStringLiteral("conteúdo após o fim"));
}

} // namespace

QByteArray encodePacket(const DataPacket &packet)
{
    Writer w;
    w.packet(packet);
    return w.out.take();
}

DataPacket decodePacket(QByteArrayView bytes)
{
    Reader in(bytes);
    DataPacket p = readPacket(in);
    finish(in);
    return p;
}

QByteArray encodeVariant(const Variant &value)
{
    Writer w;
    w.variant(value);
    return w.out.take();
}

// Gives the bare JSON of one cell with no type tag, so whoever reads it must already know the
// field's type.
QByteArray encodeCell(const Variant &value, FieldType type)
{
    Writer w;
    w.cell(value, type);
    return w.out.take();
}

Variant decodeVariant(QByteArrayView bytes)
{
    Reader in(bytes);
    Variant v = readVariant(in, 0);
    finish(in);
    return v;
}

// Accepts the same documents as decodeVariant(), but packets come back as column tables, and a
// large outer array may be decoded on two threads.
Variant decodeVariantColumns(QByteArrayView bytes)
{
    Reader in(bytes);
    Variant v = readVariant(in, 0, true);
    finish(in);
    return v;
}

namespace {

// Gives false for well-formed JSON that is not a usable reply, while malformed JSON or a bad value
// raises PacketError. In both cases `out` may be partly filled, so use it only after true.
bool readReply(Reader &in, ReplyBody &out)
{
    if (in.peek() != '{')
        return false;
    in.expect('{');
    bool haveResult = false, haveRefs = false;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            if (key == QLatin1String("result")) {
                if (haveResult)
                    return false;
                haveResult = true;
                out.result = readVariant(in, 0, true);
            } else if (key == QLatin1String("refs")) {
                if (haveRefs || in.peek() != '[')
                    return false;
                haveRefs = true;
                in.expect('[');
                if (!in.take(']')) {
                    do {
                        if (in.peek() != '{')
                            return false;
                        in.expect('{');
                        int index = -1;
                        bool haveValue = false;
                        Variant value;
                        if (!in.take('}')) {
                            do {
                                const QString k = in.string();
                                in.expect(':');
                                if (k == QLatin1String("index")) {
                                    const char c = in.peek();
                                    // An index of -1 stands for "not met yet". Negative numbers
                                    // from the text are refused below, so a value of 0 or more
                                    // here means the key is repeated.
                                    if (index >= 0 || (c != '-' && (c < '0' || c > '9')))
                                        return false;
                                    const Reader::Number n = in.number();
                                    if (!n.integral || n.i < 0 || n.i > 10000)
                                        return false;
                                    index = int(n.i);
                                } else if (k == QLatin1String("value")) {
                                    if (haveValue)
                                        return false;
                                    value = readVariant(in, 0, true);
                                    haveValue = true;
                                } else {
                                    in.skipValue();
                                }
                            } while (in.take(','));
                            in.expect('}');
                        }
                        // Both keys must be there, in either order. Entries keep the order of the
                        // text, and two with the same index are both kept.
                        if (index < 0 || !haveValue)
                            return false;
                        out.refs.append({index, std::move(value)});
                    } while (in.take(','));
                    in.expect(']');
                }
            } else if (key == QLatin1String("error")) {
                // Leaves at once, with the rest of the body unread; a result read before this key
                // stays in `out`.
                return false;
            } else {
                in.skipValue();
            }
        } while (in.take(','));
        in.expect('}');
    }
    finish(in);
    return haveResult;
}

} // namespace

bool readReplyBody(QByteArrayView bytes, ReplyBody &out)
{
    Reader in(bytes);
    return readReply(in, out);
}

// Decodes while the body is still being received: the calling thread blocks inside the reader
// whenever it runs out of complete tokens, so arrived() and finish() have to be called from
// another thread or from the m_waiting callback.
bool readReplyBody(ArrivingBytes &bytes, ReplyBody &out)
{
    Reader in(bytes);
    return readReply(in, out);
}

void ArrivingBytes::arrived(const char *end)
{
    {
        std::lock_guard lock(m_mutex);
        // `end` points just past the last byte received. The buffer must stay at one address while
        // it grows, because the reader keeps pointers into it.
        m_arrived = end;
    }
    // Notified after the lock is released, so the woken reader does not run straight into a held
    // mutex.
    m_wake.notify_one();
}

void ArrivingBytes::finish()
{
    {
        std::lock_guard lock(m_mutex);
        // Must be called even when the transfer failed, or a reader waiting in more() would not
        // wake. Bytes after this call are not waited for.
        m_done = true;
    }
    m_wake.notify_one();
}

bool ArrivingBytes::finished(const char **end)
{
    std::lock_guard lock(m_mutex);
    *end = m_arrived;
    // The end and the flag are read under one lock, so they belong together; the end is filled in
    // even when the answer is false.
    return m_done;
}

void ArrivingBytes::scan(const char *to)
{
    // Through texts (with their escapes) to the last place between two tokens: just past a
    // bracket, brace, comma or colon outside a text.
    const char *p = m_scanned;
    // The previous piece ended on a backslash inside a text, so the first byte of this one is the
    // escaped character and must not be taken for a closing quote.
    if (m_escaped && p < to) {
        ++p;
        m_escaped = false;
    }
    while (p < to) {
        if (m_inText) {
            while (p < to && *p != '"' && *p != '\\')
                ++p;
            if (p == to)
                break;
            if (*p == '\\') {
                if (p + 1 == to) {
                    m_escaped = true;
                    p = to;
                    break;
                }
                p += 2;
                continue;
            }
            m_inText = false;
            ++p;
            continue;
        }
        const char c = *p++;
        if (c == '"') {
            m_inText = true;
        } else if (c == ',' || c == ':') {
            // Numbers and words do not move m_whole, since they may go on in the next piece: for
            // {"a":12 it stays after the colon, and 12 is handed over when a comma or brace has
            // followed it.
            m_whole = p;
        } else if (c == '[' || c == '{') {
            ++m_depth;
            m_opened = true;
            m_whole = p;
        } else if (c == ']' || c == '}') {
            --m_depth;
            m_whole = p;
        }
    }
    m_scanned = p;
}

const char *ArrivingBytes::more(const char *end)
{
    for (;;) {
        const char *arrived;
        bool done;
        {
            std::unique_lock lock(m_mutex);
            // The callback runs just when the reader is about to wait, and with the lock released,
            // so it may itself call arrived() or finish() without a deadlock. The condition is
            // tested again by the wait below.
            if (m_waiting && !m_done && m_arrived <= m_scanned) {
                lock.unlock();
                m_waiting();
                lock.lock();
            }
            // Wakes for any byte not scanned yet, not for a complete token; if the new bytes
            // complete none, the loop comes back here.
            m_wake.wait(lock, [&] { return m_done || m_arrived > m_scanned; });
            arrived = m_arrived;
            done = m_done;
        }
        // Runs outside the lock, so the receiving side can go on adding bytes meanwhile. The
        // scan's own state has no protection, so more() and endedInside() must not run at the same
        // time.
        scan(arrived);
        if (done)
            return arrived; // all of it: a cut token then fails as malformed
        if (m_whole > end)
            return m_whole;
    }
}

bool ArrivingBytes::endedInside()
{
    const char *arrived;
    {
        std::lock_guard lock(m_mutex);
        arrived = m_arrived;
    }
    scan(arrived);
    // Says whether the body received so far stops short of its end. {"a":1} gives false; {"a":
    // gives true because a brace is still open, and so does a body in which no bracket or brace
    // was met.
    return !m_opened || m_depth > 0 || m_inText || m_escaped;
}

QList<QPair<QString, QByteArrayView>> jsonObjectMembers(QByteArrayView bytes)
{
    Reader in(bytes);
    if (in.peek() != '{')
        bad(QStringLiteral("esperado um objeto"));
    in.expect('{');
    QList<QPair<QString, QByteArrayView>> out;
    if (!in.take('}')) {
        do {
            const QString key = in.string();
            in.expect(':');
            // Moves to the first byte of the value, so the view starts without blanks.
            in.peek();
            const char *start = in.pos();
            in.skipValue();
            // The key is decoded, but the value is a view of its raw text in the caller's bytes
            // and is valid as long as they are. From {"a": [1, 2] } it is "[1, 2]". A repeated key
            // gives two entries.
            out.append({key, QByteArrayView(start, in.pos() - start)});
        } while (in.take(','));
        in.expect('}');
    }
    finish(in);
    return out;
}

} // namespace sup
