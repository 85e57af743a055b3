#pragma once
// An e-mail message and its wire form: RFC 5322 headers with a Date and a Message-ID, the subject
// and sender name as UTF-8 encoded words, a text/plain UTF-8 body in base64, CRLF line ends. Blind
// copies travel only in the envelope, never in a header.
#include "mail/mail_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sup::mail {

struct MailMessage
{
    QString from;     // the sender's address
    QString fromName; // shown beside it, may be empty
    QStringList to;
    QString toName; // shown beside every address of to, may be empty
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString body;
};

// A display name as a header's phrase: as it is when it is plain words, a quoted string when it
// holds separators or quotes, encoded words (RFC 2047) when it is not ASCII.
SUP_MAIL_EXPORT QByteArray encodeDisplayName(const QString &name);

// Whether the text is a plain address (local@domain) that can go into a header and an SMTP
// command as it is: no spaces, line breaks, angle brackets or other separators.
bool isValidAddress(const QString &address);

// Why the message cannot be sent as it is (in Portuguese for the user), empty when it can.
SUP_MAIL_EXPORT QString checkMessage(const MailMessage &message);

// A new Message-ID for a message from the address: "<random@domain>".
SUP_MAIL_EXPORT QString newMessageId(const QString &from);

// The message as it goes after DATA (without the final dot; the SMTP layer stuffs dots).
SUP_MAIL_EXPORT QByteArray composeMessage(const MailMessage &message, const QString &messageId,
                                          const QDateTime &date);

// RFC 5322 date text in English, with the zone's offset: "Tue, 03 Jun 2025 14:05:09 -0300".
QByteArray rfc5322Date(const QDateTime &date);

// The text as header content: itself when short plain ASCII, otherwise UTF-8 encoded words
// ("=?UTF-8?B?...?=") that never split a character, folded on their own lines.
QByteArray encodeHeaderText(const QString &text);

} // namespace sup::mail
