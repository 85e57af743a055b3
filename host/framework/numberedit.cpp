/*
 * Keeps a number as pt-BR text in a line edit. The text is the store of the value, so reading
 * parses it and setting clamps, formats and writes it back. Changes of format or limits read the
 * number first and write it again where needed. Typed characters are checked before they enter the
 * text, and the focus events switch between plain and grouped form.
 */
#include "framework/numberedit.h"

#include "core/format.h"
#include "framework/consiste.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

namespace sup {

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TNumberEdit::changed);
    SetNumber(0);
}

// Half-typed text, such as nothing at all or a lone minus, counts as 0, and so does text that does
// not parse.
double TNumberEdit::GetNumber() const
{
    double v = 0;
    const QString t = QLineEdit::text().trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || !TryFormattedToFloat(t, v))
        return 0.0;
    return v;
}

void TNumberEdit::SetNumber(double value)
{
    const double limit = MaxNumberValue(m_intDigits, m_decDigits);
    value = std::clamp(value, m_negative ? -limit : 0.0, limit);
    setText(formatted(value, m_thousands && !hasFocus()));
}

void TNumberEdit::setDecimals(int decimals)
{
    const double v = GetNumber();
    m_decimals = qMax(0, decimals);
    // Until setMaxDigits has been called, the decimal limit follows the decimals shown; after that
    // it stays as set.
    if (!m_decLimitSet)
        m_decDigits = m_decimals;
    SetNumber(v);
}

void TNumberEdit::setMaxDigits(int intDigits, int decDigits)
{
    const double v = GetNumber();
    m_intDigits = qMax(1, intDigits);
    m_decDigits = qMax(0, decDigits);
    m_decLimitSet = true;
    SetNumber(v);
}

void TNumberEdit::setThousandSeparator(bool on)
{
    m_thousands = on;
    reformat(on && !hasFocus());
}

void TNumberEdit::setAllowNegative(bool allow)
{
    m_negative = allow;
    if (!allow && GetNumber() < 0)
        SetNumber(0);
}

QString TNumberEdit::formatted(double value, bool grouping) const
{
    // With 2 decimals and grouping the pattern becomes "#,##0.00", which shows 1234.5 as
    // "1.234,50".
    QString pattern = grouping ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (m_decimals > 0)
        pattern += QLatin1Char('.') + QString(m_decimals, QLatin1Char('0'));
    return FormatFloat(pattern, value);
}

void TNumberEdit::reformat(bool grouping)
{
    setText(formatted(GetNumber(), grouping));
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Arrows, Backspace and Ctrl shortcuts go to the base class and skip the digit check.
    if (typed.size() != 1 || typed.at(0).unicode() < 0x20 || (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed.at(0);
    // The keypad's "." types the decimal separator.
    if (key == QLatin1Char('.') && (event->modifiers() & Qt::KeypadModifier))
        key = QLatin1Char(',');
    if (onKeyPress)
        onKeyPress(key);
    if (key.isNull() || (key == QLatin1Char('-') && !m_negative)) {
        event->accept();
        return;
    }
    const QString t = QLineEdit::text();
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    // The stricter decimal limit counts: with 4 digits allowed but 2 shown, typing stops at 2.
    if (!MaxNumber(key, t, selStart, selLength, m_intDigits, qMin(m_decDigits, m_decimals))) {
        event->accept();
        return;
    }
    insert(QString(key));
    event->accept();
}

void TNumberEdit::focusInEvent(QFocusEvent *event)
{
    // A zero is typed over: the edit comes up empty (and reads as 0) instead of "0,00".
    if (GetNumber() == 0.0)
        QLineEdit::setText(QString());
    else if (m_thousands)
        reformat(false);
    QLineEdit::focusInEvent(event);
    // Setting the text drops a selection, so this comes last; the next key then replaces the whole
    // number.
    selectAll();
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    reformat(m_thousands);
    QLineEdit::focusOutEvent(event);
}

} // namespace sup
