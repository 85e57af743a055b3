/*
 * Builds the bytes of an e-mail from its fields and checks the addresses beforehand.
 * composeMessage() writes the headers, passing names and subject through the encoders, then the
 * body as base64 lines. It does not validate: addresses go into the headers unencoded, so
 * checkMessage() has to have accepted the message first. The caller supplies the Message-ID and
 * date, which makes the output depend on the arguments alone.
 */
#include "mail/mailmessage.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace sup::mail {

namespace {
const char kCrlf[] = "\r\n";

// Control characters, tab included, count as not plain, so text holding them gets encoded. Empty
// text is plain.
bool isPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Line breaks inside a header's text would start a new header.
QString oneLine(const QString &text)
{
    QString out = text;
    // The pair goes first, so that one CRLF becomes one space and not two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The addresses, each after the display name when there is one.
QByteArray addressList(const QStringList &addresses, const QString &name = QString())
{
    const QByteArray phrase = encodeDisplayName(name);
    QByteArray out;
    for (const QString &a : addresses) {
        // Folds after each comma: the space opening the next line marks it as a continuation of
        // the same header.
        if (!out.isEmpty())
            out += QByteArray(",") + kCrlf + " ";
        out += phrase.isEmpty() ? a.toLatin1() : phrase + " <" + a.toLatin1() + ">";
    }
    return out;
}

// A word of a phrase that needs no quoting: RFC 5322 atext.
bool isAtomText(const QString &text)
{
    // Spaces are allowed between words, but a dot or comma is not: "Ana Silva" passes, while "J.
    // Silva" and "Silva, Ana" have to be quoted.
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*$)"));
    return re.match(text).hasMatch();
}

QByteArray domainOf(const QString &address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QByteArray("localhost") : address.mid(at + 1).toLatin1();
}
} // namespace

bool isValidAddress(const QString &address)
{
    // Each domain label starts and ends with a letter or digit, so "a@b-.com" fails. The dotted
    // part may be absent, so "a@localhost" passes.
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)"
                       R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
    return address.size() <= 254 && re.match(address).hasMatch();
}

QString checkMessage(const MailMessage &message)
{
    // The first problem found is the one reported, the sender's before the recipients'. oneLine()
    // keeps a rejected address from breaking the message over several lines.
    if (!isValidAddress(message.from))
        return QStringLiteral("Endereço do remetente inválido: %1").arg(oneLine(message.from));
    if (message.to.isEmpty() && message.cc.isEmpty() && message.bcc.isEmpty())
        return QStringLiteral("Mensagem sem destinatário.");
    for (const QStringList *list : {&message.to, &message.cc, &message.bcc})
        for (const QString &a : *list)
            if (!isValidAddress(a))
                return QStringLiteral("Endereço de destinatário inválido: %1").arg(oneLine(a));
    return {};
}

QString newMessageId(const QString &from)
{
    quint64 r[2];
    // Two 64-bit random numbers, each written as 16 hexadecimal digits with leading zeros, make
    // the part before the "@".
    QRandomGenerator::system()->fillRange(r);
    return QStringLiteral("<%1.%2@%3>")
        .arg(r[0], 16, 16, QLatin1Char('0'))
        .arg(r[1], 16, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(domainOf(from)));
}

QByteArray rfc5322Date(const QDateTime &date)
{
    // Fixed English names, as the format requires them whatever the locale.
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The date must be valid: the day and month numbers, counted from 1, index the tables above.
    const QDate d = date.date();
    const QTime t = date.time();
    const int offset = date.offsetFromUtc() / 60;
    // The sign is written apart, so hours and minutes come from the absolute value: -210 minutes
    // gives "-", 210 / 60 = 03 and 210 % 60 = 30, thus "-0330".
    const int absOffset = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray encodeDisplayName(const QString &name)
{
    const QString line = oneLine(name).simplified();
    if (line.isEmpty())
        return {};
    // Tested before quoting, because readers do not decode an encoded word inside a quoted string.
    if (!isPlainAscii(line))
        return encodeHeaderText(line);
    if (isAtomText(line))
        return line.toLatin1();
    QByteArray quoted = "\"";
    for (QChar c : line) {
        // A quote or backslash would end or alter the quoted string, so each gets a backslash
        // before it.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + "\"";
}

QByteArray encodeHeaderText(const QString &text)
{
    const QString line = oneLine(text);
    // Longer ASCII text is encoded as well, which is what folds it into short lines.
    if (isPlainAscii(line) && line.size() <= 70)
        return line.toLatin1();
    // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays within 75.
    constexpr qsizetype kChunk = 45;
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype i = 0;
    while (i < utf8.size()) {
        qsizetype end = std::min(i + kChunk, utf8.size());
        // Back off continuation bytes so that no character is split between two words.
        while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Readers drop the white space between adjacent encoded words, so the fold adds no space
        // to the decoded text.
        if (!out.isEmpty())
            out += QByteArray(kCrlf) + " ";
        out += "=?UTF-8?B?" + utf8.mid(i, end - i).toBase64() + "?=";
        i = end;
    }
    return out;
}

QByteArray composeMessage(const MailMessage &message, const QString &messageId, const QDateTime &date)
{
    QByteArray out;
    // Writes the value as given: it must already be encoded, and any line break in it must be a
    // fold.
    auto header = [&out](const char *name, const QByteArray &value) {
        out += name;
        out += ": ";
        out += value;
        out += kCrlf;
    };
    header("Date", rfc5322Date(date));
    header("From", addressList({message.from}, message.fromName));
    if (!message.to.isEmpty())
        header("To", addressList(message.to, message.toName));
    if (!message.cc.isEmpty())
        header("Cc", addressList(message.cc));
    header("Subject", encodeHeaderText(message.subject));
    header("Message-ID", messageId.toLatin1());
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "base64");
    // The empty line that separates headers from body.
    out += kCrlf;

    // Text bodies travel with CRLF line ends.
    QString body = message.body;
    // All line ends become a single LF before turning into CRLF; replacing LF directly would make
    // an existing CRLF into CR CR LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray encoded = body.toUtf8().toBase64();
    // Base64 lines hold at most 76 characters: 100 characters give lines of 76 and 24. An empty
    // body adds no line.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += kCrlf;
    }
    return out;
}

} // namespace sup::mail
