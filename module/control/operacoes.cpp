// The main screen's operations on the marked orders (delete, quantity to buy, duplication) and
// the item grid's negotiation flag with its observation. The lists and records they build are
// the core's (core/operacoes.h); here are the prompts, the walks and the reloads.
#include "control/Cli_sup03600.h"

#include "core/listapedidos.h"
#include "core/operacoes.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/progressanimation.h"
#include "operations/Cli_sup03612.h"
#include "operations/Cli_sup03613.h"
#include "shell/hostwindow.h"

namespace Cli_sup03600 {

namespace {

// Display updates of the datasets suspended for the scope.
class SemAtualizar
{
public:
    explicit SemAtualizar(std::initializer_list<sup::ClientDataSet *> ds) : m_ds(ds)
    {
        // The destructor pairs every one of these calls, so a return or an exception inside the
        // scope still gives the grids their display back.
        for (sup::ClientDataSet *d : m_ds)
            d->disableControls();
    }
    ~SemAtualizar()
    {
        for (sup::ClientDataSet *d : m_ds)
            d->enableControls();
    }
    SemAtualizar(const SemAtualizar &) = delete;
    SemAtualizar &operator=(const SemAtualizar &) = delete;

private:
    // Pointers only: the datasets have to outlive the guard.
    QList<sup::ClientDataSet *> m_ds;
};

// A walk that needs no items: moving through the list loads none, and the list goes back to
// the order it was on.
class SemCarregarItens
{
public:
    // Has to be built before the walk starts, because the record number and the flag it saves are
    // those of this moment.
    explicit SemCarregarItens(sup::ClientDataSet &ds)
        : m_ds(ds), m_recNo(ds.recNo()), m_antes(boCtrlAftScroll)
    {
        boCtrlAftScroll = false;
    }
    ~SemCarregarItens()
    {
        // The cursor goes back while the flag is still off; the other way round, this very move
        // would load items. A record number of zero or less is taken as no position to return to.
        if (m_ds.active() && m_recNo > 0)
            m_ds.setRecNo(m_recNo);
        // The former value comes back rather than a plain true, so a walk inside another one does
        // not switch loading on too early.
        boCtrlAftScroll = m_antes;
    }
    SemCarregarItens(const SemCarregarItens &) = delete;
    SemCarregarItens &operator=(const SemCarregarItens &) = delete;

private:
    sup::ClientDataSet &m_ds;
    int m_recNo;
    bool m_antes;
};

// Only Yes goes on; whatever else ends the prompt counts as a refusal.
bool confirma(const QString &texto)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, texto,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

// findRow searches without moving the cursor, so asking loads no items. It gives a row index, and
// row 0 is a match, hence the comparison with zero.
bool temMarcado(const sup::ClientDataSet &ds)
{
    return ds.active() && !ds.isEmpty() &&
           ds.findRow(QStringLiteral("IDMARCADO"), {QStringLiteral("S")},
                      sup::LocateOption::CaseInsensitive) >= 0;
}

QString texto(const sup::ClientDataSet &ds, const char *campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

} // namespace

// True means the operation may go on; false means the warning has been shown and the caller only
// has to return.
bool TfrmCtrlPedColeta::avisaSemMarcado()
{
    if (temMarcado(*cdsPedColeta))
        return true;
    sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("N_ha_PedCol")),
                          sup::DialogButton::Ok);
    return false;
}

void TfrmCtrlPedColeta::ligaOperacoes()
{
    sup::connectHandler(sbtQtComprar, &QToolButton::clicked, this, [this] { sbtQtComprarClick(); });
    sup::connectHandler(sbtDuplicar, &QToolButton::clicked, this, [this] { sbtDuplicarClick(); });
}

// --- Delete ----------------------------------------------------------------------------------

void TfrmCtrlPedColeta::sbtExcluirClick()
{
    // The orders are deleted on the server (SetDelPedColeta); the base screen's local delete
    // does not run.
    if (!cdsPedColeta->active() || cdsPedColeta->isEmpty())
        return;
    int marcados = 0;
    {
        // Declared before the walk guard so that it is destroyed after it: the cursor is back on
        // its order before the grid paints again.
        SemAtualizar sem({cdsPedColeta});
        SemCarregarItens semItens(*cdsPedColeta);
        marcados = copiaPedidosAExcluir(*cdsPedColeta, *nucleo.cdsPedColetaAux);
    }
    // No return follows, so this relies on MensErro leaving by exception when given true;
    // otherwise the question and the server call would run with nothing copied.
    if (marcados == 0)
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Erro_Delete")), true);
    if (!confirma(msgPadrao->Msg(QStringLiteral("Conf_Delete"))))
        return;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        const sup::Variant r = netControlPedColInt.call(QStringLiteral("SetDelPedColeta"),
                                                        argumentosSetDelPedColeta(*nucleo.cdsPedColetaAux));
        if (sup::isServerErrorResult(r))
            sup::CheckResultServ(r, true, 0);
    }
    // The local list still holds the deleted orders, so it is read again. The animation's scope
    // has ended by then.
    sbtVerificarClick();
}

// --- Quantity to buy ---------------------------------------------------------------------------

