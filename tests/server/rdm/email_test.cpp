// The return to "Não Recebido" and the supplier e-mail methods over the fixture store
// (fixture.h), on SQLite and on PostgreSQL, through TNetConnection and the in-process transport;
// EnviaEmailviaSMTP against a real SMTP server on loopback (tests/support/smtpsink.h).
#include "fixture.h"

#include "support/smtpsink.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "rdm/inprocesstransport.h"
#include "store/secrets.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace sup;
using sup::test::Engine;

namespace {

// Serves both as the account's login and as the branch's own address: setBranchMail stores it in
// DSEMAILFILI, and the SMTP sink is started with the same value, so a delivered message must
// report it as its login.
const QString kSmtpUser = QStringLiteral("filial0001@exemplo.test");
// Several tests search the server's answers for this text, so it must stay distinctive: a word
// that could occur in an ordinary message would make those checks fail for no reason.
const QString kSmtpPassword = QStringLiteral("s3nha-do-smtp");

// Reads one field of every row as text. A field the packet lacks yields "<sem campo>" once per
// row, so a comparison fails with a readable list instead of indexing a row with -1; a packet
// without rows yields an empty list whether or not the field exists.
QStringList column(const DataPacket &p, const char *name)
{
    QStringList out;
    const int i = p.fieldIndex(QString::fromLatin1(name));
    for (const auto &row : p.rows)
        out << (i < 0 ? QStringLiteral("<sem campo>") : row.at(i).toString());
    return out;
}

// A change log of the order list: one Original/Modified pair per order, with the mark before
// and after.
struct Mark
{
    const char *order;  // NRPEDCOLETA
    const char *before; // IDMARCADO loaded
    const char *after;  // IDMARCADO now
};

// Each test runs once per engine on a fixture made in SetUp, with net already logged in as OP1.
// The tests prepare the tables directly, call the server through net, and then check the answer,
// the tables or the messages that reached the SMTP sink.
class EmailTest : public ::testing::TestWithParam<Engine>
{
protected:
    // The store comes first because the statements, the server and the login depend on it; the
    // login comes last because it needs the transport. A skip ends SetUp with server still null,
    // and GoogleTest then does not run the test body.
    void SetUp() override
    {
        // The key must be set before a branch password can be stored, since setBranchMail seals it
        // with the secret box of this store.
        fixture = std::make_unique<test::FixtureStore>(GetParam(), "email", [](store::StoreSettings &s) {
            s.secretKey = store::SecretBox::generateKey();
        });
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
        // The suppliers are made to differ: F1 gets an address and two copies, F3 an address that
        // the SMTP sink refuses, and F2 nothing, which the tests later see as an empty address.
        run("UPDATE FORNECEDOR SET DSEMAILCOT = 'alfa@fornecedor.test', DSMAILCOTCOP = "
            "'copia1@fornecedor.test,"
            "copia2@fornecedor.test' WHERE CDFORNECED = 'F1'");
        run("UPDATE FORNECEDOR SET DSEMAILCOT = 'recusado@fornecedor.test' WHERE CDFORNECED = 'F3'");
        // Order 3 belongs to F1, whose own address is another one, so a result shows which of the
        // two the server chose.
        run("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = 'pedido3@fornecedor.test' WHERE NRPEDCOLETA = "
            "'00000003'");
        // OP1 works for the central 0001, whose account sends.
        run("UPDATE OPERADOR SET DSEMAILOPER = 'op1@compras.test', CDFILIAL = '0001' WHERE CDOPERADOR = "
            "'OP1'");
        server = std::make_unique<rdm::InProcessServer>(fixture->store());
        net.setTransport(server->transport());
        net.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    }

    void run(const char *sql) { execDirect(fixture->store().connection(), QString::fromUtf8(sql)); }

