// The window-free core of the control screen: loads through the real server methods on a real
// SQLite store with the demo data (in-process transport), and the calls it makes as a scripted
// server sees them. No window is built.
#include "core/listapedidos.h"
#include "core/nucleo.h"
#include "rdm/inprocesstransport.h"
#include "support/lojademo.h"
#include "support/pacotes.h"
#include "support/scriptedtransport.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

using Cli_sup03600::ChavePedido;
using Cli_sup03600::FiltroPedColeta;
using Cli_sup03600::NucleoCtrlPedColeta;

namespace {

// Reads from the current record, so the caller has to position the dataset first.
QString campo(const sup::ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// Runs the core against the server methods and a demo store in a temporary directory. The tests
// take their expected values from SQL on that same store, independently of the packets the core
// received.
class NucleoComServidor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The demo data is built around hoje, the same date semana uses, so the week filter has
        // orders to find.
        store = testes::lojaDemo(dir, hoje);
        servidor = std::make_unique<sup::rdm::InProcessServer>(*store);
        // The transport has to be set before login, which already needs a server to answer it.
        nucleo.netControlPedColInt.setTransport(servidor->transport());
        nucleo.netControlPedColInt.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
    }

    QString texto(const QString &sql)
    {
        QSqlQuery q(store->connection());
        // EXPECT is used because ASSERT cannot be used in a function that returns a value. After a
        // failure the function goes on and returns whatever the query holds.
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toString();
    }

    // Items of an order whose product lies in the range, optionally only those in negotiation.
    qint64 itensNoBanco(const ChavePedido &k, const QString &de, const QString &ate, bool soNegociacao)
    {
        QSqlQuery q(store->connection());
        // The range is tested on the product's CDARVPROD, hence the join, and BETWEEN includes
        // both ends. The optional negotiation condition adds no placeholder, so the six bindings
        // below fit either form.
        q.prepare(QStringLiteral(
                      "SELECT COUNT(*) FROM ITPEDCOLETA I JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO "
                      "WHERE I.CDFILIAL = ? AND I.NRPEDCOLETA = ? AND I.CDFORNECED = ? AND I.CDREGIAO = ? "
                      "AND P.CDARVPROD BETWEEN ? AND ?") +
                  (soNegociacao ? QStringLiteral(" AND I.IDITPEDPRIONEG = 'S'") : QString()));
        // The values must follow the order of the question marks: the four key columns, then the
        // lower and upper product bounds.
        for (const QString &v : {k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao, de, ate})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toLongLong();
    }

    // The week of the demo's reference date, every situation, every quotation state.
    FiltroPedColeta semana(const QString &produtoIni, const QString &produtoFin) const
    {
        // The situation flags keep their defaults, which the first test sees as all four codes,
        // "_A_R_N_S".
        FiltroPedColeta f;
        f.listaFornecedor = f.listaRegiao = f.listaComprador = f.listaOperador = QStringLiteral("T");
        // Qt numbers Monday as 1, so this steps back to the Monday of the week. For 1 December
        // 2026, a Tuesday, it adds 1 - 2 = -1 day and gives 30 November, and the range ends on
        // Sunday, 6 December.
        const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
        f.dataIni = sup::DateTime::fromQDate(segunda);
        f.dataFin = sup::DateTime::fromQDate(segunda.addDays(6));
        f.produtoIni = produtoIni;
        f.produtoFin = produtoFin;
        f.cotacao = Cli_sup03600::FiltroCotacao::Todos;
        return f;
    }

    const QDate hoje{2026, 12, 1};
    // Members are destroyed in reverse order, so the core goes first, then the server, then the
    // store it refers to, and the directory last. Keep the declarations in this order.
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::rdm::InProcessServer> servidor;
    NucleoCtrlPedColeta nucleo;
};

