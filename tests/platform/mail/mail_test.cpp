// The SMTP client against a real SMTP server on loopback: what a mail reader decodes of the sent
// message, the server's refusals, STARTTLS, and the ends of a conversation that has no server.
#include "mail/smtpclient.h"
#include "support/smtpsink.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sup::mail;
using sup::test::SmtpSink;

namespace {

// The same pair configures the test server and the client settings, so a login succeeds unless a
// case changes the client's side.
const QString kUser = QStringLiteral("comprador");
const QString kPassword = QStringLiteral("s3nh@-Forte!");

// Turns a JSON array of strings into a list, keeping its order and repeats. toArray() on a missing
// or non-array value gives an empty array, so an absent field shows up as a failed comparison and
// not as a crash.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

// Builds a valid message whose parts strain the encoding: a non-ASCII display name, a long
// accented subject, and two To, two Cc and one Bcc address, which makes five envelope recipients.
// It returns a new object on every call, so a case can change its copy without touching the next
// one.
MailMessage sampleMessage()
{
    MailMessage m;
    m.from = QStringLiteral("compras@central.com.br");
    m.fromName = QStringLiteral("Central de Compras – Matriz");
    m.to = {QStringLiteral("fornecedor1@exemplo.com.br"), QStringLiteral("vendas@fornecedor2.com")};
    m.cc = {QStringLiteral("gerente@central.com.br"), QStringLiteral("comprador.joao@central.com.br")};
    m.bcc = {QStringLiteral("arquivo@central.com.br")};
    m.subject = QStringLiteral("Pedido de coleta nº 12345 – preços e condições de pagamento revisados "
                               "para a semana 23 (ação promocional)");
    // SMTP ends the message data with a line holding a single dot, so a body line that begins with
    // a dot has to be escaped on the way and restored on arrival. The run of 300 characters
    // without a space tests how a long line is carried: it must come back unbroken.
    m.body = QStringLiteral("Prezado fornecedor,\n\nSolicitamos cotação dos itens abaixo até sexta-feira.\n"
                            ".Linha começando com ponto\n"
                            "Açúcar cristal 5 kg: R$ 21,90 — café torrado 500 g: R$ 14,75\n") +
             QString(300, QLatin1Char('x')) + QStringLiteral("\nAtenciosamente,\nCompras");
    return m;
}

// Settings that reach the given sink with the right login. TLS fields keep their defaults here;
// cases that need them set requireTls or caFile afterwards. The timeouts are only upper bounds,
// generous so that a slow machine does not fail the test.
SmtpSettings plainSettings(const SmtpSink &sink)
{
    SmtpSettings s;
    s.server = sink.server();
    s.user = kUser;
    s.password = kPassword;
    s.connectTimeoutMs = 5000;
    s.sendTimeoutMs = 20000;
    return s;
}

// What must never be in a result: the password, alone or in the base64 of the login.
void expectNoPassword(const SendResult &r)
{
    // AUTH LOGIN sends the password as the base64 of its UTF-8 bytes, so an echoed protocol line
    // would show this form and not the plain text. Searching for the plain text alone would miss
    // it.
    const QString b64 = QString::fromLatin1(kPassword.toUtf8().toBase64());
    for (const QString &text : {r.error, r.serverReply}) {
        EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
        EXPECT_FALSE(text.contains(b64)) << text.toStdString();
    }
}

// Checks a message as the reader decoded it against what was sent.
void expectReceived(const QJsonObject &got, const QByteArray &raw, const MailMessage &sent,
                    const SendResult &r)
{
    EXPECT_EQ(got["mail_from"].toString(), sent.from);
    // The envelope is compared as an ordered list: To first, then Cc, then Bcc. A client that
    // sorted the recipients or dropped repeats could fail here even if everyone got the message.
    EXPECT_EQ(strings(got["rcpt_tos"]), sent.to + sent.cc + sent.bcc);
    EXPECT_EQ(strings(got["to"]), sent.to);
    EXPECT_EQ(strings(got["cc"]), sent.cc);
    // The Bcc address must be in the envelope, checked above, but must not appear in a header, or
    // the other recipients would see it.
    EXPECT_FALSE(got["bcc_header"].toBool());
    // Both sides go through toStdString() so that a mismatch is printed as readable UTF-8 text.
    // The same is done for the body.
    EXPECT_EQ(got["subject"].toString().toStdString(), sent.subject.toStdString());
    EXPECT_EQ(got["from"].toString(), sent.fromName + " <" + sent.from + ">");
    EXPECT_EQ(got["body"].toString().toStdString(), sent.body.toStdString());
    EXPECT_EQ(got["content_type"].toString(), "text/plain");
    EXPECT_EQ(got["charset"].toString(), "utf-8");
    EXPECT_EQ(got["message_id"].toString(), r.messageId);
    // The domain expected in the message id is the sample sender's domain. A case that sends from
    // another domain could not use this check as it stands.
    EXPECT_TRUE(r.messageId.startsWith('<') && r.messageId.endsWith("@central.com.br>"))
        << r.messageId.toStdString();
    EXPECT_TRUE(got["date_valid"].toBool()) << got["date"].toString().toStdString();
    EXPECT_TRUE(got["defects"].toArray().isEmpty());
    // The wire form: CRLF line ends, no line beyond the limit of 998 characters.
    for (const QByteArray &line : raw.split('\n')) {
        // Splitting at LF leaves the CR at the end of each piece, so the limit of 998 characters
        // becomes 999 here.
        EXPECT_LE(line.size(), 999);
        // A final line break leaves an empty piece after it, which has no CR to look for.
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        }
    }
}

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl.
bool makeCertificate(const QTemporaryDir &dir, QString *cert, QString *key)
{
    *cert = dir.filePath("cert.pem");
    *key = dir.filePath("key.pem");
    // Runs the openssl command line tool, which must be on the path. Its error output is forwarded
    // to the test's own, so a failure to make the certificate can be read there.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The key is written without a passphrase (-nodes), so nothing prompts for one. The
    // alternative names list the IP address as well as localhost, because a client that connects
    // by address checks the certificate against the IP entry, not the common name.
    p.start("openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
             "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", *key, "-out", *cert});
    // waitForFinished() is false when the program did not start or ran past 60 seconds. The exit
    // code means something only after a normal exit, hence the order of the checks.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A port on loopback that listens but never answers (the connection is taken, no greeting comes),
