// The equalization screen's remaining actions: the host's search screen over the analysis grid,
// cancelling every pending price change, printing the marked orders through the internet order
// report, and the close that hides the screen for the next opening.
#include "core/nucleo.h"
#include "equalization/Cli_sup03601.h"
#include "equalization/Cli_sup03602.h"
#include "framework/kavrel.h"
#include "framework/messages.h"
#include "framework/pesquisagrade.h"
#include "framework/progressanimation.h"
#include "net/checkresult.h"
#include "reports/Cli_sup03606.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "wire/catalog.h"

#include <QScopeGuard>
#include <exception>

namespace Cli_sup03601 {

void TfrmEqualizacaoForn::sbtProcurarClick()
{
    sup::LoadBPL(sup::kTelaPesquisaGrade,
                 {QStringLiteral("P"), qint64(reinterpret_cast<quintptr>(degAnalise)), -1, true});
}

void TfrmEqualizacaoForn::sbtCancelarClick()
{
    // Not the base screen's cancel: that ends a modal screen, and this one stays open with the
    // analysis as it was loaded (or last confirmed).
    if (msgMensagensPadroes->ShowMsg(QStringLiteral("Canc"), sup::DialogType::Confirmation,
                                     sup::DialogButton::Yes | sup::DialogButton::No) != sup::ModalResult::Yes)
        return;
    update();
    for (sup::ClientDataSet *ds : {cdsAltAnalise, cdsStringList}) {
        ds->cancel();
        if (ds->active())
            ds->cancelUpdates();
    }
    stlCotacao = stlOldCotacao;
    OrdenaCotacao(stlCotacao);
    // The cells' figures and colours come from the tables: read them again from the rows as they
    // were, in the order of the load.
    if (cdsStringList->active()) {
        const QString indice = cdsStringList->indexFieldNames();
        cdsStringList->setIndexFieldNames(QStringLiteral("COCPRODUTO;COCFORNECED;COCREGIAO;TIPO"));
        try {
            tabelas.carrega(*cdsStringList, sup::session().maxLinhasEqualizacao);
        } catch (const MuitosRegistros &) {
            // Told when the analysis was loaded; the same rows are kept.
        }
        cdsStringList->setIndexFieldNames(indice);
    }
    // The grid is rebuilt with the cursor where the buyer left it; the history, when shown, is
    // read once for it, since its current price came back.
    const int col = degAnalise->col(), row = degAnalise->row();
    {
        m_historicoSuspenso = true;
        const auto retoma = qScopeGuard([this] { m_historicoSuspenso = false; });
        ActiveDecision(false);
        ActiveDecision(true);
        if (col >= 0)
            degAnalise->GotoCell(col, row);
    }
    degAnalise->viewport()->update();
    BarraFerramenta();
    if (!panVisual->isHidden())
        Historico();
    if (!panGrafico->isHidden())
        Grafico();
}

void TfrmEqualizacaoForn::sbtImprimirClick()
{
    // Printing and pending price changes exclude each other.
    auto *ctrl = sup036::nucleoPrincipal();
    if (!ctrl || (cdsAltAnalise->active() && cdsAltAnalise->changeCount() > 0))
        return;
    QString lista;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo);
        lista = sup::CheckResultServ(
                    ctrl->netControlPedColInt.call(
                        QStringLiteral("GetListaPed"),
                        sup::callArgs(u"GetListaPed", {sup::Variant(ctrl->cdsPedColeta->data())})),
                    true, 10)
                    .toString();
    }
    std::exception_ptr falhaRelatorio;
    try {
        Cli_sup03606::CriaPedColInt(lista);
    } catch (...) {
        falhaRelatorio = std::current_exception();
    }
    // The server drops the list once the report has closed, however it went.
    try {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        const sup::Variant r = ctrl->netControlPedColInt.call(QStringLiteral("DeleteLista"),
                                                              sup::callArgs(u"DeleteLista", {lista}));
        if (sup::isServerErrorResult(r))
            sup::CheckResultServ(r, true, 0);
    } catch (...) {
        // The report's failure is the one to tell; a list left behind goes with the server's
        // daily clean-up.
        if (!falhaRelatorio)
            throw;
    }
    if (falhaRelatorio)
        std::rethrow_exception(falhaRelatorio);
}

void TfrmEqualizacaoForn::FormCloseQuery(bool &canClose)
{
    sup::TfrmPadraoSimples::FormCloseQuery(canClose);
    // The close drops the pending price changes with the analysis: only when the buyer says so.
    if (canClose && cdsAltAnalise->active() && cdsAltAnalise->changeCount() > 0)
        canClose =
            msgPadrao->ShowMsg(QStringLiteral("Descarta_Alt"), sup::DialogType::Confirmation,
                               sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

void TfrmEqualizacaoForn::FormClose(sup::CloseAction &action)
{
    sup::TfrmPadraoSimples::FormClose(action);
    // Hidden, not freed: the next opening reuses the screen.
    action = sup::CloseAction::Hide;
    ActiveDecision(false);
    for (sup::ClientDataSet *ds : {cdsAltAnalise, cdsAuxiliar, cdsStringList})
        ds->close();
    stlCotacao.clear();
    stlOldCotacao.clear();
    LimpaGlobal();
    Cli_sup03602::LiberaPrecoUnit();
    // The main screen reads its items from the server again.
    if (auto *ctrl = sup036::nucleoPrincipal())
        ctrl->vCacheItens.clear();
}

} // namespace Cli_sup03601
