// Rows written straight into a reply body against the codec's encoding of the values Qt's driver
// gives for the same query, on both engines; the totals the store keeps per request and region
// against a count of the rows after every kind of write; the reply body of the dispatcher against
// the encoded call reply.
#include "methodtest.h"

#include "data/packetcodec.h"
#include "rdm/dispatcher.h"
#include "rdm/inprocesstransport.h"
#include "rdm/packets.h"
#include "rdm/rowwriter.h"
#include "store/schema.h"
#include "wire/wire.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace sup;
using namespace sup::rdm;
using sup::test::Engine;
using sup::test::FixtureStore;

namespace {

// Runs once for each engine, with a store of its own for every test. The helpers written and
// encoded take the same query down two separate paths, so a test needs no expected text of its
// own: the codec's output is the reference.
class RowWriterTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        fixture = std::make_unique<FixtureStore>(GetParam(), "rowwriter");
        // A skip in SetUp also keeps the test body from running, so nothing below touches a store
        // that failed to open. An engine that is not at hand counts as skipped, not failed.
        if (!fixture->ok())
            GTEST_SKIP() << fixture->skipReason();
    }
    QSqlDatabase db() { return fixture->store().connection(); }
    Dialect dialect() { return fixture->store().dialect(); }
    bool pg() { return GetParam() == Engine::PostgreSQL; }

    // The packet JSON of sql's rows as the row writer puts it into a body.
    QByteArray written(const QString &sql, const QList<FieldDef> &fields)
    {
        // The writer only holds on to the body it is given, so the body is declared first and
        // outlives it. The bytes are taken once writePacket has closed the packet.
        rdm::ReplyBody body;
        ValueWriter w(body);
        const auto rows = openRows(db(), dialect(), sql, {});
        writePacket(w, *rows, fields);
        return body.toByteArray();
    }
    // The same through QSqlQuery's values, a packet and the codec.
    QByteArray encoded(const QString &sql, const QList<FieldDef> &fields)
    {
        DataPacket p;
        // The fields go in before the rows are read, since readRows gets nothing but the query and
        // the packet and has no other source for the field definitions.
        p.fields = fields;
        QSqlQuery q = exec(db(), sql, {});
        readRows(q, p);
        return encodeVariant(p);
    }

    std::unique_ptr<FixtureStore> fixture;
};

