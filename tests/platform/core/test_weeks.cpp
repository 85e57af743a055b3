// Week numbers of the validity filters, checked against a count of Wednesdays: a week belongs
// to the year that holds its Wednesday, and the stray days at either end of the year join the
// nearest week of the year.
#include "core/weeks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

using namespace sup;

namespace {

constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2035;

int wednesdaysIn(int year)
{
    int n = 0;
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
        n += d.dayOfWeek() == Qt::Wednesday;
    return n;
}

TEST(Weeks, EveryDayLiesInsideItsWeek)
{
    std::map<int, int> weeksOf;
    for (int y = kFirstYear - 1; y <= kLastYear + 1; ++y)
        weeksOf[y] = wednesdaysIn(y);

    for (QDate d(kFirstYear, 1, 1); d.year() <= kLastYear; d = d.addDays(1)) {
        const DateTime day = DateTime::fromQDate(d);
        const int y = d.year();
        const int week = NumeroSemana(day);

        // Independent number: the Wednesday of d's Sunday-to-Saturday week, counted among the
        // Wednesdays of the year, kept within 1 .. the year's weeks.
        const QDate wed = d.addDays(3 - d.dayOfWeek() % 7);
        int expected = 0;
        if (wed.year() < y)
            expected = 1;
        else if (wed.year() > y)
            expected = weeksOf[y];
        else
            for (QDate w = wed; w.year() == y; w = w.addDays(-7))
                ++expected;
        ASSERT_EQ(week, expected) << d.toString(Qt::ISODate).toStdString();
        ASSERT_GE(week, 1);
        ASSERT_LE(week, 53);

        const DateTime first = DataSemana(week, QStringLiteral("I"), y);
        const DateTime last = DataSemana(week, QStringLiteral("F"), y);
        ASSERT_LE(first, day) << d.toString(Qt::ISODate).toStdString();
        ASSERT_LE(day, last) << d.toString(Qt::ISODate).toStdString();
        // Weeks follow one another with no gap inside the year.
        if (week > 1) {
            ASSERT_EQ(DataSemana(week - 1, QStringLiteral("F"), y).addDays(1), first);
        }
    }
}

TEST(Weeks, YearsWhoseLastDayIsInWeek52)
{
    std::set<int> in52, in53;
    for (int y = kFirstYear; y <= kLastYear; ++y) {
        const int last = NumeroSemana(DateTime::fromDate(y, 12, 31));
        EXPECT_EQ(last, wednesdaysIn(y)) << y;
        EXPECT_EQ(SemanasNoAno(y), last) << y;
        (last == 52 ? in52 : in53).insert(y);
        // The year opens and closes with its first and last weeks.
        EXPECT_EQ(DataSemana(1, QStringLiteral("I"), y), DateTime::fromDate(y, 1, 1));
        EXPECT_EQ(DataSemana(last, QStringLiteral("F"), y), DateTime::fromDate(y, 12, 31));
    }
    // Common years that start on a Wednesday, leap years that start on a Tuesday or Wednesday.
    EXPECT_EQ(in53, (std::set<int>{2003, 2008, 2014, 2020, 2025, 2031}));
    EXPECT_EQ(in52.size() + in53.size(), static_cast<size_t>(kLastYear - kFirstYear + 1));
}

TEST(Weeks, SpinValuesOutsideTheYear)
{
    // 2026 has 52 weeks: week 53 is its last week, week 0 its first.
    EXPECT_EQ(DataSemana(53, QStringLiteral("F"), 2026), DateTime::fromDate(2026, 12, 31));
    EXPECT_EQ(DataSemana(53, QStringLiteral("I"), 2026), DataSemana(52, QStringLiteral("I"), 2026));
    EXPECT_EQ(DataSemana(0, QStringLiteral("i"), 2026), DateTime::fromDate(2026, 1, 1));
    // 1 January 2026 is a Thursday: its partial week joins week 1, which ends on Saturday 10.
    EXPECT_EQ(DataSemana(1, QStringLiteral("f"), 2026), DateTime::fromDate(2026, 1, 10));
    EXPECT_THROW(DataSemana(1, QStringLiteral("X"), 2026), std::invalid_argument);
}

TEST(Weeks, WeekdayNames)
{
    const char *names[] = {"Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
                           "Quinta-feira", "Sexta-feira",   "Sábado"};
    // 13/12/2026 is a Sunday.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(NomeSemana(DateTime::fromDate(2026, 12, 13 + i)), QString::fromUtf8(names[i]));
    EXPECT_EQ(NomeSemana(DateTime::fromDate(2026, 12, 14)).left(3), QStringLiteral("Seg"));
    EXPECT_EQ(NomeSemana(DateTime::fromDate(2026, 12, 19)).left(3), QStringLiteral("Sáb"));
}

} // namespace
