#include "control/Cli_sup03600.h"

#include "shell/hostwindow.h"

#include <QPointer>

namespace Cli_sup03600 {

TfrmCtrlPedColeta *frmCtrlPedColeta = nullptr;
bool boStCriado = false;
bool boCtrlAftScroll = false;
bool boPrimVez = false;

namespace {

// Alternates the marker-title click between unmark all and mark all; private to the unit.
bool boMarcaTodos = false;

void initialization()
{
    boStCriado = false;
    boCtrlAftScroll = true;
}

const sup036::UnitFlag kFlags[] = {
    {"boStCriado", &boStCriado},
    {"boCtrlAftScroll", &boCtrlAftScroll},
    {"boPrimVez", &boPrimVez},
    {"boMarcaTodos", &boMarcaTodos},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03600",
    &initialization,
    nullptr,
    kFlags,
};

TfrmCtrlPedColeta::TfrmCtrlPedColeta(QWidget *parent) : sup::TfrmPadraoSimples(parent)
{
    setObjectName(QStringLiteral("frmCtrlPedColeta"));
    setWindowTitle(QStringLiteral("Controle de Pedido de Coleta Via Internet"));
    setScreenCode(QStringLiteral("SUP03600"));
}

TfrmCtrlPedColeta::~TfrmCtrlPedColeta()
{
    if (frmCtrlPedColeta == this) {
        frmCtrlPedColeta = nullptr;
        boStCriado = false;
    }
}

void TfrmCtrlPedColeta::FormClose(sup::CloseAction &action)
{
    sup::TfrmPadraoSimples::FormClose(action);
    boStCriado = false;
}

void CriaCtrlPedColeta()
{
    sup::Hourglass hourglass;
    if (!boStCriado) {
        // A failure while the screen is built reaches the caller and leaves the flag false.
        frmCtrlPedColeta = sup::createForm<TfrmCtrlPedColeta>();
        boStCriado = true;
    }
    if (QMdiArea *area = sup036::MainMdiArea())
        frmCtrlPedColeta->showMdiChild(area);
    else
        frmCtrlPedColeta->showNonModal();
    frmCtrlPedColeta->setWindowStateNormal();
}

} // namespace Cli_sup03600
