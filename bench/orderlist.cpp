/*
 * Builds made-up order data by arithmetic on the row index, with nothing random, so the same count
 * gives the same packets on each run. One function makes the order list; the other calls it and
 * adds the totals and quotations that go with it. The packets refer to each other only because the
 * same formulas are written out in both functions: request 5000 + i / 8, region i % 5, supplier (i
 * * 7919) % 5000. A change to one of these, or to its zero padding, has to be made in both places
 * or the keys stop matching.
 */
#include "orderlist.h"

namespace benchdata {

using namespace sup;

DataPacket orderList(int rows)
{
    DataPacket p;
    // Row values are given by position, so a field added or moved here needs the same change in
    // the append below. Zero rows still yield a packet with all its fields.
    p.fields = {{"CDFILIAL", FieldType::String, 4},
                {"NMFILIAL", FieldType::String, 30},
                {"NRPEDCOLETA", FieldType::String, 10},
                {"DTPEDCOLETA", FieldType::DateTime},
                {"NRPEDGRID", FieldType::String, 10},
                {"CDFORNECED", FieldType::String, 21},
                {"CDREGIAO", FieldType::String, 3},
                {"IDMARCADO", FieldType::FixedString, 1},
                {"IDTPIJURFORN", FieldType::String, 1},
                {"NRINSJURFORN", FieldType::String, 20},
                {"NMREGIAO", FieldType::String, 30},
                {"NMFANTFORN", FieldType::String, 40},
                {"CDLEILAO", FieldType::String, 10},
                {"NRPEDIDOCOL", FieldType::String, 10},
                {"IDSITUPEDCOLETA", FieldType::FixedString, 2},
                {"DTEXPIRAPEDCOL", FieldType::DateTime},
                {"IDSITUENVPEDMCD", FieldType::String, 1}};
    // Codes and names are parallel arrays read with the same i % 5, so their order must agree.
    static const char *const regions[] = {"SUL", "NOR", "NES", "CEN", "SUD"};
    static const char *const regionNames[] = {"Região Sul", "Região Norte", "Região Nordeste", "Centro-Oeste",
                                              "Região Sudeste"};
    static const char *const situations[] = {"NA", "NR", "NN", "SA", "SR", "SN"};
    const DateTime base = DateTime::fromDate(2026, 1, 5);
    p.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // 7919 shares no factor with 5000, so suppliers come scattered and none repeats within
        // 5000 consecutive orders: i = 1 gives 2919, i = 2 gives 838. The int product fits up to i
        // = 271181.
        const int supplier = (i * 7919) % 5000;
        const QString nr = QString::number(100000 + i).rightJustified(10, QLatin1Char('0'));
        // Dates cycle over 60 days; the expiry, at 7.75 against 0.375, falls 7 days and 9 hours
        // after the order's date.
        p.rows.append(
            {QStringLiteral("0001"), QStringLiteral("Central de Compras São Paulo"), nr,
             base.addDays(i % 60 + 0.375), QString::number(100000 + i),
             QString::number(supplier).rightJustified(8, QLatin1Char('0')),
             QString::fromLatin1(regions[i % 5]), QStringLiteral("N"), QStringLiteral("J"),
             QString::number(10000000000000LL + supplier * 97LL), QString::fromUtf8(regionNames[i % 5]),
             QStringLiteral("Fornecedor Ação %1 Ltda").arg(supplier), Variant(),
             QString::number(5000 + i / 8).rightJustified(10, QLatin1Char('0')),
             QString::fromLatin1(situations[i % 6]), base.addDays(i % 60 + 7.75), QStringLiteral("N")});
    }
    return p;
}

VariantList getPedColetaReply(int orders)
{
    const DataPacket list = orderList(orders);
    // With perRegion the region becomes the second column, so rows for the two layouts differ in
    // length.
    const auto totals = [](bool perRegion, const char *value) {
        DataPacket p;
        p.fields << FieldDef{"CDFILIAL", FieldType::String, 4};
        if (perRegion)
            p.fields << FieldDef{"CDREGIAO", FieldType::String, 3};
        p.fields << FieldDef{"NRPEDIDOCOL", FieldType::String, 10} << FieldDef{value, FieldType::Integer};
        return p;
    };
    DataPacket countRegion = totals(true, "QTDETOTALREGIAO"), count = totals(false, "QTDETOTAL"),
               pricedRegion = totals(true, "QTDETOTALREGIAO"), priced = totals(false, "QTDETOTAL");
    static const char *const regions[] = {"SUL", "NOR", "NES", "CEN", "SUD"};
    // orderList gives 8 orders to a request and cycles the regions.
    for (int r = 0; r * 8 < orders; ++r) {
        // The loop's bound rounds up: 9 orders give r = 0 and 1, so a last, partly filled request
        // has totals too.
        const QString ped = QString::number(5000 + r).rightJustified(10, QLatin1Char('0'));
        qint64 all = 0, withPrice = 0;
        for (int k = 0; k < 5; ++k) {
            // Items run from 20 to 59 and the priced count is 0 to 8 lower, so it stays positive
            // and within the items: r = 1, k = 2 gives 47 and 44.
            const qint64 items = 20 + (r * 13 + k * 7) % 40, p = items - (r + k) % 9;
            countRegion.rows.append({QStringLiteral("0001"), QString::fromLatin1(regions[k]), ped, items});
            pricedRegion.rows.append({QStringLiteral("0001"), QString::fromLatin1(regions[k]), ped, p});
            all += items;
            withPrice += p;
        }
        count.rows.append({QStringLiteral("0001"), ped, all});
        priced.rows.append({QStringLiteral("0001"), ped, withPrice});
    }
    DataPacket quotations;
    quotations.fields = {{"CDFILIAL", FieldType::String, 4},     {"NRPEDIDOCOL", FieldType::String, 10},
                         {"NRCOLEPRECO", FieldType::String, 10}, {"CDREGIAO", FieldType::String, 3},
                         {"CDFORNECED", FieldType::String, 21},  {"CDMARCA", FieldType::String, 5},
                         {"CDPRODUTO", FieldType::String, 10}};
    const int quotes = orders * 8 / 3;
    for (int q = 0; q < quotes; ++q) {
        // Undoes the 8 / 3 ratio: q = 0 to 7 gives orders 0, 0, 0, 1, 1, 1, 2, 2, and i stays
        // below the order count.
        const int i = q * 3 / 8; // the order quoted
        quotations.rows.append(
            {QStringLiteral("0001"), QString::number(5000 + i / 8).rightJustified(10, QLatin1Char('0')),
             QString::number(q + 1).rightJustified(10, QLatin1Char('0')), QString::fromLatin1(regions[i % 5]),
             QString::number((i * 7919) % 5000).rightJustified(8, QLatin1Char('0')),
             QString::number(100 + q % 60), QString::number(700000 + (q * 31) % 20000)});
    }
    // Item and priced totals share the same field names, so only their position here tells them
    // apart.
    return {list, countRegion, count, pricedRegion, priced, quotations};
}

} // namespace benchdata
