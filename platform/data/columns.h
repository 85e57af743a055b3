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

// The pool numbers of a text column's rows, each in 1, 2 or 4 bytes: as wide as the largest
// number so far needs (a column of a few hundred distinct texts takes a byte a row). Widening
// copies the numbers once into the wider vector.
class CodeVector
{
public:
    size_t size() const { return m_size; }
    size_t capacity() const
    {
        return m_width == 1 ? m_c8.capacity() : (m_width == 2 ? m_c16.capacity() : m_c32.capacity());
    }
    size_t bytes() const { return m_c8.capacity() + m_c16.capacity() * 2 + m_c32.capacity() * 4; }

    quint32 operator[](size_t i) const
    {
        return m_width == 1 ? m_c8[i] : (m_width == 2 ? m_c16[i] : m_c32[i]);
    }

    void reserve(size_t n)
    {
        if (m_width == 1)
            m_c8.reserve(n);
        else if (m_width == 2)
            m_c16.reserve(n);
        else
            m_c32.reserve(n);
    }

    void push_back(quint32 v)
    {
        fit(v);
        if (m_width == 1)
            m_c8.push_back(quint8(v));
        else if (m_width == 2)
            m_c16.push_back(quint16(v));
        else
            m_c32.push_back(v);
        ++m_size;
    }

    void pop_back()
    {
        if (m_width == 1)
            m_c8.pop_back();
        else if (m_width == 2)
            m_c16.pop_back();
        else
            m_c32.pop_back();
        --m_size;
    }

    void set(size_t i, quint32 v)
    {
        fit(v);
        if (m_width == 1)
            m_c8[i] = quint8(v);
        else if (m_width == 2)
            m_c16[i] = quint16(v);
        else
            m_c32[i] = v;
    }

private:
    void fit(quint32 v)
    {
        // The wider vector keeps the room the narrower one had (a load sized it for every row).
        if (m_width == 1 && v > 0xFF) {
            if (v > 0xFFFF) {
                m_c32.reserve(m_c8.capacity());
                m_c32.assign(m_c8.begin(), m_c8.end());
                m_width = 4;
            } else {
                m_c16.reserve(m_c8.capacity());
                m_c16.assign(m_c8.begin(), m_c8.end());
                m_width = 2;
            }
            m_c8 = std::vector<quint8>();
        } else if (m_width == 2 && v > 0xFFFF) {
            m_c32.reserve(m_c16.capacity());
            m_c32.assign(m_c16.begin(), m_c16.end());
            m_c16 = std::vector<quint16>();
            m_width = 4;
        }
    }

    int m_width = 1;
    size_t m_size = 0;
    std::vector<quint8> m_c8;
    std::vector<quint16> m_c16;
    std::vector<quint32> m_c32;
};

// One field's values for every record: a typed vector plus a null flag per record. A text
// column keeps the number of each row's text in a pool of its distinct texts (data/textpool.h).
struct Column
{
    FieldType type;
    std::shared_ptr<TextPool> pool; // text columns; shared by the columns gathered from this one
    CodeVector code;                // text columns: the row's text in the pool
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
            code.set(r, pool->intern(v.toString()));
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
            code.set(to, o.pool == pool ? o.code[from] : pool->intern(o.text(from)));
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
