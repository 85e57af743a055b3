// Runs a HostApplication whose widgets throw from their event handlers: a silent abort, then an
// error. Prints what the error display showed and whether the events after them were delivered,
// then exits. The test that starts it reads that.
#include "framework/handlers.h"
#include "framework/prompts.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <stdexcept>

namespace {

class Recorder : public sup::PromptHandler
{
public:
    int message(const sup::Prompt &p) override
    {
        std::printf("shown: %s\n", p.text.toUtf8().constData());
        return sup::ModalResult::Ok;
    }
    int modal(const sup::Prompt &, const std::function<int()> &, const std::function<void(int)> &) override
    {
        return sup::ModalResult::Cancel;
    }
};

class Thrower : public QWidget
{
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            sup::Abort();
        if (e->type() == QEvent::User + 1)
            throw std::runtime_error("Falha no servidor.");
        if (e->type() == QEvent::User + 2) {
            std::printf("after: delivered\n");
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    sup::HostApplication app(argc, argv);
    Recorder recorder;
    sup::Prompts::setHandler(&recorder);
    Thrower w;
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&w, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::postEvent(&w, new QEvent(QEvent::Type(QEvent::User + 2)));
    QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
    const int rc = app.exec();
    std::fflush(stdout);
    return rc;
}
