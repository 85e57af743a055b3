/*
 * Builds a packet of any number of orders in which each value comes from the row index or is
 * constant, so equal counts give equal data. The field list is laid down first, then each row is
 * appended with its values in that same order.
 */
#include "orderlist.h"

namespace benchdata {

using namespace sup;

DataPacket orderList(int rows)
{
    DataPacket p;
    // The 17 values appended per row must keep this order and count.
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
    // Parallel to regionNames: one index, i % 5, picks both the code and its name.
    static const char *const regions[] = {"SUL", "NOR", "NES", "CEN", "SUD"};
    static const char *const regionNames[] = {"Região Sul", "Região Norte", "Região Nordeste", "Centro-Oeste",
                                              "Região Sudeste"};
    static const char *const situations[] = {"NA", "NR", "NN", "SA", "SR", "SN"};
    const DateTime base = DateTime::fromDate(2026, 1, 5);
    p.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // 7919 and 5000 share no factor, so the first 5000 rows get different suppliers in
        // scattered order: i = 1 gives 2919, i = 2 gives 838.
        const int supplier = (i * 7919) % 5000;
        const QString nr = QString::number(100000 + i).rightJustified(10, QLatin1Char('0'));
        // CDLEILAO stays null. Eight neighbouring rows share a NRPEDIDOCOL, as i / 8 truncates:
        // rows 0 to 7 give 0000005000.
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

} // namespace benchdata
