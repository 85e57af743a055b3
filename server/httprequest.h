#pragma once
// Reading one HTTP request (docs/protocol.md, HTTP) from the bytes a connection has received so
// far: the request line, the headers, Content-Length and the body, under the size limits. Pure
// over bytes, without sockets or threads: the front's loop calls it as bytes arrive, and the
// fuzz target calls it on anything.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace sup::server {

struct HttpLimits
{
    size_t maxHeaderBytes = 16 * 1024; // the request line and headers, without the blank line
    qint64 maxRequestBytes = 64 * 1024 * 1024;
};

struct HttpRequest
{
    std::string method;
    std::string path;  // the target without its query
    std::string query; // what follows the "?" of the target
    std::string authorization;
    std::string requestKey; // Idempotency-Key: the client's key of a writing call
    std::string host;
    std::string cookie;       // the Cookie headers, joined with "; "
    std::string contentType;  // of the body
    std::string forwardedFor; // X-Forwarded-For, repeated headers joined with ", "
    bool http11 = false;
    bool keepAlive = false;      // the connection stays open after the answer
    bool expectContinue = false; // the client waits for "100 Continue" before its body
    bool lengthGiven = false;
    size_t length = 0;
    QByteArray body;

    bool operator==(const HttpRequest &) const = default;
};

// Why a request is refused: the status, the protocol's error code and the text of the answer;
// the connection is closed after it.
struct HttpRefusal
{
    int status = 400;
    QString code;
    QString message;
    QString logMethod; // method and path for the log line, when they were read
};

struct HttpRead
{
    enum class State { Incomplete, Complete, Refused };
    State state = State::Incomplete;
    size_t consumed = 0; // bytes of the request (head, blank line and, when complete, body)
    HttpRequest request; // the head's fields once the head has been read; the body when complete
    HttpRefusal refusal;
};

// The head, when all of it is here: Complete once the request line and headers are read (the
// body is not looked at; consumed counts the head and its blank line).
HttpRead readRequestHead(std::string_view in, const HttpLimits &limits);

// A whole request: the head, then `length` bytes of body.
HttpRead readRequest(std::string_view in, const HttpLimits &limits);

// The bytes of a request as a client sends it; readRequest gives the same request back.
std::string writeRequest(const HttpRequest &request);

} // namespace sup::server
