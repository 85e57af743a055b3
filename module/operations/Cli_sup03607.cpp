/*
 * Opens the inconsistency report screen and hands its reports the orders concerned.
 * CriaRelInconsistencia reuses the single instance or creates it, going by boCriado and
 * frmRelInconsistencia together; FormClose clears both, so the next call builds a new screen. The
 * order list is read from the main screen when a report asks for its query parameters, not when
 * the screen opens.
 */
#include "operations/Cli_sup03607.h"

#include "core/nucleo.h"
#include "framework/form.h"
#include "framework/kavrel.h"
#include "report/reportdesigner.h"
#include "report/reportparams.h"
#include "shell/principal.h"

#include <QPointer>

namespace Cli_sup03607 {

TfrmRelInconsistencia *frmRelInconsistencia = nullptr;

namespace {

// Created flag, private to the unit.
bool boCriado = false;

void initialization()
{
    boCriado = false;
}

const sup036::UnitFlag kFlags[] = {
    {"boCriado", &boCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03607",
    &initialization,
    nullptr,
    kFlags,
};

void CriaRelInconsistencia()
{
    sup::Hourglass ampulheta;
    if (!boCriado || !frmRelInconsistencia) {
        frmRelInconsistencia = sup::createForm<TfrmRelInconsistencia>();
        boCriado = true;
    }
    // f turns null by itself if the close deletes the form during showModal, hence the test before
    // the form is touched again.
    QPointer<TfrmRelInconsistencia> f = frmRelInconsistencia;
    f->showModal();
    if (f)
        f->setWindowStateNormal();
}

} // namespace Cli_sup03607

TfrmRelInconsistencia::TfrmRelInconsistencia(QWidget *parent) : sup::TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("frmRelInconsistencia"));
    setWindowTitle(QStringLiteral("Geração de Cotação - Relatório"));
    setScreenCode(QStringLiteral("SUP03607"));
    rpddPadrao->BeforeGetQueryParams = [this](sup::ReportParams &p) { rpddPadraoBeforeGetQueryParams(p); };
    loadReports(QStringLiteral("LIB036"));
}

void TfrmRelInconsistencia::rpddPadraoBeforeGetQueryParams(sup::ReportParams &p)
{
    const Cli_sup03600::NucleoCtrlPedColeta *principal = sup036::nucleoPrincipal();
    if (!principal || principal->sPedInconsistentes.isEmpty())
        return;
    if (sup::ExistParam(p, QStringLiteral("L_PEDIDO")))
        p.setValue(QStringLiteral("L_PEDIDO"), principal->sPedInconsistentes);
}

void TfrmRelInconsistencia::FormClose(sup::CloseAction &action)
{
    // Both are cleared before the base close runs, so a later call cannot pick up the closing
    // form.
    Cli_sup03607::boCriado = false;
    Cli_sup03607::frmRelInconsistencia = nullptr;
    sup::TfrmDadosGerRel::FormClose(action);
}
