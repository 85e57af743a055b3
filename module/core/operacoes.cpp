/*
 * Gathers the marked orders of a list into what the server calls need: underscore lists, record
 * packets and argument lists, and reads some of the answers back. percorreMarcados is the common
 * walk: the delete, the duplication and the marketplace request pass it a function that copies the
 * current row. The functions that take an order or item as const read its current row, so the
 * caller places the cursor first. The lower part builds order keys in two forms, one for the
 * inconsistency report and one for finding orders already quoted.
 */
#include "core/operacoes.h"

#include "core/regras.h"
#include "wire/catalog.h"

namespace Cli_sup03600 {

using sup::ClientDataSet;

namespace {

QString campo(const ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// Each name is used both to read the list and to write the copy, so a name added here must exist
// as a field in both datasets.
const char *const kChaves[] = {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL"};

} // namespace

// Starting from an empty list, 15 and then 16 give _15_16. An empty value still adds its
// underscore, so lists filled side by side keep the same number of entries.
void acrescentaLista(QString &lista, const QString &valor)
{
    lista += QLatin1Char('_');
    lista += valor;
}

// A closed dataset counts as no marked order. The function passed in must not move the cursor of
// ds, or rows would be skipped or visited twice.
int percorreMarcados(ClientDataSet &ds, const std::function<void()> &marcado)
{
    int n = 0;
    if (!ds.active())
        return n;
    sup::Field &marca = ds.fieldByName(QStringLiteral("IDMARCADO"));
    for (ds.first(); !ds.eof(); ds.next()) {
        // Qualified because the parameter of the same name hides the function that tests the mark.
        // The upper-casing makes "s" count as marked.
        if (Cli_sup03600::marcado(marca.asString().toUpper())) {
            ++n;
            marcado();
        }
    }
    return n;
}

int copiaPedidosAExcluir(ClientDataSet &lista, ClientDataSet &aux)
{
    // The dataset must be open before it can be emptied. Rows of an earlier delete are dropped
    // even when nothing is marked now, which leaves aux empty and the result 0.
    if (!aux.active())
        aux.createDataSet();
    aux.emptyDataSet();
    return percorreMarcados(lista, [&] {
        aux.append();
        for (const char *c : kChaves)
            aux.fieldByName(QString::fromLatin1(c)).setAsString(campo(lista, c));
        aux.post();
    });
}

sup::ArgList argumentosSetDelPedColeta(const ClientDataSet &aux)
{
    return sup::callArgs(u"SetDelPedColeta", {sup::Variant(aux.data())});
}

// Called once per marked order, with itens holding that order's items. An order with region 01,
// supplier 7, number 120 and products A and B adds _01, _7, _120 and _A_B. Closed items add no
// product, but the other three lists still grow by one entry each and stay aligned with one
// another. The cursor of itens ends past its last row.
void acrescentaPedido(ListasQtdAComprar &l, const ClientDataSet &pedido, ClientDataSet &itens)
{
    if (itens.active()) {
        const sup::Field &produto = itens.fieldByName(QStringLiteral("CDPRODUTO"));
        for (itens.first(); !itens.eof(); itens.next())
            acrescentaLista(l.produtos, produto.asString());
    }
    acrescentaLista(l.regioes, campo(pedido, "CDREGIAO"));
    acrescentaLista(l.fornecedores, campo(pedido, "CDFORNECED"));
    acrescentaLista(l.pedidos, campo(pedido, "NRPEDCOLETA"));
}

sup::ArgList argumentosGetQtdAComprar(const ListasQtdAComprar &l, sup::DateTime dataIni,
                                      sup::DateTime dataFin, const QString &cdFilial)
{
    // The server takes the lists as regions, orders, suppliers, which is not the order of the
    // struct's fields.
    return sup::callArgs(u"GetQtdAComprar",
                         {l.produtos, dataIni, dataFin, cdFilial, l.regioes, l.pedidos, l.fornecedores});
}

QString listaDuplicacao(ClientDataSet &ds)
{
    QString lista;
    percorreMarcados(ds, [&] { acrescentaLista(lista, campo(ds, "NRPEDGRID")); });
    return lista;
}

sup::ArgList argumentosDuplicaPedido(const QString &stPedidos, sup::DateTime dataIni, sup::DateTime dataFin,
                                     sup::DateTime dataExp)
{
    return sup::callArgs(u"DuplicaPedido", {stPedidos, dataIni, dataFin, dataExp});
}

bool podeAlternarNegociacao(const QString &situacao)
{
    // A search for a letter, not a comparison of the whole code: "NA" passes through its A, while
    // "NN" and an empty situation do not. Capitals only.
    return situacao.contains(QLatin1Char('R')) || situacao.contains(QLatin1Char('A')) ||
           situacao.contains(QLatin1Char('S'));
}

void preencheObsItmPedCol(ClientDataSet &obs, const ClientDataSet &pedido, const ClientDataSet &item)
{
    if (!obs.active())
        obs.createDataSet();
    // Emptied first so that the dataset holds exactly one record, the one marcaObsItmPedCol edits
    // and argumentosSetObsItmPedCol sends.
    obs.emptyDataSet();
    obs.append();
    const auto copia = [&obs](const ClientDataSet &de, const char *nome) {
        obs.fieldByName(QString::fromLatin1(nome)).setAsString(campo(de, nome));
    };
    for (const char *c : {"CDFILIAL", "NRPEDIDOCOL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"})
        copia(pedido, c);
    copia(item, "CDPRODUTO");
    copia(item, "CDMARCA");
    obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).setAsString(QString());
    // Copied as a value, unlike the keys, so the price does not pass through text.
    obs.fieldByName(QStringLiteral("VRITEMPEDCOL"))
        .setValue(item.fieldByName(QStringLiteral("VRITEMPEDCOL")).value());
    obs.fieldByName(QStringLiteral("IDITPEDPRIONEG")).setAsString(QString());
    obs.fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setValue(0.0);
    obs.post();
}

// Needs the record made by preencheObsItmPedCol to be the current one.
void marcaObsItmPedCol(ClientDataSet &obs, const QString &flag)
{
    obs.edit();
    obs.fieldByName(QStringLiteral("IDITPEDPRIONEG")).setAsString(flag);
    obs.post();
}

sup::ArgList argumentosGetObsItmPedCol(const ChavePedido &p, const QString &cdProduto,
                                       const QString &sMarcaObs)
{
    return sup::callArgs(u"GetObsItmPedCol",
                         {p.cdFilial, p.nrPedColeta, p.cdForneced, p.cdRegiao, cdProduto, sMarcaObs});
}

sup::ArgList argumentosSetObsItmPedCol(const ClientDataSet &obs, const QString &operador)
{
    return sup::callArgs(u"SetObsItmPedCol", {sup::Variant(obs.data()), operador});
}

// --- Marketplace update and quotation generation ---------------------------------------------

int montaPedidoMercadum(ClientDataSet &ds, ClientDataSet &req)
{
    using T = sup::FieldType;
    static const std::pair<const char *, int> kCampos[] = {{"CDFILIAL", 4},     {"CDREGIAO", 3},
                                                           {"CDFORNECED", 21},  {"NRPEDCOLETA", 10},
                                                           {"NRPEDIDOCOL", 10}, {"CDLEILAO", 10}};
    // The old field definitions are removed while the dataset is closed, so the same req can serve
    // one request after another without adding its fields twice.
    req.close();
    req.clearFields();
    for (const auto &[nome, tamanho] : kCampos)
        req.addField(QString::fromLatin1(nome), T::String, tamanho);
    req.createDataSet();
    const int n = percorreMarcados(ds, [&] {
        req.append();
        for (const auto &c : kCampos)
            req.fieldByName(QString::fromLatin1(c.first)).setAsString(campo(ds, c.first));
        req.post();
    });
    // The walk left the cursor past the last row; this brings it back to the first marked order.
    // Letter case is ignored, as in the walk.
    if (ds.active())
        ds.locate(QStringLiteral("IDMARCADO"), sup::Variant(QStringLiteral("S")),
                  sup::LocateOption::CaseInsensitive);
    return n;
}

// The order of the tests decides: a text naming MSSQL is also a string and must be caught before
// the general error case. The number 200 gives JaCotado, but the text "200" gives Erro, because it
// is a string.
ResultadoMercadum resultadoAtualizaMercadum(const sup::Variant &r)
{
    const QString texto = r.toString();
    if (texto.isEmpty())
        return ResultadoMercadum::Vazio;
    if (texto.toUpper().contains(QLatin1String("MSSQL")))
        return ResultadoMercadum::SomenteOracle;
    if (r.isString())
        return ResultadoMercadum::Erro;
    if (r.isNumber() && r.toDouble() == 200)
        return ResultadoMercadum::JaCotado;
    return ResultadoMercadum::Sucesso;
}

ResultadoMercadum resultadoMercadumGeracao(const sup::Variant &r)
{
    const QString texto = r.toString();
    if (texto.isEmpty())
        return ResultadoMercadum::Vazio;
    // Compared as it stands: a text with "mssql" in small letters gives Erro here and
    // SomenteOracle in resultadoAtualizaMercadum.
    if (texto.contains(QLatin1String("MSSQL")))
        return ResultadoMercadum::SomenteOracle;
    if (r.isString())
        return ResultadoMercadum::Erro;
    return ResultadoMercadum::Sucesso;
}

// Joined without a separator: branch 01, order 120, region 003 and supplier 7 give 011200037. The
// region comes before the supplier, unlike in kChaves.
QString chaveInconsistencia(const ClientDataSet &p)
{
    return campo(p, "CDFILIAL") + campo(p, "NRPEDCOLETA") + campo(p, "CDREGIAO") + campo(p, "CDFORNECED");
}

bool geraCotacao(const ClientDataSet &p)
{
    return campo(p, "IDMARCADO") == QLatin1String("S") && campo(p, "IDSITUPEDCOLETA") == QLatin1String("NA");
}

namespace {
QString chaveCotada(const QStringList &partes)
{
    // The null character between the parts keeps "1" and "23" apart from "12" and "3"; the
    // upper-casing makes the comparison ignore letter case.
    return partes.join(QChar(0)).toUpper();
}
} // namespace

// Reads the rows of the packet directly, so no dataset cursor moves. When one of the five columns
// is missing the set is empty, and no order counts as quoted.
QSet<QString> pedidosCotados(const sup::DataPacket &c)
{
    QSet<QString> r;
    const int nr = c.fieldIndex(QStringLiteral("NRCOLEPRECO"));
    QList<int> chave;
    for (const char *f : {"CDFILIAL", "NRPEDIDOCOL", "CDREGIAO", "CDFORNECED"})
        chave << c.fieldIndex(QString::fromLatin1(f));
    if (nr < 0 || chave.contains(-1))
        return r;
    for (const auto &linha : c.rows) {
        // A quotation number made of blanks counts as empty.
        if (linha.at(nr).toString().trimmed().isEmpty())
            continue;
        QStringList partes;
        for (int i : chave)
            partes << linha.at(i).toString();
        r.insert(chaveCotada(partes));
    }
    return r;
}

QString chavePedidoCotado(const ClientDataSet &p)
{
    // The parts must stay in the order used by pedidosCotados, or no key would be found in its
    // set.
    return chaveCotada(
        {campo(p, "CDFILIAL"), campo(p, "NRPEDIDOCOL"), campo(p, "CDREGIAO"), campo(p, "CDFORNECED")});
}

QString linhaPedidoCotado(const ClientDataSet &p)
{
    // The three texts go in through one arg call, so a percent sign inside a supplier or region
    // name is not taken for a placeholder.
    return QStringLiteral("%1 - %2 / %3")
        .arg(campo(p, "NRPEDGRID"), campo(p, "NMFANTFORN"), campo(p, "NMREGIAO"));
}

sup::ArgList argumentosSetGravaCotWeb(const ClientDataSet &p, int semanaIni, int semanaFin,
                                      const sup::VarRef &entraLista, const QString &statusLista)
{
    // The position of each value is its meaning to the server. entraLista is passed on as the
    // caller's reference, so a caller using the same one for several orders carries the answer
    // along.
    return {campo(p, "CDFILIAL"),
            campo(p, "NRPEDCOLETA"),
            campo(p, "CDREGIAO"),
            campo(p, "CDFORNECED"),
            sup::Variant(qint64(semanaIni)),
            sup::Variant(qint64(semanaFin)),
            entraLista,
            statusLista};
}

} // namespace Cli_sup03600
