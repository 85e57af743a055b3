#pragma once
// Secrets the store must keep but never in clear (the branches' and operators' e-mail
// passwords): libsodium secretbox (XSalsa20-Poly1305) under a 32-byte key that comes from a
// setting, never from the code. A sealed value is the text "sb1:" followed by the base64 of
// nonce and cipher text, so it fits a VARCHAR column and is recognisable.
#include "core/error.h"
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace sup::store {

class SecretError : public Error
{
public:
    explicit SecretError(const std::string &what) : Error(ErrorKind::Failure, what) {}
    explicit SecretError(const char *what) : Error(ErrorKind::Failure, what) {}
};

class SecretBox
{
public:
    SecretBox() = default;
    explicit SecretBox(const QByteArray &key); // raises SecretError unless 32 bytes
    bool hasKey() const { return !m_key.isEmpty(); }

    QString seal(const QString &clear) const;
    // Raises SecretError for a text that is not sealed or does not open with this key.
    QString open(const QString &sealed) const;
    static bool isSealed(const QString &text) { return text.startsWith(QLatin1String("sb1:")); }

    // 64 hexadecimal digits → 32 bytes; raises SecretError otherwise.
    static QByteArray keyFromHex(const QString &hex);
    static QByteArray generateKey();

private:
    QByteArray m_key;
};

} // namespace sup::store
