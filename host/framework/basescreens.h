#pragma once
// Base screens without a dataset: TfrmRotiGeral (dialogs) and TfrmPadraoSimples (simple screens).
// Each has a header panel with the screen code (lblCodTela), a client panel (panClient) for the
// screen's own controls, and a button panel; a screen may hide any of the panels.
#include "framework/buttons.h"
#include "framework/form.h"

#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <functional>

namespace sup {

// Header panel with the screen code on the right and a title on the left.
class ScreenHeader : public QFrame
{
    Q_OBJECT
public:
    explicit ScreenHeader(QWidget *parent = nullptr);
    QLabel *lblTitulo;
    QLabel *lblCodTela;
};

// The toolbar panel of a screen (panBotoes): flat buttons and other controls from the left, the
// screen code (lblCodTela) at the right end.
class ToolbarPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ToolbarPanel(QWidget *screen);
    // A flat button with its hint and a standard picture; a click runs the handler through
    // runHandler.
    SpeedButton *addButton(const char *name, const char *hint, QStyle::StandardPixmap icon,
                           std::function<void()> handler);
    void addWidget(QWidget *widget);
    QLabel *lblCodTela;
};

// The client panel (panClient) where a screen puts its own controls, with a vertical layout.
QWidget *makeClientPanel(QWidget *screen);

// Dialog: confirm (sbtConfirma) gives the modal result Ok, cancel (sbtCancel) and Esc give Cancel;
// a dialog shown without a modal loop closes instead.
class TfrmRotiGeral : public Form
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

// Simple screen: a toolbar with confirm, cancel, help and close.
class TfrmPadraoSimples : public Form
{
    Q_OBJECT
public:
    explicit TfrmPadraoSimples(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return lblCodTela->text(); }

    ToolbarPanel *panBotoes;
    SpeedButton *sbtConfirmar;
    SpeedButton *sbtCancelar;
    SpeedButton *sbtAjuda;
    SpeedButton *sbtFechar;
    QLabel *lblCodTela;
    QWidget *panClient;

protected:
    virtual void sbtConfirmarClick();
    virtual void sbtCancelarClick();
    virtual void sbtAjudaClick();
    virtual void sbtFecharClick();
};

// The help box of screens without help pages.
void showNoHelp();

} // namespace sup