TEST_F(NucleoComServidor, OsItensDeCadaPedidoVemComOFiltroQueProduziuALista)
{
    // Half of the product tree, so that the range really cuts the items.
    const QString primeiro = texto(QStringLiteral("SELECT MIN(CDARVPROD) FROM PRODUTO"));
    // The offset is an integer half of the product count. With 10 products it skips 5, and the
    // sixth code in order becomes the inclusive upper bound.
    const QString meio = texto(QStringLiteral("SELECT CDARVPROD FROM PRODUTO ORDER BY CDARVPROD LIMIT 1 "
                                              "OFFSET (SELECT COUNT(*) / 2 FROM PRODUTO)"));
    nucleo.carregaPedidos(semana(primeiro, meio));
    // This refers to the core's own dataset, so the loop after the second load reads the new list
    // through the same name.
    sup::ClientDataSet &lista = *nucleo.cdsPedColeta;
    ASSERT_GE(lista.recordCount(), 2) << "the demo has orders in the week of its reference date";
    EXPECT_EQ(nucleo.sSituacoes, QStringLiteral("_A_R_N_S"));
    EXPECT_EQ(nucleo.sGerados, QStringLiteral("GN"));
    EXPECT_EQ(nucleo.filtroCarga().produtoFin, meio);

    // The filter fields change after the load (only the items in negotiation, another range):
    // every order of this list still shows the items the load's filter selects.
    nucleo.sSituacoes = QStringLiteral("_S");
    // Counts items that are not in negotiation. If there were none, the load's filter and the
    // changed field would select the same rows, and the comparisons below could not tell them
    // apart.
    qint64 cortados = 0;
    for (lista.first(); !lista.eof(); lista.next()) {
        const ChavePedido k = Cli_sup03600::chaveAtual(lista);
        nucleo.carregaItens(k);
        // The last argument is false because the list was loaded with all four situations, so the
        // expected count must not depend on IDITPEDPRIONEG.
        const qint64 esperados = itensNoBanco(k, primeiro, meio, false);
        EXPECT_EQ(nucleo.cdsItemPedCol->recordCount(), esperados) << k.nrPedColeta.toStdString();
        for (nucleo.cdsItemPedCol->first(); !nucleo.cdsItemPedCol->eof(); nucleo.cdsItemPedCol->next())
            cortados += campo(*nucleo.cdsItemPedCol, "IDITPEDPRIONEG") != QLatin1String("S");
    }
    EXPECT_GT(cortados, 0) << "the live situations would have left these items out";
    // The cache holds one entry for each order visited.
    EXPECT_EQ(nucleo.vCacheItens.count(), lista.recordCount());

    // A new load takes the new filter.
    nucleo.limpaLista();
    // The cache has to go with the list. Otherwise an order present in both loads could still show
    // the items fetched under the earlier filter.
    EXPECT_TRUE(nucleo.vCacheItens.isNull());
    FiltroPedColeta soNegociacao = semana(QString(), QString());
    // The flags follow the order A, R, N, S, so setting only the fourth gives "_S".
    soNegociacao.situacao = {false, false, false, true};
    nucleo.carregaPedidos(soNegociacao);
    EXPECT_EQ(nucleo.codigosCarga().sSituacoes, QStringLiteral("_S"));
    for (lista.first(); !lista.eof(); lista.next()) {
        nucleo.carregaItens(Cli_sup03600::chaveAtual(lista));
        for (nucleo.cdsItemPedCol->first(); !nucleo.cdsItemPedCol->eof(); nucleo.cdsItemPedCol->next())
            EXPECT_EQ(campo(*nucleo.cdsItemPedCol, "IDITPEDPRIONEG"), QStringLiteral("S"));
    }
}

TEST_F(NucleoComServidor, OsTotaisDoPedidoSaoOsDaCarga)
{
    nucleo.carregaPedidos(semana(QString(), QString()));
    ASSERT_FALSE(nucleo.cdsPedColeta->isEmpty());
    const ChavePedido k = Cli_sup03600::chaveAtual(*nucleo.cdsPedColeta);
    QSqlQuery q(store->connection());
    // The count goes by NRPEDIDOCOL and not NRPEDCOLETA, with no condition on region, supplier or
    // product. An item with a null price falls into the ELSE branch and counts as not priced.
    q.prepare(
        QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN VRITEMPEDCOL > 0 THEN 1 ELSE 0 END) FROM ITPEDCOLETA "
                       "WHERE CDFILIAL = ? AND NRPEDIDOCOL = ?"));
    q.addBindValue(k.cdFilial);
    q.addBindValue(k.nrPedidoCol);
    ASSERT_TRUE(q.exec() && q.next());
    const QString pedido = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    // The text around the pair makes the match exact. The leading ": " keeps 3/4 from matching
    // inside 13/4, and the trailing blank excludes the region's pair, which ends the text.
    EXPECT_TRUE(nucleo.textoTotais(k).contains(QStringLiteral(": ") + pedido + QLatin1Char(' ')))
        << nucleo.textoTotais(k).toStdString() << " / " << pedido.toStdString();
}

