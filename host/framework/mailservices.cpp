#include "framework/mailservices.h"

#include "mail/mailmessage.h"

#include <QDateTime>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <sodium.h>

namespace sup {

namespace {

QMutex &lock()
{
    static QMutex m;
    return m;
}
SendMailSettings &settingsRef()
{
    static SendMailSettings s;
    return s;
}
QByteArray &keyRef()
{
    static QByteArray k;
    return k;
}

// sendmail's exit codes (sysexits.h) for refused input, an unknown user or host; msmtp gives
// EX_DATAERR when the server refuses a recipient.
constexpr int ExDataErr = 65;
constexpr int ExNoUser = 67;
constexpr int ExNoHost = 68;

// Each character of separators splits by itself; they are escaped because they stand inside a
// regex class. Blank parts are dropped: "a; ,b" with ";," gives "a" and "b".
QStringList splitOn(const QString &list, const QString &separators)
{
    QStringList out;
    for (const QString &part :
         list.split(QRegularExpression(QStringLiteral("[%1]").arg(QRegularExpression::escape(separators)))))
        if (const QString a = part.trimmed(); !a.isEmpty())
            out << a;
    return out;
}

} // namespace

const SendMailSettings &sendMailSettings()
{
    QMutexLocker l(&lock());
    return settingsRef();
}

void setSendMailSettings(const SendMailSettings &s)
{
    QMutexLocker l(&lock());
    settingsRef() = s;
}

unsigned SendMail(const QString &subject, const QString &body, const QString &recipient,
                  const QString &copies, const QString &, const QString &, const QString &separator,
                  SendMailOptions)
{
    const SendMailSettings s = sendMailSettings();
    // "Name<a,b>": the addresses inside the brackets, each shown with the name in the To header.
    QString list = recipient, name;
    static const QRegularExpression named(QStringLiteral(R"(^\s*(.*?)\s*<(.*)>\s*$)"));
    const auto m = named.match(recipient);
    if (m.hasMatch()) {
        name = m.captured(1);
        list = m.captured(2);
    }
    const QString seps = separator.isEmpty() ? QStringLiteral(";,") : separator + QStringLiteral(";,");
    mail::MailMessage msg;
    msg.from = s.from.isEmpty() ? QStringLiteral("remetente@localhost") : s.from;
    msg.to = splitOn(list, seps);
    msg.toName = name;
    msg.cc = splitOn(copies, seps);
    msg.subject = subject;
    msg.body = body;
    if (msg.to.isEmpty() || !mail::checkMessage(msg).isEmpty())
        return 14;
    if (msg.to.size() + msg.cc.size() > s.maxRecipients)
        return 10;
    QByteArray data = mail::composeMessage(msg, mail::newMessageId(msg.from), QDateTime::currentDateTime());
    if (s.from.isEmpty()) {
        // No sender of our own: the mail system writes its user's address.
        const qsizetype at = data.indexOf("\r\nFrom: ");
        const qsizetype end = data.indexOf("\r\n", at + 2);
        data.remove(at + 2, end - at);
    }
    if (data.size() > s.maxBytes)
        return 18;

    QStringList args = QProcess::splitCommand(s.command);
    if (args.isEmpty())
        return 2;
    const QString program = args.takeFirst();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(s.timeoutMs))
        return 2;
    p.write(data);
    p.closeWriteChannel();
    if (!p.waitForFinished(s.timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return 2;
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return 2;
    switch (p.exitCode()) {
    case 0:
        return 0;
    case ExDataErr:
    case ExNoUser:
    case ExNoHost:
        return 14;
    default:
        return 2;
    }
}

void setCompanyKey(const QString &hex)
{
    const QString h = hex.trimmed();
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // 64 hexadecimal digits make the 32 bytes that secretbox takes as its key.
    if (!re.match(h).hasMatch())
        throw CriptoError("A chave da empresa deve ter 64 dígitos hexadecimais.");
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw CriptoError("A biblioteca de criptografia não iniciou.");
    QMutexLocker l(&lock());
    keyRef() = QByteArray::fromHex(h.toLatin1());
}

void clearCompanyKey()
{
    QMutexLocker l(&lock());
    keyRef().fill('\0');
    keyRef().clear();
}

// A stored value is "sb1:" followed by the Base64 of the nonce and the ciphertext with its
// authentication tag. Every failure raises CriptoError, so an empty result means an empty
// password.
QString Uncripto(const QString &stored, int mode)
{
    if (mode != CriptoSenhaEmail)
        throw CriptoError("Modo de decifração desconhecido.");
    QByteArray key;
    {
        // The lock covers only the copying of the key, not the decryption.
        QMutexLocker l(&lock());
        key = keyRef();
    }
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        throw CriptoError("A chave da empresa não está configurada.");
    if (!stored.startsWith(QLatin1String("sb1:")))
        throw CriptoError("A senha guardada não está cifrada.");
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(4).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // At least 24 bytes of nonce and 16 of tag: exactly 40 bytes is a valid empty password.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw CriptoError("A senha guardada está danificada.");
    const QByteArray &raw = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const qsizetype cipherLen = raw.size() - crypto_secretbox_NONCEBYTES;
    // The tag takes no room in the clear text: 50 raw bytes leave 26 of ciphertext and 10 of
    // password.
    QByteArray clear(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(cipherLen), nonce,
                                              reinterpret_cast<const unsigned char *>(key.constData()));
    key.fill('\0');
    // The tag is verified on opening, so a wrong key or an altered byte ends here and not in a
    // garbled password.
    if (rc != 0)
        throw CriptoError(
            "A senha guardada não abre com a chave da empresa (chave errada ou valor danificado).");
    const QString out = QString::fromUtf8(clear);
    clear.fill('\0');
    return out;
}

} // namespace sup
