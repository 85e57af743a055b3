// SetAltAnalise: the equalization's negotiated prices, written with the buyer's justification
// and a history line per item; returns the changed items with the addresses for the supplier
// notice. Rules in docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace sup::rdm {

namespace {

// Longest history text and justification kept, in characters; longer ones are cut, not refused.
constexpr int kObservationSize = 2000;
constexpr int kJustificationSize = 100;
// Stands in when the caller's message text is blank. It holds accented letters, so it must be read
// as UTF-8.
const char *const kDefaultText = "Alteração de preço: de %s para %s";

// A price as the screens show it.
QString priceText(double v)
{
    // Brazilian notation with five decimals: 1234.5 becomes 1.234,50000.
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 5);
}

// The message text with its first two "%s" replaced by the prices before and after.
QString historyLine(QString text, double before, double after)
{
    if (text.trimmed().isEmpty())
        text = QString::fromUtf8(kDefaultText);
    // Searching from the start each time is enough, since the price just put in holds no "%s".
    // With 10 and 9.5, "de %s para %s" becomes "de 10,00000 para 9,50000"; a text with a single
    // marker shows just the price before, and one with none stays as it is.
    for (const QString &v : {priceText(before), priceText(after)}) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text.left(kObservationSize);
}

// One accepted price change, collected while the packet is checked and written afterwards. The coc
// texts are carried along for the answer and are not stored.
struct Change
{
    QStringList key; // CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, CDMARCA
    QString cocRegiao, cocForn, cocProd, justification;
    double before = 0, after = 0;
};

