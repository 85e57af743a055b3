// TNetConnection over the scripted transport, CheckResultServ and the wire codec.
#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "support/scriptedtransport.h"
#include "wire/catalog.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace sup;

namespace {

// The smallest useful packet: one string column of width 1 and one row. Tests tell answers apart
// by that single value, such as "S" against "N".
DataPacket onePacket(const QString &value)
{
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("IDUTINTMERCADUM"), FieldType::String, 1, false}};
    p.rows = {{Variant(value)}};
    return p;
}

// A connection over a scripted transport. The test scripts answers and reads recorded calls
// through t, while net sends through the same object. Despite the name nothing is opened here: the
// first call or connect() does it.
struct Connected
{
    std::shared_ptr<ScriptedTransport> t = std::make_shared<ScriptedTransport>();
    // Initialised from t, so it must stay declared after it.
    TNetConnection net{t};
    QStringList failures;
    Connected()
    {
        // Script mistakes are gathered in a list, so a test can expect them by count or require
        // that there are none. The handler holds this, so the object must not be copied or moved.
        t->setFailureHandler([this](const QString &m) { failures << m; });
    }
};

// Fixes the starting state that other tests rely on, among it that server errors come back as
// results until setThrowException(true).
TEST(NetConnection, DefaultsAreTheModulesSettings)
{
    TNetConnection net;
    EXPECT_EQ(net.serverName(), "Sup03600.rdmCtrlPedColeta");
    EXPECT_FALSE(net.throwException());
    EXPECT_FALSE(net.connected());
}

TEST(NetConnection, BeforeConnectSetsHostAndPortEveryTime)
{
    Connected c;
    int runs = 0;
    c.net.beforeConnect = [&](TNetConnection &n) {
        ++runs;
        n.setHost(QStringLiteral("10.0.0.%1").arg(runs));
        n.setPort(7000 + runs);
    };
    c.net.connect();
    EXPECT_EQ(c.net.host(), "10.0.0.1");
    EXPECT_EQ(c.net.port(), 7001);
    c.net.disconnect();
    EXPECT_FALSE(c.t->isOpen());
    c.net.connect();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(c.net.port(), 7002);
    EXPECT_TRUE(c.t->isOpen());
}

// Follows one call from start to end: it opens the connection by itself, records what was sent,
// and puts the scripted references into the caller's variables.
TEST(NetConnection, CallConnectsRecordsArgumentsAndWritesReferencesBack)
{
    Connected c;
    // A method outside the catalogue, so that the script decides which references come back.
    c.t->expect(QStringLiteral("TestEcho"), VariantList{onePacket("S")},
                {{0, QStringLiteral("_A_B")}, {2, 42}});
    // Passed as arguments 0 and 2, the positions the script writes to. The date and the last text
    // go by value and are left alone.
    VarRef lista(QStringLiteral("T"));
    VarRef outro(QStringLiteral("x"));
    const DateTime d = DateTime::fromDate(2026, 12, 1);
    const Variant r = c.net.call(QStringLiteral("TestEcho"), {lista, d, outro, QStringLiteral("por valor")});
    EXPECT_TRUE(c.net.connected());
    ASSERT_TRUE(r.isArray());
    EXPECT_EQ(r[0].toPacket(), onePacket("S"));
    EXPECT_EQ(lista->toString(), "_A_B");
    EXPECT_EQ(outro->toInt(), 42);
    ASSERT_EQ(c.t->calls().size(), 1);
    const auto &call = c.t->calls().at(0);
    EXPECT_EQ(call.server, "Sup03600.rdmCtrlPedColeta");
    // The record holds the values as they were sent: "T" and "x", not the "_A_B" and 42 written
    // back afterwards.
    EXPECT_EQ(call.args,
              (QList<Variant>{QStringLiteral("T"), d, QStringLiteral("x"), QStringLiteral("por valor")}));
    EXPECT_EQ(call.byRef, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(c.t->pendingAnswers(), 0);
    EXPECT_TRUE(c.failures.isEmpty());
}

// Takes one server error through the three ways it can surface: as a result that the caller tests,
// as an exception from CheckResultServ, and as an exception from the call itself.
TEST(NetConnection, ServerErrorIsAResultUnlessThrowException)
{
    Connected c;
    c.t->expectError(QStringLiteral("GetParamGeral"), QStringLiteral("Falha na regra."));
    const Variant r = c.net.call(QStringLiteral("GetParamGeral"));
    QString code, message;
    ASSERT_TRUE(isServerErrorResult(r, &code, &message));
    EXPECT_EQ(message, "Falha na regra.");
    // The script gave no code, so this is the one expectError() uses when none is passed.
    EXPECT_EQ(code, "regra");
    try {
        CheckResultServ(r, true, 0);
        FAIL() << "CheckResultServ did not raise";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message(), "Falha na regra.");
    }
    // With raising turned off the same error gives a null value, so a caller cannot mistake the
    // error array for data.
    EXPECT_TRUE(CheckResultServ(r, false, 0).isNull());

    c.net.setThrowException(true);
    c.t->expectError(QStringLiteral("GetParamGeral"), QStringLiteral("De novo."));
    EXPECT_THROW(c.net.call(QStringLiteral("GetParamGeral")), ServerError);
}