// or with listen false a port where nothing listens.
class LoopbackPort
{
public:
    // Gets a free port by binding and reading back the number the system chose, so no fixed port
    // can clash with another program.
    explicit LoopbackPort(bool listen)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the structure leaves the port at 0, which asks the system to pick one.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Nobody calls accept(), but the kernel completes the handshake for connections waiting in
        // the backlog. The client therefore gets connected and then waits for a greeting that does
        // not come.
        if (listen) {
            ::listen(m_fd, 4);
        } else {
            ::close(m_fd);
            // Marks the descriptor as closed, so the destructor does not close the same number
            // again when it may already belong to something else.
            m_fd = -1;
        }
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace

// Input checks of the client: first the parsing of server addresses by itself, then whole sends
// whose settings or message are invalid. The second half uses an address where a connection
// attempt would give another status, so InvalidInput shows that the check came first.
TEST(SmtpClient, ServerAddressesAndMessagesAreCheckedBeforeAnyConnection)
{
    struct ServerCase
    {
        const char *server;
        bool valid;
        const char *host;
        int port;
    };
    // The rows fix these rules: a missing port means 25, brackets around an IPv6 address are
    // removed from the host, and the port must lie in 1 to 65535, so 65535 passes while 0 and
    // 65536 do not. A scheme, a path, a line break or an empty text is refused.
    const ServerCase servers[] = {
        {"mail.central.com.br", true, "mail.central.com.br", 25},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"[::1]:587", true, "::1", 587},
        {"smtp-1.exemplo.com:65535", true, "smtp-1.exemplo.com", 65535},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"smtp://host", false, "", 0},
        {"host\r\nRCPT TO:<x@y>", false, "", 0},
        {"host/path", false, "", 0},
        {"[zz::1]:25", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto &c : servers) {
        SCOPED_TRACE(c.server);
        QString host;
        int port = 0;
        // Host and port are compared for valid rows only; what the function leaves in them after a
        // refusal is not fixed by this test.
        ASSERT_EQ(SmtpClient::parseServer(QString::fromUtf8(c.server), &host, &port), c.valid);
        if (c.valid) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }

