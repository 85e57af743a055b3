// The main screen's marketplace update (sbtAtualizaMercadumClick) and quotation generation
// (btnGeraCotClick). The request, the reading of the marketplace's result and the arguments of
// SetGravaCotWeb are the core's (core/operacoes.h); here are the prompts, the walk and the reload.
#include "control/Cli_sup03600.h"

#include "core/operacoes.h"
#include "core/weeks.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/progressanimation.h"
#include "net/checkresult.h"
#include "operations/Cli_sup03607.h"
#include "shell/hostwindow.h"
#include "wire/catalog.h"

#include <QApplication>

namespace Cli_sup03600 {

namespace {

bool confirmaCotacao(const QString &texto)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, texto,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

void informa(const QString &texto)
{
    sup::Prompts::message(sup::DialogType::Information, texto, sup::DialogButton::Ok);
}

// Items are not loaded while the action walks the list; back on however the action ends.
struct SemAfterScroll
{
    // Unlike the guard in abertura.cpp, this one only restores the flag and loads no items at its
    // end, so code that moves the list must refresh the items itself.
    SemAfterScroll() { boCtrlAftScroll = false; }
    ~SemAfterScroll() { boCtrlAftScroll = true; }
    SemAfterScroll(const SemAfterScroll &) = delete;
    SemAfterScroll &operator=(const SemAfterScroll &) = delete;
};

} // namespace

void TfrmCtrlPedColeta::ligaCotacao()
{
    sup::connectHandler(btnGeraCot, &QToolButton::clicked, this, [this] { btnGeraCotClick(); });
    sup::connectHandler(sbtAtualizaMercadum, &QToolButton::clicked, this,
                        [this] { sbtAtualizaMercadumClick(); });
}

bool TfrmCtrlPedColeta::enviaAtualizaMercadum(sup::Variant &resultado)
{
    // The request is built in a local dataset from the list's rows. The inner scope ends before
    // the server is called, so both grids have their controls enabled again while the call runs.
    sup::ClientDataSet req;
    int n = 0;
    {
        cdsPedColeta->disableControls();
        cdsItemPedCol->disableControls();
        struct Fim
        {
            sup::ClientDataSet *a, *b;
            ~Fim()
            {
                a->enableControls();
                b->enableControls();
            }
        } fim{cdsPedColeta, cdsItemPedCol};
        n = montaPedidoMercadum(*cdsPedColeta, req);
    }
    // With nothing to send, the function leaves before the animation starts and before `resultado`
    // is assigned.
    if (n == 0)
        return false;
    sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                          msgPadrao->Msg(QStringLiteral("Receb_Atualiza_Mercadum")));
    // `resultado` is assigned before the error test, so after a raised server error the caller's
    // variable already holds the error result.
    resultado = netControlPedColInt.call(QStringLiteral("GetAtualizaMercadum"),
                                         sup::callArgs(u"GetAtualizaMercadum", {sup::Variant(req.data())}));
    // The result is read as it is; only a server failure is raised.
    if (sup::isServerErrorResult(resultado))
        sup::CheckResultServ(resultado, true, 0);
    return true;
}

void TfrmCtrlPedColeta::sbtAtualizaMercadumClick()
{
    if (!avisaSemMarcado())
        return;
    if (!confirmaCotacao(msgPadrao->Msg(QStringLiteral("Atualiza_Ped_Mercadum"))))
        return;
    sup::Variant r;
    // The return value is not looked at: when nothing was sent, `r` is still a default Variant and
    // resultadoAtualizaMercadum classifies that. Of the five outcomes, only Sucesso runs
    // sbtVerificarClick.
    enviaAtualizaMercadum(r);
    switch (resultadoAtualizaMercadum(r)) {
    case ResultadoMercadum::Vazio:
        informa(msgPadrao->Msg(QStringLiteral("N_AtualizaMercadum")));
        return;
    case ResultadoMercadum::SomenteOracle:
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Somente_Oracle")), true);
        return;
    case ResultadoMercadum::Erro:
        sup::MensErro(msgPadrao->Msg(QStringLiteral("erro_atu_mercadum_pedido")), true);
        return;
    case ResultadoMercadum::JaCotado:
        sup::Prompts::message(sup::DialogType::Error, msgPadrao->Msg(QStringLiteral("error_cot_atualiza")),
                              sup::DialogButton::Ok);
        return;
    case ResultadoMercadum::Sucesso:
        informa(msgPadrao->Msg(QStringLiteral("Suces_Mercadum")));
        sbtVerificarClick();
        return;
    }
}

