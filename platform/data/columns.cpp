/*
 * Sizes and copies columns by picking the one value vector their type uses and keeping it parallel
 * to the null flags, so a record number addresses both.
 */
#include "data/columns.h"

#include "data/columntable.h"

#include <cmath>

namespace sup::detail {

void Column::reserve(size_t n)
{
    nul.reserve(n);
    if (isText(type))
        code.reserve(n);
    else if (isReal(type))
        d.reserve(n);
    else if (type == FieldType::Integer)
        i.reserve(n);
    else
        b.reserve(n);
}

// Records may repeat or be left out: {2, 0, 2} gives three rows. Each number must be below size(),
// since nothing checks it.
Column Column::gather(const std::vector<quint32> &recs) const
{
    Column c(type);
    c.pool = pool; // the texts stay where they are; only their numbers move
    c.reserve(recs.size());
    for (quint32 r : recs) {
        c.nul.push_back(nul[r]);
        if (isText(type))
            c.code.push_back(code[r]);
        else if (isReal(type))
            c.d.push_back(d[r]);
        else if (type == FieldType::Integer)
            c.i.push_back(i[r]);
        else
            c.b.push_back(b[r]);
    }
    return c;
}

// A pool shared by gathered columns is counted in full for each.
size_t Column::bytes() const
{
    return (pool ? pool->bytes() : 0) + code.bytes() + d.capacity() * sizeof(double) +
           i.capacity() * sizeof(qint64) + b.capacity() + nul.capacity();
}

Probe makeProbe(int field, FieldType type, const Variant &v)
{
    Probe p;
    p.field = field;
    if (v.isNull()) {
        p.isNull = true;
        return p;
    }
    if (isText(type)) {
        p.s = v.toString();
    } else if (type == FieldType::Integer) {
        const double x = v.toDouble();
        // 2.5 leaves integral false, so compareProbe compares as doubles: 2 sorts before it, 3
        // after, and neither matches.
        p.integral = x == std::trunc(x);
        p.i = static_cast<qint64>(x);
        // A double holds every integer exactly only up to 2^53, so an integer value is read again
        // directly.
        if (v.type() == Variant::Type::Integer)
            p.i = v.toInt();
        p.d = x;
    } else if (type == FieldType::DateTime) {
        p.d = v.toDateTime().days();
    } else if (type == FieldType::Float) {
        p.d = v.toDouble();
    } else {
        p.b = v.toBool();
    }
    return p;
}

// Null cells become null variants; each column must hold `rows` records.
DataPacket ColumnTable::makePacket() const
{
    DataPacket p;
    p.fields = fields;
    p.kinds = kinds;
    p.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<Variant> row;
        row.reserve(qsizetype(cols.size()));
        for (const Column &c : cols)
            row.append(c.get(quint32(r)));
        p.rows.append(std::move(row));
    }
    return p;
}

} // namespace sup::detail
