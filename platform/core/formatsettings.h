#pragma once
// The pt-BR number and date settings with which the module shows and reads values. Every format
// and parse routine takes them as an argument, defaulting to ptBR(), so a test can fix the
// two-digit-year window.
#include "core/core_export.h"

#include <QString>
#include <QStringList>

namespace sup {

struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    // Patterns in FormatDateTime's notation ("m" after an hour is the minute).
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    // Sunday first, as the calendar of the date edits.
    QStringList shortDayNames;
    QStringList longDayNames;
    // January first.
    QStringList shortMonthNames;
    QStringList longMonthNames;
    // A two-digit year yy typed by a user is the year of [pivot, pivot + 99] ending in yy.
    int twoDigitYearPivot = 1950;
};

// The settings of a Brazilian workstation; the pivot keeps two-digit years within 50 years of the
// current year (computed once).
SUP_CORE_EXPORT const FormatSettings &ptBR();

} // namespace sup
