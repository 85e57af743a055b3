// List arguments: how "_A_B_" runs are split, and the SQL pieces they become.
#include "rdm/dispatcher.h"
#include "rdm/lists.h"
#include "rdm/sessions.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace sup;
using namespace sup::rdm;

namespace {

// Values are trimmed and empty ones dropped, even a quoted empty one, so "__A___B__" gives A and
// B. The leading underscore is optional. Quotes count only where a value begins: there they
// protect an underscore ('A_1') and a doubled quote stands for one, while in "_F1' OR '1'='1" they
// are plain text.
TEST(Lists, Split)
{
    struct Row
    {
        const char *text;
        QStringList values;
    };
    const Row rows[] = {
        {"", {}},
        {"_", {}},
        {"_A", {"A"}},
        {"_A_B", {"A", "B"}},
        {"_A_B_", {"A", "B"}},
        {"A_B", {"A", "B"}},
        {"__A___B__", {"A", "B"}},
        {"_ A _ B ", {"A", "B"}},
        {"_'A_1'_\"B\"", {"A_1", "B"}},
        {"_'O''BRIEN'_X", {"O'BRIEN", "X"}},
        {"_ 'A' _B", {"A", "B"}},
        {"_''_A", {"A"}},
        {"_F1' OR '1'='1", {"F1' OR '1'='1"}},
        {"_001;DELETE FROM PEDCOLETA", {"001;DELETE FROM PEDCOLETA"}},
        {"_Ação_São", {"Ação", "São"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(splitList(QString::fromUtf8(r.text)), r.values);
    }
}

// A quote left open is refused, and so is text between a closing quote and the next underscore.
TEST(Lists, SplitRefusals)
{
    for (const char *bad : {"_'A", "_\"A_B", "_'A'B", "_'A'x_C"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(splitList(QString::fromUtf8(bad)), RuleError);
    }
    // The second argument is the most values allowed: with 2, three values throw and two pass.
    EXPECT_THROW(splitList(QStringLiteral("_A_B_C"), 2), RuleError);
    EXPECT_EQ(splitList(QStringLiteral("_A_B"), 2).size(), 2);
}

TEST(Lists, FlagsAndSqlPieces)
{
    EXPECT_TRUE(codeFilter(QStringLiteral("T"), QStringLiteral("_A")).all);
    EXPECT_TRUE(codeFilter(QStringLiteral(" t "), QStringLiteral("_A")).all);
    // A blank flag means the list decides, whereas T in either case and with spaces around it
    // makes the list irrelevant.
    const CodeFilter f = codeFilter(QStringLiteral(" "), QStringLiteral("_A_B"));
    EXPECT_FALSE(f.all);
    EXPECT_EQ(f.values, (QStringList{"A", "B"}));

    SqlBuilder b;
    // No filter must let rows through, but an empty IN list must match none. Neither binds a
    // parameter, which is why the next list starts at :P0.
    EXPECT_EQ(b.filter(QStringLiteral("X.C"), CodeFilter{}), "1 = 1");
    EXPECT_EQ(b.in(QStringLiteral("X.C"), {}), "1 = 0");
    const QString sql =
        b.in(QStringLiteral("X.C"), {QStringLiteral("a'); DROP TABLE T; --"), QStringLiteral("b")});
    EXPECT_EQ(sql, "X.C IN (:P0, :P1)");
    ASSERT_EQ(b.params().size(), 2);
    EXPECT_EQ(b.params().at(0).second.toString(), "a'); DROP TABLE T; --");
    // Numbering runs on within one builder: after :P0 and :P1 comes :P2.
    EXPECT_EQ(b.bind(5), ":P2");
}

// The rule of the failed-login counts (rdm/sessions.h), as the store's count applies it per key.
struct Counts
{
    ThrottleRule rule;
    // A reference to the test's own variable, so moving that variable moves the clock of these
    // counts.
    const qint64 &now;
    QHash<QString, ThrottleState> keys;
    bool locked(const QString &k) const { return keys.value(k).locked(rule, now); }
    void failed(const QString &k) { keys[k].fail(rule, now); }
    void succeeded(const QString &k) { keys.remove(k); }
};

TEST(LoginThrottle, LocksAfterRepeatedFailuresAndUnlocksLater)
{
    qint64 now = 1000;
    Counts t{{3, std::chrono::seconds(60), std::chrono::seconds(0)}, now, {}};
    t.failed(QStringLiteral("A"));
    t.failed(QStringLiteral("A"));
    EXPECT_FALSE(t.locked(QStringLiteral("A")));
    t.failed(QStringLiteral("A"));
    EXPECT_TRUE(t.locked(QStringLiteral("A")));
    EXPECT_FALSE(t.locked(QStringLiteral("B")));
    // The lock set at 1000 lasts 60 seconds, so at 1061 it is over.
    now += 61;
    EXPECT_FALSE(t.locked(QStringLiteral("A")));
    t.failed(QStringLiteral("A"));
    EXPECT_FALSE(t.locked(QStringLiteral("A"))) << "the count starts again after the lock";
    t.succeeded(QStringLiteral("A"));
    t.failed(QStringLiteral("A"));
    t.failed(QStringLiteral("A"));
    EXPECT_FALSE(t.locked(QStringLiteral("A")));
}

// With a window (the per-address count), failures further apart than it start anew; without
// one (the per-operator count), slow guessing still locks.
TEST(LoginThrottle, WindowForgetsOldFailures)
{
    qint64 now = 1000;
    Counts windowed{{3, std::chrono::seconds(60), std::chrono::seconds(60)}, now, {}};
    Counts plain{{3, std::chrono::seconds(60), std::chrono::seconds(0)}, now, {}};
    for (Counts *t : {&windowed, &plain}) {
        t->failed(QStringLiteral("A"));
        t->failed(QStringLiteral("A"));
    }
    // 61 seconds exceed the window of 60: the next failure is the first for windowed but the third
    // for plain.
    now += 61;
    for (Counts *t : {&windowed, &plain})
        t->failed(QStringLiteral("A"));
    EXPECT_FALSE(windowed.locked(QStringLiteral("A")));
    EXPECT_TRUE(plain.locked(QStringLiteral("A")));
    // Close together, the windowed one locks too.
    windowed.failed(QStringLiteral("A"));
    // With the late failure above, these two make three within the window.
    windowed.failed(QStringLiteral("A"));
    EXPECT_TRUE(windowed.locked(QStringLiteral("A")));
}

} // namespace
