#pragma once
// The storage of ClientDataSet (internal): one typed vector per field, addressed by record
// number, and search values converted once to a field's type. The per-cell accessors stay
// inline, since loading, sorting and locating call them for every row.
#include "core/datetime.h"
#include "core/packet.h"
#include "core/variant.h"
#include "data/textpool.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace sup::detail {

constexpr quint32 kNone = 0xFFFFFFFFu;

inline bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::FixedString || t == FieldType::Memo;
}

inline bool isReal(FieldType t)
{
    return t == FieldType::Float || t == FieldType::DateTime;
}

// One field's values for every record: a typed vector plus a null flag per record. A text
// column keeps the number of each row's text in a pool of its distinct texts (data/textpool.h).
struct Column
{
    FieldType type;
    std::shared_ptr<TextPool> pool; // text columns; shared by the columns gathered from this one
    std::vector<quint32> code;      // text columns: the row's text in the pool
    std::vector<double> d;
    std::vector<qint64> i;
    std::vector<quint8> b;
    std::vector<quint8> nul;

    explicit Column(FieldType t) : type(t)
    {
        if (isText(t))
            pool = std::make_shared<TextPool>();
    }

    size_t size() const { return nul.size(); }

    void reserve(size_t n);

    // The row's text (empty for null).
    QString text(quint32 r) const { return nul[r] ? QString() : pool->text(code[r]); }

    // Heap held by the column, for the benchmarks' kept-memory figures.
    size_t bytes() const;

    void pushNull()
    {
        nul.push_back(1);
        if (isText(type))
            code.push_back(0);
        else if (isReal(type))
            d.push_back(0);
        else if (type == FieldType::Integer)
            i.push_back(0);
        else
            b.push_back(0);
    }

    void popBack()
    {
        nul.pop_back();
        if (isText(type))
            code.pop_back();
        else if (isReal(type))
            d.pop_back();
        else if (type == FieldType::Integer)
            i.pop_back();
        else
            b.pop_back();
    }

    Variant get(quint32 r) const
    {
        if (nul[r])
            return Variant();
        if (isText(type))
            return Variant(pool->text(code[r]));
        switch (type) {
        case FieldType::Integer:
            return Variant(i[r]);
        case FieldType::Float:
            return Variant(d[r]);
        case FieldType::DateTime:
            return Variant(DateTime(d[r]));
        case FieldType::Boolean:
            return Variant(b[r] != 0);
        default:
            return Variant();
        }
    }

    // Converts first and writes after, so a failed conversion leaves the cell as it was.
    void set(quint32 r, const Variant &v)
    {
        if (v.isNull()) {
            nul[r] = 1;
            return;
        }
        if (isText(type)) {
            code[r] = pool->intern(v.toString());
        } else {
            switch (type) {
            case FieldType::Integer:
                i[r] = v.toInt();
                break;
            case FieldType::Float:
                d[r] = v.toDouble();
                break;
            case FieldType::DateTime:
                d[r] = v.toDateTime().days();
                break;
            case FieldType::Boolean:
                b[r] = v.toBool() ? 1 : 0;
                break;
            default:
                break;
            }
        }
        nul[r] = 0;
    }

    void copyFrom(const Column &o, quint32 from, quint32 to)
    {
        nul[to] = o.nul[from];
        if (isText(type))
            code[to] = o.pool == pool ? o.code[from] : pool->intern(o.text(from));
        else if (isReal(type))
            d[to] = o.d[from];
        else if (type == FieldType::Integer)
            i[to] = o.i[from];
        else
            b[to] = o.b[from];
    }

    // Storage that serves a field of type t as it is (texts of any of the three text types).
    bool sameStorage(FieldType t) const { return t == type || (isText(t) && isText(type)); }
    // A copy for a field of type t (sameStorage), with a pool of its own.
    Column copyAs(FieldType t) const
    {
        Column c = *this;
        c.type = t;
        if (pool)
            c.pool = std::make_shared<TextPool>(*pool);
        return c;
    }

    // A new column with the given records, in that order.
    Column gather(const std::vector<quint32> &recs) const;

    int compare(quint32 a, quint32 c, Qt::CaseSensitivity cs) const
    {
        const bool na = nul[a], nc = nul[c];
        if (na || nc)
            return na == nc ? 0 : (na ? -1 : 1);
        if (isText(type))
            return pool->compare(code[a], code[c], cs);
        if (isReal(type))
            return d[a] < d[c] ? -1 : (d[a] > d[c] ? 1 : 0);
        if (type == FieldType::Integer)
            return i[a] < i[c] ? -1 : (i[a] > i[c] ? 1 : 0);
        return int(b[a]) - int(b[c]);
    }
};

// A search value converted once to the type of the field it is compared with.
struct Probe
{
    int field = -1;
    bool isNull = false;
    QString s;
    double d = 0;
    qint64 i = 0;
    bool integral = true; // an integer field against a fractional value never matches
    bool b = false;
};

Probe makeProbe(int field, FieldType type, const Variant &v);

// -1, 0, 1: the record's cell against the probe (nulls first).
inline int compareProbe(const Column &c, quint32 r, const Probe &p, Qt::CaseSensitivity cs, bool partial)
{
    const bool n = c.nul[r];
    if (n || p.isNull)
        return n == p.isNull ? 0 : (n ? -1 : 1);
    if (isText(c.type))
        return c.pool->compare(c.code[r], p.s, cs, partial);
    if (isReal(c.type))
        return c.d[r] < p.d ? -1 : (c.d[r] > p.d ? 1 : 0);
    if (c.type == FieldType::Integer) {
        if (!p.integral)
            return double(c.i[r]) < p.d ? -1 : 1;
        return c.i[r] < p.i ? -1 : (c.i[r] > p.i ? 1 : 0);
    }
    return int(c.b[r] != 0) - int(p.b);
}

// Equality for locate: a text of another length can never match (simple case folding keeps
// lengths), which spares most comparisons.
inline bool matchesProbe(const Column &c, quint32 r, const Probe &p, Qt::CaseSensitivity cs, bool partial)
{
    if (!partial && isText(c.type) && !p.isNull && !c.nul[r])
        return c.pool->length(c.code[r]) == p.s.size() && c.pool->compare(c.code[r], p.s, cs) == 0;
    return compareProbe(c, r, p, cs, partial) == 0;
}

} // namespace sup::detail
