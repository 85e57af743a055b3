#pragma once
// The window-free core of the collection-order control: the order list and its companion
// datasets, the item cache, the filter and hand-over fields, the server connection and the
// filter that produced the list. The main screen (TfrmCtrlPedColeta) and the module's dialogs
// are views over one core; a test drives the core alone, with no window.
//
// A load keeps its filter: the items of every order of that list are fetched with the product
// range and situations that produced the list, whatever the filter fields hold meanwhile.
#include "core/argumentos.h"
#include "core/cacheitens.h"
#include "core/dados.h"
#include "core/mensagens.h"
#include "core/sup036core_export.h"
#include "data/clientdataset.h"
#include "data/datasource.h"
#include "net/netconnection.h"

#include <QObject>
#include <functional>

namespace Cli_sup03600 {

class SUP036CORE_EXPORT NucleoCtrlPedColeta : public QObject
{
public:
    // msg gives the texts of the message keys (the screen's message table); the product picture
    // is the edit mask of the items' CDPRODUTO. The datasets and data sources are children of
    // the core.
    explicit NucleoCtrlPedColeta(TextoChave msg = textoMensagem, const QString &mascaraProduto = QString(),
                                 QObject *parent = nullptr);
    ~NucleoCtrlPedColeta() override;

    // --- Filter and hand-over fields ---------------------------------------------------------
    CacheItens vCacheItens;
    QString sListaRegiao;
    QString sListaFornecedor;
    QString sListaComprador;
    QString sListaOperador;
    QString sGerados;
    QString sSituacoes;
    QString sCodSituacoes;
    QString sPedInconsistentes;
    QString sConsideraMarca;
    QString sListaSubGrupo;
    QString sMarcaObs;
    sup::DateTime dtNovaExpiracao;
    QString sEmailFornecedor;
    QString sEmailCopia;

    // --- Server connection (server "Sup03600.rdmCtrlPedColeta", errors as results) --------------
    sup::TNetConnection netControlPedColInt;

    // --- Datasets and data sources ------------------------------------------------------------
    sup::ClientDataSet *cdsPedColeta, *cdsItemPedCol, *cdsCotacao, *cdsParamGeral;
    sup::ClientDataSet *cdsCountPedColRegiao, *cdsCountPedCol, *cdsPrecUniPedColRegiao, *cdsPrecUniPedCol;
    sup::ClientDataSet *cdsAuxiliarPed, *cdsFornEmailRetorna, *cdsErroEnvioEmail, *cdsErroEmailForn;
    sup::ClientDataSet *cdsObsItmPedCol, *cdsPedColetaAux, *cdsQtdAComp, *cdsVerifiCot, *cdsPrSubGrProd;
    sup::ClientDataSet *cdsParaSupri, *cdsDuplicaPed, *cdsFornecedor, *cdsDadosEmail, *cdsOperador;
    sup::DataSource *dtsItemPedCol, *dtsCotacao;
    sup::DataSource *dtsCountPedColRegiao, *dtsCountPedCol, *dtsPrecUniPedColRegiao, *dtsPrecUniPedCol;

    // How a server call waits: the screen shows its progress animation with the text around the
    // work; by default the work just runs.
    using Espera = std::function<void(const QString &texto, const std::function<void()> &trabalho)>;
    Espera espera;

    // --- Order list ---------------------------------------------------------------------------
    // The load of Vd_Parametro: sGerados, sSituacoes and sCodSituacoes rebuilt from the filter,
    // GetPedColeta called, the filter kept as the one that produced the list, then the totals,
    // the quotations and last the list loaded (its first move finds them in place). A refusal
    // of the server raises with its text and leaves the list, the packets and the kept filter
    // as they were.
    void carregaPedidos(const FiltroPedColeta &filtro);
    // The filter and codes of the last load (the empty filter before the first one).
    const FiltroPedColeta &filtroCarga() const { return m_filtroCarga; }
    const CodigosFiltro &codigosCarga() const { return m_codigosCarga; }

    // Empties the list, its items and the sub-group prices and the item cache (entering the
    // filter panel). The kept filter stays: it still describes the last load.
    void limpaLista();
    // Closes a dataset and creates it again empty, with its fields.
    static void limpa(sup::ClientDataSet &ds);

    // --- Items of an order ----------------------------------------------------------------------
    // GetItemPedColeta: the order's items through the cache (a new order costs one
    // GetItemPedCol with the kept filter) into cdsItemPedCol. The server's refusal raises with
    // its text.
    void carregaItens(const ChavePedido &pedido);

    // lblQtdeTot for the order, from the totals packets of the load.
    QString textoTotais(const ChavePedido &pedido) const;
    // cdsCotacao on the row of the current order's current item (appended when missing);
    // false, moving nothing, without a current order and item.
    bool atualizaCotacao();

private:
    void aguarda(const QString &chave, const std::function<void()> &trabalho);

    TextoChave m_msg;
    FiltroPedColeta m_filtroCarga;
    CodigosFiltro m_codigosCarga;
};

} // namespace Cli_sup03600
