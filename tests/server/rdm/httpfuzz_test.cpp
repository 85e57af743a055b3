// Mutational fuzzing of the protocol against the real server on loopback: valid requests
// (login, calls with every kind of argument, logout, health) with bytes flipped, dropped,
// repeated and spliced, from a fixed seed. Every request gets a well-formed HTTP answer (an
// error body for every refusal) or a closed connection; nothing crashes; the server answers a
// real call afterwards and the store is unchanged.
//
// Bounded: SUP_FUZZ_REQUESTS requests (default 3000) and SUP_FUZZ_SECONDS seconds (default 4);
// raise both for a longer run, and SUP_FUZZ_SEED to change the sequence.
#include "fixture.h"
#include "liveserver.h"

#include "store/demo.h"
#include "support/rawhttp.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <random>
#include <thread>

using namespace sup;
using sup::test::RawHttp;

namespace {

long envNumber(const char *name, long fallback)
{
    bool ok = false;
    const long v = qEnvironmentVariable(name).toLong(&ok);
    return ok && v > 0 ? v : fallback;
}

std::string mutate(std::string s, std::mt19937_64 &rng, const std::vector<std::string> &corpus)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
    static const char *tokens[] = {"\r\n",
                                   "\r\n\r\n",
                                   "\"",
                                   "\\u0000",
                                   "%00",
                                   "{",
                                   "}",
                                   "[",
                                   "]",
                                   ":",
                                   ",",
                                   "-1",
                                   "99999999999999999999",
                                   "null",
                                   "\"type\":\"packet\"",
                                   "Content-Length: 0\r\n",
                                   "Transfer-Encoding: chunked\r\n",
                                   "\xff\xfe",
                                   "\xc3",
                                   " "};
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
        case 0: // flip a byte
            if (!s.empty())
                s[pick(s.size())] = static_cast<char>(rng() & 0xff);
            break;
        case 1: // drop a run
            if (!s.empty()) {
                const size_t at = pick(s.size());
                s.erase(at, 1 + pick(16));
            }
            break;
        case 2: // repeat a run
            if (!s.empty()) {
                const size_t at = pick(s.size());
                const std::string run = s.substr(at, 1 + pick(32));
                s.insert(at, run);
            }
            break;
        case 3: // insert a token that parsers care about
            s.insert(pick(s.size() + 1), tokens[pick(std::size(tokens))]);
            break;
        case 4: { // splice with another request
            const std::string &o = corpus[pick(corpus.size())];
            s = s.substr(0, pick(s.size() + 1)) + o.substr(pick(o.size() + 1));
            break;
        }
        case 5: // cut short
            s.resize(pick(s.size() + 1));
            break;
        default: // a digit changed (lengths, counts, dates)
            for (size_t i = 0; i < 8 && !s.empty(); ++i) {
                const size_t at = pick(s.size());
                if (s[at] >= '0' && s[at] <= '9') {
                    s[at] = static_cast<char>('0' + rng() % 10);
                    break;
                }
            }
        }
    }
    return s;
}

