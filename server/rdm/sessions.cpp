/*
 * Keeps login sessions in SESSAO and failed-login counts in TENTLOGIN. Reads go straight to the
 * store's session connection, while writes pass through shortWrite(), which takes a turn in the
 * SQLite write queue where there is one and then leaves transaction and retries to runWrite().
 * SessionManager needs attach() before it can reach a store; StoredThrottle gets its store when
 * built. Both compare whole seconds of a replaceable clock with the times stored in the rows, so
 * servers sharing a store need clocks that agree.
 */
#include "rdm/sessions.h"

#include "db/sql.h"
#include "rdm/writepath.h"
#include "store/store.h"

#include <sodium.h>

#include <QSqlQuery>
#include <optional>
#include <stdexcept>

namespace sup::rdm {

namespace {

// Fractions are dropped, so two moments 0.2 s apart can differ by a full second here: 10.9 gives
// 10 and 11.1 gives 11.
qint64 seconds(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

SessionManager::Clock wallClock(SessionManager::Clock c)
{
    // Calling an empty std::function would throw, so an omitted clock is replaced once, at
    // construction.
    if (c)
        return c;
    return [] { return std::chrono::system_clock::now(); };
}

constexpr qint64 kSweepEvery = 300; // seconds between two sweeps of one process

// A short write of the sessions' tables. On SQLite it takes its turn in the store's write queue
// like every writer, waiting at most `wait`; false when the turn did not come. Raises DbError and
// StoreBusy as the write path does.
bool shortWrite(store::Store &s, std::chrono::milliseconds wait, int attempts,
                const std::function<void(QSqlDatabase &)> &body)
{
    QSqlDatabase db = s.sessionConnection();
    const Dialect d = s.sessionDialect();
    // Declared at function level so that the turn is held through all of runWrite(), retries and
    // commit included. On PostgreSQL it stays empty and the database's own locks order the
    // writers.
    std::optional<store::WriteQueue::Turn> turn;
    if (d == Dialect::SQLite) {
        turn.emplace(s.sessionWriteQueue(), wait);
        if (!turn->held())
            return false;
    }
    WriteRetry retry;
    retry.attempts = attempts;
    retry.lockWait = std::chrono::milliseconds(s.settings().connection.busyTimeoutMs);
    runWrite(
        db, d,
        [&] {
            // May run several times when the store is busy, so a body must work out its values
            // afresh and leave nothing behind from a failed run.
            body(db);
            return Variant();
        },
        retry);
    return true;
}

std::chrono::milliseconds busyWait(const store::Store &s)
{
    return std::chrono::milliseconds(s.settings().connection.busyTimeoutMs);
}

} // namespace

SessionManager::SessionManager(std::chrono::seconds lifetime, Clock clock)
    : m_lifetime(lifetime), m_clock(wallClock(std::move(clock)))
{
    // Must come before randombytes_buf() is used. A repeated call returns 1, not an error, so
    // several managers can exist in one process.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

void SessionManager::attach(store::Store &store)
{
    m_store = &store;
}

store::Store &SessionManager::store() const
{
    if (!m_store)
        throw std::logic_error("sessions without a store");
    return *m_store;
}

qint64 SessionManager::now() const
{
    return seconds(m_clock());
}

std::chrono::seconds SessionManager::renewInterval() const
{
    // A quarter of the lifetime, held between 1 and 120 seconds: 60 s gives 15 s, 8 hours gives
    // 120 s, and 2 s divides to 0 and is raised to 1 s.
    return std::clamp(m_lifetime / 4, std::chrono::seconds(1), std::chrono::seconds(120));
}

QString SessionManager::key(const QString &token)
{
    // The hash covers the hexadecimal text of the token, not the 32 raw bytes. Changing that, or
    // the letter case of the digits, would make the stored sessions impossible to find.
    const QByteArray t = token.toLatin1();
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char *>(t.constData()), t.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(h), sizeof h).toHex());
}

QString SessionManager::open(const QString &operador)
{
    store::Store &s = store();
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes become 64 digits, the length that use() and close() test for; the three must change
    // together.
    const QString token =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw).toHex());
    // sodium_memzero() is not optimised away as a plain memset() of a dying buffer may be.
    sodium_memzero(raw, sizeof raw);
    const qint64 t = now();
    // A turn that did not come is raised as an error, so no token is handed out without a stored
    // row.
    if (!shortWrite(s, busyWait(s), 3, [&](QSqlDatabase &db) {
            exec(db,
                 QStringLiteral("INSERT INTO SESSAO (IDSESSAO, CDOPERADOR, NRCRIACAO, NRULTUSO) "
                                "VALUES (:ID, :OP, :NOW, :NOW)"),
                 {{QStringLiteral(":ID"), key(token)},
                  {QStringLiteral(":OP"), operador},
                  {QStringLiteral(":NOW"), t}});
        }))
        throw StoreBusy(storeBusyMessage());
    // The mutex only settles which thread sweeps; the sweep itself runs after it is released, so
    // other logins do not wait on it. The time is noted beforehand, so a failed sweep is not tried
    // again for 300 seconds.
    bool sweepNow = false;
    {
        std::lock_guard lock(m_mutex);
        if (t - m_lastSweep >= kSweepEvery) {
            m_lastSweep = t;
            sweepNow = true;
        }
    }
    if (sweepNow)
        sweep();
    return token;
}

