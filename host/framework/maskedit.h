#pragma once
// The masked edit of the screens; the mask notation is EditMask's (core/editmask.h).
#include "core/editmask.h"
#include "framework/framework_export.h"

#include <QLineEdit>
#include <QList>
#include <QString>

namespace sup {

class SUP_FRAMEWORK_EXPORT MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);

    void setEditMask(const QString &editMask);
    QString editMask() const { return m_mask.source(); }
    const EditMask &mask() const { return m_mask; }

    // The text as the system reads it (see EditMask); without a mask, the plain text.
    QString text() const;
    void setText(const QString &text);
    // What the user sees, blanks shown with the mask's blank character.
    QString editText() const { return displayText(); }
    // No character typed in any input position.
    bool isEmptyText() const;
    // Every required position filled.
    bool isComplete() const;

signals:
    // The text changed, by typing or by the program.
    void changed();

private:
    EditMask m_mask;
};

} // namespace sup
