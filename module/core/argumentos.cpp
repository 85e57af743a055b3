#include "core/argumentos.h"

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
    return lista == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral(" ");
}

CodigosFiltro codigosFiltro(const FiltroPedColeta &f, const QString &geradosAnterior)
{
    return {gerados(f.cotacao, geradosAnterior), situacoes(f.situacao), codSituacoes(f.situacao)};
}

namespace {
sup::Arg ref(const QString &s)
{
    return sup::Arg(sup::VarRef(sup::Variant(s)));
}
} // namespace

sup::ArgList argumentosGetPedColeta(const FiltroPedColeta &f, const CodigosFiltro &c)
{
    return {
        ref(f.listaFornecedor),
        ref(flagTodos(f.listaFornecedor)),
        ref(f.listaRegiao),
        ref(flagTodos(f.listaRegiao)),
        sup::Arg(f.dataIni),
        sup::Arg(f.dataFin),
        ref(c.sGerados),
        ref(c.sSituacoes),
        ref(f.listaComprador),
        ref(flagTodos(f.listaComprador)),
        ref(f.listaOperador),
        sup::Arg(f.produtoIni),
        sup::Arg(f.produtoFin),
        ref(c.sCodSituacoes),
    };
}

sup::ArgList argumentosGetItemPedCol(const ChavePedido &pedido, const FiltroPedColeta &f, const CodigosFiltro &c)
{
    return {ref(pedido.cdFilial), ref(pedido.nrPedColeta), ref(pedido.cdForneced), ref(pedido.cdRegiao),
            ref(pedido.nrPedidoCol), sup::Arg(f.produtoIni), sup::Arg(f.produtoFin), ref(c.sSituacoes)};
}

} // namespace Cli_sup03600
