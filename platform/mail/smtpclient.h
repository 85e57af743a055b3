#pragma once
// SMTP client: one call sends one message and always comes back with a result, within the
// timeouts, carrying the server's last reply. STARTTLS is used whenever the server offers it
// (and may be required); the login is AUTH LOGIN. The password appears in no log, reply or error
// text, and it goes unencrypted only to a server on this machine unless a setting allows more.
#include "mail/mail_export.h"
#include "mail/mailmessage.h"

#include <QString>

namespace sup::mail {

struct SmtpSettings
{
    QString server;   // "host[:port]", the port 25 when missing; "[::1]:25" for IPv6
    QString user;     // empty: no login
    QString password; // used for the login only
    // Refuse to send unless the conversation is encrypted with STARTTLS.
    bool requireTls = false;
    // Let the login travel unencrypted to a server that offers no STARTTLS beyond this machine.
    bool allowLoginWithoutTls = false;
    // Certificates (PEM) that sign the server's certificate, instead of the system's.
    QString caFile;
    int connectTimeoutMs = 10000;
    // The whole conversation, from the connection to the server's answer to the message.
    int sendTimeoutMs = 60000;
};

enum class SendStatus {
    Sent,
    InvalidInput,     // the settings or the message cannot go as they are; nothing was sent
    ConnectFailed,    // no server answers at the address
    Timeout,          // the connection or the conversation took longer than its limit
    TlsFailed,        // STARTTLS required but not offered, or the encryption failed
    LoginRefused,     // the server refused the login
    SenderRefused,    // the server refused the sender (MAIL FROM)
    RecipientRefused, // the server refused a recipient (RCPT TO)
    MessageRefused,   // the server refused the message (DATA)
    Failed,           // any other failure of the conversation
};

struct SendResult
{
    SendStatus status = SendStatus::Failed;
    int replyCode = 0;   // the code of the server's last reply, 0 when there was none
    QString serverReply; // the server's last reply, as sent
    QString error;       // for the user (Portuguese), with the server's reply; empty when sent
    QString messageId;   // the Message-ID given to the message
    bool ok() const { return status == SendStatus::Sent; }
};

class SUP_MAIL_EXPORT SmtpClient
{
public:
    explicit SmtpClient(SmtpSettings settings);
    SendResult send(const MailMessage &message) const;

    // "host[:port]" split and checked; false for anything that is not a host name, an IPv4
    // address or a bracketed IPv6 address with a port in 1..65535.
    static bool parseServer(const QString &server, QString *host, int *port);

private:
    SmtpSettings m_settings;
};

} // namespace sup::mail
