/*
 * Separates what the user typed from the number the program reads. The base spin box accepts a
 * very wide range, and the real limits are applied only when the value is read or stepped. A blank
 * flag, kept in step with the text, lets the field be empty.
 */
#include "framework/spinedit.h"

#include <QLineEdit>

namespace sup {

namespace {
constexpr int kWide = 999999;
}

SpinEdit::SpinEdit(QWidget *parent) : QSpinBox(parent)
{
    QSpinBox::setRange(-kWide, kWide);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        m_blank = t.trimmed().isEmpty();
        emit changed();
    });
    setValue(0);
}

void SpinEdit::setMinValue(int v)
{
    m_min = v;
}

void SpinEdit::setMaxValue(int v)
{
    m_max = v;
}

int SpinEdit::value() const
{
    if (isBlank())
        return m_min;
    // If the maximum lies below the minimum, the minimum wins, as qBound needs ordered limits.
    // With 0 to 100, a typed 250 reads as 100.
    return qBound(m_min, QSpinBox::value(), qMax(m_min, m_max));
}

void SpinEdit::setValue(int v)
{
    // Must come first: textFromValue returns an empty text while the flag is set.
    m_blank = false;
    if (QSpinBox::value() == v && !lineEdit()->text().isEmpty())
        return;
    QSpinBox::setValue(v);
    lineEdit()->setText(QString::number(v));
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        setValue(v);
    else
        clear();
}

bool SpinEdit::isBlank() const
{
    return m_blank || lineEdit()->text().trimmed().isEmpty();
}

void SpinEdit::clear()
{
    m_blank = true;
    lineEdit()->clear();
}

void SpinEdit::stepBy(int steps)
{
    setValue(qBound(m_min, value() + steps, qMax(m_min, m_max)));
    selectAll();
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    // A lone minus is accepted so that a negative number can be started.
    if (t.isEmpty() || t == QLatin1String("-"))
        return QValidator::Acceptable;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v >= -kWide && v <= kWide ? QValidator::Acceptable : QValidator::Invalid;
}

int SpinEdit::valueFromText(const QString &text) const
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : QSpinBox::value();
}

QString SpinEdit::textFromValue(int value) const
{
    return m_blank ? QString() : QString::number(value);
}

void SpinEdit::fixup(QString &) const {}

} // namespace sup
