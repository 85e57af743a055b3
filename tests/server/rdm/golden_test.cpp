// The order list's answers on the small demo store, byte for byte as the HTTP front sends them,
// against the files in golden/: any change in how the rows are read, encoded or written shows
// here. The demo data are deterministic (seed and reference date fixed).
//
// To write the files again after a deliberate change of an answer: SUP_UPDATE_GOLDEN=1.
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

using namespace sup;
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

class GoldenAnswers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_store =
            store::Store::open(store::StoreSettings::from(s_dir->filePath(QStringLiteral("demo.sqlite")), {}))
                .release();
        store::DemoOptions o;
        o.demoPassword = QStringLiteral("demo-pw");
        o.today = QDate(2026, 12, 18);
        store::generateDemo(*s_store, o);
    }
    static void TearDownTestSuite()
    {
        delete s_store;
        delete s_dir;
    }

    void SetUp() override
    {
        m_server = std::make_unique<test::LiveServer>(*s_store, test::LiveServer::Options{});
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

    static QTemporaryDir *s_dir;
    static store::Store *s_store;
    std::unique_ptr<test::LiveServer> m_server;
    std::unique_ptr<RawHttp> m_http;
    std::string m_auth;
};

QTemporaryDir *GoldenAnswers::s_dir = nullptr;
store::Store *GoldenAnswers::s_store = nullptr;

WireArg ref(const QString &s)
{
    return {Variant(s), true};
}
WireArg val(const Variant &v)
{
    return {v, false};
}

struct ListCase
{
    const char *name;
    const char *suppliers, *allSuppliers, *regions, *allRegions;
    QDate ini, fin;
    const char *quoted, *letters, *buyers, *allBuyers, *operators, *prodIni, *prodFin, *codes;
};

QList<WireArg> listArgs(const ListCase &c)
{
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    return {ref(s(c.suppliers)),
            ref(s(c.allSuppliers)),
            ref(s(c.regions)),
            ref(s(c.allRegions)),
            val(DateTime::fromQDate(c.ini)),
            val(DateTime::fromQDate(c.fin)),
            ref(s(c.quoted)),
            ref(s(c.letters)),
            ref(s(c.buyers)),
            ref(s(c.allBuyers)),
            ref(s(c.operators)),
            val(s(c.prodIni)),
            val(s(c.prodFin)),
            ref(s(c.codes))};
}

const char *kAllCodes = "_SA_SR_SN_NA_SA_NR_SR_NN_SN";

TEST_F(GoldenAnswers, GetPedColetaAsStored)
{
    // The whole list; one region; one region with only quoted orders; one situation; a product
    // range; a period with no order.
    const ListCase cases[] = {
        {"getpedcoleta_all",
         "T",
         "T",
         "T",
         "T",
         {2026, 11, 1},
         {2027, 1, 31},
         "GN",
         "_A_R_N_S",
         "T",
         "T",
         "T",
         "",
         "",
         kAllCodes},
        {"getpedcoleta_region",
         "T",
         "T",
         "_002_",
         "F",
         {2026, 11, 1},
         {2027, 1, 31},
         "GN",
         "_A_R_N_S",
         "T",
         "T",
         "T",
         "",
         "",
         kAllCodes},
        {"getpedcoleta_region_quoted",
         "T",
         "T",
         "_001_003_",
         "F",
         {2026, 11, 1},
         {2027, 1, 31},
         "G",
         "_A_R_N_S",
         "T",
         "T",
         "T",
         "",
         "",
         kAllCodes},
        {"getpedcoleta_situation",
         "T",
         "T",
         "T",
         "T",
         {2026, 11, 1},
         {2027, 1, 31},
         "GN",
         "_A_",
         "T",
         "T",
         "T",
         "",
         "",
         "_NA_SA_"},
        {"getpedcoleta_products",
         "T",
         "T",
         "T",
         "T",
         {2026, 11, 1},
         {2027, 1, 31},
         "N",
         "_A_R_N_S",
         "T",
         "T",
         "T",
         "01.001.0001",
         "02.999.9999",
         kAllCodes},
        {"getpedcoleta_empty",
         "T",
         "T",
         "T",
         "T",
         {1990, 1, 1},
         {1990, 1, 31},
         "GN",
         "_A_R_N_S",
         "T",
         "T",
         "T",
         "",
         "",
         kAllCodes},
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

TEST_F(GoldenAnswers, GetItemPedColAsStored)
{
    const ListCase all{"",  "T", "T", "T", "T", {2026, 11, 1}, {2027, 1, 31}, "GN", "_A_R_N_S",
                       "T", "T", "T", "",  "",  kAllCodes};
    const DataPacket orders =
        decodeCallReply(QByteArray::fromStdString(call(QStringLiteral("GetPedColeta"), listArgs(all))))
            .result[0]
            .toPacket();
    ASSERT_GT(orders.rowCount(), 50);
    // The first, a middle and the last order of the list; every item, negotiation only, a product range.
    struct ItemCase
    {
        const char *name;
        int row;
        const char *prodIni, *prodFin, *letters;
    };
    const int n = orders.rowCount();
    const ItemCase cases[] = {
        {"getitempedcol_first", 0, "", "", "_A_R_N_S"},
        {"getitempedcol_middle", n / 2, "", "", "_A_R_N_S"},
        {"getitempedcol_last", n - 1, "", "", "_A_R_N_S"},
        {"getitempedcol_negotiation", n / 3, "", "", "_S_"},
        {"getitempedcol_products", n / 4, "01.001.0001", "01.999.9999", "_A_R_N_S"},
    };
    for (const ItemCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto &row = orders.rows.at(c.row);
        // CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL
        const QList<WireArg> args{ref(row.at(0).toString()),           ref(row.at(2).toString()),
                                  ref(row.at(5).toString()),           ref(row.at(6).toString()),
                                  ref(row.at(13).toString()),          val(QString::fromLatin1(c.prodIni)),
                                  val(QString::fromLatin1(c.prodFin)), ref(QString::fromLatin1(c.letters))};
        expectGolden(QString::fromLatin1(c.name), call(QStringLiteral("GetItemPedCol"), args));
    }
}

} // namespace
