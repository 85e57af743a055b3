#pragma once
// A real sup036-server for a test: a fresh SQLite demo store in a temporary folder, the demo
// buyer's password given through the environment, served on 127.0.0.1 on a free port. The
// destructor stops the process it started (by its process id) and waits for it.
#include "app/clientsettings.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class DemoServer
{
public:
    static constexpr const char *Operator = "DEMO";
    static constexpr const char *Branch = "0001";
    static constexpr const char *Password = "senha-de-teste-3600";

    DemoServer();
    ~DemoServer();

    // False with error() when the store could not be made or the server did not start.
    bool start();
    // Stops the server (by its process id) and starts it again on the same port and store: the
    // sessions it gave hold, they are in the store.
    bool restart();
    // The same, leaving the store's sessions file out (as a store copied without it): the
    // sessions it gave are gone.
    bool restartWithoutSessions();
    // Stops the server by its process id and waits for it.
    void stop();
    int port() const { return m_port; }
    QString storeFile() const { return m_dir.filePath("store.sqlite"); }
    QString error() const { return m_error; }
    // Settings of a client of this server with its store and the built module, as the demo
    // buyer (logging in at start with demoLogin).
    sup::app::ClientSettings clientSettings(bool demoLogin) const;
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

private:
    bool launch(int port);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

// A test suite that shares one DemoServer: started before its first test, stopped after its last.
class WithDemoServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static DemoServer *server;
};
