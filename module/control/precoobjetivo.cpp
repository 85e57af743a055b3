// The main screen's opening of the target prices: the marked orders, the two questions and the
// dialog (targetprice/Cli_sup03609.h) over the screen's core.
#include "control/Cli_sup03600.h"

#include "framework/handlers.h"
#include "framework/messages.h"
#include "framework/prompts.h"
#include "targetprice/Cli_sup03609.h"

#include <QToolButton>

namespace Cli_sup03600 {

namespace {

bool pergunta(const QString &t)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, t,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

} // namespace

void TfrmCtrlPedColeta::ligaPrecoObjetivo()
{
    sup::connectHandler(sbtPrecoObjetivo, &QToolButton::clicked, this, [this] { sbtPrecoObjetivClick(); });
}

void TfrmCtrlPedColeta::sbtPrecoObjetivClick()
{
    // A bad date or a failed filter check ends the operation before the after-scroll flag is
    // touched, so nothing has to be restored.
    if (!depDataIni->CheckValidDate() || !depDataFin->CheckValidDate() || !Vd_Validacao())
        return;
    // Off because the locate below moves the cursor to a marked order, which would load its items.
    boCtrlAftScroll = false;
    try {
        if (!cdsPedColeta->active() || cdsPedColeta->isEmpty() ||
            !cdsPedColeta->locate(QStringLiteral("IDMARCADO"), sup::Variant(QStringLiteral("S")),
                                  sup::LocateOption::CaseInsensitive)) {
            sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("N_ha_PedCol")),
                                  sup::DialogButton::Ok);
        } else if (pergunta(TfrmPrecoObjetivo::textoConf())) {
            // Must be set before the dialog is created over the same core. Refusing this second
            // question does not cancel; it only gives "N".
            sConsideraMarca = pergunta(msgPadrao->Msg(QStringLiteral("Considera_Marca")))
                                  ? QStringLiteral("S")
                                  : QStringLiteral("N");
            Cli_sup03609::CriaPrecoObjetivo(nucleo);
        }
    } catch (...) {
        boCtrlAftScroll = true;
        cdsPedColetaAfterScroll();
        throw;
    }
    // The handler is called by hand because the move made by locate was ignored; without it the
    // item grid would keep the previous order's items. The exception path above does the same
    // before rethrowing.
    boCtrlAftScroll = true;
    cdsPedColetaAfterScroll();
}

} // namespace Cli_sup03600
