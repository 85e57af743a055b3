/*
 * Asks for a new unit price in a modal dialog and hands back the confirmed price with its
 * justification, or nothing. One form instance is created on first use, hidden on close and
 * reused, so CriaPrecoUnit loads the starting price and clears the previous result before each
 * showing. Confirming runs the empty check, then the justification dialog, and only then stores a
 * result; the caller reads it after the modal loop ends. An event filter on the price edit handles
 * Enter, the decimal key and the digit that opened the dialog.
 */
#include "equalization/Cli_sup03602.h"

#include "core/formatsettings.h"
#include "equalization/Cli_sup03604.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/numberedit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

const QColor kClInfoBk(255, 255, 225);
constexpr int kDigitosInteiros = 10;
constexpr int kDecimais = 5;

} // namespace

TfrmPrecoUnit::TfrmPrecoUnit(QWidget &tela) : sup::TfrmRotiGeral(&tela)
{
    setObjectName(QStringLiteral("frmPrecoUnit"));
    setWindowTitle(QStringLiteral("Alteração no Preço Unitário"));
    setScreenCode(QStringLiteral("SUP03602"));
    msgPadrao->add({{QStringLiteral("Pre_N_Inf"), QStringLiteral("Preço unitário deve ser informado.")}});
    resize(340, 150);
    auto *linha = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Preço Unitário"), panClient);
    nedPrecoUnit = new sup::TNumberEdit(panClient);
    nedPrecoUnit->setObjectName(QStringLiteral("nedPrecoUnit"));
    nedPrecoUnit->setDecimals(kDecimais);
    nedPrecoUnit->setMaxDigits(kDigitosInteiros, kDecimais);
    nedPrecoUnit->setThousandSeparator(false);
    nedPrecoUnit->setAllowNegative(false);
    QPalette pal = nedPrecoUnit->palette();
    pal.setColor(QPalette::Base, kClInfoBk);
    nedPrecoUnit->setPalette(pal);
    rotulo->setBuddy(nedPrecoUnit);
    linha->addWidget(rotulo);
    linha->addWidget(nedPrecoUnit, 1);
    // The base form must already have given panClient a box layout; the cast yields null for any
    // other kind.
    qobject_cast<QBoxLayout *>(panClient->layout())->addLayout(linha);
    nedPrecoUnit->installEventFilter(this);
}

// Clearing the global lets CriaPrecoUnit notice a form destroyed while it was showing, and create
// a new one on the next call.
TfrmPrecoUnit::~TfrmPrecoUnit()
{
    if (Cli_sup03602::frmPrecoUnit == this)
        Cli_sup03602::frmPrecoUnit = nullptr;
}

// A null key loads the price fully selected, so typing replaces it. Otherwise the key becomes the
// whole text: with price 12.5 and key 7 the edit shows 7, while precoInicial stays 12.5 for a
// cancel to put back.
void TfrmPrecoUnit::AtualizaItemCole(double preco, QChar tecla)
{
    m_resultado.reset();
    precoInicial = preco;
    if (!tecla.isNull()) {
        m_digitado = QString(tecla);
        nedPrecoUnit->setText(m_digitado);
        nedPrecoUnit->end(false);
        m_cursorNoFim = true;
    } else {
        nedPrecoUnit->SetNumber(precoInicial);
        nedPrecoUnit->selectAll();
        m_cursorNoFim = false;
    }
}

void TfrmPrecoUnit::Vd_PrecoUnit()
{
    if (nedPrecoUnit->text().trimmed().isEmpty()) {
        nedPrecoUnit->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Pre_N_Inf")), true);
    }
}

void TfrmPrecoUnit::FormShow()
{
    sup::TfrmRotiGeral::FormShow();
    nedPrecoUnit->setFocus(Qt::OtherFocusReason);
}

void TfrmPrecoUnit::FormClose(sup::CloseAction &action)
{
    sup::TfrmRotiGeral::FormClose(action);
    // Hiding keeps the form alive, so its result can still be read after showModal returns.
    action = sup::CloseAction::Hide;
    m_cursorNoFim = false;
    // Unless a different price was confirmed, the edit goes back to the starting price.
    if (!m_resultado || Cli_sup03601::mesmoPreco(m_resultado->preco, precoInicial))
        nedPrecoUnit->SetNumber(precoInicial);
}

