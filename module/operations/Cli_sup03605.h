#pragma once
// Unit Cli_sup03605: expiry dialog `TfrmDtExpiracao` ("Informe Nova Data de Expiração",
// "SUP03605"), one instance at a time, shown modally and freed on close.
//
// The user gives the new expiry of the orders returned to "Não Recebido" (a date and a time) and
// whether the suppliers are told through the server's SMTP. Confirm checks the date and the time
// (Vd_Hora) and keeps the dialog open on an error, with the focus on the control to correct.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class QCheckBox;

namespace sup {
class MaskEdit;
class TDateEditPlus;
} // namespace sup

class SUP036_EXPORT TfrmDtExpiracao : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmDtExpiracao(QWidget *parent = nullptr);

    sup::TDateEditPlus *depExpiracao;
    sup::MaskEdit *medHora;
    QCheckBox *chbSMTP;
    bool boConfirmado = false;

    // The time check of the confirm button: a date when the time needs one, the time normalised
    // into medHora ("hh:nn", a blank time " 0:00"), and an expiry not earlier than now.
    void Vd_Hora();

protected:
    void FormCreate() override;
    void FormClose(sup::CloseAction &action) override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;

private:
    void depExpiracaoExit();
};

namespace Cli_sup03605 {

SUP036_EXPORT extern TfrmDtExpiracao *frmDtExpiracao;

// What the action reads from the dialog once it has closed; kept until the next opening.
struct DadosExpiracao
{
    QString data; // the date edit's text, "" when nothing typed
    QString hora; // medHora's text
    bool smtp = false;
    bool confirmado = false;
};
SUP036_EXPORT const DadosExpiracao &dadosExpiracao();

// Hourglass; creates the dialog when it does not exist; shows it modally; the values it closed
// with.
SUP036_EXPORT const DadosExpiracao &CriaDtExpiracao();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03605
