// The main screen against the real server methods and a real SQLite store with the demo data,
// through the in-process transport: what the list and the totals show is what the store holds.
#include "control/Cli_sup03600.h"
#include "core/mensagens.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"
#include "package/sup036.h"
#include "rdm/inprocesstransport.h"
#include "support/lojademo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// Drives the order screen against an in-process server over a demo SQLite store, then checks what
// it shows against SQL run directly on that store. The fixture prepares store, server, session and
// connection hook before a form exists, and takes them down again afterwards. In between, the test
// opens the form, types a period and a product range, and moves the focus to make the screen load.
// Orders are compared as sets of joined keys, so the order of the rows does not matter.
struct Chave
{
    QString filial, numero, fornecedor, regiao, pedido;
    // pedido stays out of the key: the quotation and item queries do not select it, and their keys
    // must match those built from PEDCOLETA.
    QString texto() const
    {
        return filial + QLatin1Char('|') + numero + QLatin1Char('|') + fornecedor + QLatin1Char('|') + regiao;
    }
};

class TelaComServidor : public testing::Test
{
protected:
    void SetUp() override
    {
        SupModuleInitialize();
        ASSERT_TRUE(dir.isValid());
        store = testes::lojaDemo(dir, hoje);
        servidor = std::make_unique<sup::rdm::InProcessServer>(*store);
        sup::dtmDBGeral()->setDatabase(&store->database());

        // Kept so that TearDown can put it back; the copy changed below keeps every field that is
        // not set here.
        sessaoAnterior = sup::session();
        sup::KavrelSession k = sessaoAnterior;
        k.operador = QStringLiteral("DEMO");
        k.filiProc = QStringLiteral("0001");
        k.productPicture = QStringLiteral("99.999.9999;1;_"); // the demo's product tree codes
        sup::setSession(k);

        auto t = servidor->transport();
        // The hook belongs to the class, not to one form, so it is set before abre creates the
        // form. It holds its own copy of the transport handle.
        TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
            net.setTransport(t);
            net.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
        });
    }
    // The form goes first, deferred deletes included, while the server and store it talks to still
    // exist. The server goes before the store it was built on.
    void TearDown() override
    {
        delete tela;
        sup::flushDeferredDeletes();
        TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        sup::setSession(sessaoAnterior);
        servidor.reset();
        store.reset();
        SupModuleFinalize();
    }

    // Waits for an active window because the test works through focus changes, which an inactive
    // window does not deliver.
    void abre()
    {
        tela = sup::createForm<TfrmCtrlPedColeta>();
        tela->show();
        QApplication::setActiveWindow(tela);
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    }

    // The query must select branch, order number, supplier and region in that order. Repeated rows
    // collapse: an order with three items gives one key.
    QSet<QString> chaves(const QString &sql)
    {
        QSet<QString> r;
        QSqlQuery c(store->connection());
        EXPECT_TRUE(c.exec(sql)) << sql.toStdString();
        while (c.next())
            r.insert(Chave{
                c.value(0).toString(),
                c.value(1).toString(),
                c.value(2).toString(),
                c.value(3).toString(),
                {}}.texto());
        return r;
    }

    QString texto(const QString &sql)
    {
        QSqlQuery q(store->connection());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toString();
    }

    // The orders of the store whose validity overlaps the period, that have no quotation and
    // hold an item: what the screen's default filters and a range of every product ask for.
    QList<Chave> pedidosSemCotacao(const QDate &ini, const QDate &fin)
    {
        const QSet<QString> cotados =
            chaves(QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO FROM COLEPRECO"));
        const QSet<QString> comItens =
            chaves(QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO FROM ITPEDCOLETA"));
        QList<Chave> r;
        QSqlQuery q(store->connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                                          "DTINIVALPEDCOL, DTFINVALPEDCOL FROM PEDCOLETA")));
        while (q.next()) {
            const Chave k{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString()};
            const QDate de = q.value(5).toDateTime().date(), ate = q.value(6).toDateTime().date();
            // The overlap includes both ends: for 30 November to 6 December, an order valid until
            // 30 November counts and one starting on 7 December does not.
            if (de <= fin && ate >= ini && !cotados.contains(k.texto()) && comItens.contains(k.texto()))
                r.append(k);
        }
        return r;
    }

    // Values bind by position, so valores must follow the order of the question marks in where.
    // COUNT gives a row even when nothing matches, so next() must succeed.
    qint64 contaItens(const QString &where, const QVariantList &valores)
    {
        QSqlQuery q(store->connection());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE ") + where);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec());
        EXPECT_TRUE(q.next());
        return q.value(0).toLongLong();
    }

    const QDate hoje{2026, 12, 1};
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::rdm::InProcessServer> servidor;
    sup::KavrelSession sessaoAnterior;
    sup::PromptScript script;
    // Null until abre runs, so deleting it in TearDown is harmless if the form was never created.
    TfrmCtrlPedColeta *tela = nullptr;
};

