// SendMail through a real sendmail-compatible program (msmtp) to a real SMTP server on loopback,
// and Uncripto against the server's own sealing of stored secrets.
#include "framework/mailservices.h"
#include "store/secrets.h"
#include "support/smtpsink.h"

#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sup;

namespace {

// Drives SendMail with a command line that starts msmtp, which logs in to a local SMTP sink, and
// then inspects what the sink received. The command lives in shared settings: use() installs it
// before a send and TearDown clears it. Messages pile up in the sink for the length of one test.
// The Uncripto test needs no mail: it seals a text with SecretBox, hands the same key to
// setCompanyKey and checks which values open.
const QString kUser = QStringLiteral("estacao@compras.test");
// The same pair goes to the sink and into the msmtp configuration, so the login succeeds only
// while both use these constants.
const QString kPassword = QStringLiteral("senha-da-estacao");

// An msmtp configuration for the server at port (no TLS: the sink is on this machine).
QString msmtpCommand(const QTemporaryDir &dir, int port)
{
    // The port is part of the name so that one test can hold configurations for two servers
    // without overwriting either.
    const QString rc = dir.filePath(QStringLiteral("msmtprc-%1").arg(port));
    QFile f(rc);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("defaults\ntls off\ntimeout 10\naccount sink\nhost 127.0.0.1\nport %1\nauth login\n"
                       "user %2\npassword %3\nfrom %2\naccount default : sink\n")
            .arg(port)
            .arg(kUser, kPassword)
            .toUtf8());
    // Closing writes out the buffered text before msmtp opens the file.
    f.close();
    // msmtp refuses a configuration that holds a password if others than its owner can access it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // With -t, msmtp takes the recipients from the message's own headers.
    return QStringLiteral("/usr/bin/msmtp -C %1 -t").arg(rc);
}

class SendMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, so a machine without the program reports
        // no failure.
        if (!QFile::exists(QStringLiteral("/usr/bin/msmtp")))
            GTEST_SKIP() << "msmtp is not installed (scripts/bootstrap installs it)";
        sink = std::make_unique<test::SmtpSink>(test::SmtpSink::Options{kUser, kPassword, {}, {}});
        if (!sink->ok())
            GTEST_SKIP() << sink->why().toStdString();
    }
    // The settings outlive the fixture, so they are reset to keep this test's command from being
    // used by another.
    void TearDown() override { setSendMailSettings({}); }

    void use(const QString &command)
    {
        SendMailSettings s;
        s.command = command;
        // Longer than the 10 seconds set in the msmtp configuration, which leaves msmtp time to
        // give up and report by itself.
        s.timeoutMs = 20000;
        setSendMailSettings(s);
    }

    // Holds the msmtp configurations, which must exist for as long as the commands are run.
    QTemporaryDir dir;
    std::unique_ptr<test::SmtpSink> sink;
};

TEST_F(SendMailTest, HandsTheMessageToTheMailSystem)
{
    use(msmtpCommand(dir, sink->port()));
    // The recipient is a name followed by comma-separated addresses in angle brackets; the copy
    // list is bare addresses separated by semicolons.
    const unsigned code = SendMail(QStringLiteral("Pedido de Coleta - Nova Data de Expiração"),
                                   QStringLiteral("Sr. Fornecedor,\r\n favor alterar\r\nNúmero:  00000010"),
                                   QStringLiteral("Alfa<a@fornecedor.test,b@fornecedor.test>"),
                                   QStringLiteral("c@fornecedor.test;d@fornecedor.test"), QString(),
                                   QString(), QStringLiteral(";"), 1u << 2);
    EXPECT_EQ(code, 0u);
    const QList<QJsonObject> got = sink->messages();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject m = got.at(0);
    EXPECT_EQ(m.value("to").toVariant().toStringList(),
              QStringList({"a@fornecedor.test", "b@fornecedor.test"}));
    EXPECT_EQ(m.value("cc").toVariant().toStringList(),
              QStringList({"c@fornecedor.test", "d@fornecedor.test"}));
    // These are the envelope recipients, the addresses actually delivered to: two from To and two
    // from Cc.
    EXPECT_EQ(m.value("rcpt_tos").toVariant().toStringList().size(), 4);
    EXPECT_EQ(m.value("subject").toString(), QStringLiteral("Pedido de Coleta - Nova Data de Expiração"));
    EXPECT_EQ(m.value("login").toString(), kUser);
    // The mail system wrote the sender it is configured with.
    EXPECT_TRUE(m.value("from").toString().contains(kUser)) << m.value("from").toString().toStdString();
    // Splitting at the line feed may leave a carriage return at the end of a line, which trimmed()
    // removes below. The double space inside "Número:  00000010" is not touched and must survive.
    const QStringList lines = m.value("body").toString().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("Sr. Fornecedor,"));
    EXPECT_EQ(lines.at(2).trimmed(), QStringLiteral("Número:  00000010"));
}

