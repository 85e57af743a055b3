#pragma once
// The progress animation over the main window while a server call runs. It moves from a timer,
// so it keeps moving while the call waits in a local event loop that excludes user input.
// Kind 6 shows data being received, kind 1 changes being sent; the text is optional.
// Calls nest: the animation goes away at the DeactiveShowAvi that matches the first
// ActiveShowAvi. Hide it in a protected block (ShowAviGuard does that).
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace sup {

class ProgressAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressAnimation(QWidget *host);

    static ProgressAnimation *current();

    int kind() const { return m_kind; }
    QString text() const { return m_text; }
    int frame() const { return m_frame; }
    void setKind(int kind, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer *m_timer;
    int m_kind = 6;
    QString m_text;
    int m_frame = 0;
};

void ActiveShowAvi(QWidget *mainWindow, int kind, const QString &text = QString());
void DeactiveShowAvi();
bool ShowAviActive();

class ShowAviGuard
{
public:
    ShowAviGuard(QWidget *mainWindow, int kind, const QString &text = QString())
    {
        ActiveShowAvi(mainWindow, kind, text);
    }
    ~ShowAviGuard() { DeactiveShowAvi(); }
    ShowAviGuard(const ShowAviGuard &) = delete;
    ShowAviGuard &operator=(const ShowAviGuard &) = delete;
};

} // namespace sup