TEST_F(TelaComServidor, SairDoPainelCarregaOsPedidosDoPeriodoComSeusTotais)
{
    abre();
    // Monday of the reference week: 1 December 2026 is a Tuesday, day 2, so 1 - 2 steps back to 30
    // November, and six days more give Sunday 6 December.
    const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
    const QDate ini = segunda, fin = segunda.addDays(6);
    const QList<Chave> esperados = pedidosSemCotacao(ini, fin);
    // Without this, an empty list would match an empty expectation and prove nothing.
    ASSERT_FALSE(esperados.isEmpty()) << "the demo has orders in the week of its reference date";

    tela->depDataIni->SetDate(sup::DateTime::fromQDate(ini));
    tela->depDataFin->SetDate(sup::DateTime::fromQDate(fin));
    // Every product, typed as a buyer types the codes.
    const QString primeiro = texto(QStringLiteral("SELECT MIN(CDARVPROD) FROM PRODUTO"));
    const QString ultimo = texto(QStringLiteral("SELECT MAX(CDARVPROD) FROM PRODUTO"));
    for (auto [edit, codigo] :
         {std::pair{tela->medCdProdIni, primeiro}, std::pair{tela->medCdProdFin, ultimo}}) {
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_Home);
        // The mask supplies the dots, so only the digits are typed: 01.002.0003 goes in as
        // 010020003 and must read back with its dots.
        QTest::keyClicks(edit, QString(codigo).remove(QLatin1Char('.')));
        EXPECT_EQ(edit->text(), codigo);
    }
    // Takes the focus off the second code field, so both codes have been left before their names
    // are checked.
    tela->chbAceito->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(tela->edtNmProdIni->text().isEmpty());
    EXPECT_FALSE(tela->edtNmProdFin->text().isEmpty());
    // Leaving the panel for the grid triggers the load. The datasets are read right after, with no
    // wait, so it must finish within this call.
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);

    sup::ClientDataSet *l = tela->cdsPedColeta;
    QSet<QString> listados;
    for (int r = 0; r < l->recordCount(); ++r)
        listados.insert(Chave{
            l->valueAt(r, l->fieldByName(QStringLiteral("CDFILIAL")).index()).toString(),
            l->valueAt(r, l->fieldByName(QStringLiteral("NRPEDCOLETA")).index()).toString(),
            l->valueAt(r, l->fieldByName(QStringLiteral("CDFORNECED")).index()).toString(),
            l->valueAt(r, l->fieldByName(QStringLiteral("CDREGIAO")).index()).toString(),
            {}}.texto());
    QSet<QString> noBanco;
    for (const Chave &k : esperados)
        noBanco.insert(k.texto());
    EXPECT_EQ(listados, noBanco);

    // The current order is the first; its items and the totals of its request.
    ASSERT_EQ(l->recNo(), 1);
    const QString filial = l->fieldByName(QStringLiteral("CDFILIAL")).asString();
    const QString pedido = l->fieldByName(QStringLiteral("NRPEDIDOCOL")).asString();
    const QString regiao = l->fieldByName(QStringLiteral("CDREGIAO")).asString();
    const QString numero = l->fieldByName(QStringLiteral("NRPEDCOLETA")).asString();
    const QString fornecedor = l->fieldByName(QStringLiteral("CDFORNECED")).asString();
    EXPECT_EQ(
        tela->cdsItemPedCol->recordCount(),
        contaItens(QStringLiteral("CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                   {filial, numero, fornecedor, regiao}));
    // Counts the whole request in this branch, across suppliers and regions; the item count above
    // covers one order only.
    const qint64 c = contaItens(QStringLiteral("CDFILIAL = ? AND NRPEDIDOCOL = ?"), {filial, pedido});
    // Items with a null or zero price fall out of this count.
    const qint64 d =
        contaItens(QStringLiteral("CDFILIAL = ? AND NRPEDIDOCOL = ? AND VRITEMPEDCOL > 0"), {filial, pedido});
    const qint64 a = contaItens(QStringLiteral("CDFILIAL = ? AND NRPEDIDOCOL = ? AND CDREGIAO = ?"),
                                {filial, pedido, regiao});
    const qint64 b =
        contaItens(QStringLiteral("CDFILIAL = ? AND NRPEDIDOCOL = ? AND CDREGIAO = ? AND VRITEMPEDCOL > 0"),
                   {filial, pedido, regiao});
    // The label puts the request before the region: with 12 items, 5 priced, and 6 in the region,
    // 2 priced, it reads 12/5 and then 6/2.
    EXPECT_EQ(tela->lblQtdeTot->text(),
              QStringLiteral("Total/Total Preço Inf.: %1/%2 Total Região/Preço Inf. Região.: %3/%4")
                  .arg(c)
                  .arg(d)
                  .arg(a)
                  .arg(b));
    EXPECT_TRUE(tela->btnGeraCot->isEnabled());
    EXPECT_TRUE(tela->btnEqualizacaoForn->isEnabled());
}

} // namespace