// throwException is left off here: unlike a server error, a failed transport has no reply to
// return and raises in either mode.
TEST(NetConnection, TransportFailureRaisesAtOnce)
{
    Connected c;
    c.t->expectTransportFailure(QStringLiteral("GetParamGeral"), QStringLiteral("conexão recusada"));
    EXPECT_THROW(c.net.call(QStringLiteral("GetParamGeral")), TransportError);
}

// Three script mistakes in a row: a call with no answer ready, a call to another method than the
// scripted one, and a write-back into a value argument. Each raises and also reaches the failure
// handler, so the count grows from 1 to 3 even if calling code swallowed the exception.
TEST(NetConnection, UnscriptedCallFailsLoudly)
{
    Connected c;
    EXPECT_THROW(c.net.call(QStringLiteral("GetParamGeral")), ScriptError);
    ASSERT_EQ(c.failures.size(), 1);
    EXPECT_TRUE(c.failures.at(0).contains("GetParamGeral"));
    c.t->expect(QStringLiteral("TestEcho"), Variant());
    EXPECT_THROW(c.net.call(QStringLiteral("TestRegra")), ScriptError);
    EXPECT_EQ(c.failures.size(), 2);
    // A write-back into an argument passed by value is a script mistake too.
    c.t->expect(QStringLiteral("TestEcho"), Variant(), {{0, 1}});
    EXPECT_THROW(c.net.call(QStringLiteral("TestEcho"), {QStringLiteral("por valor")}), ScriptError);
    EXPECT_EQ(c.failures.size(), 3);
}

// For a catalogued method the number of arguments is checked on the client. The refusal looks like
// a server error and follows throwException in the same way, but no request leaves the program.
TEST(NetConnection, WrongCountOfACatalogueMethodIsRefusedBeforeSending)
{
    struct Row
    {
        const char *method;
        int given;
        const char *message;
    };
    // The second row is written in lower case and still found, and its message uses the
    // catalogue's spelling. The rows cover one argument too many for a method that takes none, one
    // too few, and one too many.
    const Row table[] = {
        {"GetParamGeral", 1, "O método GetParamGeral recebe 0 argumento(s); foram enviados 1."},
        {"getpedcoleta", 13, "O método GetPedColeta recebe 14 argumento(s); foram enviados 13."},
        {"SetGravaCotWeb", 9, "O método SetGravaCotWeb recebe 8 argumento(s); foram enviados 9."},
    };
    for (const Row &r : table) {
        SCOPED_TRACE(r.method);
        Connected c;
        // Parentheses are meant: this makes r.given copies of one argument, where braces would be
        // read as a list of elements.
        const ArgList args(r.given, Arg(QStringLiteral("x")));
        QString code, message;
        ASSERT_TRUE(isServerErrorResult(c.net.call(QString::fromLatin1(r.method), args), &code, &message));
        EXPECT_EQ(code, "argumentos");
        EXPECT_EQ(message, QString::fromUtf8(r.message));
        c.net.setThrowException(true);
        EXPECT_THROW(c.net.call(QString::fromLatin1(r.method), args), ServerError);
        // Nothing reached the transport, which was not even opened.
        EXPECT_TRUE(c.t->calls().isEmpty());
        // The count is checked before the connection is opened, so a wrong call costs no network
        // traffic.
        EXPECT_FALSE(c.t->isOpen());
        EXPECT_TRUE(c.failures.isEmpty());
    }
}

