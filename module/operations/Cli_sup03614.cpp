/*
 * Shows the e-mail notices that could not be delivered to suppliers and lets the operator resend
 * them or mark them as resolved. carrega is the centre: it reads the filters, fetches the rows
 * over the main screen's connection, formats them and puts the cursor back; the first activation,
 * the check button, Enter in a filter and both actions end in it. Both actions pass through
 * Vd_Pendente first, so only a pending notice goes on. A resend is done either by the server,
 * which records the attempt itself, or by the local mail program through reenviaSimples, after
 * which the screen reports the result to the server.
 */
#include "operations/Cli_sup03614.h"

#include "core/email.h"
#include "core/mensagens.h"
#include "core/nucleo.h"
#include "data/clientdataset.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/mailservices.h"
#include "framework/messages.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "net/checkresult.h"
#include "shell/hostwindow.h"
#include "wire/catalog.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace Cli_sup03614 {

TfrmCaixaSaidaEmail *frmCaixaSaidaEmail = nullptr;

void CriaCaixaSaidaEmail(Cli_sup03600::NucleoCtrlPedColeta &nucleo)
{
    {
        // The hourglass covers only the creation; its block ends before showModal, which would
        // otherwise run under a busy cursor until the dialog closed.
        sup::Hourglass ampulheta;
        frmCaixaSaidaEmail = sup::createForm<TfrmCaixaSaidaEmail>(nucleo);
    }
    QPointer<TfrmCaixaSaidaEmail> f = frmCaixaSaidaEmail;
    f->showModal();
    // Freed by its close; the instance variable does not outlive it.
    frmCaixaSaidaEmail = nullptr;
}

// Display text for the state letter. An unknown letter is returned unchanged, so it stays visible
// in the grid.
QString textoSituacao(const QString &letra)
{
    if (letra == QLatin1String("P"))
        return QStringLiteral("Pendente");
    if (letra == QLatin1String("E"))
        return QStringLiteral("Reenviado");
    if (letra == QLatin1String("R"))
        return QStringLiteral("Resolvido");
    return letra;
}

// Display text for the notice's origin. "R" here means a return to "Não Recebido", not "Resolvido"
// as in textoSituacao, so the two functions can't be swapped.
QString textoOrigem(const QString &letra)
{
    if (letra == QLatin1String("R"))
        return QStringLiteral("Retorno para \"Não Recebido\"");
    if (letra == QLatin1String("A"))
        return QStringLiteral("Alteração de preço");
    return letra;
}

} // namespace Cli_sup03614

namespace {

QString campo(const sup::ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// The server's keys (ERRO_DADOS_...) and the simple-mail codes read as the main screen's texts.
QString traduz(const QString &texto)
{
    // A text that is not a known key passes through as it is, so a plain sentence from the server
    // is still shown.
    return Cli_sup03600::existeMensagem(texto) ? Cli_sup03600::textoMensagem(texto) : texto;
}

} // namespace

TfrmCaixaSaidaEmail::TfrmCaixaSaidaEmail(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent)
    : sup::TfrmPadraoGrid(parent), m_nucleo(nucleo)
{
    setObjectName(QStringLiteral("frmCaixaSaidaEmail"));
    setWindowTitle(QStringLiteral("Caixa de Saída de E-mails"));
    setScreenCode(QStringLiteral("SUP03614"));
    resize(900, 480);
    msgPadrao = new sup::TMessages(
        {{"GetErroEnvioEmail", "Recebendo a caixa de saída de e-mails do servidor..."},
         {"N_ha_Notif", "Não há notificação selecionada."},
         {"Nao_Pendente", "Somente notificações pendentes podem ser reenviadas ou marcadas como resolvidas."},
         {"Periodo_Inv", "A data inicial deve ser anterior ou igual à data final."},
         {"Utiliza_SMTP", "Deseja utilizar SMTP da filial para reenviar o e-mail?"},
         {"Reenviando", "Reenviando e-mail ao fornecedor..."},
         {"Reenviado", "E-mail reenviado ao fornecedor."},
         {"Falha_Reenvio", "O e-mail não pôde ser reenviado: "},
         {"Conf_Resolvido", "Marcar a notificação como resolvida? Ela não será mais reenviada."}},
        this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));

