/*
 * Computes week numbers, week limits and weekday names. The calculations start from
 * firstWeekSunday() and count whole weeks from there; the days left over at either end of the year
 * are then folded into its first or last week.
 */
#include "core/weeks.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace sup {

namespace {
// The Sunday that starts the first Sunday-to-Saturday week with four days or more in the year;
// it may fall in the previous December.
QDate firstWeekSunday(int year)
{
    const QDate jan1(year, 1, 1);
    const int sinceSunday = jan1.dayOfWeek() % 7; // Sunday 0 .. Saturday 6
    // A 1 January on Wednesday (3) goes back to 29 December, leaving four days in the year; on
    // Thursday (4) it goes forward to 4 January.
    return jan1.addDays(sinceSunday <= 3 ? -sinceSunday : 7 - sinceSunday);
}
} // namespace

int SemanasNoAno(int year)
{
    // Adding 4 counts a final partial week only from its fourth day on. For 2025 the distance is
    // 367 days from 29 December 2024, and 371 / 7 gives 53.
    return static_cast<int>(firstWeekSunday(year).daysTo(QDate(year, 12, 31)) + 4) / 7;
}

int NumeroSemana(DateTime date)
{
    const QDate d = date.date();
    const qint64 offset = firstWeekSunday(d.year()).daysTo(d);
    if (offset < 0)
        return 1;
    // The cap folds late December into the last week: 31 December 2024 has offset 366, which gives
    // 53, capped to 52.
    return std::min(static_cast<int>(offset / 7) + 1, SemanasNoAno(d.year()));
}

DateTime DataSemana(int week, const QString &kind, int year)
{
    const bool first = kind.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0;
    if (!first && kind.compare(QLatin1String("F"), Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("DataSemana: o tipo deve ser \"I\" ou \"F\".");
    const int weeks = SemanasNoAno(year);
    week = std::clamp(week, 1, weeks);
    if (first)
        return DateTime::fromQDate(week == 1 ? QDate(year, 1, 1)
                                             : firstWeekSunday(year).addDays(7 * (week - 1)));
    // Day 7 * week - 1 from the first Sunday is the Saturday of that week.
    return DateTime::fromQDate(week == weeks ? QDate(year, 12, 31)
                                             : firstWeekSunday(year).addDays(7 * week - 1));
}

QString NomeSemana(DateTime date)
{
    static const QStringList names = {QStringLiteral("Domingo"),      QStringLiteral("Segunda-feira"),
                                      QStringLiteral("Terça-feira"),  QStringLiteral("Quarta-feira"),
                                      QStringLiteral("Quinta-feira"), QStringLiteral("Sexta-feira"),
                                      QStringLiteral("Sábado")};
    // dayOfWeek() runs from Monday 1 to Sunday 7; the remainder moves Sunday to index 0.
    return names.value(date.date().dayOfWeek() % 7);
}

} // namespace sup
