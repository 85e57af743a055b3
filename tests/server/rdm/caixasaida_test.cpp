// The e-mail outbox's methods over the fixture store (fixture.h), on SQLite and on PostgreSQL:
// the list per central branch with its filters, the resend through the branch's SMTP server
// against a real SMTP server on loopback (tests/support/smtpsink.h), the attempts recorded by
// the workstation's simple mail, and the resolution.
#include "fixture.h"

#include "support/smtpsink.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "store/secrets.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace sup;
using sup::test::Engine;

namespace {

// This login and password are both stored for the branch by setBranchMail and handed to the
// SmtpSink, so the two sides must keep using the same constants.
const QString kSmtpUser = QStringLiteral("filial0001@exemplo.test");
const QString kSmtpPassword = QStringLiteral("s3nha-do-smtp");
// The text has CRLF line ends, a line holding only a space, an accented letter and a double space,
// so that the tests can see whether storing and mailing keep them.
const QString kBody = QStringLiteral("Sr. Fornecedor,\r\n favor alterar\r\n \r\nNúmero:  00000010");

// Gives one string per row, in the packet's row order. A field the packet lacks yields the marker
// in each row, so a comparison fails readably instead of indexing a row at -1; a packet without
// rows gives an empty list even then.
QStringList column(const DataPacket &p, const char *name)
{
    QStringList out;
    const int i = p.fieldIndex(QString::fromLatin1(name));
    for (const auto &row : p.rows)
        out << (i < 0 ? QStringLiteral("<sem campo>") : row.at(i).toString());
    return out;
}

class CaixaSaidaTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        // The store gets a new random key for each test, because setBranchMail seals the SMTP
        // password with this store's secrets.
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "caixasaida", [](store::StoreSettings &s) {
            s.secretKey = store::SecretBox::generateKey();
        });
        // Skipping in SetUp also keeps the test body from running, so the bodies can use server
        // and net without checking them.
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        // OP1 works for the central 0001, OP2 for 0002; 0003 is a shop of 0001.
        run("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP, IDCENTCMP) VALUES ('0003', 'LOJA A', "
            "'0001', 'N')");
        // OP1 sits in the shop 0003, not in 0001 itself: the notices of 0001 are reached only by
        // going from the shop to its central.
        run("UPDATE OPERADOR SET CDFILIAL = '0003', DSEMAILOPER = 'op1@compras.test' WHERE CDOPERADOR = "
            "'OP1'");
        run("UPDATE OPERADOR SET CDFILIAL = '0002' WHERE CDOPERADOR = 'OP2'");
        run("UPDATE FORNECEDOR SET DSEMAILCOT = 'alfa@fornecedor.test', DSMAILCOTCOP = "
            "'copia@fornecedor.test' "
            "WHERE CDFORNECED = 'F1'");
        // Three notices of 0001 (F1 twice, F2 without address) and one of 0002.
        notice(1, "0001", "00000010", "F1", "R", "2026-11-03 09:00:00", "P");
        notice(2, "0001", "00000011", "F2", "A", "2026-11-05 10:00:00", "P");
        // The dates run against the sequence numbers: by date, newest first, the notices of 0001
        // are 2, 1, 3. A list sorted by NRSEQERRO could not pass for one sorted by date.
        notice(3, "0001", "00000009", "F1", "R", "2026-10-28 08:00:00", "R");
        notice(4, "0002", "00000020", "F2", "R", "2026-11-04 11:00:00", "P");
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        net.setTransport(server->transport());
        net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }

    void run(const char *sql) { execDirect(fixture->store().connection(), QString::fromUtf8(sql)); }

    // Inserts a notice directly, past the service. The subject carries the sequence number, so a
    // delivered message can be traced to its notice, and CDOPERADOR is OP1 in each row, whatever
    // its branch.
    void notice(int seq, const char *branch, const char *request, const char *supplier, const char *kind,
                const char *when, const char *state)
    {
        exec(fixture->store().connection(),
             QStringLiteral("INSERT INTO ERROEMAILPEDCOL (NRSEQERRO, CDFILIAL, NRPEDIDOCOL, CDFORNECED, "
                            "IDTIPOEMAILPCOL, DSASSUNTOPEDCOL, DSMENSPEDCOL, DSEMAILPEDCOL, CDOPERADOR, "
                            "DTERROEMAIL, DSRETORNOEMAIL, IDSITUERROEMAIL) VALUES (:S, :B, :R, :F, :K, "
                            ":A, :M, '', 'OP1', :D, 'falhou', :E)"),
             {{":S", seq},
              {":B", QString::fromLatin1(branch)},
              {":R", QString::fromLatin1(request)},
              {":F", QString::fromLatin1(supplier)},
              {":K", QString::fromLatin1(kind)},
              {":A", QStringLiteral("Pedido de Coleta %1").arg(seq)},
              {":M", kBody},
              {":D", QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
              {":E", QString::fromLatin1(state)}});
    }

    // Makes the given "host:port" the mail server of branch 0001. The old rows go first, so a test
    // can call it again to move from a dead server to a live one. The password is stored sealed,
    // not as plain text.
    void setBranchMail(const QString &server)
    {
        QSqlDatabase db = fixture->store().connection();
        execDirect(db, QStringLiteral("DELETE FROM ENDEFILI"));
        exec(db,
             QStringLiteral(
                 "INSERT INTO ENDEFILI (CDFILIAL, IDTPENDEFILI, DSSMTPEMAILF, DSEMAILFILI, CDSENHEMAILF) "
                 "VALUES ('0001', 'P', :S, :U, :P)"),
             {{":S", server}, {":U", kSmtpUser}, {":P", fixture->store().secrets().seal(kSmtpPassword)}});
    }

    // Reads one value straight from the store, so that a check does not depend on the methods
    // being tested.
    QVariant cell(const QString &sql) { return scalar(fixture->store().connection(), sql); }

    // Calls the list method and unpacks its packet; a refusal by the server comes out as a
    // ServerError, which the tests expect with EXPECT_THROW. The operator sent must be the one
    // logged in on net.
    DataPacket lista(const QDate &from, const QDate &to, const QString &supplier, const QString &state,
                     const QString &op = QStringLiteral("OP1"))
    {
        // An invalid QDate is sent as an empty DateTime, which leaves that end of the period open.
        // A valid one is sent as midnight, so for the last day 2026-11-05 the server itself has to
        // take in notice 2, written at 10:00.
        const auto date = [](const QDate &d) {
            return d.isValid() ? Variant(DateTime::fromQDateTime(QDateTime(d, QTime(0, 0))))
                               : Variant(DateTime());
        };
        return CheckResultServ(
                   net.call(QStringLiteral("GetErroEnvioEmail"), {date(from), date(to), supplier, state, op}),
                   true, 0)
            .toPacket();
    }

    // Resends as OP1 through branch 0001. A delivery that was tried and failed comes back as a row
    // with IDRESULTEMAIL "F", while a call the server refuses raises ServerError; the tests tell
    // the two apart.
    DataPacket reenvia(int seq)
    {
        return CheckResultServ(net.call(QStringLiteral("SetReenviaEmail"),
                                        {qint64(seq), QStringLiteral("0001"), QStringLiteral("OP1")}),
                               true, 0)
            .toPacket();
    }

    // The members are declared in the order they build on each other. Destruction runs backwards:
    // net first, then the server that gave it its transport, then the store under that server.
    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<rdm::InProcessServer> server;
    TNetConnection net;
};