// Limits the count check to the catalogue's own server and methods. GetParamGeral takes no
// arguments there, but under another server name one argument passes, and TestEcho passes with
// three because the catalogue does not list it.
TEST(NetConnection, CountIsTheServersBusinessForOtherServersAndMethods)
{
    Connected c;
    c.t->expect(QStringLiteral("GetParamGeral"), onePacket("S"));
    c.t->expect(QStringLiteral("TestEcho"), onePacket("N"));
    // The name can change between calls on the same connection, and the next call already uses the
    // new one.
    c.net.setServerName(QStringLiteral("Sup03600.outro"));
    EXPECT_EQ(c.net.call(QStringLiteral("GetParamGeral"), {1}).toPacket(), onePacket("S"));
    c.net.setServerName(QStringLiteral("Sup03600.rdmCtrlPedColeta"));
    EXPECT_EQ(c.net.call(QStringLiteral("TestEcho"), {1, 2, 3}).toPacket(), onePacket("N"));
    EXPECT_EQ(c.t->calls().size(), 2);
    EXPECT_TRUE(c.failures.isEmpty());
}

// The scripted transport is held to the catalogue, so a test cannot rely on a write-back that the
// real caller would never see.
TEST(ScriptedTransport, WritesBackOnlyWhatTheCatalogueReadsBack)
{
    Connected c;
    // The price-list answer of SetGravaCotWeb is read back...
    c.t->expect(QStringLiteral("SetGravaCotWeb"), QStringLiteral("S"), {{6, QStringLiteral("N")}});
    // Argument 6 goes out as "S" and is read back as "N". callArgs() is given the method name and
    // builds its list from plain values, so the reference is looked at through the list itself.
    const ArgList a = callArgs(u"SetGravaCotWeb", {"0001", "00000001", "001", "F1", 45, 46, "S", "P"});
    EXPECT_EQ(c.net.call(QStringLiteral("SetGravaCotWeb"), a).toString(), "S");
    EXPECT_EQ(a.at(6).value().toString(), "N");
    EXPECT_TRUE(c.failures.isEmpty());
    // ...the supplier list of GetEmailFornecedor is a reference the caller does not read.
    c.t->expect(QStringLiteral("GetEmailFornecedor"), VariantList{}, {{0, QStringLiteral("_F9_")}});
    const ArgList e = callArgs(u"GetEmailFornecedor", {"_F1_", "0001", "0002", "OP1"});
    EXPECT_THROW(c.net.call(QStringLiteral("GetEmailFornecedor"), e), ScriptError);
    ASSERT_EQ(c.failures.size(), 1);
    EXPECT_TRUE(c.failures.at(0).contains("does not read back"));
    // The refused write-back left the caller's value as it was; the mistake is found before
    // anything is written.
    EXPECT_EQ(e.at(0).value().toString(), "_F1_");
}

// A refused login raises with throwException off, so it cannot pass unnoticed as a result. The
// same connection can then log in correctly.
TEST(NetConnection, LoginRefusedRaisesEvenWithoutThrowException)
{
    Connected c;
    c.t->setLoginOperator(QStringLiteral("DEMO"));
    EXPECT_THROW(c.net.login(QStringLiteral("OUTRO"), QStringLiteral("x")), ServerError);
    c.net.login(QStringLiteral("DEMO"), QStringLiteral("x"));
    EXPECT_EQ(c.net.operador(), "DEMO");
    c.t->expect(QStringLiteral("GetParamGeral"), onePacket("N"));
    c.net.call(QStringLiteral("GetParamGeral"));
    // Ties the login to later calls: the token stored by login() is the one sent with them.
    EXPECT_EQ(c.t->calls().at(0).token, c.net.sessionToken());
}