    // The branch 0001's mail address row with this server; a password is sealed unless empty.
    void setBranchMail(const QString &server, const QString &user, const QString &password)
    {
        // Deleting every row first leaves exactly one afterwards. That lets a test call this
        // repeatedly, and lets it change the row later with an UPDATE that has no WHERE. An empty
        // password is stored unsealed, because the failure cases need it to count as missing.
        QSqlDatabase db = fixture->store().connection();
        execDirect(db, QStringLiteral("DELETE FROM ENDEFILI"));
        exec(db,
             QStringLiteral(
                 "INSERT INTO ENDEFILI (CDFILIAL, IDTPENDEFILI, DSSMTPEMAILF, DSEMAILFILI, CDSENHEMAILF) "
                 "VALUES ('0001', 'P', :S, :U, :P)"),
             {{":S", server},
              {":U", user},
              {":P", password.isEmpty() ? QString() : fixture->store().secrets().seal(password)}});
    }

    // Reads a single value from the tables, so a test can check what was stored and not merely
    // what the server answered.
    QVariant cell(const QString &sql) { return scalar(fixture->store().connection(), sql); }

    // Rows and kinds grow together, so kinds[i] describes rows[i], and each Original is followed
    // directly by its Modified. {"00000002", "N", "S"} becomes two rows that differ in IDMARCADO
    // alone.
    DataPacket changes(const QList<Mark> &marks)
    {
        DataPacket d;
        d.fields = {
            FieldDef{"CDFILIAL", FieldType::String, 4},     FieldDef{"NRPEDCOLETA", FieldType::String, 10},
            FieldDef{"CDFORNECED", FieldType::String, 21},  FieldDef{"CDREGIAO", FieldType::String, 3},
            FieldDef{"NRPEDIDOCOL", FieldType::String, 10}, FieldDef{"IDMARCADO", FieldType::FixedString, 1}};
        QSqlDatabase db = fixture->store().connection();
        for (const Mark &m : marks) {
            QSqlQuery q =
                exec(db,
                     QStringLiteral("SELECT CDFILIAL, CDFORNECED, CDREGIAO, NRPEDIDOCOL FROM PEDCOLETA WHERE "
                                    "NRPEDCOLETA = :N"),
                     {{":N", QString::fromLatin1(m.order)}});
            // These values stay when the query finds no such order. They let a change log name an
            // order the store does not hold, such as 00000099, in a row that is otherwise
            // complete.
            QList<Variant> row{QStringLiteral("0001"), QString::fromLatin1(m.order), QStringLiteral("F9"),
                               QStringLiteral("009"),  QStringLiteral("99"),         QString()};
            if (q.next())
                row = {q.value(0).toString(), QString::fromLatin1(m.order), q.value(1).toString(),
                       q.value(2).toString(), q.value(3).toString(),        QString()};
            // Index 5 is IDMARCADO, the last field declared above; reordering the fields means
            // changing this index and the row literals with them.
            row[5] = QString::fromLatin1(m.before);
            d.rows << row;
            d.kinds << RowKind::Original;
            row[5] = QString::fromLatin1(m.after);
            d.rows << row;
            d.kinds << RowKind::Modified;
        }
        return d;
    }

    // Hands back the raw answer, so that one test can unwrap it with CheckResultServ while another
    // inspects the error inside it.
    Variant retorna(const DataPacket &delta, const DateTime &expiry)
    {
        return net.call(QStringLiteral("SetRetSituNRece"), {Variant(delta), VarRef(Variant(expiry))});
    }

