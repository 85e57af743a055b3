/*
 * Opens a store from its settings, hands out connections to it, and holds the numbering and
 * operator password routines that run over such a connection. Opening has a fixed order: the file
 * is created, connected and migrated, and only then does a plain SQLite file get its side file for
 * sessions. Two optional databases stay null where the engine or path has no use for them, and
 * that null decides the route taken for numbers and sessions. Password checks are split into a
 * short row read and a slow hash, so the hash can run outside a transaction.
 */
#include "store/store.h"

#include "store/filemodes.h"
#include "store/schema.h"

#include <sodium.h>

namespace sup::store {

StoreSettings StoreSettings::from(const QString &sqlitePath, const QString &pgConnInfo, const QString &keyHex)
{
    // Equal emptiness covers both bad cases at once: neither value given, or both.
    if (sqlitePath.isEmpty() == pgConnInfo.isEmpty())
        throw DbError("store: give either a SQLite file or a PostgreSQL connection string");
    StoreSettings s;
    s.connection = sqlitePath.isEmpty() ? ConnectionSettings::postgres(pgConnInfo)
                                        : ConnectionSettings::sqlite(sqlitePath);
    const QString hex = keyHex.isEmpty() ? QString::fromLocal8Bit(qgetenv("SUP_STORE_KEY")) : keyHex;
    if (!hex.isEmpty()) {
        try {
            s.secretKey = SecretBox::keyFromHex(hex);
        } catch (const SecretError &e) {
            throw DbError(std::string("store: ") + e.what());
        }
    }
    return s;
}

// An empty key must go to the default SecretBox, because the keyed constructor raises for anything
// but 32 bytes. On SQLite m_numbering stays null, which is what takeNumbers() tests.
Store::Store(const StoreSettings &settings)
    : m_settings(settings), m_db(std::make_unique<Database>(settings.connection)),
      m_secrets(settings.secretKey.isEmpty() ? SecretBox() : SecretBox(settings.secretKey))
{
    if (settings.connection.engine != ConnectionSettings::Engine::PostgreSQL)
        return;
    m_numbering = std::make_unique<Database>(settings.connection);
    const int wait = settings.connection.busyTimeoutMs;
    // The wait is captured by value because the hook outlives this constructor.
    m_numbering->setOnOpen([wait](QSqlDatabase &db) {
        // The number's own commit need not reach the disk first: the call that uses the number
        // commits after it, and flushing that commit flushes this one too. A crash before then
        // loses both, and the number is given again.
        execDirect(db, QStringLiteral("SET synchronous_commit = off"));
        // PostgreSQL reads a bare number as milliseconds, and 0 would switch the timeout off, so
        // without a positive wait the server's own setting stands.
        if (wait > 0)
            execDirect(db, QStringLiteral("SET lock_timeout = %1").arg(wait));
    });
}

Store::~Store() = default;

std::unique_ptr<Store> Store::open(const StoreSettings &settings)
{
    // The store holds password hashes and sealed secrets: a new file is the owner's alone, and
    // SQLite gives its WAL and shared-memory files the mode of the store file.
    const QString &path = settings.connection.sqlitePath;
    // An in-memory name or a file: URI is not a plain path to create. For a real path this must
    // come before the connection, or SQLite would make the file itself with the process's default
    // permissions.
    if (settings.connection.engine == ConnectionSettings::Engine::SQLite && !path.isEmpty() &&
        path != QLatin1String(":memory:") && !path.startsWith(QLatin1String("file:")))
        createOwnerOnlyFile(path);
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Store> s(new Store(settings));
    QSqlDatabase db = s->connection();
    migrate(db, s->dialect());
    if (const QString side = sessionFilePath(settings.connection); !side.isEmpty()) {
        createOwnerOnlyFile(side);
        s->m_sessions = std::make_unique<Database>(ConnectionSettings::sqlite(side));
        QSqlDatabase sdb = s->m_sessions->connection();
        // The side file holds the store's own tables of the latest schema; what it holds is
        // for the day, so a later change of them may start it empty. Two servers opening it at
        // once make them once: the second waits for the first's transaction.
        execDirect(sdb, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            makeSessionTables(sdb);
        } catch (...) {
            // A plain query ignores a failing ROLLBACK, so the exception that reaches the caller
            // is the one that stopped the table creation.
            QSqlQuery(sdb).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        execDirect(sdb, QStringLiteral("COMMIT"));
    }
    return s;
}

// Creates only the tables that are absent, with their indexes. The existence check and the CREATE
// are separate statements, so the caller must already hold the write transaction; otherwise two
// processes could both find a table absent and the second CREATE would fail.
void Store::makeSessionTables(QSqlDatabase &sdb)
{
    for (const char *name : {"SESSAO", "TENTLOGIN"}) {
        if (scalar(sdb,
                   QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :N"),
                   {{QStringLiteral(":N"), QString::fromLatin1(name)}})
                .toInt() > 0)
            continue;
        const Table &t = currentTable(QString::fromLatin1(name));
        execDirect(sdb, createTableSql(t, Dialect::SQLite));
        for (const Index &i : t.indexes)
            execDirect(sdb, createIndexSql(t.name, i, Dialect::SQLite));
    }
}

// For example, /data/sup.db gives /data/sup.db-sessoes. The exclusions mirror those in open():
// without a plain path there is nothing to put a file beside.
QString Store::sessionFilePath(const ConnectionSettings &c)
{
    const QString &path = c.sqlitePath;
    if (c.engine != ConnectionSettings::Engine::SQLite || path.isEmpty() ||
        path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return {};
    return path + QStringLiteral("-sessoes");
}

QSqlDatabase Store::sessionConnection() const
{
    return m_sessions ? m_sessions->connection() : m_db->connection();
}

Dialect Store::dialect() const
{
    return m_db->dialect();
}

int Store::schemaVersion() const
{
    return sup::store::schemaVersion(connection());
}

QSqlDatabase Store::connection() const
{
    return m_db->connection();
}

// The UPDATE comes first because it locks the row, so the SELECT reads this caller's own result.
// With NRULTIMO at 41 and count 3, the row becomes 44 and 44 - 3 + 1 = 42 is returned, standing
// for 42 to 44. With count 0 the row stays at 41 and 42 is returned.
qint64 reserveNumbers(QSqlDatabase &db, const QString &name, qint64 count)
{
    QSqlQuery u =
        exec(db, QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = NRULTIMO + :C WHERE NMNUMERADOR = :N"),
             {{QStringLiteral(":C"), count}, {QStringLiteral(":N"), name}});
    if (u.numRowsAffected() != 1)
        throw DbError("no numbering named " + name.toStdString());
    const qint64 last = scalar(db, QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = :N"),
                               {{QStringLiteral(":N"), name}})
                            .toLongLong();
    return last - count + 1;
}

qint64 Store::takeNumbers(QSqlDatabase &db, const QString &name, qint64 count)
{
    if (!m_numbering)
        return reserveNumbers(db, name, count);
    // One statement outside the call's transaction: it commits at once and frees the row.
    QSqlDatabase own = m_numbering->connection();
    // RETURNING raises and reads the number in one statement. A separate SELECT after the commit
    // could already see another caller's increase.
    QSqlQuery q = exec(own,
                       QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = NRULTIMO + :C WHERE NMNUMERADOR = :N "
                                      "RETURNING NRULTIMO"),
                       {{QStringLiteral(":C"), count}, {QStringLiteral(":N"), name}});
    if (!q.next())
        throw DbError("no numbering named " + name.toStdString());
    return q.value(0).toLongLong() - count + 1;
}

QString Store::takeNumber(QSqlDatabase &db, const QString &name, int width)
{
    return numberText(takeNumbers(db, name, 1), width);
}

// The width is a minimum: 42 becomes 00000042 at width 8, while a nine-digit number keeps all its
// digits.
QString numberText(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString nextNumber(QSqlDatabase &db, const QString &name, int width)
{
    QSqlQuery u =
        exec(db, QStringLiteral("UPDATE NUMERADOR SET NRULTIMO = NRULTIMO + 1 WHERE NMNUMERADOR = :N"),
             {{QStringLiteral(":N"), name}});
    if (u.numRowsAffected() != 1)
        throw DbError("no numbering named " + name.toStdString());
    const qint64 n = scalar(db, QStringLiteral("SELECT NRULTIMO FROM NUMERADOR WHERE NMNUMERADOR = :N"),
                            {{QStringLiteral(":N"), name}})
                         .toLongLong();
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

namespace {

// Calling this before each use is fine, since sodium_init() returns 1 when the library is already
// initialised and only a negative value means failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw DbError("libsodium cannot start");
}

} // namespace

// The resulting text carries its algorithm, cost limits and random salt. The same password
// therefore hashes differently each time, and raising the limits later leaves stored hashes
// verifiable.
QString hashPassword(const QString &password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError("password hash: out of memory");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    initSodium();
    if (hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    // The encoding must stay the one hashPassword() uses, or passwords with accented letters would
    // stop matching.
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

void setOperatorPassword(QSqlDatabase &db, const QString &cdOperador, const QString &password)
{
    QSqlQuery q = exec(db, QStringLiteral("UPDATE OPERADOR SET DSSENHAHASH = :H WHERE CDOPERADOR = :C"),
                       {{QStringLiteral(":H"), hashPassword(password)}, {QStringLiteral(":C"), cdOperador}});
    // The affected row count doubles as the existence check, sparing a separate read.
    if (q.numRowsAffected() != 1)
        throw DbError("no such operator: " + cdOperador.toStdString());
}

// An unknown code returns the defaults, an empty hash and inactive. Any IDOPERATIVO other than A,
// NULL included, also counts as inactive.
OperatorLogin readOperatorLogin(QSqlDatabase &db, const QString &cdOperador)
{
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT DSSENHAHASH, IDOPERATIVO FROM OPERADOR WHERE CDOPERADOR = :C"),
             {{QStringLiteral(":C"), cdOperador}});
    OperatorLogin login;
    if (q.next()) {
        login.hash = q.value(0).toString();
        login.active = q.value(1).toString() == QLatin1String("A");
    }
    return login;
}

bool checkOperatorPassword(const OperatorLogin &login, const QString &password)
{
    if (login.hash.isEmpty()) {
        // Spend the same time as a real check, so that the answer time does not tell which
        // operator codes exist.
        static const QString dummy = hashPassword(QStringLiteral("sup-dummy"));
        // The result is dropped on purpose: even a password equal to the dummy's must be refused.
        verifyPassword(dummy, password);
        return false;
    }
    // The hash check stands first because && stops early; with active in front, an inactive
    // operator would be answered at once and so be told apart by time.
    return verifyPassword(login.hash, password) && login.active;
}

bool checkOperatorPassword(QSqlDatabase &db, const QString &cdOperador, const QString &password)
{
    return checkOperatorPassword(readOperatorLogin(db, cdOperador), password);
}

} // namespace sup::store
