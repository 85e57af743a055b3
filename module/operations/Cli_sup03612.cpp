/*
 * Edits the observation of one order item in a modal dialog. The first activation fetches the
 * stored text from the server into cdsObsItmPedCol1 and the memo; confirming writes the text, if
 * changed, to the main screen's cdsObsItmPedCol and tags that dataset kObsEnviar. Nothing is sent
 * to the server from here on confirm. The memo's event filter and the form's own key handler share
 * teclaDoForm, which also decides whether the next activation loads again.
 */
#include "operations/Cli_sup03612.h"

#include "core/listapedidos.h"
#include "core/nucleo.h"
#include "core/operacoes.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/memo.h"
#include "framework/progressanimation.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The same field name serves the server's copy, where it is read, and the main screen's record,
// where it is written.
const QString kObs = QStringLiteral("DSOBSRENEGOCIA");

} // namespace

TfrmObservProd::TfrmObservProd(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent)
    : sup::TfrmRotiGeral(parent), m_nucleo(nucleo)
{
    setObjectName(QStringLiteral("frmObservProd"));
    setWindowTitle(QStringLiteral("Observação"));
    setScreenCode(QStringLiteral("SUP03612"));
    resize(420, 260);
    memObserv = new QPlainTextEdit(panClient);
    memObserv->setObjectName(QStringLiteral("memObserv"));
    memObserv->setTabChangesFocus(true);
    panClient->layout()->addWidget(memObserv);
    sup::limitaMemo(memObserv, kTamanhoObservacao);
    memObserv->installEventFilter(this);
    cdsObsItmPedCol1 = new sup::ClientDataSet(this);
    cdsObsItmPedCol1->setObjectName(QStringLiteral("cdsObsItmPedCol1"));
    // This dataset holds the text as the server has it, apart from the record being written, so
    // that confirming can tell whether the memo differs from it.
    Cli_sup03600::defineCdsObsItmPedCol(*cdsObsItmPedCol1);
}

void TfrmObservProd::FormCreate()
{
    sup::MsgEventForm() = {};
    sup::TfrmRotiGeral::FormCreate();
    boPrimeiraAtivacao = true;
    // Resets the tag so that a kObsEnviar left by an earlier opening does not carry over into this
    // one.
    m_nucleo.cdsObsItmPedCol->setTag(0);
    memObserv->setFocus(Qt::OtherFocusReason);
}

void TfrmObservProd::FormActivate()
{
    sup::TfrmRotiGeral::FormActivate();
    repaint();
    // The flag is set by FormCreate and again by a printable key, and drops only after a
    // successful load. Coming back to the window without having typed therefore makes no server
    // call.
    if (!boPrimeiraAtivacao)
        return;
    // The order and product of the record being written: the main screen's current order and
    // item, or the first item of the target-price row the buyer clicked.
    const sup::ClientDataSet &registro = *m_nucleo.cdsObsItmPedCol;
    Cli_sup03600::ChavePedido pedido = Cli_sup03600::chaveAtual(*m_nucleo.cdsPedColeta);
    if (registro.active() && !registro.isEmpty())
        pedido = {registro.fieldByName(QStringLiteral("CDFILIAL")).asString(),
                  registro.fieldByName(QStringLiteral("NRPEDCOLETA")).asString(),
                  registro.fieldByName(QStringLiteral("CDFORNECED")).asString(),
                  registro.fieldByName(QStringLiteral("CDREGIAO")).asString(),
                  registro.fieldByName(QStringLiteral("NRPEDIDOCOL")).asString()};
    const QString produto = registro.active() && !registro.isEmpty()
                                ? registro.fieldByName(QStringLiteral("CDPRODUTO")).asString()
                                : m_nucleo.cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString();
    {
        // A failure leaves the flag set: the next activation tries again.
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo);
        const sup::Variant r =
            sup::CheckResultServ(m_nucleo.netControlPedColInt.call(QStringLiteral("GetObsItmPedCol"),
                                                                   Cli_sup03600::argumentosGetObsItmPedCol(
                                                                       pedido, produto, m_nucleo.sMarcaObs)),
                                 true, 0);
        cdsObsItmPedCol1->setData(r);
    }
    const QString guardado =
        cdsObsItmPedCol1->isEmpty() ? QString() : cdsObsItmPedCol1->fieldByName(kObs).asString();
    // What the buyer typed since the last load stays.
    if (memObserv->toPlainText() == m_carregado)
        memObserv->setPlainText(guardado);
    // Example: the first load brings "A" into the empty memo and m_carregado becomes "A". If the
    // buyer makes it "AB", the next load finds "AB" different from "A" and leaves the memo alone,
    // while m_carregado takes the server's current text. A null guardado causes no false
    // difference, since QString compares null and empty as equal.
    m_carregado = guardado;
    boPrimeiraAtivacao = false;
}