    // Filters over the grid: period of the failure, supplier code, state.
    panFiltro = new QFrame(panClient);
    panFiltro->setObjectName(QStringLiteral("panFiltro"));
    auto *fl = new QHBoxLayout(panFiltro);
    fl->setContentsMargins(4, 4, 4, 4);
    // Adds the label and its field to the layout together, so the order of the calls below is the
    // order on screen. The buddy link makes the "&" letter of the caption move the focus to the
    // field.
    const auto rotulo = [this, fl](const char *texto, QWidget *para) {
        auto *l = new QLabel(QString::fromUtf8(texto), panFiltro);
        l->setBuddy(para);
        fl->addWidget(l);
        fl->addWidget(para);
    };
    depDataIni = new sup::TDateEditPlus(panFiltro);
    depDataIni->setObjectName(QStringLiteral("depDataIni"));
    depDataFin = new sup::TDateEditPlus(panFiltro);
    depDataFin->setObjectName(QStringLiteral("depDataFin"));
    const QDate hoje = QDate::currentDate();
    // The default period is the last 30 days up to today: opened on 31 March, it starts on 1
    // March.
    depDataIni->SetDate(sup::DateTime::fromQDate(hoje.addDays(-30)));
    depDataFin->SetDate(sup::DateTime::fromQDate(hoje));
    edtCdForneced = new QLineEdit(panFiltro);
    edtCdForneced->setObjectName(QStringLiteral("edtCdForneced"));
    edtCdForneced->setMaxLength(21);
    cbbSituacao = new QComboBox(panFiltro);
    cbbSituacao->setObjectName(QStringLiteral("cbbSituacao"));
    // The item's data letter, not its caption, goes to the server in carrega. Being first,
    // "Pendentes" is the initial choice, so the dialog opens on the notices that can still be
    // acted on.
    cbbSituacao->addItem(QStringLiteral("Pendentes"), QStringLiteral("P"));
    cbbSituacao->addItem(QStringLiteral("Reenviados"), QStringLiteral("E"));
    cbbSituacao->addItem(QStringLiteral("Resolvidos"), QStringLiteral("R"));
    cbbSituacao->addItem(QStringLiteral("Todos"), QStringLiteral("T"));
    rotulo("&De", depDataIni);
    rotulo("&Até", depDataFin);
    rotulo("&Fornecedor", edtCdForneced);
    rotulo("&Situação", cbbSituacao);
    fl->addStretch(1);
    // Position 0 places the filters above the grid. The cast is unchecked and needs panClient to
    // have a box layout.
    static_cast<QBoxLayout *>(panClient->layout())->insertWidget(0, panFiltro);
    // Enter in a filter loads the list, as Verificar does.
    for (QLineEdit *e :
         {static_cast<QLineEdit *>(depDataIni), static_cast<QLineEdit *>(depDataFin), edtCdForneced})
        sup::connectHandler(e, &QLineEdit::returnPressed, this, [this] { sbtVerificarClick(); });

    cdsCaixaSaida = new sup::ClientDataSet(this);
    cdsCaixaSaida->setObjectName(QStringLiteral("cdsCaixaSaida"));
    dtsPadrao->setDataSet(cdsCaixaSaida);
    dbgPadrao->setRowSelect(true);
    dbgPadrao->clearColumns();
    dbgPadrao->addColumn(QStringLiteral("DTERROEMAIL"), QStringLiteral("Data"), 115);
    dbgPadrao->addColumn(QStringLiteral("IDTIPOEMAILPCOL"), QStringLiteral("Origem"), 150);
    dbgPadrao->addColumn(QStringLiteral("NRPEDIDOCOL"), QStringLiteral("Pedido"), 75);
    dbgPadrao->addColumn(QStringLiteral("NMFANTFORN"), QStringLiteral("Fornecedor"), 140);
    dbgPadrao->addColumn(QStringLiteral("DSEMAILPEDCOL"), QStringLiteral("Endereços"), 160);
    dbgPadrao->addColumn(QStringLiteral("DSRETORNOEMAIL"), QStringLiteral("Falha"), 240);
    dbgPadrao->addColumn(QStringLiteral("IDSITUERROEMAIL"), QStringLiteral("Situação"), 75);
    dbgPadrao->addColumn(QStringLiteral("QTTENTATIVAS"), QStringLiteral("Tentativas"), 65);
    dbgPadrao->addColumn(QStringLiteral("DTULTTENTATIVA"), QStringLiteral("Última Tentativa"), 115);
    dbgPadrao->applyColumns();

