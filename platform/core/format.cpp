/*
 * Converts numbers and dates to text by pattern and parses typed text back. FormatFloat splits a
 * pattern into sections, keeps the parsed result in a per-thread cache, chooses a section by the
 * value and lets render build the text from the decimal digits of roundDigits. FormatDateTime
 * walks its pattern once and calls itself for the patterns held in the settings. Each parser has a
 * Try form that does the work and writes its output only on success, and a Str form that turns a
 * failure into ConversionError through parsedOrRaise.
 */
#include "core/format.h"

#include "core/variant.h"

#include <QHash>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace sup {

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Catches negative zero as well, which would otherwise be printed as "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    // Qt writes the exponent with a sign and at least two digits. The plus and the leading zeros
    // are dropped, so "1.5e+20" becomes "1.5E20" and "1e-07" becomes "1E-7".
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const bool neg = exp.startsWith(QLatin1Char('-'));
        exp.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QStringLiteral("E") + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    // The comma is fixed here; this function takes no FormatSettings.
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

namespace {

// One parsed section. minDec never exceeds maxDec: "0.0#" has minDec 1 and maxDec 2, so the second
// decimal is shown only when it is not zero.
struct NumberPattern
{
    QString prefix, suffix;
    int minInt = 0; // '0' placeholders before the decimal point
    int minDec = 0; // decimals always shown (up to the last '0' after the point)
    int maxDec = 0; // every placeholder after the point
    bool grouping = false;
    bool hasDigits = false;
};

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Cuts at each ";" outside quotes. The quotes stay in the text because parseSection needs them to
// recognize literals. The list has at least one entry, even for an empty pattern, and compiled
// relies on that for the first section.
QStringList splitSections(const QString &pattern)
{
    QStringList out{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out.append(QString());
            continue;
        }
        out.last().append(c);
    }
    return out;
}

NumberPattern parseSection(const QString &section)
{
    NumberPattern p;
    bool afterPoint = false;
    bool seenDigit = false;
    QString pending; // literal text met after the first placeholder
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString literal;
        if (isQuote(c)) {
            const qsizetype end = section.indexOf(c, i + 1);
            literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            // Leaves i on the closing quote, which the loop's increment then passes. A quote that
            // is never closed takes the rest of the section as literal text.
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterPoint) {
                ++p.maxDec;
                // A "0" also makes the "#" places before it compulsory: "0.#0" gives minDec 2.
                if (c == QLatin1Char('0'))
                    p.minDec = p.maxDec;
            } else if (c == QLatin1Char('0')) {
                ++p.minInt;
            }
            continue;
        } else if (c == QLatin1Char('.')) {
            // The first point counts as a placeholder, so text after it goes to the suffix even
            // when no digit came before. A second point is literal text.
            if (!afterPoint) {
                afterPoint = true;
                seenDigit = true;
                continue;
            }
            literal = c;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // A comma leaves seenDigit alone: it neither starts the number nor appears as text.
            p.grouping = true;
            continue;
        } else {
            literal = c;
        }
        (seenDigit ? pending : p.prefix).append(literal);
    }
    // Text between placeholders is moved behind the number: "00-00" has four integer places and
    // the suffix "-", so 12 is shown as "0012-".
    p.suffix = pending;
    p.hasDigits = seenDigit;
    return p;
}

