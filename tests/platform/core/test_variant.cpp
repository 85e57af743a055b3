// Conversions of server and field values, and the day-count date-time.
#include "core/packet.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cstdlib>
#include <ctime>
#include <optional>

using namespace sup;

namespace {

// Whole days counted from 30/12/1899. The time of day is the fraction, so kDay + 0.75 is 18:00 on
// that date.
constexpr double kDay = 46374; // 18/12/2026

// Builds a separate packet on each call, so the equality checks below compare two packets by
// content.
DataPacket onePacket()
{
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("CDFILIAL"), FieldType::String, 4, true}};
    p.rows = {{Variant(QStringLiteral("0001"))}};
    return p;
}

// Expected result of one conversion; nullopt: ConversionError.
struct Row
{
    const char *name;
    Variant value;
    // An engaged optional holding an empty QString expects an empty text; nullopt alone expects
    // the error. That is how the null row asks for "" and 0 but for a refusal as a boolean.
    std::optional<QString> str;
    std::optional<qint64> i;
    std::optional<double> d;
    std::optional<bool> b;
    std::optional<double> dt;
};

const std::nullopt_t X = std::nullopt;

TEST(Variant, ConversionTable)
{
    // Texts follow the Brazilian form: a dot groups thousands and a comma starts the decimals, so
    // "1.234" is 1234 while "1.234,5" is 1234.5 and has no integer. Doubles round half away from
    // zero (2.5 to 3, -2.5 to -3), but a date-time drops its fraction: kDay + 0.75 gives kDay. An
    // empty text is the zero date yet no number, and 1e300 fits no 64-bit integer.
    const Row rows[] = {
        {"null", Variant(), QString(), 0, 0.0, X, 0.0},
        {"text 12", Variant("12"), QStringLiteral("12"), 12, 12.0, X, X},
        {"text pt-BR", Variant("1.234,5"), QStringLiteral("1.234,5"), X, 1234.5, X, X},
        {"text 1.234", Variant("1.234"), QStringLiteral("1.234"), 1234, 1234.0, X, X},
        {"text abc", Variant("abc"), QStringLiteral("abc"), X, X, X, X},
        {"text true", Variant("True"), QStringLiteral("True"), X, X, true, X},
        {"text date", Variant("18/12/2026 18:00"), QStringLiteral("18/12/2026 18:00"), X, X, X, kDay + 0.75},
        {"text iso", Variant("2026-12-18T06:00:00"), QStringLiteral("2026-12-18T06:00:00"), X, X, X,
         kDay + 0.25},
        {"text empty", Variant(""), QString(), X, X, X, 0.0},
        {"integer", Variant(7), QStringLiteral("7"), 7, 7.0, true, 7.0},
        {"integer 0", Variant(0), QStringLiteral("0"), 0, 0.0, false, 0.0},
        {"double", Variant(2.5), QStringLiteral("2,5"), 3, 2.5, true, 2.5},
        {"double neg", Variant(-2.5), QStringLiteral("-2,5"), -3, -2.5, true, -2.5},
        {"double huge", Variant(1e300), QStringLiteral("1E300"), X, 1e300, true, 1e300},
        {"boolean", Variant(true), QStringLiteral("True"), 1, 1.0, true, X},
        {"date-time", Variant(DateTime(kDay + 0.75)), QStringLiteral("18/12/2026 18:00:00"),
         static_cast<qint64>(kDay), kDay + 0.75, X, kDay + 0.75},
        {"date", Variant(DateTime(kDay)), QStringLiteral("18/12/2026"), static_cast<qint64>(kDay), kDay, X,
         kDay},
        {"packet", Variant(onePacket()), X, X, X, X, X},
        {"array", Variant(VariantList{1, "a"}), X, X, X, X, X},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The conversion is passed as a callable so that it runs inside the lambda, where a
        // ConversionError can be caught. With a value expected it runs outside the try block, and
        // an unforeseen exception then fails the test.
        const auto check = [&](const char *target, auto expected, auto convert) {
            if (expected) {
                EXPECT_EQ(convert(), *expected) << target;
                return;
            }
            try {
                convert();
                // Reached only when the conversion returned, which is the failure in a row that
                // expects an error.
                ADD_FAILURE() << target << ": no error";
            } catch (const ConversionError &e) {
                // The text names the value's type and the wanted one.
                const QString msg = QString::fromStdString(e.what());
                EXPECT_TRUE(msg.contains(Variant::typeName(r.value.type()))) << msg.toStdString();
                // The targets passed below are thus part of the expected message wording, and
                // fromUtf8 is needed for the accented ones.
                EXPECT_TRUE(msg.endsWith(QString::fromUtf8(target) + QLatin1Char('.'))) << msg.toStdString();
                // Text values are also quoted in the message, as in 'abc'. Calling toString() here
                // cannot raise, because a text converts to itself.
                if (r.value.isString()) {
                    EXPECT_TRUE(msg.contains(QLatin1Char('\'') + r.value.toString() + QLatin1Char('\'')));
                }
            }
        };
        check("texto", r.str, [&] { return r.value.toString(); });
        check("inteiro", r.i, [&] { return r.value.toInt(); });
        check("número", r.d, [&] { return r.value.toDouble(); });
        check("lógico", r.b, [&] { return r.value.toBool(); });
        // Compared as a day count so that the table can hold a plain double. The fractions 0.25,
        // 0.5 and 0.75 are exact in binary, so strict equality works.
        check("data", r.dt, [&] { return r.value.toDateTime().days(); });
        // Packets and arrays have no column in the table: each of these targets accepts just its
        // own type, so the other rows must raise.
        if (!r.value.isPacket()) {
            EXPECT_THROW(r.value.toPacket(), ConversionError);
        }
        if (!r.value.isArray()) {
            EXPECT_THROW(r.value.toArray(), ConversionError);
        }
    }
}

