#pragma once
// Stopping a child process a test started, by its process id: SIGTERM, then SIGKILL when it has
// not ended within graceMs.
#include <QProcess>
#include <csignal>

namespace sup::test {

inline void stopChild(QProcess &p, int graceMs = 5000)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(graceMs)) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(5000);
    }
}

} // namespace sup::test
