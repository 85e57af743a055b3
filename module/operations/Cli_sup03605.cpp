/*
 * Asks modally for a new expiry date and time and whether to send mail by SMTP, then keeps the
 * answer for later readers. CriaDtExpiracao builds the dialog, runs it and copies its fields into
 * one shared record, which dadosExpiracao returns again until the next call or the unit's
 * finalization. Confirming passes through the date check and Vd_Hora before the confirmed flag is
 * set; callers must test that flag, since the fields are copied after a cancel too.
 */
#include "operations/Cli_sup03605.h"

#include "core/email.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QRegularExpression>

namespace Cli_sup03605 {

TfrmDtExpiracao *frmDtExpiracao = nullptr;

namespace {

// Created flag, private to the unit.
bool boCriado = false;
// Both public functions return a reference to this record, so the next dialog changes what an
// earlier caller still refers to.
DadosExpiracao ultimos;

void initialization()
{
    boCriado = false;
}

void finalization()
{
    ultimos = {};
}

const sup036::UnitFlag kFlags[] = {
    {"boCriado", &boCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03605",
    &initialization,
    &finalization,
    kFlags,
};

const DadosExpiracao &dadosExpiracao()
{
    return ultimos;
}

const DadosExpiracao &CriaDtExpiracao()
{
    {
        // The inner block ends the hourglass before the modal loop starts; otherwise it would stay
        // on while the user types.
        sup::Hourglass ampulheta;
        // The flag is cleared by FormClose and the pointer at the end of this function, so either
        // one is enough to force a new dialog.
        if (!boCriado || !frmDtExpiracao) {
            frmDtExpiracao = sup::createForm<TfrmDtExpiracao>();
            boCriado = true;
        }
    }
    // Becomes null by itself if the dialog is destroyed during its modal loop, which the test
    // below depends on.
    QPointer<TfrmDtExpiracao> f = frmDtExpiracao;
    f->showModal();
    // The dialog is freed once its modal loop has returned: its values are read now.
    if (f) {
        // Read from the widgets, so the hour is the normalized text that Vd_Hora wrote back when
        // the user confirmed.
        ultimos.data = f->depExpiracao->text();
        ultimos.hora = f->medHora->text();
        ultimos.smtp = f->chbSMTP->isChecked();
        ultimos.confirmado = f->boConfirmado;
    } else {
        // Clears the record so that an earlier confirmed answer is not returned for this call.
        ultimos = {};
    }
    frmDtExpiracao = nullptr;
    return ultimos;
}

} // namespace Cli_sup03605

namespace {

// HOR_INV is a sentence ending: Vd_Hora puts the refused hour in quotes before it, hence its
// leading space.
const struct
{
    const char *chave;
    const char *texto;
} kMensagens[] = {
    {"DataHora_Inf", "Data/hora de expiração do pedido de coleta deve ser informada."},
    {"DataHora_Menor", "Data/hora de expiração do pedido de coleta deve ser maior que a data/hora atual."},
    {"HOR_INV", " não é uma hora válida."},
    {"VAL_INV", "Valor inválido. Hora de expiração do pedido de coleta deve estar no formato HH:MM."},
};

} // namespace

TfrmDtExpiracao::TfrmDtExpiracao(QWidget *parent) : sup::TfrmRotiGeral(parent)
{
    setObjectName(QStringLiteral("frmDtExpiracao"));
    setWindowTitle(QStringLiteral("Informe Nova Data de Expiração"));
    setScreenCode(QStringLiteral("SUP03605"));
    // The accented texts are stored as UTF-8 bytes and have to be decoded as such.
    for (const auto &m : kMensagens)
        msgPadrao->add(QString::fromUtf8(m.chave), QString::fromUtf8(m.texto));

    auto *form = new QFormLayout;
    depExpiracao = new sup::TDateEditPlus(panClient);
    depExpiracao->setObjectName(QStringLiteral("depExpiracao"));
    depExpiracao->setWeekDayNames({QStringLiteral("Domingo"), QStringLiteral("Segunda"),
                                   QStringLiteral("Terça"), QStringLiteral("Quarta"),
                                   QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                                   QStringLiteral("Sábado")});
    medHora = new sup::MaskEdit(panClient);
    medHora->setObjectName(QStringLiteral("medHora"));
    medHora->setEditMask(QStringLiteral("99:99;1; "));
    medHora->setMaxLength(5);
    // The blank form of the field is two spaces, a colon and two spaces, five characters in all,
    // and the pattern in Vd_Hora accepts it.
    medHora->setText(QStringLiteral("  :  "));
    // The casts give both list entries one common type, which the loop needs for its braced list.
    for (QWidget *w : {static_cast<QWidget *>(depExpiracao), static_cast<QWidget *>(medHora)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        w->setPalette(pal);
        w->setMaximumWidth(110);
    }
    chbSMTP = new QCheckBox(QStringLiteral("Utiliza SMTP para envio de e-mail"), panClient);
    chbSMTP->setObjectName(QStringLiteral("chbSMTP"));
    QFont negrito = chbSMTP->font();
    negrito.setBold(true);
    chbSMTP->setFont(negrito);
    chbSMTP->setChecked(false);
    form->addRow(QStringLiteral("Data"), depExpiracao);
    form->addRow(QStringLiteral("Hora"), medHora);
    form->addRow(chbSMTP);
    static_cast<QBoxLayout *>(panClient->layout())->addLayout(form);
    setTabOrder(depExpiracao, medHora);
    setTabOrder(medHora, chbSMTP);
    connect(depExpiracao, &sup::TDateEditPlus::exited, this,
            [this] { sup::runHandler([this] { depExpiracaoExit(); }); });
}

void TfrmDtExpiracao::FormCreate()
{
    sup::TfrmRotiGeral::FormCreate();
    boConfirmado = false;
}

// Clears only the created flag; boConfirmado stays as it is, because CriaDtExpiracao reads it
// after the close.
void TfrmDtExpiracao::FormClose(sup::CloseAction &action)
{
    Cli_sup03605::boCriado = false;
    sup::TfrmRotiGeral::FormClose(action);
}

void TfrmDtExpiracao::sbtCancelClick()
{
    sup::TfrmRotiGeral::sbtCancelClick();
    boConfirmado = false;
}

// The checks come first, so an exception from either leaves boConfirmado false and the dialog
// open. The flag is set before the base handler, so it is already in place if that handler ends
// the dialog.
void TfrmDtExpiracao::sbtConfirmaClick()
{
    depExpiracao->CheckValidDate(true);
    Vd_Hora();
    boConfirmado = true;
    sup::TfrmRotiGeral::sbtConfirmaClick();
}

// Confirming repeats this check, which covers a date field that never had the focus.
void TfrmDtExpiracao::depExpiracaoExit()
{
    depExpiracao->CheckValidDate(true);
}

// Checks in order that a date is given, that the hour has the right shape, that it converts, and
// that the resulting moment is not past. Each later step relies on the earlier ones having passed.
void TfrmDtExpiracao::Vd_Hora()
{
    // Focus moves first because MensErro is expected not to return when given true. No caller has
    // a return after falha, so going on to the next check depends on that.
    const auto falha = [this](QWidget *foco, const QString &texto) {
        foco->setFocus(Qt::OtherFocusReason);
        sup::MensErro(texto, true);
    };
    const QString texto = medHora->text();
    // The date is required unless the hour text waives it or the date field is disabled.
    if (!Cli_sup03600::horaDispensaData(texto) &&
        (depExpiracao->GetDate().isZero() || depExpiracao->text().isEmpty()) && depExpiracao->isEnabled())
        falha(depExpiracao, msgPadrao->Msg(QStringLiteral("DataHora_Inf")));
    // The mask takes digits only; a text set otherwise is refused as the mask's input error.
    static const QRegularExpression kForma(QStringLiteral("^[ 0-9]{0,2}:[ 0-9]{0,2}$"));
    // This tests the shape only: 99:99 matches the pattern and is left to the conversion below.
    if (!Cli_sup03600::horaEmBranco(texto) && !kForma.match(texto).hasMatch())
        falha(medHora, msgPadrao->Msg(QStringLiteral("VAL_INV")));
    // Built from the text as typed, because the field may already hold the normalized hour when
    // the conversion to a moment fails.
    const QString invalida = QLatin1Char('\'') + sup::AllTrim(Cli_sup03600::montaHora(texto)) +
                             QLatin1Char('\'') + msgPadrao->Msg(QStringLiteral("HOR_INV"));
    QString normal;
    sup::DateTime expira;
    try {
        normal = Cli_sup03600::normalizaHora(texto);
        medHora->setText(normal);
        expira = Cli_sup03600::expiracao(depExpiracao->GetDate(), normal);
    } catch (const sup::ConversionError &) {
        falha(medHora, invalida);
    }
    // Date and hour are compared as one moment: at 15:00, today's date with 14:30 is refused,
    // while tomorrow's date with 14:30 passes.
    if (sup::DateTime::now() > expira)
        falha(medHora, msgPadrao->Msg(QStringLiteral("DataHora_Menor")));
}
