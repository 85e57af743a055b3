// The session ends under a live client (the server restarts): the next call asks the login again
// for the same operator and, once logged in, goes through; a cancelled login gives the refusal.
#include "app/clientapp.h"
#include "app/clientlog.h"
#include "demoserver.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "net/netconnection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>

using namespace sup;
using sup::app::ClientApp;

namespace {

const char *kRefused = "Sessão inválida: faça o login no servidor de aplicação novamente.";

class SessionRenewalTest : public WithDemoServer
{
protected:
    void SetUp() override
    {
        WithDemoServer::SetUp();
        if (HasFatalFailure())
            return;
        setSession(KavrelSession());
        client = std::make_unique<ClientApp>(server->clientSettings(true));
        client->setPasswordSource([] { return QString::fromUtf8(DemoServer::Password); });
        ASSERT_TRUE(client->start()) << client->errorText().toStdString();
    }
    void TearDown() override { client.reset(); }

    // A connection as the module's screens make theirs: the host's address and session.
    static std::unique_ptr<TNetConnection> moduleConnection()
    {
        auto net = std::make_unique<TNetConnection>(std::make_shared<HttpTransport>());
        net->beforeConnect = [](TNetConnection &c) {
            c.setHost(WebURL());
            c.setPort(WebPort());
            if (c.sessionToken().isEmpty())
                c.setSessionToken(session().sessionToken);
        };
        return net;
    }

    // The message of the call's error result; empty when the call went through.
    static QString refusal(TNetConnection &net)
    {
        QString message;
        const Variant r = net.call(QStringLiteral("GetParamGeral"));
        return isServerErrorResult(r, nullptr, &message) ? message : QString();
    }

    std::unique_ptr<ClientApp> client;
};

// Types passwords into the re-login dialog as a person would, after checking what it shows: a
// refused one keeps the dialog open for the next.
std::function<void(QWidget *)> typePassword(const QStringList &passwords)
{
    return [passwords](QWidget *dialog) {
        QApplication::setActiveWindow(dialog);
        auto *operador = dialog->findChild<QLineEdit *>("edtOperador");
        auto *filial = dialog->findChild<QLineEdit *>("edtFilial");
        auto *aviso = dialog->findChild<QLabel *>("lblAviso");
        ASSERT_NE(aviso, nullptr);
        EXPECT_TRUE(aviso->isVisible());
        EXPECT_TRUE(aviso->text().contains("sessão")) << aviso->text().toStdString();
        EXPECT_EQ(operador->text(), "DEMO");
        EXPECT_TRUE(operador->isReadOnly());
        EXPECT_EQ(filial->text(), "0001");
        auto *senha = dialog->findChild<QLineEdit *>("edtSenha");
        for (const QString &password : passwords) {
            EXPECT_EQ(QApplication::focusWidget(), senha);
            QTest::keyClicks(senha, password);
            QTest::keyClick(senha, Qt::Key_Return);
        }
    };
}

std::function<void(QWidget *)> cancel()
{
    return [](QWidget *dialog) {
        QTest::mouseClick(dialog->findChild<QWidget *>("btnCancelar"), Qt::LeftButton);
    };
}

} // namespace

TEST_F(SessionRenewalTest, AfterAServerRestartTheLoginIsAskedOnceAndTheCallGoesThrough)
{
    auto screen = moduleConnection();
    auto other = moduleConnection();
    ASSERT_EQ(refusal(*screen), QString());
    ASSERT_EQ(refusal(*other), QString());
    const QString before = session().sessionToken;

    ASSERT_TRUE(server->restart()) << server->error().toStdString();
    PromptScript script;
    script.modal("frmLogin", typePassword({"errada", QString::fromUtf8(DemoServer::Password)}))
        .expectError("Operador ou senha inválidos.");
    EXPECT_EQ(refusal(*screen), QString());
    EXPECT_TRUE(script.done());
    EXPECT_NE(session().sessionToken, before);
    EXPECT_EQ(screen->sessionToken(), session().sessionToken);
    EXPECT_EQ(client->connection().sessionToken(), session().sessionToken);
    EXPECT_EQ(session().operador, "DEMO");

    // The other connection still holds the refused token: it takes the new one without a dialog.
    EXPECT_EQ(refusal(*other), QString());
    EXPECT_EQ(other->sessionToken(), session().sessionToken);
}

TEST_F(SessionRenewalTest, ACancelledLoginGivesTheRefusalAndTheNextCallAsksAgain)
{
    auto screen = moduleConnection();
    ASSERT_EQ(refusal(*screen), QString());
    ASSERT_TRUE(server->restart()) << server->error().toStdString();

    PromptScript script;
    script.modal("frmLogin", cancel());
    EXPECT_EQ(refusal(*screen), QString::fromUtf8(kRefused));
    EXPECT_TRUE(script.done());

    script.modal("frmLogin", typePassword({QString::fromUtf8(DemoServer::Password)}));
    EXPECT_EQ(refusal(*screen), QString());
    EXPECT_TRUE(script.done());
}

TEST_F(SessionRenewalTest, TheClientLogKeepsQtsTextOwnerOnlyAndNoSecret)
{
    const QString file = app::ClientLog::defaultFile();
    TNetConnection net(std::make_shared<HttpTransport>());
    net.setHost("127.0.0.1");
    net.setPort(server->port());
    net.setSessionToken(session().sessionToken);
    ASSERT_EQ(refusal(net), QString());
    server->stop();
    try {
        net.call(QStringLiteral("GetParamGeral"));
        FAIL() << "the call reached a stopped server";
    } catch (const TransportError &e) {
        EXPECT_TRUE(e.message().endsWith(
            ": conexão recusada (o servidor não está em execução nesse endereço e porta)."))
            << e.message().toStdString();
    }
    ASSERT_TRUE(server->restart()) << server->error().toStdString();

    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Connection refused")) << text.constData();
    EXPECT_FALSE(text.contains(session().sessionToken.toUtf8()));
    EXPECT_FALSE(text.contains(DemoServer::Password));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
