#pragma once
// Unit Cli_sup03614: the e-mail outbox `TfrmCaixaSaidaEmail` ("Caixa de Saída de E-mails",
// "SUP03614"), opened from the main screen's Operações menu, a new instance at every call, shown
// modally and freed on close.
//
// It lists the supplier notices that failed (kept on the server by ErroEnvioEmail) of the
// operator's central branch, filtered by period, supplier and state, sends the current one again
// through the server's SMTP or the workstation's simple mail (the same channels and texts as the
// senders of the main and equalization screens) and marks one resolved.
#include "framework/padraogrid.h"
#include "shell/export.h"

namespace sup {
class ClientDataSet;
class TDateEditPlus;
class TMessages;
} // namespace sup
namespace Cli_sup03600 {
class NucleoCtrlPedColeta;
}
class QComboBox;
class QLineEdit;

class SUP036_EXPORT TfrmCaixaSaidaEmail : public sup::TfrmPadraoGrid
{
    Q_OBJECT
public:
    explicit TfrmCaixaSaidaEmail(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent = nullptr);

    sup::ClientDataSet *cdsCaixaSaida = nullptr;
    sup::TMessages *msgPadrao = nullptr;
    QFrame *panFiltro = nullptr;
    sup::TDateEditPlus *depDataIni = nullptr, *depDataFin = nullptr;
    QLineEdit *edtCdForneced = nullptr;
    QComboBox *cbbSituacao = nullptr; // Pendentes, Reenviados, Resolvidos, Todos
    sup::SpeedButton *sbtReenviar = nullptr, *sbtResolvido = nullptr;
    QAction *mnuReenviar = nullptr, *mnuResolvido = nullptr;

    // GetErroEnvioEmail with the filters into cdsCaixaSaida behind the progress animation; the
    // notice that was current stays current when it is still listed.
    void carrega();

protected:
    void FormActivate() override;
    void sbtVerificarClick() override;
    void dtsPadraoStateChange() override;
    void sbtReenviarClick();
    void sbtResolvidoClick();

private:
    // False, after its warning, when there is no current notice or it is not pending.
    bool Vd_Pendente();
    // The simple-mail resend of the current notice: its result code's text, empty when sent.
    QString reenviaSimples();
    void formataCampos();

    Cli_sup03600::NucleoCtrlPedColeta &m_nucleo;
    bool m_primeiraAtivacao = true;
};

namespace Cli_sup03614 {

SUP036_EXPORT extern TfrmCaixaSaidaEmail *frmCaixaSaidaEmail;

// Hourglass; a new outbox over the main screen's connection, its list loaded on activation,
// shown modally.
SUP036_EXPORT void CriaCaixaSaidaEmail(Cli_sup03600::NucleoCtrlPedColeta &nucleo);

// The texts of the state letters ("P" Pendente, "E" Reenviado, "R" Resolvido) and of the origin
// letters ("R" Retorno para "Não Recebido", "A" Alteração de preço).
SUP036_EXPORT QString textoSituacao(const QString &letra);
SUP036_EXPORT QString textoOrigem(const QString &letra);

} // namespace Cli_sup03614
