// The main screen's opening of the supplier equalization: the marked orders, the three questions,
// the subgroup search and the analysis that the screen then shows.
#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"

#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "framework/search.h"
#include "net/checkresult.h"
#include "shell/hostwindow.h"
#include "wire/catalog.h"

namespace Cli_sup03600 {

namespace {

bool pergunta(const QString &texto)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, texto,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

// The server's packet, with its error raised as the host's result check does.
sup::DataPacket chama(TfrmCtrlPedColeta *tela, const QString &metodo, const QList<sup::Variant> &args)
{
    // The guard lives until the packet is returned, so the animation covers the whole blocking
    // call.
    sup::ShowAviGuard avi(sup036::JanelaAnimacao(tela), sup::kAviRecebendo);
    const sup::Variant r = tela->netControlPedColInt.call(metodo, sup::callArgs(metodo, args));
    // Only a server error result goes through CheckResultServ, which raises it; any other result
    // is handed on as a packet.
    if (sup::isServerErrorResult(r))
        sup::CheckResultServ(r, true, 0);
    return r.toPacket();
}

// After-scroll handling off for the scope; on again and run once at its end.
class SemAposRolar
{
public:
    // Scopes must not be nested: the destructor sets the flag to true without restoring an earlier
    // value, so an inner scope would switch item loading back on for the outer one.
    explicit SemAposRolar(TfrmCtrlPedColeta *t) : m_t(t) { boCtrlAftScroll = false; }
    ~SemAposRolar()
    {
        boCtrlAftScroll = true;
        m_t->cdsPedColetaAfterScroll();
    }
    SemAposRolar(const SemAposRolar &) = delete;
    SemAposRolar &operator=(const SemAposRolar &) = delete;

private:
    TfrmCtrlPedColeta *m_t;
};

} // namespace

void TfrmCtrlPedColeta::btnEqualizacaoFornClick()
{
    if (!Vd_Validacao())
        return;
    // Taken only after validation, so a rejected filter leaves the items alone. From here on each
    // way out, including a "no" or a raised error, loads the items of the order then current.
    SemAposRolar aposRolar(this);
    if (!avisaSemMarcado())
        return;
    if (!pergunta(msgPadrao->Msg(QStringLiteral("CONF_Equalizacao"))))
        return;
    sConsideraMarca = pergunta(msgPadrao->Msg(QStringLiteral("Considera_Marca"))) ? QStringLiteral("S")
                                                                                  : QStringLiteral("N");
    // Emptied first so that the subgroups of an earlier run reach neither the search nor
    // GetPrSubGrProd.
    sListaSubGrupo.clear();
    if (pergunta(msgPadrao->Msg(QStringLiteral("Considera_GrupProd")))) {
        cdsParaSupri->setData(chama(this, QStringLiteral("GetParaSupri"),
                                    {qryCentCmp->FieldByName(QStringLiteral("CDFILIAL")).asString()}));
        const QString grupo = cdsParaSupri->isEmpty()
                                  ? QString()
                                  : cdsParaSupri->fieldByName(QStringLiteral("CDGRUPPROD")).asString();
        // The query is closed and reopened around the parameter change because an open one would
        // keep the rows of the previous group. The group is empty when GetParaSupri returned no
        // row.
        qrySubGrupo->Close();
        qrySubGrupo->ParamByName(QStringLiteral("P_CDGRUPPROD")).setAsString(grupo);
        qrySubGrupo->Open();
        sup::PesquisaLista(dtsSubGrupo, QStringLiteral("CDSUBGRPROD"),
                           msgPadrao->Msg(QStringLiteral("SubGrupo")), false, sListaSubGrupo);
        cdsPrSubGrProd->setData(chama(this, QStringLiteral("GetPrSubGrProd"), {grupo, sListaSubGrupo}));
    } else {
        // Without the product group question the list is the fixed "T", and closing before
        // createDataSet leaves an open dataset with no rows instead of those of an earlier run.
        sListaSubGrupo = QStringLiteral("T");
        cdsPrSubGrProd->close();
        cdsPrSubGrProd->createDataSet();
    }
    // The whole list travels with its IDMARCADO column; nothing here picks out the marked orders.
    cdsAuxiliarPed->setData(
        chama(this, QStringLiteral("GetStringList"), {sup::Variant(cdsPedColeta->data()), sConsideraMarca}));
    if (cdsAuxiliarPed->isEmpty())
        sup::MensErro(msgPadrao->Msg(QStringLiteral("N_Ha_Dados")), true);
    Cli_sup03601::CriaEqualizacaoForn();
}

} // namespace Cli_sup03600
