// The main screen's return of the marked orders to "Não Recebido" (sbtRetPedNaoRecClick), the
// return notice to the suppliers (ConfirEmailRetornoPed) and the warning about the requests
// already quoted (RetornaErroCot). The notice's rules and run are the core's (core/email.h).
#include "control/Cli_sup03600.h"

#include "core/email.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/mailservices.h"
#include "framework/progressanimation.h"
#include "operations/Cli_sup03603.h"
#include "operations/Cli_sup03605.h"
#include "shell/hostwindow.h"
#include "wire/catalog.h"

namespace Cli_sup03600 {

void TfrmCtrlPedColeta::ligaRetorno()
{
    sup::connectHandler(sbtRetPedNaoRec, &QToolButton::clicked, this, [this] { sbtRetPedNaoRecClick(); });
}

void TfrmCtrlPedColeta::sbtRetPedNaoRecClick()
{
    // The situation of the marked orders is not looked at: the server decides.
    if (!cdsPedColeta->active() || cdsPedColeta->isEmpty() ||
        cdsPedColeta->findRow(QStringLiteral("IDMARCADO"), {QStringLiteral("S")},
                              sup::LocateOption::CaseInsensitive) < 0) {
        sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("N_ha_PedCol_Ret")),
                              sup::DialogButton::Ok);
        return;
    }
    // To the first order before the list's display is suspended: its highlight and the items
    // shown behind the dialogs are of the same order.
    cdsPedColeta->first();
    cdsPedColeta->disableControls();
    struct Fim
    {
        sup::ClientDataSet *ds;
        ~Fim()
        {
            sup::DeactiveShowAvi();
            ds->enableControls();
        }
    } fim{cdsPedColeta};

    const Cli_sup03605::DadosExpiracao &d = Cli_sup03605::CriaDtExpiracao();
    if (!d.confirmado)
        return;
    sup::ActiveShowAvi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                       msgPadrao->Msg(QStringLiteral("Ret_NRecebido")));
    if (sup::EmptyString(d.data) || sup::EmptyString(d.hora))
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Dt_Expiracao_DINF")), true);
    nucleo.dtNovaExpiracao = sup::StrToDateTime(
        sup::FormatDateTime(QStringLiteral("ddddd"), sup::StrToDate(d.data)) + QLatin1Char(' ') +
        sup::FormatDateTime(QStringLiteral("t"), sup::StrToTime(sup::AllTrim(d.hora))));
    const sup::Variant pacotes = sup::CheckResultServ(
        netControlPedColInt.call(
            QStringLiteral("SetRetSituNRece"),
            sup::callArgs(u"SetRetSituNRece", {sup::Variant(cdsPedColeta->delta()), nucleo.dtNovaExpiracao})),
        true, 0);
    if (!pacotes.isArray() || pacotes.arraySize() < 2)
        throw sup::ServerError(QString::fromLatin1(sup::errc::Internal),
                               QStringLiteral("Resposta inesperada do servidor para SetRetSituNRece."));
    cdsFornEmailRetorna->setData(pacotes[0]);
    nucleo.cdsVerifiCot->setData(pacotes[1]);
    ConfirEmailRetornoPed();
    RetornaErroCot();
    repaint();
    // The returned orders' quotations are gone on the server: no cached items of them.
    vCacheItens.clear();
    panFilialExit();
}

void TfrmCtrlPedColeta::ConfirEmailRetornoPed()
{
    EnvioRetorno envio;
    envio.smtp = Cli_sup03605::dadosExpiracao().smtp;
    envio.cdFilialCentral =
        qryCentCmp->IsEmpty() ? QString() : qryCentCmp->FieldByName(QStringLiteral("CDFILIAL")).asString();
    envio.filiProc = sup::FiliProc();
    envio.operador = sup::Operador();
    envio.linkPortal = sup::sendMailSettings().portalLink;
    envio.enviaSimples = [](const QString &assunto, const QString &corpo, const QString &destinatario,
                            const QString &copias) {
        return sup::SendMail(assunto, corpo, destinatario, copias, QString(), QString(), QStringLiteral(";"),
                             kOpcoesSendMail);
    };
    // The failed e-mails go to the server whatever ended the run.
    const auto entrega = [this] {
        if (!cdsErroEnvioEmail->active() || cdsErroEnvioEmail->isEmpty())
            return;
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
        entregaErroEnvioEmail(nucleo);
    };
    try {
        const QString fim = confirEmailRetornoPed(nucleo, envio);
        if (!fim.isEmpty())
            sup::MensErro(fim, true);
        if (cdsErroEmailForn->active() && !cdsErroEmailForn->isEmpty()) {
            sup::DeactiveShowAvi();
            Cli_sup03603::CriaErroEmailForn(QStringLiteral("1"));
        }
    } catch (...) {
        entrega();
        throw;
    }
    entrega();
}

void TfrmCtrlPedColeta::RetornaErroCot()
{
    const QString texto =
        textoErroCot(*nucleo.cdsVerifiCot, [this](const QString &k) { return msgPadrao->Msg(k); });
    if (!texto.isEmpty())
        sup::Prompts::message(sup::DialogType::Warning, texto, sup::DialogButton::Ok);
}

} // namespace Cli_sup03600
