/*
 * Turns the masked text into a date whenever one is asked for; the only date it stores is m_last,
 * the one last announced. Typing and SetDate both work through the text, so onTextChanged is the
 * one place that recolours it and decides whether dateChanged is due. Leaving for another control
 * runs the check and exited() in a single runHandler call, so a check that stops also holds back
 * the signal.
 */
#include "framework/dateeditplus.h"

#include "core/format.h"
#include "framework/consiste.h"
#include "framework/focuswatch.h"
#include "framework/handlers.h"

#include <QFocusEvent>
#include <QPalette>

namespace sup {

TDateEditPlus::TDateEditPlus(QWidget *parent) : MaskEdit(parent)
{
    m_dayNames = {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                  QStringLiteral("Quarta"),  QStringLiteral("Quinta"),  QStringLiteral("Sexta"),
                  QStringLiteral("Sábado")};
    setEditMask(QStringLiteral("!99/99/9999;1;_"));
    connect(this, &QLineEdit::textChanged, this, &TDateEditPlus::onTextChanged);
    onTextChanged();
}

DateTime TDateEditPlus::GetDate() const
{
    // Only a complete dd/mm/yyyy counts: the parser alone would take "25/1" as a date of the
    // current year while the user is still typing.
    DateTime d;
    const QString t = text();
    // The mask keeps blanks for untyped digits, so "1 /  /    " has ten characters too; the test
    // for a space is what refuses it.
    if (t.size() != 10 || t.contains(QLatin1Char(' ')) || !TryStrToDate(t, d))
        return DateTime();
    return d.datePart();
}

void TDateEditPlus::SetDate(DateTime date)
{
    if (date.isZero())
        MaskEdit::setText(QString());
    else
        MaskEdit::setText(FormatDateTime(QStringLiteral("dd/mm/yyyy"), date.datePart()));
}

QString TDateEditPlus::text() const
{
    return isEmptyText() ? QString() : MaskEdit::text();
}

void TDateEditPlus::clear()
{
    MaskEdit::setText(QString());
}

bool TDateEditPlus::IsDateValid() const
{
    return !GetDate().isZero();
}

bool TDateEditPlus::CheckValidDate(bool stop)
{
    if (text().isEmpty() || IsDateValid())
        return true;
    // The focus moves first because MensErro with stop throws and nothing after it would run.
    setFocus(Qt::OtherFocusReason);
    MensErro(invalidDateText(), stop);
    return false;
}

void TDateEditPlus::setWeekDayNames(const QStringList &names)
{
    if (names.size() == 7)
        m_dayNames = names;
}

QString TDateEditPlus::weekDayName() const
{
    const DateTime d = GetDate();
    if (d.isZero())
        return QString();
    // The remainder turns Sunday, day 7, into index 0 and leaves Monday to Saturday at 1 to 6.
    return m_dayNames.at(d.date().dayOfWeek() % 7);
}

void TDateEditPlus::onTextChanged()
{
    QPalette pal = palette();
    // The normal colour comes from the application, since the edit's own palette may already hold
    // the blue.
    pal.setColor(QPalette::Text,
                 IsDateValid() ? QColor(Qt::blue) : QApplication::palette(this).color(QPalette::Text));
    setPalette(pal);
    const DateTime d = GetDate();
    if (d != m_last) {
        // Stored before the signal, so a slot that sets the text again is compared with the new
        // date.
        m_last = d;
        emit dateChanged();
    }
}

void TDateEditPlus::focusOutEvent(QFocusEvent *event)
{
    MaskEdit::focusOutEvent(event);
    if (!leavesForAnotherControl(event, this))
        return;
    runHandler([this] {
        CheckValidDate(true);
        emit exited();
    });
}

} // namespace sup
