// GetHistoricoPreco: the last quotations of a product in a region for each supplier of a list,
// for the price chart; one call for all the chart's lines. Rules in docs/server-rules.md.
#include "rdm/lists.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

// Points of a supplier's line; a chart with more is no easier to read.
constexpr int kCotacoesHistoricoPreco = 12;
// The suppliers of one chart are those of a region's columns.
constexpr int kMaxFornecedoresHistoricoPreco = 200;

Variant getHistoricoPreco(CallContext &ctx)
{
    const QString region = ctx.text(0).trimmed();
    const QStringList suppliers = splitList(ctx.text(1), kMaxFornecedoresHistoricoPreco);
    const QString product = ctx.text(2).trimmed();
    const QString brand = ctx.text(3).trimmed();

    DataPacket p;
    p.fields = {textField("CDFORNECED", 21), dateTimeField("DTINIVALCOLE"), floatField("VRCOLEPRECO")};
    if (suppliers.isEmpty())
        return p;
    SqlBuilder b;
    QString where = QStringLiteral("%1 AND CDPRODUTO = %2 AND CDREGIAO = %3 AND VRCOLEPRECO > 0")
                        .arg(b.in(QStringLiteral("CDFORNECED"), suppliers), b.bind(product), b.bind(region));
    if (!brand.isEmpty())
        where += QStringLiteral(" AND CDMARCA = %1").arg(b.bind(brand));
    // The newest first as GetHistorico orders them (its last quotation is a line's last point),
    // then each line from its oldest kept quotation on.
    queryRows(
        ctx.db, ctx.dialect,
        QStringLiteral("SELECT CDFORNECED, DTINI, VRCOLEPRECO FROM (SELECT CDFORNECED, %1 AS DTINI, "
                       "VRCOLEPRECO, ROW_NUMBER() OVER (PARTITION BY CDFORNECED ORDER BY DTCOLEPRECO "
                       "DESC, LENGTH(NRCOLEPRECO) DESC, NRCOLEPRECO DESC, CDFILIAL) AS NR FROM COLEPRECO "
                       "WHERE %2) Q WHERE NR <= %3 ORDER BY CDFORNECED, NR DESC")
            .arg(isoText(ctx.dialect, QStringLiteral("DTINIVALCOLE")), where,
                 QString::number(kCotacoesHistoricoPreco)),
        b.params(), p);
    return p;
}

} // namespace

void registerGetHistoricoPreco(MethodRegistry &r)
{
    r.add(QStringLiteral("GetHistoricoPreco"), Access::Read, getHistoricoPreco);
}

} // namespace sup::rdm
