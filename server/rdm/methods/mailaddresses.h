#pragma once
// The addresses a supplier is told at for one order: the order's own where it has them, else the
// supplier's, each list on its own (docs/server-rules.md, SetRetSituNRece and
// EnviaEmailviaSMTP).
#include "db/sql.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace sup::rdm {

struct OrderAddresses
{
    bool supplierFound = false;
    QString supplierName; // NMFANTFORN
    QString to;           // address list as stored
    QString cc;
};

// The addresses of the orders of branch, request and supplier (the first order with an address
// wins), else the supplier's own.
inline OrderAddresses orderAddresses(const QSqlDatabase &db, const QString &branch, const QString &request,
                                     const QString &supplier)
{
    OrderAddresses a;
    QSqlQuery s = exec(
        db,
        QStringLiteral("SELECT NMFANTFORN, DSEMAILCOT, DSMAILCOTCOP FROM FORNECEDOR WHERE CDFORNECED = :F"),
        {{QStringLiteral(":F"), supplier}});
    if (s.next()) {
        a.supplierFound = true;
        a.supplierName = s.value(0).toString().trimmed();
        a.to = s.value(1).toString().trimmed();
        a.cc = s.value(2).toString().trimmed();
    }
    QSqlQuery o = exec(
        db,
        QStringLiteral("SELECT DSEMAILPEDCOLFO, DSMAILPEDCOLCOP FROM PEDCOLETA WHERE CDFILIAL = :B AND "
                       "NRPEDIDOCOL = :R AND CDFORNECED = :F ORDER BY NRPEDCOLETA, CDREGIAO"),
        {{QStringLiteral(":B"), branch}, {QStringLiteral(":R"), request}, {QStringLiteral(":F"), supplier}});
    bool to = false, cc = false;
    while (o.next() && !(to && cc)) {
        const QString t = o.value(0).toString().trimmed();
        const QString c = o.value(1).toString().trimmed();
        if (!to && !t.isEmpty()) {
            a.to = t;
            to = true;
        }
        if (!cc && !c.isEmpty()) {
            a.cc = c;
            cc = true;
        }
    }
    return a;
}

// An address list split on ";" and ",", blanks dropped.
inline QStringList splitAddresses(const QString &list)
{
    static const QRegularExpression sep(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString &part : list.split(sep))
        if (const QString a = part.trimmed(); !a.isEmpty())
            out << a;
    return out;
}

} // namespace sup::rdm
