#pragma once
// An analysis-shaped source for the cube and grid benchmarks: regions x suppliers x products x the
// two types, one supplier in four leaving each product out, so that the layout is sparse as real
// analyses are; the rows in a fixed scrambled order.
#include "core/packet.h"

#include <QString>
#include <utility>

namespace sup::bench {

struct Shape
{
    int regions, suppliers, products;
};

// At most the given number of rows, in a scrambled order.
inline DataPacket analysis(int rows, Shape s)
{
    DataPacket p;
    p.fields = {{"COCREGIAO", FieldType::String, 35},   {"COCFORNECED", FieldType::String, 63},
                {"COCPRODUTO", FieldType::String, 91},  {"CONTA", FieldType::Float},
                {"ANTERIORDIME", FieldType::String, 1}, {"TIPO", FieldType::String, 7}};
    const QString types[] = {QStringLiteral("1PREÇO"), QStringLiteral("2% VAR.")};
    for (int r = 0; r < s.regions && int(p.rows.size()) < rows; ++r)
        for (int f = 0; f < s.suppliers && int(p.rows.size()) < rows; ++f)
            for (int i = 0; i < s.products && int(p.rows.size()) < rows; ++i) {
                if ((f + i) % 4 == 3)
                    continue;
                for (const QString &t : types) {
                    if (int(p.rows.size()) >= rows)
                        break;
                    p.rows.push_back(
                        {QStringLiteral("%1¤¤REGIAO %1").arg(r + 1, 3, 10, QChar('0')),
                         QStringLiteral("%1¤¤FORNECEDOR %1 LTDA").arg(f + 1, 6, 10, QChar('0')),
                         QStringLiteral("PRODUTO %1¤¤%1¥¥1¤¤MARCA").arg(i + 1, 6, 10, QChar('0')),
                         double((r * 7 + f * 13 + i * 3) % 997) / 10.0, QStringLiteral("A"), t});
                }
            }
    // A fixed scramble, so the cube has to sort.
    for (int i = int(p.rows.size()) - 1; i > 0; --i)
        std::swap(p.rows[i], p.rows[(i * 7919) % (i + 1)]);
    return p;
}

inline Shape shapeFor(int rows)
{
    return rows < 1000 ? Shape{3, 8, 30} : Shape{5, 40, 170};
}

} // namespace sup::bench