    sbtReenviar = panBotoes->addButton("sbtReenviar", "Reenviar", QStyle::SP_ArrowForward,
                                       [this] { sbtReenviarClick(); });
    sbtResolvido = panBotoes->addButton("sbtResolvido", "Marcar como resolvido", QStyle::SP_DialogApplyButton,
                                        [this] { sbtResolvidoClick(); });
    mnuManutencao->addSeparator();
    mnuReenviar = sup::addButtonEntry(mnuManutencao, "mnuReenviar", QStringLiteral("&Reenviar"), sbtReenviar);
    mnuResolvido = sup::addButtonEntry(mnuManutencao, "mnuResolvido",
                                       QStringLiteral("Marcar como re&solvido"), sbtResolvido);
    // Sets the starting state once the buttons and menu entries exist; with no data loaded yet,
    // both actions begin disabled.
    dtsPadraoStateChange();
}

void TfrmCaixaSaidaEmail::FormActivate()
{
    sup::TfrmPadraoGrid::FormActivate();
    if (!m_primeiraAtivacao)
        return;
    // Cleared before the load, so that an activation arriving during it, or after it has failed,
    // does not start another one. Later loads are the user's choice.
    m_primeiraAtivacao = false;
    carrega();
}

void TfrmCaixaSaidaEmail::dtsPadraoStateChange()
{
    // The base class goes first because it sets the editing commands by its own rules; the loop
    // then overrides them.
    sup::TfrmPadraoGrid::dtsPadraoStateChange();
    // Notices are never typed in, changed or deleted here.
    for (const auto &[b, m] : {std::pair{sbtIncluir, mnuIncluir}, std::pair{sbtAlterar, mnuAlterar},
                               std::pair{sbtExcluir, mnuExcluir}, std::pair{sbtConfirmar, mnuConfirmar},
                               std::pair{sbtCancelar, mnuCancelar}})
        enableCommand(b, m, false);
    // The null tests here and below allow for a state change that arrives while the dataset or the
    // buttons are still null. Both actions need a loaded, non-empty list; whether the current
    // notice is pending is checked only on the click, by Vd_Pendente.
    const bool linhas = cdsCaixaSaida && cdsCaixaSaida->active() && !cdsCaixaSaida->isEmpty();
    if (sbtReenviar)
        enableCommand(sbtReenviar, mnuReenviar, linhas);
    if (sbtResolvido)
        enableCommand(sbtResolvido, mnuResolvido, linhas);
}

// Works on the fields of the data just loaded, so carrega calls it after each setData. A column
// missing from the answer is skipped.
void TfrmCaixaSaidaEmail::formataCampos()
{
    const auto texto = [this](const char *nome, QString (*f)(const QString &)) {
        // Changes only what the grid shows. asString still gives the stored letter, which is why
        // Vd_Pendente can compare with "P" and not with "Pendente".
        if (sup::Field *c = cdsCaixaSaida->findField(QString::fromLatin1(nome)))
            c->onGetText = [f](const sup::Field &x) { return f(x.asString()); };
    };
    texto("IDSITUERROEMAIL", &Cli_sup03614::textoSituacao);
    texto("IDTIPOEMAILPCOL", &Cli_sup03614::textoOrigem);
    for (const char *nome : {"DTERROEMAIL", "DTULTTENTATIVA"})
        if (sup::Field *c = cdsCaixaSaida->findField(QString::fromLatin1(nome)))
            c->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
}

