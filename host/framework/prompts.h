#pragma once
// The one way in which the system asks the user something: message boxes, confirmations, list
// searches and modal screens all open through Prompts. Every prompt is recorded; a handler other
// than the default one (a test's script) can answer them without showing anything, or let a
// modal screen open and fill it as a person would.
#include "framework/framework_export.h"

#include <QFlags>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace sup {

// Results of a modal screen or a message box (the values the screens compare with: 6 is Yes).
namespace ModalResult {
constexpr int None = 0;
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int All = 8;
constexpr int NoToAll = 9;
constexpr int YesToAll = 10;
} // namespace ModalResult

enum class DialogType { Warning, Error, Information, Confirmation, Custom };

enum class DialogButton {
    Yes = 0x1,
    No = 0x2,
    Ok = 0x4,
    Cancel = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    All = 0x80,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)

// The modal result that a button gives.
SUP_FRAMEWORK_EXPORT int modalResultOf(DialogButton button);
SUP_FRAMEWORK_EXPORT QString dialogTypeName(DialogType type);

struct Prompt
{
    enum class Kind { Message, Modal };
    Kind kind = Kind::Message;
    DialogType type = DialogType::Information; // message boxes
    DialogButtons buttons;                     // message boxes
    QString title;
    QString text;             // message boxes: the text; modal screens: the window title
    QString screen;           // modal screens: the object name, else the class name
    QPointer<QWidget> widget; // modal screens
    int result = ModalResult::None;
    qint64 seq = 0; // 1 for the first prompt of the process, then counting up
};

// Answers prompts. A modal screen is run by calling run(), which shows it and returns its modal
// result; finish(result) ends it from outside.
class SUP_FRAMEWORK_EXPORT PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    virtual int message(const Prompt &prompt) = 0;
    virtual int modal(const Prompt &prompt, const std::function<int()> &run,
                      const std::function<void(int)> &finish) = 0;
};

class SUP_FRAMEWORK_EXPORT Prompts
{
public:
    // Shows a message box; returns the modal result of the button chosen.
    static int message(DialogType type, const QString &text, DialogButtons buttons,
                       const QString &title = QString());
    // Shorthands: an error box, an information box (OK) and a Yes/No confirmation (true on Yes).
    static void error(const QString &text);
    static void information(const QString &text);
    static bool confirm(const QString &text);

    // Runs a modal screen through the handler; run shows it and returns its result.
    static int modal(QWidget *screen, const std::function<int()> &run,
                     const std::function<void(int)> &finish);

    // The latest prompts shown (at most historyLimit), oldest first.
    static const QList<Prompt> &history();
    static void clearHistory();
    static constexpr int historyLimit = 500;
    // How many prompts were shown since the start; the prompts shown after the first n.
    static qint64 shownCount();
    static QList<Prompt> historySince(qint64 n);

    // Installs a handler (null: the default one, which shows real boxes); returns the previous.
    static PromptHandler *setHandler(PromptHandler *handler);
    static PromptHandler *handler();
};

} // namespace sup

Q_DECLARE_OPERATORS_FOR_FLAGS(sup::DialogButtons)
