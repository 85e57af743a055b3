/*
 * Builds the text that goes in front of a body: responseBytes measures the body, has headOf
 * compose the head around that length with the phrase from reasonOf, and prepends the result.
 */
#include "server/httpanswer.h"

namespace sup::server {

namespace {
constexpr const char *kJson = "application/json; charset=utf-8";
}

const char *reasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        // A status without its own case still gets a phrase: 500 and 502 both read "Internal
        // Server Error", 302 reads "Error".
        return status >= 500 ? "Internal Server Error" : "Error";
    }
}

std::string headOf(int status, const std::string &framing, bool close, const std::string &extra,
                   const std::string &contentType)
{
    // framing comes without a line end and gets its CRLF here, while extra must bring its own or
    // it would run into the Connection line. The blank line after Connection ends the head.
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
           "\r\nContent-Type: " + (contentType.empty() ? std::string(kJson) : contentType) + "\r\n" +
           framing + "\r\n" + extra +
           (close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n");
}

rdm::ReplyBody responseBytes(int status, rdm::ReplyBody body, bool close, const std::string &extra,
                             const std::string &contentType)
{
    // The argument is evaluated before prepend runs, so the length is taken while the head is not
    // yet there.
    body.prepend(
        headOf(status, "Content-Length: " + std::to_string(body.bodySize()), close, extra, contentType));
    return body;
}

} // namespace sup::server
