/*
 * Builds the common frame of screens that have no dataset and turns button clicks and Esc into a
 * modal result or a closed screen. The constructors create the panels and connect the buttons to
 * lambdas that call virtual methods, so a derived screen changes what a button does by overriding
 * its method. The toolbar's layout keeps a fixed order of controls, trailing buttons, stretch and
 * screen code; insert positions are counted back from its end, so nothing may be appended after
 * the code label.
 */
#include "framework/basescreens.h"

#include "framework/handlers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace sup {

namespace {
SpeedButton *textButton(const QString &name, const QString &text, QStyle::StandardPixmap icon,
                        QWidget *parent)
{
    // The parent must not be null, because its style supplies the icon. The text doubles as the
    // hint, and the button style is changed below since SpeedButton shows only the icon by
    // default.
    auto *b = new SpeedButton(name, text, parent);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}
} // namespace

void showNoHelp(int helpContext)
{
    // Topic 0 means the screen has no help topic, so the number is left out; topic 12 would give
    // "(tópico de ajuda 12)".
    Prompts::information(helpContext == 0
                             ? QStringLiteral("Não há ajuda disponível para esta tela.")
                             : QStringLiteral("Não há ajuda disponível para esta tela (tópico de ajuda %1).")
                                   .arg(helpContext));
}

ToolbarPanel::ToolbarPanel(QWidget *screen) : QFrame(screen)
{
    setObjectName(QStringLiteral("panBotoes"));
    setFrameShape(QFrame::StyledPanel);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(1);
    // The stretch and the label are the last two layout items, which is the 2 subtracted in the
    // insert positions.
    l->addStretch(1);
    lblCodTela = new QLabel(this);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    l->addWidget(lblCodTela);
}

SpeedButton *ToolbarPanel::makeButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                                      std::function<void()> handler)
{
    // The button starts as a child of the panel's parent; inserting it into the panel's layout
    // makes it a child of the panel.
    auto *b = new SpeedButton(QString::fromLatin1(name), QString::fromUtf8(hint), parentWidget());
    b->setIcon(style()->standardIcon(icon));
    connectHandler(b, &QToolButton::clicked, b, std::move(handler));
    return b;
}

SpeedButton *ToolbarPanel::addButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                                     std::function<void()> handler)
{
    SpeedButton *b = makeButton(name, hint, icon, std::move(handler));
    addWidget(b);
    return b;
}

SpeedButton *ToolbarPanel::addTrailingButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                                             std::function<void()> handler)
{
    SpeedButton *b = makeButton(name, hint, icon, std::move(handler));
    auto *l = static_cast<QHBoxLayout *>(layout());
    // Before the stretch and the screen code.
    l->insertWidget(l->count() - 2, b);
    // Counted only after the insertion, so that addWidget places later controls ahead of this
    // button.
    ++m_trailing;
    return b;
}

void ToolbarPanel::addWidget(QWidget *widget)
{
    auto *l = static_cast<QHBoxLayout *>(layout());
    // With two trailing buttons and no other control the layout holds 4 items, so the first
    // control goes to 4 - 2 - 2 = 0 and the next to 5 - 2 - 2 = 1.
    l->insertWidget(l->count() - 2 - m_trailing, widget);
}

QWidget *makeClientPanel(QWidget *screen)
{
    auto *w = new QWidget(screen);
    w->setObjectName(QStringLiteral("panClient"));
    // Constructed on the panel, the layout installs itself there and belongs to it; screens reach
    // it through layout().
    new QVBoxLayout(w);
    return w;
}

ScreenHeader::ScreenHeader(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("panCabecalho"));
    setFrameShape(QFrame::StyledPanel);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    lblCodTela = new QLabel(this);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    // The stretch factor gives the title all the spare width, which keeps the code at the right
    // edge.
    l->addWidget(lblTitulo, 1);
    l->addWidget(lblCodTela);
}

