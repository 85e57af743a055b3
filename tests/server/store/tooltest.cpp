// sup036-store as a process: options, demo store with the password from the environment,
// the same hash for the same seed and date, refusals with their exit codes.
#include "store/store.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sup;
using namespace sup::store;

namespace {

// Outcome of one run of the tool. The code stays -1 when the process timed out or ended
// abnormally, so neither case can match an exit code a test expects.
struct ToolRun
{
    int code = -1;
    QString out, err;
};

// Runs the tool to its end and collects both output streams. A process that outlasts 120 seconds
// is killed and then waited for, so that it is not still running when QProcess is destroyed. A
// program that cannot be started also makes the wait return false and comes back with the text
// "timeout".
ToolRun runTool(const QStringList &args,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SUP036_STORE_BIN), args);
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timeout");
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(StoreTool, RefusesBadOptions)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("x.db"));
    // Code 2 stands for options the tool refuses, code 1 for acceptable options whose store cannot
    // be opened, here because the folder does not exist.
    struct Case
    {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{"--init"}, 2},
        {{"--init", "--sqlite", f, "--pg", "host=127.0.0.1"}, 2},
        {{"--init", "--demo", "--size", "huge", "--sqlite", f}, 2},
        {{"--init", "--demo", "--seed", "abc", "--sqlite", f}, 2},
        {{"--init", "--demo", "--today", "18/12/2026", "--sqlite", f}, 2},
        {{"--init", "--sqlite", dir.filePath(QStringLiteral("no/such/dir/x.db"))}, 1},
        // A password on the command line is refused before any connection is tried (port 1).
        {{"--init", "--pg", "host=127.0.0.1 port=1 dbname=x user=y password=segredo"}, 2},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << ": "
                                  << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(r.err.contains(QLatin1String("segredo"))) << r.err.toStdString();
    }
}

TEST(StoreTool, DemoStoreWithPasswordFromTheEnvironment)
{
    QTemporaryDir dir;
    const QString f1 = dir.filePath(QStringLiteral("a.db")), f2 = dir.filePath(QStringLiteral("b.db"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SUP_DEMO_PASSWORD"), QStringLiteral("segredo-do-teste"));
    // The in-process Store::open below has to be given this same key.
    env.insert(QStringLiteral("SUP_STORE_KEY"), QString(64, QLatin1Char('7')));
    const QStringList common = {"--init", "--demo", "--today", "2026-12-18", "--hash", "--sqlite"};
    // No seed is passed, so both runs rely on the tool's default one. The hash is read from
    // standard output, the messages from standard error.
    const ToolRun a = runTool(common + QStringList{f1}, env);
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    const ToolRun b = runTool(common + QStringList{f2}, env);
    ASSERT_EQ(b.code, 0) << b.err.toStdString();
    EXPECT_EQ(a.out.trimmed().size(), 64);
    EXPECT_EQ(a.out, b.out) << "same seed and date, same content";
    EXPECT_FALSE(a.err.contains(QStringLiteral("segredo-do-teste"))) << "the password is never printed";
    EXPECT_TRUE(a.err.contains(QStringLiteral("pedidos")));

    // A second demo on the same store is refused; --hash alone reads it.
    const ToolRun again = runTool({"--init", "--demo", "--sqlite", f1}, env);
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("not empty")));
    const ToolRun hash = runTool({"--hash", "--sqlite", f1}, env);
    // Since this run follows the refused one, equal output also shows that the refusal left the
    // hashed content as it was.
    EXPECT_EQ(hash.out, a.out);

    auto store = Store::open(StoreSettings::from(f1, {}, QString(64, QLatin1Char('7'))));
    QSqlDatabase db = store->connection();
    // Checking the password through the store library shows that the value from the environment is
    // the one the DEMO operator got.
    EXPECT_TRUE(checkOperatorPassword(db, QStringLiteral("DEMO"), QStringLiteral("segredo-do-teste")));
    EXPECT_GT(scalar(db, QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA")).toInt(), 100);
}

} // namespace
