#pragma once
// Unit Cli_sup03602: unit-price dialog `TfrmPrecoUnit` ("Alteração no Preço Unitário",
// "SUP03602"); no created flag: the instance variable being set is the flag.
//
// The buyer types the negotiated unit price of the equalization's selected cell and justifies it
// (Cli_sup03604). The dialog only answers what was confirmed: the opener passes the cell's
// starting price and the key typed on the grid, and applies the answer itself
// (core/alteracaopreco.h). The dialog is a child of the equalization screen, hidden on close and
// reused by the next change; the screen's close frees it (LiberaPrecoUnit).
#include "core/alteracaopreco.h"
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <optional>

namespace sup {
class TNumberEdit;
}

class SUP036_EXPORT TfrmPrecoUnit : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmPrecoUnit(QWidget &tela);
    ~TfrmPrecoUnit() override;

    sup::TNumberEdit *nedPrecoUnit;
    // The cell's price when the dialog was loaded.
    double precoInicial = 0;

    // Loads the dialog for a cell: its starting price all selected, or the key typed on the grid
    // (not null) as the first character of the new price.
    void AtualizaItemCole(double preco, QChar tecla);
    // An empty price stops the confirmation (Pre_N_Inf) with the focus on the edit.
    void Vd_PrecoUnit();
    // What the last opening ended with: the price and justification confirmed, none when the
    // price or its justification was cancelled.
    const std::optional<Cli_sup03601::PrecoConfirmado> &resultado() const { return m_resultado; }

protected:
    void FormShow() override;
    void FormClose(sup::CloseAction &action) override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    std::optional<Cli_sup03601::PrecoConfirmado> m_resultado;
    // The typed key stays the edit's text when the edit takes the focus, the cursor after it.
    bool m_cursorNoFim = false;
    QString m_digitado;
};

namespace Cli_sup03602 {

SUP036_EXPORT extern TfrmPrecoUnit *frmPrecoUnit;

// Shows the dialog modally over the screen for a cell whose price is preco, created on first use
// and loaded (AtualizaItemCole) every time; tecla is the key typed on the grid, null for a double
// click. The confirmed price and justification, none when cancelled.
SUP036_EXPORT std::optional<Cli_sup03601::PrecoConfirmado> CriaPrecoUnit(QWidget &tela, double preco,
                                                                         QChar tecla = QChar());
// Frees the dialog if it exists.
SUP036_EXPORT void LiberaPrecoUnit();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03602
