#include "framework/progressanimation.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace sup {

namespace {
QPointer<ProgressAnimation> g_current;
int g_depth = 0;
constexpr int kWidth = 320;
constexpr int kHeight = 90;
} // namespace

ProgressAnimation::ProgressAnimation(QWidget *host) : QWidget(host), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("amnProgresso"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!host)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_frame;
        repaint();
    });
    if (host)
        host->installEventFilter(this);
    resize(kWidth, kHeight);
    place();
}

ProgressAnimation *ProgressAnimation::current()
{
    return g_current;
}

void ProgressAnimation::setKind(int kind, const QString &text)
{
    m_kind = kind;
    m_text = text;
    if (!m_timer->isActive())
        m_timer->start();
    place();
    show();
    raise();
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

    // A folder on each side and a sheet travelling between them: towards the workstation when
    // receiving (kind 6), towards the server when sending (kind 1).
    const QRectF left(16, 14, 36, 28);
    const QRectF right(width() - 52, 14, 36, 28);
    p.setBrush(QColor(230, 190, 80));
    p.setPen(QPen(QColor(150, 110, 30), 1));
    p.drawRect(left);
    p.drawRect(right);
    const int steps = 12;
    const double t = (m_frame % steps) / double(steps - 1);
    const double from = m_kind == 1 ? left.right() : right.left() - 14;
    const double to = m_kind == 1 ? right.left() - 14 : left.right();
    const double x = from + (to - from) * t;
    const double y = 18 - 10 * qSin(t * M_PI);
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRect(QRectF(x, y, 14, 18));

    p.setPen(palette().color(QPalette::WindowText));
    const QString text = m_text.isEmpty() ? (m_kind == 1 ? QStringLiteral("Enviando dados ao servidor...")
                                                         : QStringLiteral("Recebendo dados do servidor..."))
                                          : m_text;
    p.drawText(QRectF(8, 50, width() - 16, height() - 56), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void ActiveShowAvi(QWidget *mainWindow, int kind, const QString &text)
{
    if (!mainWindow)
        mainWindow = QApplication::activeWindow();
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
