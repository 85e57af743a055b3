#pragma once
// Event handlers of screens run through runHandler: a silent abort (MensErro with stop, Abort())
// ends the handler quietly, and any other exception goes to the application's error display.
// Nothing escapes into Qt's event dispatch. Screens connect their handlers with connectHandler;
// the host executable also uses HostApplication, whose notify() applies the same rule to every
// event.
#include "data/abort.h"
#include "framework/framework_export.h"

#include <QApplication>
#include <QObject>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace sup {

// The application's error display: an error box with the exception's text.
SUP_FRAMEWORK_EXPORT void showException(const std::exception &e);
SUP_FRAMEWORK_EXPORT void showException(std::exception_ptr e);

// Runs fn; true when it ran to its end, false when it was aborted or raised (the error shown).
SUP_FRAMEWORK_EXPORT bool runHandler(const std::function<void()> &fn);

// Connects a signal to a handler that runs through runHandler; a handler may take the
// signal's arguments or none.
template <class Sender, class Signal, class F>
QMetaObject::Connection connectHandler(Sender *sender, Signal signal, const QObject *context, F handler)
{
    return QObject::connect(sender, signal, context, [handler](auto &&...args) mutable {
        runHandler([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    });
}

class SUP_FRAMEWORK_EXPORT HostApplication : public QApplication
{
    Q_OBJECT
public:
    HostApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace sup
