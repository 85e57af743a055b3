// GetColeta: the control report's supplier comparison, up to ten suppliers side by side per
// group (region or buyer), product and brand. Rules in docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "core/datetime.h"
#include "db/sql.h"

#include <QMap>
#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace sup::rdm {

namespace {

// Sets both the number of supplier columns in the packet and the step by which a line's suppliers
// are split into pages.
constexpr int kSuppliersPerPage = 10;

// Builds the wide row that getColeta partly fills by index. NRPAGINA is field 0, and supplier n
// has its code, name and price from 1 + 3 * (n - 1), so the third supplier is at 7, 8 and 9. The
// type and registration pairs stand together after the single fields. Inserting a field among the
// triples or the pairs breaks that arithmetic.
DataPacket coletaPacket()
{
    DataPacket p;
    p.fields << integerField("NRPAGINA");
    for (int n = 1; n <= kSuppliersPerPage; ++n) {
        const QByteArray s = QByteArray::number(n);
        p.fields << textField(QByteArray("CDFORNECED" + s).constData(), 21)
                 << textField(QByteArray("NMFANTFORN" + s).constData(), 40)
                 << floatField(QByteArray("VRPRECUNIITM" + s).constData());
    }
    p.fields << textField("CDREGIAO", 3) << textField("CDOPERADOR", 12) << textField("CDFORNECED", 21)
             << textField("NMFANTFORN", 40) << textField("CDPRODUTO", 10) << textField("CDMARCA", 5)
             << textField("SGUNIDADE", 10) << textField("NMPRODUTO", 50) << textField("NMMARCA", 20)
             << textField("NMREGIAO", 30) << textField("NMOPERADOR", 40) << dateTimeField("DTINI")
             << dateTimeField("DTFIN") << textField("CDARVPROD", 20);
    for (int n = 1; n <= kSuppliersPerPage; ++n) {
        const QByteArray s = QByteArray::number(n);
        p.fields << textField(QByteArray("IDTPIJURFORN" + s).constData(), 1)
                 << textField(QByteArray("NRINSJURFORN" + s).constData(), 20);
    }
    p.fields << textField("CDFILIAL", 4);
    return p;
}

// The answer letters of the order situations each letter takes (the second letter of the code).
QString answerLetter(const QString &letter)
{
    if (letter == QLatin1String("A") || letter == QLatin1String("R") || letter == QLatin1String("N"))
        return letter;
    // Empty tells the caller to ignore the letter, so an unknown one narrows nothing and raises no
    // error.
    return QString();
}

struct Supplier
{
    QString code, name, type, registration;
    // Stays 0 when the supplier quoted no price above 0 for the line.
    double price = 0; // lowest price above 0
};

// One product and brand within one group, gathering the suppliers met in all the orders that the
// query returns for it.
struct Line
{
    QString groupCode, groupName, product, brand, unit, productName, brandName, tree;
    // The map's order is the order of the supplier columns: by trade name, with the code keeping
    // apart suppliers that share a name.
    std::map<std::pair<QString, QString>, Supplier> suppliers; // (trade name, code) → supplier
};

// Runs one query for the matching items, folds its rows into sorted lines with the lowest price
// per supplier, and then lays each line out as one row per ten suppliers. Sorting and paging are
// done in memory, which is why the query has no ORDER BY.
Variant getColeta(CallContext &ctx)
{
    const QString central = ctx.text(0);
    const QDate ini = dayOf(ctx.arg(4)), fin = dayOf(ctx.arg(5));
    if (!ini.isValid() || !fin.isValid())
        throw RuleError(QStringLiteral("Datas de validade inválidas."));
    const qint64 position = ctx.arg(10).toInt();
    if (position != 1 && position != 2)
        throw RuleError(QStringLiteral("Posição de relatório inválida: %1.").arg(position));
    // Position 1 groups by region and position 2 by buyer.
    const bool byRegion = position == 1;

    DataPacket out = coletaPacket();
    // A reversed period gives an empty report, not an error, but only after the position has been
    // checked.
    if (fin < ini)
        return out;

    SqlBuilder b;
    QStringList w;
    w << QStringLiteral("P.CDFILIAL = %1").arg(b.bind(central));
    // With the next condition this selects validities that overlap the period, not just those
    // inside it: an order valid from day 10 to 20 matches a period from 15 to 30, since 10 <= 30
    // and 20 >= 15.
    w << QStringLiteral("P.DTINIVALPEDCOL <= %1").arg(b.bind(fin));
    w << QStringLiteral("P.DTFINVALPEDCOL >= %1").arg(b.bind(ini));
    w << b.filter(QStringLiteral("P.CDCOMPRADOR"), codeFilter(ctx.text(1).trimmed(), ctx.text(1)));
    w << b.filter(QStringLiteral("P.CDREGIAO"), codeFilter(ctx.text(2).trimmed(), ctx.text(2)));
    w << b.filter(QStringLiteral("P.CDFORNECED"), codeFilter(ctx.text(3).trimmed(), ctx.text(3)));
    // With "T" the product range is ignored even if bounds were sent.
    if (ctx.text(6).trimmed() != QLatin1String("T")) {
        const ProductRange range{ctx.text(7).trimmed(), ctx.text(8).trimmed()};
        // An open range yields an empty condition, which would leave a dangling AND in the WHERE
        // clause.
        if (range.given())
            w << rangeCondition(b, QStringLiteral("PR"), range);
    }

    // The letter S is kept apart from A, R and N because it tests a flag of the item, not the
    // order's situation.
    QStringList answers;
    bool negotiation = false;
    for (const QString &l : splitList(ctx.text(9))) {
        const QString letter = l.toUpper();
        if (letter == QLatin1String("S"))
            negotiation = true;
        else if (!answerLetter(letter).isEmpty() && !answers.contains(letter))
            answers << letter;
    }
    QStringList taken;
    if (!answers.isEmpty())
        taken << b.in(QStringLiteral("SUBSTR(P.IDSITUPEDCOLETA, 2, 1)"), answers);
    if (negotiation)
        taken << QStringLiteral("I.IDITPEDPRIONEG = 'S'");
    // With no usable letter nothing can qualify, and going on would put an empty pair of
    // parentheses into the SQL.
    if (taken.isEmpty())
        return out;
    // The parentheses keep the OR inside the other filters. Letters A and S together take items
    // whose order's second situation letter is A, or which have the negotiation flag, still within
    // the period and codes asked for.
    w << QLatin1Char('(') + taken.join(QStringLiteral(" OR ")) + QLatin1Char(')');

    // Both forms give exactly two columns, code and then name, so the column positions read below
    // hold for either grouping.
    const QString group = byRegion
                              ? QStringLiteral("P.CDREGIAO, COALESCE(R.NMREGIAO, '')")
                              : QStringLiteral("COALESCE(P.CDCOMPRADOR, ''), COALESCE(O.NMOPERADOR, '')");
    // The outer joins keep an item whose product, brand, supplier, region or buyer has no record;
    // COALESCE turns the missing texts into empty ones.
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral(
                 "SELECT %1, I.CDPRODUTO, I.CDMARCA, COALESCE(PR.SGUNIDADE, ''), COALESCE(PR.NMPRODUTO, ''), "
                 "COALESCE(M.NMMARCA, ''), COALESCE(PR.CDARVPROD, ''), I.CDFORNECED, "
                 "COALESCE(FO.NMFANTFORN, ''), COALESCE(FO.IDTPIJURFORN, ''), COALESCE(FO.NRINSJURFORN, ''), "
                 "I.VRITEMPEDCOL "
                 "FROM ITPEDCOLETA I "
                 "JOIN PEDCOLETA P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDCOLETA = I.NRPEDCOLETA AND "
                 "P.CDFORNECED = I.CDFORNECED AND P.CDREGIAO = I.CDREGIAO "
                 "LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO "
                 "LEFT JOIN MARCA M ON M.CDMARCA = I.CDMARCA "
                 "LEFT JOIN FORNECEDOR FO ON FO.CDFORNECED = I.CDFORNECED "
                 "LEFT JOIN REGIAO R ON R.CDREGIAO = P.CDREGIAO "
                 "LEFT JOIN OPERADOR O ON O.CDOPERADOR = P.CDCOMPRADOR "
                 "WHERE %2")
                 .arg(group, w.join(QStringLiteral(" AND "))),
             b.params());