    // Gives one row per order number, in the order asked for, because the tests compare failures
    // and delivered messages by position.
    DataPacket notifyRows(const QStringList &orders)
    {
        DataPacket p;
        p.fields = {FieldDef{"CDFILIAL", FieldType::String, 4},
                    FieldDef{"NRPEDIDOCOL", FieldType::String, 10},
                    FieldDef{"CDFORNECED", FieldType::String, 21},
                    FieldDef{"DSMAILPEDCOLCOP", FieldType::String, 400},
                    FieldDef{"DSEMAILPEDCOLFO", FieldType::String, 100}};
        QSqlDatabase db = fixture->store().connection();
        for (const QString &o : orders) {
            QSqlQuery q =
                exec(db,
                     QStringLiteral(
                         "SELECT CDFILIAL, NRPEDIDOCOL, CDFORNECED FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                     {{":N", o}});
            // next() both proves that the order exists and moves the query to its row. It is an
            // EXPECT because the ASSERT macros cannot be used in a function that returns a value.
            EXPECT_TRUE(q.next()) << o.toStdString();
            // Addresses a caller might put in: the server must not use them.
            p.rows << QList<Variant>{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                     QStringLiteral("intruso-copia@fora.test"),
                                     QStringLiteral("intruso@fora.test")};
        }
        return p;
    }

    // The text before and after the request number travels in two arguments, and the server joins
    // them for each row. The last two arguments are the processing branch, whose account sends,
    // and the operator. CheckResultServ throws on an error answer; otherwise the result is two
    // packets, the list of errors and then the failed e-mails.
    VariantList envia(const DataPacket &orders)
    {
        return CheckResultServ(
                   net.call(QStringLiteral("EnviaEmailviaSMTP"),
                            {Variant(orders), QStringLiteral("Pedido de Coleta - Nova Data de Expiração"),
                             QStringLiteral("Sr. Fornecedor,\r\n favor alterar\r\n \r\nNúmero: "),
                             QStringLiteral("  Data de Expiração:  sábado, 5 de dezembro de 2026 10:30"),
                             QStringLiteral("0001"), QStringLiteral("0001"), QStringLiteral("OP1")}),
                   true, 0)
            .toArray();
    }

    // Members are destroyed in reverse order: net goes first, then the server whose transport it
    // uses, then the store the server works on. Keep the declarations in this order.
    std::unique_ptr<test::FixtureStore> fixture;
    std::unique_ptr<rdm::InProcessServer> server;
    TNetConnection net;
};

// The answer holds two packets: first the orders that were returned, with the addresses for their
// notices, then those left alone because a quotation exists. The table is read afterwards to show
// that state and expiry changed for the first group alone.
TEST_P(EmailTest, ReturnToNaoRecebidoReportsQuotedOrdersAndReturnsTheOthers)
{
    const DateTime expiry = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 5), QTime(10, 30)));
    // O1 has a quotation; O2 is "NR"; O3 carries its own address; O4 is in another request; O6 was
    // marked and unmarked again; O2 comes twice.
    const VariantList r = CheckResultServ(retorna(changes({{"00000001", "N", "S"},
                                                           {"00000002", "N", "s"},
                                                           {"00000003", "N", "S"},
                                                           {"00000004", "N", "S"},
                                                           {"00000006", "S", "N"},
                                                           {"00000002", "N", "S"}}),
                                                  expiry),
                                          true, 0)
                              .toArray();
    ASSERT_EQ(r.size(), 2);
    const DataPacket notify = r.at(0).toPacket();
    // The rows are orders 2, 3 and 4. Order 2 appears once although it was sent twice, its small
    // "s" counts as a mark, and order 6, whose mark went from S to N, is absent.
    EXPECT_EQ(column(notify, "NRPEDIDOCOL"), QStringList({"00000010", "00000010", "00000011"}));
    EXPECT_EQ(column(notify, "CDFORNECED"), QStringList({"F2", "F1", "F3"}));
    EXPECT_EQ(column(notify, "CDFILIAL"), QStringList({"0001", "0001", "0001"}));
    // The order's own address first, else the supplier's; each list on its own.
    EXPECT_EQ(column(notify, "DSEMAILPEDCOLFO"),
              QStringList({"", "pedido3@fornecedor.test", "recusado@fornecedor.test"}));
    // Order 3 mixes both sources: its address is the order's own, while its copies are the two of
    // supplier F1.
    EXPECT_EQ(column(notify, "DSMAILPEDCOLCOP"),
              QStringList({"", "copia1@fornecedor.test,copia2@fornecedor.test", ""}));
    EXPECT_EQ(column(r.at(1).toPacket(), "NRPEDIDOCOL"), QStringList({"00000010"}));

    QSqlDatabase db = fixture->store().connection();
    QSqlQuery q = exec(
        db, QStringLiteral(
                "SELECT NRPEDCOLETA, IDSITUPEDCOLETA, DTEXPIRAPEDCOL FROM PEDCOLETA ORDER BY NRPEDCOLETA"));
    QStringList state;
    while (q.next())
        state << q.value(0).toString().right(1) + QLatin1Char(' ') + q.value(1).toString() +
                     QLatin1Char(' ') + dateTimeFromSql(q.value(2)).toString(QStringLiteral("dd/MM HH:mm"));
    // Each entry is the order's last digit, its state and its expiry. Orders 2, 3 and 4 take 05/12
    // 10:30; order 1 has a quotation, 5 and 7 were not in the change log and 6 ended unmarked, so
    // these four keep their dates.
    EXPECT_EQ(state,
              QStringList({"1 NA 02/11 18:00", "2 NN 05/12 10:30", "3 NN 05/12 10:30", "4 NN 05/12 10:30",
                           "5 SA 09/11 18:00", "6 NA 26/10 18:00", "7 NA 01/09 18:00"}));
}

