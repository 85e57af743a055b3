/*
 * Stops exceptions at the border between screen code and Qt: runHandler guards single handlers and
 * HostApplication::notify guards event delivery. Both drop an AbortError and pass the rest to
 * showException, which displays the text.
 */
#include "framework/handlers.h"

#include "framework/prompts.h"

namespace sup {

void showException(const std::exception &e)
{
    Prompts::error(QString::fromUtf8(e.what()));
}

void showException(std::exception_ptr e)
{
    try {
        // Thrown again only to sort it by type; an abort stays silent here too.
        std::rethrow_exception(e);
    } catch (const AbortError &) {
    } catch (const std::exception &ex) {
        showException(ex);
    } catch (...) {
        Prompts::error(QStringLiteral("Erro desconhecido."));
    }
}

bool runHandler(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const AbortError &) {
    } catch (...) {
        showException(std::current_exception());
    }
    return false;
}

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AbortError &) {
    } catch (...) {
        showException(std::current_exception());
    }
    // An event whose handler raised counts as handled.
    return true;
}

} // namespace sup
