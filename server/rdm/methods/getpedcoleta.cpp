// GetPedColeta: the control screen's order list with its totals and quotations. Rules in
// docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QHash>
#include <QSet>

namespace sup::rdm {

namespace {

// Builds one filter and runs it three times: for the order list, for the item counts and for the
// quotations. orderFilter turns the 14 arguments into a WHERE text whose values sit in a
// SqlBuilder, and getPedColeta puts that text, with the same parameters, into each query, so all
// of them select the same orders. The text names its columns through the alias P, so a query that
// takes it in must call PEDCOLETA P at that place. The counts and quotations are read only when
// the list has rows.
QDate dateOf(const Variant &v)
{
    return v.toDateTime().date();
}

// The WHERE text over PEDCOLETA P for the 14 arguments of GetPedColeta.
QString orderFilter(SqlBuilder &b, const QList<Variant> &a)
{
    // One condition per entry, joined with AND at the end. Arguments are read by position, and a
    // code list comes just before its own flag: 0 with 1 for suppliers, 2 with 3 for regions, 8
    // with 9 for buyers.
    QStringList w;
    const QDate ini = dateOf(a.at(4));
    const QDate fin = dateOf(a.at(5));
    // An argument that holds no date gives an invalid QDate, and the call stops here before any
    // query runs.
    if (!ini.isValid() || !fin.isValid())
        throw RuleError(QStringLiteral("Datas de validade inválidas."));
    // The validity has to overlap the period, not lie inside it. For a period of 10 to 20 March,
    // an order valid from 1 to 12 March is listed, and one whose validity ended on 9 March is not.
    w << QStringLiteral("P.DTINIVALPEDCOL <= %1").arg(b.bind(fin));
    w << QStringLiteral("P.DTFINVALPEDCOL >= %1").arg(b.bind(ini));

    w << b.filter(QStringLiteral("P.CDFORNECED"), codeFilter(a.at(1).toString(), a.at(0).toString()));
    w << b.filter(QStringLiteral("P.CDREGIAO"), codeFilter(a.at(3).toString(), a.at(2).toString()));
    w << b.filter(QStringLiteral("P.CDCOMPRADOR"), codeFilter(a.at(9).toString(), a.at(8).toString()));
    // The operator list has no flag of its own: "T" alone is all.
    const QString operators = a.at(10).toString();
    w << b.filter(QStringLiteral("P.CDOPERADOR"),
                  codeFilter(operators.trimmed() == QLatin1String("T") ? operators : QString(), operators));

    const QString gerados = a.at(6).toString().trimmed().toUpper();
    // Matches on all four key columns, so a quotation for another supplier or region of the same
    // order does not count.
    const QString quoted =
        QStringLiteral("EXISTS (SELECT 1 FROM COLEPRECO C WHERE C.CDFILIAL = P.CDFILIAL AND "
                       "C.NRPEDCOLETA = P.NRPEDCOLETA AND C.CDFORNECED = P.CDFORNECED AND "
                       "C.CDREGIAO = P.CDREGIAO)");
    // "G" keeps the orders with a quotation, "N" those without, and "GN" adds no condition.
    // Anything else, an empty text included, is refused rather than read as "all".
    if (gerados == QLatin1String("G"))
        w << quoted;
    else if (gerados == QLatin1String("N"))
        w << QStringLiteral("NOT ") + quoted;
    else if (gerados != QLatin1String("GN"))
        throw RuleError(QStringLiteral("Filtro de cotação inválido: use \"G\", \"N\" ou \"GN\"."));

    QStringList codes;
    for (const QString &c : splitList(a.at(13).toString()))
        if (!codes.contains(c))
            codes << c;
    // An "S" in argument 7 adds the situation "SS" to the codes of argument 13, once at most: NN
    // and SN become NN, SN, SS.
    if (splitList(a.at(7).toString()).contains(QLatin1String("S")) && !codes.contains(QLatin1String("SS")))
        codes << QStringLiteral("SS");
    w << b.in(QStringLiteral("P.IDSITUPEDCOLETA"), codes);

    // The range selects orders, not items: one item within it is enough, and the totals still
    // count the other items. EXISTS instead of a join keeps an order with several matching items
    // on a single row.
    const ProductRange range = productRange(a.at(11).toString(), a.at(12).toString());
    if (range.given())
        w << QStringLiteral(
                 "EXISTS (SELECT 1 FROM ITPEDCOLETA X JOIN PRODUTO XP ON XP.CDPRODUTO = X.CDPRODUTO "
                 "WHERE X.CDFILIAL = P.CDFILIAL AND X.NRPEDCOLETA = P.NRPEDCOLETA AND "
                 "X.CDFORNECED = P.CDFORNECED AND X.CDREGIAO = P.CDREGIAO AND %1)")
                 .arg(rangeCondition(b, QStringLiteral("XP"), range));
    return w.join(QStringLiteral(" AND "));
}

// Rows must be appended in this column order: branch, region when perRegion is set, request, then
// the number.
DataPacket countPacket(bool perRegion, const char *valueField)
{
    DataPacket p;
    p.fields << textField("CDFILIAL", 4);
    if (perRegion)
        p.fields << textField("CDREGIAO", 3);
    p.fields << textField("NRPEDIDOCOL", 10) << integerField(valueField);
    return p;
}

// The list query has to come first, since its rows decide whether the rest runs and which regions
// get a row of their own. With an empty list the other five packets go back with their fields and
// no rows.
Variant getPedColeta(CallContext &ctx)
{
    SqlBuilder b;
    const QString where = orderFilter(b, ctx.args);

    DataPacket orders;
    // The SELECT below yields its columns in this order, and the totals read columns 0, 6 and 13
    // (branch, region, request) by position. Moving a field means changing all of these together.
    orders.fields = {
        textField("CDFILIAL", 4),        textField("NMFILIAL", 30),      textField("NRPEDCOLETA", 10),
        dateTimeField("DTPEDCOLETA"),    textField("NRPEDGRID", 10),     textField("CDFORNECED", 21),
        textField("CDREGIAO", 3),        fixedField("IDMARCADO", 1),     textField("IDTPIJURFORN", 1),
        textField("NRINSJURFORN", 20),   textField("NMREGIAO", 30),      textField("NMFANTFORN", 40),
        textField("CDLEILAO", 10),       textField("NRPEDIDOCOL", 10),   fixedField("IDSITUPEDCOLETA", 2),
        dateTimeField("DTEXPIRAPEDCOL"), textField("IDSITUENVPEDMCD", 1)};
    // The request number is selected twice, for NRPEDGRID and NRPEDIDOCOL, and the constant 'N'
    // sends each order unmarked. The left joins keep an order whose branch, region or supplier row
    // is missing, and COALESCE sorts a missing name as empty text wherever the database would
    // place nulls.
    queryRows(ctx.db, ctx.dialect,
              QStringLiteral("SELECT P.CDFILIAL, F.NMFILIAL, P.NRPEDCOLETA, %2, P.NRPEDIDOCOL, "
                             "P.CDFORNECED, P.CDREGIAO, 'N', FO.IDTPIJURFORN, FO.NRINSJURFORN, R.NMREGIAO, "
                             "FO.NMFANTFORN, P.CDLEILAO, P.NRPEDIDOCOL, P.IDSITUPEDCOLETA, %3, "
                             "P.IDSITUENVPEDMCD "
                             "FROM PEDCOLETA P "
                             "LEFT JOIN FILIAL F ON F.CDFILIAL = P.CDFILIAL "
                             "LEFT JOIN REGIAO R ON R.CDREGIAO = P.CDREGIAO "
                             "LEFT JOIN FORNECEDOR FO ON FO.CDFORNECED = P.CDFORNECED "
                             "WHERE %1 "
                             "ORDER BY P.CDFILIAL, P.NRPEDIDOCOL, COALESCE(R.NMREGIAO, ''), "
                             "COALESCE(FO.NMFANTFORN, ''), P.CDFORNECED, P.NRPEDCOLETA")
                  .arg(where, isoText(ctx.dialect, QStringLiteral("P.DTPEDCOLETA")),
                       isoText(ctx.dialect, QStringLiteral("P.DTEXPIRAPEDCOL"))),
              b.params(), orders);

    // Totals over all orders of every listed request.
    DataPacket countRegion = countPacket(true, "QTDETOTALREGIAO");
    DataPacket count = countPacket(false, "QTDETOTAL");
    DataPacket pricedRegion = countPacket(true, "QTDETOTALREGIAO");
    DataPacket priced = countPacket(false, "QTDETOTAL");
    if (!orders.rows.isEmpty()) {
        // The separator keeps neighbouring codes apart: without it, branch 1 with region 23 and
        // branch 12 with region 3 would give the same key. The lookup further down must build its
        // key in the same order.
        QSet<QString> listedRegions;
        for (const auto &row : orders.rows)
            listedRegions.insert(row.at(0).toString() + QChar(1) + row.at(6).toString() + QChar(1) +
                                 row.at(13).toString());
        // Every region of every listed request, each counted through the index on request and
        // region: no grouping of the items themselves, which the large store makes costly. The
        // priced count is the whole less the unpriced (VRITEMPEDCOL is never null), so the
        // second walk covers only the unpriced part of the index instead of the priced majority.
        QSqlQuery q =
            exec(ctx.db,
                 QStringLiteral(
                     "SELECT RR.CDFILIAL, RR.CDREGIAO, RR.NRPEDIDOCOL, "
                     "(SELECT COUNT(*) FROM ITPEDCOLETA I WHERE I.CDFILIAL = RR.CDFILIAL AND "
                     "I.NRPEDIDOCOL = RR.NRPEDIDOCOL AND I.CDREGIAO = RR.CDREGIAO), "
                     "(SELECT COUNT(*) FROM ITPEDCOLETA I WHERE I.CDFILIAL = RR.CDFILIAL AND "
                     "I.NRPEDIDOCOL = RR.NRPEDIDOCOL AND I.CDREGIAO = RR.CDREGIAO AND I.VRITEMPEDCOL <= 0) "
                     "FROM (SELECT DISTINCT Q.CDFILIAL, Q.NRPEDIDOCOL, Q.CDREGIAO FROM PEDCOLETA Q "
                     "WHERE (Q.CDFILIAL, Q.NRPEDIDOCOL) IN (SELECT P.CDFILIAL, P.NRPEDIDOCOL "
                     "FROM PEDCOLETA P WHERE %1)) RR "
                     "ORDER BY RR.CDFILIAL, RR.NRPEDIDOCOL, RR.CDREGIAO")
                     .arg(where),
                 b.params());
        struct Sum
        {
            qint64 all = 0, priced = 0;
        };
        // A QHash has no dependable order, so this list keeps the one in which the requests
        // arrive.
        QList<std::pair<QString, QString>> requests; // in query order
        QHash<QString, Sum> perRequest;
        while (q.next()) {
            const QString fil = q.value(0).toString(), reg = q.value(1).toString(),
                          ped = q.value(2).toString();
            // With 40 items of which 3 have no price above zero, 37 are priced.
            const qint64 all = q.value(3).toLongLong(), withPrice = all - q.value(4).toLongLong();
            const QString rk = fil + QChar(1) + ped;
            if (!perRequest.contains(rk))
                requests.append({fil, ped});
            // The operator creates a zero Sum for a new key, so the contains test has to stand
            // before it; after it, no request would ever enter the list.
            Sum &s = perRequest[rk];
            // Added before the region is tested, so the request total covers regions the filter
            // left out. If a request has 30 items in a listed region and 12 in an unlisted one,
            // the region row says 30 and the request row 42.
            s.all += all;
            s.priced += withPrice;
            if (listedRegions.contains(fil + QChar(1) + reg + QChar(1) + ped)) {
                countRegion.rows.append({fil, reg, ped, all});
                pricedRegion.rows.append({fil, reg, ped, withPrice});
            }
        }
        // Written after the walk, because a request's sum is complete only once its last region
        // has been read.
        for (const auto &[fil, ped] : requests) {
            const Sum s = perRequest.value(fil + QChar(1) + ped);
            count.rows.append({fil, ped, s.all});
            priced.rows.append({fil, ped, s.priced});
        }
    }

    DataPacket quotations;
    quotations.fields = {textField("CDFILIAL", 4),     textField("NRPEDIDOCOL", 10),
                         textField("NRCOLEPRECO", 10), textField("CDREGIAO", 3),
                         textField("CDFORNECED", 21),  textField("CDMARCA", 5),
                         textField("CDPRODUTO", 10)};
    if (!orders.rows.isEmpty()) {
        // In the order the listed orders are found (no ORDER BY: the plan's order is the one
        // the answers have always had); the screen looks quotations up by key.
        queryRows(
            ctx.db, ctx.dialect,
            QStringLiteral("SELECT C.CDFILIAL, C.NRPEDIDOCOL, C.NRCOLEPRECO, C.CDREGIAO, C.CDFORNECED, "
                           "C.CDMARCA, C.CDPRODUTO FROM COLEPRECO C "
                           "WHERE (C.CDFILIAL, C.NRPEDCOLETA, C.CDFORNECED, C.CDREGIAO) IN "
                           "(SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO FROM PEDCOLETA P "
                           "WHERE %1)")
                .arg(where),
            b.params(), quotations);
    }

    // Position tells the packets apart: the total and the priced counts have identical field
    // names.
    return VariantList{orders, countRegion, count, pricedRegion, priced, quotations};
}

} // namespace

void registerGetPedColeta(MethodRegistry &r)
{
    // Registered as a read because its statements are all selects.
    r.add(QStringLiteral("GetPedColeta"), Access::Read, getPedColeta);
}

} // namespace sup::rdm