// Here the server is a script: a test queues each answer before the call that uses it, then
// inspects the recorded calls and their arguments.
class NucleoComRoteiro : public testing::Test
{
protected:
    void SetUp() override
    {
        // Failures reported by the transport become test failures, so a departure from the script
        // does not pass unnoticed.
        transporte->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        nucleo.netControlPedColInt.setTransport(transporte);
    }
    // An answer still queued at the end means that an expected call was never made.
    void TearDown() override { EXPECT_EQ(transporte->pendingAnswers(), 0); }

    // The temporary dataset only supplies the field definitions. The parameter is a plain function
    // pointer taking just a dataset, so definers with a second parameter go through the wrappers
    // below.
    static sup::DataPacket pacote(void (*define)(sup::ClientDataSet &), const QList<sup::VariantList> &linhas,
                                  const QStringList &colunas)
    {
        sup::ClientDataSet ds;
        define(ds);
        return testes::pacote(ds.fieldDefs(), colunas, linhas);
    }
    static void definePedidos(sup::ClientDataSet &ds)
    {
        Cli_sup03600::defineCdsPedColeta(ds, [](const QString &) { return QString(); });
    }
    static void defineItens(sup::ClientDataSet &ds) { Cli_sup03600::defineCdsItemPedCol(ds, QString()); }
    // Builds the six-part answer to GetPedColeta. Position matters: the orders come first, the
    // quotations last, and the four packets between them have no fields.
    static sup::VariantList seis(const QList<sup::VariantList> &pedidos)
    {
        const sup::DataPacket vazio;
        return {sup::Variant(pacote(definePedidos, pedidos,
                                    {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "NRPEDIDOCOL"})),
                sup::Variant(vazio),
                sup::Variant(vazio),
                sup::Variant(vazio),
                sup::Variant(vazio),
                sup::Variant(pacote(Cli_sup03600::defineCdsCotacao, {}, {}))};
    }
    // vez counts from 0 and only among calls to this method, since n++ is evaluated only when the
    // name matches. If there is no such call, the test fails and an empty list is returned, so
    // check the size or use value() before reading an argument.
    QList<sup::Variant> argumentos(const QString &metodo, int vez) const
    {
        int n = 0;
        for (const auto &c : transporte->calls()) {
            if (c.method == metodo && n++ == vez)
                return c.args;
        }
        ADD_FAILURE() << "no call " << vez << " of " << metodo.toStdString();
        return {};
    }

    std::shared_ptr<sup::ScriptedTransport> transporte = std::make_shared<sup::ScriptedTransport>();
    NucleoCtrlPedColeta nucleo;
};