    struct MessageCase
    {
        const char *name;
        std::function<void(MailMessage &, SmtpSettings &)> change;
        const char *error;
    };
    // Each change spoils one thing in an otherwise valid message. In the sender case the line
    // break inside the address comes out as one space in the error text, so the refused input
    // cannot split the message shown to the user.
    const MessageCase messages[] = {
        {"bad server", [](MailMessage &, SmtpSettings &s) { s.server = "mail server"; },
         "Servidor de e-mail inválido: mail server"},
        {"sender with a line break",
         [](MailMessage &m, SmtpSettings &) { m.from = "a@b.com\r\nBcc: x@y.com"; },
         "Endereço do remetente inválido: a@b.com Bcc: x@y.com"},
        {"no recipient",
         [](MailMessage &m, SmtpSettings &) {
             // The three lists are emptied together, so that no kind of recipient is left.
             m.to.clear();
             m.cc.clear();
             m.bcc.clear();
         },
         "Mensagem sem destinatário."},
        {"recipient with angle brackets",
         [](MailMessage &m, SmtpSettings &) { m.cc << "x@y.com> NOTIFY=NEVER"; },
         "Endereço de destinatário inválido: x@y.com> NOTIFY=NEVER"},
        {"recipient without a domain", [](MailMessage &m, SmtpSettings &) { m.bcc << "fornecedor@"; },
         "Endereço de destinatário inválido: fornecedor@"},
    };
    for (const auto &c : messages) {
        SCOPED_TRACE(c.name);
        MailMessage m = sampleMessage();
        SmtpSettings s;
        // A well-formed address, so the server setting passes unless the case replaces it.
        s.server = "127.0.0.1:1";
        c.change(m, s);
        const SendResult r = SmtpClient(s).send(m);
        EXPECT_EQ(r.status, SendStatus::InvalidInput);
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
        // Zero stands for no reply from a server, as no conversation took place.
        EXPECT_EQ(r.replyCode, 0);
    }
}

// Runs the cases against one sink that offers login but no STARTTLS, and compares the status, the
// server's reply and the user's text. A refusal must also leave the sink without a new message.
TEST(SmtpClient, SendsAndReportsTheServersRefusals)
{
    // The last two fields are the certificate and key; left empty, the server has no TLS to offer.
    SmtpSink sink({kUser, kPassword, {}, {}});
    ASSERT_TRUE(sink.ok()) << sink.why().toStdString();

    struct Case
    {
        const char *name;
        std::function<void(MailMessage &, SmtpSettings &)> change;
        SendStatus status;
        int replyCode;
        const char *replyHas;
        const char *errorHas;
    };
    // The refused recipient stands beside five good ones, and still nothing may be delivered: one
    // refusal stops the whole message. When encryption is required but missing, the result carries
    // the last reply read, the 250 answer with the server's capabilities, which is why a success
    // code goes with a failure status and the text is searched for AUTH.
    const Case cases[] = {
        {"sent with login", [](MailMessage &, SmtpSettings &) {}, SendStatus::Sent, 250, "Mensagem aceita",
         ""},
        {"refused recipient", [](MailMessage &m, SmtpSettings &) { m.to << "recusado.silva@exemplo.com.br"; },
         SendStatus::RecipientRefused, 550, "Caixa postal inexistente",
         "O servidor de e-mail recusou o destinatário recusado.silva@exemplo.com.br."},
        {"refused login", [](MailMessage &, SmtpSettings &s) { s.password = "senha-errada"; },
         SendStatus::LoginRefused, 535, "535", "O servidor de e-mail recusou o usuário ou a senha."},
        {"encryption required but not offered", [](MailMessage &, SmtpSettings &s) { s.requireTls = true; },
         SendStatus::TlsFailed, 250, "AUTH", "conexão segura (STARTTLS)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = sampleMessage();
        SmtpSettings s = plainSettings(sink);
        c.change(m, s);
        // The sink keeps its messages across the cases, so each case counts from what was there
        // before. The same number is the index of the new message's raw bytes.
        const qsizetype before = sink.messages().size();
        const SendResult r = SmtpClient(s).send(m);
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_EQ(r.replyCode, c.replyCode);
        EXPECT_TRUE(r.serverReply.contains(QString::fromUtf8(c.replyHas))) << r.serverReply.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.errorHas))) << r.error.toStdString();
        expectNoPassword(r);
        const QList<QJsonObject> got = sink.messages();
        if (c.status != SendStatus::Sent) {
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_EQ(got.size(), before);
            continue;
        }
        EXPECT_TRUE(r.error.isEmpty());
        ASSERT_EQ(got.size(), before + 1);
        expectReceived(got.last(), sink.raw(int(before)), m, r);
        EXPECT_EQ(got.last()["mechanism"].toString(), "LOGIN");
        EXPECT_EQ(got.last()["login"].toString(), kUser);
        EXPECT_FALSE(got.last()["tls"].toBool());
    }
}

