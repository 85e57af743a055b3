/*
 * Gives each thread its own Qt Sql connection to one SQLite file or PostgreSQL server, and takes
 * libpq connection strings apart. connection() looks in a thread-local map under the Database's
 * serial; on a miss it adds a driver under a new name, sets the engine up, runs the hook and then
 * records the name. The name is kept twice: in the thread's map, for look-up and for clean-up at
 * thread end, and in the shared Private, so that the destructor can remove what other threads
 * opened. The mutex in Private guards that list and the hook.
 */
#include "db/database.h"

#include "db/pgdriver.h"
#include "db/sql.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace sup {

ConnectionSettings ConnectionSettings::sqlite(const QString &path)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.sqlitePath = path;
    return s;
}

ConnectionSettings ConnectionSettings::postgres(const QString &conninfo)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.pgConnInfo = conninfo;
    return s;
}

// Values come out unquoted, so the text is for reading and not for connecting again: "host=a
// password='x y'" gives "postgresql:host=a password=***".
QString ConnectionSettings::describe() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + sqlitePath;
    QStringList parts;
    try {
        for (const auto &[k, v] : parseConnInfo(pgConnInfo))
            parts << k + QLatin1Char('=') + (k == QLatin1String("password") ? QStringLiteral("***") : v);
    } catch (const DbError &) {
        // Without pairs nobody can tell which part is the password, so none of the text is shown.
        return QStringLiteral("postgresql:(malformed connection string)");
    }
    return QStringLiteral("postgresql:") + parts.join(QLatin1Char(' '));
}

bool connInfoHoldsPassword(const QString &conninfo)
{
    try {
        const auto pairs = parseConnInfo(conninfo);
        // The key alone counts: "password=" with an empty value gives true as well.
        return std::any_of(pairs.begin(), pairs.end(),
                           [](const auto &kv) { return kv.first == QLatin1String("password"); });
    } catch (const DbError &) {
        return false;
    }
}

