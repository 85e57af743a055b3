#pragma once
// What "the order has a price quotation" means, for every method that asks: at least one
// quotation row (COLEPRECO) of the order. A quotation header (COTPEDCOLETA) whose items were
// all left out quoted nothing, so it does not count: such an order is listed as not quoted,
// can be returned and deleted, is updated from the marketplace and can be quoted again.
#include "db/sql.h"

#include <QString>

namespace sup::rdm {

// The condition for the order of the row with alias a (its CDFILIAL, NRPEDCOLETA, CDFORNECED
// and CDREGIAO).
inline QString orderHasQuotation(const QString &a)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM COLEPRECO QC WHERE QC.CDFILIAL = %1.CDFILIAL AND "
                          "QC.NRPEDCOLETA = %1.NRPEDCOLETA AND QC.CDFORNECED = %1.CDFORNECED AND "
                          "QC.CDREGIAO = %1.CDREGIAO)")
        .arg(a);
}

// The same for one order given by the placeholders :F, :N, :FO and :R of key.
inline bool orderHasQuotation(const QSqlDatabase &db, const SqlParams &key)
{
    return scalar(db,
                  QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA QP WHERE QP.CDFILIAL = :F AND "
                                 "QP.NRPEDCOLETA = :N AND QP.CDFORNECED = :FO AND QP.CDREGIAO = :R AND ") +
                      orderHasQuotation(QStringLiteral("QP")),
                  key)
               .toLongLong() > 0;
}

} // namespace sup::rdm
