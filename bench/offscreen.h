#pragma once
// The benchmarks that show widgets run on Qt's offscreen platform with a runtime folder of their
// own, unless the environment names others.
#include <QTemporaryDir>
#include <QtGlobal>

namespace sup::bench {

inline void useOffscreen(const QTemporaryDir &runtime)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

} // namespace sup::bench
