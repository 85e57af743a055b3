#pragma once
// Unit Cli_sup03602: unit-price dialog `TfrmPrecoUnit` ("Alteração no Preço Unitário",
// "SUP03602"); no created flag: the instance variable being set is the flag.
//
// The buyer types the negotiated unit price of the equalization's selected cell and justifies it
// (Cli_sup03604); the prices go into the screen's datasets (UpDatePrecoUnit). The dialog is a
// child of the equalization screen, hidden on close and reused by the next change; the screen's
// close frees it (LiberaPrecoUnit). The confirm button's tag tells the caller the outcome: 99
// when a price other than the starting one was confirmed, 0 otherwise.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

namespace sup {
class TNumberEdit;
}
namespace Cli_sup03601 {
class TfrmEqualizacaoForn;
}

class SUP036_EXPORT TfrmPrecoUnit : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmPrecoUnit(Cli_sup03601::TfrmEqualizacaoForn &tela);
    ~TfrmPrecoUnit() override;

    static constexpr int kAlterado = 99;

    sup::TNumberEdit *nedPrecoUnit;
    // CONTA of the cell when the dialog was loaded; 0 until found.
    double precoInicial = 0;
    // The confirm button's tag: kAlterado or 0.
    int tagConfirma = 0;

    // Loads the dialog for the screen's selected cell: the starting price, or the key typed on
    // the grid (chKeyNum) as the first character of the new price.
    void AtualizaItemCole();
    // An empty price stops the confirmation (Pre_N_Inf) with the focus on the edit.
    void Vd_PrecoUnit();

protected:
    void FormShow() override;
    void FormClose(sup::CloseAction &action) override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    Cli_sup03601::TfrmEqualizacaoForn &m_tela;
    // The typed key stays the edit's text when the edit takes the focus, the cursor after it.
    bool m_cursorNoFim = false;
    QString m_digitado;
};

namespace Cli_sup03602 {

SUP036_EXPORT extern TfrmPrecoUnit *frmPrecoUnit;

// Shows the dialog modally for the screen's selected cell, created on first use and loaded
// (AtualizaItemCole) every time; true when a different price was confirmed.
SUP036_EXPORT bool CriaPrecoUnit(Cli_sup03601::TfrmEqualizacaoForn &tela);
// Frees the dialog if it exists.
SUP036_EXPORT void LiberaPrecoUnit();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03602
