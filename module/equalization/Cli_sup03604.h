#pragma once
// Unit Cli_sup03604: justification dialog `TfrmObservJust` ("Justificativa", "SUP03604"), a new
// instance at every call, shown modally and freed on close.
//
// The buyer writes why a negotiated price replaces the supplier's (at most 100 characters).
// Confirm refuses an empty justification (Just_Inf) and stays open; Ctrl+Enter confirms; cancel,
// Esc and the window's close box leave the cancelled flag set, so that nothing is changed.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

class QPlainTextEdit;

class SUP036_EXPORT TfrmObservJust : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmObservJust(QWidget *parent = nullptr);

    static constexpr int kTamanhoJustificativa = 100;

    QPlainTextEdit *memObserv;
    // Set until the justification is confirmed.
    bool boCancelado = true;

protected:
    void FormCreate() override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
};

namespace Cli_sup03604 {

SUP036_EXPORT extern TfrmObservJust *frmObservJust;

struct Justificativa
{
    bool cancelada = true;
    QString texto;
};

// A new dialog over parent, shown modally; returns the outcome once it has closed.
SUP036_EXPORT Justificativa CriaObservJust(QWidget *parent = nullptr);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03604
