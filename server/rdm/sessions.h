#pragma once
// Login sessions, kept in the store (table SESSAO), so that every server over the same store
// knows them: a session opened on one server is valid on all, a logout on one ends it on all,
// and a server that restarts logs nobody out. A session belongs to one operator and expires
// after a period without calls (the session lifetime).
//
// The token (32 random bytes, 64 hexadecimal digits) is handed to the client once; the store
// keeps only its SHA-256, so neither a copy of the store nor a memory dump hands out live tokens.
// Every call reads its session row (one look-up by key, outside any write: on SQLite it never
// waits for the write queue). The last use is written at most every renewInterval(), so a reading
// call does not write each time; the renewal is skipped when it would have to wait for another
// writer, and a later call renews.
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>

namespace sup::store {
class Store;
}

namespace sup::rdm {

class SessionManager
{
public:
    // Wall time: the servers of a group compare what each of them wrote.
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    explicit SessionManager(std::chrono::seconds lifetime, Clock clock = {});

    // The store the sessions live in; the dispatcher attaches its own. Every other call needs it.
    void attach(store::Store &store);
    bool attached() const { return m_store != nullptr; }

    std::chrono::seconds lifetime() const { return m_lifetime; }
    // How long a recorded last use stands before a call writes it again.
    std::chrono::seconds renewInterval() const;

    // A new session for the operator; gives its token. Raises DbError.
    QString open(const QString &operador);

    enum class Check { Ok, Missing, Unknown, Expired };
    // Validates the token and renews the session; the operator is set when Ok. Raises DbError.
    Check use(const QString &token, QString *operador);
    void close(const QString &token);
    int count() const;

    // Removes what has outlived its use: sessions idle for twice the lifetime, failed-login
    // counts of a day ago. open() calls it now and then.
    void sweep();

private:
    static QString key(const QString &token);
    qint64 now() const;
    store::Store &store() const;

    std::chrono::seconds m_lifetime;
    Clock m_clock;
    store::Store *m_store = nullptr;
    std::mutex m_mutex;
    qint64 m_lastSweep = 0;
};

// The rule of a failed-login count: after maxFailures failures in a row a key (an operator
// code, a client address) is refused until lockTime has passed, whether the code exists or not,
// so that guessing passwords over the network is slow. With a window, failures further apart
// than it start the count anew. Times are counted in seconds of the caller's clock.
struct ThrottleRule
{
    int maxFailures = 5;
    std::chrono::seconds lockTime{60};
    std::chrono::seconds window{0};
};

struct ThrottleState
{
    int failures = 0;
    qint64 lastFailure = 0; // seconds
    qint64 lockedUntil = 0; // seconds
    bool locked(const ThrottleRule &r, qint64 now) const
    {
        return failures >= r.maxFailures && now < lockedUntil;
    }
    void fail(const ThrottleRule &r, qint64 now);
};

// The count in the store (table TENTLOGIN), shared by every server of the group: the operator's
// lock-out and the client address's hold on all of them, and a restart does not forget them.
class StoredThrottle
{
public:
    StoredThrottle(store::Store &store, ThrottleRule rule, SessionManager::Clock clock = {});
    // Raise DbError.
    bool locked(const QString &key);
    void failed(const QString &key);
    void succeeded(const QString &key);

private:
    qint64 now() const;
    store::Store &m_store;
    ThrottleRule m_rule;
    SessionManager::Clock m_clock;
};

} // namespace sup::rdm