// Reloads the list by the current filters and tries to stay on the same notice. An invalid date or
// a reversed period ends it before the server is called, leaving the rows as they were.
void TfrmCaixaSaidaEmail::carrega()
{
    const sup::DateTime ini = depDataIni->GetDate(), fin = depDataFin->GetDate();
    if (!depDataIni->CheckValidDate() || !depDataFin->CheckValidDate())
        return;
    // A date left empty is zero and leaves that side of the period open, so the order is checked
    // only when both are given. Only the day counts, and equal days pass.
    if (!ini.isZero() && !fin.isZero() && ini.date() > fin.date()) {
        // The focus is moved first because MensErro does not come back here.
        depDataIni->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Periodo_Inv")), true);
    }
    // Must be read before setData replaces the rows. It stays null when there was no current
    // notice, and then no search is made below.
    const sup::Variant atual = cdsCaixaSaida->active() && !cdsCaixaSaida->isEmpty()
                                   ? cdsCaixaSaida->fieldByName(QStringLiteral("NRSEQERRO")).value()
                                   : sup::Variant();
    sup::Variant r;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                              msgPadrao->Msg(QStringLiteral("GetErroEnvioEmail")));
        r = sup::CheckResultServ(m_nucleo.netControlPedColInt.call(
                                     QStringLiteral("GetErroEnvioEmail"),
                                     sup::callArgs(u"GetErroEnvioEmail",
                                                   {ini, fin, edtCdForneced->text().trimmed(),
                                                    cbbSituacao->currentData().toString(), sup::Operador()})),
                                 true, 0);
    }
    // Keeps the grid from following the dataset while the rows are replaced and the cursor is
    // moved; it is refreshed once at the end.
    cdsCaixaSaida->disableControls();
    cdsCaixaSaida->setData(r);
    formataCampos();
    // If the notice has dropped out of the filter, for example one just resent while "Pendentes"
    // is selected, it is not found and the search result is ignored.
    if (!atual.isNull())
        cdsCaixaSaida->locate(QStringLiteral("NRSEQERRO"), atual);
    cdsCaixaSaida->enableControls();
    // The row count may have gone from some to none or back, so the two actions are enabled or
    // disabled again.
    dtsPadraoStateChange();
}

void TfrmCaixaSaidaEmail::sbtVerificarClick()
{
    carrega();
}

// Gate for both actions: true only when there is a current notice and its state is "P". It shows
// the reason itself, so callers simply return on false. The empty test comes first because there
// is no record to read the state from otherwise.
bool TfrmCaixaSaidaEmail::Vd_Pendente()
{
    if (!cdsCaixaSaida->active() || cdsCaixaSaida->isEmpty()) {
        sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("N_ha_Notif")),
                              sup::DialogButton::Ok);
        return false;
    }
    if (campo(*cdsCaixaSaida, "IDSITUERROEMAIL") != QLatin1String("P")) {
        sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("Nao_Pendente")),
                              sup::DialogButton::Ok);
        return false;
    }
    return true;
}

// Sends the current notice through the operator's own mail program. Returns an empty text on
// success and the failure text otherwise, which sbtReenviarClick records as an attempt. A missing
// operator address or a bad server answer throws instead, so in those cases nothing is recorded.
QString TfrmCaixaSaidaEmail::reenviaSimples()
{
    const sup::ClientDataSet &n = *cdsCaixaSaida;
    // The operator's address is checked as the senders check it before a simple mail.
    const sup::Variant p = sup::CheckResultServ(
        m_nucleo.netControlPedColInt.call(
            QStringLiteral("GetEmailFornecedor"),
            sup::callArgs(u"GetEmailFornecedor", {QStringLiteral("_%1_").arg(campo(n, "CDFORNECED")),
                                                  campo(n, "CDFILIAL"), sup::FiliProc(), sup::Operador()})),
        true, 0);
    // The answer must be an array of at least three parts before part 1, the operator's data, is
    // read.
    if (!p.isArray() || p.arraySize() < 3)
        throw sup::ServerError(QString::fromLatin1(sup::errc::Internal),
                               QStringLiteral("Resposta inesperada do servidor para GetEmailFornecedor."));
    sup::ClientDataSet operador;
    operador.setData(p[1]);
    // A missing row and an empty address are treated alike: without a sender address no mail is
    // tried.
    if (operador.isEmpty() || campo(operador, "DSEMAILOPER").isEmpty())
        sup::MensErro(Cli_sup03600::textoMensagem(QStringLiteral("Email_NCad")), true);
    const QString para = campo(n, "DSEMAILDEST");
    // Returned, not thrown, so that a supplier without an address counts as a failed attempt of
    // this notice.
    if (para.isEmpty())
        return Cli_sup03600::textoMensagem(QStringLiteral("Email_Forn_NCad"));
    // The return notice writes its recipients with "," and the price-change notice as read.
    const bool retorno = campo(n, "IDTIPOEMAILPCOL") == QLatin1String("R");
    // The trade name is preferred for the recipient; the supplier code stands in when it is empty.
    QString nome = campo(n, "NMFANTFORN");
    if (nome.isEmpty())
        nome = campo(n, "CDFORNECED");
    // enviaEmailSimples is given the sending step as a function, so the lambda adds what this
    // screen fixes: two empty arguments, ";" as separator and the shared options. Its result is a
    // code, with 0 for success.
    const unsigned codigo = Cli_sup03600::enviaEmailSimples(
        [](const QString &assunto, const QString &corpo, const QString &destinatario, const QString &copias) {
            return sup::SendMail(assunto, corpo, destinatario, copias, QString(), QString(),
                                 QStringLiteral(";"), Cli_sup03600::kOpcoesSendMail);
        },
        campo(n, "DSASSUNTOPEDCOL"), campo(n, "DSMENSPEDCOL"),
        Cli_sup03600::destinatarioEmail(nome, para, retorno),
        Cli_sup03600::copiaEmail(campo(n, "DSEMAILCOPIA")));
    return codigo == 0 ? QString() : Cli_sup03600::textoCodigoEmail(codigo, Cli_sup03600::textoMensagem);
}