void TfrmPrecoUnit::sbtConfirmaClick()
{
    Vd_PrecoUnit();
    const Cli_sup03604::Justificativa j = Cli_sup03604::CriaObservJust(this);
    m_resultado.reset();
    // A cancelled justification leaves the result empty, so the caller gets nullopt, just as when
    // the price dialog is cancelled.
    if (!j.cancelada)
        m_resultado = Cli_sup03601::PrecoConfirmado{nedPrecoUnit->GetNumber(), j.texto};
    sup::TfrmRotiGeral::sbtConfirmaClick();
}

void TfrmPrecoUnit::sbtCancelClick()
{
    nedPrecoUnit->SetNumber(precoInicial);
    sup::TfrmRotiGeral::sbtCancelClick();
}

bool TfrmPrecoUnit::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj != nedPrecoUnit)
        return sup::TfrmRotiGeral::eventFilter(obj, ev);
    if (ev->type() == QEvent::KeyPress) {
        // Enter confirms the price typed.
        const auto *k = static_cast<QKeyEvent *>(ev);
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Enter with Ctrl,
        // Shift or Alt does not confirm.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & ~Qt::KeypadModifier)) {
            sup::runHandler([this] { sbtConfirmaClick(); });
            return true;
        }
    }
    if (ev->type() == QEvent::KeyPress && sup::ptBR().decimalSeparator == QLatin1Char(',')) {
        // The "." key and the keypad's decimal and separator keys type the decimal comma.
        auto *k = static_cast<QKeyEvent *>(ev);
        const bool teclado = k->modifiers().testFlag(Qt::KeypadModifier);
        if (k->key() == Qt::Key_Period || (teclado && k->key() == Qt::Key_Comma)) {
            // The comma event sent below passes through this filter again. With the keypad
            // modifier kept it matches the test above, and this return lets it reach the edit
            // instead of being resent endlessly.
            if (k->text() == QLatin1String(","))
                return false;
            QKeyEvent virgula(QEvent::KeyPress, Qt::Key_Comma, k->modifiers(), QStringLiteral(","),
                              k->isAutoRepeat(), ushort(k->count()));
            QCoreApplication::sendEvent(nedPrecoUnit, &virgula);
            return true;
        }
    }
    // Happens once per opening by key. Without it, an opening 7 would be selected on focus and a
    // following 5 would replace it; with the text restored and the cursor at the end, the result
    // is 75.
    if (ev->type() == QEvent::FocusIn && m_cursorNoFim) {
        // The edit selects (or clears a zero) as it takes the focus; the typed key stays.
        static_cast<QObject *>(nedPrecoUnit)->event(ev);
        m_cursorNoFim = false;
        nedPrecoUnit->setText(m_digitado);
        nedPrecoUnit->deselect();
        nedPrecoUnit->end(false);
        return true;
    }
    return sup::TfrmRotiGeral::eventFilter(obj, ev);
}

namespace Cli_sup03602 {

TfrmPrecoUnit *frmPrecoUnit = nullptr;

std::optional<Cli_sup03601::PrecoConfirmado> CriaPrecoUnit(QWidget &tela, double preco, QChar tecla)
{
    if (!frmPrecoUnit)
        frmPrecoUnit = sup::createForm<TfrmPrecoUnit>(tela);
    // Loaded before it shows, new or reused, so that it never waits for an activation.
    frmPrecoUnit->AtualizaItemCole(preco, tecla);
    frmPrecoUnit->showModal();
    // The form can be destroyed during the modal loop, and its destructor then nulls this pointer.
    if (!frmPrecoUnit)
        return std::nullopt;
    return frmPrecoUnit->resultado();
}

void LiberaPrecoUnit()
{
    if (TfrmPrecoUnit *f = frmPrecoUnit) {
        // Cleared before the free, so nothing reaches the form through the global while it is
        // being released.
        frmPrecoUnit = nullptr;
        f->free();
    }
}

const sup036::UnitSections sections{
    "Cli_sup03602",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03602