SessionManager::Check SessionManager::use(const QString &token, QString *operador)
{
    // Both length tests answer without touching the store.
    if (token.isEmpty())
        return Check::Missing;
    if (token.size() != 64)
        return Check::Unknown;
    store::Store &s = store();
    const QString id = key(token);
    QString op;
    qint64 lastUse = 0;
    {
        // A plain read outside any transaction: on SQLite it reads beside the writer.
        QSqlQuery q = exec(s.sessionConnection(),
                           QStringLiteral("SELECT CDOPERADOR, NRULTUSO FROM SESSAO WHERE IDSESSAO = :ID"),
                           {{QStringLiteral(":ID"), id}});
        if (!q.next())
            return Check::Unknown;
        // The values are copied out so that the query ends with this block, before the writes
        // below begin.
        op = q.value(0).toString();
        lastUse = q.value(1).toLongLong();
    }
    const qint64 t = now();
    // A session idle for exactly the lifetime still passes: with 60 s, 60 is accepted and 61 is
    // expired.
    if (t - lastUse > m_lifetime.count()) {
        shortWrite(s, busyWait(s), 3, [&](QSqlDatabase &db) {
            // Matching the last use that was read spares a row that another server renewed in
            // between. If the queue turn does not come, the row stays for a later call or sweep;
            // the answer is Expired either way.
            exec(db, QStringLiteral("DELETE FROM SESSAO WHERE IDSESSAO = :ID AND NRULTUSO = :LAST"),
                 {{QStringLiteral(":ID"), id}, {QStringLiteral(":LAST"), lastUse}});
        });
        return Check::Expired;
    }
    if (t - lastUse >= renewInterval().count()) {
        // Best effort: a call does not wait for another writer to renew; a later one will.
        try {
            shortWrite(s, std::chrono::milliseconds(0), 1, [&](QSqlDatabase &db) {
                // The comparison keeps a slower call, or a server whose clock is behind, from
                // moving the last use backwards.
                exec(db,
                     QStringLiteral(
                         "UPDATE SESSAO SET NRULTUSO = :NOW WHERE IDSESSAO = :ID AND NRULTUSO < :NOW"),
                     {{QStringLiteral(":NOW"), t}, {QStringLiteral(":ID"), id}});
            });
        } catch (const std::exception &) {
        }
    }
    if (operador)
        *operador = op;
    return Check::Ok;
}

void SessionManager::close(const QString &token)
{
    // No stored session can have such a token. A well-formed token without a row also ends
    // quietly, so closing twice does no harm.
    if (token.size() != 64)
        return;
    store::Store &s = store();
    const QString id = key(token);
    if (!shortWrite(s, busyWait(s), 3, [&](QSqlDatabase &db) {
            exec(db, QStringLiteral("DELETE FROM SESSAO WHERE IDSESSAO = :ID"),
                 {{QStringLiteral(":ID"), id}});
        }))
        throw StoreBusy(storeBusyMessage());
}

int SessionManager::count() const
{
    // Includes expired sessions whose rows have not been deleted yet.
    return scalar(store().sessionConnection(), QStringLiteral("SELECT COUNT(*) FROM SESSAO")).toInt();
}

void SessionManager::sweep()
{
    store::Store &s = store();
    const qint64 t = now();
    try {
        shortWrite(s, busyWait(s), 1, [&](QSqlDatabase &db) {
            // With a lifetime of 60 s at time 1000, rows last used before 880 go, though use()
            // already refuses those before 940. The margin lets a late client still be told
            // Expired rather than Unknown.
            exec(db, QStringLiteral("DELETE FROM SESSAO WHERE NRULTUSO < :B"),
                 {{QStringLiteral(":B"), t - 2 * m_lifetime.count()}});
            // Both times must be over a day old, so a lock that still runs is kept however long
            // ago the failure was.
            exec(db, QStringLiteral("DELETE FROM TENTLOGIN WHERE NRULTFALHA < :B AND NRBLOQUEIO < :B"),
                 {{QStringLiteral(":B"), t - 86400}});
        });
    } catch (const std::exception &) {
        // The next sweep takes what this one left.
    }
}

