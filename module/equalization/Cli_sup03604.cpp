/*
 * Asks for a justification in a modal dialog and returns the text with a flag telling whether it
 * was cancelled. CriaObservJust creates the form, waits in showModal and then copies boCancelado
 * and the memo's text into a Justificativa. The flag starts set and only sbtConfirmaClick clears
 * it, so a window closed by any other path counts as cancelled. Ctrl+Enter takes the same route as
 * the confirm button.
 */
#include "equalization/Cli_sup03604.h"

#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/memo.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>

TfrmObservJust::TfrmObservJust(QWidget *parent) : sup::TfrmRotiGeral(parent)
{
    setObjectName(QStringLiteral("frmObservJust"));
    setWindowTitle(QStringLiteral("Justificativa"));
    setScreenCode(QStringLiteral("SUP03604"));
    msgPadrao->add({{QStringLiteral("Just_Inf"), QStringLiteral("Justificativa deve ser informada.")}});
    resize(420, 200);
    memObserv = new QPlainTextEdit(panClient);
    memObserv->setObjectName(QStringLiteral("memObserv"));
    memObserv->setTabChangesFocus(true);
    panClient->layout()->addWidget(memObserv);
    sup::limitaMemo(memObserv, kTamanhoJustificativa);
    memObserv->installEventFilter(this);
}

void TfrmObservJust::FormCreate()
{
    sup::TfrmRotiGeral::FormCreate();
    memObserv->setFocus(Qt::OtherFocusReason);
}

void TfrmObservJust::sbtConfirmaClick()
{
    // The text is trimmed for the test only, so three spaces or a few blank lines count as empty.
    // Nothing below tests it again: the refusal depends on MensErro, called with true, not
    // returning.
    if (memObserv->toPlainText().trimmed().isEmpty()) {
        memObserv->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Just_Inf")), true);
    }
    boCancelado = false;
    sup::TfrmRotiGeral::sbtConfirmaClick();
}

void TfrmObservJust::sbtCancelClick()
{
    boCancelado = true;
    sup::TfrmRotiGeral::sbtCancelClick();
}

bool TfrmObservJust::eventFilter(QObject *obj, QEvent *ev)
{
    // Ctrl+Enter in the memo confirms; a plain Enter starts a new line.
    if (obj == memObserv && ev->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(ev);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & Qt::ControlModifier)) {
            sup::runHandler([this] { sbtConfirmaClick(); });
            return true;
        }
    }
    return sup::TfrmRotiGeral::eventFilter(obj, ev);
}

namespace Cli_sup03604 {

TfrmObservJust *frmObservJust = nullptr;

Justificativa CriaObservJust(QWidget *parent)
{
    frmObservJust = sup::createForm<TfrmObservJust>(parent);
    // The QPointer turns null if the form is destroyed while showModal runs; the plain global
    // would be left dangling.
    QPointer<TfrmObservJust> f = frmObservJust;
    f->showModal();
    Justificativa r;
    // Read before the deferred free; a dialog gone without an answer counts as cancelled.
    if (f) {
        r.cancelada = f->boCancelado;
        r.texto = f->memObserv->toPlainText();
    }
    frmObservJust = nullptr;
    return r;
}

const sup036::UnitSections sections{
    "Cli_sup03604",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03604