// The return keeps the negotiation state: the first letter follows the order's items (an item in
// negotiation keeps "S"), the second becomes "N".
TEST_P(EmailTest, ReturnToNaoRecebidoKeepsTheNegotiationOfTheItems)
{
    struct Case
    {
        // flag goes to IDITPEDPRIONEG of all the order's items; before and after are the order's
        // own IDSITUPEDCOLETA.
        const char *order, *before, *flag, *after;
    };
    // The old first letter does not decide the result: 00000006 goes from SA to NN because its
    // items carry N, and 00000007 from NA to SN because its items carry S.
    const Case cases[] = {{"00000002", "SR", "S", "SN"},
                          {"00000003", "SN", "S", "SN"},
                          {"00000004", "SS", "S", "SN"},
                          {"00000006", "SA", "N", "NN"},
                          {"00000007", "NA", "S", "SN"}};
    QSqlDatabase db = fixture->store().connection();
    QList<Mark> marks;
    for (const Case &c : cases) {
        exec(db, QStringLiteral("UPDATE PEDCOLETA SET IDSITUPEDCOLETA = :S WHERE NRPEDCOLETA = :N"),
             {{":S", QString::fromLatin1(c.before)}, {":N", QString::fromLatin1(c.order)}});
        exec(db, QStringLiteral("UPDATE ITPEDCOLETA SET IDITPEDPRIONEG = :S WHERE NRPEDCOLETA = :N"),
             {{":S", QString::fromLatin1(c.flag)}, {":N", QString::fromLatin1(c.order)}});
        marks.append({c.order, "N", "S"});
    }
    const DateTime expiry = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 5), QTime(10, 30)));
    // All five orders go in one call. An error answer makes CheckResultServ throw, and the ASSERT
    // then stops the test before the comparisons below report misleading states.
    ASSERT_NO_THROW(CheckResultServ(retorna(changes(marks), expiry), true, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT IDSITUPEDCOLETA FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                         {{":N", QString::fromLatin1(c.order)}})
                      .toString(),
                  QString::fromLatin1(c.after));
        // Setting the number of items that carry the flag against the number of all items shows
        // that no item's flag was changed, without the test having to know how many items an order
        // has.
        EXPECT_EQ(scalar(db,
                         QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE NRPEDCOLETA = :N AND "
                                        "IDITPEDPRIONEG = :S"),
                         {{":N", QString::fromLatin1(c.order)}, {":S", QString::fromLatin1(c.flag)}})
                      .toInt(),
                  scalar(db, QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE NRPEDCOLETA = :N"),
                         {{":N", QString::fromLatin1(c.order)}})
                      .toInt());
    }
}

TEST_P(EmailTest, ReturnToNaoRecebidoWritesNothingWhenOneOrderFails)
{
    const DateTime expiry = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 5), QTime(10, 30)));
    struct Case
    {
        const char *name;
        DataPacket delta;
        DateTime expiry;
        const char *error;
    };
    // IDMARCADO is the last field, so dropping the last field definition and the last value of
    // each row removes exactly that one and keeps both equally wide.
    DataPacket noMark = changes({{"00000002", "N", "S"}});
    noMark.fields.removeLast();
    for (auto &row : noMark.rows)
        row.removeLast();
    // In the first case order 2 is valid and stands before the unknown 00000099, so a call that
    // wrote row by row without undoing would leave its trace on order 2.
    const QList<Case> cases = {
        {"an order that vanished, after one that was returned",
         changes({{"00000002", "N", "S"}, {"00000099", "N", "S"}}), expiry, "O registro pedido de coleta"},
        {"no expiry", changes({{"00000002", "N", "S"}}), DateTime(), "Data de expiração inválida."},
        {"a change log without the mark", noMark, expiry,
         "As alterações da lista de pedidos não trazem o campo IDMARCADO."},
    };
    // The cases share one store, so each has to leave order 2 at NR for the next one to start from
    // the same state.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Variant r = retorna(c.delta, c.expiry);
        QString message;
        ASSERT_TRUE(isServerErrorResult(r, nullptr, &message));
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.error))) << message.toStdString();
        EXPECT_EQ(cell(QStringLiteral("SELECT IDSITUPEDCOLETA FROM PEDCOLETA WHERE NRPEDCOLETA = '00000002'"))
                      .toString(),
                  QStringLiteral("NR"));
        // Counts over the whole table, which catches a write to any order and not just to order 2.
        EXPECT_EQ(
            cell(QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE DTULTALTPEDCOL IS NOT NULL")).toInt(),
            0);
    }
}

