#pragma once
// Number edit: pt-BR text ("1.234,56"), a number of decimals, thousands separators when shown,
// digit limits checked key by key with MaxNumber, and a minus sign only where allowed. While the
// edit has the focus the text is shown without thousands separators; leaving it formats the
// number again.
#include "framework/framework_export.h"

#include <QLineEdit>
#include <functional>

namespace sup {

class SUP_FRAMEWORK_EXPORT TNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    double GetNumber() const;
    // Kept within the digit limits (and at 0 or above when negatives are refused).
    void SetNumber(double value);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    // Digit limits of typing: integer digits and decimal digits (defaults 10 and the decimals).
    void setMaxDigits(int intDigits, int decDigits);
    int maxIntDigits() const { return m_intDigits; }
    int maxDecDigits() const { return m_decDigits; }
    bool thousandSeparator() const { return m_thousands; }
    void setThousandSeparator(bool on);
    bool allowNegative() const { return m_negative; }
    void setAllowNegative(bool allow);

    // Called for every typed character before the edit's own check; setting the key to a null
    // character refuses it (the screens' "KeyPress" handlers).
    std::function<void(QChar &key)> onKeyPress;

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString formatted(double value, bool grouping) const;
    void reformat(bool grouping);

    int m_decimals = 2;
    int m_intDigits = 10;
    int m_decDigits = 2;
    bool m_decLimitSet = false;
    bool m_thousands = true;
    bool m_negative = true;
};

} // namespace sup