TEST_F(NucleoComRoteiro, GetItemPedColLevaOsProdutosESituacoesDaCargaEmQualquerMomento)
{
    FiltroPedColeta f;
    f.listaFornecedor = f.listaRegiao = f.listaComprador = f.listaOperador = QStringLiteral("T");
    f.dataIni = sup::DateTime::fromDate(2026, 12, 6);
    f.dataFin = sup::DateTime::fromDate(2026, 12, 12);
    f.produtoIni = QStringLiteral("01.001.0001");
    f.produtoFin = QStringLiteral("02.999.9999");
    // The first and third flags give the codes "_A_N" expected as the last argument below.
    f.situacao = {true, false, true, false};
    transporte->expect(QStringLiteral("GetPedColeta"),
                       seis({{"0001", "10", "F1", "R1", "P1"}, {"0001", "11", "F2", "R1", "P1"}}));
    nucleo.carregaPedidos(f);

    // What the panel holds now is not what produced the list.
    nucleo.sSituacoes = QStringLiteral("_S");
    nucleo.sListaFornecedor = QStringLiteral("_F9_");
    // Only two answers are queued for the three loads below. The third load repeats the first key
    // and has to come from the cache, as the script has no answer left for it.
    for (int i = 0; i < 2; ++i)
        transporte->expect(QStringLiteral("GetItemPedCol"), pacote(defineItens, {}, {}));
    const ChavePedido primeiro{"0001", "10", "F1", "R1", "P1"}, segundo{"0001", "11", "F2", "R1", "P1"};
    nucleo.carregaItens(primeiro);
    nucleo.carregaItens(segundo);
    nucleo.carregaItens(primeiro); // from the cache: no call

    for (int vez = 0; vez < 2; ++vez) {
        const ChavePedido &k = vez == 0 ? primeiro : segundo;
        const QList<sup::Variant> a = argumentos(QStringLiteral("GetItemPedCol"), vez);
        // The size is asserted first because the loop below indexes the list directly.
        ASSERT_EQ(a.size(), 8);
        // The arguments are the five key parts, the two product bounds and the situation codes.
        // The last one must be the load's "_A_N" and not the "_S" assigned afterwards.
        const QStringList esperados{k.cdFilial,    k.nrPedColeta, k.cdForneced, k.cdRegiao,
                                    k.nrPedidoCol, f.produtoIni,  f.produtoFin, QStringLiteral("_A_N")};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(a[i].toString(), esperados[i]) << "argument " << i;
    }
}

TEST_F(NucleoComRoteiro, UmaRecusaDoServidorDeixaAListaEOFiltroDaCargaComoEstavam)
{
    FiltroPedColeta f;
    f.listaFornecedor = f.listaRegiao = f.listaComprador = f.listaOperador = QStringLiteral("T");
    f.produtoIni = QStringLiteral("01");
    transporte->expect(QStringLiteral("GetPedColeta"), seis({{"0001", "10", "F1", "R1", "P1"}}));
    nucleo.carregaPedidos(f);
    ASSERT_EQ(nucleo.cdsPedColeta->recordCount(), 1);

    // The second filter differs only in produtoIni, so "01" or "09" tells which of the two the
    // core kept.
    FiltroPedColeta outro = f;
    outro.produtoIni = QStringLiteral("09");
    transporte->expectError(QStringLiteral("GetPedColeta"), QStringLiteral("Período inválido."));
    // A try block is used instead of EXPECT_THROW because the server's message has to be checked
    // as well.
    try {
        nucleo.carregaPedidos(outro);
        ADD_FAILURE() << "the refusal did not raise";
    } catch (const sup::ServerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Período inválido."));
    }
    // A refused load must change nothing: the earlier order is still listed and the earlier filter
    // still describes it. The core may replace either one only after the server has accepted the
    // request.
    EXPECT_EQ(nucleo.cdsPedColeta->recordCount(), 1);
    EXPECT_EQ(campo(*nucleo.cdsPedColeta, "NRPEDCOLETA"), QStringLiteral("10"));
    EXPECT_EQ(nucleo.filtroCarga().produtoIni, QStringLiteral("01"));

    // The refused order's items: the server's text, and no packet kept for it.
    transporte->expectError(QStringLiteral("GetItemPedCol"), QStringLiteral("Pedido inexistente."));
    EXPECT_THROW(nucleo.carregaItens({"0001", "10", "F1", "R1", "P1"}), sup::ServerError);
    // The failed request still leaves an entry for the order, but without a packet. The number of
    // entries therefore does not tell how many orders have items loaded.
    ASSERT_EQ(nucleo.vCacheItens.count(), 1);
    EXPECT_FALSE(nucleo.vCacheItens.entrada(0).itens.isPacket());
    // Argument 5 is the lower product bound. It is still "01", so the refused load's "09" did not
    // reach later item requests.
    EXPECT_EQ(argumentos(QStringLiteral("GetItemPedCol"), 0).value(5).toString(), QStringLiteral("01"));
}

} // namespace
