/*
 * Sends each message box and modal screen through one replaceable handler and keeps a numbered log
 * of them. A call builds a Prompt, records it, passes it to the current handler and then writes
 * the answer into the log entry with that number. The handler pointer, the log and the counter are
 * shared by the whole process without a lock, so calls belong on the GUI thread. While no handler
 * is installed, a built-in one shows Qt boxes and lets modal screens run themselves.
 */
#include "framework/prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace sup {

namespace {

struct ButtonInfo
{
    DialogButton button;
    const char *text;
    QMessageBox::ButtonRole role;
};

// Buttons are added in this order whatever the order of the flags, and the first one added becomes
// the default: Yes | No defaults to Yes.
const ButtonInfo kButtons[] = {
    {DialogButton::Yes, "&Sim", QMessageBox::YesRole},
    {DialogButton::No, "&Não", QMessageBox::NoRole},
    {DialogButton::Ok, "OK", QMessageBox::AcceptRole},
    {DialogButton::Cancel, "Cancelar", QMessageBox::RejectRole},
    {DialogButton::Abort, "&Anular", QMessageBox::RejectRole},
    {DialogButton::Retry, "&Repetir", QMessageBox::AcceptRole},
    {DialogButton::Ignore, "&Ignorar", QMessageBox::AcceptRole},
    {DialogButton::All, "&Todos", QMessageBox::YesRole},
    {DialogButton::NoToAll, "N&ão para todos", QMessageBox::NoRole},
    {DialogButton::YesToAll, "Sim para t&odos", QMessageBox::YesRole},
    {DialogButton::Help, "A&juda", QMessageBox::HelpRole},
};

// Shows real boxes and runs modal screens as they are.
class DefaultHandler : public PromptHandler
{
public:
    int message(const Prompt &p) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(p.title);
        box.setText(p.text);
        switch (p.type) {
        case DialogType::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case DialogType::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case DialogType::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case DialogType::Confirmation:
            box.setIcon(QMessageBox::Question);
            break;
        case DialogType::Custom:
            break;
        }
        // With custom buttons the value of exec() is opaque, so each button is kept with its modal
        // result and looked up after the box closes.
        QList<std::pair<QAbstractButton *, int>> results;
        for (const ButtonInfo &b : kButtons) {
            if (!p.buttons.testFlag(b.button))
                continue;
            QPushButton *pb = box.addButton(QString::fromUtf8(b.text), b.role);
            results.append({pb, modalResultOf(b.button)});
        }
        // An empty button set still gets an OK, which also guarantees that first() below has an
        // element.
        if (results.isEmpty())
            results.append({box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), ModalResult::Ok});
        box.setDefaultButton(qobject_cast<QPushButton *>(results.first().first));
        box.exec();
        for (const auto &r : results) {
            if (box.clickedButton() == r.first)
                return r.second;
        }
        // Reached when none of the added buttons counts as clicked: Cancel if the caller offered
        // it, otherwise None.
        return p.buttons.testFlag(DialogButton::Cancel) ? ModalResult::Cancel : ModalResult::None;
    }

    int modal(const Prompt &, const std::function<int()> &run, const std::function<void(int)> &) override
    {
        return run();
    }
};

DefaultHandler &defaultHandler()
{
    static DefaultHandler h;
    return h;
}

// Not owned: whoever installs a handler keeps it alive until another one replaces it. Null selects
// the default handler.
PromptHandler *g_handler = nullptr;
QList<Prompt> g_history;
qint64 g_count = 0;

// Numbers the caller's Prompt too, so the handler sees the same seq as the log. Prompt 501 pushes
// prompt 1 out of a full log, but the counter goes on rising.
qint64 record(Prompt &p)
{
    p.seq = ++g_count;
    g_history.append(p);
    if (g_history.size() > Prompts::historyLimit)
        g_history.removeFirst();
    return p.seq;
}

// Searches from the newest entry, as the prompt is usually near the end. If it was dropped or the
// history was cleared meanwhile, the result is simply not logged.
void setResult(qint64 seq, int result)
{
    for (qsizetype i = g_history.size() - 1; i >= 0; --i) {
        if (g_history.at(i).seq == seq) {
            g_history[i].result = result;
            return;
        }
    }
}

