/*
 * Works on the order list and its companion packets through the datasets it is given and keeps no
 * state of its own. The current row of the order list supplies a key, and that key finds the
 * counts in the four totals packets and the row in the quotation dataset. The totals lookups only
 * read their packets, while the marking and quotation functions move the cursor or write rows.
 */
#include "core/listapedidos.h"

#include "core/regras.h"

namespace Cli_sup03600 {

using sup::ClientDataSet;
using sup::Variant;

namespace {

const QString kMarcado = QStringLiteral("IDMARCADO");

QString campo(const ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// The value field of the matching row as text; "0" when the packet, a field or the row is
// missing.
QString total(const ClientDataSet *ds, const QString &chaves, const sup::VariantList &valores,
              const QString &campoValor)
{
    // A null or closed packet takes the same path as a missing row, so the label still gets a
    // value.
    if (!ds || !ds->active())
        return valorTotal(false, Variant());
    // Each key field is checked before findRow, so the search never runs on a field the packet
    // lacks.
    for (const QString &n : chaves.split(QLatin1Char(';'))) {
        if (!ds->findField(n))
            return valorTotal(false, Variant());
    }
    const sup::Field *v = ds->findField(campoValor);
    if (!v)
        return valorTotal(false, Variant());
    const int row = ds->findRow(chaves, valores, sup::LocateOption::CaseInsensitive);
    // findRow gives a negative index when nothing matches, and valueAt must not be reached with
    // it.
    return valorTotal(row >= 0, row >= 0 ? ds->valueAt(row, v->index()) : Variant());
}

} // namespace

ChavePedido chaveAtual(const ClientDataSet &ds)
{
    return {campo(ds, "CDFILIAL"), campo(ds, "NRPEDCOLETA"), campo(ds, "CDFORNECED"), campo(ds, "CDREGIAO"),
            campo(ds, "NRPEDIDOCOL")};
}

bool alternaMarcaAtual(ClientDataSet &ds)
{
    if (!ds.active() || ds.isEmpty())
        return false;
    ds.edit();
    sup::Field &f = ds.fieldByName(kMarcado);
    f.setAsString(alternaMarca(f.asString()));
    ds.post();
    return true;
}

void marcaTodasLinhas(ClientDataSet &ds, const QString &valor)
{
    ds.disableControls();
    try {
        ds.first();
        while (!ds.eof()) {
            // Each row goes through its own edit and post before the cursor moves on.
            ds.edit();
            ds.fieldByName(kMarcado).setAsString(valor);
            ds.post();
            ds.next();
        }
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
}

QString textoTotaisPedido(const PacotesTotais &t, const ChavePedido &p, const TextoChave &msg)
{
    const QString chaveRegiao = QStringLiteral("CDFILIAL;CDREGIAO;NRPEDIDOCOL");
    const QString chavePedido = QStringLiteral("CDFILIAL;NRPEDIDOCOL");
    const sup::VariantList regiao{p.cdFilial, p.cdRegiao, p.nrPedidoCol};
    const sup::VariantList pedido{p.cdFilial, p.nrPedidoCol};
    const QString a = total(t.countPedColRegiao, chaveRegiao, regiao, QStringLiteral("QTDETOTALREGIAO"));
    const QString b = total(t.precUniPedColRegiao, chaveRegiao, regiao, QStringLiteral("QTDETOTALREGIAO"));
    const QString c = total(t.countPedCol, chavePedido, pedido, QStringLiteral("QTDETOTAL"));
    const QString d = total(t.precUniPedCol, chavePedido, pedido, QStringLiteral("QTDETOTAL"));
    // The request's counts come first and the region's second, matching the order of the two
    // labels: c and d follow Qtde_Total, a and b follow Qtde_Total_1.
    return textoTotais(msg(QStringLiteral("Qtde_Total")), msg(QStringLiteral("Qtde_Total_1")), c, d, a, b);
}

bool posicionaCotacao(ClientDataSet &ds, const ChavePedido &p, const QString &cdMarca,
                      const QString &cdProduto)
{
    const QString campos = QStringLiteral("CDFILIAL;NRPEDIDOCOL;CDREGIAO;CDFORNECED;CDMARCA;CDPRODUTO");
    const sup::VariantList valores{p.cdFilial, p.nrPedidoCol, p.cdRegiao, p.cdForneced, cdMarca, cdProduto};
    if (ds.locate(campos, valores, sup::LocateOption::CaseInsensitive))
        return false;
    ds.append();
    const QStringList nomes = campos.split(QLatin1Char(';'));
    // Names and values pair up by position, so both lists must keep one order: index 4 writes
    // cdMarca into CDMARCA.
    for (int i = 0; i < nomes.size(); ++i)
        ds.fieldByName(nomes[i]).setValue(valores[i]);
    ds.fieldByName(QStringLiteral("NRCOLEPRECO")).setAsString(QString());
    ds.post();
    return true;
}

} // namespace Cli_sup03600