TEST(Variant, PacketsArraysAndReferences)
{
    const Variant p(onePacket());
    EXPECT_EQ(p.toPacket(), onePacket());
    EXPECT_EQ(p, Variant(onePacket()));

    const Variant a(VariantList{1, "a", Variant()});
    EXPECT_EQ(a.arraySize(), 3);
    EXPECT_EQ(a[1].toString(), QStringLiteral("a"));
    EXPECT_TRUE(a[2].isNull());
    // The valid indexes are 0 to 2. One past the end and a negative index both raise.
    EXPECT_THROW(a[3], ConversionError);
    EXPECT_THROW(a[-1], ConversionError);
    EXPECT_EQ(Variant(1), Variant(1.0)); // numbers compare by value
    // Equality does not convert between text and number, although "1" would convert to 1.
    EXPECT_NE(Variant("1"), Variant(1));

    // An Arg made from a VarRef passes a written value on to that variable. One made from a plain
    // value ignores the write, so 5 survives writeBack(9).
    VarRef ref(Variant("antes"));
    const Arg byRef(ref);
    const Arg byValue(5);
    byRef.writeBack(Variant(3));
    byValue.writeBack(Variant(9));
    EXPECT_EQ(ref.get(), Variant(3));
    EXPECT_EQ(byValue.value(), Variant(5));
    EXPECT_TRUE(byRef.byRef());
}

TEST(DateTime, RoundTripsWithQDateTimeAndIso)
{
    // Every 97th day from 1800 to 2100 with a time of day, so dates before 30/12/1899 count too.
    const QTime time(13, 45, 30, 250);
    for (QDate d(1800, 1, 1); d.year() <= 2100; d = d.addDays(97)) {
        const QDateTime qdt(d, time);
        const DateTime v = DateTime::fromQDateTime(qdt);
        // ASSERT stops at the first bad date; the loop visits over a thousand, and a general fault
        // would otherwise report each of them.
        ASSERT_EQ(v.toQDateTime(), qdt) << d.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(v.date(), d);
        ASSERT_EQ(v.datePart().date(), d);
        // The parts must split cleanly for negative day counts too, where the time still runs
        // forward from midnight.
        ASSERT_EQ(v.timePart().time(), time);
        DateTime back;
        ASSERT_TRUE(DateTime::fromIso(v.toIso(), back));
        ASSERT_EQ(back, v);
    }
}

