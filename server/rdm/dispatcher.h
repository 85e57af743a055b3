#pragma once
// The remote data module "Sup03600.rdmCtrlPedColeta": the table of its methods and the one
// place where every call is checked and run, shared by the HTTP front and the in-process
// transport.
//
// A call is accepted only with a valid session, the right server name, a known method and
// arguments of the declared count and types (the method catalogue, wire/catalog.h); an argument
// declared as the operator code must hold the session's own operator. The method then runs in
// one database transaction (read only for methods that only read; the write path of
// rdm/writepath.h, run again while the store is busy, for methods that write; a method that
// waits on the marketplace opens its own short ones, see Access::Steps), and the
// by-reference arguments that the caller reads back go back to it with the values the method
// left in them. Every failure becomes an error reply with a text for the
// user; database and internal failures are logged with their detail and shown without it.
//
// Methods live in methods/, one file per group of what they serve; each group has a
// register function that methods.cpp calls.
#include "core/variant.h"
#include "db/dialect.h"
#include "rdm/replybody.h"
#include "rdm/ruleerror.h"
#include "rdm/sessions.h"
#include "rdm/writepath.h"
#include "wire/catalog.h"
#include "wire/transport.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <stdexcept>

namespace sup::store {
class Store;
}

namespace sup::rdm {

inline constexpr const char *ServerName = CatalogServerName;

using sup::ArgType;
using sup::argTypeName;

struct ArgSpec
{
    QString name; // for messages: "lista de fornecedores"
    ArgType type = ArgType::Text;
    bool byRef = false;        // the client passes it by reference
    bool operatorCode = false; // must be the session's operator
    bool readBack = false;     // goes back to the caller when passed by reference
};

struct CallContext
{
    QSqlDatabase &db;
    Dialect dialect;
    store::Store &store;
    const QString &operador; // the session's operator
    QList<Variant> &args;    // checked arguments; a method may replace by-reference ones
    const Variant &arg(int i) const { return args.at(i); }
    QString text(int i) const { return args.at(i).toString(); }
    // Only for Access::Steps: the method's own short transactions. read() runs its body in a
    // read-only transaction; write() in the write path (rdm/writepath.h), again from the start
    // while the store is busy. Between them the method holds no transaction.
    std::function<void(const std::function<void()> &)> read;
    std::function<Variant(const std::function<Variant()> &)> write;
};

// Read: one read-only transaction. Write: one write-path transaction. Steps: the method waits on
// something outside the store (the marketplace) and so runs in no transaction of its own; it
// reads and writes through CallContext::read and ::write, never while waiting.
enum class Access { Read, Write, Steps };

struct MethodDef
{
    QString name;
    QList<ArgSpec> args;
    Access access = Access::Read;
    std::function<Variant(CallContext &)> run;
    // A method whose result is big writes it straight into the reply body instead (one value).
    std::function<void(CallContext &, ValueWriter &)> write = {};
};

class MethodRegistry
{
public:
    // A method of the catalogue: its arguments are the catalogue's. Raises std::logic_error for a
    // name the catalogue does not declare or one registered before.
    void add(const QString &name, Access access, std::function<Variant(CallContext &)> run);
    // A catalogue method that writes its result into the reply body (MethodDef::write).
    void addWriting(const QString &name, Access access,
                    std::function<void(CallContext &, ValueWriter &)> write);
    // A method outside the catalogue (the fixtures of tests) with its own arguments. Raises
    // std::logic_error for a catalogue name (whose arguments are not the method's to choose) or
    // a repeated one.
    void add(MethodDef def);
    // Method names are compared without regard to letter case, as late-bound calls are.
    const MethodDef *find(const QString &name) const;
    QStringList names() const;

private:
    void insert(MethodDef def);

    QMap<QString, MethodDef> m_methods; // by upper-case name
};

// Fills the registry with every method the server has (methods/methods.cpp).
void registerAllMethods(MethodRegistry &registry);

struct CallLog
{
    QString kind; // "call", "login", "logout"
    QString method;
    QString operador;
    qint64 micros = 0;
    QString outcome;  // "ok" or the error code
    int attempts = 0; // runs of a writing method (above 1 when the store was busy)
    QString detail;   // for the log only (database text); never values of arguments
};

// A call's reply as the HTTP body: {"result": ..., "refs": [...]} or the error body.
struct EncodedReply
{
    bool ok = false;
    QString errorCode;
    ReplyBody body;
};

class Dispatcher
{
public:
    Dispatcher(store::Store &store, const MethodRegistry &registry, SessionManager &sessions);

    LoginReply login(const QString &operador, const QString &password);
    void logout(const QString &token);
    CallReply call(const QString &token, const CallRequest &request);
    // The same call with its reply written as the body the HTTP front sends: a method that
    // writes its result does so straight into it. Raises PacketError when a method's value
    // cannot be encoded. With pieces, a reading method that writes its result sends the body
    // while it writes it (ReplyBody::sendWhileWriting): what the sink took leaves before the
    // call ends, and the reply's body is the rest; when the call then fails, the error body is
    // not the answer any more (the sink has had pieces: the caller must cut the answer off).
    EncodedReply callEncoded(const QString &token, const CallRequest &request, PieceSink *pieces = nullptr);

    // Called once per login, logout and call (from the calling thread).
    void setLogger(std::function<void(const CallLog &)> logger) { m_logger = std::move(logger); }
    // At most this many password checks at once (each argon2id check holds its memory).
    void setMaxConcurrentLogins(int n);
    // How writing methods run again when the store is busy (rdm/writepath.h). By default a
    // PostgreSQL lock is waited for as long as the store's busy timeout.
    void setWriteRetry(WriteRetry retry) { m_writeRetry = std::move(retry); }

    SessionManager &sessions() { return m_sessions; }
    store::Store &store() { return m_store; }
    const MethodRegistry &registry() const { return m_registry; }

private:
    // With out, an ok reply is written there whole and its result and refs stay empty.
    CallReply dispatch(const QString &token, const CallRequest &request, ReplyBody *out,
                       PieceSink *pieces = nullptr);
    CallReply run(const QString &operador, const MethodDef &m, const CallRequest &request, CallLog &log,
                  ReplyBody *out, PieceSink *pieces);
    void report(const CallLog &log) const;
    // A writing call's transaction (rdm/writepath.h), on SQLite after its turn in the store's
    // write queue.
    Variant write(QSqlDatabase &db, Dialect d, const std::function<Variant()> &body, int *attempts);

    store::Store &m_store;
    const MethodRegistry &m_registry;
    SessionManager &m_sessions;
    StoredThrottle m_throttle; // the operators' lock-out
    std::function<void(const CallLog &)> m_logger;
    WriteRetry m_writeRetry;
    std::chrono::milliseconds m_turnWait{0}; // at most this long in the SQLite write queue
    std::atomic<qint64> m_lastKeySweep{0};   // when expired request keys were last removed (s)
    struct LoginGate;
    std::shared_ptr<LoginGate> m_gate;
};

} // namespace sup::rdm
