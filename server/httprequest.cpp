/*
 * Turns the bytes a connection has received into a request or a refusal, and writes a request back
 * into bytes. readRequest() starts with readRequestHead(), which finds the blank line, bounds the
 * head and hands it without that line to readHead(); the body is cut out once the declared length
 * has arrived. Nothing is kept between calls, so a caller told Incomplete calls again with the
 * longer buffer from its start. A refusal carries the answer's status, code and text, and leaves
 * consumed at 0.
 */
#include "server/httprequest.h"

#include "wire/transport.h"

#include <algorithm>
#include <iterator>

namespace sup::server {

namespace {

// Changes only A to Z, whatever the locale, so other bytes of a header pass through as they came.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The result is a view into s and lives only as long as the caller's bytes; a text of blanks alone
// gives an empty view.
std::string_view trimBlanks(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Every CR starts a CRLF and every LF ends one: a line break of another form could hide a
// header from one reader and show it to another.
bool onlyCrlf(std::string_view head)
{
    for (size_t i = 0; i < head.size(); ++i) {
        // A CR as the last byte fails too: in "A: b\r\r\n\r\n" the head ends right after the first
        // CR.
        if (head[i] == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n'))
            return false;
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r'))
            return false;
    }
    return true;
}

HttpRead refused(int status, const QString &message, const char *code = errc::Request)
{
    HttpRead r;
    r.state = HttpRead::State::Refused;
    r.refusal.status = status;
    r.refusal.code = QString::fromLatin1(code);
    r.refusal.message = message;
    return r;
}

// Headers whose repetition would change what the request means: which token, which length,
// which framing, which host. A second one is refused rather than one of them chosen.
constexpr const char *kSingleHeaders[] = {"Authorization", "Content-Length", "Transfer-Encoding",
                                          "Host",          "Content-Type",   "Idempotency-Key"};

// Its place in kSingleHeaders, or -1.
int singleHeader(const std::string &name)
{
    // The name must already be in lower case; the table keeps the spelling that the refusal shows.
    for (size_t i = 0; i < std::size(kSingleHeaders); ++i)
        if (name == lower(kSingleHeaders[i]))
            return static_cast<int>(i);
    return -1;
}

// The request line and headers, without the blank line.
HttpRead readHead(std::string_view head, const HttpLimits &limits)
{
    // A head without headers has no CRLF: lineEnd is npos, the first line is the whole head and
    // the header loop does not run.
    size_t lineEnd = head.find("\r\n");
    const std::string_view first = head.substr(0, lineEnd);
    const size_t s1 = first.find(' ');
    const size_t s2 = s1 == std::string_view::npos ? s1 : first.find(' ', s1 + 1);
    // Visible characters only (the method and path reach the log).
    const bool visible =
        std::all_of(first.begin(), first.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
    // Exactly two spaces may split the line: "GET /health HTTP/1.1" passes, a third space refuses
    // it. s2 is tested before s2 + 1 is used, since npos + 1 wraps to 0 and would search from the
    // start.
    if (!visible || !onlyCrlf(head) || s2 == std::string_view::npos ||
        first.find(' ', s2 + 1) != std::string_view::npos)
        return refused(400, QStringLiteral("Linha de requisição HTTP inválida."));
    HttpRead r;
    HttpRequest &req = r.request;
    req.method = std::string(first.substr(0, s1));
    const std::string_view target = first.substr(s1 + 1, s2 - s1 - 1);
    const std::string_view version = first.substr(s2 + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refused(400, QStringLiteral("Versão de HTTP não aceita."));
    // Only the first "?" splits: "/a?b?c" gives the path "/a" and the query "b?c".
    const size_t question = target.find('?');
    req.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        req.query = std::string(target.substr(question + 1));
    req.http11 = version == "HTTP/1.1";
    // The version sets the default, open for 1.1 and closed for 1.0; a Connection header below may
    // change either.
    req.keepAlive = req.http11;
    bool chunked = false;
    std::string length;
    unsigned seen = 0; // bit i: singleHeader name i met
    while (lineEnd != std::string_view::npos) {
        const size_t from = lineEnd + 2;
        lineEnd = head.find("\r\n", from);
        const std::string_view line =
            head.substr(from, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - from);
        const size_t colon = line.find(':');
        // A line starting with a blank would continue the header before it, and a blank ahead of
        // the colon makes the name ambiguous; both are refused. The colon is tested first, so
        // line[0] is never read from an empty line.
        if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t' ||
            line.find_first_of(" \t") < colon)
            return refused(400, QStringLiteral("Cabeçalho HTTP inválido."));
        const std::string name = lower(std::string(line.substr(0, colon)));
        const std::string value(trimBlanks(line.substr(colon + 1)));
        if (const int single = singleHeader(name); single >= 0) {
            // Content-Length is entry 1: the first one sets seen to 2, and a second finds that bit
            // and is refused even with an equal value.
            if (seen & (1u << single))
                return refused(400, QStringLiteral("Cabeçalho %1 repetido na requisição.")
                                        .arg(QLatin1String(kSingleHeaders[single])));
            seen |= 1u << single;
        }
        if (name == "content-length") {
            req.lengthGiven = true;
            length = value;
        } else if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "authorization") {
            req.authorization = value;
        } else if (name == "host") {
            req.host = value;
        } else if (name == "cookie") {
            // Empty values are skipped so that no stray separator appears: "a=1", "" and "b=2"
            // give "a=1; b=2".
            if (!value.empty())
                req.cookie += (req.cookie.empty() ? "" : "; ") + value;
        } else if (name == "content-type") {
            req.contentType = value;
        } else if (name == "x-forwarded-for") {
            // Each proxy on the way may add a header of its own: one list, in the order sent.
            if (!req.forwardedFor.empty())
                req.forwardedFor += ", ";
            req.forwardedFor += value;
        } else if (name == "idempotency-key") {
            req.requestKey = value;
        } else if (name == "connection") {
            const std::string v = lower(value);
            // In one value close wins over keep-alive; a value with neither leaves keepAlive as it
            // was.
            if (v.find("close") != std::string::npos)
                req.keepAlive = false;
            else if (v.find("keep-alive") != std::string::npos)
                req.keepAlive = true;
        } else if (name == "expect") {
            if (lower(value) != "100-continue")
                return refused(417, QStringLiteral("Expect não aceito."));
            req.expectContinue = true;
        }
    }
    // Decided after the loop and before the length, so a request with both headers is refused in
    // whatever order they came.
    if (chunked)
        return refused(411, QStringLiteral("Transfer-Encoding não aceito; envie Content-Length."));
    if (req.lengthGiven) {
        // Digits only: a sign, blanks inside or a number too long is malformed.
        if (length.empty() || length.size() > 18 ||
            length.find_first_not_of("0123456789") != std::string::npos)
            return refused(400, QStringLiteral("Content-Length inválido."));
        // Eighteen digits stay below 10^18, which fits in 63 bits, so stoll cannot overflow.
        const qint64 n = std::stoll(length);
        if (n > limits.maxRequestBytes) {
            HttpRead big =
                refused(413,
                        QStringLiteral("Requisição maior que o limite do servidor de aplicação (%1 bytes).")
                            .arg(limits.maxRequestBytes),
                        errc::TooLarge);
            // The method and path are known and hold visible characters only by now, so this
            // refusal can name them in the log.
            big.refusal.logMethod = QString::fromStdString(req.method + " " + req.path).left(80);
            return big;
        }
        req.length = static_cast<size_t>(n);
    } else if (req.method == "POST") {
        // Other methods may leave the length out; theirs stays 0 and the body is empty.
        return refused(411, QStringLiteral("Requisição sem Content-Length."));
    }
    r.state = HttpRead::State::Complete;
    return r;
}

} // namespace

HttpRead readRequestHead(std::string_view in, const HttpLimits &limits)
{
    // With a limit of 16384, a full head and the first three bytes of its blank line make 16387
    // bytes, still Incomplete; 16388 bytes without a blank line cannot hold an allowed head.
    const size_t end = in.find("\r\n\r\n");
    // A head of the largest size may still be followed by its blank line.
    if ((end == std::string_view::npos && in.size() > limits.maxHeaderBytes + 3) ||
        (end != std::string_view::npos && end > limits.maxHeaderBytes))
        return refused(431, QStringLiteral("Cabeçalho da requisição grande demais."));
    if (end == std::string_view::npos)
        return {};
    HttpRead r = readHead(in.substr(0, end), limits);
    if (r.state == HttpRead::State::Complete)
        r.consumed = end + 4;
    return r;
}

HttpRead readRequest(std::string_view in, const HttpLimits &limits)
{
    HttpRead r = readRequestHead(in, limits);
    if (r.state != HttpRead::State::Complete)
        return r;
    // consumed lies within the input, so the subtraction cannot wrap. The head's fields stay
    // filled in while the body is Incomplete, and consumed still counts the head alone.
    if (in.size() - r.consumed < r.request.length) {
        r.state = HttpRead::State::Incomplete;
        return r;
    }
    // The body is copied, so it does not depend on the caller's buffer. Bytes after consumed are
    // left alone; they may belong to the next request.
    r.request.body = QByteArray(in.data() + r.consumed, static_cast<qsizetype>(r.request.length));
    r.consumed += r.request.length;
    return r;
}

// Empty fields are left out, and the Connection line is written in both cases so that keepAlive
// reads back the same under either version. Content-Length comes from lengthGiven and length, not
// from the body, so the caller must keep length equal to the body's size.
std::string writeRequest(const HttpRequest &request)
{
    std::string out = request.method + " " + request.path +
                      (request.query.empty() ? "" : "?" + request.query) +
                      (request.http11 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
    if (!request.host.empty())
        out += "Host: " + request.host + "\r\n";
    if (!request.cookie.empty())
        out += "Cookie: " + request.cookie + "\r\n";
    if (!request.contentType.empty())
        out += "Content-Type: " + request.contentType + "\r\n";
    if (!request.authorization.empty())
        out += "Authorization: " + request.authorization + "\r\n";
    if (!request.forwardedFor.empty())
        out += "X-Forwarded-For: " + request.forwardedFor + "\r\n";
    if (!request.requestKey.empty())
        out += "Idempotency-Key: " + request.requestKey + "\r\n";
    out += request.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    if (request.expectContinue)
        out += "Expect: 100-continue\r\n";
    if (request.lengthGiven)
        out += "Content-Length: " + std::to_string(request.length) + "\r\n";
    out += "\r\n";
    out.append(request.body.constData(), static_cast<size_t>(request.body.size()));
    return out;
}

} // namespace sup::server
