/*
 * Draws small timer-driven figures and keeps one shared overlay for server calls. The timer calls
 * the virtual advance, which moves the frame on and asks for a paint; the overlay's version paints
 * immediately. ActiveShowAvi creates or reuses the overlay and raises a depth count, and
 * DeactiveShowAvi lowers it and deletes the overlay at 0, so the two calls must be paired.
 */
#include "framework/progressanimation.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

#include <cmath>

namespace sup {

namespace {
// The QPointer turns null by itself when the overlay is deleted, including when its host window
// takes it along as a child.
QPointer<ProgressAnimation> g_current;
int g_depth = 0;
constexpr int kWidth = 320;
constexpr int kHeight = 90;
} // namespace

AnimationFigure::AnimationFigure(int kind, QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this)), m_kind(0)
{
    connect(m_timer, &QTimer::timeout, this, &AnimationFigure::advance);
    setKind(kind);
}

void AnimationFigure::setKind(int kind)
{
    m_kind = kind;
    // A magnifier circle of 24 frames at 80 ms takes about 1.9 s; a sheet's trip of 12 frames at
    // 60 ms takes about 0.7 s.
    m_timer->setInterval(kind == kAviProcurando ? 80 : 60);
    update();
}

void AnimationFigure::setActive(bool active)
{
    // Starting a running figure again does not send it back to frame 0, so nested calls do not
    // make it jump.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        m_frame = 0;
        m_timer->start();
    } else {
        m_timer->stop();
        m_frame = stopFrame;
    }
    update();
}

void AnimationFigure::advance()
{
    m_frame = m_kind == kAviProcurando ? (m_frame + 1) % 24 : m_frame + 1;
    update();
}

void AnimationFigure::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintFigure(p, rect(), m_kind, m_frame);
}

void AnimationFigure::paintFigure(QPainter &p, const QRectF &area, int kind, int frame)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(area.topLeft());
    if (kind == kAviProcurando) {
        // A page, and a magnifier circling over it once every 24 frames.
        p.setPen(QColor(96, 96, 96));
        p.setBrush(Qt::white);
        p.drawRect(4, 4, 26, 32);
        for (int y = 10; y < 32; y += 5)
            p.drawLine(8, y, 26, y);
        // Frame 0 puts the lens centre at (30, 18) and frame 6, a quarter turn, at (22, 24).
        const double a = frame * 2 * M_PI / 24;
        const QPointF c(22 + 8 * std::cos(a), 18 + 6 * std::sin(a));
        QPen pen(QColor(40, 40, 40));
        pen.setWidth(3);
        p.setPen(pen);
        p.setBrush(QColor(200, 230, 255, 160));
        p.drawEllipse(c, 7, 7);
        p.drawLine(c + QPointF(5, 5), c + QPointF(11, 11));
    } else {
        // A folder on each side and a sheet travelling between them: towards the workstation
        // when receiving, towards the server when sending.
        const QRectF left(16, 14, 36, 28);
        const QRectF right(area.width() - 52, 14, 36, 28);
        p.setBrush(QColor(230, 190, 80));
        p.setPen(QPen(QColor(150, 110, 30), 1));
        p.drawRect(left);
        p.drawRect(right);
        const int steps = 12;
        // Dividing by 11 rather than 12 lets the last frame reach the far folder: frame 0 gives 0
        // and frame 11 gives 1. In a width of 320 a sent sheet goes from x = 52 to 254.
        const double t = (frame % steps) / double(steps - 1);
        const double from = kind == kAviEnviando ? left.right() : right.left() - 14;
        const double to = kind == kAviEnviando ? right.left() - 14 : left.right();
        const double x = from + (to - from) * t;
        // The sheet rises in an arc, from y = 18 at both ends to about 8 halfway.
        const double y = 18 - 10 * qSin(t * M_PI);
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawRect(QRectF(x, y, 14, 18));
    }
    p.restore();
}

ProgressAnimation::ProgressAnimation(QWidget *host) : AnimationFigure(kAviRecebendo, host)
{
    setObjectName(QStringLiteral("amnProgresso"));
    // Mouse events pass through to the widgets underneath. Without a host the overlay becomes a
    // frameless window of its own that stays on top.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!host)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (host)
        host->installEventFilter(this);
    // The size must be set before placing, since centring uses it: in a host 1000 wide, x is (1000
    // - 320) / 2 = 340.
    resize(kWidth, kHeight);
    place();
}

ProgressAnimation *ProgressAnimation::current()
{
    return g_current;
}

void ProgressAnimation::setKind(int kind, const QString &text)
{
    AnimationFigure::setKind(kind);
    m_text = text;
    setActive(true);
    place();
    show();
    raise();
    // Paints now, because the caller may start its server call before the event loop delivers a
    // normal update.
    repaint();
}

void ProgressAnimation::advance()
{
    AnimationFigure::advance();
    // At once: the call waits in an event loop that may not get round to a deferred paint.
    repaint();
}

void ProgressAnimation::place()
{
    if (QWidget *host = parentWidget())
        move((host->width() - width()) / 2, (host->height() - height()) / 2);
}

bool ProgressAnimation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ProgressAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawRoundedRect(r, 6, 6);
    // The figures stay in the upper part, with the folders ending at y = 42, so the text starting
    // at y = 50 does not overlap them.
    paintFigure(p, rect(), kind(), frame());

    p.setPen(palette().color(QPalette::WindowText));
    const QString text = m_text.isEmpty()
                             ? (kind() == kAviEnviando ? QStringLiteral("Enviando dados ao servidor...")
                                                       : QStringLiteral("Recebendo dados do servidor..."))
                             : m_text;
    p.drawText(QRectF(8, 50, width() - 16, height() - 56), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void ActiveShowAvi(QWidget *mainWindow, int kind, const QString &text)
{
    if (!mainWindow)
        mainWindow = QApplication::activeWindow();
    // An overlay on another window is replaced only when no call is open. During nested calls the
    // existing one is kept, and just its figure and text change.
    if (g_current && g_current->parentWidget() != mainWindow && g_depth == 0) {
        delete g_current.data();
    }
    if (!g_current)
        g_current = new ProgressAnimation(mainWindow);
    ++g_depth;
    g_current->setKind(kind, text);
}

void DeactiveShowAvi()
{
    // A surplus call is ignored, so the depth cannot go below 0 and upset later pairs.
    if (g_depth == 0)
        return;
    if (--g_depth > 0)
        return;
    if (g_current)
        delete g_current.data();
}

bool ShowAviActive()
{
    return g_depth > 0 && g_current;
}

} // namespace sup