    // (group name, group code, product name, product, brand) → line
    std::map<std::tuple<QString, QString, QString, QString, QString>, Line> lines;
    while (q.next()) {
        const QString groupCode = q.value(0).toString(), groupName = q.value(1).toString();
        const QString product = q.value(2).toString(), brand = q.value(3).toString();
        // Cut before it becomes part of the key, so the sort uses the same text that the report
        // shows.
        const QString productName = q.value(5).toString().left(50).trimmed();
        // The lookup creates an empty line for a new key; its empty product code is what tells the
        // next test to fill it in.
        Line &line = lines[{groupName, groupCode, productName, product, brand}];
        if (line.product.isEmpty()) {
            line = Line{groupCode,
                        groupName,
                        product,
                        brand,
                        q.value(4).toString(),
                        productName,
                        q.value(6).toString(),
                        q.value(7).toString(),
                        {}};
        }
        const QString code = q.value(8).toString(), name = q.value(9).toString();
        Supplier &s = line.suppliers[{name, code}];
        s.code = code;
        s.name = name;
        s.type = q.value(10).toString();
        s.registration = q.value(11).toString();
        const double price = q.value(12).toDouble();
        // Prices of 0 or less are passed over: 0, 12.5 and 11 leave 11, the 12.5 being taken first
        // because s.price is still 0.
        if (price > 0 && (s.price <= 0 || price < s.price))
            s.price = price;
    }

