/*
 * Checks trimming, left padding, repetition and two-digit minutes against literal texts, including
 * blank, overlong and negative-count input. The last case chains the helpers on a typed time.
 */
#include "core/strings.h"

#include <gtest/gtest.h>

using namespace sup;

namespace {

TEST(Strings, Helpers)
{
    EXPECT_TRUE(EmptyString(QString()));
    EXPECT_TRUE(EmptyString(QStringLiteral(" \t ")));
    EXPECT_FALSE(EmptyString(QStringLiteral("  :  ")));
    EXPECT_EQ(AllTrim(QStringLiteral("  9 ")), QStringLiteral("9"));
    EXPECT_EQ(PadL(QStringLiteral("9"), 2, QLatin1Char('0')), QStringLiteral("09"));
    EXPECT_EQ(PadL(QStringLiteral("9"), 3), QStringLiteral("  9"));
    EXPECT_EQ(PadL(QStringLiteral("12345"), 3), QStringLiteral("345"));
    EXPECT_EQ(Replicate(QStringLiteral("Z"), 15), QStringLiteral("ZZZZZZZZZZZZZZZ"));
    EXPECT_EQ(Replicate(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(Replicate(QStringLiteral("ab"), -1), QString());
}

// Blanks are dropped, a short text gets zeros on the left and an overlong one loses its tail:
// "123" gives "12", whereas PadL keeps the tail.
TEST(Strings, AjustaBringsMinutesToTwoDigits)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {{"05", "05"}, {"5", "05"},  {" 5", "05"}, {"5 ", "05"},
                 {"", "00"},   {"  ", "00"}, {"123", "12"}};
    for (const auto &c : cases)
        EXPECT_EQ(Ajusta(QString::fromUtf8(c.in)).toStdString(), c.out) << '"' << c.in << '"';
    // The time of the expiry dialog: "9 :05" -> hours "09", minutes "05".
    const QString typed = QStringLiteral("9 :05");
    // The colon is at 2, so left(2) is "9 ", trimmed and padded to "09", and mid(3, 2) is "05".
    const qsizetype colon = typed.indexOf(QLatin1Char(':'));
    EXPECT_EQ(PadL(AllTrim(typed.left(colon)), 2, QLatin1Char('0')) + QLatin1Char(':') +
                  Ajusta(typed.mid(colon + 1, 2)),
              QStringLiteral("09:05"));
}

} // namespace
