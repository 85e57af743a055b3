#pragma once
// Flat toolbar buttons: a hint (tool tip and status text) and an optional picture; TButtonFlat
// adds the down state that a screen sets (SetDown) for toggles.
#include "framework/framework_export.h"

#include <QToolButton>

class QAction;
class QMenu;

namespace sup {

class SUP_FRAMEWORK_EXPORT SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent = nullptr);
    SpeedButton(const QString &name, const QString &hint, QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    void setHint(const QString &hint);

private:
    QString m_hint;
};

class SUP_FRAMEWORK_EXPORT TButtonFlat : public SpeedButton
{
    Q_OBJECT
public:
    using SpeedButton::SpeedButton;

    void SetDown(bool down);
    bool down() const { return isChecked(); }
};

// A menu entry that runs the button's click while the button is enabled, inserted before the
// entry given (else added last); it starts disabled, for the screen to enable with the button.
SUP_FRAMEWORK_EXPORT QAction *addButtonEntry(QMenu *menu, const char *name, const QString &text,
                                             QToolButton *button, QAction *before = nullptr);

} // namespace sup