// One row per kind of result and mode. Mode 0 takes a packet or an array and refuses plain text
// and null, while mode 1 takes text, numbers and null and refuses a packet. A server error result
// raises in the two text modes shown.
TEST(CheckResultServ, Modes)
{
    struct Row
    {
        Variant result;
        int mode;
        bool raises;
        QString text; // for text modes
    };
    const DataPacket p = onePacket("S");
    const QList<Row> rows = {
        {p, 0, false, {}},
        {VariantList{p, p}, 0, false, {}},
        {QStringLiteral("S"), 0, true, {}},
        {Variant(), 0, true, {}},
        {QStringLiteral("?"), 1, false, QStringLiteral("?")},
        {Variant(), 1, false, QString()},
        {7, 1, false, QStringLiteral("7")},
        {p, 1, true, {}},
        {QStringLiteral("LISTA01"), 10, false, QStringLiteral("LISTA01")},
        {VariantList{QStringLiteral("#SUP-ERRO#"), QStringLiteral("x")},
         0,
         false,
         {}}, // two texts: not an error
        {serverErrorResult(QStringLiteral("regra"), QStringLiteral("não")), 1, true, {}},
        {serverErrorResult(QStringLiteral("regra"), QStringLiteral("não")), 10, true, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        if (r.raises) {
            EXPECT_THROW(CheckResultServ(r.result, true, r.mode), ServerError);
        } else if (r.mode == 0) {
            // An accepted result in mode 0 comes back unchanged, not converted.
            EXPECT_EQ(CheckResultServ(r.result, true, 0), r.result);
        } else {
            EXPECT_EQ(CheckResultServ(r.result, true, r.mode).toString(), r.text);
        }
    }
    // An unknown mode is a mistake of the calling program, so it raises invalid_argument and not
    // the ServerError that users get to see.
    EXPECT_THROW(CheckResultServ(p, true, 2), std::invalid_argument);
}

// Encodes and decodes requests and replies and compares the two ends. The arguments are chosen for
// what JSON alone would lose or blur: a date with its time, a packet with a non-ASCII value, and
// an array that mixes integer, fraction, null and boolean.
TEST(Wire, CallRequestAndReplyRoundTrip)
{
    CallRequest req;
    req.server = QStringLiteral("Sup03600.rdmCtrlPedColeta");
    req.method = QStringLiteral("GetPedColeta");
    req.args = {{QStringLiteral("_A_B"), true},
                {DateTime::fromDateAndTime(QDate(2026, 1, 31), QTime(23, 59, 58)), false},
                {onePacket("Ç"), false},
                {VariantList{1, 2.5, Variant(), true}, true}};
    const CallRequest back = decodeCallRequest(encodeCallRequest(req));
    EXPECT_EQ(back.server, req.server);
    EXPECT_EQ(back.method, req.method);
    // Stops on a wrong count, as the loop below reads four positions.
    ASSERT_EQ(back.args.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.args.at(i).value, req.args.at(i).value);
        EXPECT_EQ(back.args.at(i).byRef, req.args.at(i).byRef);
    }
    CallReply rep;
    rep.ok = true;
    rep.result = VariantList{onePacket("N")};
    // A reference is sent back as its argument position and new value, so the caller knows which
    // variable to fill.
    rep.refs = {{0, QStringLiteral("novo")}};
    const CallReply rb = decodeCallReply(encodeCallReply(rep));
    EXPECT_TRUE(rb.ok);
    EXPECT_EQ(rb.result, rep.result);
    ASSERT_EQ(rb.refs.size(), 1);
    EXPECT_EQ(rb.refs.at(0).first, 0);
    EXPECT_EQ(rb.refs.at(0).second, Variant(QStringLiteral("novo")));
    // A failed reply must keep both its code and its text, since callers decide by the code and
    // show the text.
    const CallReply err = decodeCallReply(encodeCallReply(CallReply::failure("sessao", "Sessão expirada.")));
    EXPECT_FALSE(err.ok);
    EXPECT_EQ(err.errorCode, "sessao");
    EXPECT_EQ(err.errorMessage, "Sessão expirada.");
}

// Accepts JSON that this program's encoder need not produce: other key orders, extra blanks and
// unknown keys.
TEST(Wire, RequestsWrittenByOtherProgramsAreRead)
{
    // The first value holds brackets, braces, a comma and an escaped quote, so a reader that
    // looked for the end of the arguments by counting brackets without minding strings would stop
    // too early. A missing "ref" means by value, and the unknown "extra" is passed over.
    const QByteArray body = R"( {
      "args" : [ {"value": "a]\"}[,", "type": "string", "ref": true} ,
                 {"type":"array","value":[{"type":"integer","value":1},{"type":"array","value":[]}]},
                 {"ref": false, "type": "null"} ],
      "method" : "M", "server": "S", "extra": {"x": [1, 2]} } )";
    const CallRequest r = decodeCallRequest(body);
    EXPECT_EQ(r.server, "S");
    EXPECT_EQ(r.method, "M");
    ASSERT_EQ(r.args.size(), 3);
    EXPECT_EQ(r.args.at(0).value.toString(), "a]\"}[,");
    EXPECT_TRUE(r.args.at(0).byRef);
    EXPECT_EQ(r.args.at(1).value, Variant(VariantList{1, VariantList{}}));
    EXPECT_FALSE(r.args.at(1).byRef);
    EXPECT_TRUE(r.args.at(2).value.isNull());
    EXPECT_FALSE(r.args.at(2).byRef);
    // A missing argument list and an empty one mean the same: a call without arguments.
    EXPECT_TRUE(decodeCallRequest(R"({"server":"S","method":"M"})").args.isEmpty());
    EXPECT_TRUE(decodeCallRequest(R"({"server":"S","method":"M","args":[ ]})").args.isEmpty());
    // There is no "ok" key here, and the reply still counts as a success. The references come
    // before the result and the index after its value, so the order of keys must not matter.
    const CallReply rep = decodeCallReply(
        R"({ "refs" : [ {"value":{"type":"string","value":"]"},"index":3} ], "result": {"type":"null"} })");
    ASSERT_TRUE(rep.ok);
    ASSERT_EQ(rep.refs.size(), 1);
    EXPECT_EQ(rep.refs.at(0).first, 3);
    EXPECT_EQ(rep.refs.at(0).second.toString(), "]");
}

