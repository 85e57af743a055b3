/*
 * Sets up flat buttons that never take the keyboard focus, so a click leaves it in the field being
 * edited, and menu entries that forward to them.
 */
#include "framework/buttons.h"

#include <QAction>
#include <QMenu>

namespace sup {

SpeedButton::SpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

SpeedButton::SpeedButton(const QString &name, const QString &hint, QWidget *parent) : SpeedButton(parent)
{
    setObjectName(name);
    setHint(hint);
}

void SpeedButton::setHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(hint);
    setStatusTip(hint);
    // A button with neither icon nor text would look empty, so the hint becomes its caption; later
    // hints don't replace that caption.
    if (icon().isNull() && text().isEmpty())
        setText(hint);
}

void TButtonFlat::SetDown(bool down)
{
    setCheckable(true);
    setChecked(down);
}

QAction *addButtonEntry(QMenu *menu, const char *name, const QString &text, QToolButton *button,
                        QAction *before)
{
    auto *a = new QAction(text, menu);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(false);
    menu->insertAction(before, a);
    // The button is the connection's context, so destroying it disconnects the entry before the
    // captured pointer could dangle.
    QObject::connect(a, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
    return a;
}

} // namespace sup
