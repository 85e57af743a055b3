/*
 * Checks logins and sessions, runs the called method in the transactions its access asks for, and
 * turns failures into the protocol's error codes. A call goes from call() or callEncoded() to
 * dispatch(), which settles session, server and method, and on to run(), which checks the
 * arguments and builds the answer. Database writes pass through write(), where on SQLite they wait
 * for their turn. A request key is claimed in the store, so a repeated call gets the recorded
 * answer. The registry is read without a lock and must be filled before calls are served.
 */
#include "rdm/dispatcher.h"

#include "data/packetcodec.h"
#include "db/sql.h"
#include "rdm/requestkeys.h"
#include "store/store.h"
#include "wire/wire.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace sup::rdm {

namespace {

// The lock-out's key of an operator in the store's failed-login counts.
QString operatorKey(const QString &code)
{
    return QStringLiteral("operador:") + code;
}

const char *kMissingSession = "Sessão não informada: faça o login no servidor de aplicação.";
const char *kUnknownSession = "Sessão inválida: faça o login no servidor de aplicação novamente.";
const char *kExpiredSession = "Sessão expirada: faça o login no servidor de aplicação novamente.";

// Converts v to the declared type, or gives false.
bool coerce(Variant &v, ArgType t)
{
    switch (t) {
    case ArgType::Any:
        return true;
    case ArgType::Text:
        // A null becomes an empty text, so a method does not have to tell the two apart in a Text
        // argument.
        if (v.isNull())
            v = QString();
        return v.isString();
    case ArgType::Date:
        return v.type() == Variant::Type::DateTime;
    case ArgType::Number:
        return v.isNumber();
    case ArgType::Integer:
        // A whole number may arrive as a double: 3.0 becomes 3, while 3.5, NaN and 9e15 give
        // false. Below 9e15 a double still holds whole numbers exactly (up to 2^53, about
        // 9.007e15), so the cast loses nothing.
        if (v.type() == Variant::Type::Double) {
            const double d = v.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15) {
                v = static_cast<qint64>(d);
                return true;
            }
            return false;
        }
        return v.type() == Variant::Type::Integer;
    case ArgType::Packet:
        return v.isPacket();
    case ArgType::Array:
        return v.isArray();
    }
    return false;
}

// A read-only method runs in a transaction that cannot write: a deferred one with query_only
// on SQLite (so readers do not queue behind writers), READ ONLY on PostgreSQL.
class ReadTransaction
{
public:
    ReadTransaction(QSqlDatabase &db, Dialect d) : m_db(db), m_dialect(d)
    {
        if (d == Dialect::SQLite) {
            execDirect(m_db, QStringLiteral("PRAGMA query_only = ON"));
            m_queryOnly = true;
            execDirect(m_db, QStringLiteral("BEGIN DEFERRED"));
        } else {
            if (!m_db.transaction())
                throw DbError(m_db.lastError().text().toStdString());
            // SET TRANSACTION holds for the transaction just begun, so on PostgreSQL nothing has
            // to be reset on the connection afterwards.
            execDirect(m_db, QStringLiteral("SET TRANSACTION READ ONLY"));
        }
        m_active = true;
    }
    // Without a commit(), as when the method threw, the transaction is rolled back. The statements
    // use exec() and let an error pass, because an exception leaving a destructor during unwinding
    // would end the process.
    ~ReadTransaction()
    {
        if (m_active) {
            if (m_dialect == Dialect::SQLite) {
                QSqlQuery q(m_db);
                q.exec(QStringLiteral("ROLLBACK"));
            } else {
                m_db.rollback();
            }
        }
        // query_only belongs to the connection and outlives the transaction. Left on, it would
        // make the next write over this connection fail.
        if (m_queryOnly) {
            QSqlQuery q(m_db);
            q.exec(QStringLiteral("PRAGMA query_only = OFF"));
        }
    }
    void commit()
    {
        m_active = false;
        if (m_dialect == Dialect::SQLite)
            execDirect(m_db, QStringLiteral("COMMIT"));
        else if (!m_db.commit())
            throw DbError(m_db.lastError().text().toStdString());
    }

private:
    QSqlDatabase &m_db;
    Dialect m_dialect;
    bool m_active = false;
    bool m_queryOnly = false;
};

