// The portal's templates, its pt-BR numbers and the suppliers' logins in the store.
#include "portal/decimal.h"
#include "portal/template.h"
#include "store/store.h"

#include "db/sql.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sup;
using namespace sup::portal;

namespace {

// Templates from a folder of the test's own.
class TemplateTest : public ::testing::Test
{
protected:
    // ASSERT_TRUE returns only from this helper, so after a failed open the calling test still
    // goes on to render. The QFile closes when the helper returns, which flushes the text before a
    // Templates reads it.
    void write(const QString &name, const QByteArray &text)
    {
        QFile f(dir.filePath(name + QStringLiteral(".html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // GoogleTest builds a new fixture for each test, so a template written by one test is not
    // there in the next.
    QTemporaryDir dir;
};

TEST_F(TemplateTest, EveryValueIsEscaped)
{
    write(QStringLiteral("p"), "<a title=\"{{t}}\">{{t}}</a>{{#rows}}[{{t}}|{{n}}]{{/rows}}");
    Templates t(dir.path());
    View v;
    v.set("t", "<b>\"x\" & 'y'</b>");
    // The first row sets only n, so its {{t}} falls back to the outer view's value; the second
    // row's own t hides the outer one and gives [own|2]. Values found either way are escaped,
    // inside the attribute as well as in text.
    v.list("rows", {View().set("n", "<i>"), View().set("n", "2").set("t", "own")});
    EXPECT_EQ(t.render(QStringLiteral("p"), v),
              QStringLiteral("<a title=\"&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;\">"
                             "&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;</a>"
                             "[&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;|&lt;i&gt;][own|2]"));
}

TEST_F(TemplateTest, SectionsConditionsAndIncludes)
{
    write(QStringLiteral("head"), "<h>{{title}}</h>");
    write(QStringLiteral("p"),
          "{{>head}}{{#on}}on{{/on}}{{^on}}off{{/on}}{{#text}}T{{/text}}{{^rows}}none{{/rows}}");
    Templates t(dir.path());
    // The flag opens {{#on}}, a non-empty text opens {{#text}}, and rows, never set, counts as
    // empty and opens {{^rows}}: on, T, none.
    EXPECT_EQ(t.render(QStringLiteral("p"), View().set("title", "a<").flag("on", true).set("text", "x")),
              QStringLiteral("<h>a&lt;</h>onTnone"));
    // A list with one empty View still counts as having rows, so "none" is not printed. The unset
    // title renders as nothing and the unset flag as off, without an error.
    EXPECT_EQ(t.render(QStringLiteral("p"), View().list("rows", {View()})), QStringLiteral("<h></h>off"));
}

TEST_F(TemplateTest, MalformedTemplatesAreRefused)
{
    // The last two are Mustache's forms for unescaped output; refusing them leaves a template no
    // way to switch escaping off by those tags.
    const char *bad[] = {"{{#a}}never closed", "{{/a}}",      "{{#a}}{{/b}}", "{{unclosed", "{{}}",
                         "{{&raw}}",           "{{{triple}}}"};
    int i = 0;
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        // Each case gets its own file name and its own Templates, so no result can come from text
        // loaded for an earlier case.
        const QString name = QStringLiteral("b%1").arg(i++);
        write(name, text);
        Templates t(dir.path());
        EXPECT_THROW(t.render(name, View()), TemplateError);
    }
    Templates t(dir.path());
    EXPECT_THROW(t.render(QStringLiteral("missing"), View()), TemplateError);
    // A template that includes itself has to end in TemplateError instead of recursing until the
    // stack runs out.
    write(QStringLiteral("loop"), "{{>loop}}");
    EXPECT_THROW(t.render(QStringLiteral("loop"), View()), TemplateError);
}

TEST(Decimal, PtBrInput)
{
    // At most 10 digits before the comma and 5 after: 9999999999,99999 just fits, while
    // 12345678901 has 11 digits and 1,123456 has six decimals.
    const DecimalRule price{10, 5, QStringLiteral("Preço unitário")};
    // A dot only groups thousands: 1.234.567,1 passes, but 1.23 has a short group and 1234.567 a
    // first group of four digits. Spaces around the number are dropped, one inside it is refused.
    struct Case
    {
        const char *text;
        bool ok;
        double value;
    } cases[] = {{"1.234,56789", true, 1234.56789},
                 {"1234,5", true, 1234.5},
                 {"0,00001", true, 0.00001},
                 {" 12 ", true, 12},
                 {"1.234.567,1", true, 1234567.1},
                 {"9999999999,99999", true, 9999999999.99999},
                 {"1,2,3", false, 0},
                 {"1.23", false, 0},
                 {"12.3456", false, 0},
                 {"1234.567", false, 0},
                 {"1,", false, 0},
                 {",5", false, 0},
                 {"-1", false, 0},
                 {"1e5", false, 0},
                 {"12345678901", false, 0},
                 {"1,123456", false, 0},
                 {"abc", false, 0},
                 {"1 234", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const DecimalInput r = parseDecimal(QString::fromUtf8(c.text), price);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        // Refused text is not reported as empty, so a caller can tell a wrong entry from a blank
        // one.
        EXPECT_FALSE(r.empty);
        if (c.ok)
            EXPECT_DOUBLE_EQ(r.value, c.value);
        else
            EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_TRUE(parseDecimal(QStringLiteral("  "), price).empty);
    EXPECT_EQ(formatDecimal(1234.56789, 5), QStringLiteral("1.234,56789"));
    // formatDecimal pads to the places asked for, whereas formatQuantity below drops trailing
    // zeros and the comma with them: 430 stays "430".
    EXPECT_EQ(formatDecimal(0.5, 5), QStringLiteral("0,50000"));
    const std::pair<double, const char *> quantities[] = {{40, "40"}, {430, "430"},     {1234.5, "1.234,5"},
                                                          {0, "0"},   {0.125, "0,125"}, {1e6, "1.000.000"}};
    for (const auto &[q, text] : quantities)
        EXPECT_EQ(formatQuantity(q), QString::fromUtf8(text)) << q;
}

TEST(SupplierLogin, CreatedCheckedAndGuarded)
{
    QTemporaryDir dir;
    auto st = store::Store::open(store::StoreSettings::from(dir.filePath(QStringLiteral("s.db")), {}));
    // EXPECT_THROW catches the three refusals inside the lambda, so the transaction goes on and
    // F1's login is still stored at its end.
    st->inTransaction([](QSqlDatabase &db) {
        execDirect(
            db, QStringLiteral("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NMFANTFORN, NMRAZSOCFORN) "
                               "VALUES ('F1', 'J', 'ALFA', 'ALFA'), ('F2', 'J', 'BETA', 'BETA')"));
        store::setSupplierLogin(db, QStringLiteral("F1"), QStringLiteral("alfa"), QStringLiteral("senha-1"));
        // F9 has no row in FORNECEDOR. The next two calls use F2, which has one, so they fail for
        // the login itself: first taken by F1, then blank.
        EXPECT_THROW(
            store::setSupplierLogin(db, QStringLiteral("F9"), QStringLiteral("x"), QStringLiteral("s")),
            DbError);
        EXPECT_THROW(
            store::setSupplierLogin(db, QStringLiteral("F2"), QStringLiteral("alfa"), QStringLiteral("s")),
            DbError);
        EXPECT_THROW(
            store::setSupplierLogin(db, QStringLiteral("F2"), QStringLiteral(" "), QStringLiteral("s")),
            DbError);
        // No WHERE is needed, as the refused calls should have left F1's row as the only one.
        const QString hash = scalar(db, QStringLiteral("SELECT DSSENHAHASH FROM FORNACESSO")).toString();
        EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    });
    const store::SupplierLogin l = st->inTransaction(
        [](QSqlDatabase &db) { return store::readSupplierLogin(db, QStringLiteral("alfa")); });
    // The check answers with the supplier's code on success and an empty string on refusal.
    EXPECT_EQ(store::checkSupplierPassword(l, QStringLiteral("senha-1")), QStringLiteral("F1"));
    EXPECT_TRUE(store::checkSupplierPassword(l, QStringLiteral("senha-2")).isEmpty());
    // An empty SupplierLogin must fail even with a password that is right for F1, since the last
    // check shows that an unknown login reads back without a supplier code.
    EXPECT_TRUE(store::checkSupplierPassword(store::SupplierLogin{}, QStringLiteral("senha-1")).isEmpty());
    // A new password for the same supplier replaces the old one; a blocked login lets nobody in.
    st->inTransaction([](QSqlDatabase &db) {
        store::setSupplierLogin(db, QStringLiteral("F1"), QStringLiteral("alfa2"), QStringLiteral("senha-3"));
        // The password is still the right one, so the refusal below can only come from IDATIVO.
        execDirect(db, QStringLiteral("UPDATE FORNACESSO SET IDATIVO = 'N'"));
    });
    const store::SupplierLogin blocked = st->inTransaction(
        [](QSqlDatabase &db) { return store::readSupplierLogin(db, QStringLiteral("alfa2")); });
    EXPECT_TRUE(store::checkSupplierPassword(blocked, QStringLiteral("senha-3")).isEmpty());
    // The login name was replaced along with the password, so "alfa" no longer finds F1.
    EXPECT_TRUE(st->inTransaction([](QSqlDatabase &db) {
                      return store::readSupplierLogin(db, QStringLiteral("alfa"));
                  }).cdForneced.isEmpty());
}

} // namespace
