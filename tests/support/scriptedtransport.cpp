/*
 * Plays a server from a script: the expect methods append answers to one queue, and each call
 * takes the next one from its front. An answer becomes a successful reply with write-backs, a
 * failed reply or a thrown TransportError, depending on its kind. Scripts are checked only when a
 * call uses them, and every mismatch goes through one failure path that ends in an exception. The
 * connection must be opened before a call, while login works without it and leaves the queue
 * alone.
 */
#include "support/scriptedtransport.h"

#include "wire/catalog.h"

#include <cstdio>
#include <cstdlib>

namespace sup {

ScriptedTransport::ScriptedTransport()
    : m_fail([](const QString &m) {
          std::fprintf(stderr, "ScriptedTransport: %s\n", m.toLocal8Bit().constData());
          std::abort();
      })
{
}

// The keys of refs are zero-based argument positions. They are checked in call(), once the real
// arguments are known.
void ScriptedTransport::expect(const QString &method, Variant result, QMap<int, Variant> refs)
{
    Answer a;
    a.method = method;
    a.result = std::move(result);
    a.refs = std::move(refs);
    m_answers.append(std::move(a));
}

// The caller gets this as a returned reply that failed, not as an exception.
void ScriptedTransport::expectError(const QString &method, const QString &message, const QString &code)
{
    Answer a;
    a.kind = Answer::Kind::Error;
    a.method = method;
    a.code = code;
    a.message = message;
    m_answers.append(std::move(a));
}

// Makes call() throw, as if the connection itself had broken, so no reply is returned.
void ScriptedTransport::expectTransportFailure(const QString &method, const QString &message)
{
    Answer a;
    a.kind = Answer::Kind::Transport;
    a.method = method;
    a.message = message;
    m_answers.append(std::move(a));
}

QStringList ScriptedTransport::pendingMethods() const
{
    QStringList out;
    for (const Answer &a : m_answers)
        out << a.method;
    return out;
}

// Leaves the open state, the failure handler and the accepted operator as they were.
void ScriptedTransport::clear()
{
    m_answers.clear();
    m_calls.clear();
}

// A handler may return, as one that only records a test failure does. The throw then still stops
// the call, which [[noreturn]] requires.
void ScriptedTransport::fail(const QString &message)
{
    m_fail(message);
    throw ScriptError(message.toStdString());
}

void ScriptedTransport::open(const QString &, int)
{
    m_open = true;
}
void ScriptedTransport::close()
{
    m_open = false;
}

LoginReply ScriptedTransport::login(const QString &operador, const QString &)
{
    LoginReply r;
    // The operator is compared with case, unlike method names in call().
    if (!m_loginOperator.isEmpty() && operador != m_loginOperator) {
        r.errorCode = QString::fromLatin1(errc::Login);
        r.errorMessage = QStringLiteral("Operador ou senha inválidos.");
        return r;
    }
    r.ok = true;
    r.token = QStringLiteral("scripted-session");
    r.operador = operador;
    r.lifetimeSeconds = 3600;
    return r;
}

void ScriptedTransport::logout(const QString &) {}

CallReply ScriptedTransport::call(const QString &token, const CallRequest &request)
{
    RecordedCall rc;
    rc.server = request.server;
    rc.method = request.method;
    rc.token = token;
    for (const WireArg &a : request.args) {
        rc.args << a.value;
        rc.byRef << a.byRef;
    }
    // Recorded before any check, so a call that fails still shows up in calls().
    m_calls.append(rc);
    if (!m_open)
        fail(QStringLiteral("call of %1 on a connection that is not open").arg(request.method));
    if (m_answers.isEmpty())
        fail(QStringLiteral("unexpected call of %1 (%2 arguments): no scripted answer left")
                 .arg(request.method)
                 .arg(request.args.size()));
    // The answer leaves the queue even if its method turns out not to match, so a later call meets
    // the one after it.
    Answer a = m_answers.takeFirst();
    if (a.method.compare(request.method, Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("call of %1 where %2 was scripted next").arg(request.method, a.method));
    switch (a.kind) {
    case Answer::Kind::Transport:
        throw TransportError(a.message);
    case Answer::Kind::Error:
        return CallReply::failure(a.code, a.message);
    case Answer::Kind::Result:
        break;
    }
    CallReply r;
    r.ok = true;
    r.result = std::move(a.result);
    for (auto it = a.refs.cbegin(); it != a.refs.cend(); ++it) {
        // The range test comes first because at() needs a valid index. With 3 arguments, keys 0 to
        // 2 pass it and key 3 fails.
        if (it.key() < 0 || it.key() >= request.args.size() || !request.args.at(it.key()).byRef)
            fail(QStringLiteral("scripted write-back of argument %1 of %2, which was not passed by reference")
                     .arg(it.key())
                     .arg(request.method));
        // The real server sends back only what the catalogue says the caller reads back.
        const MethodDecl *m = isCatalogServer(request.server) ? findMethod(request.method) : nullptr;
        // Applies only to catalogue servers and methods found there; for others the by-reference
        // check above is the only one.
        if (m && it.key() < m->argCount() && !m->args[static_cast<size_t>(it.key())].readBack)
            fail(QStringLiteral(
                     "scripted write-back of argument %1 of %2, which the caller does not read back")
                     .arg(it.key())
                     .arg(request.method));
        r.refs.append({it.key(), it.value()});
    }
    return r;
}

} // namespace sup
