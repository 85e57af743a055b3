#pragma once
// Date-time values as a day count: whole days since 30/12/1899 are the date, the fraction is the
// time of day. A value of 0 is the empty date ("date is 0"), as stored dates and typed dates
// rely on it.
#include "core/core_export.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <compare>

namespace sup {

class SUP_CORE_EXPORT DateTime
{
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

    // The ISO 8601 text of a local date-time, without a zone, for the years 0001 to 9999:
    // "yyyy-MM-ddTHH:mm:ss.zzz" as the wire carries it, "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd"
    // as the stores keep it. A value before or after those years is written as the first or the
    // last instant of the range, so that every text written reads back.
    enum class IsoForm : quint8 { Wire, Seconds, Date };
    static constexpr int kIsoMaxLength = 23;
    // Writes the text into out (room for kIsoMaxLength characters) and gives its length.
    int writeIso(char *out, IsoForm form = IsoForm::Wire) const;
    QString toIso(IsoForm form = IsoForm::Wire) const;

    // Reads "yyyy-MM-dd" (years 0001 to 9999), optionally followed by "T" or a blank and
    // "HH:mm", "HH:mm:ss" or "HH:mm:ss.z" to "HH:mm:ss.zzz"; the whole text must be so.
    static bool fromIso(QStringView text, DateTime &out);
    // The longest leading part of text that reads as fromIso does, ignoring what follows (finer
    // fractions, a zone an engine appends); its length, or 0 when none.
    static qsizetype readIsoPrefix(QStringView text, DateTime &out);

    DateTime addDays(double n) const { return DateTime(m_days + n); }
    constexpr auto operator<=>(const DateTime &) const = default;

private:
    double m_days = 0.0;
};

} // namespace sup