// |value| rounded half away from zero to `decimals` places, on its 15 significant digits.
void roundDigits(double a, int decimals, QString &intDigits, QString &fracDigits)
{
    // An empty intDigits stands for an integer part of zero, and fracDigits has one character per
    // decimal. These are the results for zero and for values too small to reach the last place.
    intDigits.clear();
    fracDigits = QString(decimals, QLatin1Char('0'));
    if (a == 0.0)
        return;
    char buf[40];
    // Precision 14 plus the leading digit makes 15 significant digits. Rounding then looks at
    // decimal digits and not at the binary value: 1.005 is stored slightly below 1.005 but reads
    // 1.00500000000000 here, so its final 5 rounds up.
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    const std::string_view e(buf, static_cast<size_t>(res.ptr - buf)); // d.ddddddddddddddde±XX
    const size_t ePos = e.find('e');
    std::string digits;
    digits.reserve(static_cast<size_t>(std::max(decimals, 0)) + 40);
    digits.push_back(e[0]);
    digits.append(e.substr(2, ePos - 2));
    int point = std::atoi(e.data() + ePos + 1) + 1; // digits before the decimal point
    // The number of leading digits that survive: with point 4 and 2 decimals it is 6. It is
    // negative when even the first digit lies beyond the place used for rounding, so the result is
    // zero.
    const int keep = point + decimals;
    if (keep < 0)
        return;
    if (static_cast<size_t>(keep) < digits.size()) {
        // The first dropped digit alone decides. When keep is 0 that is the leading digit, so 0.06
        // to one decimal can still become 0.1.
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
                digits[static_cast<size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                // Every kept digit was a 9, so the number gains a place: 9.996 to two decimals
                // goes from "999" to "000", then "1000", and point moves from 1 to 2, giving "10"
                // and "00".
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    } else {
        // Pads with zeros so that the fraction always has the full number of decimals.
        digits.append(static_cast<size_t>(keep) - digits.size(), '0');
    }
    if (point <= 0) {
        // The zeros between the decimal point and the first significant digit are not in digits
        // and must be put back: 0.012 has point -1, which adds one zero before "12".
        fracDigits = QString(-point, QLatin1Char('0')) + QLatin1String(digits.data(), digits.size());
        return;
    }
    size_t lead = 0;
    while (lead < static_cast<size_t>(point) && digits[lead] == '0')
        ++lead;
    intDigits =
        QLatin1String(digits.data() + lead, static_cast<qsizetype>(point) - static_cast<qsizetype>(lead));
    fracDigits = QLatin1String(digits.data() + point, static_cast<qsizetype>(digits.size()) - point);
}

// An empty string counts as all zeros, so a section without decimals can also round to zero, as
// 0.4 does with "0".
bool allZero(const QString &s)
{
    for (const QChar c : s)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString render(const NumberPattern &p, double magnitude, bool minus, const FormatSettings &fs)
{
    // A section of literals alone prints just those, without number or sign: with "0.00;;-" zero
    // is shown as "-".
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString intDigits, frac;
    roundDigits(magnitude, p.maxDec, intDigits, frac);
    // Must be read before the padding below, which fills intDigits with zeros and would hide that
    // the value is zero.
    const bool zero = intDigits.isEmpty() && allZero(frac);
    // Removes the decimals that only "#" asked for: 1.5 with "0.0##" arrives as "500" and is cut
    // to "5".
    while (frac.size() > p.minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intDigits.size() < p.minInt)
        intDigits.prepend(QString(p.minInt - intDigits.size(), QLatin1Char('0')));
    // Goes from right to left so that an insertion does not shift the places still to come:
    // 1234567 is split at 4, then at 1. It runs after the padding, so added zeros are grouped too:
    // 12 with "0,000" becomes "0.012".
    if (p.grouping)
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, fs.thousandSeparator);
    // The sign goes before the prefix, so -5 with "R$ 0.00" is "-R$ 5,00". A value that rounds to
    // zero gets none: -0.001 with "0.00" is "0,00".
    QString out = (minus && !zero) ? QStringLiteral("-") : QString();
    out += p.prefix + intDigits;
    // The separator goes away together with the last decimal: 5 with "0.##" is "5", not "5,".
    if (!frac.isEmpty())
        out += fs.decimalSeparator + frac;
    return out + p.suffix;
}

// Rounds as render does with the same section, so the choice of the zero section agrees with the
// digits that section would show.
bool roundsToZero(const NumberPattern &p, double magnitude)
{
    QString i, f;
    roundDigits(magnitude, p.maxDec, i, f);
    return i.isEmpty() && allZero(f);
}

} // namespace

