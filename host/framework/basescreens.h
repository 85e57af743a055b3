#pragma once
// Base screens without a dataset: TfrmRotiGeral (dialogs) and TfrmPadraoSimples (simple screens).
// Each has a header panel with the screen code (lblCodTela), a client panel (panClient) for the
// screen's own controls, and a button panel; a screen may hide any of the panels.
#include "framework/buttons.h"
#include "framework/form.h"

#include <QFrame>
#include <QLabel>

namespace sup {

// Header panel with the screen code on the right and a title on the left.
class ScreenHeader : public QFrame {
    Q_OBJECT
public:
    explicit ScreenHeader(QWidget *parent = nullptr);
    QLabel *lblTitulo;
    QLabel *lblCodTela;
};

// Dialog: confirm (sbtConfirma) gives the modal result Ok, cancel (sbtCancel) and Esc give Cancel;
// a dialog shown without a modal loop closes instead.
class TfrmRotiGeral : public Form {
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
class TfrmPadraoSimples : public Form {
    Q_OBJECT
public:
    explicit TfrmPadraoSimples(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return lblCodTela->text(); }

    QFrame *panBotoes;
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