TfrmRotiGeral::TfrmRotiGeral(QWidget *parent) : Form(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    panCabecalho = new ScreenHeader(this);
    panClient = makeClientPanel(this);
    panBotoes = new QFrame(this);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    panBotoes->setFrameShape(QFrame::StyledPanel);
    auto *bl = new QHBoxLayout(panBotoes);
    bl->setContentsMargins(6, 4, 6, 4);
    sbtConfirma = textButton(QStringLiteral("sbtConfirma"), QStringLiteral("Confirmar"),
                             QStyle::SP_DialogApplyButton, this);
    sbtCancel = textButton(QStringLiteral("sbtCancel"), QStringLiteral("Cancelar"),
                           QStyle::SP_DialogCancelButton, this);
    bl->addStretch(1);
    bl->addWidget(sbtConfirma);
    bl->addWidget(sbtCancel);
    l->addWidget(panCabecalho);
    l->addWidget(panClient, 1);
    l->addWidget(panBotoes);
    // The virtual method is looked up at click time, so an override in a derived screen is the one
    // that runs.
    connectHandler(sbtConfirma, &QToolButton::clicked, this, [this] { sbtConfirmaClick(); });
    connectHandler(sbtCancel, &QToolButton::clicked, this, [this] { sbtCancelClick(); });
}

void TfrmRotiGeral::setScreenCode(const QString &code)
{
    panCabecalho->lblCodTela->setText(code);
}

void TfrmRotiGeral::sbtConfirmaClick()
{
    // Without a modal loop there is no result to deliver, so confirming closes the screen just as
    // cancelling does; a screen that must tell them apart overrides this.
    if (isShowingModal())
        setModalResult(ModalResult::Ok);
    else
        closeScreen();
}

void TfrmRotiGeral::sbtCancelClick()
{
    if (isShowingModal())
        setModalResult(ModalResult::Cancel);
    else
        closeScreen();
}

void TfrmRotiGeral::keyPressEvent(QKeyEvent *event)
{
    // Esc counts as cancel only while the button could be clicked. Hiding panBotoes also makes the
    // button not visible, and Esc then goes to Form.
    if (event->key() == Qt::Key_Escape && sbtCancel->isVisible() && sbtCancel->isEnabled()) {
        runHandler([this] { sbtCancelClick(); });
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}

ToolbarScreen::ToolbarScreen(QWidget *parent) : Form(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    panBotoes = new ToolbarPanel(this);
    // Trailing buttons keep the order of these calls: help lands at index 0 and close at index 1,
    // at the end of the controls.
    sbtAjuda = panBotoes->addTrailingButton("sbtAjuda", "Ajuda", QStyle::SP_DialogHelpButton,
                                            [this] { sbtAjudaClick(); });
    sbtFechar = panBotoes->addTrailingButton("sbtFechar", "Fechar", QStyle::SP_DialogCloseButton,
                                             [this] { sbtFecharClick(); });
    lblCodTela = panBotoes->lblCodTela;
    panClient = makeClientPanel(this);
    l->addWidget(panBotoes);
    l->addWidget(panClient, 1);
}

void ToolbarScreen::setScreenCode(const QString &code)
{
    lblCodTela->setText(code);
}

void ToolbarScreen::sbtAjudaClick()
{
    showNoHelp(helpContext());
}

void ToolbarScreen::sbtFecharClick()
{
    closeScreen();
}

TfrmPadraoSimples::TfrmPadraoSimples(QWidget *parent) : ToolbarScreen(parent)
{
    sbtConfirmar = panBotoes->addButton("sbtConfirmar", "Confirmar", QStyle::SP_DialogApplyButton,
                                        [this] { sbtConfirmarClick(); });
    sbtCancelar = panBotoes->addButton("sbtCancelar", "Cancelar", QStyle::SP_DialogCancelButton,
                                       [this] { sbtCancelarClick(); });
}

void TfrmPadraoSimples::sbtConfirmarClick()
{
    // Unlike TfrmRotiGeral, a screen shown without a modal loop stays open here, and cancel
    // behaves the same way.
    if (isShowingModal())
        setModalResult(ModalResult::Ok);
}

void TfrmPadraoSimples::sbtCancelarClick()
{
    if (isShowingModal())
        setModalResult(ModalResult::Cancel);
}

} // namespace sup
