// The order list's answers on the small demo store (SQLite and PostgreSQL), byte for byte as the
// HTTP front sends them, against the files in golden/: any change in how the rows are read, encoded or
// written shows here. The demo data are deterministic (seed and reference date fixed).
//
// To write the files again after a deliberate change of an answer: SUP_UPDATE_GOLDEN=1.
#include "fixture.h"
#include "liveserver.h"

#include "core/packet.h"
#include "store/demo.h"
#include "support/rawhttp.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

using namespace sup;
using sup::test::Engine;
using sup::test::RawHttp;

namespace {

QString goldenPath(const QString &name)
{
    return QStringLiteral(SUP_GOLDEN_DIR "/") + name + QStringLiteral(".json");
}

// Compares body with the stored file (or writes it when asked to).
void expectGolden(const QString &name, const std::string &body)
{
    const QByteArray got = QByteArray::fromStdString(body);
    QFile f(goldenPath(name));
    if (qEnvironmentVariableIsSet("SUP_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(got);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << f.fileName().toStdString();
    const QByteArray want = f.readAll();
    if (got == want)
        return;
    qsizetype at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    ADD_FAILURE() << name.toStdString() << ": " << got.size() << " bytes against " << want.size()
                  << " in the golden file, first difference at byte " << at << ":\n  got  "
                  << got.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "\n  want "
                  << want.mid(std::max<qsizetype>(0, at - 40), 120).toStdString();
}

// The demo store of each engine, made once for the suite.
struct DemoStore
{
    QTemporaryDir dir;
    std::unique_ptr<test::PgDatabase> pg;
    std::unique_ptr<store::Store> store;
    std::string skip;
};

class GoldenAnswers : public ::testing::TestWithParam<Engine>
{
protected:
    static DemoStore &demo(Engine e)
    {
        auto &d = s_stores[e];
        if (d)
            return *d;
        d = std::make_unique<DemoStore>();
        store::StoreSettings settings;
        if (e == Engine::SQLite) {
            settings = store::StoreSettings::from(d->dir.filePath(QStringLiteral("demo.sqlite")), {});
        } else {
            if (qEnvironmentVariableIsEmpty("SUP_BINARY_DIR"))
                qputenv("SUP_BINARY_DIR", SUP_TEST_BINARY_DIR);
            d->pg = std::make_unique<test::PgDatabase>("golden");
            if (!d->pg->ok()) {
                d->skip = d->pg->skipReason();
                return *d;
            }
            settings = store::StoreSettings::from({}, QString::fromStdString(d->pg->connInfo()));
        }
        d->store = store::Store::open(settings);
        store::DemoOptions o;
        o.demoPassword = QStringLiteral("demo-pw");
        o.today = QDate(2026, 12, 18);
        store::generateDemo(*d->store, o);
        return *d;
    }
    // Closed before the thread's connections go.
    static void TearDownTestSuite() { s_stores.clear(); }

    void SetUp() override
    {
        DemoStore &d = demo(GetParam());
        if (!d.store)
            GTEST_SKIP() << d.skip;
        m_server = std::make_unique<test::LiveServer>(*d.store, test::LiveServer::Options{});
        m_http = std::make_unique<RawHttp>(m_server->port());
        const auto r = m_http->exchange(RawHttp::post("/login", R"({"operador":"DEMO","senha":"demo-pw"})"));
        ASSERT_EQ(r.status, 200) << r.body;
        m_auth = "Bearer " + QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                                 .object()
                                 .value(QStringLiteral("token"))
                                 .toString()
                                 .toStdString();
    }

    // The reply body of one call, as it came over the wire.
    std::string call(const QString &method, const QList<WireArg> &args)
    {
        const CallRequest req{QString::fromLatin1(rdm::ServerName), method, args};
        const auto r =
            m_http->exchange(RawHttp::post("/call", encodeCallRequest(req).toStdString(), m_auth), 30000);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }

    static std::map<Engine, std::unique_ptr<DemoStore>> s_stores;
    std::unique_ptr<test::LiveServer> m_server;
    std::unique_ptr<RawHttp> m_http;
    std::string m_auth;
};

std::map<Engine, std::unique_ptr<DemoStore>> GoldenAnswers::s_stores;

WireArg ref(const QString &s)
{
    return {Variant(s), true};
}
WireArg val(const Variant &v)
{
    return {v, false};
}

const char *kAllCodes = "_SA_SR_SN_NA_SA_NR_SR_NN_SN";

// The list's filters; suppliers, buyers and operators are always all.
struct ListCase
{
    const char *name = "";
    const char *regions = "T", *allRegions = "T";
    QDate ini{2026, 11, 1}, fin{2027, 1, 31};
    const char *quoted = "GN", *letters = "_A_R_N_S", *prodIni = "", *prodFin = "", *codes = kAllCodes;
};

QList<WireArg> listArgs(const ListCase &c)
{
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    const WireArg all = ref(QStringLiteral("T"));
    return {all,
            all,
            ref(s(c.regions)),
            ref(s(c.allRegions)),
            val(DateTime::fromQDate(c.ini)),
            val(DateTime::fromQDate(c.fin)),
            ref(s(c.quoted)),
            ref(s(c.letters)),
            all,
            all,
            all,
            val(s(c.prodIni)),
            val(s(c.prodFin)),
            ref(s(c.codes))};
}

TEST_P(GoldenAnswers, GetPedColetaAsStored)
{
    // The whole list; one region; two regions with only quoted orders; two situations; a product
    // range with unquoted orders only; a period with no order.
    const ListCase cases[] = {
        {.name = "getpedcoleta_all"},
        {.name = "getpedcoleta_region", .regions = "_002_", .allRegions = "F"},
        {.name = "getpedcoleta_region_quoted", .regions = "_001_003_", .allRegions = "F", .quoted = "G"},
        {.name = "getpedcoleta_situation", .letters = "_A_", .codes = "_NA_SA_"},
        {.name = "getpedcoleta_products", .quoted = "N", .prodIni = "01.001.0001", .prodFin = "02.999.9999"},
        {.name = "getpedcoleta_empty", .ini = {1990, 1, 1}, .fin = {1990, 1, 31}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = call(QStringLiteral("GetPedColeta"), listArgs(c));
        if (std::string(c.name) == "getpedcoleta_all") {
            ASSERT_GT(decodeCallReply(QByteArray::fromStdString(body)).result[0].toPacket().rowCount(), 50);
        }
        expectGolden(QString::fromLatin1(c.name), body);
    }
}

TEST_P(GoldenAnswers, GetItemPedColAsStored)
{
    const ListCase all;
    const DataPacket orders =
        decodeCallReply(QByteArray::fromStdString(call(QStringLiteral("GetPedColeta"), listArgs(all))))
            .result[0]
            .toPacket();
    ASSERT_GT(orders.rowCount(), 50);
    // The first, a middle and the last order of the list with every item; an order with items in
    // negotiation, negotiation only; an order with items in and out of a product range.
    struct ItemCase
    {
        const char *name;
        int row;
        const char *prodIni, *prodFin, *letters;
    };
    const int n = orders.rowCount();
    // By its number: where an order is in the list moves when demo data are added.
    const auto rowOf = [&orders](const char *nrPedColeta) {
        for (int r = 0; r < orders.rowCount(); ++r)
            if (orders.rows.at(r).at(2).toString() == QLatin1String(nrPedColeta))
                return r;
        return -1;
    };
    const ItemCase cases[] = {
        {"getitempedcol_first", 0, "", "", "_A_R_N_S"},
        {"getitempedcol_middle", n / 2, "", "", "_A_R_N_S"},
        {"getitempedcol_last", n - 1, "", "", "_A_R_N_S"},
        {"getitempedcol_negotiation", rowOf("00000249"), "", "", "_S_"},
        {"getitempedcol_products", rowOf("00000196"), "01.001.0001", "01.999.9999", "_A_R_N_S"},
    };
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.row, 0);
        const auto &row = orders.rows.at(c.row);
        // CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL
        const QList<WireArg> args{ref(row.at(0).toString()),           ref(row.at(2).toString()),
                                  ref(row.at(5).toString()),           ref(row.at(6).toString()),
                                  ref(row.at(13).toString()),          val(QString::fromLatin1(c.prodIni)),
                                  val(QString::fromLatin1(c.prodFin)), ref(QString::fromLatin1(c.letters))};
        expectGolden(QString::fromLatin1(c.name), call(QStringLiteral("GetItemPedCol"), args));
    }
}

// The same answers from a PostgreSQL store with the same demo data.
INSTANTIATE_TEST_SUITE_P(Engines, GoldenAnswers, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto &info) { return std::string(test::engineName(info.param)); });

} // namespace
