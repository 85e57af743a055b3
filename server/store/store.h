#pragma once
// The application server's store: the company database that the methods read and write, on a
// SQLite file (the embedded default) or on PostgreSQL. Opening a store brings its schema up to
// the latest version (store/schema.h); every thread of the server gets its own connection.
//
// Typical use in a method:
//
//   auto rows = store.inTransaction([&](QSqlDatabase &db) {
//       return sup::exec(db, "SELECT ... WHERE CDFILIAL = :P_CDFILIAL", {{":P_CDFILIAL", x}});
//   });
//
// Names: tables and columns are written in upper case without quotes; PostgreSQL keeps them in
// lower case, so result field names must be read through sup::upperFieldName().
#include "db/database.h"
#include "db/sql.h"
#include "store/secrets.h"
#include "store/writequeue.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>

namespace sup::store {

struct StoreSettings
{
    ConnectionSettings connection;
    // Key of the enciphered stored secrets (e-mail passwords): 32 bytes. Empty: the store opens,
    // but sealing or opening a secret raises.
    QByteArray secretKey;

    // From command-line style values: exactly one of sqlitePath and pgConnInfo is non-empty.
    // The key comes from keyHex or, when that is empty, from the environment variable
    // SUP_STORE_KEY (64 hexadecimal digits); a malformed key raises DbError.
    static StoreSettings from(const QString &sqlitePath, const QString &pgConnInfo,
                              const QString &keyHex = {});
};

class Store
{
public:
    // Opens the database and applies the pending migrations (in one transaction, serialised
    // between processes). Raises DbError.
    static std::unique_ptr<Store> open(const StoreSettings &settings);
    ~Store();

    Dialect dialect() const;
    int schemaVersion() const;
    const StoreSettings &settings() const { return m_settings; }

    // The calling thread's connection.
    QSqlDatabase connection() const;
    Database &database() { return *m_db; }

    // Runs f(db) in one transaction on the thread's connection: committed when f returns,
    // rolled back when it raises (the exception goes on).
    template <class F> auto inTransaction(F &&f) -> std::invoke_result_t<F, QSqlDatabase &>
    {
        QSqlDatabase db = connection();
        Transaction tx(db);
        if constexpr (std::is_void_v<std::invoke_result_t<F, QSqlDatabase &>>) {
            f(db);
            tx.commit();
        } else {
            auto r = f(db);
            tx.commit();
            return r;
        }
    }

    // Enciphers and deciphers stored e-mail passwords (see store/secrets.h).
    const SecretBox &secrets() const { return m_secrets; }

    // The writers' turns on a SQLite store (store/writequeue.h); the write path takes one before
    // its transaction. Unused on PostgreSQL, whose writers lock rows, not the store.
    WriteQueue &writeQueue() { return m_writeQueue; }

    // Where the sessions and the failed-login counts live (SESSAO, TENTLOGIN). On PostgreSQL and
    // on a SQLite store in memory: the store itself. On a SQLite file: a file of its own beside
    // it (the store's path with "-sessoes"), with its own writers' queue, so that a login, which
    // writes its session, never waits for the store's one writer nor makes a call's writer wait.
    QSqlDatabase sessionConnection() const;
    Dialect sessionDialect() const { return dialect(); }
    WriteQueue &sessionWriteQueue() { return m_sessions ? m_sessionQueue : m_writeQueue; }
    // The side file of a SQLite store's sessions, empty when there is none.
    static QString sessionFilePath(const ConnectionSettings &c);

    // Takes count numbers of a numbering (below) for the writing call running in db's
    // transaction and returns the first; the others follow it. On SQLite they are taken in that
    // transaction, whose writer holds the store anyway: a call that rolls back gives them back.
    // On PostgreSQL they are taken at once in a transaction of their own, on a second connection
    // of the thread, so the numbering row is locked for one statement instead of until the call
    // ends and writers of other orders do not queue behind each other; a call that rolls back
    // leaves its numbers unused. Raises DbError for an unknown name (and, on PostgreSQL, when the
    // row stays locked longer than the busy timeout, as a busy store).
    qint64 takeNumbers(QSqlDatabase &db, const QString &name, qint64 count);
    // One number so, written as numberText() writes it.
    QString takeNumber(QSqlDatabase &db, const QString &name, int width = 8);

private:
    explicit Store(const StoreSettings &settings);
    static void makeSessionTables(QSqlDatabase &sessions);
    StoreSettings m_settings;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Database> m_numbering; // PostgreSQL: the threads' connections for takeNumbers()
    std::unique_ptr<Database> m_sessions;  // SQLite file: the sessions' side file
    WriteQueue m_sessionQueue;
    SecretBox m_secrets;
    WriteQueue m_writeQueue;
};

// The next number of a numbering (NUMERADOR: "NRPEDCOLETA", "NRPEDIDOCOL", "NRCOLEPRECO",
// "NRLISTAPRECO", "NRLISTAPED"), written with leading zeros to width digits. Call it inside the
// transaction that uses the number: the row stays locked until it ends, so two callers never
// get the same number. An unknown name raises DbError. Writing methods take their numbers
// through Store::takeNumbers(), which holds the row for less on PostgreSQL.
QString nextNumber(QSqlDatabase &db, const QString &name, int width = 8);
// Takes count numbers of a numbering at once, under the same lock, and returns the first (the
// others follow it). count 0 takes none and returns the next number without taking it.
qint64 reserveNumbers(QSqlDatabase &db, const QString &name, qint64 count);
// A number written with leading zeros to width digits, as nextNumber() gives it.
QString numberText(qint64 n, int width = 8);

// Operator passwords: argon2id hashes (libsodium's crypto_pwhash_str) in OPERADOR.DSSENHAHASH.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &hash, const QString &password);
// Raises DbError when the operator does not exist.
void setOperatorPassword(QSqlDatabase &db, const QString &cdOperador, const QString &password);
// False for an unknown operator, an operator without a password, an inactive one or a wrong
// password.
bool checkOperatorPassword(QSqlDatabase &db, const QString &cdOperador, const QString &password);

// The same check in two steps, so that the slow hash check holds no transaction: what the store
// keeps of an operator's login (one short read), then the check of a password against it.
struct OperatorLogin
{
    QString hash; // empty: unknown operator or no password
    bool active = false;
};
OperatorLogin readOperatorLogin(QSqlDatabase &db, const QString &cdOperador);
bool checkOperatorPassword(const OperatorLogin &login, const QString &password);

} // namespace sup::store