TEST_P(CaixaSaidaTest, ListsTheOperatorsCentralWithItsFilters)
{
    struct Case
    {
        const char *name;
        QDate from, to;
        const char *supplier, *state;
        QStringList seqs;
    };
    // The expected lists are in display order. In the period from 3 to 5 November, notice 4 of the
    // 4th also falls inside, but it belongs to 0002 and must stay out. The lower-case "r" checks
    // that the state is accepted in either case.
    const QList<Case> cases = {
        {"everything, newest first", {}, {}, "", "T", {"2", "1", "3"}},
        {"period, both ends inclusive", {2026, 11, 3}, {2026, 11, 5}, "", "T", {"2", "1"}},
        {"last day only", {2026, 11, 5}, {2026, 11, 5}, "", "T", {"2"}},
        {"supplier", {}, {}, "F1", "T", {"1", "3"}},
        {"pending", {}, {}, "", "P", {"2", "1"}},
        {"resolved", {}, {}, "", "r", {"3"}},
        {"supplier of another central only", {}, {}, "F9", "T", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(column(lista(c.from, c.to, QString::fromLatin1(c.supplier), QString::fromLatin1(c.state)),
                         "NRSEQERRO"),
                  c.seqs);
    }
    // The rows come as notices 2, 1, 3, so index 1 in the checks below is notice 1, the one of F1
    // from 3 November.
    const DataPacket all = lista({}, {}, {}, QStringLiteral("T"));
    EXPECT_EQ(column(all, "NMFANTFORN"), QStringList({"BETA", "ALFA", "ALFA"}));
    EXPECT_EQ(column(all, "IDTIPOEMAILPCOL"), QStringList({"A", "R", "R"}));
    // The addresses a resend would go to: the supplier's, none for BETA.
    EXPECT_EQ(column(all, "DSEMAILDEST"), QStringList({"", "alfa@fornecedor.test", "alfa@fornecedor.test"}));
    EXPECT_EQ(column(all, "DSEMAILCOPIA").at(1), QStringLiteral("copia@fornecedor.test"));
    EXPECT_EQ(column(all, "DSMENSPEDCOL").at(1), kBody);
    EXPECT_EQ(all.rows.at(1).at(all.fieldIndex(QStringLiteral("DTERROEMAIL"))).toDateTime().toQDateTime(),
              QDateTime(QDate(2026, 11, 3), QTime(9, 0)));

    // OP2 sees only the notice of its own central; an unknown state is refused.
    net.login(QStringLiteral("OP2"), QStringLiteral("senha-op2"));
    // Notice 4 was recorded with OP1 as its operator, yet OP2 gets it: the central decides who
    // sees a notice, not the operator written in it.
    EXPECT_EQ(column(lista({}, {}, {}, QStringLiteral("T"), QStringLiteral("OP2")), "NRSEQERRO"),
              QStringList({"4"}));
    EXPECT_THROW(lista({}, {}, {}, QStringLiteral("X"), QStringLiteral("OP2")), ServerError);
    // Another operator's code is refused before the method runs.
    EXPECT_THROW(lista({}, {}, {}, QStringLiteral("T"), QStringLiteral("OP1")), ServerError);
}

TEST_P(CaixaSaidaTest, ResendFailsWithTheServerDownAndGoesOutWithItUp)
{
    // Nobody listens on this port: the attempt fails and is recorded, the notice stays pending.
    QTcpServer closed;
    // With no port given, the system picks a free one. The number has to be read before close(),
    // since a closed server reports port 0.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    setBranchMail(nobody);
    const DataPacket failed = reenvia(1);
    EXPECT_EQ(column(failed, "IDRESULTEMAIL"), QStringList({"F"}));
    // value(0) gives an empty string if no row came back, so the next check fails instead of the
    // test crashing.
    const QString why = column(failed, "DSRETORNOEMAIL").value(0);
    EXPECT_FALSE(why.isEmpty());
    // This text is returned to the caller and stored with the notice, so the password must not
    // appear in it.
    EXPECT_FALSE(why.contains(kSmtpPassword));
    EXPECT_EQ(
        cell(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 1")).toString(),
        QStringLiteral("P"));
    // The notice keeps at most the first 200 characters of the reason; left(200) leaves a shorter
    // text whole.
    EXPECT_EQ(
        cell(QStringLiteral("SELECT DSRETORNOEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 1")).toString(),
        why.left(200));

    test::SmtpSink sink({kSmtpUser, kSmtpPassword, {}, {}});
    if (!sink.ok())
        GTEST_SKIP() << sink.why().toStdString();
    setBranchMail(sink.server());
    EXPECT_EQ(column(reenvia(1), "IDRESULTEMAIL"), QStringList({"E"}));
    const QList<QJsonObject> got = sink.messages();
    // This has to be an ASSERT, because the lines below read message 0.
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0).value("to").toVariant().toStringList(), QStringList({"alfa@fornecedor.test"}));
    EXPECT_EQ(got.at(0).value("cc").toVariant().toStringList(), QStringList({"copia@fornecedor.test"}));
    EXPECT_EQ(got.at(0).value("subject").toString(), QStringLiteral("Pedido de Coleta 1"));
    // Splitting kBody at the line feeds gives four parts: greeting, request, the blank line and
    // the number. trimmed() drops the carriage returns and the leading space, and lines after the
    // fourth are allowed.
    const QStringList lines = got.at(0).value("body").toString().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("Sr. Fornecedor,"));
    EXPECT_EQ(lines.at(1).trimmed(), QStringLiteral("favor alterar"));
    EXPECT_EQ(lines.at(3).trimmed(), QStringLiteral("Número:  00000010"));

    // Two attempts, numbered, with their channel and result; the notice is sent.
    QSqlQuery q = exec(fixture->store().connection(),
                       QStringLiteral("SELECT NRTENTATIVA, IDCANALEMAIL, IDRESULTEMAIL, CDOPERADOR FROM "
                                      "ERROEMAILTENT WHERE NRSEQERRO = 1 ORDER BY NRTENTATIVA"));
    QStringList attempts;
    while (q.next())
        attempts << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString());
    // The first entry reads as attempt 1, channel S, result F, by OP1. A resend through the server
    // is recorded with channel S, while attempts reported by the workstation get M, as a later
    // test checks.
    EXPECT_EQ(attempts, QStringList({"1|S|F|OP1", "2|S|E|OP1"}));
    const DataPacket listed = lista({}, {}, QStringLiteral("F1"), QStringLiteral("E"));
    EXPECT_EQ(column(listed, "NRSEQERRO"), QStringList({"1"}));
    EXPECT_EQ(column(listed, "QTTENTATIVAS"), QStringList({"2"}));
    EXPECT_FALSE(listed.rows.at(0).at(listed.fieldIndex(QStringLiteral("DTULTTENTATIVA"))).isNull());

    // A sent notice is not sent again.
    EXPECT_THROW(reenvia(1), ServerError);
    EXPECT_EQ(sink.messages().size(), 1);
}