TEST_P(RowWriterTest, CellsAreWrittenAsTheCodecWritesTheDriversValues)
{
    struct Case
    {
        const char *name;
        const char *sqlite, *postgres; // the column's expression; null: the same on both; "": none
        FieldDef field;
    };
    // The size 3 stays on the field when its type becomes Memo. The value used below is 20
    // characters long, so a writer that applied the size to memos would cut it and differ from the
    // codec.
    FieldDef memo = textField("T", 3);
    memo.type = FieldType::Memo;
    // Sizes are chosen to fall on awkward places. In UTF-16 'x😀y' has four units: size 2 ends
    // between the halves of the pair, size 3 just after it. The byte FF decodes to one replacement
    // character, so in FF followed by 'x😀' size 3 again ends inside the pair. The float8 casts
    // matter because a bare 2.5 is a numeric in PostgreSQL, not a double.
    const Case cases[] = {
        {"plain text", "'ARROZ 5KG'", nullptr, textField("T", 20)},
        {"accents cut to the size", "'Ação São Paulo'", nullptr, textField("T", 5)},
        {"a pair of surrogates cut in half", "'x😀y'", nullptr, textField("T", 2)},
        {"a pair of surrogates kept", "'x😀y'", nullptr, textField("T", 3)},
        {"escapes", "'a\"b\\c' || char(10) || char(9) || char(1) || '/'", "E'a\"b\\\\c\\n\\t\\001/'",
         textField("T", 0)},
        {"fixed text", "'NN'", nullptr, fixedField("T", 2)},
        {"memo is not cut", "'uma observação longa'", nullptr, memo},
        {"a number in a text field", "42", nullptr, textField("T", 10)},
        {"a real in a text field", "1.25", nullptr, textField("T", 10)},
        {"an integer", "12345678901", nullptr, integerField("T")},
        {"text in an integer field", "'17'", nullptr, integerField("T")},
        {"a real in an integer field", "2.5", "2.5::float8", integerField("T")},
        {"a real", "0.1", "0.1::float8", floatField("T")},
        {"a numeric", "1234.5", "1234.5::numeric", floatField("T")},
        {"an integer in a float field", "3", nullptr, floatField("T")},
        {"text in a float field", "'7.5'", nullptr, floatField("T")},
        {"a date and time", "'2026-11-02 10:20:30'", nullptr, dateTimeField("T")},
        {"a date alone", "'2026-11-02'", nullptr, dateTimeField("T")},
        {"text that is no date", "'02/11/2026'", nullptr, dateTimeField("T")},
        {"a stored date", "P.DTINIVALPEDCOL", "P.DTINIVALPEDCOL", dateTimeField("T")},
        {"a null text", "NULL", nullptr, textField("T", 5)},
        {"a null integer", "NULL", nullptr, integerField("T")},
        {"a null date", "NULL", nullptr, dateTimeField("T")},
        {"text of invalid UTF-8", "CAST(x'41C328FF' AS TEXT)", "", textField("T", 10)},
        {"invalid UTF-8 cut between the halves of a pair", "CAST(x'FF' AS TEXT) || 'x😀'", "",
         textField("T", 3)},
        {"infinity as the driver reads it", "", "'Infinity'::float8", floatField("T")},
        {"not a number as the driver reads it", "", "'NaN'::float8", floatField("T")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null postgres falls back to the sqlite expression, while an empty one is a real choice
        // and leads to the skip below. Infinity has an empty sqlite expression, so it runs on
        // PostgreSQL only; the invalid UTF-8 cases have an empty postgres one and run on SQLite
        // only.
        const char *expr = pg() && c.postgres ? c.postgres : c.sqlite;
        if (!*expr)
            continue; // the engine cannot hold the value
        // Two rows, so that the separators between rows are compared too.
        const QString sql =
            QStringLiteral("SELECT %1, P.NRPEDCOLETA FROM PEDCOLETA P WHERE P.NRPEDCOLETA IN ('00000001', "
                           "'00000002') ORDER BY P.NRPEDCOLETA")
                .arg(QString::fromUtf8(expr));
        // The second column follows the tested cell, so the separator between cells is compared as
        // well, and a cell that ended wrongly would spoil what comes after it.
        const QList<FieldDef> fields = {c.field, textField("NR", 10)};
        const QByteArray got = written(sql, fields);
        // The comparison is byte for byte: key order, escapes and number formatting have to agree,
        // not just the decoded meaning.
        EXPECT_EQ(got.toStdString(), encoded(sql, fields).toStdString());
        // And the packet reads back with two rows.
        EXPECT_EQ(decodeVariant(got).toPacket().rowCount(), 2);
    }
}

TEST_P(RowWriterTest, AFieldWithoutItsColumnIsRefused)
{
    // Two fields are asked of a query that yields one column. The writer has to throw instead of
    // sending a row that is shorter than the field list. The commas in the braces sit inside the
    // parentheses of written, so the macro still sees one statement.
    EXPECT_THROW(
        written(QStringLiteral("SELECT CDFILIAL FROM FILIAL"), {textField("A", 4), textField("B", 4)}),
        DbError);
}

// The kept totals against the rows they count, after each kind of write.
TEST_P(RowWriterTest, KeptTotalsFollowEveryWrite)
{
    // Rows with three zero totals are left out, because a request and region without orders or
    // items has no group in the counting query and would otherwise show up as a difference. Both
    // queries sort by the same three columns, so their texts can be compared directly.
    const QString kept = QStringLiteral(
        "SELECT CDFILIAL, NRPEDIDOCOL, CDREGIAO, QTPEDCOLETA, QTITPEDCOL, QTITPEDCOLPRE FROM TOTPEDCOLREG "
        "WHERE QTPEDCOLETA <> 0 OR QTITPEDCOL <> 0 OR QTITPEDCOLPRE <> 0 ORDER BY 1, 2, 3");
    // An order contributes 1, 0, 0 and an item 0, 1 and a 1 if it is priced. Two orders with four
    // items, three of them priced, sum to 2, 4, 3. UNION ALL is essential: a plain UNION would
    // merge the equal rows of two orders into one. Items are grouped by their own request and
    // region, not by those of their order.
    const QString counted = QStringLiteral(
        "SELECT K.CDFILIAL, K.NRPEDIDOCOL, K.CDREGIAO, SUM(K.P), SUM(K.I), SUM(K.V) FROM ("
        "SELECT CDFILIAL, NRPEDIDOCOL, CDREGIAO, 1 AS P, 0 AS I, 0 AS V FROM PEDCOLETA UNION ALL "
        "SELECT CDFILIAL, NRPEDIDOCOL, CDREGIAO, 0, 1, CASE WHEN VRITEMPEDCOL > 0 THEN 1 ELSE 0 END "
        "FROM ITPEDCOLETA) K GROUP BY K.CDFILIAL, K.NRPEDIDOCOL, K.CDREGIAO ORDER BY 1, 2, 3");
    // The placeholder numbers follow the parameters of the lambda, not their place in the SQL: %5,
    // the product, comes before %4, the request. The price is put in without quotes, as a number.
    const auto item = [](const char *order, const char *supplier, const char *region, const char *request,
                         const char *product, const char *price) {
        return QStringLiteral(
                   "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                   "CDMARCA, NRPEDIDOCOL, VRITEMPEDCOL) VALUES ('0001', '%1', '%2', '%3', '%5', "
                   "'M1', '%4', %6)")
            .arg(QString::fromLatin1(order), QString::fromLatin1(supplier), QString::fromLatin1(region),
                 QString::fromLatin1(request), QString::fromLatin1(product), QString::fromLatin1(price));
    };
    struct Step
    {
        const char *name;
        QStringList sql;
        const char *changed; // the kept row (branch|request|region|orders|items|priced) afterwards
    };
    const QString orderO8 = QStringLiteral(
        "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
        "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL) VALUES ('0001', '00000008', 'F3', '003', "
        "'00000010', '2026-11-01 08:00:00', '2026-11-02', '2026-11-08')");
    // The steps run on one store and build on each other, so their order cannot change without new
    // expectations. For request 00000010 in region 001 items and priced items go 4/3, 5/4, 6/4,
    // 6/5, 6/4, 6/4, 5/3, while the orders stay at 2. The order in region 003 needs a new totals
    // row. Moving an order takes two updates, as orders and items each carry the request number.
    const Step steps[] = {
        {"as filled", {}, "0001|00000010|001|2|4|3"},
        {"an item with a price",
         {item("00000002", "F2", "001", "00000010", "P2", "8")},
         "0001|00000010|001|2|5|4"},
        {"an item without a price",
         {item("00000002", "F2", "001", "00000010", "P3", "0")},
         "0001|00000010|001|2|6|4"},
        {"a price given",
         {QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 4 WHERE NRPEDCOLETA = '00000001' AND "
                         "CDPRODUTO = 'P2'")},
         "0001|00000010|001|2|6|5"},
        {"a price taken away",
         {QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 0 WHERE NRPEDCOLETA = '00000002' AND "
                         "CDPRODUTO = 'P1'")},
         "0001|00000010|001|2|6|4"},
        {"a price changed but still given",
         {QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = 11 WHERE NRPEDCOLETA = '00000001' AND "
                         "CDPRODUTO = 'P1'")},
         "0001|00000010|001|2|6|4"},
        {"an item deleted",
         {QStringLiteral("DELETE FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000002' AND CDPRODUTO = 'P2'")},
         "0001|00000010|001|2|5|3"},
        {"an order without items", {orderO8}, "0001|00000010|003|1|0|0"},
        {"an order moved to another request",
         {QStringLiteral("UPDATE ITPEDCOLETA SET NRPEDIDOCOL = '00000012' WHERE NRPEDCOLETA = '00000003'"),
          QStringLiteral("UPDATE PEDCOLETA SET NRPEDIDOCOL = '00000012' WHERE NRPEDCOLETA = '00000003'")},
         "0001|00000012|002|1|1|0"},
        {"an order and its items deleted",
         {QStringLiteral("DELETE FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000006'"),
          QStringLiteral("DELETE FROM PEDCOLETA WHERE NRPEDCOLETA = '00000006'")},
         nullptr},
    };
    QSqlDatabase conn = db();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        for (const QString &sql : s.sql)
            execDirect(conn, sql);
        // The whole table is compared after the step, so a write that also disturbed the totals of
        // some other request or region fails here.
        const QString now = test::rowsOf(conn, kept);
        EXPECT_EQ(now, test::rowsOf(conn, counted));
        // The last step expects a row to vanish, so it has no text to look for. The other texts
        // are matched against whole rows after the split: a plain substring search would find
        // 2|4|3 inside 2|4|30.
        if (s.changed) {
            EXPECT_TRUE(now.split(QLatin1Char(';')).contains(QString::fromLatin1(s.changed)))
                << now.toStdString();
        }
    }
    // The request and region of the deleted order are gone from the totals.
    EXPECT_FALSE(test::rowsOf(conn, kept).contains(QLatin1String("00000009")));
    // Counted again from the rows, as a migration and a bulk load do, the totals are the same.
    const QString before = test::rowsOf(conn, kept);
    // Emptying the table first means that only rows made by the fill can match. The totals with
    // three zeros need not come back, since the query hides them on both sides.
    execDirect(conn, QStringLiteral("DELETE FROM TOTPEDCOLREG"));
    execDirect(conn, store::orderTotalsFillSql());
    EXPECT_EQ(test::rowsOf(conn, kept), before);
}