Variant setAltAnalise(CallContext &ctx)
{
    const DataPacket &d = ctx.arg(0).toPacket();
    const int fFil = requiredField(d, "CDFILIAL"), fNr = requiredField(d, "NRPEDCOLETA"),
              fForn = requiredField(d, "CDFORNITMAP"), fReg = requiredField(d, "CDREGITMAP"),
              fProd = requiredField(d, "CDPRODITMAP"), fMarca = requiredField(d, "CDMARCITMAP"),
              fPreco = requiredField(d, "PRECOUNIT"), fJust = requiredField(d, "DSJUSTITPEDCOL"),
              fCocReg = requiredField(d, "COCREGIAO"), fCocForn = requiredField(d, "COCFORNECED"),
              fCocProd = requiredField(d, "COCPRODUTO");

    QList<Change> changes;
    DeltaVisit visit;
    visit.rowName = QStringLiteral("análise");
    visit.refusal = QStringLiteral("As linhas da análise não podem ser incluídas nem excluídas.");
    visit.changed = [&](const QList<Variant> &was, const QList<Variant> &now) {
        Change c;
        c.key = {was.at(fFil).toString(), was.at(fNr).toString(),   was.at(fForn).toString(),
                 was.at(fReg).toString(), was.at(fProd).toString(), was.at(fMarca).toString()};
        // The pseudo-products' rows name no item.
        if (c.key.at(4).trimmed().isEmpty())
            return;
        c.before = was.at(fPreco).toDouble();
        const Variant newPrice = now.at(fPreco).isNull() ? was.at(fPreco) : now.at(fPreco);
        c.after = newPrice.toDouble();
        if (c.after == c.before)
            return;
        if (!std::isfinite(c.after) || c.after < 0)
            throw RuleError(QStringLiteral("Preço unitário inválido para o produto %1.").arg(c.key.at(4)));
        c.justification = (now.at(fJust).isNull() ? was.at(fJust) : now.at(fJust)).toString().trimmed();
        if (c.justification.isEmpty())
            throw RuleError(
                QStringLiteral("Justificativa deve ser informada (produto %1).").arg(c.key.at(4)));
        c.justification = c.justification.left(kJustificationSize);
        c.cocRegiao = was.at(fCocReg).toString().left(35);
        c.cocForn = was.at(fCocForn).toString().left(63);
        c.cocProd = was.at(fCocProd).toString().left(91);
        changes << c;
    };
    forEachChange(d, visit);

    // The orders in key order, so that two buyers' confirmations of overlapping orders take
    // turns instead of each holding items the other needs; and the request totals of the items
    // whose price goes from none to some or back, which the store's triggers change row by row.
    QList<QStringList> orders, totals;
    for (const Change &c : changes) {
        orders << c.key;
        if ((c.before > 0) != (c.after > 0))
            totals << c.key;
    }
    lockOrders(ctx.db, ctx.dialect, orders);
    lockOrderTotals(ctx.db, ctx.dialect, totals);

    const QDateTime stamp = QDateTime::currentDateTime();
    DataPacket out;
    out.fields = {
        textField("COCREGIAO", 35),   textField("CDFILIAL", 4),          textField("NRPEDCOLETA", 10),
        textField("COCFORNECED", 63), textField("COCPRODUTO", 91),       floatField("PRECOANTES"),
        floatField("PRECODEPOIS"),    textField("DSMAILPEDCOLCOP", 400), textField("DSEMAILPEDCOLFO", 100)};
    for (const Change &c : changes) {
        // The price must still be the one the buyer saw: the update itself checks it, so two
        // buyers confirming the same item cannot both win.
        SqlBuilder u;
        const QString set =
            QStringLiteral("VRITEMPEDCOLORI = COALESCE(VRITEMPEDCOLORI, VRITEMPEDCOL), VRITEMPEDCOL = %1, "
                           "IDITEMPEDCOLALT = 'S', DSJUSTITPEDCOL = %2")
                .arg(u.bind(c.after), u.bind(c.justification));
        const QString where =
            itemKey(QStringLiteral("ITPEDCOLETA"), bindAll(u, c.key)) +
            QStringLiteral(" AND ABS(ITPEDCOLETA.VRITEMPEDCOL - %1) < 0.0000001").arg(u.bind(c.before));
        QSqlQuery w =
            exec(ctx.db, QStringLiteral("UPDATE ITPEDCOLETA SET %1 WHERE %2").arg(set, where), u.params());
        if (w.numRowsAffected() != 1)
            refuseStale(QStringLiteral("item do pedido de coleta"), itemKeyNames(), c.key);

        // The history line: the next number is taken by the insert itself.
        SqlBuilder h;
        const QStringList k = bindAll(h, c.key);
        const QString values =
            QStringLiteral(
                "%1, COALESCE(MAX(O.NRSEQOBS), 0) + 1, (SELECT P.NRPEDIDOCOL FROM PEDCOLETA P WHERE "
                "P.CDFILIAL = %2 AND P.NRPEDCOLETA = %3 AND P.CDFORNECED = %4 AND P.CDREGIAO = %5), "
                "%6, %7, %8")
                .arg(k.join(QStringLiteral(", ")), h.bind(c.key.at(0)), h.bind(c.key.at(1)),
                     h.bind(c.key.at(2)), h.bind(c.key.at(3)),
                     h.bind(historyLine(ctx.text(2), c.before, c.after)), h.bind(ctx.operador),
                     typedParam(ctx.dialect, h.bind(stamp), "TIMESTAMP"));
        execUnique(
            ctx.db,
            QStringLiteral("INSERT INTO OBSITPEDCOL (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                           "CDMARCA, NRSEQOBS, NRPEDIDOCOL, DSOBSRENEGOCIA, CDOPERADOR, DTOBSRENEGOCIA) "
                           "SELECT %1 FROM OBSITPEDCOL O WHERE %2")
                .arg(values, itemKey(QStringLiteral("O"), bindAll(h, c.key))),
            h.params(),
            QStringLiteral("O histórico do item %1/%2 foi gravado por outro usuário ao mesmo tempo; nada foi "
                           "gravado. Tente novamente.")
                .arg(c.key.at(4), c.key.at(5)));

        // The order's addresses, or the supplier's quotation addresses when the order has none.
        QSqlQuery a =
            exec(ctx.db,
                 QStringLiteral("SELECT P.DSMAILPEDCOLCOP, P.DSEMAILPEDCOLFO, F.DSMAILCOTCOP, F.DSEMAILCOT "
                                "FROM PEDCOLETA P LEFT JOIN FORNECEDOR F ON F.CDFORNECED = P.CDFORNECED "
                                "WHERE P.CDFILIAL = :F AND P.NRPEDCOLETA = :N AND P.CDFORNECED = :FO AND "
                                "P.CDREGIAO = :R"),
                 {{QStringLiteral(":F"), c.key.at(0)},
                  {QStringLiteral(":N"), c.key.at(1)},
                  {QStringLiteral(":FO"), c.key.at(2)},
                  {QStringLiteral(":R"), c.key.at(3)}});
        QString copies, to;
        if (a.next()) {
            copies = a.value(0).toString().trimmed();
            to = a.value(1).toString().trimmed();
            if (copies.isEmpty())
                copies = a.value(2).toString().trimmed();
            if (to.isEmpty())
                to = a.value(3).toString().trimmed();
        }
        out.rows << QList<Variant>{c.cocRegiao, c.key.at(0), c.key.at(1),      c.cocForn,   c.cocProd,
                                   c.before,    c.after,     copies.left(400), to.left(100)};
    }
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const QList<Variant> &x, const QList<Variant> &y) {
        return x.at(3).toString() < y.at(3).toString();
    });
    return out;
}

} // namespace

void registerSetAltAnalise(MethodRegistry &r)
{
    r.add(QStringLiteral("SetAltAnalise"), Access::Write, setAltAnalise);
}

} // namespace sup::rdm
