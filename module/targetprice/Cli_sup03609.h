#pragma once
// Unit Cli_sup03609: target-price screen `TfrmPrecoObjetivo` ("SUP03609"), one instance at a time,
// shown modally over the main screen. It lists the target prices of the main screen's marked
// orders per product (and brand), sends the buyer's changes (UpdItem), flags a row for
// negotiation through the item observation dialog and opens the automatic adjustment.
#include "framework/padraogrid.h"
#include "shell/export.h"
#include "shell/unit.h"

namespace sup {
class ClientDataSet;
class TMessages;
} // namespace sup
namespace Cli_sup03600 {
class NucleoCtrlPedColeta;
}

class SUP036_EXPORT TfrmPrecoObjetivo : public sup::TfrmPadraoGrid
{
    Q_OBJECT
public:
    explicit TfrmPrecoObjetivo(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent = nullptr);

    sup::ClientDataSet *cdsPrecoObjetivo = nullptr;
    sup::TMessages *msgPadrao = nullptr;
    sup::SpeedButton *sbtAutomatico = nullptr;
    QAction *mnuAltAut = nullptr;
    // Set by CriaPrecoObjetivo; a successful load clears it.
    bool boPrimeiraAtivacao = false;

    // GetPrecoObjetivo into cdsPrecoObjetivo behind the progress animation (the automatic
    // dialog reloads through it too).
    void carrega();
    // The text of the screen's CONF entry (the opener on the main screen asks it too).
    static QString textoConf();
    Cli_sup03600::NucleoCtrlPedColeta &nucleo() { return m_nucleo; }

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(sup::CloseAction &action) override;
    void FormDestroy() override;
    void sbtVerificarClick() override;
    void sbtConfirmarClick() override;
    void sbtCancelarClick() override;
    void sbtAlterarClick() override;
    void sbtAutomaticoClick();
    void dtsPadraoStateChange() override;
    void dbgPadraoDblClick() override;
    void dbgPadraoKeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void dbgPadraoDrawColumnCell(sup::DrawCellArgs &args) override;
    void dbgPadraoColEnter();

private:
    // A price posted and not confirmed, or a row being edited.
    bool alteracaoPendente() const;
    void Valida_Preco_Objetivo();
    void focaPreco();
    void alternaNegociacao();

    Cli_sup03600::NucleoCtrlPedColeta &m_nucleo;
};

namespace Cli_sup03609 {

SUP036_EXPORT extern TfrmPrecoObjetivo *frmPrecoObjetivo;
SUP036_EXPORT extern bool boIdCriado;

// Hourglass; creates the screen once; sets its first-activation flag; shows it modally.
SUP036_EXPORT void CriaPrecoObjetivo();
SUP036_EXPORT void CriaPrecoObjetivo(Cli_sup03600::NucleoCtrlPedColeta &nucleo);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03609
