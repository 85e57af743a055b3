// The erp-client executable as the demo runs it: settings from an INI file, the demo's password on
// standard input, the main screen opened at start and a picture of the window saved.
#include "demoserver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class ErpClientRun : public WithDemoServer
{
protected:
    QString writeIni(const QString &extra = QString())
    {
        const QString file = dir.filePath("erp-client.ini");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(
                    "[Server]\nHost=127.0.0.1\nPort=%1\n[Database]\nSQLite=%2\n"
                    "[Pictures]\nProduct=99.999.9999;1;_\n[Demo]\nOperator=%3\nBranch=%4\nLogin=true\n%5")
                    .arg(server->port())
                    .arg(server->storeFile(), DemoServer::Operator, DemoServer::Branch, extra)
                    .toUtf8());
        return file;
    }

    // Runs the client to its end with the password on its standard input; the exit code.
    int run(const QStringList &args, const QByteArray &password)
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        client.setProcessEnvironment(env);
        client.start(QStringLiteral(SUP036_CLIENT_FILE), args);
        EXPECT_TRUE(client.waitForStarted(30000));
        client.write(password + "\n");
        client.closeWriteChannel();
        if (!client.waitForFinished(240000)) {
            client.kill(); // by its process id
            client.waitForFinished(-1);
            ADD_FAILURE() << "erp-client did not end";
        }
        errors = QString::fromUtf8(client.readAllStandardError());
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    QTemporaryDir dir;
    QString errors;
};

} // namespace

TEST_F(ErpClientRun, ScreenshotOfTheMainScreen)
{
    const QString shot = dir.filePath("client.png");
    EXPECT_EQ(run({"--config", writeIni(), "--screenshot", shot}, DemoServer::Password), 0)
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("Erro")) << errors.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 600);
}

TEST_F(ErpClientRun, WrongPasswordEndsWithTheMessageAndNoPicture)
{
    const QString shot = dir.filePath("client.png");
    EXPECT_EQ(run({"--config", writeIni(), "--screenshot", shot}, "senha-errada"), 1);
    EXPECT_TRUE(errors.contains("Operador ou senha inválidos.")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(shot));
}

TEST_F(ErpClientRun, BadArgumentsAreRefused)
{
    EXPECT_EQ(run({"--port", "abc"}, QByteArray()), 2);
    EXPECT_TRUE(errors.contains("Porta do servidor inválida")) << errors.toStdString();
}