// The body the HTTP front sends is the call reply the codec writes, for a method that writes its
// result into the body and for one that gives a value, and an error is the error body.
TEST_P(RowWriterTest, TheReplyBodyIsTheEncodedCallReply)
{
    InProcessServer server(fixture->store());
    Dispatcher &d = server.dispatcher();
    // Both ways of calling below use this one token, so a failed login would make them agree on a
    // refusal and prove nothing. Hence the ASSERT.
    const LoginReply login = d.login(QStringLiteral("OP1"), QStringLiteral("senha-op1"));
    ASSERT_TRUE(login.ok);
    // The flag is true for the arguments that OrderArgs in rules_test.cpp wraps in VarRef, and
    // false for the dates and the two product bounds.
    const auto text = [](const char *s) { return WireArg{Variant(QString::fromUtf8(s)), true}; };
    const WireArg all = text("T");
    const auto date = [](int y, int m, int dd) {
        return WireArg{Variant(DateTime::fromDate(y, m, dd)), false};
    };
    const CallRequest list{QString::fromLatin1(ServerName),
                           QStringLiteral("GetPedColeta"),
                           {all, all, all, all, date(2026, 10, 1), date(2026, 12, 31), text("GN"),
                            text("_A_R_N_S"), all, all, all, WireArg{Variant(QString()), false},
                            WireArg{Variant(QString()), false}, text("_SA_SR_SN_NA_SA_NR_SR_NN_SN")}};
    // A copy with one argument changed: index 6 is the quotation filter, where X is not a known
    // value. The copy leaves list valid for the checks after the loop.
    CallRequest refused = list;
    refused.args[6] = text("X");
    const CallRequest value{QString::fromLatin1(ServerName),
                            QStringLiteral("GetParaSupri"),
                            {WireArg{Variant(QStringLiteral("0001")), false}}};
    // The cast gives the three pointers one type, which the braced list needs because refused is
    // not const. Comparing addresses tells the refused call from the good one in the trace, as
    // both name the same method.
    for (const CallRequest *r : {&list, static_cast<const CallRequest *>(&refused), &value}) {
        SCOPED_TRACE(r->method.toStdString() + (r == &refused ? " refused" : ""));
        // Each request is sent twice, once per path. The methods called only read, so both see the
        // same store and their replies can be compared byte by byte.
        const CallReply reply = d.call(login.token, *r);
        const EncodedReply body = d.callEncoded(login.token, *r);
        EXPECT_EQ(body.ok, reply.ok);
        EXPECT_EQ(body.errorCode, reply.errorCode);
        EXPECT_EQ(body.body.toByteArray().toStdString(), encodeCallReply(reply).toStdString());
    }
    // Equal replies could still be equal failures. The six packets and the more than three orders
    // show that the list really was produced.
    EXPECT_EQ(d.call(login.token, list).result.arraySize(), 6);
    EXPECT_GT(d.call(login.token, list).result[0].toPacket().rowCount(), 3);
}