PromptHandler &current()
{
    return g_handler ? *g_handler : defaultHandler();
}

} // namespace

int modalResultOf(DialogButton button)
{
    switch (button) {
    case DialogButton::Yes:
        return ModalResult::Yes;
    case DialogButton::No:
        return ModalResult::No;
    case DialogButton::Ok:
        return ModalResult::Ok;
    case DialogButton::Cancel:
        return ModalResult::Cancel;
    case DialogButton::Abort:
        return ModalResult::Abort;
    case DialogButton::Retry:
        return ModalResult::Retry;
    case DialogButton::Ignore:
        return ModalResult::Ignore;
    case DialogButton::All:
        return ModalResult::All;
    case DialogButton::NoToAll:
        return ModalResult::NoToAll;
    case DialogButton::YesToAll:
        return ModalResult::YesToAll;
    // Help gives the same value as a box closed without a choice.
    case DialogButton::Help:
        return ModalResult::None;
    }
    return ModalResult::None;
}

QString dialogTypeName(DialogType type)
{
    switch (type) {
    case DialogType::Warning:
        return QStringLiteral("Aviso");
    case DialogType::Error:
        return QStringLiteral("Erro");
    case DialogType::Information:
        return QStringLiteral("Informação");
    case DialogType::Confirmation:
        return QStringLiteral("Confirmação");
    case DialogType::Custom:
        break;
    }
    return QApplication::applicationDisplayName();
}

int Prompts::message(DialogType type, const QString &text, DialogButtons buttons, const QString &title)
{
    Prompt p;
    p.kind = Prompt::Kind::Message;
    p.type = type;
    p.buttons = buttons;
    p.title = title.isEmpty() ? dialogTypeName(type) : title;
    p.text = text;
    // Recorded before the handler runs, so a prompt opened from inside this one gets a higher
    // number. The number is kept rather than a position, because nested prompts can shift the
    // list.
    const qint64 seq = record(p);
    const int result = current().message(p);
    setResult(seq, result);
    return result;
}

void Prompts::error(const QString &text)
{
    message(DialogType::Error, text, DialogButton::Ok);
}

void Prompts::information(const QString &text)
{
    message(DialogType::Information, text, DialogButton::Ok);
}

bool Prompts::confirm(const QString &text)
{
    // Any result other than Yes, including a closed box, counts as a refusal.
    return message(DialogType::Confirmation, text, DialogButton::Yes | DialogButton::No) == ModalResult::Yes;
}

int Prompts::modal(QWidget *screen, const std::function<int()> &run, const std::function<void(int)> &finish)
{
    Prompt p;
    p.kind = Prompt::Kind::Modal;
    p.title = screen ? screen->windowTitle() : QString();
    p.text = p.title;
    // A script matches modal steps against this name, so renaming a screen's object, or its class
    // when the object has no name, affects those steps.
    if (screen)
        p.screen = screen->objectName().isEmpty() ? QString::fromLatin1(screen->metaObject()->className())
                                                  : screen->objectName();
    p.widget = screen;
    const qint64 seq = record(p);
    const int result = current().modal(p, run, finish);
    setResult(seq, result);
    return result;
}

// Refers to the live list, which the next prompt changes; copy it to keep a snapshot.
const QList<Prompt> &Prompts::history()
{
    return g_history;
}

// The counter is left alone, so numbers taken earlier from shownCount() still work with
// historySince().
void Prompts::clearHistory()
{
    g_history.clear();
}

qint64 Prompts::shownCount()
{
    return g_count;
}

// With n = 3 and five prompts shown, this returns numbers 4 and 5, less any that have left the
// log.
QList<Prompt> Prompts::historySince(qint64 n)
{
    QList<Prompt> out;
    for (const Prompt &p : g_history)
        if (p.seq > n)
            out.append(p);
    return out;
}

// Returning the old handler lets a temporary one put it back; nested handlers must be restored in
// reverse order.
PromptHandler *Prompts::setHandler(PromptHandler *handler)
{
    PromptHandler *old = g_handler;
    g_handler = handler;
    return old;
}

PromptHandler *Prompts::handler()
{
    return g_handler;
}

} // namespace sup