// Yes resends through the server, No through the local mail program, and any other answer stops
// before anything is sent. Both ways fill enviado and falha, so the message and the reload below
// are common to them.
void TfrmCaixaSaidaEmail::sbtReenviarClick()
{
    if (!Vd_Pendente())
        return;
    const int canal =
        sup::Prompts::message(sup::DialogType::Confirmation, msgPadrao->Msg(QStringLiteral("Utiliza_SMTP")),
                              sup::DialogButton::Yes | sup::DialogButton::No | sup::DialogButton::Cancel);
    // Tests for the two accepted answers instead of for Cancel, so that closing the question in
    // another way also stops.
    if (canal != sup::ModalResult::Yes && canal != sup::ModalResult::No)
        return;
    const qint64 seq = cdsCaixaSaida->fieldByName(QStringLiteral("NRSEQERRO")).value().toInt();
    bool enviado = false;
    QString falha;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando,
                              msgPadrao->Msg(QStringLiteral("Reenviando")));
        if (canal == sup::ModalResult::Yes) {
            // The server sends and records the attempt itself.
            const sup::Variant r = sup::CheckResultServ(
                m_nucleo.netControlPedColInt.call(
                    QStringLiteral("SetReenviaEmail"),
                    sup::callArgs(u"SetReenviaEmail", {seq, sup::FiliProc(), sup::Operador()})),
                true, 0);
            sup::ClientDataSet resultado;
            resultado.setData(r);
            // Success needs both a returned row and the result "E". With no row the attempt counts
            // as failed and falha stays empty, so the message shows only its fixed beginning.
            enviado = !resultado.isEmpty() && campo(resultado, "IDRESULTEMAIL") == QLatin1String("E");
            falha = resultado.isEmpty() ? QString() : traduz(campo(resultado, "DSRETORNOEMAIL"));
        } else {
            falha = reenviaSimples();
            enviado = falha.isEmpty();
            // The server took no part in this sending, so it is told the outcome: "E" with an
            // empty text, or "F" with the reason. This comes after the mail because the outcome is
            // not known earlier.
            sup::CheckResultServ(m_nucleo.netControlPedColInt.call(
                                     QStringLiteral("SetTentativaEmail"),
                                     sup::callArgs(u"SetTentativaEmail",
                                                   {seq, enviado ? QStringLiteral("E") : QStringLiteral("F"),
                                                    falha, sup::Operador()})),
                                 true, 0);
        }
    }
    if (enviado)
        sup::Prompts::message(sup::DialogType::Information, msgPadrao->Msg(QStringLiteral("Reenviado")),
                              sup::DialogButton::Ok);
    else
        sup::Prompts::message(sup::DialogType::Error, msgPadrao->Msg(QStringLiteral("Falha_Reenvio")) + falha,
                              sup::DialogButton::Ok);
    // Reloads after a failure too, since the attempt may have changed the notice's count, last
    // attempt and failure text.
    carrega();
}

// Closes a pending notice without sending anything. The question comes before the server call
// because a resolved notice no longer passes Vd_Pendente and so can't be resent from here.
void TfrmCaixaSaidaEmail::sbtResolvidoClick()
{
    if (!Vd_Pendente())
        return;
    if (!sup::Prompts::confirm(msgPadrao->Msg(QStringLiteral("Conf_Resolvido"))))
        return;
    const qint64 seq = cdsCaixaSaida->fieldByName(QStringLiteral("NRSEQERRO")).value().toInt();
    {
        // The block ends the animation before carrega starts its own.
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        sup::CheckResultServ(
            m_nucleo.netControlPedColInt.call(QStringLiteral("SetResolvidoEmail"),
                                              sup::callArgs(u"SetResolvidoEmail", {seq, sup::Operador()})),
            true, 0);
    }
    carrega();
}
