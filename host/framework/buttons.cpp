/*
 * Sets up flat tool buttons that take no focus, whose hint feeds the tool tip and status text and
 * whose checked state is set from code.
 */
#include "framework/buttons.h"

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
    // Without an icon or a text the button would be blank, so the hint becomes its caption.
    if (icon().isNull() && text().isEmpty())
        setText(hint);
}

void TButtonFlat::SetDown(bool down)
{
    setCheckable(true);
    setChecked(down);
}

} // namespace sup