TEST(DateTime, ZeroAndNegativeDays)
{
    EXPECT_TRUE(DateTime().isZero());
    EXPECT_EQ(DateTime().toIso(), QStringLiteral("1899-12-30T00:00:00.000"));
    EXPECT_EQ(DateTime(0.5).toIso(), QStringLiteral("1899-12-30T12:00:00.000"));
    // The whole part picks the day and the fraction's size is the time after midnight, even below
    // zero: -1 is 29/12/1899 and 0.25 is 06:00. Plain flooring would give 28/12 at 18:00 instead.
    EXPECT_EQ(DateTime(-1.25).toIso(), QStringLiteral("1899-12-29T06:00:00.000"));
    EXPECT_EQ(DateTime(-1.25).datePart(), DateTime(-1));
    // The time part comes back positive. Adding both parts gives -0.75 and not -1.25, so a
    // negative value cannot be rebuilt by a simple sum.
    EXPECT_EQ(DateTime(-1.25).timePart(), DateTime(0.25));
    EXPECT_EQ(DateTime::fromDate(1899, 12, 30), DateTime());
    EXPECT_EQ(DateTime::fromDate(1900, 1, 1), DateTime(2));
    EXPECT_EQ(DateTime::fromDate(2026, 12, 18), DateTime(kDay));
    // An invalid QDate becomes the zero value, which is the same as 30/12/1899.
    EXPECT_TRUE(DateTime::fromQDate(QDate()).isZero());
    DateTime out;
    EXPECT_TRUE(DateTime::fromIso(QStringLiteral("1899-12-29T06:00"), out));
    EXPECT_EQ(out, DateTime(-1.25));
    EXPECT_EQ(Variant("29/12/1899 06:00").toDateTime(), DateTime(-1.25));
    // Empty text, month 13, hour 25 and the day-first form are all refused by the ISO reader.
    for (const char *bad : {"", "2026-13-01", "2026-12-18T25:00", "18/12/2026"})
        EXPECT_FALSE(DateTime::fromIso(QString::fromUtf8(bad), out)) << bad;
    // A time a hair short of midnight rounds into the next day, not to 24:00.
    EXPECT_EQ(DateTime(kDay + 0.9999999999).date(), QDate(2026, 12, 19));
    // The missing 1e-10 of a day is about 9 microseconds, below half a millisecond. Date and time
    // must carry together, or this would read as midnight of the 18th.
    EXPECT_EQ(DateTime(kDay + 0.9999999999).time(), QTime(0, 0));
}

TEST(DateTime, IsoTextInEachFormReadsBack)
{
    struct Case
    {
        DateTime value;
        DateTime::IsoForm form;
        const char *text;
    };
    // The 45 milliseconds and the one-digit month, day and hour show missing zero padding: the
    // wire form must end in ".045".
    const DateTime t = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 9, 45)));
    // Years 1 and 987 need padding to four digits, or the text would not read back.
    const Case cases[] = {
        {t, DateTime::IsoForm::Wire, "2026-03-09T07:05:09.045"},
        {t, DateTime::IsoForm::Seconds, "2026-03-09 07:05:09"},
        {t, DateTime::IsoForm::Date, "2026-03-09"},
        {DateTime::fromDate(1, 1, 1), DateTime::IsoForm::Wire, "0001-01-01T00:00:00.000"},
        {DateTime::fromDateAndTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), DateTime::IsoForm::Wire,
         "9999-12-31T23:59:59.999"},
        {DateTime::fromDate(987, 6, 5), DateTime::IsoForm::Date, "0987-06-05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.toIso(c.form), QString::fromLatin1(c.text));
        DateTime back;
        ASSERT_TRUE(DateTime::fromIso(QString::fromLatin1(c.text), back));
        // The shorter forms drop the milliseconds or the time, and nothing else.
        const DateTime expected =
            c.form == DateTime::IsoForm::Date ? c.value.datePart()
            : c.form == DateTime::IsoForm::Seconds
                ? DateTime::fromDateAndTime(
                      c.value.date(),
                      QTime(c.value.time().hour(), c.value.time().minute(), c.value.time().second()))
                : c.value;
        EXPECT_EQ(back, expected);
    }
}

TEST(DateTime, ValuesOutsideTheYearsAreWrittenAsTheNearestEnd)
{
    const QString first = QStringLiteral("0001-01-01T00:00:00.000");
    const QString last = QStringLiteral("9999-12-31T23:59:59.999");
    // The limits are taken from the dates themselves, and the values below step just past them.
    const double firstDay = DateTime::fromDate(1, 1, 1).days();
    const double lastDay = DateTime::fromDate(9999, 12, 31).days();
    EXPECT_EQ(DateTime(firstDay - 1).toIso(), first);
    EXPECT_EQ(DateTime(-1e300).toIso(), first);
    // NaN compares false with both limits, so range checks alone would not place it; it is written
    // as the first moment.
    EXPECT_EQ(DateTime(std::nan("")).toIso(), first);
    EXPECT_EQ(DateTime(lastDay + 1).toIso(), last);
    EXPECT_EQ(DateTime(1e300).toIso(), last);
    EXPECT_EQ(DateTime(std::numeric_limits<double>::infinity()).toIso(), last);
    // A hair short of the next day rounds up, past the last day.
    EXPECT_EQ(DateTime(lastDay + 0.9999999999).toIso(), last);
    // Noon of the last day lies inside the range and must not be pulled to the end.
    EXPECT_EQ(DateTime(lastDay + 0.5).toIso(), QStringLiteral("9999-12-31T12:00:00.000"));
    // A value written as either limit must still be readable, so clamping never yields a text that
    // fromIso refuses.
    for (const QString &text : {first, last}) {
        DateTime back;
        EXPECT_TRUE(DateTime::fromIso(text, back)) << text.toStdString();
    }
}

