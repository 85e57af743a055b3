#include "framework/basescreens.h"

#include "framework/handlers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace sup {

namespace {
SpeedButton *textButton(const QString &name, const QString &text, QStyle::StandardPixmap icon, QWidget *parent)
{
    auto *b = new SpeedButton(name, text, parent);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}
} // namespace

void showNoHelp()
{
    Prompts::information(QStringLiteral("Não há ajuda disponível para esta tela."));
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
    l->addWidget(lblTitulo, 1);
    l->addWidget(lblCodTela);
}

TfrmRotiGeral::TfrmRotiGeral(QWidget *parent) : Form(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    panCabecalho = new ScreenHeader(this);
    panClient = new QWidget(this);
    panClient->setObjectName(QStringLiteral("panClient"));
    new QVBoxLayout(panClient);
    panBotoes = new QFrame(this);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    panBotoes->setFrameShape(QFrame::StyledPanel);
    auto *bl = new QHBoxLayout(panBotoes);
    bl->setContentsMargins(6, 4, 6, 4);
    sbtConfirma = textButton(QStringLiteral("sbtConfirma"), QStringLiteral("Confirmar"),
                             QStyle::SP_DialogApplyButton, this);
    sbtCancel = textButton(QStringLiteral("sbtCancel"), QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton,
                           this);
    bl->addStretch(1);
    bl->addWidget(sbtConfirma);
    bl->addWidget(sbtCancel);
    l->addWidget(panCabecalho);
    l->addWidget(panClient, 1);
    l->addWidget(panBotoes);
    connectHandler(sbtConfirma, &QToolButton::clicked, this, [this] { sbtConfirmaClick(); });
    connectHandler(sbtCancel, &QToolButton::clicked, this, [this] { sbtCancelClick(); });
}

void TfrmRotiGeral::setScreenCode(const QString &code)
{
    panCabecalho->lblCodTela->setText(code);
}

void TfrmRotiGeral::sbtConfirmaClick()
{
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
    if (event->key() == Qt::Key_Escape && sbtCancel->isVisible() && sbtCancel->isEnabled()) {
        runHandler([this] { sbtCancelClick(); });
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}

TfrmPadraoSimples::TfrmPadraoSimples(QWidget *parent) : Form(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    panBotoes = new QFrame(this);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    panBotoes->setFrameShape(QFrame::StyledPanel);
    auto *bl = new QHBoxLayout(panBotoes);
    bl->setContentsMargins(4, 2, 4, 2);
    auto add = [&](const char *name, const char *hint, QStyle::StandardPixmap icon) {
        auto *b = new SpeedButton(QString::fromLatin1(name), QString::fromUtf8(hint), this);
        b->setIcon(style()->standardIcon(icon));
        bl->addWidget(b);
        return b;
    };
    sbtConfirmar = add("sbtConfirmar", "Confirmar", QStyle::SP_DialogApplyButton);
    sbtCancelar = add("sbtCancelar", "Cancelar", QStyle::SP_DialogCancelButton);
    sbtAjuda = add("sbtAjuda", "Ajuda", QStyle::SP_DialogHelpButton);
    sbtFechar = add("sbtFechar", "Fechar", QStyle::SP_DialogCloseButton);
    bl->addStretch(1);
    lblCodTela = new QLabel(this);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    bl->addWidget(lblCodTela);
    panClient = new QWidget(this);
    panClient->setObjectName(QStringLiteral("panClient"));
    new QVBoxLayout(panClient);
    l->addWidget(panBotoes);
    l->addWidget(panClient, 1);
    connectHandler(sbtConfirmar, &QToolButton::clicked, this, [this] { sbtConfirmarClick(); });
    connectHandler(sbtCancelar, &QToolButton::clicked, this, [this] { sbtCancelarClick(); });
    connectHandler(sbtAjuda, &QToolButton::clicked, this, [this] { sbtAjudaClick(); });
    connectHandler(sbtFechar, &QToolButton::clicked, this, [this] { sbtFecharClick(); });
}

void TfrmPadraoSimples::setScreenCode(const QString &code)
{
    lblCodTela->setText(code);
}

void TfrmPadraoSimples::sbtConfirmarClick()
{
    if (isShowingModal())
        setModalResult(ModalResult::Ok);
}

void TfrmPadraoSimples::sbtCancelarClick()
{
    if (isShowingModal())
        setModalResult(ModalResult::Cancel);
}

void TfrmPadraoSimples::sbtAjudaClick()
{
    showNoHelp();
}

void TfrmPadraoSimples::sbtFecharClick()
{
    closeScreen();
}

} // namespace sup
