// Test entry shared by every test binary. Screen tests get a QApplication on the offscreen
// platform and an isolated home, so nothing of the user's machine leaks into a test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#ifdef SUP_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Tests find the sources and the build through these, also when run outside ctest.
    if (qEnvironmentVariableIsEmpty("SUP_SOURCE_DIR"))
        qputenv("SUP_SOURCE_DIR", SUP_MAIN_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("SUP_BINARY_DIR"))
        qputenv("SUP_BINARY_DIR", SUP_MAIN_BINARY_DIR);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
#ifdef SUP_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
