// GetHistorico: the supplier's last quotation of a product in a region and the product's last
// purchase there, for the equalization's history panel. Rules in docs/server-rules.md.
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

Variant getHistorico(CallContext &ctx)
{
    const QString region = ctx.text(0).trimmed();
    const QString supplier = ctx.text(1).trimmed();
    const QString product = ctx.text(2).trimmed();

    // Quotations are generated from accepted orders, so the newest one is the last before the
    // orders being equalized. Quotation numbers compare as numbers.
    DataPacket last;
    last.fields = {floatField("P_VRULTCOT_PRUN"), floatField("P_VRULTCOT_ECO"),
                   dateTimeField("P_DTINIVAL_ULTCOT"), dateTimeField("P_DTFINVAL_ULTCOT")};
    queryRows(
        ctx.db, ctx.dialect,
        QStringLiteral("SELECT VRCOLEPRECO, VRECONCOLEPRECO, %1, %2 FROM COLEPRECO WHERE CDFORNECED = :F "
                       "AND CDPRODUTO = :P AND CDREGIAO = :R ORDER BY DTCOLEPRECO DESC, "
                       "LENGTH(NRCOLEPRECO) DESC, NRCOLEPRECO DESC, CDFILIAL LIMIT 1")
            .arg(isoText(ctx.dialect, QStringLiteral("DTINIVALCOLE")),
                 isoText(ctx.dialect, QStringLiteral("DTFINVALCOLE"))),
        {{QStringLiteral(":F"), supplier}, {QStringLiteral(":P"), product}, {QStringLiteral(":R"), region}},
        last);

    DataPacket purchase;
    purchase.fields = {textField("CDMARCA", 5), textField("CDFORNECED", 21), floatField("VRPREUNIAF"),
                       textField("NMFANTFORN", 40), textField("NMMARCA", 20)};
    queryRows(
        ctx.db, ctx.dialect,
        QStringLiteral("SELECT H.CDMARCA, H.CDFORNECED, H.VRUNITCOMPRA, F.NMFANTFORN, M.NMMARCA FROM "
                       "HISTCOMPRA H LEFT JOIN FORNECEDOR F ON F.CDFORNECED = H.CDFORNECED LEFT JOIN "
                       "MARCA M ON M.CDMARCA = H.CDMARCA WHERE H.CDPRODUTO = :P AND H.CDREGIAO = :R AND "
                       "H.QTCOMPRADA > 0 ORDER BY H.DTHISTCOMPRA DESC, H.CDFILIAL, H.CDMARCA LIMIT 1"),
        {{QStringLiteral(":P"), product}, {QStringLiteral(":R"), region}}, purchase);
    return VariantList{last, purchase};
}

} // namespace

void registerGetHistorico(MethodRegistry &r)
{
    r.add(QStringLiteral("GetHistorico"), Access::Read, getHistorico);
}

} // namespace sup::rdm
