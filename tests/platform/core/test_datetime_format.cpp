// Dates and times as the screens show them and as users type them.
#include "core/format.h"
#include "core/variant.h"

#include <gtest/gtest.h>

using namespace sup;

namespace {

// Friday 18/12/2026 09:05:07.045 (day 46374 since 30/12/1899).
DateTime sample()
{
    // The single-digit hour, minute and second make the padding visible: "hh" gives 09 and "h"
    // gives 9, while 45 milliseconds have to show as 045.
    return DateTime::fromDateAndTime(QDate(2026, 12, 18), QTime(9, 5, 7, 45));
}

TEST(FormatDateTime, Patterns)
{
    // Pattern letters count in either case, and quoted text is copied as it is. A default DateTime
    // is day 0, 30/12/1899. In -1.25 the whole part is the day before and the fraction is still a
    // time of day counted forward, so it reads 29/12/1899 06:00:00 and not 18:00.
    const struct
    {
        const char *pattern;
        DateTime value;
        const char *expected;
    } cases[] = {
        {"ddddd", sample(), "18/12/2026"},
        {"t", sample(), "09:05"},
        {"tt", sample(), "09:05:07"},
        {"hh:nn", sample(), "09:05"},
        {"c", sample(), "18/12/2026 09:05:07"},
        {"c", DateTime::fromDate(2026, 12, 18), "18/12/2026"}, // midnight: no time
        {"dddddd", sample(), "Sexta, 18 de Dezembro de 2026"},
        {"dddddd", DateTime::fromDate(2026, 3, 1), "Domingo, 1 de Março de 2026"},
        {"d/m/yy", DateTime::fromDate(2026, 3, 1), "1/3/26"},
        {"dd/mm/yyyy hh:mm", sample(), "18/12/2026 09:05"}, // "mm" after the hour is the minute
        {"ddd mmm mmmm", sample(), "Sex Dez Dezembro"},
        {"h:n:s.zzz", sample(), "9:5:7.045"},
        {"'dia' dd", sample(), "dia 18"},
        {"DDDDD HH:NN", sample(), "18/12/2026 09:05"},
        {"ddddd", DateTime(), "30/12/1899"},
        {"c", DateTime(-1.25), "29/12/1899 06:00:00"},
        {"ddddd", DateTime::fromDate(1, 1, 5), "05/01/0001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected)
            << c.pattern;
}

// Parsing tests with settings that do not depend on the date of the run.
class TypedText : public ::testing::Test
{
protected:
    // Two-digit years fall in the hundred years that start at the pivot: 77 is 1977 and 76 is
    // 2076.
    void SetUp() override { fs.twoDigitYearPivot = 1977; }
    // A copy, so that moving the pivot leaves the shared settings of ptBR() as they were.
    FormatSettings fs = ptBR();
};

TEST_F(TypedText, Dates)
{
    // Blanks around the text are accepted, but the separator has to be "/" and the year must be
    // there with two or four digits. Days the calendar does not have are refused, such as 29/02 in
    // 2023, which is not a leap year, and so is a date mask left unfilled.
    const struct
    {
        const char *text;
        QDate expected; // invalid: the text is refused
    } cases[] = {
        {"18/12/2026", QDate(2026, 12, 18)},
        {"1/2/2026", QDate(2026, 2, 1)},
        {" 05/03/26 ", QDate(2026, 3, 5)},
        {"05/03/76", QDate(2076, 3, 5)},
        {"05/03/77", QDate(1977, 3, 5)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"29/02/2023", QDate()},
        {"31/04/2026", QDate()},
        {"00/01/2026", QDate()},
        {"18-12-2026", QDate()},
        {"18/12", QDate()},
        {"18/12/202", QDate()},
        {"  /  /    ", QDate()},
        {"", QDate()},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // A value that no row expects, so it shows whether the parser wrote to its output.
        DateTime out(-7);
        const bool ok = TryStrToDate(text, out, fs);
        EXPECT_EQ(ok, c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(out, DateTime::fromQDate(c.expected)) << c.text;
            // The throwing form has to agree with the one that returns false, on good text and on
            // bad.
            EXPECT_EQ(StrToDate(text, fs), out);
        } else {
            // A refusal leaves the caller's value alone.
            EXPECT_EQ(out, DateTime(-7)) << c.text;
            EXPECT_THROW(StrToDate(text, fs), ConversionError) << c.text;
        }
    }
}

TEST_F(TypedText, Times)
{
    // Midnight as QTime(0, 0) is valid and so differs from QTime(), which marks a refused text. In
    // "12:30:15,5" the part after the comma is a fraction of a second, 500 ms. Hours end at 23, so
    // 24:00 is refused, and an hour without minutes is not a time.
    const struct
    {
        const char *text;
        QTime expected;
    } cases[] = {
        {"09:05", QTime(9, 5)},
        {" 0:00", QTime(0, 0)},
        {"9 :05", QTime(9, 5)},
        {"23:59:59", QTime(23, 59, 59)},
        {"12:30:15,5", QTime(12, 30, 15, 500)},
        {"24:00", QTime()},
        {"25:70", QTime()},
        {"12:60", QTime()},
        {"9", QTime()},
        {":", QTime()},
        {"", QTime()},
        {"ab:cd", QTime()},
    };
    for (const auto &c : cases) {
        DateTime out(-7);
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), out, fs), c.expected.isValid()) << c.text;
        // Checks both outcomes at once: the parsed time on success, the untouched -7 on refusal.
        EXPECT_EQ(out, c.expected.isValid() ? DateTime::fromQTime(c.expected) : DateTime(-7)) << c.text;
    }
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too; it has to
    // quote the text as typed.
    try {
        StrToTime(QStringLiteral("25:70"), fs);
        ADD_FAILURE() << "25:70 accepted";
    } catch (const ConversionError &e) {
        EXPECT_STREQ(e.what(), "'25:70' não é uma hora válida.");
    }
}

