#pragma once
// A test double of the server: answers calls from a queue, in order, and records every call
// with its arguments. A call that finds no scripted answer, or whose method is not the one
// scripted next, is a failure of the test: the failure handler runs (tests set one that
// reports to the test framework; the default prints and aborts the process) and the call
// raises ScriptError. A scripted write-back into an argument passed by value, or into one that
// the method catalogue says the caller does not read back, is a script mistake as well.
// Built only with the tests (library sup::scripted).
//
//   auto t = std::make_shared<ScriptedTransport>();
//   t->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
//   t->expect("GetParamGeral", packet);
//   t->expect("SetGravaCotWeb", QString("S"), {{6, QString("N")}});   // read-back write-back
//   t->expectError("SetGravaCotWeb", "Pedido já possui cotação.");
//   ... run the screen ...
//   EXPECT_EQ(t->pendingAnswers(), 0);
//   EXPECT_EQ(t->calls().at(1).args.at(4), Variant(DateTime::fromDate(2026, 12, 1)));
#include "wire/transport.h"

#include <QMap>
#include <functional>
#include <stdexcept>

namespace sup {

class ScriptError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class ScriptedTransport : public Transport
{
public:
    struct RecordedCall
    {
        QString server;
        QString method;
        QList<Variant> args; // values as sent
        QList<bool> byRef;   // one flag per argument
        QString token;
    };

    ScriptedTransport();

    void expect(const QString &method, Variant result, QMap<int, Variant> refs = {});
    void expectError(const QString &method, const QString &message,
                     const QString &code = QStringLiteral("regra"));
    void expectTransportFailure(const QString &method, const QString &message);

    const QList<RecordedCall> &calls() const { return m_calls; }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }
    QStringList pendingMethods() const;
    void clear();

    void setFailureHandler(std::function<void(const QString &)> handler) { m_fail = std::move(handler); }
    // Operator that login() accepts (any password); empty accepts any operator.
    void setLoginOperator(const QString &operador) { m_loginOperator = operador; }

    bool isOpen() const { return m_open; }
    void open(const QString &host, int port) override;
    void close() override;
    LoginReply login(const QString &operador, const QString &password) override;
    void logout(const QString &token) override;
    CallReply call(const QString &token, const CallRequest &request) override;

private:
    struct Answer
    {
        enum class Kind { Result, Error, Transport } kind = Kind::Result;
        QString method;
        Variant result;
        QMap<int, Variant> refs;
        QString code;
        QString message;
    };
    [[noreturn]] void fail(const QString &message);

    QList<Answer> m_answers;
    QList<RecordedCall> m_calls;
    std::function<void(const QString &)> m_fail;
    QString m_loginOperator;
    bool m_open = false;
};

} // namespace sup