// The end of an ok reply after its result, as encodeCallReply() writes it.
void appendRefs(ReplyBody &out, const QList<std::pair<int, Variant>> &refs)
{
    // Continues the object that the "result" prefix opened and closes it. One reference at
    // position 0 gives ,"refs":[{"index":0,"value":...}]} and none gives ,"refs":[]}. Positions
    // count from 0, unlike those in the messages to the user.
    out.append(std::string_view(",\"refs\":["));
    for (qsizetype i = 0; i < refs.size(); ++i) {
        if (i)
            out.append(',');
        out.append(std::string_view("{\"index\":"));
        out.append(QByteArrayView(QByteArray::number(refs.at(i).first)));
        out.append(std::string_view(",\"value\":"));
        out.append(QByteArrayView(encodeVariant(refs.at(i).second)));
        out.append('}');
    }
    out.append(std::string_view("]}"));
}

// Wall-clock time, since it goes to the request-key functions along with the database; a steady
// clock's count would mean nothing to another process.
qint64 nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Takes the name's spelling and the arguments from the catalogue, so the caller gives only the
// access and the body. A name the catalogue lacks throws instead of being registered.
void MethodRegistry::add(const QString &name, Access access, std::function<Variant(CallContext &)> run)
{
    const MethodDecl *decl = findMethod(name);
    if (!decl)
        throw std::logic_error("method not in the catalogue: " + name.toStdString());
    MethodDef def{decl->qName(), {}, access, std::move(run)};
    def.args.reserve(decl->argCount());
    for (const ArgDecl &a : decl->args)
        def.args.append({QString::fromUtf8(a.name), a.type, a.byRef, a.operatorCode, a.readBack});
    insert(std::move(def));
}

void MethodRegistry::addWriting(const QString &name, Access access,
                                std::function<void(CallContext &, ValueWriter &)> write)
{
    add(name, access,
        [](CallContext &) -> Variant { throw std::logic_error("a writing method has no value"); });
    // insert() used the same upper-case key, so operator[] finds the entry just made and does not
    // create an empty one.
    MethodDef &def = m_methods[name.toUpper()];
    def.run = nullptr;
    def.write = std::move(write);
}

// For methods outside the catalogue, which bring their own argument list. A catalogue name is
// refused so that its arguments have one source.
void MethodRegistry::add(MethodDef def)
{
    if (findMethod(def.name))
        throw std::logic_error("a catalogue method takes its arguments from the catalogue: " +
                               def.name.toStdString());
    insert(std::move(def));
}

void MethodRegistry::insert(MethodDef def)
{
    // The key is in upper case, so "Abc" and "ABC" are the same method and registering both
    // throws. def.name keeps its spelling for messages, the log and names().
    const QString key = def.name.toUpper();
    if (m_methods.contains(key))
        throw std::logic_error("method registered twice: " + def.name.toStdString());
    if (!def.run && !def.write)
        throw std::logic_error("method without body: " + def.name.toStdString());
    m_methods.insert(key, std::move(def));
}

namespace {

// True when a text of v (a text, an element of a list, a cell or field name of a packet) holds
// the NUL character, which PostgreSQL cannot store and SQLite would keep only in part: such a
// value is refused alike on both engines before any SQL runs.
bool holdsNul(const Variant &v)
{
    // Calls itself for elements and cells, so a text inside a list held by a packet's cell is
    // found as well.
    switch (v.type()) {
    case Variant::Type::String:
        return v.toString().contains(QChar(0));
    case Variant::Type::Array:
        for (const Variant &e : v.toArray())
            if (holdsNul(e))
                return true;
        return false;
    case Variant::Type::Packet: {
        const DataPacket &p = v.toPacket();
        for (const FieldDef &f : p.fields)
            if (f.name.contains(QChar(0)))
                return true;
        for (const QList<Variant> &row : p.rows)
            for (const Variant &cell : row)
                if (holdsNul(cell))
                    return true;
        return false;
    }
    default:
        return false;
    }
}

} // namespace

const MethodDef *MethodRegistry::find(const QString &name) const
{
    // The pointer leads into the registry's own table, so adding a method while a call still uses
    // one could leave it dangling.
    auto it = m_methods.constFind(name.toUpper());
    return it == m_methods.constEnd() ? nullptr : &it.value();
}

QStringList MethodRegistry::names() const
{
    QStringList out;
    for (const MethodDef &m : m_methods)
        out << m.name;
    return out;
}

