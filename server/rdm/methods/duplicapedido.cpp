// DuplicaPedido: copies the orders of the listed requests into new requests and orders for a
// new validity, with the quantities and target prices kept and the supplier's answer cleared.
// Rules in docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"
#include "store/store.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace sup::rdm {

namespace {

// Checks the dates, reads and locks the source orders, sorts them, reserves the new numbers, then
// copies orders and items with one INSERT ... SELECT each, joined to a key table that maps old
// keys to new ones. The answer is built from that same map and not read back. A list naming no
// request, or requests without orders, gives the packet with its fields and no rows.
Variant duplicaPedido(CallContext &ctx)
{
    // A null or zero date comes back from dayOf as an invalid QDate, so the one check below covers
    // dates not given.
    const QDate ini = dayOf(ctx.arg(1)), fin = dayOf(ctx.arg(2)), expiryDay = dayOf(ctx.arg(3));
    if (!ini.isValid() || !fin.isValid() || !expiryDay.isValid())
        throw RuleError(QStringLiteral("Todas as datas devem ser informadas."));
    // Equal days pass: a validity may last a single day.
    if (fin < ini)
        throw RuleError(
            QStringLiteral("A data final da validade é anterior à inicial; nenhum pedido foi duplicado."));
    // Only days are compared, so an expiry at 18:00 on the last day of the validity is accepted.
    if (expiryDay > fin)
        throw RuleError(QStringLiteral(
            "A data de expiração é posterior ao fim da validade; nenhum pedido foi duplicado."));
    // Unlike the check above, the stored expiry keeps its time of day.
    const QDateTime expiry = ctx.arg(3).toDateTime().toQDateTime();

    DataPacket out;
    // The rows appended further down are positional, so this field order and theirs must change
    // together.
    out.fields = {textField("CDFILIAL", 4),        textField("NRPEDCOLETA", 10),
                  textField("CDFORNECED", 21),     textField("CDREGIAO", 3),
                  textField("NRPEDIDOCOL", 10),    textField("NRPEDIDOCOLORI", 10),
                  dateTimeField("DTINIVALPEDCOL"), dateTimeField("DTFINVALPEDCOL"),
                  dateTimeField("DTEXPIRAPEDCOL"), fixedField("IDSITUPEDCOLETA", 2)};

    // Repeats are dropped before positions are given: for A, B, A the later insert into requestPos
    // would otherwise move A behind B.
    const QStringList requests = distinctValues(splitList(ctx.text(0)));
    if (requests.isEmpty())
        return out;

    // The orders to copy, locked in key order like every writer's orders.
    struct Source
    {
        QString fil, nr, forn, reg, pedido;
    };
    QList<Source> sources;
    QHash<QString, int> requestPos;
    for (int i = 0; i < requests.size(); ++i)
        requestPos.insert(requests.at(i), i);
    {
        SqlBuilder b;
        QSqlQuery q =
            exec(ctx.db,
                 QStringLiteral("SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL "
                                "FROM PEDCOLETA P WHERE P.NRPEDIDOCOL IN %1 ORDER BY %2%3")
                     .arg(b.values(ctx.dialect, requests), orderLockOrder(QStringLiteral("P")),
                          lockClause(ctx.dialect, QStringLiteral("P"))),
                 b.params());
        while (q.next())
            sources.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString()});
    }
    // Leaving here, before takeNumbers, means that a call with nothing to copy uses up no number.
    if (sources.isEmpty())
        return out;
    // The new numbers go in list order of the requests, then by branch, region, supplier and
    // old order number.
    std::sort(sources.begin(), sources.end(), [&](const Source &a, const Source &b) {
        // The request's position comes first, which also puts the orders of one request next to
        // each other; the loop that fills found depends on this. Codes compare as text.
        return std::make_tuple(requestPos.value(a.pedido), a.fil, a.reg, a.forn, a.nr) <
               std::make_tuple(requestPos.value(b.pedido), b.fil, b.reg, b.forn, b.nr);
    });

    // One new request per listed request that has orders, one new order number per order.
    QStringList found;
    // Comparing with the last entry alone is enough because the sort made each request's orders
    // adjacent. Requests without orders do not get in, so no number is reserved for them.
    for (const Source &s : sources)
        if (found.isEmpty() || found.constLast() != s.pedido)
            found << s.pedido;
    // The result is used as the first of a consecutive block: with two requests found and 501
    // returned, they become 501 and 502. The order numbers below work the same way.
    const qint64 firstRequest = ctx.store.takeNumbers(ctx.db, QStringLiteral("NRPEDIDOCOL"), found.size());
    const qint64 firstOrder = ctx.store.takeNumbers(ctx.db, QStringLiteral("NRPEDCOLETA"), sources.size());
    QHash<QString, QString> newRequest;
    for (int i = 0; i < found.size(); ++i)
        newRequest.insert(found.at(i), store::numberText(firstRequest + i));

    // K0..K3 the old key, K4 the new order number, K5 the new request.
    QList<QStringList> map;
    for (int i = 0; i < sources.size(); ++i) {
        const Source &s = sources.at(i);
        const QString nr = store::numberText(firstOrder + i);
        // The column order here is what the K.K0 to K.K5 references in join and in both inserts
        // rely on.
        map << QStringList{s.fil, s.nr, s.forn, s.reg, nr, newRequest.value(s.pedido)};
        // These values mirror what the first insert writes, including the situation NN, so a
        // change to one side needs the same change to the other.
        out.rows.append({Variant(s.fil), Variant(nr), Variant(s.forn), Variant(s.reg),
                         Variant(newRequest.value(s.pedido)), Variant(s.pedido),
                         Variant(DateTime::fromQDate(ini)), Variant(DateTime::fromQDate(fin)),
                         Variant(DateTime::fromQDateTime(expiry)), Variant(QStringLiteral("NN"))});
    }
    const QString duplicate =
        QStringLiteral("Já existe um pedido de coleta com o número que a numeração deu; nenhum "
                       "pedido foi duplicado. Confira a numeração de pedidos.");
    // Serves both inserts, since PEDCOLETA and ITPEDCOLETA each take the alias P and share these
    // four key column names.
    const QString join =
        QStringLiteral("K.K0 = P.CDFILIAL AND K.K1 = P.NRPEDCOLETA AND K.K2 = P.CDFORNECED AND "
                       "K.K3 = P.CDREGIAO");
    {
        SqlBuilder b;
        const QString keys = b.rows(ctx.dialect, map, 6);
        const QString now = typedParam(ctx.dialect, b.bind(QDateTime::currentDateTime()), "TIMESTAMP");
        const QString dIni = typedParam(ctx.dialect, b.bind(ini), "DATE"),
                      dFin = typedParam(ctx.dialect, b.bind(fin), "DATE");
        const QString dExp = typedParam(ctx.dialect, b.bind(expiry), "TIMESTAMP");
        const QString op = b.bind(ctx.operador);
        // The buyer and the e-mail addresses come from the source order, while CDOPERADOR becomes
        // the caller. CDLEILAO is set to NULL and IDSITUENVPEDMCD to 'N', so the copy does not
        // inherit the source's auction code.
        execUnique(
            ctx.db,
            QStringLiteral(
                "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, CDLEILAO, "
                "IDSITUENVPEDMCD, CDCOMPRADOR, CDOPERADOR, DSEMAILPEDCOLFO, DSMAILPEDCOLCOP) "
                "SELECT P.CDFILIAL, K.K4, P.CDFORNECED, P.CDREGIAO, K.K5, %2, %3, %4, %5, 'NN', NULL, "
                "'N', P.CDCOMPRADOR, %6, P.DSEMAILPEDCOLFO, P.DSMAILPEDCOLCOP "
                "FROM PEDCOLETA P JOIN %1 K ON %7")
                .arg(keys, now, dIni, dFin, dExp, op, join),
            b.params(), duplicate);
    }
    {
        // Each statement has its own builder, because its parameters are passed with it; the key
        // table is therefore bound a second time.
        SqlBuilder b;
        const QString keys = b.rows(ctx.dialect, map, 6);
        // One map row matches every item of its order, so all items are copied at once, and an
        // order without items simply gets none. Quantities and VRPRECOOBJETIVO are carried over;
        // the literal zeros and 'N' values reset the rest.
        execUnique(
            ctx.db,
            QStringLiteral(
                "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA, "
                "NRPEDIDOCOL, QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL, VRECONITPEDCOL, VRECONPIITPCOL, "
                "VRPERDESITM, IDSELELEILAO, VRPRECOOBJETIVO, IDITPEDPRIONEG, IDITEMPEDCOLALT, QTACOMPRAR) "
                "SELECT P.CDFILIAL, K.K4, P.CDFORNECED, P.CDREGIAO, P.CDPRODUTO, P.CDMARCA, K.K5, "
                "P.QTPRODPEDCOL, 0, 0, 0, 0, 0, 'N', P.VRPRECOOBJETIVO, 'N', 'N', P.QTACOMPRAR "
                "FROM ITPEDCOLETA P JOIN %1 K ON %2")
                .arg(keys, join),
            b.params(), duplicate);
    }
    return out;
}

} // namespace

void registerDuplicaPedido(MethodRegistry &r)
{
    r.add(QStringLiteral("DuplicaPedido"), Access::Write, duplicaPedido);
}

} // namespace sup::rdm