// The last argument names the instances by engine. GoogleTest wants these suffixes distinct and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, RowWriterTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

TEST(ReplyBody, TheHeadGoesInFrontOfTheBodyWhateverItsLength)
{
    // The lengths kHeadRoom and kHeadRoom + 1 lie on the two sides of the limit: the first head
    // just fills the room kept in front of the body, the second no longer fits in it.
    for (const size_t headLength :
         {size_t(0), size_t(40), rdm::ReplyBody::kHeadRoom, rdm::ReplyBody::kHeadRoom + 1, size_t(5000)}) {
        SCOPED_TRACE(headLength);
        rdm::ReplyBody b;
        std::string body;
        // The pieces come to 13890 bytes in 3000 small appends, with a plain string built
        // alongside as the expected content.
        for (int i = 0; i < 3000; ++i) {
            const std::string piece = std::to_string(i) + ',';
            b.append(std::string_view(piece));
            body += piece;
        }
        const std::string head(headLength, 'H');
        b.prepend(std::string_view(head));
        // body and bodySize leave the head out even after prepend, while data and size take it in.
        EXPECT_EQ(std::string(b.body(), b.bodySize()), body);
        EXPECT_EQ(std::string(b.data(), b.size()), head + body);
    }
    rdm::ReplyBody empty;
    // With nothing appended the head still goes in, and size is then 4 while bodySize stays 0.
    empty.prepend("HEAD");
    EXPECT_EQ(std::string(empty.data(), empty.size()), "HEAD");
    EXPECT_EQ(empty.bodySize(), 0u);
}