// Bounds how many logins check a password at once, because argon2id takes much time and memory by
// design. The others wait in login() until a place is given back.
struct Dispatcher::LoginGate
{
    std::mutex mutex;
    std::condition_variable cv;
    int free = 4;
};

Dispatcher::Dispatcher(store::Store &store, const MethodRegistry &registry, SessionManager &sessions)
    : m_store(store), m_registry(registry), m_sessions(sessions),
      m_throttle(store, ThrottleRule{5, std::chrono::seconds(60), std::chrono::seconds(0)}),
      m_gate(std::make_shared<LoginGate>())
{
    m_sessions.attach(store);
    // Waiting for a turn in the write queue and waiting for a database lock get the same bound,
    // the store's busy timeout.
    m_writeRetry.lockWait = std::chrono::milliseconds(m_store.settings().connection.busyTimeoutMs);
    m_turnWait = m_writeRetry.lockWait;
}

void Dispatcher::setMaxConcurrentLogins(int n)
{
    std::lock_guard lock(m_gate->mutex);
    // Sets the free places, not a maximum, so it belongs before the first login: a login already
    // running would add its place on top of n. Zero or less counts as 1, since with no place at
    // all logins would wait for ever.
    m_gate->free = std::max(1, n);
}

void Dispatcher::report(const CallLog &log) const
{
    if (m_logger)
        m_logger(log);
}

// A malformed operator or password gets the same code and text as a wrong password, so the answer
// does not tell which it was. Each way out fills in the duration and reports one log line.
LoginReply Dispatcher::login(const QString &operador, const QString &password)
{
    QElapsedTimer timer;
    timer.start();
    CallLog log;
    log.kind = QStringLiteral("login");
    log.operador = operador.left(20);
    LoginReply reply;
    auto refuse = [&](const char *code, const QString &message) {
        reply.ok = false;
        reply.errorCode = QString::fromLatin1(code);
        reply.errorMessage = message;
        log.outcome = reply.errorCode;
    };
    // The trimmed code is used for the lock-out, the password, the session and the reply, so " AB
    // " and "AB" share one count of failures. The log keeps the text as typed, cut to 20
    // characters.
    const QString code = operador.trimmed();
    // Input that cannot be right is refused before the store is read, a password hashed or a
    // failure counted.
    if (code.isEmpty() || code.size() > 12 || code.contains(QChar(0)) || password.isEmpty() ||
        password.size() > 1024) {
        refuse(errc::Login, QStringLiteral("Operador ou senha inválidos."));
    } else {
        bool ok = false;
        try {
            // The lock-out counts on every server of the group (the store's TENTLOGIN).
            if (m_throttle.locked(operatorKey(code))) {
                refuse(errc::Login,
                       QStringLiteral(
                           "Login bloqueado por tentativas inválidas; tente novamente em um minuto."));
                log.micros = timer.nsecsElapsed() / 1000;
                report(log);
                return reply;
            }
            {
                // The place is taken after the lock-out check, so a locked operator is answered
                // without waiting here. The predicate is tested again on each wake-up, as another
                // login may have taken the place first.
                std::unique_lock lock(m_gate->mutex);
                m_gate->cv.wait(lock, [&] { return m_gate->free > 0; });
                --m_gate->free;
            }
            // Gives the place back on each way out of the try block, exceptions included. Without
            // it, four failures of the store would use up the four places and later logins would
            // hang.
            struct Release
            {
                LoginGate &g;
                ~Release()
                {
                    {
                        std::lock_guard lock(g.mutex);
                        ++g.free;
                    }
                    g.cv.notify_one();
                }
            } release{*m_gate};
            // The hash is read in a short read and checked with no transaction open: a login
            // never holds the store while argon2id runs, so a flood of them does not delay the
            // calls of logged-in operators.
            store::OperatorLogin stored;
            {
                QSqlDatabase db = m_store.connection();
                ReadTransaction tx(db, m_store.dialect());
                stored = store::readOperatorLogin(db, code);
                tx.commit();
            }
            ok = store::checkOperatorPassword(stored, password);
            if (ok) {
                // The failures are cleared before the session is opened; if either step throws,
                // the reply carries no token.
                m_throttle.succeeded(operatorKey(code));
                reply.token = m_sessions.open(code);
            } else {
                m_throttle.failed(operatorKey(code));
            }
        } catch (const std::exception &e) {
            // The exception's text goes to the log alone; the client gets a general message.
            log.detail = QString::fromUtf8(e.what());
            refuse(errc::Database,
                   QStringLiteral("Falha ao acessar o banco de dados do servidor de aplicação."));
            // ok may already be true when clearing the failures or opening the session throws, so
            // this path returns instead of going on to the success branch.
            log.micros = timer.nsecsElapsed() / 1000;
            report(log);
            return reply;
        }
        if (ok) {
            reply.ok = true;
            reply.operador = code;
            reply.lifetimeSeconds = static_cast<int>(m_sessions.lifetime().count());
            log.outcome = QStringLiteral("ok");
        } else {
            refuse(errc::Login, QStringLiteral("Operador ou senha inválidos."));
        }
    }
    log.micros = timer.nsecsElapsed() / 1000;
    report(log);
    return reply;
}

