// The protocol under a bounded mutational fuzz: mutated seed bodies go through the request
// reader and the packet codec (fuzz/wirefuzz.h) and to a live server on SQLite, which must
// answer every one with a protocol status and never fail inside (500), and keep serving.
// SUP_FUZZ_SECONDS sets the run's length (3 s by default); SUP_FUZZ_SEED its random seed.
#include "fixture.h"
#include "liveserver.h"

#include "fuzz/wirefuzz.h"
#include "net/httptransport.h"
#include "wire/wire.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <random>

using namespace sup;

namespace {

// Damages a copy of a seed body in one to four random steps; the test feeds the results to the
// codec and, for every sixteenth codec run, sends another damaged body to a live server. One
// generator drives each choice, so the random seed fixes the sequence of mutations while the time
// limit decides how far a run gets into it. The seeds list also donates pieces for splicing and
// must not be empty, because its size is used as a divisor. The login has to come before the loop,
// since its token goes with every request.
QByteArray mutate(QByteArray b, const QList<QByteArray> &seeds, std::mt19937_64 &rng)
{
    // Pieces that upset a JSON reader: stray structure, a number beyond the range of a double,
    // 2^63 (one above the largest signed 64-bit integer), and bytes that are not valid UTF-8 on
    // their own.
    static const char *const tokens[] = {
        "\"",       "\\",         "\\u0000",   "{",    "}",      "[",
        "]",        ",",          ":",         "null", "-1e999", "9223372036854775808",
        "\"type\"", "\"packet\"", "\"value\"", "\xff", "\xc3"};
    const int rounds = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        // Drawn again in each round because the length changes. An empty body gives 0, which
        // avoids a modulo by zero.
        const qsizetype at = b.isEmpty() ? 0 : static_cast<qsizetype>(rng() % b.size());
        switch (rng() % 6) {
        case 0:
            // An earlier round may have emptied the body, and then there is no bit to flip.
            if (!b.isEmpty())
                b[at] = static_cast<char>(b.at(at) ^ (1 << (rng() % 8)));
            break;
        case 1:
            b.insert(at, static_cast<char>(rng() % 256));
            break;
        case 2:
            // A count past the end is clipped: with 10 bytes, position 8 and count 5, only the
            // last 2 go.
            b.remove(at, static_cast<qsizetype>(1 + rng() % 8));
            break;
        case 3:
            b.insert(at, tokens[rng() % std::size(tokens)]);
            break;
        case 4: {
            const QByteArray &o = seeds.at(static_cast<qsizetype>(rng() % seeds.size()));
            const qsizetype from = o.isEmpty() ? 0 : static_cast<qsizetype>(rng() % o.size());
            b.insert(at, o.mid(from, static_cast<qsizetype>(1 + rng() % 32)));
            break;
        }
        case 5:
            // Position 0 leaves an empty body, which the remaining rounds can still insert into.
            b.truncate(at);
            break;
        }
    }
    return b;
}

TEST(ProtocolFuzz, MutatedBodiesAreRefusedCleanly)
{
    const int seconds =
        qEnvironmentVariableIsSet("SUP_FUZZ_SECONDS") ? qEnvironmentVariableIntValue("SUP_FUZZ_SECONDS") : 3;
    const quint64 seed =
        qEnvironmentVariableIsSet("SUP_FUZZ_SEED") ? qgetenv("SUP_FUZZ_SEED").toULongLong() : 20261101;
    std::mt19937_64 rng(seed);
    const QList<QByteArray> seeds = fuzz::wireSeeds();

    test::FixtureStore fixture(test::Engine::SQLite, "fuzz");
    ASSERT_TRUE(fixture.ok());
    test::LiveServer server(fixture.store(), {});
    HttpTransport http;
    http.open(QStringLiteral("127.0.0.1"), server.port());
    const LoginReply lr = http.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(lr.ok);

    // Bodies the server reads: call requests of its own methods, and login requests.
    CallRequest order;
    order.server = QString::fromLatin1(rdm::ServerName);
    order.method = QStringLiteral("GetItemPedCol");
    // Eight arguments, the first five by reference, make this a well-formed call; it is sent
    // undamaged after the loop and must then get 200.
    for (int i = 0; i < 8; ++i)
        order.args.append(WireArg{Variant(QStringLiteral("0001")), i < 5});
    // The order matters: the loop sends entry 2 to /login and the others to /call, and the last
    // check uses entry 0.
    const QList<QByteArray> bodies{encodeCallRequest(order), seeds.at(0).mid(1),
                                   encodeLoginRequest({QStringLiteral("OP2"), QStringLiteral("senha-op2")})};

    QElapsedTimer timer;
    timer.start();
    qint64 codecRuns = 0, serverRuns = 0;
    while (timer.elapsed() < seconds * 1000) {
        const QByteArray in = mutate(seeds.at(static_cast<qsizetype>(rng() % seeds.size())), seeds, rng);
        try {
            fuzz::fuzzWireOne(reinterpret_cast<const std::uint8_t *>(in.constData()),
                              static_cast<std::size_t>(in.size()));
        } catch (const fuzz::WireFuzzFault &e) {
            // Does not stop the loop. Base64 keeps unprintable bytes intact, so the input can be
            // decoded and replayed.
            ADD_FAILURE() << e.what() << " on " << in.toBase64().toStdString();
        }
        ++codecRuns;
        if (codecRuns % 16 == 0) {
            const qsizetype k = static_cast<qsizetype>(rng() % bodies.size());
            const QByteArray body = mutate(bodies.at(k), bodies, rng);
            const auto [status, reply] =
                http.post(k == 2 ? QStringLiteral("/login") : QStringLiteral("/call"), body, lr.token);
            // 200 is allowed because a mutation can leave a valid request, for example by changing
            // one letter inside a string.
            EXPECT_TRUE(status == 200 || (status >= 400 && status < 500))
                << status << " on " << body.toBase64().toStdString();
            ++serverRuns;
        }
    }
    // Fails a run too short to reach the sixteenth codec input, which would otherwise pass without
    // testing the server.
    EXPECT_GT(serverRuns, 0);
    // Still serving, with the same answer as before the run.
    const auto [status, reply] = http.post(QStringLiteral("/call"), bodies.at(0), lr.token);
    EXPECT_EQ(status, 200) << reply.toStdString();
    std::printf("fuzz: %lld codec inputs, %lld server requests in %d s (seed %llu)\n",
                static_cast<long long>(codecRuns), static_cast<long long>(serverRuns), seconds,
                static_cast<unsigned long long>(seed));
}

} // namespace
