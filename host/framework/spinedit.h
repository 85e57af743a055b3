#pragma once
// Spin edit as the screens use it: a whole number between minValue and maxValue that the user
// types or steps, whose text may also be blank. A typed value outside the limits stays in the
// text (so that a handler can correct it) while value() reads it within them; the arrows step
// within the limits. changed() fires on every change of the text.
#include "framework/framework_export.h"

#include <QSpinBox>

namespace sup {

class SUP_FRAMEWORK_EXPORT SpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    void setMinValue(int v);
    void setMaxValue(int v);

    // The typed value within the limits; minValue when blank.
    int value() const;
    void setValue(int v);
    QString text() const;
    void setText(const QString &text);
    bool isBlank() const;
    void clear() override;

    void stepBy(int steps) override;

signals:
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    void fixup(QString &input) const override;

private:
    int m_min = 0;
    int m_max = 100;
    bool m_blank = false;
};

} // namespace sup
