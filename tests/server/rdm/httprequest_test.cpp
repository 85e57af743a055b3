// The front's request reader over bytes alone (server/httprequest.h), and its fuzz harness on
// the seed requests (fuzz/httpfuzz.h).
#include "fuzz/httpfuzz.h"
#include "server/httprequest.h"

#include <gtest/gtest.h>

using namespace sup;
using server::HttpRead;
using State = server::HttpRead::State;

namespace {

// Small limits keep the edge inputs short: a head may take 1024 bytes and a body 4096. A
// Content-Length of 4097 is therefore refused with 413 by its declared value alone, with no body
// byte sent, and a header value of 1100 bytes is enough for 431.
const server::HttpLimits kLimits{1024, 4096};

// One row of the table: the bytes handed to the reader in a single call, and the outcome expected.
// The status is compared only for refusals, so the other rows carry 0.
struct Case
{
    const char *name;
    std::string in;
    State state;
    int status; // of a refusal
};

// Runs each row through one stateless call of the reader. The checks are EXPECT, so a failing row
// does not hide the ones after it.
TEST(HttpRequestReader, HeadsAreTakenWaitedForOrRefused)
{
    // Deliberately unfinished: the request line and one length header, without the blank line. A
    // row can append further headers and then "\r\n{}" to end the head and supply the two body
    // bytes. Appending a second Content-Length: 2 gives a duplicate, which is refused with 400
    // even though both values agree.
    const std::string call = "POST /call HTTP/1.1\r\nContent-Length: 2\r\n";
    const std::vector<Case> cases = {
        {"whole", call + "\r\n{}", State::Complete, 0},
        {"no blank line yet", call, State::Incomplete, 0},
        {"body short", call + "\r\n{", State::Incomplete, 0},
        {"health", "GET /health HTTP/1.0\r\n\r\n", State::Complete, 0},
        {"three words", "POST /call HTTP/1.1 x\r\n\r\n", State::Refused, 400},
        {"version", "POST /call HTTP/2\r\n\r\n", State::Refused, 400},
        {"header without colon", call + "Host x\r\n\r\n{}", State::Refused, 400},
        {"folded header", call + " Host: x\r\n\r\n{}", State::Refused, 400},
        {"LF then CR inside a value", call + "X-A: a\n\rb\r\n\r\n{}", State::Refused, 400},
        {"bare LF", "POST /call HTTP/1.1\r\nHost: x\nContent-Length: 2\r\n\r\n{}", State::Refused, 400},
        {"two authorizations", call + "Authorization: a\r\nAUTHORIZATION: b\r\n\r\n{}", State::Refused, 400},
        {"two equal lengths", call + "Content-Length: 2\r\n\r\n{}", State::Refused, 400},
        {"two framings", call + "Transfer-Encoding: chunked\r\ntransfer-encoding: x\r\n\r\n", State::Refused,
         400},
        {"two hosts", call + "Host: a\r\nHost: a\r\n\r\n{}", State::Refused, 400},
        {"two request keys", call + "Idempotency-Key: a\r\nidempotency-key: b\r\n\r\n{}", State::Refused,
         400},
        {"chunked", "POST /call HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::Refused, 411},
        {"no length", "POST /call HTTP/1.1\r\n\r\n", State::Refused, 411},
        {"signed length", "POST /call HTTP/1.1\r\nContent-Length: +2\r\n\r\n{}", State::Refused, 400},
        {"too large", "POST /call HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", State::Refused, 413},
        {"expect other", call + "Expect: nada\r\n\r\n{}", State::Refused, 417},
        {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'x') + "\r\n\r\n", State::Refused,
         431},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpRead r = server::readRequest(c.in, kLimits);
        EXPECT_EQ(r.state, c.state);
        if (c.state == State::Refused) {
            EXPECT_EQ(r.refusal.status, c.status);
            EXPECT_FALSE(r.refusal.message.isEmpty());
        }
        // No complete row has bytes after its request, so the reader must consume exactly the
        // whole input.
        if (c.state == State::Complete) {
            EXPECT_EQ(r.consumed, c.in.size());
        }
    }
}

// A head of the largest size waits for its blank line, however much of it has arrived; one
// byte more is refused.
TEST(HttpRequestReader, HeadOfTheLargestSizeWaitsForItsBlankLine)
{
    std::string head = "GET /health HTTP/1.1\r\nX: ";
    // The prefix is 25 bytes long, so 999 fill bytes bring the head to exactly 1024. The four
    // bytes of "\r\n\r\n" that follow do not count towards the limit.
    head += std::string(kLimits.maxHeaderBytes - head.size(), 'x');
    const std::string whole = head + "\r\n\r\n";
    // Tries the prefixes of 1024 to 1027 bytes, which end with none, one, two or three bytes of
    // the terminator. A reader that compared the bytes received with the limit would wrongly
    // refuse the last three.
    for (size_t cut = head.size(); cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(server::readRequest(std::string_view(whole).substr(0, cut), kLimits).state,
                  State::Incomplete);
    }
    EXPECT_EQ(server::readRequest(whole, kLimits).state, State::Complete);
    // Replaces the first 25 bytes with 26, the extra one being an x, so the head is 1025 bytes and
    // its terminator is still present.
    const HttpRead over = server::readRequest("GET /health HTTP/1.1\r\nX: x" + whole.substr(25), kLimits);
    EXPECT_EQ(over.state, State::Refused);
    EXPECT_EQ(over.refusal.status, 431);
}

// One request covers the normalising: the query is cut from the path, spaces around a value are
// trimmed, header names and the Connection and Expect values match in any case, and the length 002
// reads as 2.
TEST(HttpRequestReader, FieldsOfTheRequest)
{
    const std::string in = "POST /call?x=1 HTTP/1.0\r\nAuthorization:  Bearer abc \r\n"
                           "Idempotency-Key: 0123456789abcdef\r\n"
                           "Connection: Keep-Alive\r\nhost: h:1\r\nExpect: 100-Continue\r\n"
                           "Content-Length: 002\r\n\r\n{}tail";
    const HttpRead r = server::readRequest(in, kLimits);
    ASSERT_EQ(r.state, State::Complete);
    EXPECT_EQ(r.request.method, "POST");
    EXPECT_EQ(r.request.path, "/call");
    EXPECT_EQ(r.request.authorization, "Bearer abc");
    EXPECT_EQ(r.request.requestKey, "0123456789abcdef");
    EXPECT_EQ(r.request.host, "h:1");
    EXPECT_FALSE(r.request.http11);
    // HTTP/1.0 stays open here because the header asks for it; the last check covers the opposite,
    // an HTTP/1.1 request that asks to close.
    EXPECT_TRUE(r.request.keepAlive);
    EXPECT_TRUE(r.request.expectContinue);
    EXPECT_EQ(r.request.length, 2u);
    EXPECT_EQ(r.request.body, QByteArrayLiteral("{}"));
    EXPECT_EQ(r.consumed, in.size() - 4); // the next request's bytes stay
    EXPECT_FALSE(
        server::readRequest("GET / HTTP/1.1\r\nConnection: close\r\n\r\n", kLimits).request.keepAlive);
}

// Every proxy on the way may add its own X-Forwarded-For: they are one list in the order sent,
// and the list is written back as one header.
TEST(HttpRequestReader, ForwardedForHeadersJoinInOrder)
{
    const HttpRead r = server::readRequest(
        "GET /health HTTP/1.1\r\nX-Forwarded-For: 10.0.0.1, 10.0.0.2\r\nx-forwarded-for:10.0.0.3\r\n\r\n",
        kLimits);
    ASSERT_EQ(r.state, State::Complete);
    EXPECT_EQ(r.request.forwardedFor, "10.0.0.1, 10.0.0.2, 10.0.0.3");
    // Compares parsed requests, not bytes, since two headers went in and one comes out.
    EXPECT_EQ(server::readRequest(server::writeRequest(r.request), kLimits).request, r.request);
}

// Every seed is a whole request that the harness takes without a fault, and reads back to
// itself once written again.
TEST(HttpRequestReader, SeedsPassTheHarness)
{
    const QList<QByteArray> seeds = fuzz::httpSeeds();
    // Stops here if seeds are lacking, as the loop below would pass on an empty list without
    // checking anything.
    ASSERT_GE(seeds.size(), 6);
    for (const QByteArray &seed : seeds) {
        SCOPED_TRACE(seed.left(60).toStdString());
        // The explicit size keeps the view from ending at a zero byte within a seed.
        const HttpRead r =
            server::readRequest(std::string_view(seed.constData(), size_t(seed.size())), kLimits);
        ASSERT_EQ(r.state, State::Complete);
        const HttpRead again = server::readRequest(server::writeRequest(r.request), kLimits);
        EXPECT_EQ(again.request, r.request);
        EXPECT_NO_THROW(fuzz::fuzzHttpOne(reinterpret_cast<const std::uint8_t *>(seed.constData()),
                                          static_cast<size_t>(seed.size())));
    }
}

} // namespace
