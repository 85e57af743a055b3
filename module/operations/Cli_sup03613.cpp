/*
 * Runs the duplication window from creation to close. CriaDuplica creates or brings back the one
 * window and stores the order list in stPedidos, which is read only when the user confirms.
 * FormCreate opens the window's own connection, sbtConfirmaClick validates the dates, asks, calls
 * the server and judges the result by the returned dataset, and FormClose drops the connection.
 * Date, week and weekday controls are tied together by the sup036 helpers, which share
 * m_ajustandoSemana. boCriaDup decides whether the next call creates a window, so closing and
 * destroying the window must both leave it reset.
 */
#include "operations/Cli_sup03613.h"

#include "core/operacoes.h"
#include "data/clientdataset.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/progressanimation.h"
#include "framework/spinedit.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "shell/semanas.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace Cli_sup03613 {

TfrmDuplica *frmDuplica = nullptr;
bool boCriaDup = false;
QString stPedidos;

namespace {

void initialization()
{
    boCriaDup = false;
}

void finalization()
{
    stPedidos.clear();
}

// The table holds the flag's address, not a copy, so whoever reads it sees the current state.
const sup036::UnitFlag kFlags[] = {
    {"boCriaDup", &boCriaDup},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03613",
    &initialization,
    &finalization,
    kFlags,
};

// boCriaDup, not the pointer, decides on creation: after a close the flag is already false, while
// frmDuplica may still point at the old window until its destructor runs.
void CriaDuplica(const QString &lista)
{
    sup::Hourglass ampulheta;
    if (!boCriaDup) {
        frmDuplica = sup::createForm<TfrmDuplica>();
        boCriaDup = true;
    }
    frmDuplica->showNonModal();
    frmDuplica->setWindowStateNormal();
    // Replaces the list instead of adding to it: a call with _15_16 followed by one with _17
    // leaves _17. It may be set after the window is shown because only sbtConfirmaClick reads it.
    stPedidos = lista;
}

} // namespace Cli_sup03613

namespace {

// The duplication's weekday boxes show the weekday's whole name.
constexpr int kLetrasDia = 15;

// The keys must match the names passed to msgPadrao->Msg further down; the constructor copies each
// pair into msgPadrao.
const struct
{
    const char *chave;
    const char *texto;
} kMensagens[] = {
    {"Duplica", "Deseja duplicar o pedido para as datas selecionadas?"},
    {"N_Duplica", "Nenhum pedido foi duplicado."},
    {"Duplica_Concluido", "Pedido(s) duplicado(s) com sucesso."},
    {"Data_Deve", "Todas as datas devem ser informadas."},
    {"Data_Maior", "Data inicial deve ser menor que data final."},
    {"GetPedColeta", "Recebendo dados do servidor..."},
};

} // namespace

