// The equalization's confirmation (sbtConfirmarClick): the price changes sent to the server, the
// suppliers told by e-mail of the prices before and after the negotiation (ConfirEmail) through the
// branch's SMTP server or the workstation's simple mail, the failures listed and handed to the
// server, and the analysis read again. The notice's rules and run are the core's
// (core/avisoalteracao.h).
#include "core/nucleo.h"
#include "equalization/Cli_sup03601.h"

#include "core/avisoalteracao.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/kavrel.h"
#include "framework/mailservices.h"
#include "framework/messages.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "mail/smtpclient.h"
#include "net/checkresult.h"
#include "operations/Cli_sup03603.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "wire/catalog.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QScopeGuard>
#include <stdexcept>
#include <thread>

namespace Cli_sup03601 {

namespace {

bool pergunta(const QString &texto)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, texto,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

// Splits a list at semicolons and commas alike, trims each piece and drops the blank ones: "a; ,b"
// gives "a" and "b". An empty list gives no recipients, which is normal for the copies.
QStringList enderecos(const QString &lista)
{
    QStringList out;
    for (const QString &a : lista.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (const QString t = a.trimmed(); !t.isEmpty())
            out << t;
    return out;
}

// A query without rows gives the same empty string as a blank column, so callers need only one
// test for a missing value.
QString campo(const sup::TADOIBQuery &q, const char *nome)
{
    return q.IsEmpty() ? QString() : q.FieldByName(QString::fromLatin1(nome)).asString().trimmed();
}

// One message through the branch's server and account; raises when it did not go out.
void enviaSmtp(const MensagemSmtp &m)
{
    sup::mail::SmtpSettings s;
    s.server = QStringLiteral("%1:%2").arg(m.host).arg(m.porta);
    s.user = m.usuario;
    s.password = sup::Uncripto(m.senhaCifrada, sup::CriptoSenhaEmail);
    sup::mail::MailMessage msg;
    msg.from = m.remetente;
    msg.to = enderecos(m.destinatario);
    msg.cc = enderecos(m.copias);
    msg.subject = m.assunto;
    msg.body = m.corpo;
    // The conversation runs beside the screen, which keeps painting and its animation moving
    // while the user's input waits.
    const sup::mail::SmtpClient cliente(s);
    s.password.fill(QLatin1Char('\0'));
    sup::mail::SendResult r;
    QEventLoop espera;
    // The thread works on cliente, msg and r by reference, so all three must outlive it; the join
    // below sees to that. The quit is queued because it comes from another thread and the loop
    // belongs to this one. Being queued, it isn't lost when the send ends before exec has started:
    // it waits for the loop.
    std::thread conversa([&] {
        r = cliente.send(msg);
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // Joining before r is read guarantees that the thread has finished writing it.
    conversa.join();
    if (!r.ok())
        throw std::runtime_error(r.error.toStdString());
}

// Unlike enviaSmtp, which raises, this one passes SendMail's result code back and leaves its
// meaning to the caller.
unsigned enviaSimples(const QString &assunto, const QString &corpo, const QString &destinatario,
                      const QString &copias)
{
    return sup::SendMail(assunto, corpo, destinatario, copias, QString(), QString(), QStringLiteral(";"),
                         Cli_sup03600::kOpcoesSendMail);
}

} // namespace

// Prepares what the confirmation uses: messages, the two lists and the three queries, all children
// of the screen and freed with it. The queries only get their SQL here; ConfirEmail fills the
// parameters and opens them.
void TfrmEqualizacaoForn::criaConfirmacao()
{
    for (const auto &[chave, texto] : mensagensConfirmacao())
        msgPadrao->add(chave, texto);
    cdsFornEmail = new sup::ClientDataSet(this);
    cdsFornEmail->setObjectName(QStringLiteral("cdsFornEmail"));
    defineCdsFornEmail(*cdsFornEmail);
    cdsErroEmailForn = new sup::ClientDataSet(this);
    cdsErroEmailForn->setObjectName(QStringLiteral("cdsErroEmailForn"));
    Cli_sup03600::defineCdsErroEmailForn(*cdsErroEmailForn);
    // The error dialog of origin "2" shows this list while the screen exists.
    Cli_sup03603::cdsErroEmailFornEqualizacao = cdsErroEmailForn;
    // The captured pointer is only compared, never followed, since the list is already being
    // destroyed. The comparison keeps a list registered later by another screen from being
    // cleared.
    connect(cdsErroEmailForn, &QObject::destroyed, [lista = cdsErroEmailForn] {
        if (Cli_sup03603::cdsErroEmailFornEqualizacao == lista)
            Cli_sup03603::cdsErroEmailFornEqualizacao = nullptr;
    });

    const auto consulta = [this](const char *nome, const char *sql) {
        auto *q = new sup::TADOIBQuery(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->SQL = QString::fromLatin1(sql);
        return q;
    };
    qryOperador = consulta("qryOperador",
                           "SELECT DSEMAILOPER, CDSENEMAILOP FROM OPERADOR WHERE CDOPERADOR = :P_CDOPERADOR");
    qryFilial = consulta("qryFilial", "SELECT DSEMAILFILI, CDSENHEMAILF, DSSMTPEMAILF FROM ENDEFILI WHERE "
                                      "CDFILIAL = :P_CDFILIAL AND IDTPENDEFILI = 'P'");
    qryFornecedor = consulta("qryFornecedor", "SELECT NMFANTFORN, DSEMAILCOT, DSMAILCOTCOP, IDUTILZIPAF FROM "
                                              "FORNECEDOR WHERE CDFORNECED = :P_CDFORNECED");
}

// Runs in three stages: pending prices go to the server, the buyer is asked about the e-mails, and
// the analysis is loaded again. The last stage runs whether or not there was anything to send,
// unless an exception ends the handler first.
void TfrmEqualizacaoForn::sbtConfirmarClick()
{
    auto *ctrl = sup036::nucleoPrincipal();
    if (!ctrl)
        return;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando,
                              msgPadrao->Msg(QStringLiteral("Atualiza")));
        // A row still being edited is posted first so that its change is part of the count tested
        // next.
        if (cdsAltAnalise->state() == sup::DataSetState::Edit ||
            cdsAltAnalise->state() == sup::DataSetState::Insert)
            cdsAltAnalise->post();
        // cdsAltAnalise only decides whether there is something to send; the rows that travel are
        // the delta of cdsStringList. Both logs are merged after the answer has been checked and
        // read, so an exception before that leaves the changes pending for another confirmation.
        if (cdsAltAnalise->changeCount() > 0) {
            const sup::Variant r = sup::CheckResultServ(
                ctrl->netControlPedColInt.call(
                    QStringLiteral("SetAltAnalise"),
                    sup::callArgs(u"SetAltAnalise", {sup::Variant(cdsStringList->delta()), sup::Operador(),
                                                     msgPadrao->Msg(QStringLiteral("AlteracaoPrec"))})),
                true, 0);
            carregaFornEmail(*cdsFornEmail, r.toPacket());
            cdsAltAnalise->mergeChangeLog();
            // The server holds these prices now: a later confirmation sends only what comes after,
            // also when the notice below ends before the analysis is read again.
            cdsStringList->mergeChangeLog();
        }
        BarraFerramenta();
    }
    if (pergunta(msgPadrao->Msg(QStringLiteral("CONF_ENVIO")))) {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando,
                              msgPadrao->Msg(QStringLiteral("Enviando_Email")));
        ConfirEmail();
    }
    // Read again from the server with the cursor kept on the buyer's cell (found by its values:
    // the grid is rebuilt), whose history, when shown, is read once for it.
    const int col = degAnalise->col(), row = degAnalise->row();
    // The five values are taken before the reload, because column and row numbers may mean other
    // cells afterwards. Values 0, 1 and 4 find the column again, 2 and 3 the row. Without a
    // selected cell the list stays empty and the cursor isn't moved.
    const QStringList celula = col >= 0 && row >= 0 ? CalcIndexVA(col, row) : QStringList();
    boAtualiza = true;
    {
        m_historicoSuspenso = true;
        // The guard resets the flag even if the reload raises; otherwise the history would stay
        // suspended for later cell changes.
        const auto retoma = qScopeGuard([this] { m_historicoSuspenso = false; });
        PreencheAltCotacao(true);
        if (celula.size() == 5) {
            const int c = desAnalise->columnAt({celula[0], celula[1], celula[4]});
            const int r = desAnalise->rowAt({celula[2], celula[3]});
            if (c >= 0 && r >= 0)
                degAnalise->GotoCell(c, r);
        }
    }
    if (!panVisual->isHidden())
        Historico();
    if (!panGrafico->isHidden())
        Grafico();
}

// Gathers the operator's and the branch's mail data, wraps both ways of sending in callbacks and
// lets confirEmailAlteracao go through the suppliers. Afterwards it shows the failures and hands
// them over to the server.
void TfrmEqualizacaoForn::ConfirEmail()
{
    auto *ctrl = sup036::nucleoPrincipal();
    if (!ctrl)
        return;
    // The failed e-mails go to the server whatever ended the notice.
    const auto entrega = [this, ctrl] {
        if (!ctrl->cdsErroEnvioEmail->active() || ctrl->cdsErroEnvioEmail->isEmpty())
            return;
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        Cli_sup03600::entregaErroEnvioEmail(*ctrl);
    };
    const TextoChave msg = [this](const QString &k) { return msgPadrao->Msg(k); };
    try {
        Cli_sup03600::limpaFalhasEmail(*cdsErroEmailForn, *ctrl->cdsErroEnvioEmail);
        if (!cdsFornEmail->active() || cdsFornEmail->isEmpty())
            return entrega();
        EnvioAlteracao envio;
        // Asked once, before the run: the answer holds for all suppliers of this notice.
        envio.smtp = pergunta(msgPadrao->Msg(QStringLiteral("Utiliza_SMTP")));
        qryOperador->Close();
        qryOperador->ParamByName(QStringLiteral("P_CDOPERADOR")).setAsString(sup::Operador());
        qryOperador->Open();
        qryFilial->Close();
        qryFilial->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(sup::FiliProc());
        qryFilial->Open();
        envio.dsEmailOper = campo(*qryOperador, "DSEMAILOPER");
        envio.dsEmailFili = campo(*qryFilial, "DSEMAILFILI");
        envio.cdSenhaEmailF = campo(*qryFilial, "CDSENHEMAILF");
        envio.dsSmtpEmailF = campo(*qryFilial, "DSSMTPEMAILF");
        // Called with a supplier's code during the run; the query is closed and opened again each
        // time, so that it reads the row of that supplier and not the previous one.
        envio.fornecedor = [this](const QString &cdForneced) {
            qryFornecedor->Close();
            qryFornecedor->ParamByName(QStringLiteral("P_CDFORNECED")).setAsString(cdForneced);
            qryFornecedor->Open();
            return FornecedorAviso{campo(*qryFornecedor, "DSEMAILCOT"),
                                   campo(*qryFornecedor, "DSMAILCOTCOP")};
        };
        // The addresses are stored before the send, so they are still at hand when it raises.
        envio.enviaSmtp = [this](const MensagemSmtp &m) {
            sEmailFornecedor = m.destinatario;
            sEmailCopia = m.copias;
            enviaSmtp(m);
        };
        envio.enviaSimples = [this](const QString &assunto, const QString &corpo, const QString &destinatario,
                                    const QString &copias) {
            sEmailFornecedor = destinatario;
            sEmailCopia = copias;
            return enviaSimples(assunto, corpo, destinatario, copias);
        };
        const QString fim = confirEmailAlteracao(*cdsFornEmail, *ctrl->cdsPedColeta, *cdsErroEmailForn,
                                                 *ctrl->cdsErroEnvioEmail, envio, msg);
        if (!fim.isEmpty())
            sup::MensErro(fim, true);
        if (!cdsErroEmailForn->isEmpty()) {
            // sbtConfirmarClick still has its animation on screen here; it is ended before the
            // dialog waits for the buyer.
            sup::DeactiveShowAvi();
            Cli_sup03603::CriaErroEmailForn(QStringLiteral("2"));
        }
    } catch (...) {
        entrega();
        throw;
    }
    // Outside the try, so an exception from this call doesn't reach the handler above and start a
    // second delivery.
    entrega();
}

} // namespace Cli_sup03601
