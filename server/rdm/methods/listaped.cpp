// GetListaPed and DeleteLista: the print lists of the internet collection-order report (the
// marked orders a report prints, kept while its screen is open). Rules in docs/server-rules.md.
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"
#include "store/store.h"

#include <QDateTime>
#include <QSet>

namespace sup::rdm {

namespace {

// Lists older than a day belong to clients that died before dropping them.
void removeStaleLists(QSqlDatabase &db, const QDateTime &now)
{
    exec(db, QStringLiteral("DELETE FROM LISTAPEDIMP WHERE DTLISTAPED < :LIMITE"),
         {{QStringLiteral(":LIMITE"), now.addDays(-1)}});
}

// Stores the marked orders in LISTAPEDIMP under a new list number and returns that number; the
// client hands it back to DeleteLista to drop the rows.
Variant getListaPed(CallContext &ctx)
{
    const QDateTime now = QDateTime::currentDateTime();
    removeStaleLists(ctx.db, now);

    const DataPacket p = ctx.arg(0).toPacket();
    const int marked = requiredField(p, "IDMARCADO");
    const int fil = requiredField(p, "CDFILIAL"), nr = requiredField(p, "NRPEDCOLETA"),
              forn = requiredField(p, "CDFORNECED"), reg = requiredField(p, "CDREGIAO");
    QList<QStringList> keys;
    QSet<QString> seen;
    for (int r = 0; r < p.rows.size(); ++r) {
        if (!currentRow(p, r))
            continue;
        const auto &row = p.rows.at(r);
        // The mark counts with blanks around it or in lower case, so " s " marks an order as "S"
        // does.
        if (row.at(marked).toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList key{row.at(fil).toString(), row.at(nr).toString(), row.at(forn).toString(),
                              row.at(reg).toString()};
        // A repeated key would match its order twice in the join below and put it on the list
        // twice.
        if (firstSeen(seen, key))
            keys << key;
    }

    // A number is taken even when no order is marked; the caller then holds the number of a list
    // without rows.
    const QString number = ctx.store.takeNumber(ctx.db, QStringLiteral("NRLISTAPED"));
    if (!keys.isEmpty()) {
        SqlBuilder b;
        const QString table = b.rows(ctx.dialect, keys, 4);
        // The rows are selected from PEDCOLETA rather than built from the packet: NRPEDIDOCOL
        // comes from the stored order, and a marked order that has since been deleted just adds no
        // row. Number, operator and time are parameters in the select list, so they carry an
        // explicit type.
        const QString sql =
            QStringLiteral(
                "INSERT INTO LISTAPEDIMP (NRLISTAPED, CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
                "NRPEDIDOCOL, CDOPERADOR, DTLISTAPED) "
                "SELECT %2, P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL, %3, %4 "
                "FROM PEDCOLETA P JOIN %1 K ON P.CDFILIAL = K.K0 AND P.NRPEDCOLETA = K.K1 AND "
                "P.CDFORNECED = K.K2 AND P.CDREGIAO = K.K3")
                .arg(table, typedParam(ctx.dialect, b.bind(number), "VARCHAR(10)"),
                     typedParam(ctx.dialect, b.bind(ctx.operador), "VARCHAR(12)"),
                     typedParam(ctx.dialect, b.bind(now), "TIMESTAMP"));
        exec(ctx.db, sql, b.params());
    }
    return number;
}

Variant deleteLista(CallContext &ctx)
{
    removeStaleLists(ctx.db, QDateTime::currentDateTime());
    const QString number = ctx.text(0).trimmed();
    // A blank number drops only the stale lists, and a number without rows deletes nothing and
    // raises no error.
    if (!number.isEmpty())
        exec(ctx.db, QStringLiteral("DELETE FROM LISTAPEDIMP WHERE NRLISTAPED = :N"),
             {{QStringLiteral(":N"), number}});
    return DataPacket();
}

} // namespace

void registerListaPed(MethodRegistry &r)
{
    // GetListaPed needs write access despite its name, since it deletes stale lists and inserts
    // the new one.
    r.add(QStringLiteral("GetListaPed"), Access::Write, getListaPed);
    r.add(QStringLiteral("DeleteLista"), Access::Write, deleteLista);
}

} // namespace sup::rdm
