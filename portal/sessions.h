#pragma once
// The suppliers' sessions and login throttles of the portal process, kept in memory and apart
// from the buyers' sessions in the store: a supplier's token is never a buyer's. A session
// belongs to one supplier and expires after a period without pages: every accepted page renews
// it. The token (32 random bytes, 64 hexadecimal digits) is handed to the browser once; the table
// keeps only its hash, so a memory dump does not hand out live tokens.
#include "rdm/sessions.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace sup::portal {

struct Session
{
    QString supplier;
    std::chrono::steady_clock::time_point lastUse;
};

class SessionManager
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit SessionManager(std::chrono::seconds lifetime, Clock clock = {});

    std::chrono::seconds lifetime() const { return m_lifetime; }

    // A new session for the operator; gives its token.
    QString open(const QString &supplier);

    enum class Check { Ok, Missing, Unknown, Expired };
    // Validates the token and renews the session; the operator is set when Ok.
    Check use(const QString &token, QString *supplier);
    void close(const QString &token);
    int count() const;

private:
    static QByteArray key(const QString &token);
    void purgeLocked(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_lifetime;
    Clock m_clock;
    mutable std::mutex m_mutex;
    QHash<QByteArray, Session> m_sessions;
    std::chrono::steady_clock::time_point m_lastPurge;
};

// Refuses a key (an operator code, a client address) for a while after repeated failed logins,
// whether the code exists or not, so that guessing passwords over the network is slow. With a
// window, failures further apart than it start the count anew.
class LoginThrottle
{
public:
    LoginThrottle(int maxFailures, std::chrono::seconds lockTime, SessionManager::Clock clock = {},
                  std::chrono::seconds window = std::chrono::seconds(0));
    bool locked(const QString &supplier);
    void failed(const QString &supplier);
    void succeeded(const QString &supplier);

private:
    qint64 now() const; // seconds of the clock

    // The rule and its count are the buyers' ones (server/rdm/sessions.h), kept here in memory.
    rdm::ThrottleRule m_rule;
    SessionManager::Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, rdm::ThrottleState> m_entries;
};

} // namespace sup::portal