// Separates two kinds of bad request by code: text that is not one complete JSON value, and valid
// JSON of the wrong shape.
TEST(Wire, MalformedRequestsRaiseWireError)
{
    struct Row
    {
        const char *body;
        const char *code;
    };
    // A valid object followed by " x" is a JSON error, while a lone string or an array is good
    // JSON but not a request. Wrong types inside are refused as well: "ref" must be a boolean, so
    // "sim" is not taken as true, and a date that cannot be read is not replaced by a default.
    const Row rows[] = {
        {"{", errc::Json},
        {"", errc::Json},
        {"[1,2]", errc::Request},
        {"{\"method\":\"GetParamGeral\"}", errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\",\"args\":{}}", errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\",\"args\":[1]}", errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\",\"args\":[{\"type\":\"alien\",\"value\":1}]}", errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\",\"args\":[{\"type\":\"datetime\",\"value\":\"ontem\"}]}",
         errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\",\"args\":[{\"type\":\"string\",\"value\":\"x\",\"ref\":\"sim\"}]"
         "}",
         errc::Request},
        {"{\"server\":1,\"method\":\"M\"}", errc::Request},
        {"{\"server\":\"S\",\"method\":\"M\"} x", errc::Json},
        {"  {\"server\":\"S\",", errc::Json},
        {"\"texto\"", errc::Request},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.body);
        try {
            decodeCallRequest(QByteArray(r.body));
            // Does not return, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const WireError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(r.code));
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

} // namespace

namespace {

// Installs a session renewer for one test and takes it away again.
struct RenewerInstalled
{
    // The tokens the renewer was asked to replace, in order; its size tells how often it ran.
    QStringList refusedTokens;
    QString answer;
    // Optional work done inside the renewer, before it answers. A test uses it to make a call
    // while a renewal is going on.
    std::function<void()> during;
    RenewerInstalled()
    {
        // The renewer is set on the class, not on one connection, so it serves every connection in
        // the process. It holds this, so the object must stay where it was made.
        TNetConnection::setSessionRenewer([this](const QString &refused) {
            refusedTokens << refused;
            if (during)
                during();
            return answer;
        });
    }
    // Takes the renewer away, since it would otherwise point at a destroyed object in later tests.
    // It clears the setting and does not restore an earlier one, so two of these should not
    // overlap.
    ~RenewerInstalled() { TNetConnection::setSessionRenewer({}); }
};

const char *kSessionRefused = "Sessão inválida: faça o login no servidor de aplicação novamente.";

} // namespace

// The first answer refuses the session and the second succeeds, so the caller sees one normal
// call. The renewer is handed the refused token, and the token it returns is used for the repeat
// and kept for later calls.
TEST(NetConnectionSession, RenewedSessionRepeatsTheCallOnceWithTheNewToken)
{
    Connected c;
    RenewerInstalled renewer;
    renewer.answer = QStringLiteral("token-novo");
    c.net.setSessionToken(QStringLiteral("token-velho"));
    c.t->expectError(QStringLiteral("TestEcho"), QString::fromUtf8(kSessionRefused),
                     QStringLiteral("sessao"));
    c.t->expect(QStringLiteral("TestEcho"), onePacket("S"), {{0, QStringLiteral("_A_")}});
    VarRef lista(QStringLiteral("T"));
    const Variant r = c.net.call(QStringLiteral("TestEcho"), {lista, 7});

    EXPECT_EQ(r.toPacket(), onePacket("S"));
    // The write-back belongs to the second answer, so references still work when the call had to
    // be repeated.
    EXPECT_EQ(lista->toString(), "_A_");
    EXPECT_EQ(renewer.refusedTokens, QStringList{"token-velho"});
    ASSERT_EQ(c.t->calls().size(), 2);
    EXPECT_EQ(c.t->calls().at(0).token, "token-velho");
    EXPECT_EQ(c.t->calls().at(1).token, "token-novo");
    // The repeat must send the same arguments; nothing may be changed by the refused attempt.
    EXPECT_EQ(c.t->calls().at(1).args, c.t->calls().at(0).args);
    EXPECT_EQ(c.net.sessionToken(), "token-novo");
    EXPECT_TRUE(c.failures.isEmpty());
}

// Three ways in which the call is sent just once and the refusal itself is returned: no renewer, a
// renewer that gives no token, and an error with another code.
TEST(NetConnectionSession, WithoutARenewedSessionTheCallAnswersTheRefusal)
{
    struct Case
    {
        const char *name;
        bool installed;
        const char *errorCode;
        const char *renewed; // token the renewer gives; empty: the user gave up
        int renewals;
    };
    // The texts are the same in all rows, so what starts a renewal is the code "sessao" and not
    // the wording. In the last row a new token would be ready, but the renewer must not even be
    // asked.
    const Case cases[] = {
        {"NoRenewer", false, "sessao", "", 0},
        {"LoginCancelled", true, "sessao", "", 1},
        {"OtherServerError", true, "regra", "token-novo", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Connected c;
        // Stays empty in the first row, so no renewer is installed there. It is made anew in each
        // round and removed at its end, which keeps the rows apart.
        std::optional<RenewerInstalled> renewer;
        if (k.installed) {
            // Builds the object in place, which it needs because its callback holds its own
            // address.
            renewer.emplace();
            renewer->answer = QString::fromUtf8(k.renewed);
        }
        c.t->expectError(QStringLiteral("GetParamGeral"), QStringLiteral("Recusado."),
                         QString::fromUtf8(k.errorCode));
        QString code, message;
        ASSERT_TRUE(isServerErrorResult(c.net.call(QStringLiteral("GetParamGeral")), &code, &message));
        EXPECT_EQ(code, k.errorCode);
        EXPECT_EQ(message, "Recusado.");
        EXPECT_EQ(c.t->calls().size(), 1);
        EXPECT_EQ(renewer ? renewer->refusedTokens.size() : 0, k.renewals);
        EXPECT_TRUE(c.failures.isEmpty());
    }
}

// Guards against endless renewals in two directions: a repeat that is refused again, and a call
// made by the renewer that is itself refused.
TEST(NetConnectionSession, RefusedAgainAfterTheRenewalIsNotRenewedTwice)
{
    Connected c;
    RenewerInstalled renewer;
    renewer.answer = QStringLiteral("token-novo");
    // The renewer's own call (another connection) is refused too: it is not renewed inside.
    Connected other;
    // Runs while the outer call waits for its new token. The inner refusal has the same code, so
    // without a guard it would ask the renewer again, which would call again, and so on. It is
    // returned to the inner caller as it is.
    renewer.during = [&] {
        other.t->expectError(QStringLiteral("GetParamGeral"), QStringLiteral("De dentro."),
                             QStringLiteral("sessao"));
        QString message;
        EXPECT_TRUE(isServerErrorResult(other.net.call(QStringLiteral("GetParamGeral")), nullptr, &message));
        EXPECT_EQ(message, "De dentro.");
    };
    c.t->expectError(QStringLiteral("GetParamGeral"), QString::fromUtf8(kSessionRefused),
                     QStringLiteral("sessao"));
    // The second refusal answers the repeated call, which already carried the new token.
    c.t->expectError(QStringLiteral("GetParamGeral"), QString::fromUtf8(kSessionRefused),
                     QStringLiteral("sessao"));
    // With exceptions on, the first refusal must still lead to a renewal and only the second may
    // raise.
    c.net.setThrowException(true);
    try {
        c.net.call(QStringLiteral("GetParamGeral"));
        FAIL() << "the second refusal did not raise";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.code(), "sessao");
        EXPECT_EQ(e.message(), QString::fromUtf8(kSessionRefused));
    }
    // Counts both kinds of repeat at once: a second renewal after the repeat, or one asked for by
    // the inner call, would make this 2 or more.
    EXPECT_EQ(renewer.refusedTokens.size(), 1);
    // The original call and one repeat. The inner call went through the other connection, where it
    // was sent once.
    EXPECT_EQ(c.t->calls().size(), 2);
    EXPECT_EQ(other.t->calls().size(), 1);
    EXPECT_TRUE(c.failures.isEmpty());
    EXPECT_TRUE(other.failures.isEmpty());
}
