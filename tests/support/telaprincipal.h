#pragma once
// The main screen as the module holds it once created: made, registered as the module's screen,
// shown and made the active window (the caller waits for it to be active).
#include "control/Cli_sup03600.h"
#include "framework/form.h"

#include <QApplication>

namespace telaprincipal {

inline Cli_sup03600::TfrmCtrlPedColeta *mostra()
{
    auto *tela = sup::createForm<Cli_sup03600::TfrmCtrlPedColeta>();
    Cli_sup03600::frmCtrlPedColeta = tela;
    Cli_sup03600::boStCriado = true;
    tela->show();
    QApplication::setActiveWindow(tela);
    return tela;
}

} // namespace telaprincipal
