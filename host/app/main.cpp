// erp-client: the ERP client shell that loads the collection-order module.
#include "app/clientapp.h"
#include "app/clientsettings.h"
#include "framework/handlers.h"
#include "framework/uifont.h"

#include <QTimer>
#include <cstdio>
#include <exception>

// Runs the client from its arguments to its exit code. Help text goes to stdout with code 0, and
// rejected arguments go to stderr with code 2. A failed start or an unsaved screenshot gives 1;
// otherwise the event loop's own result is returned.
int main(int argc, char **argv)
{
    sup::HostApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("erp-client"));
    QApplication::setApplicationDisplayName(QStringLiteral("ERP"));
    sup::applyUiFont(); // the platform's default where the face is missing

    QString error;
    bool helpOnly = false;
    const auto settings =
        sup::app::ClientSettings::fromArguments(QApplication::arguments(), &error, &helpOnly);
    if (!settings) {
        std::fprintf(helpOnly ? stdout : stderr, "%s\n", error.toLocal8Bit().constData());
        return helpOnly ? 0 : 2;
    }

    sup::app::ClientApp client(*settings);
    bool started = false;
    try {
        // A start can fail by exception or by returning false. Both end with code 1, and an empty
        // errorText prints nothing.
        started = client.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "erp-client: %s\n", e.what());
        return 1;
    }
    if (!started) {
        if (!client.errorText().isEmpty())
            std::fprintf(stderr, "erp-client: %s\n", client.errorText().toLocal8Bit().constData());
        return 1;
    }
    // Screenshot mode never enters the event loop: it saves, shuts the client down and exits.
    if (!settings->screenshotFile.isEmpty()) {
        const bool saved = client.saveScreenshot(settings->screenshotFile);
        if (!saved)
            std::fprintf(stderr, "erp-client: não foi possível gravar %s\n",
                         settings->screenshotFile.toLocal8Bit().constData());
        client.shutdown();
        return saved ? 0 : 1;
    }
    const int rc = QApplication::exec();
    client.shutdown();
    return rc;
}
