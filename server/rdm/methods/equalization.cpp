// The supplier equalization: GetStringList (the analysis rows of the marked orders) and
// GetPrSubGrProd (the products of subgroups). Rules in docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <algorithm>
#include <map>
#include <vector>

namespace sup::rdm {

namespace {

// ---- GetPrSubGrProd -----------------------------------------------------------------------------

Variant getPrSubGrProd(CallContext &ctx)
{
    const QString group = ctx.text(0).trimmed();
    const QString list = ctx.text(1);
    SqlBuilder b;
    // The group is bound as the first value, so the condition holds a placeholder whether or not a
    // subgroup list follows.
    QString where = QStringLiteral("CDGRUPPROD = %1").arg(b.bind(group));
    // Here the flag and the list share one argument: "T" leaves the whole group, and anything else
    // is split as a list. An empty list becomes "1 = 0" and returns no products, not all of them.
    if (list.trimmed() != QLatin1String("T"))
        where += QStringLiteral(" AND ") + b.in(QStringLiteral("CDSUBGRPROD"), splitList(list));
    DataPacket p;
    p.fields = {textField("CDPRODUTO", 10)};
    QSqlQuery q =
        exec(ctx.db, QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE %1 ORDER BY CDPRODUTO").arg(where),
             b.params());
    readRows(q, p);
    return p;
}

// ---- GetStringList ------------------------------------------------------------------------------

const QString kSep = QStringLiteral("\u00A4\u00A4");   // between code and name
const QString kBrand = QStringLiteral("\u00A5\u00A5"); // between product and brand
// This and kTotal stand where a product would, already in encoded form: a text, the separator and
// an empty name.
const QString kChosen = QStringLiteral("Escolhido do Fornecedor\u00A4\u00A4");
const QString kTotal = QStringLiteral("TOTAL\u00A4\u00A4");
// The leading 1 and 2 are what put the price row before the variation row, because this text is
// the last part of the sort key.
const QString kPrice = QStringLiteral("1PRE\u00C7O");
const QString kVariation = QStringLiteral("2% VAR.");
const QString kPreviousDim = QStringLiteral("A");

// The four columns that pick out one order; itemsOf uses them together as its WHERE condition.
struct OrderKey
{
    QString fil, nr, forn, reg;
};

// One ITPEDCOLETA row. The three prices are kept side by side because the branch's basis decides
// later which one is compared.
struct Item
{
    QString fil, nr, forn, reg, prod, brand, request;
    double qty = 0, unit = 0, econ = 0, econPi = 0, discount = 0;
    QString changed, justification;
};

// Request numbers compare as numbers: a shorter number is smaller.
bool requestBefore(const QString &a, const QString &b)
{
    // "9" comes before "10" by length, and "10" before "12" by text. This equals numeric order
    // only for digits without leading zeros: "007" would count as greater than "10".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Basis "1" takes VRECONITPEDCOL and "2" takes VRECONPIITPCOL. Any other basis, including the
// blank one of a branch without parameters, falls back to the unit price. Callers treat 0 as no
// price.
double comparedPrice(const Item &i, const QString &basis)
{
    if (basis == QLatin1String("1"))
        return i.econ;
    if (basis == QLatin1String("2"))
        return i.econPi;
    return i.unit;
}

// A name as it may stand in an encoded value: the separators' characters would split it.
QString cleanName(QString s)
{
    s.replace(QChar(0x00A4), QLatin1Char(' '));
    s.replace(QChar(0x00A5), QLatin1Char(' '));
    return s.trimmed();
}

// code + "¤¤" + name within width: the name is cut, never the code.
QString encoded(const QString &code, const QString &name, int width)
{
    // With the code "012" and width 35, the name keeps up to 35 - 3 - 2 = 30 characters. The floor
    // of 0 is needed because left() with a negative length returns the whole string.
    return code + kSep + name.left(std::max<qsizetype>(0, width - code.size() - kSep.size()));
}

// NAME + "¤¤" + product + "¥¥" + brand + "¤¤" + brand name within 91: the product name is cut
// first, then the brand name.
QString encodedProduct(const QString &name, const QString &prod, const QString &brand,
                       const QString &brandName)
{
    // The room both names share once codes and separators are counted. A product code of 10 and a
    // brand code of 5 leave 91 - 10 - 5 - 4 - 2 = 70.
    const qsizetype room =
        std::max<qsizetype>(0, 91 - prod.size() - brand.size() - 2 * kSep.size() - kBrand.size());
    // With a room of 70 and a brand name of 20, the product name gets at most 50. A brand name of
    // 80 leaves it nothing and is itself cut to 70 below.
    const QString n = name.left(std::max<qsizetype>(0, room - brandName.size()));
    return n + kSep + prod + kBrand + brand + kSep + brandName.left(room - n.size());
}

// Reads code → columns of a company table for the codes given, a bounded number of values per
// query. table, key and columns are this file's own names.
QHash<QString, QStringList> lookup(QSqlDatabase &db, const char *table, const char *key, const char *columns,
                                   const QSet<QString> &codes)
{
    QHash<QString, QStringList> out;
    // A set has no positions to slice by, so it is copied to a list. Its arbitrary order does no
    // harm, as the result is looked up by code.
    const QStringList all(codes.begin(), codes.end());
    // 1200 codes take three queries, of 500, 500 and 200 values; an empty set runs none. Each
    // round needs a new builder, or the earlier values would be bound again.
    for (qsizetype at = 0; at < all.size(); at += 500) {
        SqlBuilder b;
        QSqlQuery q = exec(db,
                           QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                               .arg(QLatin1String(key), QLatin1String(columns), QLatin1String(table),
                                    b.in(QLatin1String(key), all.mid(at, 500))),
                           b.params());
        // Column 0 is the key, so the stored list starts with the first of the requested columns
        // at index 0.
        const int n = q.record().count();
        while (q.next()) {
            QStringList v;
            for (int i = 1; i < n; ++i)
                v << q.value(i).toString();
            out.insert(q.value(0).toString(), v);
        }
    }
    // Codes not found have no entry. Callers read with value(), which then gives an empty list and
    // from it an empty text.
    return out;
}

QList<OrderKey> markedOrders(const DataPacket &p)
{
    // The positions in this list are the indexes into at[]: 0 is the mark and 1 to 4 are the key
    // in OrderKey's order.
    const char *needed[] = {"IDMARCADO", "CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"};
    int at[5];
    // All five fields are checked before a row is read, so a packet lacking one is refused even
    // when nothing is marked.
    for (int i = 0; i < 5; ++i) {
        at[i] = p.fieldIndex(QLatin1String(needed[i]));
        if (at[i] < 0)
            throw RuleError(
                QStringLiteral("A lista de pedidos não tem o campo %1.").arg(QLatin1String(needed[i])));
    }
    QList<OrderKey> out;
    QSet<QString> seen;
    for (const auto &row : p.rows) {
        if (row.at(at[0]).toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
            continue;
        OrderKey k{row.at(at[1]).toString(), row.at(at[2]).toString(), row.at(at[3]).toString(),
                   row.at(at[4]).toString()};
        // An order listed twice must count once, or its items would be read twice and doubled in
        // QTDE. The separator character keeps keys apart that would otherwise join to the same
        // text, such as "1" + "12" and "11" + "2".
        if (!seen.contains(k.fil + QChar(1) + k.nr + QChar(1) + k.forn + QChar(1) + k.reg)) {
            seen.insert(k.fil + QChar(1) + k.nr + QChar(1) + k.forn + QChar(1) + k.reg);
            out << k;
        }
    }
    return out;
}

QList<Item> itemsOf(CallContext &ctx, const QList<OrderKey> &orders)
{
    QList<Item> items;
    // Prepared once and run again for each order with new values, so the SQL is the same however
    // many orders are marked.
    QSqlQuery q =
        prepare(ctx.db, QStringLiteral("SELECT CDPRODUTO, CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, VRITEMPEDCOL, "
                                       "VRECONITPEDCOL, VRECONPIITPCOL, VRPERDESITM, IDITEMPEDCOLALT, "
                                       "DSJUSTITPEDCOL FROM ITPEDCOLETA WHERE CDFILIAL = :F AND "
                                       "NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R"));
    for (const OrderKey &o : orders) {
        bind(q,
             {{QStringLiteral(":F"), o.fil},
              {QStringLiteral(":N"), o.nr},
              {QStringLiteral(":FO"), o.forn},
              {QStringLiteral(":R"), o.reg}},
             ctx.dialect);
        execPrepared(q);
        while (q.next()) {
            Item i;
            // The key is copied from the order because the query does not select it; the numbered
            // reads below follow the select list by position.
            i.fil = o.fil;
            i.nr = o.nr;
            i.forn = o.forn;
            i.reg = o.reg;
            i.prod = q.value(0).toString();
            i.brand = q.value(1).toString();
            i.request = q.value(2).toString();
            i.qty = q.value(3).toDouble();
            i.unit = q.value(4).toDouble();
            i.econ = q.value(5).toDouble();
            i.econPi = q.value(6).toDouble();
            i.discount = q.value(7).toDouble();
            i.changed = q.value(8).toString();
            i.justification = q.value(9).toString();
            items << i;
        }
    }
    return items;
}

// The branch's request with the greatest number below this one (numbers compared as numbers);
// empty when there is none. Numbers of the same length first, through the index on branch and
// request.
QString previousRequest(CallContext &ctx, const QString &fil, const QString &request)
{
    // The order matters: the second query takes only the first two entries, :F and :L, because it
    // has no :P. A new parameter must not be put between them.
    const SqlParams params{{QStringLiteral(":F"), fil},
                           {QStringLiteral(":L"), static_cast<int>(request.size())},
                           {QStringLiteral(":P"), request}};
    // Among numbers of one length, text order is numeric order. For "1000" this looks for the
    // greatest four-digit number below it, and only when there is none does the second query run
    // and find, say, "999".
    QVariant v = scalar(
        ctx.db,
        QStringLiteral("SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE CDFILIAL = :F AND NRPEDIDOCOL < :P AND "
                       "LENGTH(NRPEDIDOCOL) = :L ORDER BY CDFILIAL DESC, NRPEDIDOCOL DESC LIMIT 1"),
        params);
    // An invalid value is read as no row found. In the shorter numbers the length sorts first, so
    // "999" is preferred to "99".
    if (!v.isValid())
        v = scalar(ctx.db,
                   QStringLiteral(
                       "SELECT NRPEDIDOCOL FROM PEDCOLETA WHERE CDFILIAL = :F AND LENGTH(NRPEDIDOCOL) < :L "
                       "ORDER BY LENGTH(NRPEDIDOCOL) DESC, NRPEDIDOCOL DESC LIMIT 1"),
                   SqlParams(params.begin(), params.begin() + 2));
    return v.isValid() ? v.toString() : QString();
}

// One analysis row before it is encoded: the representative item and what is worked out for it.
struct Row
{
    // Held by value, so a Row does not depend on the item list it was chosen from.
    Item item;
    double qty = 0;      // QTDE
    double lowest = 0;   // MENORPRECO
    double largest = 0;  // QTDMAIOR
    double previous = 0; // PRECANTERIOR
    QString basis;
};

// Reduces the items of the marked orders to one Row per region, supplier and product (also brand
// for "S"), works out comparisons between rows and against an earlier request, then encodes and
// sorts the lines. The stages build on each other: pointers into items and rows are kept along the
// way, so neither container may grow or be reordered after its stage is done. Database reads for
// previous prices are cached per branch and request.
Variant getStringList(CallContext &ctx)
{
    const QString choice = ctx.text(1).trimmed().toUpper();
    if (choice != QLatin1String("S") && choice != QLatin1String("N"))
        throw RuleError(QStringLiteral("Escolha de marca inválida: use \"S\" ou \"N\"."));
    const bool byBrand = choice == QLatin1String("S");

    DataPacket out;
    // add() receives its values by position in this order, and takes the sort key from positions
    // 0, 1, 2 and 21. Inserting a field before TIPO shifts that last index.
    out.fields = {textField("COCREGIAO", 35),
                  textField("COCFORNECED", 63),
                  textField("COCPRODUTO", 91),
                  floatField("PRECOUNIT"),
                  floatField("PRECOECON"),
                  floatField("PRECOECONPI"),
                  floatField("MENORPRECO"),
                  floatField("QTDE"),
                  textField("UN", 5),
                  floatField("CONTA"),
                  floatField("VRPERDESITM"),
                  textField("CDARVPROD", 20),
                  textField("CDREGITMAP", 3),
                  textField("CDFORNITMAP", 21),
                  textField("CDPRODITMAP", 10),
                  textField("CDMARCITMAP", 5),
                  textField("CDFILIAL", 4),
                  textField("NRPEDCOLETA", 10),
                  textField("IDTIPOAPUR", 1),
                  fixedField("IDITEMPEDCOLALT", 1),
                  fixedField("DSJUSTITPEDCOL", 100),
                  textField("TIPO", 7),
                  floatField("PRECANTERIOR"),
                  textField("ANTERIORDIME", 1),
                  floatField("QTDMAIOR")};

    const QList<Item> items = itemsOf(ctx, markedOrders(ctx.arg(0).toPacket()));
    if (items.isEmpty())
        return out;

    // Sets, so that a code shared by many items is looked up once.
    QSet<QString> branches, regions, suppliers, products, brands;
    for (const Item &i : items) {
        branches.insert(i.fil);
        regions.insert(i.reg);
        suppliers.insert(i.forn);
        products.insert(i.prod);
        brands.insert(i.brand);
    }
    const auto basisOf = lookup(ctx.db, "PARASUPRI", "CDFILIAL", "IDTIPOAPUR", branches);
    // A branch without a PARASUPRI row gives an empty basis, which comparedPrice treats as the
    // unit price.
    auto basis = [&](const QString &fil) { return basisOf.value(fil).value(0).left(1); };

    // Groups of items: region, supplier, product (and brand).
    auto productKey = [&](const Item &i) { return byBrand ? i.prod + QChar(1) + i.brand : i.prod; };
    std::map<QString, std::vector<const Item *>> groups;
    // The pointers stay valid because items is const and outlives the groups. The ordered map also
    // fixes the order of rows, which decides whose basis the extra supplier rows carry later.
    for (const Item &i : items)
        groups[i.reg + QChar(1) + i.forn + QChar(1) + productKey(i)].push_back(&i);

    std::vector<Row> rows;
    rows.reserve(groups.size());
    for (const auto &[key, members] : groups) {
        // The newest request (then order) of the group, and in it the lowest compared price.
        const Item *newest = members.front();
        // The request decides first and the order number only breaks a tie. Requests compare as
        // numbers, order numbers as text.
        for (const Item *m : members)
            if (requestBefore(newest->request, m->request) ||
                (newest->request == m->request && newest->nr < m->nr))
                newest = m;
        // The branch is not part of the group key, so the basis has to come from one member: the
        // newest.
        const QString b = basis(newest->fil);
        const Item *rep = nullptr;
        Row r;
        for (const Item *m : members) {
            if (m->request != newest->request || m->nr != newest->nr)
                continue;
            // The quantity adds up all items of the newest order in the group, not just the
            // representative's. Without brands, 10 of one brand and 5 of another give a QTDE of
            // 15.
            r.qty += m->qty;
            const double p = comparedPrice(*m, b), rp = rep ? comparedPrice(*rep, b) : 0;
            // The first item is taken as it is. After that a priced item beats an unpriced one,
            // then the lower price wins, and a tie or two missing prices go to the smaller brand
            // code. Prices 0, 4.50 and 4.20 end with 4.20; a plain minimum would have picked the
            // 0.
            bool better = true;
            if (rep && (p > 0) != (rp > 0))
                better = p > 0;
            else if (rep && p > 0 && p != rp)
                better = p < rp;
            else if (rep)
                better = m->brand < rep->brand;
            if (better)
                rep = m;
        }
        // rep cannot be null here: newest is itself a member and passes the filter above.
        r.item = *rep;
        r.basis = b;
        rows.push_back(r);
    }

    // Lowest compared price and largest quantity per region and product (and brand).
    QHash<QString, std::vector<Row *>> perRegion;
    // Taking addresses is sound only because rows received its last element in the loop above.
    for (Row &r : rows)
        perRegion[r.item.reg + QChar(1) + productKey(r.item)].push_back(&r);
    for (auto it = perRegion.begin(); it != perRegion.end(); ++it)
        for (Row *r : it.value()) {
            // All rows of the region and product are measured by the basis of r, even those whose
            // own branch uses another one, so the figures compared are of one kind. The row itself
            // takes part.
            for (const Row *o : it.value()) {
                const double p = comparedPrice(o->item, r->basis);
                // A lowest of 0 means none found yet, and unpriced rows are passed over. Prices
                // 4.20, 0 and 3.90 with quantities 10, 30 and 5 give 3.90 and a largest quantity
                // of 30; with no price at all, MENORPRECO stays 0.
                if (p > 0 && (r->lowest == 0 || p < r->lowest))
                    r->lowest = p;
                r->largest = std::max(r->largest, o->qty);
            }
        }

    // Previous prices per branch and product (and brand), from the request before the product's
    // newest marked request of the branch.
    QHash<QString, QString> newestOf; // branch + product key → request
    // Suppliers and regions are left out of this key, so all rows of a product in a branch are
    // compared with the same earlier request.
    for (const Row &r : rows) {
        QString &n = newestOf[r.item.fil + QChar(1) + productKey(r.item)];
        if (n.isEmpty() || requestBefore(n, r.item.request))
            n = r.item.request;
    }
    QHash<QString, QHash<QString, double>> pricesIn; // branch + previous request → product key → lowest
    QHash<QString, QString> previousOf;              // branch + request → previous request
    for (const Row &r : rows) {
        const QString fil = r.item.fil;
        const QString current = newestOf.value(fil + QChar(1) + productKey(r.item));
        const QString ck = fil + QChar(1) + current;
        // Many rows share a branch and request, so the search runs once per pair. An empty answer
        // is stored too, and contains() keeps it from being searched again.
        if (!previousOf.contains(ck))
            previousOf.insert(ck, previousRequest(ctx, fil, current));
        const QString prev = previousOf.value(ck);
        if (prev.isEmpty())
            continue;
        const QString pk = fil + QChar(1) + prev;
        if (!pricesIn.contains(pk)) {
            // The entry is created before the query, so a request without priced items is also
            // remembered and not read a second time.
            QHash<QString, double> &lowest = pricesIn[pk];
            // The previous price is the unit price whatever the basis, and the lowest over all
            // suppliers and regions of that request. Zero prices are left out, since they would
            // win every minimum.
            QSqlQuery q = exec(ctx.db,
                               QStringLiteral("SELECT CDPRODUTO, CDMARCA, MIN(VRITEMPEDCOL) FROM ITPEDCOLETA "
                                              "WHERE CDFILIAL = :F AND NRPEDIDOCOL = :P AND VRITEMPEDCOL > 0 "
                                              "GROUP BY CDPRODUTO, CDMARCA"),
                               {{QStringLiteral(":F"), fil}, {QStringLiteral(":P"), prev}});
            while (q.next()) {
                // Must build the same key as productKey, or the lookup further down finds nothing.
                const QString k = byBrand ? q.value(0).toString() + QChar(1) + q.value(1).toString()
                                          : q.value(0).toString();
                const double v = q.value(2).toDouble();
                auto at = lowest.find(k);
                // Without brands, several result lines fall on one product: brands at 5.10 and
                // 4.80 leave 4.80.
                if (at == lowest.end() || v < at.value())
                    lowest.insert(k, v);
            }
        }
    }
    for (Row &r : rows) {
        const QString current = newestOf.value(r.item.fil + QChar(1) + productKey(r.item));
        const QString prev = previousOf.value(r.item.fil + QChar(1) + current);
        // A product without an earlier request, or without a price in it, ends at 0: value() on a
        // missing key gives an empty hash and then the default.
        r.previous = pricesIn.value(r.item.fil + QChar(1) + prev).value(productKey(r.item), 0.0);
    }

    // Names and codes of the company tables.
    const auto regionNames = lookup(ctx.db, "REGIAO", "CDREGIAO", "NMREGIAO", regions);
    const auto supplierNames = lookup(ctx.db, "FORNECEDOR", "CDFORNECED", "NMFANTFORN", suppliers);
    // The positions in productData follow this list: 0 is the name, 1 is CDARVPROD and 2 is
    // SGUNIDADE.
    const auto productData =
        lookup(ctx.db, "PRODUTO", "CDPRODUTO", "NMPRODUTO, CDARVPROD, SGUNIDADE", products);
    const auto brandNames = lookup(ctx.db, "MARCA", "CDMARCA", "NMMARCA", brands);
    auto cocRegiao = [&](const QString &reg) {
        return encoded(reg, cleanName(regionNames.value(reg).value(0)), 35);
    };
    auto cocForn = [&](const QString &forn) {
        return encoded(forn, cleanName(supplierNames.value(forn).value(0)), 63);
    };

    struct Out
    {
        QString sortKey;
        QList<Variant> values;
    };
    std::vector<Out> lines;
    // The key is built before the values are moved out. Its parts are the encoded region, supplier
    // and product and then TIPO, so the order within a supplier follows the product name, which
    // comes first in the encoded product.
    auto add = [&](QList<Variant> values) {
        const QString key = QStringList{values.at(0).toString(), values.at(1).toString(),
                                        values.at(2).toString(), values.at(21).toString()}
                                .join(QChar(1));
        lines.push_back({key, std::move(values)});
    };
    QSet<QString> pseudoDone;
    for (const Row &r : rows) {
        const Item &i = r.item;
        const QStringList pd = productData.value(i.prod);
        const QString cocProd =
            byBrand ? encodedProduct(cleanName(pd.value(0)).toUpper(), i.prod, i.brand,
                                     cleanName(brandNames.value(i.brand).value(0)))
                    : encodedProduct(cleanName(pd.value(0)).toUpper(), i.prod, QString(), QString());
        const QString reg = cocRegiao(i.reg), forn = cocForn(i.forn);
        // The two lines differ only in TIPO; the variation line repeats the figures of the price
        // line.
        for (const QString &tipo : {kPrice, kVariation})
            add({reg,
                 forn,
                 cocProd,
                 i.unit,
                 i.econ,
                 i.econPi,
                 r.lowest,
                 r.qty,
                 pd.value(2).trimmed().left(5),
                 i.unit,
                 i.discount,
                 pd.value(1).left(20),
                 i.reg,
                 i.forn,
                 i.prod,
                 i.brand,
                 i.fil,
                 i.nr,
                 r.basis,
                 i.changed.left(1),
                 i.justification.left(100),
                 tipo,
                 r.previous,
                 kPreviousDim,
                 r.largest});
        // The extra lines belong to a region and supplier, not to a product. Each pair gets four
        // of them, two texts by two types, when its first row comes up, and they carry that row's
        // basis with figures of 0.
        const QString pk = i.reg + QChar(1) + i.forn;
        if (pseudoDone.contains(pk))
            continue;
        pseudoDone.insert(pk);
        for (const QString &pseudo : {kChosen, kTotal})
            for (const QString &tipo : {kPrice, kVariation})
                add({reg,       forn,      pseudo,    0.0,          0.0,
                     0.0,       0.0,       0.0,       QString(),    0.0,
                     0.0,       QString(), i.reg,     i.forn,       QString(),
                     QString(), QString(), QString(), r.basis,      QStringLiteral("N"),
                     QString(), tipo,      0.0,       kPreviousDim, 0.0});
    }
    // Case is ignored first and used only to settle keys that are otherwise equal, so that two
    // such keys still have a definite order. The extra lines get no special place and sort by
    // their text among the products.
    std::sort(lines.begin(), lines.end(), [](const Out &a, const Out &b) {
        const int c = a.sortKey.compare(b.sortKey, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.sortKey < b.sortKey;
    });
    out.rows.reserve(static_cast<qsizetype>(lines.size()));
    for (Out &l : lines)
        out.rows << std::move(l.values);
    return out;
}

} // namespace

void registerEqualizationMethods(MethodRegistry &r)
{
    // Both methods run only SELECT statements, hence Read.
    r.add(QStringLiteral("GetStringList"), Access::Read, getStringList);
    r.add(QStringLiteral("GetPrSubGrProd"), Access::Read, getPrSubGrProd);
}

} // namespace sup::rdm