void ThrottleState::fail(const ThrottleRule &r, qint64 now)
{
    // A lock that has been served starts a new count. With 5 failures and 60 s, a fifth failure at
    // 100 locks until 160; one at 170 counts as the first again.
    if (failures >= r.maxFailures && now >= lockedUntil)
        failures = 0;
    // Applies below the limit only, so a short window cannot clear a running lock. With a window
    // of 60 and a last failure at 100, one at 160 still adds up and one at 161 starts anew.
    if (r.window.count() > 0 && failures > 0 && failures < r.maxFailures &&
        now - lastFailure > r.window.count())
        failures = 0;
    lastFailure = now;
    // A failure recorded during a lock also lands here and extends it: after the lock until 160,
    // one at 130 moves the end to 190.
    if (++failures >= r.maxFailures)
        lockedUntil = now + r.lockTime.count();
}

StoredThrottle::StoredThrottle(store::Store &store, ThrottleRule rule, SessionManager::Clock clock)
    : m_store(store), m_rule(rule), m_clock(wallClock(std::move(clock)))
{
}

qint64 StoredThrottle::now() const
{
    return seconds(m_clock());
}

bool StoredThrottle::locked(const QString &key)
{
    // Keys are cut to 80 characters here and in failed() and succeeded() alike; a different cut in
    // one of them would miss the row.
    QSqlQuery q =
        exec(m_store.sessionConnection(),
             QStringLiteral("SELECT NRFALHAS, NRULTFALHA, NRBLOQUEIO FROM TENTLOGIN WHERE CDCHAVE = :K"),
             {{QStringLiteral(":K"), key.left(80)}});
    if (!q.next())
        return false;
    const ThrottleState st{q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    return st.locked(m_rule, now());
}

void StoredThrottle::failed(const QString &key)
{
    const QString k = key.left(80);
    const bool pg = m_store.sessionDialect() == Dialect::PostgreSQL;
    if (!shortWrite(m_store, busyWait(m_store), 5, [&](QSqlDatabase &db) {
            // The row is made first and then read locked, so two servers counting the same key
            // at once count both failures.
            exec(db,
                 QStringLiteral(
                     "INSERT INTO TENTLOGIN (CDCHAVE) VALUES (:K) ON CONFLICT (CDCHAVE) DO NOTHING"),
                 {{QStringLiteral(":K"), k}});
            // SQLite needs no row lock, since BEGIN IMMEDIATE already keeps other writers out.
            QSqlQuery q = exec(db,
                               QStringLiteral("SELECT NRFALHAS, NRULTFALHA, NRBLOQUEIO FROM TENTLOGIN "
                                              "WHERE CDCHAVE = :K") +
                                   (pg ? QStringLiteral(" FOR UPDATE") : QString()),
                               {{QStringLiteral(":K"), k}});
            // Built inside the body, so a repeated run starts from the stored count and adds this
            // failure once.
            ThrottleState st;
            if (q.next())
                st = {q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong()};
            st.fail(m_rule, now());
            exec(db,
                 QStringLiteral("UPDATE TENTLOGIN SET NRFALHAS = :F, NRULTFALHA = :L, NRBLOQUEIO = :B "
                                "WHERE CDCHAVE = :K"),
                 {{QStringLiteral(":F"), st.failures},
                  {QStringLiteral(":L"), st.lastFailure},
                  {QStringLiteral(":B"), st.lockedUntil},
                  {QStringLiteral(":K"), k}});
        }))
        throw StoreBusy(storeBusyMessage());
}

void StoredThrottle::succeeded(const QString &key)
{
    const QString k = key.left(80);
    // Only a key that failed before has a row to remove: a plain login writes nothing more.
    if (scalar(m_store.sessionConnection(),
               QStringLiteral("SELECT COUNT(*) FROM TENTLOGIN WHERE CDCHAVE = :K"),
               {{QStringLiteral(":K"), k}})
            .toInt() == 0)
        return;
    // A missed turn is ignored: the login stands, and the old count waits for a later success or
    // the sweep.
    shortWrite(m_store, busyWait(m_store), 3, [&](QSqlDatabase &db) {
        exec(db, QStringLiteral("DELETE FROM TENTLOGIN WHERE CDCHAVE = :K"), {{QStringLiteral(":K"), k}});
    });
}

} // namespace sup::rdm