void Dispatcher::logout(const QString &token)
{
    CallLog log;
    log.kind = QStringLiteral("logout");
    QString op;
    try {
        // use() serves only to name the operator in the log; close() follows whatever it gives, so
        // an expired session can be logged out too.
        if (m_sessions.use(token, &op) == SessionManager::Check::Ok)
            log.operador = op;
        m_sessions.close(token);
        log.outcome = QStringLiteral("ok");
    } catch (const std::exception &e) {
        // Unlike login(), a failure is logged and then thrown on, since there is no reply to carry
        // it.
        log.outcome = QString::fromLatin1(errc::Database);
        log.detail = QString::fromUtf8(e.what());
        report(log);
        throw;
    }
    report(log);
}

CallReply Dispatcher::call(const QString &token, const CallRequest &request)
{
    return dispatch(token, request, nullptr);
}

EncodedReply Dispatcher::callEncoded(const QString &token, const CallRequest &request, PieceSink *pieces)
{
    EncodedReply r;
    // On success the body already holds the whole reply, references included. On failure it may
    // hold the prefix and part of a result, so the error body below replaces it.
    const CallReply reply = dispatch(token, request, &r.body, pieces);
    r.ok = reply.ok;
    if (!reply.ok) {
        r.errorCode = reply.errorCode;
        r.body = ReplyBody(encodeErrorBody(reply.errorCode, reply.errorMessage));
    }
    return r;
}

CallReply Dispatcher::dispatch(const QString &token, const CallRequest &request, ReplyBody *out,
                               PieceSink *pieces)
{
    QElapsedTimer timer;
    timer.start();
    CallLog log;
    log.kind = QStringLiteral("call");
    log.method = request.method.left(40);
    CallReply reply;
    QString operador;
    SessionManager::Check check = SessionManager::Check::Unknown;
    try {
        check = m_sessions.use(token, &operador);
    } catch (const std::exception &e) {
        log.detail = QString::fromUtf8(e.what());
        reply = CallReply::failure(
            errc::Database, QStringLiteral("Falha ao acessar o banco de dados do servidor de aplicação."));
        // An empty operator together with Ok marks a failed session lookup: the switch keeps the
        // failure built above, and the test after it skips the method.
        operador.clear();
        check = SessionManager::Check::Ok;
    }
    switch (check) {
    case SessionManager::Check::Ok:
        break;
    case SessionManager::Check::Missing:
        reply = CallReply::failure(errc::Session, QString::fromUtf8(kMissingSession));
        break;
    case SessionManager::Check::Unknown:
        reply = CallReply::failure(errc::Session, QString::fromUtf8(kUnknownSession));
        break;
    case SessionManager::Check::Expired:
        reply = CallReply::failure(errc::Session, QString::fromUtf8(kExpiredSession));
        break;
    }
    log.operador = operador;
    // This test alone decides whether the method runs, so it depends on use() leaving the operator
    // empty for anything but Ok.
    if (!operador.isEmpty()) {
        const MethodDef *m = nullptr;
        if (request.server.compare(QString::fromLatin1(ServerName), Qt::CaseInsensitive) != 0) {
            reply = CallReply::failure(errc::Server,
                                       QStringLiteral("Servidor \"%1\" desconhecido; este é o \"%2\".")
                                           .arg(request.server.left(60), QString::fromLatin1(ServerName)));
        } else if (!(m = m_registry.find(request.method))) {
            reply = CallReply::failure(errc::Method,
                                       QStringLiteral("Método \"%1\" desconhecido no servidor %2.")
                                           .arg(request.method.left(60), QString::fromLatin1(ServerName)));
        } else {
            // The log now gets the registered spelling; a method not found stays logged as the
            // client wrote it, cut to 40 characters.
            log.method = m->name;
            reply = run(operador, *m, request, log, out, pieces);
        }
    }
    log.outcome = reply.ok ? QStringLiteral("ok") : reply.errorCode;
    log.micros = timer.nsecsElapsed() / 1000;
    report(log);
    return reply;
}

