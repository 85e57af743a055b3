#pragma once
// The moving figures of the screens, and the progress animation over the main window while a
// server call runs. A figure moves from a timer, so it keeps moving while a call waits in a
// local event loop that excludes user input. Kind 6 shows data being received, kind 1 changes being sent; the
// text is optional. Calls nest: the animation goes away at the DeactiveShowAvi that matches the first
// ActiveShowAvi. Hide it in a protected block (ShowAviGuard does that).
#include "framework/framework_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

namespace sup {

// The kinds of figure: data sent to the server, a file being searched for, data received.
inline constexpr int kAviEnviando = 1;
inline constexpr int kAviProcurando = 2;
inline constexpr int kAviRecebendo = 6;

// A figure that moves from a timer while it is active: a sheet travelling between two folders
// (sending, receiving) or a magnifier passing over a page (searching). Stopping leaves it on
// stopFrame. The frame counts up from 0; a figure of a fixed cycle (the magnifier's 24 frames)
// wraps round.
class SUP_FRAMEWORK_EXPORT AnimationFigure : public QWidget
{
    Q_OBJECT
public:
    explicit AnimationFigure(int kind, QWidget *parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind);
    bool active() const { return m_active; }
    void setActive(bool active);
    int frame() const { return m_frame; }
    int stopFrame = 0;

    // Paints the figure of a kind at a frame into the area (the transfer figures want about
    // 290 x 40, the magnifier 48 x 40).
    static void paintFigure(QPainter &p, const QRectF &area, int kind, int frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The next frame: the timer's step; the overlay paints it at once.
    virtual void advance();

private:
    QTimer *m_timer;
    int m_kind;
    bool m_active = false;
    int m_frame = 0;
};

// The overlay over the main window while a server call runs, with the figure of its kind and a
// text.
class SUP_FRAMEWORK_EXPORT ProgressAnimation : public AnimationFigure
{
    Q_OBJECT
public:
    explicit ProgressAnimation(QWidget *host);

    static ProgressAnimation *current();

    QString text() const { return m_text; }
    void setKind(int kind, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void advance() override;

private:
    void place();

    QString m_text;
};

SUP_FRAMEWORK_EXPORT void ActiveShowAvi(QWidget *mainWindow, int kind, const QString &text = QString());
SUP_FRAMEWORK_EXPORT void DeactiveShowAvi();
SUP_FRAMEWORK_EXPORT bool ShowAviActive();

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
