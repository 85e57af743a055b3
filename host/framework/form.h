#pragma once
// The screen every base screen derives from. Its life follows the system's rules:
//  - createForm<T>() builds the screen and runs FormCreate once; an error there is shown and the
//    screen still opens;
//  - showModal() opens it through the prompt service and returns its modal result; setting a
//    modal result closes it;
//  - closeScreen() asks FormCloseQuery, then FormClose with the close action (Free by default):
//    Free frees the screen (after showModal has returned, so the caller can read its results),
//    Hide only hides it, Minimize minimizes it, None keeps it open;
//  - FormActivate runs each time the screen becomes the active window (or MDI child).
// Handlers are virtual; an overriding handler calls the base one first. They run through
// runHandler, so a silent abort ends them quietly and other errors reach the error display.
#include "framework/framework_export.h"
#include "framework/messages.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <utility>

class QEventLoop;
class QMdiArea;

namespace sup {

enum class CloseAction { None, Hide, Free, Minimize };

class SUP_FRAMEWORK_EXPORT Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Runs FormCreate, once.
    void create();
    bool created() const { return m_created; }

    int showModal();
    bool isShowingModal() const { return m_loop != nullptr; }
    int modalResult() const { return m_modalResult; }
    // A result other than None closes a modal screen (unless its close is refused).
    void setModalResult(int result);

    void showNonModal();
    // Shows the screen as a child window of the MDI area.
    void showMdiChild(QMdiArea *area);
    QMdiSubWindow *mdiSubWindow() const { return m_sub; }
    // Window state normal: restores a minimized screen and brings it forward.
    void setWindowStateNormal();
    bool isScreenMinimized() const;

    // Closes the screen as its close button does.
    bool closeScreen();
    // Frees the screen now: FormDestroy runs, then the screen (and its MDI frame) is deleted.
    // Free screens this way rather than with delete, so that the derived FormDestroy runs.
    void free();

    // The screen's own message table (msgPadrao).
    TMessages *msgPadrao;

    // The help system's topic of the screen (0: none), which its help button names.
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int context) { m_helpContext = context; }

signals:
    void closed();

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool &canClose) {}
    virtual void FormClose(CloseAction &action) {}
    virtual void FormDestroy() {}

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int m_helpContext = 0;
    int runModal();
    void activated();
    void destroyForm();
    void scheduleFree();

    bool m_created = false;
    bool m_destroyed = false;
    bool m_freeAfterModal = false;
    int m_modalResult = 0;
    QEventLoop *m_loop = nullptr;
    QPointer<QMdiSubWindow> m_sub;
};

template <class T, class... A> T *createForm(A &&...args)
{
    T *f = new T(std::forward<A>(args)...);
    f->create();
    return f;
}

// The hourglass cursor for the scope.
class SUP_FRAMEWORK_EXPORT Hourglass
{
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace sup
