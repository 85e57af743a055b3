/*
 * Holds the request reader to a set of properties for one input. fuzzHttpOne() reads the bytes
 * once and lets the resulting state choose the checks: a refusal is read again with more bytes
 * behind it, a complete request is cut short, then written out and read back. The first broken
 * property throws through fault(), so later checks can rely on the earlier ones. httpSeeds()
 * stands apart and builds the inputs a run starts from.
 */
#include "fuzz/httpfuzz.h"

#include "server/httprequest.h"

#include <string>
#include <string_view>

namespace sup::fuzz {

namespace {

using server::HttpRead;

// Small limits, so that inputs of a few KiB reach them.
const server::HttpLimits kLimits{512, 2048};
// A request written again may carry headers the client left implicit (Connection), so its head
// may be longer: the same limits but the head's.
const server::HttpLimits kWrittenLimits{64 * 1024, kLimits.maxRequestBytes};

// Percent-encoding keeps control and non-ASCII bytes of the input visible on one line of the
// report; 200 bytes bound its length, and a shorter input is shown whole.
[[noreturn]] void fault(const std::string &what, std::string_view in)
{
    std::string shown(in.substr(0, 200));
    throw HttpFuzzFault(
        what + " (input: " + QByteArray::fromStdString(shown).toPercentEncoding().toStdString() + ")");
}

// A refusal with a status outside this set, 500 for instance, counts as a fault.
bool protocolStatus(int status)
{
    return status == 400 || status == 411 || status == 413 || status == 417 || status == 431;
}

} // namespace

void fuzzHttpOne(const std::uint8_t *data, std::size_t size)
{
    // The view does not copy, so the caller's bytes must stay in place until the function returns.
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    const HttpRead r = server::readRequest(in, kLimits);
    // Checked first, because the cuts below are computed from consumed. Fewer bytes than given are
    // fine: a second request may follow the first.
    if (r.consumed > in.size())
        fault("more bytes taken than given", in);
    switch (r.state) {
    case HttpRead::State::Incomplete:
        return;
    case HttpRead::State::Refused: {
        if (!protocolStatus(r.refusal.status) || r.refusal.code.isEmpty() || r.refusal.message.isEmpty())
            fault("a refusal without a protocol status, code and text", in);
        // What has arrived decides the refusal: more bytes after it cannot undo it.
        const HttpRead more = server::readRequest(std::string(in) + "\r\n\r\n", kLimits);
        // Only state and status are compared; the code and text of the refusal may change with
        // more bytes.
        if (more.state != HttpRead::State::Refused || more.refusal.status != r.refusal.status)
            fault("a refusal that more bytes turn into something else", in);
        return;
    }
    case HttpRead::State::Complete:
        break;
    }
    const server::HttpRequest &req = r.request;
    // The second test also keeps consumed - length from wrapping below zero in the cuts that
    // follow.
    if (static_cast<size_t>(req.body.size()) != req.length || r.consumed < req.length)
        fault("a body of another length than its Content-Length", in);
    // The same bytes in two parts: every cut before the end leaves the request waiting.
    for (const size_t cut : {r.consumed - 1, r.consumed / 2, r.consumed - req.length}) {
        // With an 80-byte head and a 20-byte body, consumed is 100 and the cuts are 99, 50 and 80,
        // the last being a whole head without its body. A request without a body makes the third
        // cut equal to consumed, which is skipped here, as is a value that wrapped round from
        // zero.
        if (cut >= r.consumed)
            continue;
        const HttpRead part = server::readRequest(in.substr(0, cut), kLimits);
        if (part.state != HttpRead::State::Incomplete)
            fault("a request read differently when its bytes arrive in parts", in);
    }
    // Written again as a client sends it, the request reads back to itself.
    const std::string again = server::writeRequest(req);
    const HttpRead back = server::readRequest(again, kWrittenLimits);
    if (back.state != HttpRead::State::Complete)
        fault("a request refused once written again", in);
    // The written text holds one request and nothing behind it, so the reader must take all of it.
    if (back.consumed != again.size())
        fault("a request written again reads to another length", in);
    if (!(back.request == req))
        fault("a request written again reads as another request", in);
}

QList<QByteArray> httpSeeds()
{
    const std::string token(64, 'a');
    const std::string call = R"({"server":"Sup03600.rdmCtrlPedColeta","method":"GetParamGeral","args":[]})";
    const std::string items =
        R"({"server":"Sup03600.rdmCtrlPedColeta","method":"GetItemPedCol","args":[)"
        R"({"type":"string","value":"0001","ref":true},{"type":"string","value":"00000001","ref":true},)"
        R"({"type":"datetime","value":"2026-12-18T17:05:09.123"},{"type":"null"}]})";
    const std::string login = R"({"operador":"DEMO","senha":"demo-senha"})";
    // The extra argument is empty or whole header lines, each with its own CRLF, since it is
    // pasted between two headers. Content-Length is counted from the body, so "{}" gives 2.
    auto post = [&](const std::string &path, const std::string &body, const std::string &extra) {
        return QByteArray::fromStdString("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:8036\r\n" + extra +
                                         "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    // The last seed is two whole requests in one input, so a reader that stops after the first
    // consumes less than it was given.
    return {
        post("/login", login, {}),
        post("/call", call, bearer),
        post("/call", items, bearer + "Connection: keep-alive\r\n"),
        post("/logout", "{}", bearer + "Connection: close\r\n"),
        QByteArrayLiteral("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"),
        QByteArray::fromStdString("POST /call?x=1 HTTP/1.0\r\n" + bearer +
                                  "Content-Length: " + std::to_string(call.size()) + "\r\n\r\n" + call),
        post("/call", call, bearer + "Expect: 100-continue\r\n"),
        post("/call", call, bearer) + post("/call", call, bearer),
    };
}

} // namespace sup::fuzz