// Covers TLS by crossing trust in the certificate with the requirement to use it. The first row
// shows that encryption is used when offered even if it is not required; the last shows that a
// failed certificate check ends the send and does not fall back to plain text.
TEST(SmtpClient, UsesStartTlsWhenOfferedAndTrustsOnlyTheGivenCertificates)
{
    QTemporaryDir dir;
    QString cert, key;
    ASSERT_TRUE(makeCertificate(dir, &cert, &key));
    // Passing a certificate and key is what makes this sink offer STARTTLS, unlike the one in the
    // refusals test.
    SmtpSink sink({kUser, kPassword, cert, key});
    ASSERT_TRUE(sink.ok()) << sink.why().toStdString();

    struct Case
    {
        const char *name;
        bool trustCertificate;
        bool requireTls;
        SendStatus status;
    };
    const Case cases[] = {
        {"offered and trusted", true, false, SendStatus::Sent},
        {"required and trusted", true, true, SendStatus::Sent},
        {"certificate not trusted", false, false, SendStatus::TlsFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = sampleMessage();
        SmtpSettings s = plainSettings(sink);
        s.requireTls = c.requireTls;
        // Without the test's certificate, the system's certificates, which do not sign it.
        s.caFile = c.trustCertificate ? cert : QString();
        const qsizetype before = sink.messages().size();
        const SendResult r = SmtpClient(s).send(m);
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        expectNoPassword(r);
        const QList<QJsonObject> got = sink.messages();
        if (c.status != SendStatus::Sent) {
            EXPECT_EQ(got.size(), before);
            EXPECT_TRUE(r.error.contains("STARTTLS")) << r.error.toStdString();
            continue;
        }
        ASSERT_EQ(got.size(), before + 1);
        expectReceived(got.last(), sink.raw(int(before)), m, r);
        // The flag comes from the server's side, so it shows how the message really arrived and
        // not what the client believes.
        EXPECT_TRUE(got.last()["tls"].toBool());
        EXPECT_EQ(got.last()["mechanism"].toString(), "LOGIN");
    }
}

// Both cases must end with a status within the time limits. A refused connection and a silent
// server are told apart, since the user has to act differently on each.
TEST(SmtpClient, EndsWithAResultWhenNoServerAnswers)
{
    struct Case
    {
        const char *name;
        bool listen;
        SendStatus status;
        const char *error;
    };
    const Case cases[] = {
        {"nothing listening", false, SendStatus::ConnectFailed,
         "Não foi possível conectar ao servidor de e-mail"},
        {"listening but silent", true, SendStatus::Timeout, "não respondeu no tempo limite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Lives until the end of the iteration, so the silent port stays open for the whole send.
        LoopbackPort port(c.listen);
        SmtpSettings s;
        s.server = QStringLiteral("127.0.0.1:%1").arg(port.port());
        s.user = kUser;
        s.password = kPassword;
        // Low limits keep the silent case short. There the connection itself succeeds, and what
        // runs out is the wait for the greeting.
        s.connectTimeoutMs = 1000;
        s.sendTimeoutMs = 1500;
        const SendResult r = SmtpClient(s).send(sampleMessage());
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
        // Neither case reads a line from a server, so there must be no reply text to report.
        EXPECT_TRUE(r.serverReply.isEmpty());
        expectNoPassword(r);
    }
}
