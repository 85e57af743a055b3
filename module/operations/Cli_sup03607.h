#pragma once
// Unit Cli_sup03607: inconsistency report `TfrmRelInconsistencia` ("Geração de Cotação -
// Relatório", "SUP03607", report code "LIB036"), one instance at a time, shown modally after a
// quotation generation; its reports list the items that the orders of the run left out.
#include "framework/padraogrid.h"
#include "shell/export.h"
#include "shell/unit.h"

namespace sup {
class ReportParams;
}

class SUP036_EXPORT TfrmRelInconsistencia : public sup::TfrmDadosGerRel
{
    Q_OBJECT
public:
    explicit TfrmRelInconsistencia(QWidget *parent = nullptr);

    // L_PEDIDO takes the main screen's sPedInconsistentes when it is not empty and the report's
    // queries use it.
    void rpddPadraoBeforeGetQueryParams(sup::ReportParams &p);

protected:
    void FormClose(sup::CloseAction &action) override;
};

namespace Cli_sup03607 {

SUP036_EXPORT extern TfrmRelInconsistencia *frmRelInconsistencia;

// Hourglass; creates the screen when it does not exist; shows it modally; window state normal.
SUP036_EXPORT void CriaRelInconsistencia();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03607
