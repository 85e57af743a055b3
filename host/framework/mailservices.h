#pragma once
// The workstation's mail services that screens reach by name.
//
// SendMail hands one message to the workstation's mail system: its sendmail-compatible program
// (a client setting, by default "/usr/sbin/sendmail -t -i"; msmtp, Postfix and Exim all provide
// one), which reads the recipients from the message's headers. The result is the code the
// screens' message tables translate:
//    0  handed over to the mail system
//    2  the program is missing, did not start, crashed, ran out of time or failed otherwise
//   10  more than SendMailSettings::maxRecipients recipients and copies
//   14  a recipient is not a valid address, there is none, or the mail system refused one
//       (the program's exit codes EX_DATAERR 65, which msmtp gives for a refused recipient,
//       EX_NOUSER 67 and EX_NOHOST 68)
//   18  the message is larger than SendMailSettings::maxBytes
// Nothing is sent by hand-written SMTP here, and no address or text of the message is logged.
//
// Uncripto gives the clear text of a secret stored sealed under the company key (the sealing the
// application server uses for stored e-mail passwords: libsodium secretbox, "sb1:" and the base64
// of nonce and cipher text). A wrong key, a damaged value or an unknown mode raises CriptoError,
// whose text never holds the value; nothing comes back as garbage.
#include "core/error.h"
#include "framework/framework_export.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace sup {

struct SendMailSettings
{
    QString command = QStringLiteral("/usr/sbin/sendmail -t -i");
    QString from;          // sender address; empty: the mail system writes its own
    int timeoutMs = 60000; // for the program to take the message and end
    int maxRecipients = 100;
    qint64 maxBytes = 10 * 1024 * 1024;
    // The supplier portal's address that the suppliers' notices end with; empty: none.
    QString portalLink;
};

SUP_FRAMEWORK_EXPORT const SendMailSettings &sendMailSettings();
SUP_FRAMEWORK_EXPORT void setSendMailSettings(const SendMailSettings &s);

// The option ordinals the senders pass as a set (bit n for ordinal n); they change nothing here.
using SendMailOptions = unsigned;

// recipient: "Name<a,b>" or a plain list; the To header shows every address after the name
// ("Name <a>, Name <b>", the name quoted or encoded as it needs); copies: a list separated by
// separator (";" or ",").
// The two empty arguments of the senders (reserved) are ignored.
SUP_FRAMEWORK_EXPORT unsigned SendMail(const QString &subject, const QString &body, const QString &recipient,
                                       const QString &copies, const QString &reserved1,
                                       const QString &reserved2, const QString &separator,
                                       SendMailOptions options);

class SUP_FRAMEWORK_EXPORT CriptoError : public Error
{
public:
    explicit CriptoError(const std::string &what) : Error(ErrorKind::Failure, what) {}
    explicit CriptoError(const char *what) : Error(ErrorKind::Failure, what) {}
};

// The company key: 64 hexadecimal digits (the client setting). Raises CriptoError otherwise.
SUP_FRAMEWORK_EXPORT void setCompanyKey(const QString &hex);
SUP_FRAMEWORK_EXPORT void clearCompanyKey();

// Mode of the branches' and operators' e-mail passwords.
constexpr int CriptoSenhaEmail = 0;

SUP_FRAMEWORK_EXPORT QString Uncripto(const QString &stored, int mode);

} // namespace sup