void TfrmCtrlPedColeta::btnGeraCotClick()
{
    // Both dates are checked before anything else because the week numbers sent with each order
    // are computed from them. A first date that fails keeps the second from being checked.
    if (!depDataIni->CheckValidDate(true) || !depDataFin->CheckValidDate(true))
        return;
    if (!Vd_Validacao())
        return;
    // Held to the end of the method, so the walk over the orders in `gera` does not load the items
    // of each row it passes.
    SemAfterScroll semItens;

    bool definitiva = false;
    QString inconsistencia = QStringLiteral("N");
    // The server passes over an order quoted already with "N"; the buyer hears at the end of
    // the run which of the orders the list showed as quoted were passed over so.
    QStringList jaCotados;
    // Steps up to the loop; false when the run goes straight to its end.
    const auto gera = [&]() -> bool {
        // The active test comes first because a closed dataset cannot be searched. One row must
        // satisfy both conditions, marked "S" and situation "NA"; a marked order in another
        // situation does not count.
        if (!cdsPedColeta->active() ||
            !cdsPedColeta->locate(QStringLiteral("IDMARCADO;IDSITUPEDCOLETA"),
                                  sup::VariantList{QStringLiteral("S"), QStringLiteral("NA")},
                                  sup::LocateOption::CaseInsensitive)) {
            sup::Prompts::message(sup::DialogType::Warning,
                                  msgPadrao->Msg(QStringLiteral("N_ha_PedCol_GCot")), sup::DialogButton::Ok);
            return false;
        }
        // The marketplace question is put only where usaMercadum() holds. Answering no, or having
        // nothing to send, does not stop the run: it goes on to the quotation steps.
        if (usaMercadum() && confirmaCotacao(msgPadrao->Msg(QStringLiteral("Atu_Recente_Mercadum")))) {
            sup::Variant r;
            if (enviaAtualizaMercadum(r)) {
                switch (resultadoMercadumGeracao(r)) {
                case ResultadoMercadum::SomenteOracle:
                    sup::MensErro(msgPadrao->Msg(QStringLiteral("Somente_Oracle")), false);
                    break;
                case ResultadoMercadum::Erro:
                    sup::MensErro(msgPadrao->Msg(QStringLiteral("erro_atu_mercadum_pedido")), true);
                    break;
                default:
                    informa(msgPadrao->Msg(QStringLiteral("Suces_Mercadum")));
                    break;
                }
            }
        }
        {
            sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo);
            // The branch code sent is empty when the company query has no row, as reading a field
            // needs a current record.
            const QString central = qryCentCmp->IsEmpty()
                                        ? QString()
                                        : qryCentCmp->FieldByName(QStringLiteral("CDFILIAL")).asString();
            cdsParaSupri->setData(
                sup::CheckResultServ(netControlPedColInt.call(QStringLiteral("GetParaSupri"),
                                                              sup::callArgs(u"GetParaSupri", {central})),
                                     true, 0));
        }
        // A "no" here ends the run before the progress panel is shown and before any
        // SetGravaCotWeb call. The tail of the method still runs.
        if (!confirmaCotacao(msgPadrao->Msg(QStringLiteral("CONF"))))
            return false;
        // Asked once, before the loop: the same answer goes with each order of the run.
        const sup::VarRef entraLista(confirmaCotacao(msgPadrao->Msg(QStringLiteral("Cotacao_Entra_Lista")))
                                         ? QStringLiteral("S")
                                         : QStringLiteral("N"));
        panAnimacao->show();
        panAnimacao->raise();
        amnTempo->setActive(true);
        // The panel paints before the first call blocks the screen.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        // The status stays empty when the GetParaSupri dataset is closed, has no row or lacks the
        // field; findField is tested first so that a missing column does not become an error in
        // fieldByName.
        const QString status = cdsParaSupri->active() && !cdsParaSupri->isEmpty() &&
                                       cdsParaSupri->findField(QStringLiteral("IDUTSTATUSLISPR"))
                                   ? cdsParaSupri->fieldByName(QStringLiteral("IDUTSTATUSLISPR")).asString()
                                   : QString();
        // The weeks, like the status, are worked out once, so the orders of a run share the same
        // period.
        const int semanaIni = sup::NumeroSemana(depDataIni->GetDate());
        const int semanaFin = sup::NumeroSemana(depDataFin->GetDate());
        cdsPedColeta->disableControls();
        // Enables the list's controls however the loop ends. The panel and the figure are put away
        // here only when `ok` was not set, that is, when an error leaves the loop and skips the
        // tail that would otherwise hide them.
        struct Fim
        {
            TfrmCtrlPedColeta *t;
            bool ok = false;
            ~Fim()
            {
                t->cdsPedColeta->enableControls();
                if (!ok) {
                    t->panAnimacao->hide();
                    t->amnTempo->setActive(false);
                }
            }
        } fim{this};
        // A snapshot of the orders that the list showed as quoted, taken before the first call. A
        // closed cdsCotacao gives an empty set, and then no order is reported as passed over.
        const QSet<QString> cotados =
            cdsCotacao->active() ? pedidosCotados(cdsCotacao->data()) : QSet<QString>();
        cdsPedColeta->first();
        // Starts with a separator, and each key is followed by one, so keys A and B give "_A_B_"
        // and each key stands between two underscores.
        sPedInconsistentes = QStringLiteral("_");
        for (; !cdsPedColeta->eof(); cdsPedColeta->next()) {
            // Orders that geraCotacao refuses are skipped without a server call.
            if (!geraCotacao(*cdsPedColeta))
                continue;
            const QString resposta =
                sup::CheckResultServ(
                    netControlPedColInt.call(
                        QStringLiteral("SetGravaCotWeb"),
                        argumentosSetGravaCotWeb(*cdsPedColeta, semanaIni, semanaFin, entraLista, status)),
                    true, 1)
                    .toString();
            // A "?" does not stop the run. It is remembered for a single message at the end, and
            // that order enters neither the inconsistency answer nor the key list.
            if (resposta == QLatin1String("?")) {
                definitiva = true;
                continue;
            }
            // The line is composed now, while the order is the current row; the reload in the tail
            // comes before the warning that shows it.
            if (resposta == QLatin1String("N") && cotados.contains(chavePedidoCotado(*cdsPedColeta)))
                jaCotados << linhaPedidoCotado(*cdsPedColeta);
            // The first answer other than "N" sticks: N, S, N over three orders leaves "S", so a
            // later "N" cannot hide an earlier inconsistency.
            if (inconsistencia == QLatin1String("N"))
                inconsistencia = resposta;
            sPedInconsistentes += chaveInconsistencia(*cdsPedColeta) + QLatin1Char('_');
        }
        // Set only after the last row, so the panel stays up until the tail hides it.
        fim.ok = true;
        return true;
    };
    // The result is ignored on purpose of the flow: a run that stopped early also goes through the
    // tail, which empties the cache and runs panFilialExit. Only a raised error skips it.
    gera();

    panAnimacao->hide();
    amnTempo->setActive(false);
    // repaint() draws at once, so the panel is gone from the screen before the message boxes below
    // open.
    repaint();
    if (definitiva) {
        // Switched on before the message, so the reload below runs with item loading enabled and
        // the block after it is skipped.
        boCtrlAftScroll = true;
        sup::MensErro(msgPadrao->Msg(QStringLiteral("N_Gera_List_Definitiva")), false);
    }
    // The question is put only when the answer kept from the loop is "S"; the report opens only on
    // a yes.
    if (inconsistencia == QLatin1String("S") &&
        confirmaCotacao(msgPadrao->Msg(QStringLiteral("Existe_Inconsistencia"))))
        Cli_sup03607::CriaRelInconsistencia();
    // Quoted orders have new items on the server: the cached ones would show them unquoted.
    vCacheItens.clear();
    panFilialExit();
    // The list came back with the items' after-scroll held: show the current order's own items,
    // not those of the order that was current before the reload.
    if (!boCtrlAftScroll) {
        boCtrlAftScroll = true;
        cdsPedColetaAfterScroll();
    }
    if (!jaCotados.isEmpty())
        sup::Prompts::message(sup::DialogType::Warning,
                              msgPadrao->Msg(QStringLiteral("Ja_Possui_Cotacao")) + QStringLiteral("\r\n") +
                                  jaCotados.join(QStringLiteral("\r\n")),
                              sup::DialogButton::Ok);
}

} // namespace Cli_sup03600
