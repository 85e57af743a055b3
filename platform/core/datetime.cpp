#include "core/datetime.h"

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

int DateTime::writeIso(char *out, IsoForm form) const
{
    // Built from the parts so that no time-zone rule of the machine can move the value.
    static const qint64 first = kEpoch.daysTo(QDate(1, 1, 1));
    static const qint64 last = kEpoch.daysTo(QDate(9999, 12, 31));
    QDate d;
    int ms = 0;
    // Negative counts carry their time away from zero, so the range ends one day further out.
    if (!(m_days > double(first - 1))) {
        d = QDate(1, 1, 1);
    } else if (!(m_days < double(last + 1))) {
        d = QDate(9999, 12, 31);
        ms = int(kMsPerDay - 1);
    } else {
        qint64 whole, part;
        split(m_days, whole, part);
        if (whole < first) {
            d = QDate(1, 1, 1);
        } else if (whole > last) {
            d = QDate(9999, 12, 31);
            ms = int(kMsPerDay - 1);
        } else {
            d = kEpoch.addDays(whole);
            ms = int(part);
        }
    }
    const auto put = [out](int at, int n, int value) {
        for (int i = n - 1; i >= 0; --i) {
            out[at + i] = char('0' + value % 10);
            value /= 10;
        }
    };
    put(0, 4, d.year());
    out[4] = '-';
    put(5, 2, d.month());
    out[7] = '-';
    put(8, 2, d.day());
    if (form == IsoForm::Date)
        return 10;
    out[10] = form == IsoForm::Wire ? 'T' : ' ';
    put(11, 2, ms / 3600000);
    out[13] = ':';
    put(14, 2, ms / 60000 % 60);
    out[16] = ':';
    put(17, 2, ms / 1000 % 60);
    if (form == IsoForm::Seconds)
        return 19;
    out[19] = '.';
    put(20, 3, ms % 1000);
    return 23;
}

QString DateTime::toIso(IsoForm form) const
{
    char buf[kIsoMaxLength];
    return QString::fromLatin1(buf, writeIso(buf, form));
}

qsizetype DateTime::readIsoPrefix(QStringView s, DateTime &out)
{
    const auto digits = [&](qsizetype at, qsizetype n, int &v) {
        if (at + n > s.size())
            return false;
        v = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, dd;
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != u'-' || !digits(5, 2, mo) || s[7] != u'-' ||
        !digits(8, 2, dd))
        return 0;
    const QDate date(y, mo, dd);
    if (!date.isValid() || y < 1)
        return 0;
    qsizetype read = 10;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() >= 16 && (s[10] == u'T' || s[10] == u' ') && digits(11, 2, h) && s[13] == u':' &&
        digits(14, 2, mi) && h < 24 && mi < 60) {
        read = 16;
        if (s.size() >= 19 && s[16] == u':' && digits(17, 2, sec) && sec < 60) {
            read = 19;
            qsizetype n = 0;
            while (n < 3 && 20 + n < s.size() && s[20 + n] >= u'0' && s[20 + n] <= u'9')
                ++n;
            if (n > 0 && s[19] == u'.') {
                digits(20, n, ms);
                for (qsizetype k = n; k < 3; ++k)
                    ms *= 10;
                read = 20 + n;
            }
        } else {
            sec = 0;
        }
    } else {
        h = mi = 0;
    }
    out = fromDateAndTime(date, QTime(h, mi, sec, ms));
    return read;
}

bool DateTime::fromIso(QStringView text, DateTime &out)
{
    DateTime d;
    if (text.isEmpty() || readIsoPrefix(text, d) != text.size())
        return false;
    out = d;
    return true;
}

} // namespace sup