namespace {
// A section left out or empty has no value here, which is how FormatFloat knows to fall back on
// the positive one.
struct FloatPattern
{
    NumberPattern positive;
    std::optional<NumberPattern> negative, zero;
};

// Patterns are a handful of constants of the screens; each is read once per thread.
const FloatPattern &compiled(const QString &pattern)
{
    // The returned reference points into this cache and holds only until a later call on the same
    // thread clears it or adds a pattern. FormatFloat is done with it before that can happen.
    thread_local QHash<QString, FloatPattern> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return *it;
    // Keeps the cache bounded when callers build patterns at run time. Clearing comes before the
    // insertion, so the entry returned is never the one thrown away.
    if (cache.size() > 256)
        cache.clear();
    const QStringList sections = splitSections(pattern);
    FloatPattern p{parseSection(sections.at(0)), std::nullopt, std::nullopt};
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        p.negative = parseSection(sections.at(1));
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        p.zero = parseSection(sections.at(2));
    return *cache.insert(pattern, p);
}
} // namespace

QString FormatFloat(const QString &pattern, double value, const FormatSettings &fs)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToStr(value);
    const FloatPattern &p = compiled(pattern);
    const double magnitude = std::fabs(value);
    // Zero is tested before the sign, so a small negative value that rounds to zero uses the zero
    // section. The decimals of the positive section decide, whatever the zero section has.
    if (p.zero && roundsToZero(p.positive, magnitude))
        return render(*p.zero, 0.0, false, fs);
    // The section supplies its own sign, so render gets the magnitude and no minus: -1234.5 with
    // "#,##0.00;(#,##0.00)" is "(1.234,50)".
    if (value < 0 && p.negative)
        return render(*p.negative, magnitude, false, fs);
    return render(p.positive, magnitude, value < 0, fs);
}

// ---------------------------------------------------------------------------------------------
// Number parsing

namespace {
// Parsers run for every cell of a grid: their expressions are compiled once per pattern (the
// patterns depend only on the separators of the settings).
const QRegularExpression &cached(const QString &pattern)
{
    // Per thread, so no lock is needed. Entries are never removed, so only patterns from a small
    // fixed set belong here, never ones built from typed text.
    thread_local QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(pattern));
    return *it;
}

// The Str* forms: the Try* form's value, or ConversionError with the text in quotes.
template <typename T, typename Try>
T parsedOrRaise(const QString &text, const FormatSettings &fs, Try tryParse, const char *what)
{
    T out{};
    // Both arguments are put in by a single arg call, so a "%2" inside the user's text is not
    // taken for a placeholder.
    if (!tryParse(text, out, fs))
        throw ConversionError(
            QStringLiteral("'%1' não é %2.").arg(text, QString::fromUtf8(what)).toStdString());
    return out;
}
} // namespace

