// GetObsItmPedCol and SetObsItmPedCol: an item's observation for its renegotiation and its
// negotiation flag, which the order's situation follows. Rules in docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QDateTime>
#include <QSet>

namespace sup::rdm {

namespace {

// Both the size declared for DSOBSRENEGOCIA in the answer and the limit enforced on writing, so a
// stored observation fits the field it is read back into.
constexpr int kObservationSize = 2000;

// The latest observation of item alias i: its NRSEQOBS.
QString latestObservation(const QString &o, const QString &i)
{
    // With observations 1, 2 and 3 stored only number 3 meets the condition, so a join on it gives
    // an item one row and not three. Without observations MAX is NULL and nothing matches.
    return QStringLiteral(
               "%1.NRSEQOBS = (SELECT MAX(X.NRSEQOBS) FROM OBSITPEDCOL X WHERE X.CDFILIAL = %2.CDFILIAL AND "
               "X.NRPEDCOLETA = %2.NRPEDCOLETA AND X.CDFORNECED = %2.CDFORNECED AND X.CDREGIAO = %2.CDREGIAO "
               "AND X.CDPRODUTO = %2.CDPRODUTO AND X.CDMARCA = %2.CDMARCA)")
        .arg(o, i);
}

Variant getObsItmPedCol(CallContext &ctx)
{
    QStringList key{ctx.text(0), ctx.text(1), ctx.text(2), ctx.text(3), ctx.text(4)};
    const QString brand = ctx.text(5).trimmed();
    // The brand is the last part of the key and may be left out: with five parts the answer has a
    // row for each brand of the product in that order, with six just the one item.
    if (!brand.isEmpty())
        key << brand;
    SqlBuilder b;
    const QString where = itemKey(QStringLiteral("I"), bindAll(b, key));

    DataPacket p;
    p.fields = {textField("CDFILIAL", 4),       textField("NRPEDIDOCOL", 10),
                textField("NRPEDCOLETA", 10),   textField("CDFORNECED", 21),
                textField("CDREGIAO", 3),       textField("CDPRODUTO", 10),
                textField("CDMARCA", 5),        textField("DSOBSRENEGOCIA", kObservationSize),
                floatField("VRITEMPEDCOL"),     textField("IDITPEDPRIONEG", 1),
                floatField("VRPRECOOBJETIVO"),  textField("CDOPERADOR", 12),
                dateTimeField("DTOBSRENEGOCIA")};
    // The columns stand in the order of p.fields, and the two lists must change together. The
    // condition on the latest observation belongs in the ON clause: in WHERE it would drop the
    // items that have no observation, which now come back with an empty text and a null operator.
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral("SELECT I.CDFILIAL, I.NRPEDIDOCOL, I.NRPEDCOLETA, I.CDFORNECED, I.CDREGIAO, "
                            "I.CDPRODUTO, I.CDMARCA, COALESCE(O.DSOBSRENEGOCIA, ''), I.VRITEMPEDCOL, "
                            "I.IDITPEDPRIONEG, I.VRPRECOOBJETIVO, O.CDOPERADOR, %3 "
                            "FROM ITPEDCOLETA I LEFT JOIN OBSITPEDCOL O ON O.CDFILIAL = I.CDFILIAL AND "
                            "O.NRPEDCOLETA = I.NRPEDCOLETA AND O.CDFORNECED = I.CDFORNECED AND "
                            "O.CDREGIAO = I.CDREGIAO AND O.CDPRODUTO = I.CDPRODUTO AND O.CDMARCA = I.CDMARCA "
                            "AND %2 WHERE %1 ORDER BY I.CDMARCA")
                 .arg(where, latestObservation(QStringLiteral("O"), QStringLiteral("I")),
                      isoText(ctx.dialect, QStringLiteral("O.DTOBSRENEGOCIA"))),
             b.params());
    readRows(q, p);
    return p;
}

struct OrderKey
{
    // The order of these parts is that of the first four names in keyNames below, as the
    // conditions built from list() depend on position.
    QString fil, nr, forn, reg;
    QStringList list() const { return {fil, nr, forn, reg}; }
};

// The situation an order takes when `negotiating` tells whether any of its items is in
// negotiation: the first letter follows, the supplier's answer stays; "SS" (negotiation alone)
// has no answer to keep.
QString followingSituation(const QString &code, bool negotiating)
{
    // "SS" stays "SS" while an item is in negotiation and becomes "NN" when none is left.
    if (code == QLatin1String("SS"))
        return negotiating ? code : QStringLiteral("NN");
    // The second letter is carried over: "NR" becomes "SR" when negotiation starts and goes back
    // to "NR" when it ends. A code shorter than two letters has no answer, so "N" stands in for
    // it.
    const QString answer = code.size() >= 2 ? code.mid(1, 1) : QStringLiteral("N");
    return (negotiating ? QStringLiteral("S") : QStringLiteral("N")) + answer;
}

// Works in two passes: first each item's flag and observation are written, then the situation of
// each order touched is brought in line with its items. The answer tells whether an order's
// situation changed, not whether something was saved: a new observation alone gives "N" if the
// situation already agreed with the flags.
Variant setObsItmPedCol(CallContext &ctx)
{
    const DataPacket &p = ctx.arg(0).toPacket();
    // The order matters: positions 0 to 3 are the order's key, 4 the product and 5 the brand, and
    // the INSERT below lists its columns in the same sequence.
    const char *keyNames[] = {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"};
    QList<int> keyFields;
    for (const char *n : keyNames)
        keyFields << requiredField(p, n);
    const int fFlag = requiredField(p, "IDITPEDPRIONEG"), fObs = requiredField(p, "DSOBSRENEGOCIA");
    const QDateTime now = QDateTime::currentDateTime();

    QList<OrderKey> orders;
    QSet<QString> seenOrders;
    for (int r = 0; r < p.rowCount(); ++r) {
        if (!currentRow(p, r))
            continue;
        const QList<Variant> &row = p.rows.at(r);
        QStringList key;
        for (int f : keyFields)
            key << row.at(f).toString();
        // An empty flag means leave the stored one as it is; taking an item out of negotiation
        // needs an explicit "N".
        const QString flag = row.at(fFlag).toString().trimmed().toUpper();
        if (!flag.isEmpty() && flag != QLatin1String("S") && flag != QLatin1String("N"))
            throw RuleError(QStringLiteral("Indicador de negociação inválido: use \"S\", \"N\" ou vazio."));
        const QString obs = row.at(fObs).toString();
        if (obs.size() > kObservationSize)
            throw RuleError(QStringLiteral("A observação tem mais de %1 caracteres.").arg(kObservationSize));

        // The order's situation follows its items' negotiation flags: writers of one order's
        // items take turns.
        lockOrders(ctx.db, ctx.dialect, {key});
        SqlBuilder b;
        const QString where = itemKey(QStringLiteral("I"), bindAll(b, key));
        // Reads what is stored now, so that only real differences are written below. An item
        // without observations gives NULL here, which reads as an empty text.
        QSqlQuery item = exec(
            ctx.db,
            QStringLiteral("SELECT I.NRPEDIDOCOL, I.IDITPEDPRIONEG, (SELECT O.DSOBSRENEGOCIA FROM "
                           "OBSITPEDCOL O WHERE %2) FROM ITPEDCOLETA I WHERE %1")
                .arg(where, QStringLiteral("O.CDFILIAL = I.CDFILIAL AND O.NRPEDCOLETA = I.NRPEDCOLETA "
                                           "AND O.CDFORNECED = I.CDFORNECED AND O.CDREGIAO = I.CDREGIAO "
                                           "AND O.CDPRODUTO = I.CDPRODUTO AND O.CDMARCA = I.CDMARCA AND ") +
                                latestObservation(QStringLiteral("O"), QStringLiteral("I"))),
            b.params());
        if (!item.next())
            throw RuleError(
                QStringLiteral("O item %1/%2 do pedido de coleta %3 não existe mais; nada foi gravado.")
                    .arg(key.at(4), key.at(5), key.at(1)));
        const QString pedido = item.value(0).toString();
        const QString storedFlag = item.value(1).toString();
        const QString storedObs = item.value(2).toString();

        // The operator and time of the flag are written only when the flag itself changes, so
        // saving the same flag again keeps the record of who last changed it.
        if (!flag.isEmpty() && flag != storedFlag) {
            SqlBuilder u;
            const QString set = QStringLiteral("IDITPEDPRIONEG = %1, CDOPERPRIONEG = %2, DTALTPRIONEG = %3")
                                    .arg(u.bind(flag), u.bind(ctx.operador), u.bind(now));
            exec(ctx.db,
                 QStringLiteral("UPDATE ITPEDCOLETA SET %1 WHERE %2")
                     .arg(set, itemKey(QStringLiteral("ITPEDCOLETA"), bindAll(u, key))),
                 u.params());
        }
        // Observations are added, not overwritten: a changed text becomes a new row and the
        // earlier ones stay. A blank text adds nothing, so it does not clear the latest
        // observation.
        if (!obs.trimmed().isEmpty() && obs != storedObs) {
            // The next number is taken by the insert itself; the key refuses a second one.
            SqlBuilder u;
            // The key is bound twice in this statement, here as values to insert and again in the
            // WHERE clause that finds the item's earlier observations.
            const QStringList k = bindAll(u, key);
            // MAX without GROUP BY yields one row even when the item has no observation, so the
            // insert adds exactly one: number 1 for the first, 4 when 3 is the highest. For this
            // the other values must be parameters and not columns of O.
            const QString values =
                QStringLiteral("%1, COALESCE(MAX(O.NRSEQOBS), 0) + 1, %2, %3, %4, %5")
                    .arg(k.join(QStringLiteral(", ")), u.bind(pedido), u.bind(obs), u.bind(ctx.operador),
                         typedParam(ctx.dialect, u.bind(now), "TIMESTAMP"));
            execUnique(ctx.db,
                       QStringLiteral(
                           "INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                           "CDMARCA, NRSEQOBS, NRPEDIDOCOL, DSOBSRENEGOCIA, CDOPERADOR, DTOBSRENEGOCIA) "
                           "SELECT %1 FROM OBSITPEDCOL O WHERE %2")
                           .arg(values, itemKey(QStringLiteral("O"), bindAll(u, key))),
                       u.params(),
                       QStringLiteral(
                           "A observação do item %1/%2 foi gravada por outro usuário ao mesmo tempo; nada "
                           "foi gravado. Tente novamente.")
                           .arg(key.at(4), key.at(5)));
        }
        const OrderKey o{key.at(0), key.at(1), key.at(2), key.at(3)};
        // Several items of one order lead to a single look at its situation.
        if (firstSeen(seenOrders, o.list()))
            orders << o;
    }

    bool changed = false;
    // This runs after all items are written, because the situation depends on their final flags.
    // If one item goes from "S" to "N" and another of the same order from "N" to "S", the order
    // stays in negotiation; decided item by item it could switch back and forth and count as
    // changed.
    for (const OrderKey &o : orders) {
        SqlBuilder b;
        const QStringList k = bindAll(b, o.list());
        QSqlQuery q = exec(
            ctx.db,
            QStringLiteral("SELECT P.IDSITUPEDCOLETA, CASE WHEN EXISTS (SELECT 1 FROM ITPEDCOLETA I WHERE "
                           "I.CDFILIAL = P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND "
                           "I.CDFORNECED = P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO AND "
                           "I.IDITPEDPRIONEG = 'S') THEN 1 ELSE 0 END FROM PEDCOLETA P WHERE %1")
                .arg(itemKey(QStringLiteral("P"), k)),
            b.params());
        if (!q.next())
            continue;
        const QString code = q.value(0).toString();
        const QString next = followingSituation(code, q.value(1).toInt() != 0);
        // An unchanged situation leaves the order's last-change time alone and does not turn the
        // answer into "S". Orders come here even if no flag was changed, so a situation that
        // disagreed with the flags is realigned too.
        if (next == code)
            continue;
        SqlBuilder u;
        const QString set =
            QStringLiteral("IDSITUPEDCOLETA = %1, DTULTALTPEDCOL = %2").arg(u.bind(next), u.bind(now));
        exec(ctx.db,
             QStringLiteral("UPDATE PEDCOLETA SET %1 WHERE %2")
                 .arg(set, itemKey(QStringLiteral("PEDCOLETA"), bindAll(u, o.list()))),
             u.params());
        changed = true;
    }
    return Variant(changed ? QStringLiteral("S") : QStringLiteral("N"));
}

} // namespace

void registerObsItmPedCol(MethodRegistry &r)
{
    r.add(QStringLiteral("GetObsItmPedCol"), Access::Read, getObsItmPedCol);
    r.add(QStringLiteral("SetObsItmPedCol"), Access::Write, setObsItmPedCol);
}

} // namespace sup::rdm