TEST(DateTime, IsoReaderTakesTheWholeTextOrItsLeadingPart)
{
    struct Case
    {
        const char *text;
        qsizetype prefix; // characters the prefix reader takes; 0 when none
        const char *read; // what it reads, in the wire form
    };
    // The prefix reader keeps the longest valid part. A bad hour or minute leaves the date (10
    // characters), second 60 leaves hours and minutes (16), and a dot without digits is not taken
    // (19). Fraction digits after the third are dropped without rounding. Year 0000, a five-digit
    // year, full-width digits, a missing zero or a leading blank give 0.
    const Case cases[] = {
        {"2026-03-09", 10, "2026-03-09T00:00:00.000"},
        {"2026-03-09T07:05", 16, "2026-03-09T07:05:00.000"},
        {"2026-03-09 07:05:09", 19, "2026-03-09T07:05:09.000"},
        {"2026-03-09T07:05:09.4", 21, "2026-03-09T07:05:09.400"},
        {"2026-03-09T07:05:09.45", 22, "2026-03-09T07:05:09.450"},
        {"2026-03-09T07:05:09.045", 23, "2026-03-09T07:05:09.045"},
        {"2026-03-09 07:05:09.123456", 23, "2026-03-09T07:05:09.123"},
        {"2026-03-09 07:05:09+02", 19, "2026-03-09T07:05:09.000"},
        {"2026-03-09T07:05:09Z", 19, "2026-03-09T07:05:09.000"},
        {"2026-03-09T25:00", 10, "2026-03-09T00:00:00.000"},
        {"2026-03-09T07:61:00", 10, "2026-03-09T00:00:00.000"},
        {"2026-03-09T07:05:60", 16, "2026-03-09T07:05:00.000"},
        {"2026-03-09T07:05:09.", 19, "2026-03-09T07:05:09.000"},
        {"2026-03-09x", 10, "2026-03-09T00:00:00.000"},
        {"", 0, nullptr},
        {"2026-3-09", 0, nullptr},
        {"2026-02-30", 0, nullptr},
        {"0000-01-01", 0, nullptr},
        {"10000-01-01", 0, nullptr},
        {"-001-01-01", 0, nullptr},
        {"２０２６-03-09", 0, nullptr},
        {" 2026-03-09", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // 123.0 is a marker, so a value left untouched can be told from one that was read.
        DateTime prefix(123.0);
        EXPECT_EQ(DateTime::readIsoPrefix(text, prefix), c.prefix);
        if (c.read) {
            EXPECT_EQ(prefix.toIso(), QString::fromLatin1(c.read));
        }
        DateTime whole(123.0);
        // The strict reader accepts just those texts that the prefix reader consumes to the end.
        // The first condition excludes the empty text, where 0 would equal the size.
        const bool all = c.prefix > 0 && c.prefix == text.size();
        EXPECT_EQ(DateTime::fromIso(text, whole), all);
        // A refused text leaves the value as it was.
        EXPECT_EQ(whole, all ? prefix : DateTime(123.0));
    }
}

// Brazil moved its clocks from 00:00 to 01:00 on 4/11/2018: that midnight never happened there.
TEST(DateTime, MidnightSkippedByDaylightSavingKeepsTheDate)
{
    // A null result means TZ was unset and an empty one that it was set to nothing; the restore
    // below needs that difference.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // Makes the C library take up the changed TZ before anything is converted.
    tzset();
    const DateTime day = DateTime::fromDate(2018, 11, 4);
    // All conversions happen while the zone is in force, and the checks wait until it is restored.
    // A failed check therefore cannot leave later tests in this zone.
    const QDateTime q = day.toQDateTime();
    const DateTime back = DateTime::fromQDateTime(q);
    const DateTime later = DateTime::fromDateAndTime(QDate(2018, 11, 4), QTime(13, 0));
    const QDateTime qLater = later.toQDateTime();
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();

    EXPECT_TRUE(q.isValid());
    EXPECT_EQ(q.date(), QDate(2018, 11, 4));
    // Plain local time has no 00:00 on that date, so the conversion must represent it another way
    // and not slide to 01:00.
    EXPECT_EQ(q.time(), QTime(0, 0));
    EXPECT_EQ(back, day);
    EXPECT_EQ(qLater.timeSpec(), Qt::LocalTime); // outside the gap: plain local time
    EXPECT_EQ(DateTime::fromQDateTime(qLater), later);
}

} // namespace
