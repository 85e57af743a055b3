// Numbers as the screens show them and read them back.
#include "core/format.h"
#include "core/variant.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sup;

namespace {

struct FloatCase
{
    // In a pattern "," asks for grouping and "." marks the decimals; the text produced has them
    // the other way round, "." between thousands and "," before the decimals.
    const char *pattern;
    double value;
    const char *expected;
};

const FloatCase kFloatCases[] = {
    // prices
    {"#,##0.00000", 1234.567891, "1.234,56789"},
    {"#,##0.00000", 1234.567895, "1.234,56790"},   // half rounds up at the last digit
    {"#,##0.00000", -1234.567895, "-1.234,56790"}, // and away from zero when negative
    {"#,##0.00000", -1234567.5, "-1.234.567,50000"},
    {"#,##0.00000", 0.0, "0,00000"},
    {"#,##0.00000", 0.000005, "0,00001"},
    {"#,##0.00000", 0.0000049, "0,00000"},
    {"#,##0.00000", -0.0000049, "0,00000"},     // rounds to zero: no sign
    {"#,##0.00000", 999.999995, "1.000,00000"}, // the carry grows a group
    {"#0.00000", 1234.5, "1234,50000"},
    {"#0.00000", 0.12345, "0,12345"},
    // quantities
    {"#0.000", 2.0005, "2,001"},
    {"#0.000", -2.0005, "-2,001"},
    {"#0.000", 0.5, "0,500"},
    {"#0.000", 0.0, "0,000"},
    {"#,##0.000", 1000.0, "1.000,000"},
    {"#,##0.000", 123456789.0004, "123.456.789,000"},
    {"#,##0.00", 1.005, "1,01"}, // decimal intent, not the binary 1.00499...
    {"#,##0.00", 2.675, "2,68"},
    {"#,##0.00", -0.125, "-0,13"},
    {"#,##0.00", 0.994, "0,99"},
    {"#,##0.00", 999999.995, "1.000.000,00"},
    {"#,##0.00", 1e15, "1.000.000.000.000.000,00"},
    {"#,##0.00", 12.0, "12,00"},
    // discounts: "%" is a plain character, the value is not scaled
    {"#0.00 %", 12.345, "12,35 %"},
    {"#0.00 %", 0.0, "0,00 %"},
    {"#0.00 %", -3.5, "-3,50 %"},
    {"#0.00 %", 100.0, "100,00 %"},
    {"#0.00 %", 0.005, "0,01 %"},
    // other forms of the notation
    {"#0", 2.5, "3"},
    {"#0", -2.5, "-3"},
    {"#0", 0.4, "0"},
    {"0.0#", 1.5, "1,5"},
    {"0.0#", 1.256, "1,26"},
    {"000", 7.0, "007"},
    {"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"},
    {"#,##0.00;(#,##0.00);zero", -5.0, "(5,00)"},
    {"#,##0.00;(#,##0.00);zero", 0.001, "zero"},
    {"#,##0.00;;zero", -5.0, "-5,00"},
    // optional decimals only
    {"#,##0.###", 40.0, "40"},
    {"#,##0.###", 1234.5, "1.234,5"},
    {"#,##0.###", 0.0625, "0,063"},
};

TEST(FormatFloat, PatternsOfTheSystem)
{
    for (const auto &c : kFloatCases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected)
            << c.pattern << " " << c.value;
}

TEST(FormatFloat, EmptyPatternAndNonFiniteUseTheGeneralFormat)
{
    EXPECT_EQ(FormatFloat(QString(), 1.5), QStringLiteral("1,5"));
    // A value with no digits to lay out ignores the pattern, and an infinity keeps its sign.
    EXPECT_EQ(FormatFloat(QStringLiteral("#0.00"), std::nan("")), QStringLiteral("NAN"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#0.00"), -INFINITY), QStringLiteral("-INF"));
}

// The general format keeps at most 15 significant digits and drops trailing zeros, which hides
// binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 and shows as "0,3". Thousands are not
// grouped, and very large or small values switch to an exponent written without a plus sign.
TEST(FloatToStr, GeneralFormat)
{
    const struct
    {
        double value;
        const char *expected;
    } cases[] = {
        {0.0, "0"},
        {1.5, "1,5"},
        {-0.25, "-0,25"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {1234567.125, "1234567,125"},
        {123456789012345.0, "123456789012345"},
        {1.5e20, "1,5E20"},
        {-1.5e-20, "-1,5E-20"},
        {100.0, "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value).toStdString(), c.expected) << c.value;
}

// The formatted reader accepts thousands separators, surrounding blanks and a trailing "%", which
// does not divide by 100. In the round trip five decimals are kept, so the error is at most half a
// unit of the last one, 5e-6: 1234.567891 comes back as 1234.56789, off by 0.000001.
TEST(ParseFloat, FormattedTextReadsBack)
{
    EXPECT_DOUBLE_EQ(FormattedToFloat(QStringLiteral("1.234,56789")), 1234.56789);
    EXPECT_DOUBLE_EQ(FormattedToFloat(QStringLiteral("-1.234.567,5")), -1234567.5);
    EXPECT_DOUBLE_EQ(FormattedToFloat(QStringLiteral("12,35 %")), 12.35);
    EXPECT_DOUBLE_EQ(FormattedToFloat(QStringLiteral(" 0,00000 ")), 0.0);
    // What the equalization writes it reads back to the shown precision.
    for (double v : {0.0, 0.1, 1234.567891, -98765.4321, 1e9 + 0.5})
        EXPECT_NEAR(FormattedToFloat(FormatFloat(QStringLiteral("#,##0.00000"), v)), v, 5e-6) << v;
}

TEST(ParseFloat, PlainNumbers)
{
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("-1234,5")), -1234.5);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5E3")), 1500.0);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(",5")), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("+7")), 7.0);
}

TEST(ParseFloat, BadTextRaisesOrReturnsFalse)
{
    // "1.5": the "." is a thousands separator here, so plain parsing refuses it.
    for (const char *bad : {"", "  ", "abc", "1,2,3", "1.5", "--1", "1e999", "1,5x", "%"}) {
        const QString text = QString::fromUtf8(bad);
        // A marker value: a failed parse must leave the caller's variable untouched.
        double out = 42.0;
        EXPECT_FALSE(TryStrToFloat(text, out)) << bad;
        EXPECT_EQ(out, 42.0) << bad;
        // Caught by hand instead of with EXPECT_THROW because the message is checked too; it has
        // to quote the text as given, blanks included. "1e999" is refused because it exceeds the
        // range of a double.
        try {
            StrToFloat(text);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const ConversionError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("'%1' não é um número válido.").arg(text));
        }
    }
    double out = 0;
    EXPECT_FALSE(TryFormattedToFloat(QStringLiteral("1.2a"), out));
    // FormatFloat can write a quoted prefix such as "R$ ", but the reader refuses it, so text from
    // such a pattern does not read back.
    EXPECT_THROW(FormattedToFloat(QStringLiteral("R$ 5,00")), ConversionError);
}

} // namespace
