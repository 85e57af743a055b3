#include "core/datetime.h"

#include <QRegularExpression>
#include <cmath>

namespace sup {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Split into whole days and milliseconds of the day. Negative values keep their day before the
// epoch and count the time forwards, so -1.25 is 29/12/1899 06:00.
void split(double days, qint64 &whole, qint64 &ms)
{
    whole = static_cast<qint64>(std::trunc(days));
    ms = std::llround(std::fabs(days - static_cast<double>(whole)) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
}
} // namespace

DateTime DateTime::fromDate(int year, int month, int day)
{
    return fromQDate(QDate(year, month, day));
}

DateTime DateTime::fromQDate(const QDate &date)
{
    if (!date.isValid())
        return DateTime();
    return DateTime(static_cast<double>(kEpoch.daysTo(date)));
}

DateTime DateTime::fromQTime(const QTime &time)
{
    if (!time.isValid())
        return DateTime();
    return DateTime(static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay);
}

DateTime DateTime::fromQDateTime(const QDateTime &dateTime)
{
    // Read by its fields, whatever its time spec; a local time in a daylight-saving gap is
    // invalid but keeps them.
    if (!dateTime.date().isValid() || !dateTime.time().isValid())
        return DateTime();
    return fromDateAndTime(dateTime.date(), dateTime.time());
}

DateTime DateTime::fromDateAndTime(const QDate &date, const QTime &time)
{
    const double d = fromQDate(date).days();
    const double t = fromQTime(time).days();
    return DateTime(d >= 0 ? d + t : d - t);
}

DateTime DateTime::now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime DateTime::today()
{
    return fromQDate(QDate::currentDate());
}

DateTime DateTime::datePart() const
{
    qint64 whole, ms;
    split(m_days, whole, ms);
    return DateTime(static_cast<double>(whole));
}

DateTime DateTime::timePart() const
{
    qint64 whole, ms;
    split(m_days, whole, ms);
    return DateTime(static_cast<double>(ms) / kMsPerDay);
}

QDate DateTime::date() const
{
    qint64 whole, ms;
    split(m_days, whole, ms);
    return kEpoch.addDays(whole);
}

QTime DateTime::time() const
{
    qint64 whole, ms;
    split(m_days, whole, ms);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime DateTime::toQDateTime() const
{
    const QDateTime local(date(), time());
    if (local.isValid())
        return local;
    // The local clock skipped this time (a daylight-saving change at midnight, as Brazil had):
    // the same fields in UTC stay valid, so a stored date is never lost on the way.
    return QDateTime(date(), time(), Qt::UTC);
}

QString DateTime::toIso() const
{
    // Built from the parts so that no time-zone rule of the machine can move the value.
    return date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool DateTime::fromIso(const QString &text, DateTime &out)
{
    const QString t = text.trimmed();
    const qsizetype sep = t.indexOf(QRegularExpression(QStringLiteral("[T ]")));
    const QDate d = QDate::fromString(sep < 0 ? t : t.left(sep), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    QTime tm(0, 0);
    if (sep >= 0) {
        const QString ts = t.mid(sep + 1);
        tm = QTime::fromString(ts, QStringLiteral("HH:mm:ss.zzz"));
        if (!tm.isValid())
            tm = QTime::fromString(ts, QStringLiteral("HH:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(ts, QStringLiteral("HH:mm"));
        if (!tm.isValid())
            return false;
    }
    out = fromDateAndTime(d, tm);
    return true;
}

} // namespace sup
