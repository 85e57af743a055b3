#pragma once
// Date edit: typed as dd/mm/yyyy through a mask, a date without time part, valid dates drawn in
// blue, the weekday name of the date. Leaving the edit for another control of its screen checks
// its text first (CheckValidDate: an invalid date keeps the focus here, shows "Data inválida."
// and stops), then emits exited() for the screen's own exit handler; the screen closing or being
// hidden, or its window losing the focus, runs neither (leavesForAnotherControl), so a screen
// with an invalid date typed still closes. dateChanged() is the screens' OnDateChange: it fires
// whenever the date read from the text changes, by typing or by SetDate.
#include "core/datetime.h"
#include "framework/framework_export.h"
#include "framework/maskedit.h"

#include <QStringList>

namespace sup {

class SUP_FRAMEWORK_EXPORT TDateEditPlus : public MaskEdit
{
    Q_OBJECT
public:
    explicit TDateEditPlus(QWidget *parent = nullptr);

    // The date typed; 0 (the empty date) when the text is empty or not a valid date.
    DateTime GetDate() const;
    // Shows the date part of the value; 0 empties the edit.
    void SetDate(DateTime date);
    // "" when nothing is typed, else the text with its literals ("12/05/2026", "1 /  /    ").
    QString text() const;
    void clear();
    bool IsDateValid() const;
    // An empty text passes; an invalid one puts the focus here and, with stop, ends the
    // operation after the error box.
    bool CheckValidDate(bool stop = true);

    // Weekday names, Sunday first (default "Domingo", "Segunda", ..., "Sábado").
    QStringList weekDayNames() const { return m_dayNames; }
    void setWeekDayNames(const QStringList &names);
    // The name of the date's weekday; "" without a valid date.
    QString weekDayName() const;

    static QString invalidDateText() { return QStringLiteral("Data inválida."); }

signals:
    void dateChanged();
    void exited();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextChanged();

    QStringList m_dayNames;
    DateTime m_last;
};

} // namespace sup