    const Variant dtIni = DateTime::fromQDate(ini), dtFin = DateTime::fromQDate(fin);
    const int fields = out.fields.size();
    auto at = [&](const char *name) { return out.fieldIndex(QLatin1String(name)); };
    const int iRegiao = at("CDREGIAO"), iOper = at("CDOPERADOR"), iForn = at("CDFORNECED"),
              iNmForn = at("NMFANTFORN"), iProd = at("CDPRODUTO"), iMarca = at("CDMARCA"),
              iUn = at("SGUNIDADE"), iNmProd = at("NMPRODUTO"), iNmMarca = at("NMMARCA"),
              iNmReg = at("NMREGIAO"), iNmOper = at("NMOPERADOR"), iIni = at("DTINI"), iFin = at("DTFIN"),
              iArv = at("CDARVPROD"), iTipo1 = at("IDTPIJURFORN1"), iFil = at("CDFILIAL");
    // Pages are numbered through the answer: a group's pages follow the previous group's, so a
    // page holds one group, and the page of a product's eleventh supplier comes after the page
    // of every product's first ten in that group.
    qint64 groupBase = 0, groupPages = 0;
    // Starts as two empty texts. A first group with no code and no name equals it, which does no
    // harm because groupBase and groupPages are still 0.
    std::pair<QString, QString> currentGroup;
    for (const auto &[key, line] : lines) {
        const std::pair<QString, QString> group{std::get<0>(key), std::get<1>(key)};
        // The map sorts by group name and code first, so a group's lines are contiguous and a
        // change of pair marks its end. If the first group needed 3 pages, the next one starts at
        // page 4.
        if (group != currentGroup) {
            groupBase += groupPages;
            groupPages = 0;
            currentGroup = group;
        }
        QList<const Supplier *> suppliers;
        // The pointers refer to entries of lines, which is not changed while the rows are built.
        for (const auto &[k, s] : line.suppliers)
            suppliers << &s;
        // A line with 23 suppliers gives three rows, starting at 0, 10 and 20, for pages 1, 2 and
        // 3 of its group.
        for (qsizetype first = 0; first < suppliers.size(); first += kSuppliersPerPage) {
            QList<Variant> row(fields);
            const qint64 page = first / kSuppliersPerPage + 1;
            // The group's page count is that of its line with the most suppliers; lines with fewer
            // share the earlier pages.
            groupPages = std::max(groupPages, page);
            row[0] = groupBase + page;
            const qsizetype count = std::min<qsizetype>(kSuppliersPerPage, suppliers.size() - first);
            for (qsizetype n = 0; n < count; ++n) {
                const Supplier &s = *suppliers.at(first + n);
                // For n = 2 these are fields 7, 8 and 9, with the type and registration at iTipo1
                // + 4 and iTipo1 + 5. Supplier columns past count keep their default Variant.
                row[1 + 3 * n] = s.code;
                row[2 + 3 * n] = s.name.left(40);
                row[3 + 3 * n] = s.price;
                row[iTipo1 + 2 * n] = s.type;
                row[iTipo1 + 2 * n + 1] = s.registration;
            }
            // Only the pair belonging to the chosen grouping is filled; the other pair gets empty
            // text.
            row[iRegiao] = byRegion ? line.groupCode : QString();
            row[iNmReg] = byRegion ? line.groupName.left(30) : QString();
            row[iOper] = byRegion ? QString() : line.groupCode;
            row[iNmOper] = byRegion ? QString() : line.groupName.left(40);
            // The unnumbered supplier fields repeat the first supplier of this row, so on a second
            // page they name the eleventh.
            row[iForn] = suppliers.at(first)->code;
            row[iNmForn] = suppliers.at(first)->name.left(40);
            row[iProd] = line.product;
            row[iMarca] = line.brand;
            row[iUn] = line.unit;
            row[iNmProd] = line.productName;
            row[iNmMarca] = line.brandName.left(20);
            row[iIni] = dtIni;
            row[iFin] = dtFin;
            row[iArv] = line.tree;
            row[iFil] = central;
            out.rows.append(row);
        }
    }
    return out;
}

} // namespace

void registerGetColeta(MethodRegistry &r)
{
    r.add(QStringLiteral("GetColeta"), Access::Read, getColeta);
}

} // namespace sup::rdm
