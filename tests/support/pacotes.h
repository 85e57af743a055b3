#pragma once
// Packets for the tests: given field definitions, rows that set only the named columns.
#include "core/packet.h"

#include <QStringList>

namespace testes {

inline sup::DataPacket pacote(const QList<sup::FieldDef> &campos, const QStringList &colunas,
                              const QList<QList<sup::Variant>> &linhas)
{
    sup::DataPacket p;
    p.fields = campos;
    for (const QList<sup::Variant> &l : linhas) {
        QList<sup::Variant> row(p.fields.size());
        for (int c = 0; c < colunas.size(); ++c)
            row[p.fieldIndex(colunas[c])] = l.at(c);
        p.rows.append(row);
    }
    return p;
}

} // namespace testes
