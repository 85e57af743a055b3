#pragma once
// Base screens without a dataset: TfrmRotiGeral (dialogs), ToolbarScreen (a toolbar over a client
// panel, the base of TfrmPadraoSimples and the report screens) and TfrmPadraoSimples (simple
// screens). Each shows the screen code (lblCodTela), has a client panel (panClient) for the
// screen's own controls, and a button panel; a screen may hide any of the panels.
#include "framework/buttons.h"
#include "framework/form.h"
#include "framework/framework_export.h"

#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <functional>

namespace sup {

// Header panel with the screen code on the right and a title on the left.
class SUP_FRAMEWORK_EXPORT ScreenHeader : public QFrame
{
    Q_OBJECT
public:
    explicit ScreenHeader(QWidget *parent = nullptr);
    QLabel *lblTitulo;
    QLabel *lblCodTela;
};

// The toolbar panel of a screen (panBotoes): flat buttons and other controls from the left, the
// screen code (lblCodTela) at the right end.
class SUP_FRAMEWORK_EXPORT ToolbarPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ToolbarPanel(QWidget *screen);
    // A flat button with its hint and a standard picture; a click runs the handler through
    // runHandler. It goes after the controls added before it, ahead of the trailing buttons.
    SpeedButton *addButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                           std::function<void()> handler);
    // A button that stays at the end of the controls, whatever is added later.
    SpeedButton *addTrailingButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                                   std::function<void()> handler);
    void addWidget(QWidget *widget);
    QLabel *lblCodTela;

private:
    SpeedButton *makeButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                            std::function<void()> handler);
    int m_trailing = 0;
};

// The client panel (panClient) where a screen puts its own controls, with a vertical layout.
QWidget *makeClientPanel(QWidget *screen);

// Dialog: confirm (sbtConfirma) gives the modal result Ok, cancel (sbtCancel) and Esc give Cancel;
// a dialog shown without a modal loop closes instead.
class SUP_FRAMEWORK_EXPORT TfrmRotiGeral : public Form
{
    Q_OBJECT
public:
    explicit TfrmRotiGeral(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return panCabecalho->lblCodTela->text(); }

    ScreenHeader *panCabecalho;
    QWidget *panClient;
    QFrame *panBotoes;
    SpeedButton *sbtConfirma;
    SpeedButton *sbtCancel;

protected:
    virtual void sbtConfirmaClick();
    virtual void sbtCancelClick();
    void keyPressEvent(QKeyEvent *event) override;
};

// A screen with a toolbar (panBotoes) over its client panel (panClient): the screen's commands from
// the left, help (sbtAjuda) and close (sbtFechar) always last, the screen code at the right end.
class SUP_FRAMEWORK_EXPORT ToolbarScreen : public Form
{
    Q_OBJECT
public:
    explicit ToolbarScreen(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return lblCodTela->text(); }

    ToolbarPanel *panBotoes;
    SpeedButton *sbtAjuda;
    SpeedButton *sbtFechar;
    QLabel *lblCodTela;
    QWidget *panClient;

protected:
    virtual void sbtAjudaClick();
    virtual void sbtFecharClick();
};

// Simple screen: a toolbar with confirm, cancel, help and close.
class SUP_FRAMEWORK_EXPORT TfrmPadraoSimples : public ToolbarScreen
{
    Q_OBJECT
public:
    explicit TfrmPadraoSimples(QWidget *parent = nullptr);

    SpeedButton *sbtConfirmar;
    SpeedButton *sbtCancelar;

protected:
    virtual void sbtConfirmarClick();
    virtual void sbtCancelarClick();
};

// The help box of screens without help pages; a screen's help topic is named in it.
void showNoHelp(int helpContext = 0);

} // namespace sup