TEST_P(CaixaSaidaTest, ResendWithoutSettingsOrAddressTellsWhy)
{
    // Another central's branch and its account are not the operator's to send with.
    try {
        // The call is written out because reenvia() fixes the branch to 0001. Notice 1 is within
        // the operator's reach here, so only the branch 0002 can be the cause of the refusal.
        CheckResultServ(net.call(QStringLiteral("SetReenviaEmail"),
                                 {qint64(1), QStringLiteral("0002"), QStringLiteral("OP1")}),
                        true, 0);
        ADD_FAILURE() << "accepted";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("A filial de processamento 0002 não é da central de compras do operador."));
    }
    // No branch server: the key of the general failure, and no attempt (nothing was tried).
    EXPECT_EQ(column(reenvia(1), "DSRETORNOEMAIL"), QStringList({"ERRO_DADOS_FILIAL_SMTP"}));
    // The count covers the whole table, so it must come before the resend of notice 2, which does
    // leave an attempt.
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT")).toInt(), 0);
    // BETA has no address: a failed attempt with the screens' text, nothing sent.
    setBranchMail(QStringLiteral("127.0.0.1:1"));
    // Nothing is expected to answer on this port either, but the reason that comes back is the
    // missing address and not a connection error.
    const DataPacket r = reenvia(2);
    EXPECT_EQ(column(r, "IDRESULTEMAIL"), QStringList({"F"}));
    EXPECT_EQ(column(r, "DSRETORNOEMAIL"), QStringList({"E-mail não cadastrado para o fornecedor."}));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT WHERE NRSEQERRO = 2")).toInt(), 1);
}

