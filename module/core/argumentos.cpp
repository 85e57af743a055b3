/*
 * Turns the filter panel's state into the argument lists of two server calls. codigosFiltro comes
 * first; its result then goes with the same filter to argumentosGetPedColeta, and later to
 * argumentosGetItemPedCol for an order of that list. No state is kept here: the previous sGerados
 * comes in as a parameter.
 */
#include "core/argumentos.h"

#include "wire/catalog.h"

namespace Cli_sup03600 {

QString situacoes(const FiltroSituacao &f)
{
    QString s;
    if (f.aceito)
        s += QStringLiteral("_A");
    if (f.recusado)
        s += QStringLiteral("_R");
    if (f.nRecebido)
        s += QStringLiteral("_N");
    if (f.negociacao)
        s += QStringLiteral("_S");
    return s;
}

// With only accepted and negotiation checked the result is "_SA_SR_SN_NA_SA", where "_SA" stands
// twice. With no box checked it is empty.
QString codSituacoes(const FiltroSituacao &f)
{
    QString s;
    if (f.negociacao)
        s += QStringLiteral("_SA_SR_SN");
    if (f.aceito)
        s += QStringLiteral("_NA_SA");
    if (f.recusado)
        s += QStringLiteral("_NR_SR");
    if (f.nRecebido)
        s += QStringLiteral("_NN_SN");
    return s;
}

QString gerados(FiltroCotacao f, const QString &anterior)
{
    switch (f) {
    case FiltroCotacao::Todos:
        return QStringLiteral("GN");
    case FiltroCotacao::Gerados:
        return QStringLiteral("G");
    case FiltroCotacao::NaoGerados:
        return QStringLiteral("N");
    case FiltroCotacao::Nenhum:
        break;
    }
    return anterior;
}

QString flagTodos(const QString &lista)
{
    // The match is exact and case-sensitive, so "t" or an empty list gives the blank.
    return lista == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral(" ");
}

CodigosFiltro codigosFiltro(const FiltroPedColeta &f, const QString &geradosAnterior)
{
    return {gerados(f.cotacao, geradosAnterior), situacoes(f.situacao), codSituacoes(f.situacao)};
}

// The by-reference flags come from the method catalogue, so they cannot drift from the server's.
sup::ArgList argumentosGetPedColeta(const FiltroPedColeta &f, const CodigosFiltro &c)
{
    // Values are matched by position. The operator list travels without an "all" flag, unlike the
    // other three lists.
    return sup::callArgs(u"GetPedColeta", {f.listaFornecedor, flagTodos(f.listaFornecedor), f.listaRegiao,
                                           flagTodos(f.listaRegiao), f.dataIni, f.dataFin, c.sGerados,
                                           c.sSituacoes, f.listaComprador, flagTodos(f.listaComprador),
                                           f.listaOperador, f.produtoIni, f.produtoFin, c.sCodSituacoes});
}

sup::ArgList argumentosGetItemPedCol(const ChavePedido &pedido, const FiltroPedColeta &f,
                                     const CodigosFiltro &c)
{
    return sup::callArgs(u"GetItemPedCol",
                         {pedido.cdFilial, pedido.nrPedColeta, pedido.cdForneced, pedido.cdRegiao,
                          pedido.nrPedidoCol, f.produtoIni, f.produtoFin, c.sSituacoes});
}

} // namespace Cli_sup03600
