// Reading packets straight into the column tables client datasets load.
#include "data/packetcodec_p.h"

#include <exception>
#include <memory>
#include <thread>

namespace sup::codec {

// --- reading into columns ---------------------------------------------------------------------

namespace {

// The number of a text in the column's pool, from its checked UTF-8 bytes: ASCII and the other
// Latin-1 characters go in as bytes, anything else through UTF-16.
quint32 internUtf8(detail::TextPool &pool, QByteArrayView raw)
{
    const auto *p = reinterpret_cast<const unsigned char *>(raw.data());
    const qsizetype n = raw.size();
    qsizetype k = 0;
    while (k < n && p[k] < 0x80)
        ++k;
    if (k == n)
        return pool.internLatin1(raw.data(), n);
    std::string latin(raw.data(), size_t(k));
    for (; k < n; ++k) {
        if (p[k] < 0x80) {
            latin.push_back(char(p[k]));
        } else if ((p[k] == 0xC2 || p[k] == 0xC3) && k + 1 < n) {
            latin.push_back(char(((p[k] & 0x03) << 6) | (p[k + 1] & 0x3F)));
            ++k;
        } else {
            return pool.intern(QString::fromUtf8(raw));
        }
    }
    return pool.internLatin1(latin.data(), qsizetype(latin.size()));
}

// Texts of a column repeat (branch codes, flags, region names): the last few raw texts and
// their numbers, so a repeat costs one comparison of bytes.
struct RecentTexts
{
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
        id = col.pool->intern(in.string());
    }
    append(col.code, id);
    append(col.nul, 0);
}

void readCellInto(Reader &in, detail::Column &col, const QString &field, RecentTexts &recent)
{
    if (in.takeNull()) {
        append(col.nul, 1);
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
        readTextInto(in, col, field, recent);
        return;
    case FieldType::Integer:
        append(col.i, integerCell(in, field));
        break;
    case FieldType::Float:
        append(col.d, floatCell(in, field));
        break;
    case FieldType::DateTime:
        append(col.d, dateTimeCell(in, field).days());
        break;
    case FieldType::Boolean:
        append(col.b, booleanCell(in, field) ? 1 : 0);
        break;
    }
    append(col.nul, 0);
}

} // namespace

void readRows(Reader &in, detail::ColumnTable &t)
{
    const qsizetype width = t.fields.size();
    t.cols.clear();
    for (const FieldDef &f : t.fields)
        t.cols.emplace_back(f.type);
    std::vector<RecentTexts> recent(static_cast<size_t>(width));
    in.peek();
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

Variant readPacketColumns(Reader &in)
{
    auto t = std::make_shared<detail::ColumnTable>();
    readPacketInto(in, *t);
    return Variant(std::shared_ptr<const PacketColumns>(std::move(t)));
}

// The items of a big outer array, read into columns. A second thread finds where the items lie
// and reads all but the first, each within its own bytes, while this thread reads the first:
// the two biggest packets of a reply (the orders and their quotations) decode at once. Every
// item is read as strictly as in one pass, and must end where the scan found its end.
VariantList readArrayBeside(Reader &in, int depth)
{
    std::vector<std::pair<const char *, const char *>> items;
    const char *close = in.scanItems(items);
    if (!close)
        in.fail(QStringLiteral("lista sem fim"));
    const auto readItem = [&](size_t i) {
        Reader r(in.begin(), items[i].first, items[i].second);
        Variant v = readVariant(r, depth + 1, true);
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
            restFault = std::current_exception();
        }
    });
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
    list.append(readItem(0));
    beside.join();
    if (restFault)
        std::rethrow_exception(restFault);
    list.append(rest);
    in.seek(close);
    in.expect(']');
    return list;
}

} // namespace sup::codec