TEST(HttpFuzz, MutatedRequestsGetAnswersAndChangeNothing)
{
    test::FixtureStore fixture(test::Engine::SQLite, "fuzz");
    test::LiveServer::Options o;
    o.maxRequestBytes = 64 * 1024;
    o.tune = [](server::ServerSettings &s) {
        s.headerSeconds = 1;
        s.idleSeconds = 2;
        s.loginFailuresPerAddress = 1000000;
    };
    test::LiveServer server(fixture.store(), o);
    const QString before = store::contentHash(fixture.store());

    RawHttp loginConn(server.port());
    const auto lr = loginConn.exchange(RawHttp::post("/login", R"({"operador":"OP1","senha":"senha-op1"})"));
    ASSERT_EQ(lr.status, 200);
    const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(lr.body))
                                  .object()
                                  .value(QStringLiteral("token"))
                                  .toString()
                                  .toStdString();
    const std::string auth = "Bearer " + token;
    const std::string head = R"({"server":"Sup03600.rdmCtrlPedColeta","method":)";
    const std::vector<std::string> corpus = {
        RawHttp::post("/login", R"({"operador":"OP2","senha":"errada"})"),
        RawHttp::post("/call", head + R"("GetParamGeral","args":[]})", auth),
        RawHttp::post(
            "/call",
            head +
                R"("GetItemPedCol","args":[{"type":"string","value":"0001","ref":true},)"
                R"({"type":"string","value":"00000001","ref":true},{"type":"string","value":"00000003","ref":true},)"
                R"({"type":"string","value":"001","ref":true},{"type":"string","value":"00000010","ref":true},)"
                R"({"type":"string","value":""},{"type":"string","value":""},)"
                R"({"type":"string","value":"_A_R_N_S","ref":true}]})",
            auth),
        RawHttp::post(
            "/call",
            head +
                R"("GetPedColeta","args":[{"type":"string","value":"T"},{"type":"string","value":"T"},)"
                R"({"type":"string","value":"T"},{"type":"string","value":"T"},)"
                R"({"type":"datetime","value":"2026-11-01T00:00:00.000"},{"type":"datetime","value":"2026-11-30T00:00:00.000"},)"
                R"({"type":"string","value":"GN"},{"type":"string","value":"_A_R_N_S"},{"type":"string","value":"T"},)"
                R"({"type":"string","value":"T"},{"type":"string","value":"T"},{"type":"string","value":""},)"
                R"({"type":"string","value":""},{"type":"string","value":"_SA_SR_SN_NA_SA_NR_SR_NN_SN"}]})",
            auth),
        RawHttp::post("/call",
                      head +
                          R"("TestX","args":[{"type":"integer","value":1},{"type":"double","value":1.5},)"
                          R"({"type":"boolean","value":true},{"type":"null"},{"type":"array","value":[]}]})",
                      auth),
        RawHttp::get("/health"),
    };

    const long requests = envNumber("SUP_FUZZ_REQUESTS", 3000);
    const long seconds = envNumber("SUP_FUZZ_SECONDS", 4);
    const auto seed = static_cast<unsigned long long>(envNumber("SUP_FUZZ_SEED", 3600));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<long> sent{0}, answered{0}, closed{0}, malformed{0};
    // Sixteen clients at once, each with its own sequence; one request in eight on a kept-alive
    // connection, the others on one that then says it sends no more (so a cut request ends at once
    // instead of at the header time).
    std::vector<std::thread> clients;
    for (int w = 0; w < 16; ++w)
        clients.emplace_back([&, w] {
            std::mt19937_64 rng(seed * 16 + static_cast<unsigned long long>(w));
            std::unique_ptr<RawHttp> conn;
            while (sent++ < requests && std::chrono::steady_clock::now() < until) {
                const bool last = rng() % 8 != 0;
                if (!conn)
                    conn = std::make_unique<RawHttp>(server.port());
                const std::string req =
                    mutate(corpus[static_cast<size_t>(rng() % corpus.size())], rng, corpus);
                if (!conn->send(req)) {
                    conn.reset();
                    continue;
                }
                if (last)
                    conn->finishSending();
                const auto r = conn->read(5000);
                if (r.status == 0) {
                    ++closed;
                    conn.reset();
                    continue;
                }
                ++answered;
                const QByteArray body = QByteArray::fromStdString(r.body);
                if (r.status == 200) {
                    if (QJsonDocument::fromJson(body).isNull())
                        ++malformed;
                } else if (r.status != 100 && !decodeErrorBody(body, nullptr, nullptr)) {
                    ++malformed;
                }
                if (last || !r.keepAlive)
                    conn.reset();
            }
        });
    for (auto &t : clients)
        t.join();
    sent = std::min(sent.load(), requests);
    std::printf("fuzz: %ld requests, %ld answered, %ld closed without an answer, %ld malformed answers\n",
                sent.load(), answered.load(), closed.load(), malformed.load());
    EXPECT_EQ(malformed.load(), 0);
    EXPECT_GT(answered.load(), sent.load() / 2);

    // The server still serves, and the store is as it was.
    RawHttp after(server.port());
    const auto h = after.exchange(RawHttp::get("/health"));
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(after.exchange(corpus[1]).status, 200);
    EXPECT_EQ(store::contentHash(fixture.store()), before);
}

} // namespace