TfrmDuplica::TfrmDuplica(QWidget *parent) : sup::TfrmRotiGeral(parent)
{
    setObjectName(QStringLiteral("frmDuplica"));
    setWindowTitle(QStringLiteral("Duplicar Pedido de Coleta"));
    setScreenCode(QStringLiteral("SUP03613"));
    for (const auto &m : kMensagens)
        msgPadrao->add(QString::fromUtf8(m.chave), QString::fromUtf8(m.texto));

    netDuplicaPed.setServerName(QStringLiteral("Sup03600.rdmCtrlPedColeta"));
    netDuplicaPed.setThrowException(false);
    netDuplicaPed.beforeConnect = [this](sup::TNetConnection &net) { netDuplicaPedBeforeConnect(net); };
    sup036::preparaConexao(netDuplicaPed);

    cdsDuplicaPed = new sup::ClientDataSet(this);
    cdsDuplicaPed->setObjectName(QStringLiteral("cdsDuplicaPed"));

    QFont negrito = font();
    negrito.setBold(true);
    // Captions are read as UTF-8 because they carry accents ("Data de Expiração"); object names
    // are plain ASCII, so Latin-1 is enough for them.
    const auto rotulo = [&negrito](QWidget *pai, const char *nome, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), pai);
        l->setObjectName(QString::fromLatin1(nome));
        l->setFont(negrito);
        return l;
    };
    const auto data = [](QWidget *pai, const char *nome) {
        auto *d = new sup::TDateEditPlus(pai);
        d->setObjectName(QString::fromLatin1(nome));
        d->setWeekDayNames({QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                            QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                            QStringLiteral("Sábado")});
        QPalette pal = d->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        d->setPalette(pal);
        d->setMaximumWidth(110);
        return d;
    };
    // Weekday boxes are display only: read-only, and without focus so that Tab passes over them.
    const auto dia = [](QWidget *pai, const char *nome) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(110);
        return e;
    };
    // A calendar year can reach week 53, hence the upper bound. The value 1 is only a start;
    // FormActivate hands the boxes of both period dates to dataMudou.
    const auto semana = [](QWidget *pai, const char *nome) {
        auto *s = new sup::SpinEdit(pai);
        s->setObjectName(QString::fromLatin1(nome));
        s->setMinValue(1);
        s->setMaxValue(53);
        s->setValue(1);
        s->setMaximumWidth(64);
        return s;
    };

    panExpira = new QFrame(panClient);
    panExpira->setObjectName(QStringLiteral("panExpira"));
    auto *le = new QHBoxLayout(panExpira);
    lblDtExpira = rotulo(panExpira, "lblDtExpira", "Data de Expiração");
    depDataExp = data(panExpira, "depDataExp");
    edtDataExp = dia(panExpira, "edtDataExp");
    le->addWidget(lblDtExpira);
    le->addWidget(depDataExp);
    le->addWidget(edtDataExp);
    le->addStretch(1);

    panDatas = new QFrame(panClient);
    panDatas->setObjectName(QStringLiteral("panDatas"));
    auto *ld = new QGridLayout(panDatas);
    lblValIni = rotulo(panDatas, "lblValIni", "Inicial");
    speDataIni = semana(panDatas, "speDataIni");
    depDataIni = data(panDatas, "depDataIni");
    edtDataIni = dia(panDatas, "edtDataIni");
    lblValFin = rotulo(panDatas, "lblValFin", "Final");
    speDataFin = semana(panDatas, "speDataFin");
    depDataFin = data(panDatas, "depDataFin");
    edtDataFin = dia(panDatas, "edtDataFin");
    // Row and column here are the grid position: linhas[1][2] puts depDataFin in the second row,
    // third column. The array holds const pointers, so the cast is needed for addWidget.
    const QWidget *const linhas[2][4] = {{lblValIni, speDataIni, depDataIni, edtDataIni},
                                         {lblValFin, speDataFin, depDataFin, edtDataFin}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            ld->addWidget(const_cast<QWidget *>(linhas[r][c]), r, c);
    // Column 4 is the empty one after the four used (0 to 3); it takes the spare width and keeps
    // the fields at the left.
    ld->setColumnStretch(4, 1);
    panClient->layout()->addWidget(panExpira);
    panClient->layout()->addWidget(panDatas);

    // The print button has no action here.
    sbtImprimir = new sup::SpeedButton(QStringLiteral("sbtImprimir"), QStringLiteral("Imprimir"), panBotoes);
    sbtImprimir->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    sbtImprimir->setEnabled(false);
    // Index 1 makes it the second item of the button bar. The cast is unchecked and relies on
    // panBotoes having a horizontal box layout.
    static_cast<QHBoxLayout *>(panBotoes->layout())->insertWidget(1, sbtImprimir);
    setTabOrder(depDataExp, speDataIni);
    setTabOrder(speDataIni, depDataIni);
    setTabOrder(depDataIni, speDataFin);
    setTabOrder(speDataFin, depDataFin);

    // All three links share m_ajustandoSemana, so an adjustment under way in one is visible to the
    // others. The expiry date has no week box, hence the nullptr and the empty string in its call.
    sup036::ligaData(this, depDataIni, speDataIni, edtDataIni, kLetrasDia, QStringLiteral("I"),
                     m_ajustandoSemana);
    sup036::ligaData(this, depDataFin, speDataFin, edtDataFin, kLetrasDia, QStringLiteral("F"),
                     m_ajustandoSemana);
    sup036::ligaData(this, depDataExp, nullptr, edtDataExp, kLetrasDia, QString(), m_ajustandoSemana);
}