// A body moved away leaves an empty one behind, written on apart from the moved one; the moved
// body keeps its bytes and its room for the head, and is written on where it ended.
TEST(ReplyBody, AMovedBodyTakesItsBytesAndLeavesAnEmptyOne)
{
    rdm::ReplyBody a;
    ValueWriter(a).value(Variant(QStringLiteral("primeiro")));
    const std::string first(a.body(), a.bodySize());
    rdm::ReplyBody b = std::move(a);
    EXPECT_EQ(a.bodySize(), 0u);
    // Writing to the moved-from body is part of what is tested: if the two still shared a buffer,
    // this text would turn up in b.
    a.append(std::string_view("outro"));
    ValueWriter(b).value(Variant(qint64(2)));
    EXPECT_EQ(std::string(a.body(), a.bodySize()), "outro");
    EXPECT_EQ(std::string(b.body(), b.bodySize()), first + R"({"type":"integer","value":2})");
    b.prepend("HEAD ");
    EXPECT_EQ(std::string(b.data(), b.size()), "HEAD " + first + R"({"type":"integer","value":2})");
    // The target is not empty here: a holds "outro", which has to give way to the bytes and the
    // head of b.
    a = std::move(b);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(std::string(a.data(), a.size()), "HEAD " + first + R"({"type":"integer","value":2})");
    // After reuse the head is gone as well as the body, so the next append starts from nothing.
    a.reuse();
    a.append(std::string_view("x"));
    EXPECT_EQ(std::string(a.data(), a.size()), "x");
}

