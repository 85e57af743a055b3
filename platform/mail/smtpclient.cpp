/*
 * Sends a mail message through an SMTP server with libcurl and reports the outcome as a status,
 * the server's last reply and a Portuguese text for the user. send() checks settings and message
 * before it connects, composes the text and lets libcurl run the session. Meanwhile the debug
 * callback feeds commands and replies into a Conversation, and the read callback draws the message
 * from it. Afterwards classify() combines libcurl's code with the last command seen, and
 * describe() words the result.
 */
#include "mail/smtpclient.h"

#include <QRegularExpression>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace sup::mail {

namespace {

// libcurl's global setup has to precede its other use; call_once makes threads that send for the
// first time together wait until it is done.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the conversation is at, from the commands the client sent and the replies it read. Only
// the verbs of the commands are kept (the login's lines are never kept), and the address of the
// last RCPT, to name a refused recipient.
struct Conversation
{
    QByteArray incoming; // a reply line not yet complete
    // Lines of the reply being gathered, emptied when its last line arrives.
    QStringList replyLines;
    // The last complete reply before QUIT, its lines joined by line feeds; empty if the server
    // sent none.
    QString lastReply;
    // Last command recognised, other than QUIT; classify() uses it to tell which step was refused.
    QByteArray lastVerb;
    QString lastRecipient;
    bool quitting = false; // the reply to QUIT is not the one that tells what happened
    // Next byte to upload. It points into the composed text owned by send(), which must stay alive
    // and unchanged during the transfer.
    const char *body = nullptr;
    size_t bodyLeft = 0;

    // Data may arrive split anywhere, so bytes wait in incoming until a line feed completes the
    // line. "250-a" followed by "250 b" gives one reply of two lines.
    void readIn(const char *data, size_t size)
    {
        incoming.append(data, static_cast<qsizetype>(size));
        qsizetype nl;
        while ((nl = incoming.indexOf('\n')) >= 0) {
            QByteArray line = incoming.left(nl);
            incoming.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            replyLines << QString::fromUtf8(line);
            // "250-..." continues a reply; "250 ..." or a bare code ends it.
            if (line.size() < 4 || line[3] != '-') {
                if (!quitting)
                    lastReply = replyLines.join(QLatin1Char('\n'));
                replyLines.clear();
            }
        }
    }

    void wroteOut(const char *data, size_t size)
    {
        static const char *const verbs[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                            "RCPT", "DATA", "QUIT",     "RSET"};
        // The data has no terminating NUL, so its size bounds the copy; 512 bytes at most are
        // looked at.
        const QByteArray line(data, static_cast<qsizetype>(std::min<size_t>(size, 512)));
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).trimmed().toUpper();
        if (std::find_if(std::begin(verbs), std::end(verbs), [&](const char *v) { return verb == v; }) ==
            std::end(verbs))
            return; // the login's answers, or the message itself
        // Returns before lastVerb is touched, so after a refused command the refused one remains
        // the last.
        if (verb == "QUIT") {
            quitting = true;
            return;
        }
        lastVerb = verb;
        if (verb == "RCPT") {
            const qsizetype lt = line.indexOf('<'), gt = line.indexOf('>');
            lastRecipient =
                lt >= 0 && gt > lt ? QString::fromLatin1(line.mid(lt + 1, gt - lt - 1)) : QString();
        }
    }
};

// Passes on only the protocol lines; libcurl's own remarks and the uploaded data are dropped.
// libcurl requires 0 as the result.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *c = static_cast<Conversation *>(user);
    if (type == CURLINFO_HEADER_IN)
        c->readIn(data, size);
    else if (type == CURLINFO_HEADER_OUT)
        c->wroteOut(data, size);
    return 0;
}

// Gives libcurl the next piece of the message, at most what its buffer holds. Once bodyLeft is 0
// it returns 0, which libcurl takes as the end of the upload.
size_t onRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *c = static_cast<Conversation *>(user);
    const size_t n = std::min(size * count, c->bodyLeft);
    std::memcpy(buffer, c->body, n);
    c->body += n;
    c->bodyLeft -= n;
    return n;
}

// Judges the text alone, without a name lookup: another name that leads to this machine does not
// count, so a login there still needs encryption unless the settings allow otherwise.
bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray h = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, h.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, h.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    // An IPv4 loopback address written as IPv6 (::ffff:127.0.0.1).
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool isIpv6(const QString &host)
{
    in6_addr v6{};
    return inet_pton(AF_INET6, host.toLatin1().constData(), &v6) == 1;
}

