#pragma once
// Unit Cli_sup03603: e-mail failure dialog `TfrmErroEmailForn` ("Erro", "SUP03603"), a new
// instance at every call, shown modally and freed on close.
//
// It lists the suppliers whose message did not go out, with the failure text of each: the main
// screen's failure list (origin "1") or the equalization screen's (origin "2").
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class QKeyEvent;
class QPushButton;

namespace sup {
class ClientDataSet;
class DataSource;
class DBGrid;
} // namespace sup

class SUP036_EXPORT TfrmErroEmailForn : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmErroEmailForn(QWidget *parent = nullptr);

    static constexpr int kHelpContext = 12801716;

    QLabel *imgErro;
    QLabel *lblErro;
    sup::DBGrid *dbgPadrao;
    sup::DataSource *dtsErro;
    QPushButton *btnOk;

protected:
    // Enter anywhere in the dialog (the grid passes it on) presses the default button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The current row's supplier and whole failure text, tab-separated, to the clipboard.
    void copiaLinha();
};

namespace Cli_sup03603 {

SUP036_EXPORT extern TfrmErroEmailForn *frmErroEmailForn;

// The equalization screen's failure list, which origin "2" shows; set by that screen.
SUP036_EXPORT extern sup::ClientDataSet *cdsErroEmailFornEqualizacao;

// A new dialog over the failure list of the origin ("1" the main screen's, "2" the
// equalization screen's), its label the text of Oper_bloq, shown modally.
SUP036_EXPORT void CriaErroEmailForn(const QString &origem);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03603
