#pragma once
// The base of the server-method tests that call through TNetConnection and the in-process
// transport: a fresh fixture store per case (on the test's engine), the session of OP1, and the
// small readers the cases share.
#include "fixture.h"

#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "wire/catalog.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace sup::test {

// "a|b;c|d" for the rows of a query; null as "-".
inline QString rowsOf(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = exec(db, sql, {});
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// The server's error text, or empty when the call succeeded.
inline QString errorOf(const Variant &r)
{
    QString code, message;
    return isServerErrorResult(r, &code, &message) ? message : QString();
}

class MethodTest : public ::testing::TestWithParam<Engine>
{
protected:
    explicit MethodTest(const char *fixtureName) : m_fixtureName(fixtureName) {}
    void SetUp() override { fresh(); }

    // A new fixture store and session (the cases that write start from the same data).
    virtual void fresh()
    {
        net = std::make_unique<TNetConnection>();
        server.reset();
        fixture = std::make_unique<FixtureStore>(GetParam(), m_fixtureName);
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        net->setTransport(server->transport());
        net->login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }
    QSqlDatabase db() { return fixture->store().connection(); }
    Variant call(const char *method, const QList<Variant> &values)
    {
        return net->call(QString::fromLatin1(method), callArgs(QString::fromLatin1(method), values));
    }
    int count(const QString &sql) { return scalar(db(), sql).toInt(); }

    std::unique_ptr<FixtureStore> fixture;
    std::unique_ptr<rdm::InProcessServer> server;
    std::unique_ptr<TNetConnection> net;

private:
    const char *m_fixtureName;
};

} // namespace sup::test
