#pragma once
// SIGTERM and SIGINT end a server executable from one thread that waits for them with sigwait,
// outside a signal handler. blockStopSignals() comes first in main(), before any thread starts,
// so that every thread inherits the blocked mask; serveUntilStopped() runs the front until one
// of them arrives (or the front ends by itself).
#include "server/httpfront.h"

#include <csignal>

namespace sup::server {

sigset_t blockStopSignals();
void serveUntilStopped(HttpFront &front, const sigset_t &stopSignals);

} // namespace sup::server