// With this deleter and the next, the early returns in send() release the handle and the recipient
// list.
struct CurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Zeroes a copy of the password when the call ends.
struct SecretBytes
{
    QByteArray bytes;
    ~SecretBytes()
    {
        if (!bytes.isEmpty())
            std::memset(bytes.data(), 0, static_cast<size_t>(bytes.size()));
    }
};

// For attempts that end before the transfer starts: only status and error are set, so there is no
// reply or Message-ID to show.
SendResult failure(SendStatus status, const QString &error)
{
    SendResult r;
    r.status = status;
    r.error = error;
    return r;
}

QString describe(SendStatus status, const Conversation &c, const QString &server)
{
    switch (status) {
    case SendStatus::ConnectFailed:
        return QStringLiteral("Não foi possível conectar ao servidor de e-mail %1.").arg(server);
    case SendStatus::Timeout:
        return QStringLiteral("O servidor de e-mail %1 não respondeu no tempo limite.").arg(server);
    case SendStatus::TlsFailed:
        return QStringLiteral("Não foi possível estabelecer conexão segura (STARTTLS) com o servidor de "
                              "e-mail %1.")
            .arg(server);
    case SendStatus::LoginRefused:
        return QStringLiteral("O servidor de e-mail recusou o usuário ou a senha.");
    case SendStatus::SenderRefused:
        return QStringLiteral("O servidor de e-mail recusou o remetente.");
    case SendStatus::RecipientRefused:
        return QStringLiteral("O servidor de e-mail recusou o destinatário %1.").arg(c.lastRecipient);
    case SendStatus::MessageRefused:
        return QStringLiteral("O servidor de e-mail recusou a mensagem.");
    default:
        return QStringLiteral("Falha no envio do e-mail pelo servidor %1.").arg(server);
    }
}

// libcurl's code decides where it is specific, so a timeout during DATA is still a Timeout. For
// the other codes the last verb decides: a 550 reply to RCPT becomes RecipientRefused.
SendStatus classify(CURLcode code, const Conversation &c)
{
    switch (code) {
    case CURLE_OK:
        return SendStatus::Sent;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return SendStatus::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return SendStatus::Timeout;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return SendStatus::TlsFailed;
    case CURLE_LOGIN_DENIED:
        return SendStatus::LoginRefused;
    default:
        break;
    }
    // libcurl reports a refused MAIL, RCPT or DATA alike; the last command tells which.
    if (c.lastVerb == "MAIL")
        return SendStatus::SenderRefused;
    if (c.lastVerb == "RCPT")
        return SendStatus::RecipientRefused;
    // The verb stays DATA while the text is sent, so a refusal after the whole message also lands
    // here.
    if (c.lastVerb == "DATA" || code == CURLE_UPLOAD_FAILED)
        return SendStatus::MessageRefused;
    if (c.lastVerb == "AUTH")
        return SendStatus::LoginRefused;
    return SendStatus::Failed;
}

} // namespace

SmtpClient::SmtpClient(SmtpSettings settings) : m_settings(std::move(settings)) {}

// Accepts a name, an IPv4 address or a bracketed IPv6 address, with an optional port: "[::1]:2525"
// gives "::1" and 2525, "mail" gives port 25. An IPv6 address without brackets is refused, as its
// colons could not be told from the port's. host and port are written only on success and must not
// be null.
bool SmtpClient::parseServer(const QString &server, QString *host, int *port)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*))(?::([0-9]{1,5}))?$)"));
    const auto m = re.match(server.trimmed());
    if (!m.hasMatch())
        return false;
    QString h = m.captured(1);
    // The pattern accepts any mix of hexadecimal digits, colons and dots in the brackets, so the
    // address is parsed to confirm it.
    if (!h.isEmpty() && !isIpv6(h))
        return false;
    if (h.isEmpty())
        h = m.captured(2);
    int p = 25;
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        // Five digits can exceed the range, as 70000 does, and 0 is no usable port.
        p = m.captured(3).toInt();
        if (p < 1 || p > 65535)
            return false;
    }
    *host = h;
    *port = p;
    return true;
}

