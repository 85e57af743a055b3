// SetRetSituNRece: marked orders back to "Não Recebido" with a new expiry. Rules in
// docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/mailaddresses.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QSet>

namespace sup::rdm {

namespace {

// Takes the client's delta of orders and a new expiry, and sets each ticked order that has no rows
// in COLEPRECO to status 'NN'. The expiry and the needed columns are checked before the loop
// starts; then the rows are handled one by one with reads and writes on ctx.db. Two packets come
// back: the changed orders with their mail addresses, and the request numbers of orders left alone
// because COLEPRECO has rows for them.
const QStringList kKey = {QStringLiteral("CDFILIAL"), QStringLiteral("NRPEDCOLETA"),
                          QStringLiteral("CDFORNECED"), QStringLiteral("CDREGIAO")};

Variant setRetSituNRece(CallContext &ctx)
{
    const DataPacket &delta = ctx.arg(0).toPacket();
    // Day 0 is what an empty date edit gives.
    const DateTime given = ctx.arg(1).isNull() ? DateTime() : ctx.arg(1).toDateTime();
    const QDateTime expiry = given.toQDateTime();
    if (given.isZero() || !expiry.isValid())
        throw RuleError(QStringLiteral("Data de expiração inválida."));

    QList<int> key;
    for (const QString &k : kKey) {
        const int i = delta.fieldIndex(k);
        if (i < 0)
            throw RuleError(
                QStringLiteral("As alterações da lista de pedidos não trazem o campo %1.").arg(k));
        key << i;
    }
    const int marked = delta.fieldIndex(QStringLiteral("IDMARCADO"));
    if (marked < 0)
        throw RuleError(QStringLiteral("As alterações da lista de pedidos não trazem o campo IDMARCADO."));

    DataPacket notify;
    notify.fields = {textField("CDFILIAL", 4), textField("NRPEDIDOCOL", 10), textField("CDFORNECED", 21),
                     textField("DSMAILPEDCOLCOP", 400), textField("DSEMAILPEDCOLFO", 100)};
    DataPacket quoted;
    quoted.fields = {textField("NRPEDIDOCOL", 10)};

    const QDateTime now = QDateTime::currentDateTime();
    QSet<QString> seen, quotedRequests;
    QList<QStringList> orders; // the marked ones, each once, in the delta's order
    DeltaVisit visit;
    visit.rowName = QStringLiteral("pedido de coleta");
    // Only the orders whose change the buyer made count; added or removed rows write nothing.
    visit.changed = [&](const QList<Variant> &, const QList<Variant> &row) {
        if (row.at(marked).toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
            return;
        QStringList values;
        for (int i : key)
            values << row.at(i).toString();
        const QString id = values.join(QChar(0x1f));
        if (seen.contains(id))
            return;
        seen.insert(id);
        orders << values;
    };
    forEachChange(delta, visit);
    // Whether an order has a quotation decides; a quotation begun meanwhile waits for this call.
    lockOrders(ctx.db, ctx.dialect, orders);
    for (const QStringList &values : orders) {
        const SqlParams p{{QStringLiteral(":F"), values[0]},
                          {QStringLiteral(":N"), values[1]},
                          {QStringLiteral(":FO"), values[2]},
                          {QStringLiteral(":R"), values[3]}};
        QSqlQuery o =
            exec(ctx.db,
                 QStringLiteral("SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE CDFILIAL = :F AND NRPEDCOLETA = :N "
                                "AND CDFORNECED = :FO AND CDREGIAO = :R"),
                 p);
        if (!o.next())
            refuseStale(visit.rowName, kKey, values);
        const QString request = o.value(0).toString();
        if (orderHasQuotation(ctx.db, p)) {
            if (!quotedRequests.contains(request)) {
                quotedRequests.insert(request);
                quoted.rows << QList<Variant>{request};
            }
            continue;
        }
        SqlParams u = p;
        u.append({QStringLiteral(":EX"), expiry});
        u.append({QStringLiteral(":NOW"), now});
        // Not received again; the first letter follows the items, as an observation leaves it: an
        // order with an item in negotiation stays in negotiation ("SN").
        exec(ctx.db,
             QStringLiteral(
                 "UPDATE PEDCOLETA SET IDSITUPEDCOLETA = CASE WHEN EXISTS (SELECT 1 FROM ITPEDCOLETA I "
                 "WHERE I.CDFILIAL = PEDCOLETA.CDFILIAL AND I.NRPEDCOLETA = PEDCOLETA.NRPEDCOLETA AND "
                 "I.CDFORNECED = PEDCOLETA.CDFORNECED AND I.CDREGIAO = PEDCOLETA.CDREGIAO AND "
                 "I.IDITPEDPRIONEG = 'S') THEN 'SN' ELSE 'NN' END, DTEXPIRAPEDCOL = :EX, "
                 "DTULTALTPEDCOL = :NOW WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND "
                 "CDREGIAO = :R"),
             u);
        const OrderAddresses a = orderAddresses(ctx.db, values[0], request, values[2]);
        notify.rows << QList<Variant>{values[0], request, values[2], a.cc.left(400), a.to.left(100)};
    }
    return VariantList{notify, quoted};
}

} // namespace

void registerSetRetSituNRece(MethodRegistry &r)
{
    r.add(QStringLiteral("SetRetSituNRece"), Access::Write, setRetSituNRece);
}

} // namespace sup::rdm