void TfrmCtrlPedColeta::sbtQtComprarClick()
{
    if (!avisaSemMarcado())
        return;
    if (!confirma(msgPadrao->Msg(QStringLiteral("Qtd_Comprar"))))
        return;
    {
        SemAtualizar sem({cdsPedColeta, cdsItemPedCol});
        // Each move loads the order's items (the after-scroll stays on for this walk).
        ListasQtdAComprar listas;
        // The callback reads the current rows of both datasets, so each order's items must be
        // loaded when it runs. Under SemCarregarItens, every order would be paired with the items
        // that were loaded before the walk.
        percorreMarcados(*cdsPedColeta, [&] { acrescentaPedido(listas, *cdsPedColeta, *cdsItemPedCol); });
        // Read once, from the row that is current after the walk, and sent for the whole list of
        // orders.
        const QString filial = texto(*cdsPedColeta, "CDFILIAL");
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                              msgPadrao->Msg(QStringLiteral("GetPedColeta")));
        cdsQtdAComp->setData(sup::CheckResultServ(
            netControlPedColInt.call(
                QStringLiteral("GetQtdAComprar"),
                argumentosGetQtdAComprar(listas, depDataIni->GetDate(), depDataFin->GetDate(), filial)),
            true, 0));
    }
    cdsPedColeta->first();
    sup::Prompts::message(sup::DialogType::Information, msgPadrao->Msg(QStringLiteral("Qtd_Comp_Concluido")),
                          sup::DialogButton::Ok);
    sbtVerificarClick();
}

// --- Duplication -------------------------------------------------------------------------------

void TfrmCtrlPedColeta::sbtDuplicarClick()
{
    if (!avisaSemMarcado())
        return;
    if (!confirma(msgPadrao->Msg(QStringLiteral("Duplica"))))
        return;
    // Declared outside the block so that the dialog opens with the cursor and the display already
    // restored.
    QString lista;
    {
        SemAtualizar sem({cdsPedColeta, cdsItemPedCol});
        SemCarregarItens semItens(*cdsPedColeta);
        lista = listaDuplicacao(*cdsPedColeta);
    }
    Cli_sup03613::CriaDuplica(lista);
}

// --- Negotiation flag and observation of an item ------------------------------------------------

void TfrmCtrlPedColeta::dbgItemPedColDblClick()
{
    // Both datasets need a current row: the order gives the situation that permits the change, the
    // item gives the flag.
    if (!cdsItemPedCol->active() || cdsItemPedCol->isEmpty() || !cdsPedColeta->active() ||
        cdsPedColeta->isEmpty())
        return;
    if (!podeAlternarNegociacao(texto(*cdsPedColeta, "IDSITUPEDCOLETA")))
        return;
    // The key is kept by value because a reload replaces the rows and the cursor with them.
    const ChavePedido lembrado = chaveAtual(*cdsPedColeta);
    sup::ClientDataSet &obs = *nucleo.cdsObsItmPedCol;
    cdsItemPedCol->edit();
    preencheObsItmPedCol(obs, *cdsPedColeta, *cdsItemPedCol);
    sup::Field &flag = cdsItemPedCol->fieldByName(QStringLiteral("IDITPEDPRIONEG"));
    // Anything but "S" counts as off, an empty flag included: a first double click on an empty
    // flag gives "S", the next one "N".
    if (flag.asString() != QLatin1String("S")) {
        flag.setAsString(QStringLiteral("S"));
        nucleo.sMarcaObs = texto(*cdsItemPedCol, "CDMARCA");
        Cli_sup03612::CriaObservProd(nucleo);
    } else {
        flag.setAsString(QStringLiteral("N"));
        marcaObsItmPedCol(obs, QStringLiteral("N"));
        // Turning the flag off opens no dialog, so the tag is set here; the test below sends only
        // when it finds kObsEnviar.
        obs.setTag(kObsEnviar);
    }
    cdsItemPedCol->post();
    if (obs.tag() != kObsEnviar)
        return; // closed through its close box: nothing is sent
    // Product and brand are copied now, since they must still find the item after its dataset has
    // been loaded again.
    const QString produto = texto(obs, "CDPRODUTO");
    const QString marca = texto(obs, "CDMARCA");
    QString resposta;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        resposta =
            sup::CheckResultServ(netControlPedColInt.call(QStringLiteral("SetObsItmPedCol"),
                                                          argumentosSetObsItmPedCol(obs, sup::Operador())),
                                 true, 1)
                .toString();
    }
    if (resposta == QLatin1String("S")) {
        // The order's situation changed: the whole list again.
        sbtVerificarClick();
        posicionaPedido(lembrado);
    } else {
        // The order is made current first, because chaveAtual below takes the key to load from the
        // current row. The cache is emptied before the load, as it may hold the item with its
        // earlier flag.
        posicionaPedido(lembrado);
        vCacheItens.clear();
        const ChavePedido k = chaveAtual(*cdsPedColeta);
        GetItemPedColeta(k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao, k.nrPedidoCol);
    }
    posicionaItem(produto, marca);
}

// A key that is no longer in the list is not reported, so callers go on with whichever order is
// current.
void TfrmCtrlPedColeta::posicionaPedido(const ChavePedido &p)
{
    if (!cdsPedColeta->active())
        return;
    SemAtualizar sem({cdsPedColeta});
    cdsPedColeta->locate(QStringLiteral("CDFILIAL;NRPEDIDOCOL;CDFORNECED;CDREGIAO"),
                         sup::VariantList{p.cdFilial, p.nrPedidoCol, p.cdForneced, p.cdRegiao},
                         sup::LocateOption::CaseInsensitive);
}

// Comes last in the sequence: it searches the items that are loaded at that moment, so the order
// and its items must be in place.
void TfrmCtrlPedColeta::posicionaItem(const QString &cdProduto, const QString &cdMarca)
{
    if (!cdsItemPedCol->active())
        return;
    SemAtualizar sem({cdsItemPedCol});
    cdsItemPedCol->locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{cdProduto, cdMarca},
                          sup::LocateOption::CaseInsensitive);
}

} // namespace Cli_sup03600