// A body sent while it is written: pieces go at the first row end past the sink's size, each
// the very buffer that was written into (handed over, not copied), and they join with the rest
// to the body written whole.
TEST(ReplyBody, PiecesGoAtRowEndsAndJoinToTheWholeBody)
{
    struct Sink final : rdm::PieceSink
    {
        std::vector<rdm::ReplyBody> pieces;
        std::vector<const char *> buffers; // the bodies fresh() gave, in order
        void take(rdm::ReplyBody piece) override { pieces.push_back(std::move(piece)); }
        rdm::ReplyBody fresh() override
        {
            rdm::ReplyBody b;
            // The 4096 bytes are more than a piece reaches here (under 1300), so the buffer need
            // not grow and the address recorded on the next line stays valid for the comparison
            // below.
            b.reserve(4096);
            buffers.push_back(b.body());
            return b;
        }
        size_t pieceBytes() const override { return 1000; }
    };
    const auto write = [](rdm::ReplyBody &body, rdm::PieceSink *sink) {
        // This opening is appended before the sink is set, yet the first piece lies in the first
        // buffer the sink gave and the joined text starts with the opening. So the bytes written
        // so far have to be carried over into it.
        body.append(std::string_view("{\"result\":"));
        body.sendWhileWriting(sink);
        ValueWriter w(body);
        w.beginArray();
        w.beginPacket({textField("TEXTO", 0), integerField("NR")});
        for (int i = 0; i < 400; ++i) {
            w.beginRow();
            // The text runs from 0 to 89 letters plus the 5 UTF-8 bytes of "ção", so rows end at
            // varying distances from the 1000-byte mark and none comes near 300 bytes.
            w.textCell(std::string(size_t(i % 90), char('a' + i % 26)) + "ção", 0);
            w.cellSeparator(1);
            w.integerCell(i);
            w.endRow();
        }
        w.endPacket();
        w.value(Variant(QStringLiteral("fim")));
        w.endArray();
        // Sending stops before the tail is appended, so the tail stays in the body that the caller
        // keeps.
        body.sendWhileWriting(nullptr);
        body.append(std::string_view(",\"refs\":[]}"));
    };
    rdm::ReplyBody whole;
    write(whole, nullptr);
    EXPECT_EQ(whole.handedOver(), 0u);

    Sink sink;
    rdm::ReplyBody rest;
    write(rest, &sink);
    // The texts of the 400 rows alone come to 18800 bytes, which at under 1300 bytes a piece makes
    // well over ten. The next check guards the indexing into buffers: one buffer for each piece,
    // and one for the rest.
    ASSERT_GE(sink.pieces.size(), 10u);
    ASSERT_EQ(sink.buffers.size(), sink.pieces.size() + 1);
    std::string joined;
    for (size_t i = 0; i < sink.pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const rdm::ReplyBody &p = sink.pieces[i];
        EXPECT_EQ(p.body(), sink.buffers[i]);
        EXPECT_GE(p.bodySize(), 1000u);
        EXPECT_LT(p.bodySize(), 1000u + 300u); // one row past the size at most
        EXPECT_EQ(p.body()[p.bodySize() - 1], ']');
        joined.append(p.body(), p.bodySize());
    }
    EXPECT_EQ(rest.body(), sink.buffers.back());
    // handedOver counts the bytes already gone to the sink, so adding bodySize gives the length of
    // the whole body.
    EXPECT_EQ(rest.handedOver(), joined.size());
    joined.append(rest.body(), rest.bodySize());
    EXPECT_EQ(joined, whole.toByteArray().toStdString());
}

} // namespace
