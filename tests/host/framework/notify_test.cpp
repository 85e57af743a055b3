// HostApplication: what a handler throws stops at the event dispatch. A silent abort shows
// nothing, another error goes to the error display, and the next events are delivered.
#include <QProcess>
#include <gtest/gtest.h>

TEST(HostApplication, ThrownHandlersStopAtTheDispatch)
{
    QProcess probe;
    probe.start(QStringLiteral(SUP_NOTIFY_PROBE), {});
    ASSERT_TRUE(probe.waitForStarted());
    const bool finished = probe.waitForFinished(60000);
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(out, "shown: Falha no servidor.\nafter: delivered\n");
}