TEST_P(EmailTest, SupplierAddressesCarryNoSecret)
{
    setBranchMail(QStringLiteral("smtp.compras.test:587"), kSmtpUser, kSmtpPassword);
    // The list is separated by underscores. F3 is asked for twice and F9 is unknown, yet the
    // answer has F1 and F3 once each, in the order of their codes.
    const VariantList r =
        CheckResultServ(net.call(QStringLiteral("GetEmailFornecedor"),
                                 {VarRef(QStringLiteral("_F3_F1_F3_F9_")), QStringLiteral("0001"),
                                  QStringLiteral("0001"), QStringLiteral("OP1")}),
                        true, 0)
            .toArray();
    ASSERT_EQ(r.size(), 3);
    const DataPacket branch = r.at(0).toPacket();
    EXPECT_EQ(column(branch, "DSSMTPEMAILF"), QStringList({"smtp.compras.test:587"}));
    EXPECT_EQ(column(branch, "DSEMAILFILI"), QStringList({kSmtpUser}));
    // The client learns that a password is stored, as "S", and not what it is.
    EXPECT_EQ(column(branch, "IDSENHAEMAILF"), QStringList({"S"}));
    // Goes through every value of all three packets, so a field added later that carries the
    // password would fail here too.
    for (const Variant &p : r)
        for (const auto &row : p.toPacket().rows)
            for (const Variant &v : row) {
                EXPECT_FALSE(v.toString().contains(QLatin1String("sb1:")));
                EXPECT_FALSE(v.toString().contains(kSmtpPassword));
            }
    EXPECT_EQ(column(r.at(1).toPacket(), "DSEMAILOPER"), QStringList({"op1@compras.test"}));
    const DataPacket suppliers = r.at(2).toPacket();
    EXPECT_EQ(column(suppliers, "CDFORNECED"), QStringList({"F1", "F3"}));
    EXPECT_EQ(column(suppliers, "NMFANTFORN"), QStringList({"ALFA", "GAMA"}));
    EXPECT_EQ(column(suppliers, "DSMAILCOTCOP"),
              QStringList({"copia1@fornecedor.test,copia2@fornecedor.test", ""}));

    // Another operator's code is refused before the method runs.
    const Variant other = net.call(QStringLiteral("GetEmailFornecedor"),
                                   {VarRef(QStringLiteral("_F1_")), QStringLiteral("0001"),
                                    QStringLiteral("0001"), QStringLiteral("OP2")});
    EXPECT_THROW(CheckResultServ(other, true, 0), std::exception);
}

