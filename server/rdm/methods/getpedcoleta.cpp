// GetPedColeta: the control screen's order list with its totals and quotations. Rules in
// docs/server-rules.md.
#include "rdm/keyset.h"
#include "rdm/lists.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"
#include "rdm/packets.h"
#include "rdm/rowwriter.h"

#include "db/sql.h"
#include "wire/catalog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    QStringList w;
    const QDate ini = dateOf(a.at(4));
    const QDate fin = dateOf(a.at(5));
    if (!ini.isValid() || !fin.isValid())
        throw RuleError(QStringLiteral("Datas de validade inválidas."));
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
    const QString quoted = orderHasQuotation(QStringLiteral("P"));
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
    if (splitList(a.at(7).toString()).contains(QLatin1String("S")) && !codes.contains(QLatin1String("SS")))
        codes << QStringLiteral("SS");
    w << b.in(QStringLiteral("P.IDSITUPEDCOLETA"), codes);

    const ProductRange range = productRange(a.at(11).toString(), a.at(12).toString());
    if (range.given())
        w << QStringLiteral(
                 "EXISTS (SELECT 1 FROM ITPEDCOLETA X JOIN PRODUTO XP ON XP.CDPRODUTO = X.CDPRODUTO "
                 "WHERE X.CDFILIAL = P.CDFILIAL AND X.NRPEDCOLETA = P.NRPEDCOLETA AND "
                 "X.CDFORNECED = P.CDFORNECED AND X.CDREGIAO = P.CDREGIAO AND %1)")
                 .arg(rangeCondition(b, QStringLiteral("XP"), range));
    return w.join(QStringLiteral(" AND "));
}

QList<FieldDef> countFields(bool perRegion, const char *valueField)
{
    QList<FieldDef> f;
    f << textField("CDFILIAL", 4);
    if (perRegion)
        f << textField("CDREGIAO", 3);
    f << textField("NRPEDIDOCOL", 10) << integerField(valueField);
    return f;
}

qint64 integerOf(RowSource &r, int i)
{
    const RawCell c = r.cell(i);
    return c.kind == RawCell::Kind::Integer ? c.integer : r.value(i).toLongLong();
}

// The texts of the columns of r's current row joined by \1, in key (which it gives back).
const std::string &orderKey(RowSource &r, std::initializer_list<int> columns, std::string &key)
{
    key.clear();
    bool first = true;
    for (const int i : columns) {
        if (!first)
            key += '\1';
        first = false;
        r.appendText(i, key);
    }
    return key;
}

// The rows of a source that keep passes.
class KeptRows : public RowSource
{
public:
    KeptRows(RowSource &src, std::function<bool(RowSource &)> keep) : m_src(src), m_keep(std::move(keep)) {}
    bool next() override
    {
        while (m_src.next())
            if (m_keep(m_src))
                return true;
        return false;
    }
    int columns() const override { return m_src.columns(); }
    RawCell cell(int i) override { return m_src.cell(i); }
    QVariant value(int i) override { return m_src.value(i); }

private:
    RowSource &m_src;
    std::function<bool(RowSource &)> m_keep;
};

// The kept totals of one request and region.
struct RegionTotal
{
    std::string fil, reg, ped;
    qint64 all = 0, priced = 0;
    bool listed = false;
};

// The packets go in the places the catalogue names (wire/catalog.h), where the client reads them.
void expectPlace(const ValueWriter &w, pedcoleta::Pacote p)
{
    if (w.itemsWritten() != p)
        throw std::logic_error("GetPedColeta: packet out of its place in the answer");
}

// The counts, of all items and of the priced ones: per listed region of a request, then per
// request (over all its regions).
void writeTotals(ValueWriter &w, const std::vector<RegionTotal> &totals)
{
    const auto row = [&](const std::string &fil, const std::string *reg, const std::string &ped, qint64 n) {
        w.beginRow();
        w.textCell(fil, 0);
        w.cellSeparator(1);
        if (reg) {
            w.textCell(*reg, 0);
            w.cellSeparator(2);
        }
        w.textCell(ped, 0);
        w.cellSeparator(3);
        w.integerCell(n);
        w.endRow();
    };
    struct Counts
    {
        pedcoleta::Pacote perRegion, perRequest;
        bool priced;
    };
    for (const Counts &c : {Counts{pedcoleta::CountPedColRegiao, pedcoleta::CountPedCol, false},
                            Counts{pedcoleta::PrecUniPedColRegiao, pedcoleta::PrecUniPedCol, true}}) {
        const bool priced = c.priced;
        expectPlace(w, c.perRegion);
        w.beginPacket(countFields(true, "QTDETOTALREGIAO"));
        for (const RegionTotal &t : totals)
            if (t.listed)
                row(t.fil, &t.reg, t.ped, priced ? t.priced : t.all);
        w.endPacket();
        expectPlace(w, c.perRequest);
        w.beginPacket(countFields(false, "QTDETOTAL"));
        for (size_t i = 0; i < totals.size();) {
            size_t j = i;
            qint64 sum = 0;
            for (; j < totals.size() && totals[j].fil == totals[i].fil && totals[j].ped == totals[i].ped; ++j)
                sum += priced ? totals[j].priced : totals[j].all;
            row(totals[i].fil, nullptr, totals[i].ped, sum);
            i = j;
        }
        w.endPacket();
    }
}

