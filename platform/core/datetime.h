#pragma once
// Date-time values as a day count: whole days since 30/12/1899 are the date, the fraction is the
// time of day. A value of 0 is the empty date ("date is 0"), as stored dates and typed dates
// rely on it.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

namespace sup {

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_days(days) {}

    static DateTime fromDate(int year, int month, int day);
    static DateTime fromQDate(const QDate &date);
    static DateTime fromQTime(const QTime &time);
    static DateTime fromQDateTime(const QDateTime &dateTime);
    // A date and a time of day; before 30/12/1899 the time moves the count away from zero, as
    // fromQDateTime counts it.
    static DateTime fromDateAndTime(const QDate &date, const QTime &time);
    static DateTime now();
    static DateTime today();

    constexpr double days() const { return m_days; }
    constexpr bool isZero() const { return m_days == 0.0; }

    // Date part alone (time 00:00) and time part alone (date 0).
    DateTime datePart() const;
    DateTime timePart() const;

    // Calendar values; a time is rounded to the nearest millisecond.
    QDate date() const;
    QTime time() const;
    // A local date-time; where the local clock skipped that time (a daylight-saving gap) the
    // same fields in UTC, so that the value stays valid.
    QDateTime toQDateTime() const;

    // ISO 8601 local text, "yyyy-MM-ddTHH:mm:ss.zzz", as the wire carries it.
    QString toIso() const;
    static bool fromIso(const QString &text, DateTime &out);

    DateTime addDays(double n) const { return DateTime(m_days + n); }
    constexpr auto operator<=>(const DateTime &) const = default;

private:
    double m_days = 0.0;
};

} // namespace sup