TEST_P(EmailTest, ServerSmtpAnswersMissingSettingsAsOneGeneralFailure)
{
    struct Case
    {
        const char *name;
        std::function<void()> set;
        const char *erro;
    };
    // The address with port 1 gets past the check for a missing server, which lets the login and
    // password cases reach their own checks. The last case clears OP1's address and nothing
    // restores it, so a case added after it has to set the address again.
    const QList<Case> cases = {
        {"no mail address of the branch", [&] { run("DELETE FROM ENDEFILI"); }, "ERRO_DADOS_FILIAL_SMTP"},
        {"no server", [&] { setBranchMail(QString(), kSmtpUser, kSmtpPassword); }, "ERRO_DADOS_FILIAL_SMTP"},
        {"no branch login", [&] { setBranchMail(QStringLiteral("127.0.0.1:1"), QString(), kSmtpPassword); },
         "ERRO_DADOS_FILIAL_LOGIN"},
        {"no branch password", [&] { setBranchMail(QStringLiteral("127.0.0.1:1"), kSmtpUser, QString()); },
         "ERRO_DADOS_FILIAL_SENHA"},
        {"a password sealed under another key",
         [&] {
             // setBranchMail can seal with the store's own key alone, so the row is first written
             // without a password and then given one sealed under a different key.
             setBranchMail(QStringLiteral("127.0.0.1:1"), kSmtpUser, QString());
             const store::SecretBox other(store::SecretBox::generateKey());
             exec(fixture->store().connection(), QStringLiteral("UPDATE ENDEFILI SET CDSENHEMAILF = :P"),
                  {{":P", other.seal(kSmtpPassword)}});
         },
         "A senha do servidor de mensagens enviadas(SMTP) da filial de processamento não pôde ser decifrada; "
         "cadastre-a novamente."},
        {"a server setting that is no host",
         [&] { setBranchMail(QStringLiteral("smtp;rm -rf"), kSmtpUser, kSmtpPassword); },
         "Servidor de mensagens enviadas(SMTP) da filial de processamento inválido: smtp;rm -rf."},
        {"no operator address",
         [&] {
             setBranchMail(QStringLiteral("127.0.0.1:1"), kSmtpUser, kSmtpPassword);
             run("UPDATE OPERADOR SET DSEMAILOPER = NULL WHERE CDOPERADOR = 'OP1'");
         },
         "ERRO_DADOS_OPERADOR_LOGIN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        const VariantList r = envia(notifyRows({QStringLiteral("00000003")}));
        // A missing setting concerns no single supplier: the one error row has an empty
        // COCFORNECED, and the packet of failed e-mails stays empty even though an order was
        // passed in.
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(column(r.at(0).toPacket(), "COCFORNECED"), QStringList({""}));
        EXPECT_EQ(column(r.at(0).toPacket(), "ERRO"), QStringList({QString::fromUtf8(c.erro)}));
        EXPECT_EQ(r.at(1).toPacket().rowCount(), 0);
        EXPECT_FALSE(column(r.at(0).toPacket(), "ERRO").join(QString()).contains(kSmtpPassword));
    }
}

TEST_P(EmailTest, ServerSmtpSendsEachNoticeAndListsEachFailure)
{
    test::SmtpSink sink({kSmtpUser, kSmtpPassword, {}, {}});
    if (!sink.ok())
        GTEST_SKIP() << sink.why().toStdString();
    setBranchMail(sink.server(), kSmtpUser, kSmtpPassword);
    // O3: F1 with the order's own address and the supplier's copies; O2: F2 without address;
    // O4: F3, whose address the server refuses; O1: F1 again, sent.
    const VariantList r = envia(notifyRows({"00000003", "00000002", "00000004", "00000001"}));
    const DataPacket list = r.at(0).toPacket(), failed = r.at(1).toPacket();
    // BETA is F2 and GAMA is F3, in the order their rows were sent. The two delivered notices,
    // both to F1, leave no row here.
    EXPECT_EQ(column(list, "COCFORNECED"), QStringList({"BETA", "GAMA"}));
    const QStringList erros = column(list, "ERRO");
    ASSERT_EQ(erros.size(), 2);
    EXPECT_EQ(erros.at(0), QStringLiteral("ERRO_DADOS_FORNECEDOR"));
    // 550 is the SMTP reply for a refused mailbox. The check looks for the code alone, because the
    // wording around it belongs to the receiving server.
    EXPECT_TRUE(erros.at(1).contains(QLatin1String("550"))) << erros.at(1).toStdString();
    EXPECT_EQ(column(failed, "CDFORNECED"), QStringList({"F2", "F3"}));
    EXPECT_EQ(column(failed, "IDTIPOEMAILPCOL"), QStringList({"R", "R"}));
    EXPECT_EQ(column(failed, "DSEMAILPEDCOL"), QStringList({"", "recusado@fornecedor.test"}));
    // The request number stands between the two texts with one added blank before it: "Número: " +
    // " " + "00000011" + "  Data de Expiração: ...". This is order 4, of request 00000011.
    EXPECT_EQ(column(failed, "DSMENSPEDCOL").at(1),
              QStringLiteral(
                  "Sr. Fornecedor,\r\n favor alterar\r\n \r\nNúmero:  00000011  Data de Expiração:  sábado, "
                  "5 de dezembro de 2026 10:30"));
    EXPECT_EQ(column(failed, "DSRETORNOEMAIL").at(1), erros.at(1));

    const QList<QJsonObject> got = sink.messages();
    ASSERT_EQ(got.size(), 2);
    const QJsonObject m = got.at(0);
    EXPECT_EQ(m.value("login").toString(), kSmtpUser);
    // The login is the branch's account, while the sender is the operator's own address.
    EXPECT_EQ(m.value("mail_from").toString(), QStringLiteral("op1@compras.test"));
    EXPECT_EQ(m.value("to").toVariant().toStringList(), QStringList({"pedido3@fornecedor.test"}));
    EXPECT_EQ(m.value("cc").toVariant().toStringList(),
              QStringList({"copia1@fornecedor.test", "copia2@fornecedor.test"}));
    EXPECT_EQ(m.value("subject").toString(), QStringLiteral("Pedido de Coleta - Nova Data de Expiração"));
    // Splitting at "\n" leaves a possible "\r" at the end of each line, which trimmed() removes.
    // The number stands on the fourth line, index 3, after the greeting, the request and a blank
    // line.
    const QStringList lines = m.value("body").toString().split(QStringLiteral("\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("Sr. Fornecedor,"));
    EXPECT_EQ(lines.at(3).trimmed(),
              QStringLiteral("Número:  00000010  Data de Expiração:  sábado, 5 de dezembro de 2026 10:30"));
    // The recipients given to the SMTP server are checked, not just the visible headers: the
    // addresses that notifyRows plants in each row must not appear among them.
    for (const QJsonObject &o : got)
        EXPECT_FALSE(
            o.value("rcpt_tos").toVariant().toStringList().join(",").contains(QLatin1String("intruso")));
    // O1 is of the same request and supplier as O3, so it goes to the order's address too.
    EXPECT_EQ(got.at(1).value("to").toVariant().toStringList(), QStringList({"pedido3@fornecedor.test"}));
}

// The processing branch's account sends only for an operator of its central: OP1 works for the
// central 0001, and 0002 is another central with a working account.
TEST_P(EmailTest, ServerSmtpSendsOnlyWithABranchOfTheOperatorsCentral)
{
    test::SmtpSink sink({kSmtpUser, kSmtpPassword, {}, {}});
    if (!sink.ok())
        GTEST_SKIP() << sink.why().toStdString();
    setBranchMail(sink.server(), kSmtpUser, kSmtpPassword);
    // Moves the one working account to branch 0002. Were the branch accepted, the mail would go
    // out and reach the sink, so a refusal here cannot be mistaken for a missing setting.
    run("UPDATE ENDEFILI SET CDFILIAL = '0002'");
    try {
        CheckResultServ(
            net.call(QStringLiteral("EnviaEmailviaSMTP"),
                     {Variant(notifyRows({QStringLiteral("00000003")})), QStringLiteral("Assunto"),
                      QStringLiteral("Corpo "), QStringLiteral(" Data"), QStringLiteral("0001"),
                      QStringLiteral("0002"), QStringLiteral("OP1")}),
            true, 0);
        ADD_FAILURE() << "another central's account was used";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("A filial de processamento 0002 não é da central de compras do operador."));
    }
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_P(EmailTest, ServerSmtpFailuresOfTheConversationComeBackPerMessage)
{
    test::SmtpSink sink({kSmtpUser, kSmtpPassword, {}, {}});
    if (!sink.ok())
        GTEST_SKIP() << sink.why().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port has to be read while the socket listens, since serverPort() returns 0 after
    // close(). Listening and closing yields a port that was free a moment ago, so that a
    // connection to it finds nobody.
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    struct Case
    {
        const char *name;
        QString server, password;
    };
    // The first case reaches the sink and fails at the login; the second fails before any
    // conversation starts.
    const QList<Case> cases = {{"login refused", sink.server(), QStringLiteral("senha-errada")},
                               {"nobody listening", nobody, kSmtpPassword}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setBranchMail(c.server, kSmtpUser, c.password);
        const VariantList r = envia(notifyRows({"00000003", "00000001"}));
        // Two orders of one supplier: one row in the list, two failed e-mails.
        EXPECT_EQ(column(r.at(0).toPacket(), "COCFORNECED"), QStringList({"ALFA"}));
        EXPECT_EQ(r.at(1).toPacket().rowCount(), 2);
        // value(0) gives an empty string when the list has no row, so the check below fails
        // normally instead of reading past the end.
        const QString erro = column(r.at(0).toPacket(), "ERRO").value(0);
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_FALSE(erro.contains(c.password));
    }
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_P(EmailTest, FailedEmailsAreStoredInTheOutbox)
{
    DataPacket p;
    p.fields = {FieldDef{"CDFILIAL", FieldType::String, 4},
                FieldDef{"NRPEDIDOCOL", FieldType::String, 10},
                FieldDef{"CDFORNECED", FieldType::String, 21},
                FieldDef{"IDTIPOEMAILPCOL", FieldType::FixedString, 1},
                FieldDef{"DSASSUNTOPEDCOL", FieldType::String, 500},
                FieldDef{"DSMENSPEDCOL", FieldType::String, 2000},
                FieldDef{"DSEMAILPEDCOL", FieldType::String, 50},
                FieldDef{"DSRETORNOEMAIL", FieldType::String, 200}};
    // The first body is 2500 letters long although its field is declared with 2000; the stored
    // text is expected to be cut to 2000 and not refused.
    p.rows << QList<Variant>{"0001",    "00000010",
                             "F2",      "R",
                             "Assunto", QString(2500, QLatin1Char('x')),
                             "",        "ERRO_DADOS_FORNECEDOR"}
           << QList<Variant>{
                  "0001",        "00000011", "F3", "A", "Assunto 2", "Corpo", "recusado@fornecedor.test",
                  "550 recusado"};
    // Two seconds of slack keep a stored time that lost its fraction from looking earlier than the
    // call.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    CheckResultServ(net.call(QStringLiteral("ErroEnvioEmail"), {Variant(p)}), true, 0);
    QSqlQuery q = exec(
        fixture->store().connection(),
        QStringLiteral("SELECT CDFORNECED, IDTIPOEMAILPCOL, CDOPERADOR, DSRETORNOEMAIL, IDSITUERROEMAIL, "
                       "DSEMAILPEDCOL, DSMENSPEDCOL, DTERROEMAIL FROM ERROEMAILPEDCOL ORDER BY NRSEQERRO"));
    QStringList rows;
    while (q.next()) {
        // The seventh part is the length of the body rather than its text: 2000 for the cut one
        // and 5 for "Corpo". The operator is not in the packet; OP1 comes from the login.
        rows << QStringList{q.value(0).toString(),
                            q.value(1).toString(),
                            q.value(2).toString(),
                            q.value(3).toString(),
                            q.value(4).toString(),
                            q.value(5).toString(),
                            QString::number(q.value(6).toString().size())}
                    .join(QLatin1Char('|'));
        EXPECT_GE(dateTimeFromSql(q.value(7)), before);
    }
    EXPECT_EQ(rows, QStringList({"F2|R|OP1|ERRO_DADOS_FORNECEDOR|P||2000",
                                 "F3|A|OP1|550 recusado|P|recusado@fornecedor.test|5"}));

    // A wrong kind refuses the whole packet: the good row before it is not stored either.
    DataPacket bad = p;
    // Index 3 is IDTIPOEMAILPCOL. The second row is spoiled and the first left valid, so a partial
    // store would raise the count below from 2 to 3.
    bad.rows[1][3] = QStringLiteral("X");
    EXPECT_THROW(CheckResultServ(net.call(QStringLiteral("ErroEnvioEmail"), {Variant(bad)}), true, 0),
                 std::exception);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL")).toInt(), 2);
}

// Runs each TEST_P above once per engine, with the engine's name in the test name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Engines, EmailTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