// The supplier's trade name goes into the To header beside each address, quoted or encoded as it
// needs, so that a mail reader shows it and the addresses stay the ones given.
TEST_F(SendMailTest, ToHeaderCarriesTheTradeName)
{
    use(msmtpCommand(dir, sink->port()));
    const struct
    {
        const char *recipient; // as the senders build it
        QString name;          // as a mail reader shows it
        QStringList to;
        const char *header; // in the raw To header; empty: not checked
    } cases[] = {
        {"Alfa Distribuidora<a@f.test,b@f.test>",
         QStringLiteral("Alfa Distribuidora"),
         {"a@f.test", "b@f.test"},
         "To: Alfa Distribuidora <a@f.test>,\r\n Alfa Distribuidora <b@f.test>\r\n"},
        {"Campo Verde, \"Matriz\" & Cia.<c@f.test>",
         QStringLiteral("Campo Verde, \"Matriz\" & Cia."),
         {"c@f.test"},
         "To: \"Campo Verde, \\\"Matriz\\\" & Cia.\" <c@f.test>\r\n"},
        {"Laticínios São José<d@f.test>", QStringLiteral("Laticínios São José"), {"d@f.test"}, ""},
        {"<e@f.test>", QString(), {"e@f.test"}, "To: e@f.test\r\n"},
    };
    // The sink keeps earlier messages, so message n belongs to case n and the count must grow by
    // exactly one per send.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recipient);
        ASSERT_EQ(SendMail(QStringLiteral("Assunto"), QStringLiteral("Corpo"), QString::fromUtf8(c.recipient),
                           QString(), QString(), QString(), QStringLiteral(";"), 1u << 2),
                  0u);
        const QList<QJsonObject> got = sink->messages();
        ASSERT_EQ(got.size(), n + 1);
        const QJsonObject m = got.at(n);
        EXPECT_EQ(m.value("to").toVariant().toStringList(), c.to);
        // The name is repeated for each address: two addresses for "Alfa Distribuidora" must give
        // that name twice.
        QStringList names;
        for (int i = 0; i < c.to.size(); ++i)
            names << c.name;
        EXPECT_EQ(m.value("to_names").toVariant().toStringList(), names);
        EXPECT_TRUE(m.value("defects").toArray().isEmpty());
        // The accented name is checked only in its decoded form, which leaves open how the header
        // encodes it.
        if (*c.header) {
            const QByteArray raw = sink->raw(n);
            // On failure only the part before the first blank line is printed, that is, the
            // headers.
            EXPECT_TRUE(raw.contains(c.header)) << raw.left(raw.indexOf("\r\n\r\n")).toStdString();
        }
        ++n;
    }
}

TEST_F(SendMailTest, FailuresBecomeTheirResultCodes)
{
    // Listening without a port number lets the system pick a free one. Once it is closed again, a
    // connection to that port finds nobody.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int nobody = closed.serverPort();
    closed.close();
    struct Case
    {
        const char *name;
        QString command;
        QString recipient;
        unsigned code;
    };
    // This configuration works, so the cases that use it can fail only because of their recipient.
    const QString ok = msmtpCommand(dir, sink->port());
    // Code 2 stands for a program that is missing, fails or cannot reach the server; code 14 for a
    // recipient that is absent, malformed or refused.
    const QList<Case> cases = {
        {"program missing", QStringLiteral("/nonexistent/sendmail -t -i"), QStringLiteral("Alfa<a@f.test>"),
         2},
        {"program failing", QStringLiteral("/bin/false"), QStringLiteral("Alfa<a@f.test>"), 2},
        {"nobody listening", msmtpCommand(dir, nobody), QStringLiteral("Alfa<a@f.test>"), 2},
        {"no address", ok, QStringLiteral("Alfa<>"), 14},
        {"an address that is none", ok, QStringLiteral("Alfa<a b@f.test>"), 14},
        {"a recipient the server refuses", ok, QStringLiteral("Alfa<recusado@f.test>"), 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        use(c.command);
        EXPECT_EQ(SendMail(QStringLiteral("Assunto"), QStringLiteral("Corpo"), c.recipient, QString(),
                           QString(), QString(), QStringLiteral(";"), 1u << 2),
                  c.code);
    }
    // The sink is checked once after all cases: none of them may have delivered anything, the
    // refused recipient included.
    EXPECT_TRUE(sink->messages().isEmpty());
}

TEST(Uncripto, OpensWhatTheServerSealedAndRefusesEverythingElse)
{
    const QByteArray key = store::SecretBox::generateKey();
    const store::SecretBox box(key);
    const QString sealed = box.seal(QStringLiteral("senha-ção-1"));
    // The key is passed as hexadecimal text, while SecretBox takes the raw bytes.
    setCompanyKey(QString::fromLatin1(key.toHex()));
    EXPECT_EQ(Uncripto(sealed, CriptoSenhaEmail), QStringLiteral("senha-ção-1"));

    QString damaged = sealed;
    // "A" becomes "B" and anything else becomes "A", so the character is sure to change whatever
    // the sealing produced.
    damaged[damaged.size() - 3] =
        damaged.at(damaged.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const store::SecretBox other(store::SecretBox::generateKey());
    struct Case
    {
        const char *name;
        QString value;
        int mode;
    };
    const QList<Case> cases = {
        {"damaged", damaged, CriptoSenhaEmail},
        {"sealed under another key", other.seal(QStringLiteral("x")), CriptoSenhaEmail},
        {"not sealed", QStringLiteral("senha-em-claro"), CriptoSenhaEmail},
        {"cut short", sealed.left(10), CriptoSenhaEmail},
        {"unknown mode", sealed, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QString out = Uncripto(c.value, c.mode);
            // Reports only the length, so that an opened secret does not end up in the test log.
            ADD_FAILURE() << "gave a value of " << out.size() << " characters";
        } catch (const CriptoError &e) {
            // The error text must not repeat the value it refused, which matters for the case that
            // passes a password in clear.
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("senha-em-claro")));
        }
    }
    // Two hexadecimal digits make a single byte, which is too short for a key.
    EXPECT_THROW(setCompanyKey(QStringLiteral("12")), CriptoError);
    clearCompanyKey();
    // The same sealed text opened at the start of the test, so the refusal comes from the cleared
    // key alone.
    EXPECT_THROW(Uncripto(sealed, CriptoSenhaEmail), CriptoError);
}

} // namespace