bool TryStrToFloat(const QString &text, double &out, const FormatSettings &fs)
{
    // By hand rather than by expression: the equalization reads back every cell it draws.
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    QByteArray c; // the number in C notation
    c.reserve(n);
    // Both helpers advance the shared i and copy what they accept into c. Only ASCII digits count;
    // other Unicode digits stop the scan.
    const auto digits = [&] {
        qsizetype count = 0;
        for (; i < n && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i, ++count)
            c.append(static_cast<char>(t.at(i).unicode()));
        return count;
    };
    const auto sign = [&] {
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            c.append(static_cast<char>(t.at(i++).unicode()));
    };
    sign();
    // Digits on both sides of the separator are counted together, so "5," and ",5" are numbers but
    // "," alone is not.
    qsizetype mantissa = digits();
    if (i < n && t.at(i) == fs.decimalSeparator) {
        c.append('.');
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c.append('e');
        ++i;
        sign();
        if (digits() == 0)
            return false;
    }
    // Anything left over makes the text invalid. This is what rejects "1.234,5" in pt-BR, where
    // the scan stops at the point.
    if (i != n)
        return false;
    bool ok = false;
    const double d = c.toDouble(&ok);
    // Catches values out of range, such as "1E999", which are well formed but do not fit a double.
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

double StrToFloat(const QString &text, const FormatSettings &fs)
{
    return parsedOrRaise<double>(text, fs, TryStrToFloat, "um número válido");
}

bool TryFormattedToFloat(const QString &text, double &out, const FormatSettings &fs)
{
    QString t = text;
    // Separators are removed wherever they stand, without checking the groups: "1.2.3" reads as
    // 123 in pt-BR.
    t.remove(fs.thousandSeparator);
    t = t.trimmed();
    // The sign is dropped without scaling: "12,50 %" gives 12.5. Trimming comes first so that
    // blanks after the "%" do not hide it; the blank before it is trimmed by TryStrToFloat.
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    return TryStrToFloat(t, out, fs);
}

double FormattedToFloat(const QString &text, const FormatSettings &fs)
{
    return parsedOrRaise<double>(text, fs, TryFormattedToFloat, "um número válido");
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void formatInto(QString &out, const QString &pattern, DateTime value, const FormatSettings &fs, int depth)
{
    if (depth > 2) // a settings pattern that names itself
        return;
    const QDate date = value.date();
    const QTime time = value.time();
    // Set by a run of "h" and cleared by a run of any other pattern letter; separators and quoted
    // text leave it alone. So "mm" is the minute in "hh:mm" but the month in "hh:nn dd/mm".
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar l = c.toLower();
        if (isQuote(c)) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // The run length selects the form, and case is ignored while counting, so "Dd" is the same
        // as "dd".
        int n = 1;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == l)
            ++n;
        if (!QStringLiteral("cdmyhnszt").contains(l)) {
            if (c == QLatin1Char('/'))
                out += fs.dateSeparator;
            else if (c == QLatin1Char(':'))
                out += fs.timeSeparator;
            else
                out += c;
            // Advances by one character even when several equal ones follow; each is handled on
            // its own turn.
            ++i;
            continue;
        }
        i += n;
        // Has to be worked out before the next line overwrites afterHour. Three or more letters
        // are always a month name, even after an hour.
        const bool minuteByPosition = l == QLatin1Char('m') && afterHour && n <= 2;
        afterHour = l == QLatin1Char('h');
        switch (l.unicode()) {
        case 'c':
            formatInto(out, fs.shortDateFormat, value, fs, depth + 1);
            if (value.timePart().days() != 0) {
                out += QLatin1Char(' ');
                formatInto(out, fs.longTimeFormat, value, fs, depth + 1);
            }
            break;
        // Qt numbers the weekdays from Monday 1 to Sunday 7, so the remainder by 7 puts Sunday at
        // 0: the day name lists must start with Sunday.
        case 'd':
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += twoDigits(date.day());
            else if (n == 3)
                out += fs.shortDayNames.value(date.dayOfWeek() % 7);
            else if (n == 4)
                out += fs.longDayNames.value(date.dayOfWeek() % 7);
            else
                formatInto(out, n == 5 ? fs.shortDateFormat : fs.longDateFormat, value, fs, depth + 1);
            break;
        case 'm':
            if (minuteByPosition)
                out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += twoDigits(date.month());
            else
                out += (n == 3 ? fs.shortMonthNames : fs.longMonthNames).value(date.month() - 1);
            break;
        case 'y':
            out += n <= 2 ? twoDigits(date.year() % 100)
                          : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'h':
            out += n == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            break;
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'z':
            // Two letters already give the padded form: 7 ms is "7" with "z" and "007" with "zz"
            // or "zzz".
            out += n == 1 ? QString::number(time.msec())
                          : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            break;
        case 't':
            formatInto(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs, depth + 1);
            break;
        default:
            break;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &pattern, DateTime value, const FormatSettings &fs)
{
    QString out;
    formatInto(out, pattern, value, fs, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Date and time parsing

bool TryStrToDate(const QString &text, DateTime &out, const FormatSettings &fs)
{
    // Escaped because a separator such as "." would otherwise match any character.
    const QString sep = QRegularExpression::escape(QString(fs.dateSeparator));
    const QRegularExpression &re =
        cached(QStringLiteral("^(\\d{1,2})%1(\\d{1,2})%1(\\d{1,2}|\\d{4})$").arg(sep));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Places a short year in the hundred years that start at the pivot. With a pivot of 1950, "50"
    // becomes 1950, while "49" first becomes 1949, is below the pivot and moves to 2049. Four
    // digits are taken as typed.
    if (m.captured(3).size() <= 2) {
        const int pivot = fs.twoDigitYearPivot;
        year += pivot - pivot % 100;
        if (year < pivot)
            year += 100;
    }
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    // The expression checks only the shape; days such as 31/02 are rejected here.
    if (!d.isValid())
        return false;
    out = DateTime::fromQDate(d);
    return true;
}

DateTime StrToDate(const QString &text, const FormatSettings &fs)
{
    return parsedOrRaise<DateTime>(text, fs, TryStrToDate, "uma data válida");
}

namespace {
bool parseTime(const QString &text, QTime &out, const FormatSettings &fs)
{
    const QString sep = QRegularExpression::escape(QString(fs.timeSeparator));
    const QRegularExpression &re =
        cached(QStringLiteral("^(\\d{1,2})\\s*%1\\s*(\\d{1,2})(?:\\s*%1\\s*(\\d{1,2})(?:[.,](\\d{1,3}))?)?$")
                   .arg(sep));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // The digits are a decimal fraction of a second, so they are filled up on the right: "5" is
    // 500 ms and "05" is 50 ms.
    const int ms = m.captured(4).isEmpty() ? 0 : (m.captured(4) + QStringLiteral("00")).left(3).toInt();
    // Seconds that were not typed are an empty capture, which toInt turns into 0. Values out of
    // range, such as hour 25, make the time invalid.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms);
    if (!t.isValid())
        return false;
    out = t;
    return true;
}
} // namespace

bool TryStrToTime(const QString &text, DateTime &out, const FormatSettings &fs)
{
    QTime t;
    if (!parseTime(text, t, fs))
        return false;
    out = DateTime::fromQTime(t);
    return true;
}

DateTime StrToTime(const QString &text, const FormatSettings &fs)
{
    return parsedOrRaise<DateTime>(text, fs, TryStrToTime, "uma hora válida");
}

bool TryStrToDateTime(const QString &text, DateTime &out, const FormatSettings &fs)
{
    const QString t = text.trimmed();
    // The date separator alone tells the two forms apart: a text without one must be a time.
    if (!t.contains(fs.dateSeparator))
        return TryStrToTime(t, out, fs);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Everything before the first run of blanks must be the date. The time keeps any blanks inside
    // it, which parseTime accepts around its separators.
    const qsizetype cut = t.indexOf(blanks);
    DateTime date;
    if (!TryStrToDate(cut < 0 ? t : t.left(cut), date, fs))
        return false;
    // A date without a time means midnight. The parts are held in locals so that a bad time after
    // a good date leaves out untouched.
    QTime time(0, 0);
    if (cut >= 0 && !parseTime(t.mid(cut), time, fs))
        return false;
    out = DateTime::fromDateAndTime(date.date(), time);
    return true;
}

DateTime StrToDateTime(const QString &text, const FormatSettings &fs)
{
    return parsedOrRaise<DateTime>(text, fs, TryStrToDateTime, "uma data e hora válida");
}

} // namespace sup