TEST_F(TypedText, DateTimes)
{
    EXPECT_EQ(StrToDateTime(QStringLiteral("18/12/2026 09:05"), fs),
              DateTime::fromDateAndTime(QDate(2026, 12, 18), QTime(9, 5)));
    // A date alone means midnight, and the time alone on the next line falls on day 0.
    EXPECT_EQ(StrToDateTime(QStringLiteral("18/12/2026"), fs), DateTime::fromDate(2026, 12, 18));
    EXPECT_EQ(StrToDateTime(QStringLiteral("10:30"), fs), DateTime::fromQTime(QTime(10, 30)));
    // Before day 0 the time cannot simply be added to the day number: 06:00 on day -1 is -1.25,
    // while -1 + 0.25 = -0.75 would no longer be on that day.
    EXPECT_EQ(StrToDateTime(QStringLiteral("01/01/1800 06:00"), fs),
              DateTime::fromDateAndTime(QDate(1800, 1, 1), QTime(6, 0)));
    // A good date does not save a bad time, nor the other way round: the whole text is refused.
    for (const char *bad : {"18/12/2026 25:00", "18/12/2026 x", "31/02/2026 10:00", "amanhã"})
        EXPECT_THROW(StrToDateTime(QString::fromUtf8(bad), fs), ConversionError) << bad;

    // The expiry of a returned order: short date, a blank, short time, read back.
    const DateTime expiry = sample();
    const QString text = FormatDateTime(QStringLiteral("ddddd"), expiry) + QLatin1Char(' ') +
                         FormatDateTime(QStringLiteral("t"), expiry);
    // The short time has no seconds, so 09:05:07.045 comes back as 09:05:00.
    EXPECT_EQ(StrToDateTime(text, fs), DateTime::fromDateAndTime(QDate(2026, 12, 18), QTime(9, 5)));
}

TEST(FormatSettings, PtBR)
{
    const FormatSettings &fs = ptBR();
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(fs.thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.longDayNames,
              QStringList({"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"}));
    EXPECT_EQ(fs.longMonthNames.size(), 12);
    // Two-digit years stay within 50 years of now.
    const int year = QDate::currentDate().year();
    // Padded to two digits, so that a year such as 2005 gives "05" and not "5".
    const QString yy = QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    // Uses the default settings, whose pivot has to move with the clock for the current year to
    // read back as itself.
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/") + yy).date().year(), year);
}

} // namespace