// The array of six packets, each written into the reply as its rows are read.
void getPedColeta(CallContext &ctx, ValueWriter &w)
{
    SqlBuilder b;
    const QString where = orderFilter(b, ctx.args);

    const QList<FieldDef> orderFields = {
        textField("CDFILIAL", 4),        textField("NMFILIAL", 30),      textField("NRPEDCOLETA", 10),
        dateTimeField("DTPEDCOLETA"),    textField("NRPEDGRID", 10),     textField("CDFORNECED", 21),
        textField("CDREGIAO", 3),        fixedField("IDMARCADO", 1),     textField("IDTPIJURFORN", 1),
        textField("NRINSJURFORN", 20),   textField("NMREGIAO", 30),      textField("NMFANTFORN", 40),
        textField("CDLEILAO", 10),       textField("NRPEDIDOCOL", 10),   fixedField("IDSITUPEDCOLETA", 2),
        dateTimeField("DTEXPIRAPEDCOL"), textField("IDSITUENVPEDMCD", 1)};
    // The requests and regions the list shows, as "branch \1 request \1 region". Rows of one
    // request and region mostly come together, so only a change of key is looked up.
    KeySet listedRegions;
    std::string last;
    // The listed orders as "branch \1 order \1 supplier \1 region" (SQLite, for the quotations).
    KeySet listedOrders;
    std::string key;
    w.beginArray();
    qint64 orders = 0;
    {
        const auto rows = openRows(
            ctx.db, ctx.dialect,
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
            b.params());
        expectPlace(w, pedcoleta::PedColeta);
        orders = writePacket(w, *rows, orderFields, [&](RowSource &r) {
            if (orderKey(r, {0, 13, 6}, key) != last) {
                listedRegions.insert(key);
                last = key;
            }
            if (ctx.dialect == Dialect::SQLite)
                listedOrders.insert(orderKey(r, {0, 2, 5, 6}, key));
        });
    }

    // Totals over all orders of every listed request, from the counts the store keeps per
    // request and region (TOTPEDCOLREG); a region counts while it has orders.
    std::vector<RegionTotal> totals;
    if (orders > 0) {
        const auto rows = openRows(
            ctx.db, ctx.dialect,
            QStringLiteral("SELECT T.CDFILIAL, T.CDREGIAO, T.NRPEDIDOCOL, T.QTITPEDCOL, T.QTITPEDCOLPRE "
                           "FROM TOTPEDCOLREG T WHERE T.QTPEDCOLETA > 0 AND (T.CDFILIAL, T.NRPEDIDOCOL) IN "
                           "(SELECT P.CDFILIAL, P.NRPEDIDOCOL FROM PEDCOLETA P WHERE %1) "
                           "ORDER BY T.CDFILIAL, T.NRPEDIDOCOL, T.CDREGIAO")
                .arg(where),
            b.params());
        while (rows->next()) {
            RegionTotal t{rows->text(0), rows->text(1), rows->text(2), integerOf(*rows, 3),
                          integerOf(*rows, 4)};
            t.listed = listedRegions.contains(t.fil + '\1' + t.ped + '\1' + t.reg);
            totals.push_back(std::move(t));
        }
    }
    writeTotals(w, totals);

    const QList<FieldDef> quotationFields = {textField("CDFILIAL", 4),     textField("NRPEDIDOCOL", 10),
                                             textField("NRCOLEPRECO", 10), textField("CDREGIAO", 3),
                                             textField("CDFORNECED", 21),  textField("CDMARCA", 5),
                                             textField("CDPRODUTO", 10)};
    // In the order the quotations were made (date, branch, number).
    const QString columns =
        QStringLiteral("C.CDFILIAL, C.NRPEDIDOCOL, C.NRCOLEPRECO, C.CDREGIAO, C.CDFORNECED, "
                       "C.CDMARCA, C.CDPRODUTO, C.NRPEDCOLETA");
    const QString order = QStringLiteral(" ORDER BY C.DTCOLEPRECO, C.CDFILIAL, C.NRCOLEPRECO");
    expectPlace(w, pedcoleta::Cotacao);
    if (orders == 0) {
        w.beginPacket(quotationFields);
        w.endPacket();
    } else if (ctx.dialect == Dialect::SQLite &&
               orders * 4 >=
                   scalar(ctx.db, QStringLiteral("SELECT MAX(rowid) FROM PEDCOLETA")).toLongLong()) {
        // A list of a good part of the orders (the highest row number stands for the count,
        // which would read the whole table): SQLite, which has no hashed join, would look
        // each quotation's order up in a sorted list; the quotations' index read in its own
        // order with the listed orders' keys in a hash costs a fraction of it.
        const auto rows = openRows(
            ctx.db, ctx.dialect,
            QStringLiteral("SELECT %1 FROM COLEPRECO C INDEXED BY IXCOLEPRECO_LISTA%2").arg(columns, order),
            {});
        KeptRows listed(*rows, [&](RowSource &r) {
            return listedOrders.contains(orderKey(r, {0, 7, 4, 3}, key));
        });
        writePacket(w, listed, quotationFields);
    } else {
        const auto rows = openRows(
            ctx.db, ctx.dialect,
            QStringLiteral("SELECT %2 FROM COLEPRECO C "
                           "WHERE (C.CDFILIAL, C.NRPEDCOLETA, C.CDFORNECED, C.CDREGIAO) IN "
                           "(SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO FROM PEDCOLETA P "
                           "WHERE %1)%3")
                .arg(where, columns, order),
            b.params());
        writePacket(w, *rows, quotationFields);
    }
    expectPlace(w, pedcoleta::Pacotes);
    w.endArray();
}

} // namespace

void registerGetPedColeta(MethodRegistry &r)
{
    r.addWriting(QStringLiteral("GetPedColeta"), Access::Read, getPedColeta);
}

} // namespace sup::rdm
