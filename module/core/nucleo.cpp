/*
 * Builds the datasets, data sources and server connection behind the order list, and runs the
 * server calls that fill them. carregaPedidos turns a filter into codes, calls the server and
 * spreads the answer over six datasets; carregaItens then gets the items of an order through
 * vCacheItens, using the filter kept from that load. Both calls run inside aguarda, so a screen
 * can wrap them in its progress display. textoTotais and atualizaCotacao work on what these loads
 * left in the datasets.
 */
#include "core/nucleo.h"

#include "core/listapedidos.h"
#include "net/checkresult.h"
#include "wire/catalog.h"

namespace Cli_sup03600 {

using sup::ClientDataSet;
using sup::DataSource;

NucleoCtrlPedColeta::NucleoCtrlPedColeta(TextoChave msg, const QString &mascaraProduto, QObject *parent)
    : QObject(parent), m_msg(std::move(msg))
{
    setObjectName(QStringLiteral("nucleoCtrlPedColeta"));
    netControlPedColInt.setServerName(QStringLiteral("Sup03600.rdmCtrlPedColeta"));
    netControlPedColInt.setThrowException(false);

    // define is optional: a dataset made without it gets no field definitions here. cdsPedColeta
    // and cdsItemPedCol are defined right after their creation instead, because their define
    // functions take a second argument.
    const auto novo = [this](const char *nome, void (*define)(ClientDataSet &) = nullptr) {
        auto *ds = new ClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        if (define)
            define(*ds);
        return ds;
    };
    const auto fonte = [this](const char *nome, ClientDataSet *ds) {
        auto *d = new DataSource(ds, this);
        d->setObjectName(QString::fromLatin1(nome));
        return d;
    };
    // Captures the core itself, not a copy of m_msg, so whatever keeps this function must not
    // outlive the core.
    const TextoChave texto = [this](const QString &k) { return m_msg(k); };

    cdsPedColeta = novo("cdsPedColeta");
    defineCdsPedColeta(*cdsPedColeta, texto);
    cdsItemPedCol = novo("cdsItemPedCol");
    defineCdsItemPedCol(*cdsItemPedCol, mascaraProduto);
    cdsCotacao = novo("cdsCotacao", defineCdsCotacao);
    cdsParamGeral = novo("cdsParamGeral", defineCdsParamGeral);
    cdsCountPedColRegiao = novo("cdsCountPedColRegiao");
    cdsCountPedCol = novo("cdsCountPedCol");
    cdsPrecUniPedColRegiao = novo("cdsPrecUniPedColRegiao");
    cdsPrecUniPedCol = novo("cdsPrecUniPedCol");
    cdsAuxiliarPed = novo("cdsAuxiliarPed", defineCdsAuxiliarPed);
    cdsFornEmailRetorna = novo("cdsFornEmailRetorna", defineCdsFornEmailRetorna);
    cdsErroEnvioEmail = novo("cdsErroEnvioEmail", defineCdsErroEnvioEmail);
    cdsErroEmailForn = novo("cdsErroEmailForn", defineCdsErroEmailForn);
    cdsErroEmailForn->createDataSet();
    cdsObsItmPedCol = novo("cdsObsItmPedCol", defineCdsObsItmPedCol);
    cdsPedColetaAux = novo("cdsPedColetaAux", defineCdsPedColetaAux);
    cdsQtdAComp = novo("cdsQtdAComp", defineCdsQtdAComp);
    cdsVerifiCot = novo("cdsVerifiCot", defineCdsVerifiCot);
    cdsPrSubGrProd = novo("cdsPrSubGrProd", defineCdsPrSubGrProd);
    cdsParaSupri = novo("cdsParaSupri");
    cdsDuplicaPed = novo("cdsDuplicaPed");
    cdsFornecedor = novo("cdsFornecedor");
    cdsDadosEmail = novo("cdsDadosEmail");
    cdsOperador = novo("cdsOperador");

    dtsItemPedCol = fonte("dtsItemPedCol", cdsItemPedCol);
    dtsCotacao = fonte("dtsCotacao", cdsCotacao);
    dtsCountPedColRegiao = fonte("dtsCountPedColRegiao", cdsCountPedColRegiao);
    dtsCountPedCol = fonte("dtsCountPedCol", cdsCountPedCol);
    dtsPrecUniPedColRegiao = fonte("dtsPrecUniPedColRegiao", cdsPrecUniPedColRegiao);
    dtsPrecUniPedCol = fonte("dtsPrecUniPedCol", cdsPrecUniPedCol);
}

NucleoCtrlPedColeta::~NucleoCtrlPedColeta()
{
    // Whoever hooked the datasets' events (a view) may be gone already.
    for (ClientDataSet *ds : findChildren<ClientDataSet *>()) {
        // The datasets are children of the core and are deleted by the QObject destructor, after
        // this body; without the hooks, nothing they do while closing can call into a view.
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
    }
}

// espera must run trabalho before it returns: the callers pass lambdas that capture their locals
// by reference, and carregaItens reads the result straight afterwards.
void NucleoCtrlPedColeta::aguarda(const QString &chave, const std::function<void()> &trabalho)
{
    if (espera)
        espera(m_msg(chave), trabalho);
    else
        trabalho();
}

void NucleoCtrlPedColeta::carregaPedidos(const FiltroPedColeta &filtro)
{
    // The previous sGerados is an input as well as a result. The three code fields change before
    // the server is called, so they keep the new values even when the call is refused.
    const CodigosFiltro c = codigosFiltro(filtro, sGerados);
    sGerados = c.sGerados;
    sSituacoes = c.sSituacoes;
    sCodSituacoes = c.sCodSituacoes;

    aguarda(QStringLiteral("GetPedColeta"), [&] {
        const sup::Variant pacotes = sup::CheckResultServ(
            netControlPedColInt.call(QStringLiteral("GetPedColeta"), argumentosGetPedColeta(filtro, c)), true,
            0);
        namespace p = sup::pedcoleta;
        // Checked before anything is stored: an answer with too few packets raises here and leaves
        // the datasets and the kept filter as they were.
        if (!pacotes.isArray() || pacotes.arraySize() < p::Pacotes)
            throw sup::ServerError(QString::fromLatin1(sup::errc::Internal),
                                   QStringLiteral("Resposta inesperada do servidor para GetPedColeta."));
        // Kept before the list loads: its first move fetches the first order's items.
        m_filtroCarga = filtro;
        m_codigosCarga = c;
        cdsCountPedColRegiao->setData(pacotes[p::CountPedColRegiao]);
        cdsCountPedCol->setData(pacotes[p::CountPedCol]);
        cdsPrecUniPedColRegiao->setData(pacotes[p::PrecUniPedColRegiao]);
        cdsPrecUniPedCol->setData(pacotes[p::PrecUniPedCol]);
        cdsCotacao->setData(pacotes[p::Cotacao]);
        // Goes last because loading the list moves its cursor, and a handler of that move may
        // already ask for the totals, the quotations and the items of the first order.
        cdsPedColeta->setData(pacotes[p::PedColeta]);
    });
}

void NucleoCtrlPedColeta::limpa(ClientDataSet &ds)
{
    ds.close();
    ds.createDataSet();
}

void NucleoCtrlPedColeta::limpaLista()
{
    limpa(*cdsPedColeta);
    limpa(*cdsItemPedCol);
    limpa(*cdsPrSubGrProd);
    // The cached items were fetched for the list being emptied, so they go with it.
    vCacheItens.clear();
}

void NucleoCtrlPedColeta::carregaItens(const ChavePedido &pedido)
{
    // The function passed in does the fetching for an order the cache lacks. It hands back the raw
    // answer, a refusal included, so the check for a server error comes after the lookup.
    const sup::Variant itens = vCacheItens.itens(pedido, [this](const ChavePedido &k) {
        sup::Variant r;
        aguarda(QStringLiteral("GetPedColeta"), [&] {
            r = netControlPedColInt.call(QStringLiteral("GetItemPedCol"),
                                         argumentosGetItemPedCol(k, m_filtroCarga, m_codigosCarga));
        });
        return r;
    });
    // The server's own refusal reaches the user with its text, not as a packet that cannot load.
    if (sup::isServerErrorResult(itens))
        sup::CheckResultServ(itens, true, 0);
    // Reached after the refusal check, so a refused fetch leaves the items of the previous order
    // in place.
    cdsItemPedCol->setData(itens);
}

QString NucleoCtrlPedColeta::textoTotais(const ChavePedido &pedido) const
{
    // The order of the four datasets matters: region counts and region priced items first, then
    // the same pair for the whole request.
    return textoTotaisPedido({cdsCountPedColRegiao, cdsPrecUniPedColRegiao, cdsCountPedCol, cdsPrecUniPedCol},
                             pedido, m_msg);
}

bool NucleoCtrlPedColeta::atualizaCotacao()
{
    // The key comes from the current order and the brand and product from the current item, so
    // both datasets must be open and hold a row.
    if (!cdsCotacao->active() || !cdsPedColeta->active() || cdsPedColeta->isEmpty() ||
        !cdsItemPedCol->active() || cdsItemPedCol->isEmpty())
        return false;
    posicionaCotacao(*cdsCotacao, chaveAtual(*cdsPedColeta),
                     cdsItemPedCol->fieldByName(QStringLiteral("CDMARCA")).asString(),
                     cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString());
    return true;
}

} // namespace Cli_sup03600