// Runs body as one write transaction through runWrite(), which may run it again when the store is
// busy, so body must be able to start over. PostgreSQL lets writers work side by side and needs no
// queue.
Variant Dispatcher::write(QSqlDatabase &db, Dialect d, const std::function<Variant()> &body, int *attempts)
{
    if (d != Dialect::SQLite)
        return runWrite(db, d, body, m_writeRetry, attempts);
    // One writer of this process at a time, in arrival order; a caller whose turn does not come
    // within the busy timeout is refused as the busy store it is, with nothing begun.
    const store::WriteQueue::Turn turn(m_store.writeQueue(), m_turnWait);
    if (!turn.held()) {
        // Zero attempts shows in the log that the body never ran.
        if (attempts)
            *attempts = 0;
        throw StoreBusy(storeBusyMessage());
    }
    // The turn is held until this returns, so repeated attempts stay inside it and no other writer
    // of the process slips in between.
    return runWrite(db, d, body, m_writeRetry, attempts);
}

// Answers a call whose operator and method are settled. With out, the result and references are
// written there and left out of the returned reply; without it, they come back as values. What the
// method throws as a std::exception becomes a failure reply here.
CallReply Dispatcher::run(const QString &operador, const MethodDef &m, const CallRequest &request,
                          CallLog &log, ReplyBody *out, PieceSink *pieces)
{
    // Equal counts are needed before the loop, which reads both lists with one index.
    if (request.args.size() != m.args.size())
        return CallReply::failure(errc::Arguments,
                                  argumentCountError(m.name, m.args.size(), request.args.size()));
    QList<Variant> args;
    args.reserve(request.args.size());
    for (int i = 0; i < m.args.size(); ++i) {
        const ArgSpec &spec = m.args.at(i);
        // A copy, since coerce() may change it; the request stays as it was sent.
        Variant v = request.args.at(i).value;
        if (!coerce(v, spec.type))
            return CallReply::failure(
                errc::Arguments,
                QStringLiteral("Argumento %1 (%2) do método %3: esperado %4, recebido %5.")
                    .arg(i + 1)
                    .arg(spec.name, m.name, argTypeName(spec.type), Variant::typeName(v.type())));
        if (holdsNul(v)) {
            // The log names the argument's position and the kind of fault, never its value.
            log.detail = QStringLiteral("argumento %1: caractere nulo").arg(i + 1);
            return CallReply::failure(
                errc::Arguments,
                QStringLiteral("Argumento %1 (%2) do método %3: o texto contém o caractere nulo (código 0), "
                               "que não é aceito.")
                    .arg(i + 1)
                    .arg(spec.name, m.name));
        }
        // An argument marked operatorCode must name the session's own operator, blanks and letter
        // case aside, so a client cannot act under another's code.
        if (spec.operatorCode && v.toString().trimmed().compare(operador, Qt::CaseInsensitive) != 0)
            return CallReply::failure(
                errc::Operator,
                QStringLiteral("O operador informado no método %1 não é o operador da sessão.").arg(m.name));
        args.append(std::move(v));
    }

    // A reading call ignores its key, even a malformed one, because running it twice changes
    // nothing.
    if (m.access != Access::Read && !request.requestKey.isEmpty() && !validRequestKey(request.requestKey))
        return CallReply::failure(errc::Request,
                                  QStringLiteral("Chave de requisição inválida: de 16 a 64 letras, dígitos, "
                                                 "'-' ou '_'."));
    // What the caller reads back: only the references it reads; one it only sends stays here.
    auto refsOf = [&] {
        // Reads args at the moment it is called, so it must run after the method to give the
        // values the method left there.
        QList<std::pair<int, Variant>> refs;
        for (int i = 0; i < request.args.size(); ++i)
            if (request.args.at(i).byRef && m.args.at(i).readBack)
                refs.append({i, args.at(i)});
        return refs;
    };
    // A writing call sent again with its request key: the first call's answer.
    bool replayed = false;
    QByteArray recorded;
    QString recordedMethod;

    CallReply reply;
    // A writing method's result goes straight into the body; without a body to send (the
    // in-process transport) it is written into one and read back as a value.
    ReplyBody own;
    // Null only when the method returns its result and no body is wanted. The lambdas below use
    // body only for a method that has write, and then it is set.
    ReplyBody *body = out ? out : m.write ? &own : nullptr;
    static constexpr std::string_view kResult = "{\"result\":";
    if (out)
        out->append(kResult);
    // Where the method's own result begins: 0 in own, or just past the prefix in out, which is 10
    // when out started empty. A repeated run and the recorded answer both start from here.
    const size_t mark = body ? body->bodySize() : 0;
    // Only a reading method's body leaves while it is written: a writing one may be written
    // again from the start when the store is busy.
    struct Pieces
    {
        ReplyBody *body;
        // Takes the sink out of the body on each way out of the try block, so the body does not
        // keep a pointer to it after an exception.
        ~Pieces()
        {
            if (body)
                body->sendWhileWriting(nullptr);
        }
    };
    // The answer as it will be sent, recorded with the call's key.
    const auto answerOf = [&](const Variant &v) {
        // Builds a whole reply of its own, prefix and references included, so a later repeat can
        // send or decode it as it is. It must be called after the method has run, when the result
        // and args are final.
        ReplyBody answer;
        answer.append(kResult);
        if (m.write)
            answer.append(body->body() + mark, body->bodySize() - mark);
        else
            answer.append(QByteArrayView(encodeVariant(v)));
        appendRefs(answer, refsOf());
        return answer.toByteArray();
    };
    try {
        const Pieces sending{out && pieces && m.write && m.access == Access::Read ? out : nullptr};
        if (sending.body)
            sending.body->sendWhileWriting(pieces);
        QSqlDatabase db = m_store.connection();
        const Dialect d = m_store.dialect();
        CallContext ctx{db, d, m_store, operador, args, {}, {}};
        auto runOnce = [&]() -> Variant {
            if (!m.write)
                return m.run(ctx);
            // Drops what an earlier, busy run wrote. Without this the body would hold two results
            // in a row.
            body->truncate(mark);
            ValueWriter w(*body);
            m.write(ctx, w);
            return Variant();
        };
        if (m.access == Access::Read) {
            ReadTransaction tx(db, d);
            // The result is complete before the commit; an exception in between leaves the
            // rollback to tx.
            reply.result = runOnce();
            tx.commit();
        } else if (m.access == Access::Steps) {
            // The method opens its transactions itself through these two, each step in one of its
            // own, so a later step that fails does not undo the earlier ones.
            ctx.read = [&](const std::function<void()> &step) {
                ReadTransaction tx(db, d);
                step();
                tx.commit();
            };
            ctx.write = [&](const std::function<Variant()> &step) {
                return write(db, d, step, &log.attempts);
            };
            // A method of several transactions claims its key in one of its own before it starts
            // and records its answer in another after it ends: the same key while it runs, or
            // after a server died between the two, is refused rather than done twice.
            const QString &key = request.requestKey;
            // Key steps pass no counter, so the attempts in the log are those of the method's own
            // writes.
            const auto keyStep = [&](const std::function<void()> &step) {
                write(
                    db, d,
                    [&] {
                        step();
                        return Variant();
                    },
                    nullptr);
            };
            if (!key.isEmpty())
                keyStep([&] {
                    // A refused claim means the key is already in use; recorded and recordedMethod
                    // then tell of the earlier call, and the method is skipped.
                    replayed =
                        !claimRequestKey(db, operador, key, m.name, nowSeconds(), &recorded, &recordedMethod);
                });
            if (!replayed) {
                try {
                    reply.result = m.run(ctx);
                } catch (...) {
                    // Nothing of the call to answer: sent again, it runs again.
                    if (!key.isEmpty()) {
                        try {
                            // An error while releasing is dropped so that the method's own error
                            // reaches the handlers below.
                            keyStep([&] { releaseRequestKey(db, operador, key); });
                        } catch (const std::exception &) {
                        }
                    }
                    throw;
                }
                if (!key.isEmpty())
                    keyStep([&] { recordRequestAnswer(db, operador, key, answerOf(reply.result)); });
            }
        } else {
            // Every run starts from the checked arguments: a busy run may have changed them.
            const QList<Variant> checked = args;
            const QString &key = request.requestKey;
            // The claim, the method's work and the recorded answer share one transaction. If it is
            // rolled back, all three are undone and the same key can be sent again.
            reply.result = write(
                db, d,
                [&] {
                    args = checked;
                    // Set again on each run, because the claim below may turn out differently
                    // after a busy one.
                    replayed = false;
                    if (!key.isEmpty() && !claimRequestKey(db, operador, key, m.name, nowSeconds(), &recorded,
                                                           &recordedMethod)) {
                        replayed = true;
                        return Variant();
                    }
                    Variant v = runOnce();
                    if (!key.isEmpty()) {
                        // Now and then a call with a key takes the expired ones with it.
                        const qint64 t = nowSeconds();
                        // At most one call in 300 seconds sweeps: with last at 1000, a call at
                        // 1299 skips and one at 1300 goes on. Of several arriving together, the
                        // exchange lets through only the one that still finds the old time.
                        if (qint64 last = m_lastKeySweep.load();
                            t - last >= 300 && m_lastKeySweep.compare_exchange_strong(last, t))
                            sweepRequestKeys(
                                db, t - std::chrono::duration_cast<std::chrono::seconds>(kRequestKeyKeeping)
                                            .count());
                        recordRequestAnswer(db, operador, key, answerOf(v));
                    }
                    return v;
                },
                &log.attempts);
        }
        if (replayed) {
            // A repeated key has three outcomes: the same method without a recorded answer is
            // refused as unfinished, another method is refused as misuse of the key, and otherwise
            // the recorded answer is sent. An empty record comes from the Steps branch, which
            // alone commits a claim before its answer.
            log.detail = QStringLiteral("chave de requisição repetida");
            if (recordedMethod.compare(m.name, Qt::CaseInsensitive) == 0 && recorded.isEmpty())
                return CallReply::failure(
                    errc::Rule,
                    QStringLiteral(
                        "A chamada %1 enviada antes com esta chave de requisição ainda não terminou "
                        "ou foi interrompida; confira o resultado antes de repeti-la.")
                        .arg(m.name));
            if (recordedMethod.compare(m.name, Qt::CaseInsensitive) != 0)
                return CallReply::failure(
                    errc::Request,
                    QStringLiteral("A chave de requisição desta chamada já foi usada por outra chamada (%1).")
                        .arg(recordedMethod.left(40)));
            if (!out)
                return decodeCallReply(recorded);
            // The recorded answer has its own prefix, so the one appended above is removed as
            // well. Returning here keeps the references from being written a second time.
            out->truncate(0);
            out->append(QByteArrayView(recorded));
            reply.ok = true;
            return reply;
        }
        // Decoded only after the transaction has ended, from the bytes of the last run.
        if (m.write && !out)
            reply.result = decodeVariant(QByteArrayView(own.body() + mark, qsizetype(own.bodySize() - mark)));
        reply.ok = true;
    } catch (const RuleError &e) {
        // A rule's message is meant for the user and goes out as it is, while a database or
        // unexpected error sends a general text and keeps its own for the log. Handlers are tried
        // in order, so std::exception must stay last.
        return CallReply::failure(errc::Rule, e.message());
    } catch (const StoreBusy &e) {
        return CallReply::failure(errc::Busy, e.message());
    } catch (const DbError &e) {
        log.detail = QString::fromUtf8(e.what());
        return CallReply::failure(
            errc::Database, QStringLiteral("Falha ao acessar o banco de dados no método %1.").arg(m.name));
    } catch (const ConversionError &e) {
        return CallReply::failure(errc::Arguments,
                                  QStringLiteral("Método %1: %2").arg(m.name, QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        log.detail = QString::fromUtf8(e.what());
        return CallReply::failure(
            errc::Internal,
            QStringLiteral("Erro interno do servidor de aplicação no método %1.").arg(m.name));
    }
    reply.refs = refsOf();
    if (out) {
        // The rest of the reply as encodeCallReply() writes it.
        if (!m.write)
            out->append(QByteArrayView(encodeVariant(reply.result)));
        appendRefs(*out, reply.refs);
        // The bytes in out are the answer now, so the values are let go instead of being held
        // twice.
        reply.result = Variant();
        reply.refs.clear();
    }
    return reply;
}

} // namespace sup::rdm
