#pragma once
// Unit Cli_sup03612: item observation dialog `TfrmObservProd` ("Observação", "SUP03612"), a new
// instance at every call, shown modally and freed on close.
//
// The dialog shows the stored observation of the main screen's current item (GetObsItmPedCol,
// loaded on its first activation) and writes the buyer's answer into the main screen's
// observation record cdsObsItmPedCol: confirm sets the flag "S" (and the observation, when the
// buyer changed it), cancel leaves the flag empty; both set the record's done-marker (its tag)
// to 99, so that the caller sends the record. Closing through the window's close box leaves the
// marker at 0 and nothing is sent.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

class QPlainTextEdit;

namespace sup {
class ClientDataSet;
}
namespace Cli_sup03600 {
class NucleoCtrlPedColeta;
}

class SUP036_EXPORT TfrmObservProd : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    // The order, the item, the observation record, the brand (sMarcaObs) and the connection are
    // the core's.
    explicit TfrmObservProd(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent = nullptr);

    static constexpr int kTamanhoObservacao = 300;

    QPlainTextEdit *memObserv;
    // The stored observation as the server returns it.
    sup::ClientDataSet *cdsObsItmPedCol1;
    // The next activation loads the stored observation.
    bool boPrimeiraAtivacao = false;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // FormKeyDown and FormKeyPress; true when the key was taken.
    bool teclaDoForm(QKeyEvent *event);

    Cli_sup03600::NucleoCtrlPedColeta &m_nucleo;
    // The memo's text as last loaded, so that a reload never overwrites what the buyer typed.
    QString m_carregado;
};

namespace Cli_sup03612 {

SUP036_EXPORT extern TfrmObservProd *frmObservProd;

// A new dialog over the main screen's core, shown modally; returns when it has closed.
SUP036_EXPORT void CriaObservProd();
SUP036_EXPORT void CriaObservProd(Cli_sup03600::NucleoCtrlPedColeta &nucleo);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03612
