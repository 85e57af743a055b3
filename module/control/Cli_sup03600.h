#pragma once
// Unit Cli_sup03600: the main screen `TfrmCtrlPedColeta` ("Controle de Pedido de Coleta Via
// Internet", code "SUP03600"), an MDI child of the host window, one instance at a time
// (boStCriado); its creator CriaCtrlPedColeta, which IniProc calls; and TKavrelError.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <stdexcept>

namespace Cli_sup03600 {

// The module's declared exception: a message text and nothing of its own. The module itself
// never raises it; it is exported for the host and the other modules.
class SUP036_EXPORT TKavrelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit TKavrelError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class SUP036_EXPORT TfrmCtrlPedColeta : public sup::TfrmPadraoSimples {
    Q_OBJECT
public:
    explicit TfrmCtrlPedColeta(QWidget *parent = nullptr);
    ~TfrmCtrlPedColeta() override;

protected:
    void FormClose(sup::CloseAction &action) override;
};

// Instance variable of the main screen; null while it does not exist.
SUP036_EXPORT extern TfrmCtrlPedColeta *frmCtrlPedColeta;
// Created flag: true while the main screen exists.
SUP036_EXPORT extern bool boStCriado;
// While false, moving through the order list loads no items.
SUP036_EXPORT extern bool boCtrlAftScroll;
// The main screen's first activation is still pending.
SUP036_EXPORT extern bool boPrimVez;

// Hourglass; creates the main screen once; shows it as an MDI child of the host window; window
// state normal (a minimized screen comes back and to the front).
SUP036_EXPORT void CriaCtrlPedColeta();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03600