TEST_P(CaixaSaidaTest, AnotherCentralsNoticeIsNeitherSentNorChanged)
{
    setBranchMail(QStringLiteral("127.0.0.1:1"));
    for (const char *method : {"SetReenviaEmail", "SetTentativaEmail", "SetResolvidoEmail"}) {
        SCOPED_TRACE(method);
        // The three methods take the notice first and the operator last, with their own arguments
        // between: the branch "0001" for the resend, the result "E" and an empty text for the
        // attempt, nothing for the resolution.
        ArgList args{qint64(4)};
        if (QLatin1String(method) == QLatin1String("SetReenviaEmail"))
            args << QStringLiteral("0001");
        if (QLatin1String(method) == QLatin1String("SetTentativaEmail"))
            args << QStringLiteral("E") << QString();
        args << QStringLiteral("OP1");
        try {
            CheckResultServ(net.call(QString::fromLatin1(method), args), true, 0);
            ADD_FAILURE() << "accepted";
        } catch (const ServerError &e) {
            // Only the part of the message that the three methods share is compared.
            EXPECT_TRUE(e.message().contains(QStringLiteral("não está na caixa de saída")))
                << e.message().toStdString();
        }
    }
    // Checked once after the three refusals: the notice is still pending, and no attempt was
    // recorded by any of them.
    EXPECT_EQ(
        cell(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 4")).toString(),
        QStringLiteral("P"));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT")).toInt(), 0);
}

TEST_P(CaixaSaidaTest, SimpleMailAttemptsAndResolutionAreRecorded)
{
    // Reports the outcome of a mail the workstation tried to send itself; the server only records
    // it.
    const auto tentativa = [&](int seq, const char *result, const QString &text) {
        CheckResultServ(net.call(QStringLiteral("SetTentativaEmail"),
                                 {qint64(seq), QString::fromLatin1(result), text, QStringLiteral("OP1")}),
                        true, 0);
    };
    tentativa(1, "F", QStringLiteral("One or more unspecified errors occurred; no message was sent."));
    // The failure before it left the notice open, so a success can still follow. It is the success
    // that moves the state to E.
    tentativa(1, "E", QString());
    EXPECT_EQ(
        cell(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 1")).toString(),
        QStringLiteral("E"));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILTENT WHERE NRSEQERRO = 1 AND IDCANALEMAIL = "
                                  "'M'"))
                  .toInt(),
              2);
    EXPECT_THROW(tentativa(1, "E", QString()), ServerError); // already sent
    EXPECT_THROW(tentativa(2, "X", QString()), ServerError); // no such result

    const auto resolve = [&](int seq) {
        CheckResultServ(net.call(QStringLiteral("SetResolvidoEmail"), {qint64(seq), QStringLiteral("OP1")}),
                        true, 0);
    };
    // Notice 2 is still pending, since the unknown result "X" was refused. It can be resolved
    // although its supplier has no address.
    resolve(2);
    QSqlQuery q = exec(fixture->store().connection(),
                       QStringLiteral("SELECT IDSITUERROEMAIL, CDOPERRESOL, DTRESOLERRO FROM ERROEMAILPEDCOL "
                                      "WHERE NRSEQERRO = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("R"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("OP1"));
    EXPECT_TRUE(dateTimeFromSql(q.value(2)).isValid());
    // Resolved and sent notices are not resolved again; a resolved one is not resent.
    EXPECT_THROW(resolve(2), ServerError);
    EXPECT_THROW(resolve(1), ServerError);
    EXPECT_THROW(reenvia(2), ServerError);
}

// What a writing method reads to decide is locked first: a resolution that arrives while another
// transaction is sending the same notice waits for it, then sees the notice sent and refuses,
// instead of overwriting the sent state with its own.
TEST_P(CaixaSaidaTest, ResolutionWaitsForAConcurrentChangeAndSeesIt)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite's writer holds the whole store: no second writer meets the row";
    // A libpq connection of its own keeps this transaction apart from those the store opens.
    PGconn *other = PQconnectdb(fixture->store().settings().connection.pgConnInfo.toUtf8().constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    // The update holds the row lock until COMMIT. Until then other sessions still read the state
    // as P, so a resolution that decided on a plain read would go ahead wrongly.
    for (const char *sql : {"BEGIN", "UPDATE ERROEMAILPEDCOL SET IDSITUERROEMAIL = 'E' WHERE NRSEQERRO = 2"})
        PQclear(PQexec(other, sql));

    // The request goes straight to the dispatcher with net's session token. Its outcome comes back
    // in the reply, where a ServerError leaving the thread would end the program.
    CallRequest req{QString::fromLatin1(CatalogServerName),
                    QStringLiteral("SetResolvidoEmail"),
                    {WireArg{Variant(qint64(2))}, WireArg{Variant(QStringLiteral("OP1"))}}};
    CallReply reply;
    // Until the call waits for the other transaction's row (or has ended without waiting).
    std::thread t = test::startUntilAWriterWaits<CallReply>(
        fixture->store(), [&] { return server->dispatcher().call(net.sessionToken(), req); }, reply);
    // The commit must come before the join, because the call in the thread is waiting for this
    // row. The reply may be read only after the join.
    PQclear(PQexec(other, "COMMIT"));
    t.join();
    PQfinish(other);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.errorMessage, QStringLiteral("A notificação 2 já foi reenviada."));
    EXPECT_EQ(
        cell(QStringLiteral("SELECT IDSITUERROEMAIL FROM ERROEMAILPEDCOL WHERE NRSEQERRO = 2")).toString(),
        QStringLiteral("E"));
}

// Runs each TEST_P above once per engine and puts the engine's name into the test's name, which
// GoogleTest allows only letters, digits and underscores in.
INSTANTIATE_TEST_SUITE_P(Engines, CaixaSaidaTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
