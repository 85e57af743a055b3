#pragma once
// The supplier portal: the pages a supplier answers its collection orders on, served by the
// application server's HTTP front (server/httpfront.h) over the same store and write path.
// Suppliers log in with their own logins (FORNACESSO); a session is a random token in an
// HttpOnly, SameSite=Strict cookie that expires after a while without requests; every form
// carries a token derived from the session's (or, before login, from a cookie of its own), and
// a form without it is refused.
#include "portal/sessions.h"
#include "server/httpfront.h"
#include "store/store.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace sup::portal {

struct PortalOptions
{
    std::chrono::seconds idle{30 * 60};         // a session without requests for this long ends
    bool secureCookies = false;                 // behind a TLS proxy: the cookies go over HTTPS only
    int loginFailures = 5;                      // wrong passwords of one login before it is locked ...
    std::chrono::seconds lockTime{15 * 60};     // ... for this long
    int addressFailures = 20;                   // wrong logins from one address, a minute apart at most
    std::function<QDateTime()> now;             // the clock of expiries; empty: the system's
    portal::SessionManager::Clock sessionClock; // the clock of sessions and throttles; empty: steady
    std::function<void(const QString &)> log;   // one line per request; empty: none
};

class Portal
{
public:
    Portal(store::Store &store, PortalOptions options);
    ~Portal();
    Portal(const Portal &) = delete;
    Portal &operator=(const Portal &) = delete;

    server::PageAnswer handle(const server::HttpRequest &request, const std::string &peer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sup::portal