// Makes one attempt, without retry. The buffers and the recipient list are locals declared after
// the handle, and all of them must last until curl_easy_perform() returns.
SendResult SmtpClient::send(const MailMessage &message) const
{
    QString host;
    int port = 0;
    if (!parseServer(m_settings.server, &host, &port))
        return failure(SendStatus::InvalidInput,
                       QStringLiteral("Servidor de e-mail inválido: %1").arg(m_settings.server.simplified()));
    if (const QString why = checkMessage(message); !why.isEmpty())
        return failure(SendStatus::InvalidInput, why);
    if (m_settings.user.contains(QLatin1Char('\r')) || m_settings.user.contains(QLatin1Char('\n')))
        return failure(SendStatus::InvalidInput, QStringLiteral("Usuário do servidor de e-mail inválido."));
    const QString serverText = QStringLiteral("%1:%2").arg(host).arg(port);

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return failure(SendStatus::Failed, QStringLiteral("Falha ao preparar o envio de e-mail."));
    CURL *h = curl.get();

    SendResult result;
    result.messageId = newMessageId(message.from);
    const QByteArray data = composeMessage(message, result.messageId, QDateTime::currentDateTime());
    Conversation c;
    c.body = data.constData();
    c.bodyLeft = static_cast<size_t>(data.size());

    // parseServer() removed the brackets of an IPv6 address; the URL needs them back to separate
    // the address from the port.
    const bool ipv6 = host.contains(QLatin1Char(':'));
    const QByteArray url = (ipv6 ? QStringLiteral("smtp://[%1]:%2") : QStringLiteral("smtp://%1:%2"))
                               .arg(host)
                               .arg(port)
                               .toLatin1();
    const QByteArray from = "<" + message.from.toLatin1() + ">";
    std::unique_ptr<curl_slist, SlistDeleter> rcpt;
    for (const QStringList *list : {&message.to, &message.cc, &message.bcc})
        for (const QString &a : *list) {
            // Blind copies enter here, in the envelope, and nowhere else. Appending to a list that
            // has entries returns the same head, so rcpt must release it before the reset, or the
            // reset would free the list it is about to keep. On failure the old list is still
            // owned by rcpt.
            curl_slist *next = curl_slist_append(rcpt.get(), ("<" + a.toLatin1() + ">").constData());
            if (!next)
                return failure(SendStatus::Failed, QStringLiteral("Falha ao preparar o envio de e-mail."));
            (void)rcpt.release();
            rcpt.reset(next);
        }

    // Without a user name no login is attempted and the password is not given to libcurl.
    const bool login = !m_settings.user.isEmpty();
    // The password goes encrypted, except to this machine or where the settings allow it.
    const bool mustEncrypt =
        m_settings.requireTls || (login && !m_settings.allowLoginWithoutTls && !isLoopback(host));
    const QByteArray user = m_settings.user.toUtf8();
    SecretBytes password{m_settings.password.toUtf8()};
    const QByteArray caFile = m_settings.caFile.toLocal8Bit();
    char errbuf[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl reads 0 as its default connect timeout, and as no limit for the whole transfer
    // below, so zero and negative settings become 1 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(1, m_settings.connectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, m_settings.sendTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(mustEncrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (login) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.bytes.constData());
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy this list, unlike the texts set as options.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &c);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    // The debug hook is how the server's replies are read; it writes nothing anywhere.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &c);

    const CURLcode code = curl_easy_perform(h);
    long replyCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &replyCode);
    bool coded = false;
    // The code comes from the recorded reply, so "550 no such user" gives 550; if there is no
    // reply or it does not start with a number, libcurl's own code is used.
    const int lastCode = c.lastReply.left(3).toInt(&coded);
    result.replyCode = coded ? lastCode : static_cast<int>(replyCode);
    result.serverReply = c.lastReply;
    result.status = classify(code, c);
    if (result.ok())
        return result;
    result.error = describe(result.status, c, serverText);
    // simplified() brings a reply of several lines onto one line for the user; serverReply keeps
    // its line breaks.
    if (!c.lastReply.isEmpty() && result.status != SendStatus::ConnectFailed)
        result.error += QStringLiteral(" Resposta do servidor: %1").arg(c.lastReply.simplified());
    // libcurl's own text does not carry the password, but the check costs nothing.
    if (!m_settings.password.isEmpty()) {
        // Runs after the reply was added to the error, so both texts are covered. The base64 form
        // is masked too, since AUTH LOGIN sends the password that way and a server may echo it.
        for (QString *text : {&result.error, &result.serverReply}) {
            text->replace(m_settings.password, QStringLiteral("***"));
            text->replace(QString::fromLatin1(password.bytes.toBase64()), QStringLiteral("***"));
        }
    }
    return result;
}

} // namespace sup::mail
