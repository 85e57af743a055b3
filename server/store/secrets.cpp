/*
 * Enciphers texts for storage and deciphers them again under one key held by the box. seal() lays
 * out nonce, authentication tag and cipher text in that order and encodes them as text; open()
 * checks that layout, then the tag, and returns the clear text only when both hold. Without a key
 * both raise.
 */
#include "store/secrets.h"

#include <sodium.h>

namespace sup::store {

namespace {

void initSodium()
{
    if (sodium_init() < 0)
        throw SecretError("libsodium cannot start");
}

} // namespace

SecretBox::SecretBox(const QByteArray &key) : m_key(key)
{
    if (key.size() != crypto_secretbox_KEYBYTES)
        throw SecretError("the secret key must have 32 bytes");
    // seal() and open() do not start libsodium themselves: a key enters a box through this
    // constructor, which has done it.
    initSodium();
}

QString SecretBox::seal(const QString &clear) const
{
    if (!hasKey())
        throw SecretError("no secret key is set (setting SUP_STORE_KEY)");
    const QByteArray msg = clear.toUtf8();
    // 24 bytes of nonce and 16 of tag come before the cipher text: a 5-byte password gives 45
    // bytes, 60 base64 characters, 64 with the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A nonce must not repeat under one key, so each call draws a new one; the same text sealed
    // twice gives different values.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(msg.constData()),
                          static_cast<unsigned long long>(msg.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return QStringLiteral("sb1:") + QString::fromLatin1(out.toBase64());
}

QString SecretBox::open(const QString &sealed) const
{
    if (!hasKey())
        throw SecretError("no secret key is set (setting SUP_STORE_KEY)");
    if (!isSealed(sealed))
        throw SecretError("the stored value is not enciphered");
    const auto decoded =
        QByteArray::fromBase64Encoding(sealed.mid(4).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Below 40 bytes there is no room for nonce and tag, and the clear length computed below would
    // be negative. Exactly 40 is a sealed empty text.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        throw SecretError("the stored value is damaged");
    const QByteArray &raw = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(raw.constData());
    const qsizetype cipherLen = raw.size() - crypto_secretbox_NONCEBYTES;
    QByteArray clear(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData())) != 0)
        throw SecretError("the stored value does not open with this key");
    return QString::fromUtf8(clear);
}

QByteArray SecretBox::keyFromHex(const QString &hex)
{
    const QString h = hex.trimmed();
    if (h.size() != 64)
        throw SecretError("the secret key must be 64 hexadecimal digits");
    for (QChar c : h)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            throw SecretError("the secret key must be 64 hexadecimal digits");
    return QByteArray::fromHex(h.toLatin1());
}

QByteArray SecretBox::generateKey()
{
    // A static call has no constructor behind it, so libsodium is started here.
    initSodium();
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(k.data()));
    return k;
}

} // namespace sup::store