// Clears the globals only if they still refer to this window. CriaDuplica may have put a new
// window in frmDuplica between this one's close and its destruction, and that one must stay
// registered.
TfrmDuplica::~TfrmDuplica()
{
    if (Cli_sup03613::frmDuplica == this) {
        Cli_sup03613::frmDuplica = nullptr;
        Cli_sup03613::boCriaDup = false;
    }
}

void TfrmDuplica::netDuplicaPedBeforeConnect(sup::TNetConnection &net)
{
    net.setHost(sup::WebURL());
    net.setPort(sup::WebPort());
    // An existing session token is kept; the shell's token is used only when the connection has
    // none.
    if (net.sessionToken().isEmpty())
        net.setSessionToken(sup::session().sessionToken);
}

void TfrmDuplica::FormCreate()
{
    sup::TfrmRotiGeral::FormCreate();
    netDuplicaPed.connect();
}

// Resets the flag at once, without waiting for the destructor, so that a CriaDuplica call right
// after the close builds a new window instead of showing the closed one.
void TfrmDuplica::FormClose(sup::CloseAction &action)
{
    sup::TfrmRotiGeral::FormClose(action);
    Cli_sup03613::boCriaDup = false;
    if (netDuplicaPed.connected())
        netDuplicaPed.disconnect();
}

// Runs on every activation, so week numbers and weekday names are brought in line with the dates
// before the user sees them.
void TfrmDuplica::FormActivate()
{
    sup::TfrmRotiGeral::FormActivate();
    sup036::dataMudou(depDataIni, speDataIni, edtDataIni, kLetrasDia, m_ajustandoSemana);
    sup036::dataMudou(depDataFin, speDataFin, edtDataFin, kLetrasDia, m_ajustandoSemana);
    sup036::dataMudou(depDataExp, nullptr, edtDataExp, kLetrasDia, m_ajustandoSemana);
}

// Checks in three passes, so a missing date is reported before an invalid one, and the comparison
// only sees valid dates. Equal initial and final dates pass; a final date of the 9th against an
// initial one of the 10th stops. The expiry date is not compared with the period.
void TfrmDuplica::Valida_Data()
{
    for (sup::TDateEditPlus *d : {depDataExp, depDataIni, depDataFin}) {
        if (d->text().isEmpty())
            sup::MensErro(msgPadrao->Msg(QStringLiteral("Data_Deve")), true);
    }
    for (sup::TDateEditPlus *d : {depDataExp, depDataIni, depDataFin})
        d->CheckValidDate(true);
    if (depDataFin->GetDate() < depDataIni->GetDate())
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Data_Maior")), true);
}

void TfrmDuplica::sbtConfirmaClick()
{
    // A failed check does not return here: its error leaves the handler, so no result has to be
    // tested.
    Valida_Data();
    if (sup::Prompts::message(sup::DialogType::Confirmation, msgPadrao->Msg(QStringLiteral("Duplica")),
                              sup::DialogButton::Yes | sup::DialogButton::No) != sup::ModalResult::Yes)
        return;
    {
        // The guard lives only in this block, so the animation ends before a result message
        // appears, and also when the call throws.
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                              msgPadrao->Msg(QStringLiteral("GetPedColeta")));
        const sup::Variant r =
            sup::CheckResultServ(netDuplicaPed.call(QStringLiteral("DuplicaPedido"),
                                                    Cli_sup03600::argumentosDuplicaPedido(
                                                        Cli_sup03613::stPedidos, depDataIni->GetDate(),
                                                        depDataFin->GetDate(), depDataExp->GetDate())),
                                 true, 0);
        cdsDuplicaPed->setData(r);
    }
    // An empty dataset means that no order was duplicated. The window stays open with its dates,
    // so the user can change them and confirm again.
    if (cdsDuplicaPed->isEmpty()) {
        sup::Prompts::message(sup::DialogType::Warning, msgPadrao->Msg(QStringLiteral("N_Duplica")),
                              sup::DialogButton::Ok);
        return;
    }
    sup::Prompts::message(sup::DialogType::Information, msgPadrao->Msg(QStringLiteral("Duplica_Concluido")),
                          sup::DialogButton::Ok);
    // Done: the dialog closes as its cancel button closes it.
    sbtCancel->click();
}