// One cursor, i, runs through the text: key, "=", value, with blanks allowed around the "=". Order
// and repeated keys are kept. "host = a user='b c'" gives (host, a) and (user, b c); an empty text
// gives an empty list.
QList<std::pair<QString, QString>> parseConnInfo(const QString &s)
{
    QList<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const qsizetype k0 = i;
        while (i < n && s[i] != QLatin1Char('=') && !s[i].isSpace())
            ++i;
        const QString key = s.mid(k0, i - k0);
        skipBlanks();
        // Refuses "=x" (no key), "host" (text ends before the "=") and "host x" (another character
        // in its place).
        if (key.isEmpty() || i >= n || s[i] != QLatin1Char('='))
            throw DbError("connection string: expected key=value");
        ++i;
        // Blanks after "=" are skipped before the value is read, so "password= user=x" gives one
        // pair, password with the value "user=x".
        skipBlanks();
        QString value;
        if (i < n && s[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character as it is, so \' does not close the value.
                // This test must come before the one for the quote.
                if (s[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += s[i + 1];
                    i += 2;
                } else if (s[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += s[i++];
                }
            }
            if (!closed)
                throw DbError("connection string: unterminated quoted value");
        } else {
            while (i < n && !s[i].isSpace()) {
                if (s[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += s[i + 1];
                    i += 2;
                } else {
                    value += s[i++];
                }
            }
        }
        out.append({key, value});
    }
    return out;
}

struct Database::Private
{
    // Key of this Database in the threads' maps. Serials count up and are not reused, so a later
    // Database cannot meet the entries of an earlier one, as it could with addresses as keys.
    quint64 serial = 0;
    ConnectionSettings settings;
    std::mutex mutex;
    QStringList names; // every connection opened for this Database, on any thread
    std::function<void(QSqlDatabase &)> onOpen;
};

namespace {

std::atomic<quint64> g_serial{0};

// The connections of one thread, removed when the thread ends.
struct ThreadConnections
{
    // The weak_ptr lets a thread see whether the Database still lives without keeping its Private
    // alive.
    std::map<quint64, std::pair<std::weak_ptr<Database::Private>, QString>> byDatabase;
    ~ThreadConnections()
    {
        for (auto &[serial, entry] : byDatabase) {
            // A failed lock() means that the Database is gone, and its destructor has already
            // removed the names.
            if (auto p = entry.first.lock()) {
                {
                    std::lock_guard lock(p->mutex);
                    p->names.removeAll(entry.second);
                }
                QSqlDatabase::removeDatabase(entry.second);
            }
        }
    }
};

thread_local ThreadConnections t_connections;

void openSqlite(QSqlDatabase &db, const ConnectionSettings &s)
{
    db.setDatabaseName(s.sqlitePath);
    // Qt reads the connect options in open(), so they must be set before it.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.busyTimeoutMs));
    if (!db.open())
        throw DbError(QStringLiteral("cannot open SQLite store %1: %2")
                          .arg(s.sqlitePath, db.lastError().text())
                          .toStdString());
    // WAL lets readers go on while one writer writes; NORMAL sync is safe with WAL. The mode is
    // kept in the file; switching it needs the file to itself, and SQLite does not wait for that
    // through the busy timeout, so a connection opened beside another one retries.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QSqlQuery q(db);
        // Asks for the mode first: a file already in WAL mode needs no switch, and so no moment
        // alone with the file.
        if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            break;
        q.finish();
        // SQLite answers with the mode now in force, so the answer is compared and not just the
        // success of exec().
        if (q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            break;
        if (waited.elapsed() > s.busyTimeoutMs)
            throw DbError(QStringLiteral("cannot switch SQLite store %1 to WAL mode: %2")
                              .arg(s.sqlitePath, q.lastError().text())
                              .toStdString());
        QThread::msleep(20);
    }
    // This setting and the next belong to the connection and not to the file, so they are made on
    // each open.
    execDirect(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    execDirect(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    registerSqliteFunctions(db);
}

void openPostgres(QSqlDatabase &db, const ConnectionSettings &s)
{
    parseConnInfo(s.pgConnInfo); // a malformed text fails here with its own message
    if (!db.open())
        throw DbError(QStringLiteral("cannot open PostgreSQL store %1: %2")
                          .arg(s.describe(), db.lastError().text())
                          .toStdString());
    // The driver reads dates and times in ISO form, whatever the server's default is.
    execDirect(db, QStringLiteral("SET datestyle TO ISO, YMD"));
    // Notices ("already exists, skipping") are not for the server's log.
    execDirect(db, QStringLiteral("SET client_min_messages TO WARNING"));
}

} // namespace

Database::Database(ConnectionSettings settings)
    : m_settings(std::move(settings)), d(std::make_shared<Private>())
{
    d->serial = ++g_serial;
    d->settings = m_settings;
}

Database::~Database()
{
    QStringList names;
    {
        std::lock_guard lock(d->mutex);
        // The names are taken out under the lock and removed after it. Other threads must have
        // finished with their connections by now.
        names = d->names;
        d->names.clear();
    }
    // Reaches the calling thread's map; entries in other threads' maps stay until those threads
    // end, where their weak_ptr no longer locks.
    t_connections.byDatabase.erase(d->serial);
    for (const QString &n : names)
        QSqlDatabase::removeDatabase(n);
}

Dialect Database::dialect() const
{
    return m_settings.engine == ConnectionSettings::Engine::SQLite ? Dialect::SQLite : Dialect::PostgreSQL;
}

void Database::setOnOpen(std::function<void(QSqlDatabase &)> hook)
{
    // Connections that are already open do not run the new hook.
    std::lock_guard lock(d->mutex);
    d->onOpen = std::move(hook);
}

QSqlDatabase Database::connection() const
{
    auto it = t_connections.byDatabase.find(d->serial);
    if (it != t_connections.byDatabase.end()) {
        // The argument false asks Qt not to open the connection by itself: a closed one is
        // replaced through the full set-up below.
        QSqlDatabase db = QSqlDatabase::database(it->second.second, false);
        if (db.isValid() && db.isOpen())
            return db;
        closeThreadConnection();
    }
    // Serial 3 on thread 0x7f10 gives "sup_db_3_7f10", unique per Database and running thread.
    const QString name = QStringLiteral("sup_db_%1_%2")
                             .arg(d->serial)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16);
    const bool sqlite = m_settings.engine == ConnectionSettings::Engine::SQLite;
    std::function<void(QSqlDatabase &)> hook;
    {
        std::lock_guard lock(d->mutex);
        // Copied so that the hook runs without the mutex held.
        hook = d->onOpen;
    }
    {
        // PostgreSQL runs on our libpq driver, which binds values as parameters (db/pgdriver.h).
        QSqlDatabase db;
        if (sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        } else {
            auto *driver = new PgDriver;
            driver->setConnInfo(m_settings.pgConnInfo);
            db = QSqlDatabase::addDatabase(driver, name);
        }
        try {
            if (sqlite)
                openSqlite(db, m_settings);
            else
                openPostgres(db, m_settings);
            // The hook must work on the handle it is given: connection() would not find this
            // connection yet, as it is recorded further down.
            if (hook)
                hook(db);
        } catch (...) {
            // The handle must let go first, or Qt reports the connection as still in use when it
            // is removed. Nothing has been recorded yet, so the next call starts afresh.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
    }
    {
        std::lock_guard lock(d->mutex);
        d->names << name;
    }
    t_connections.byDatabase[d->serial] = {d, name};
    return QSqlDatabase::database(name, false);
}

void Database::closeThreadConnection() const
{
    auto it = t_connections.byDatabase.find(d->serial);
    if (it == t_connections.byDatabase.end())
        return;
    // A copy, since erase() destroys the entry that holds the name.
    const QString name = it->second.second;
    t_connections.byDatabase.erase(it);
    {
        std::lock_guard lock(d->mutex);
        d->names.removeAll(name);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace sup
