#pragma once
// The HTTP front of the application server (docs/protocol.md): POST /login, POST /logout,
// POST /call and GET /health: one epoll thread reads requests whole, under time and size
// limits, and hands each complete one to a worker pool (logins to a pool of their own) that
// runs it through the dispatcher. One line per login, logout and call goes to the log sink (stderr in the
// executable): time, kind, method, operator, duration and outcome, never a password, a token or
// an argument value.
#include "rdm/dispatcher.h"
#include "server/httprequest.h"
#include "server/settings.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace sup::server {

// The answer of a site served by the front instead of the protocol (the supplier portal).
struct PageAnswer
{
    int status = 200;
    std::string contentType; // "text/html; charset=utf-8"
    std::string headers;     // further header lines, each ending in CRLF
    QByteArray body;
};
// Runs on a worker with a whole request and the client's address.
using PageHandler = std::function<PageAnswer(const HttpRequest &request, const std::string &peer)>;

class HttpFront
{
public:
    HttpFront(rdm::Dispatcher &dispatcher, const ServerSettings &settings);
    // The same reader, limits and defences in front of a site: every request goes to pages,
    // and none of the protocol's routes exists.
    HttpFront(PageHandler pages, const ServerSettings &settings);
    ~HttpFront();
    HttpFront(const HttpFront &) = delete;
    HttpFront &operator=(const HttpFront &) = delete;

    // Binds the listening socket; port 0 picks a free one. Gives the port; raises
    // std::runtime_error when the address cannot be bound.
    int bind();
    // Serves until stop() (from any thread).
    void run();
    // Ends run(). Gives false while the server is not running yet, so a caller that must stop
    // it repeats the call until it gives true; further calls do nothing.
    bool stop();
    bool running() const;
    int port() const { return m_port; }

    // Where the log lines go (stderr unless set); a thread of the front's own writes them.
    void setLogSink(std::function<void(const QString &)> sink);
    // Comes back once every line of a call answered before has reached the sink.
    void flushLog();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    int m_port = 0;
};

// The log line of one call, ended now or at the given time.
QString formatLogLine(const rdm::CallLog &log);
QString formatLogLine(const rdm::CallLog &log, const QDateTime &at);
// HTTP status of an error code of the protocol.
int httpStatusFor(const QString &errorCode);

} // namespace sup::server
