// Logging in against a real sup036-server on loopback with a fresh demo store.
#include "app/serverlogin.h"
#include "demoserver.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <gtest/gtest.h>

using namespace sup;

namespace {

class ServerLoginTest : public WithDemoServer
{
protected:
    void SetUp() override
    {
        WithDemoServer::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on to use a server that may not have started.
        if (HasFatalFailure())
            return;
        net.setTransport(std::make_shared<HttpTransport>());
        net.setHost("127.0.0.1");
        net.setPort(server->port());
    }

    // GoogleTest builds a new fixture for each test, so no session carries over from one test to
    // the next.
    TNetConnection net;
};

struct LoginCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char *name;
    const char *operador;
    const char *senha;
};

// GoogleTest finds this by argument type and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const LoginCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerLoginRefused : public ServerLoginTest, public ::testing::WithParamInterface<LoginCase>
{
};

} // namespace

TEST_F(ServerLoginTest, TheDemoBuyerGetsASession)
{
    // An empty result means success; otherwise it holds the message for the user.
    const QString failure = app::serverLogin(net, DemoServer::Operator, DemoServer::Password);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_FALSE(net.sessionToken().isEmpty());
    EXPECT_NE(net.sessionToken(), DemoServer::Password);
    EXPECT_EQ(net.operador(), DemoServer::Operator);
}

TEST_P(ServerLoginRefused, ClearMessageAndNoSession)
{
    // A session left from an earlier login must not survive a refused one.
    ASSERT_TRUE(app::serverLogin(net, DemoServer::Operator, DemoServer::Password).isEmpty());
    // Without a session here, the last check would pass even if a refused login left the old token
    // in place.
    ASSERT_FALSE(net.sessionToken().isEmpty());

    // A wrong password and an unknown operator must give the same text, so the message does not
    // reveal which operators exist.
    const QString failure = app::serverLogin(net, GetParam().operador, GetParam().senha);
    EXPECT_EQ(failure, "Operador ou senha inválidos.");
    EXPECT_TRUE(net.sessionToken().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ServerLoginRefused,
                         ::testing::Values(LoginCase{"WrongPassword", "DEMO", "senha-errada"},
                                           LoginCase{"PasswordInOtherCase", "DEMO", "SENHA-DE-TESTE-3600"},
                                           LoginCase{"UnknownOperator", "NINGUEM", "senha-de-teste-3600"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses its own connection rather than the fixture, since no server is needed.
TEST(ServerLoginUnreachable, SaysTheServerCannotBeReached)
{
    TNetConnection net(std::make_shared<HttpTransport>());
    net.setHost("127.0.0.1");
    net.setPort(1); // nothing listens there
    const QString failure = app::serverLogin(net, "DEMO", "x");
    EXPECT_TRUE(failure.startsWith("Não foi possível conectar ao servidor de aplicação em 127.0.0.1:1."))
        << failure.toStdString();
    EXPECT_TRUE(net.sessionToken().isEmpty());
}
