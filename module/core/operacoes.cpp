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

const char *const kChaves[] = {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL"};

} // namespace

void acrescentaLista(QString &lista, const QString &valor)
{
    lista += QLatin1Char('_');
    lista += valor;
}

int percorreMarcados(ClientDataSet &ds, const std::function<void()> &marcado)
{
    int n = 0;
    if (!ds.active())
        return n;
    sup::Field &marca = ds.fieldByName(QStringLiteral("IDMARCADO"));
    for (ds.first(); !ds.eof(); ds.next()) {
        if (Cli_sup03600::marcado(marca.asString().toUpper())) {
            ++n;
            marcado();
        }
    }
    return n;
}

int copiaPedidosAExcluir(ClientDataSet &lista, ClientDataSet &aux)
{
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
    return situacao.contains(QLatin1Char('R')) || situacao.contains(QLatin1Char('A')) ||
           situacao.contains(QLatin1Char('S'));
}

void preencheObsItmPedCol(ClientDataSet &obs, const ClientDataSet &pedido, const ClientDataSet &item)
{
    if (!obs.active())
        obs.createDataSet();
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
    obs.fieldByName(QStringLiteral("VRITEMPEDCOL"))
        .setValue(item.fieldByName(QStringLiteral("VRITEMPEDCOL")).value());
    obs.fieldByName(QStringLiteral("IDITPEDPRIONEG")).setAsString(QString());
    obs.fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setValue(0.0);
    obs.post();
}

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

} // namespace Cli_sup03600