void TfrmObservProd::sbtConfirmaClick()
{
    sup::ClientDataSet &obs = *m_nucleo.cdsObsItmPedCol;
    obs.edit();
    obs.fieldByName(QStringLiteral("IDITPEDPRIONEG")).setAsString(QStringLiteral("S"));
    const QString guardado = cdsObsItmPedCol1->active() && !cdsObsItmPedCol1->isEmpty()
                                 ? cdsObsItmPedCol1->fieldByName(kObs).asString()
                                 : QString();
    // An unchanged text leaves the record's field as it was, although the "S" above is posted
    // either way. With nothing loaded guardado is empty, so whatever was typed counts as a change;
    // clearing a stored text writes an empty string.
    if (memObserv->toPlainText() != guardado)
        obs.fieldByName(kObs).setAsString(memObserv->toPlainText());
    obs.post();
    // The record is posted and tagged before the base handler runs, so both are complete by the
    // time it acts on the confirmation.
    obs.setTag(Cli_sup03600::kObsEnviar);
    sup::TfrmRotiGeral::sbtConfirmaClick();
}

void TfrmObservProd::sbtCancelClick()
{
    sup::TfrmRotiGeral::sbtCancelClick();
    m_nucleo.cdsObsItmPedCol->setTag(Cli_sup03600::kObsEnviar);
}

bool TfrmObservProd::teclaDoForm(QKeyEvent *e)
{
    // FormKeyDown: Ctrl+Enter confirms.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        sup::runHandler([this] { sbtConfirma->click(); });
        return true;
    }
    // FormKeyPress: a key typed marks the observation for loading at the next activation.
    if (!e->text().isEmpty() && e->text().at(0).isPrint())
        boPrimeiraAtivacao = true;
    // False lets the key travel on, so a typed character still reaches the memo. Backspace and
    // Ctrl+letter carry no printable text and leave the flag alone.
    return false;
}

bool TfrmObservProd::eventFilter(QObject *obj, QEvent *ev)
{
    // The focused memo receives keys before the form does, so Ctrl+Enter has to be caught here;
    // returning true keeps it from the memo. The cast relies on the type test before it.
    if (obj == memObserv && ev->type() == QEvent::KeyPress && teclaDoForm(static_cast<QKeyEvent *>(ev)))
        return true;
    return sup::TfrmRotiGeral::eventFilter(obj, ev);
}

void TfrmObservProd::keyPressEvent(QKeyEvent *event)
{
    if (teclaDoForm(event)) {
        event->accept();
        return;
    }
    sup::TfrmRotiGeral::keyPressEvent(event);
}

namespace Cli_sup03612 {

TfrmObservProd *frmObservProd = nullptr;

void CriaObservProd(Cli_sup03600::NucleoCtrlPedColeta &nucleo)
{
    frmObservProd = sup::createForm<TfrmObservProd>(nucleo);
    QPointer<TfrmObservProd> f = frmObservProd;
    f->showModal();
    // Freed by its close; the instance variable does not outlive it.
    frmObservProd = nullptr;
}

void CriaObservProd()
{
    Cli_sup03600::NucleoCtrlPedColeta *principal = sup036::nucleoPrincipal();
    // The other overload takes a reference and cannot express a missing main screen, so that case
    // ends here with an exception.
    if (!principal)
        throw std::logic_error("CriaObservProd without the main screen");
    CriaObservProd(*principal);
}

const sup036::UnitSections sections{
    "Cli_sup03612",
    nullptr,
    nullptr,
    {},
};

} // namespace Cli_sup03612
