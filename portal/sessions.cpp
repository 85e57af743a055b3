/*
 * Keeps sessions and failed-login counts in two in-memory hash tables, each behind its own mutex
 * and timed by a clock the caller may supply. open() files a session under the hash of its random
 * token; use() hashes the token that comes back, finds that entry and renews it. There is no timer
 * for expired sessions: the sweep rides on open() and use().
 */
#include "portal/sessions.h"

#include <sodium.h>

#include <stdexcept>

namespace sup::portal {

namespace {
SessionManager::Clock defaultClock(SessionManager::Clock c)
{
    if (c)
        return c;
    return [] { return std::chrono::steady_clock::now(); };
}
} // namespace

SessionManager::SessionManager(std::chrono::seconds lifetime, Clock clock)
    : m_lifetime(lifetime), m_clock(defaultClock(std::move(clock)))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    m_lastPurge = m_clock();
}

QByteArray SessionManager::key(const QString &token)
{
    // The hash takes no key or salt, so one token gives the same bytes each time; otherwise use()
    // and close() could not find what open() inserted.
    const QByteArray t = token.toLatin1();
    QByteArray h(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(h.data()), h.size(),
                       reinterpret_cast<const unsigned char *>(t.constData()), t.size(), nullptr, 0);
    return h;
}

QString SessionManager::open(const QString &supplier)
{
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    const QString token =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    sodium_memzero(raw, sizeof raw);
    std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    purgeLocked(now);
    m_sessions.insert(key(token), Session{supplier, now});
    return token;
}

SessionManager::Check SessionManager::use(const QString &token, QString *supplier)
{
    if (token.isEmpty())
        return Check::Missing;
    // 32 bytes in hex are 64 digits, so text of another length cannot come from open() and is
    // turned away before hashing.
    if (token.size() != 64)
        return Check::Unknown;
    const QByteArray k = key(token);
    std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    auto it = m_sessions.find(k);
    if (it == m_sessions.end())
        return Check::Unknown;
    if (now - it->lastUse > m_lifetime) {
        m_sessions.erase(it);
        return Check::Expired;
    }
    it->lastUse = now;
    if (supplier)
        *supplier = it->supplier;
    purgeLocked(now);
    return Check::Ok;
}

void SessionManager::close(const QString &token)
{
    std::lock_guard lock(m_mutex);
    m_sessions.remove(key(token));
}

int SessionManager::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

void SessionManager::purgeLocked(std::chrono::steady_clock::time_point now)
{
    // Sweep expired sessions now and then, so that abandoned ones do not pile up. An expired
    // session that is still in the table is refused as expired by use().
    if (now - m_lastPurge < std::chrono::minutes(5))
        return;
    m_lastPurge = now;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // Twice the lifetime, so that a late user still hears Expired rather than Unknown: with 30
        // minutes, a session idle for 40 survives the sweep and one idle for 61 does not.
        if (now - it->lastUse > m_lifetime * 2)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

LoginThrottle::LoginThrottle(int maxFailures, std::chrono::seconds lockTime, SessionManager::Clock clock,
                             std::chrono::seconds window)
    : m_rule{maxFailures, lockTime, window}, m_clock(defaultClock(std::move(clock)))
{
}

qint64 LoginThrottle::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
}

bool LoginThrottle::locked(const QString &supplier)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(supplier);
    return it != m_entries.end() && it->locked(m_rule, now());
}

void LoginThrottle::failed(const QString &supplier)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.size() > 100000)
        m_entries.clear();
    // A key's first failure creates its entry here; locked() only looks, so asking about a key
    // adds nothing to the table.
    m_entries[supplier].fail(m_rule, now());
}

void LoginThrottle::succeeded(const QString &supplier)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(supplier);
}

} // namespace sup::portal
