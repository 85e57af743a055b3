// The marketplace update from the main screen as a buyer runs it: sup036-server as a process
// with its marketplace address on the simulator (scripts/marketplace-sim.py), both on loopback
// and both stopped by their process ids. The marked order comes back updated in the store and
// in the list; with the simulator stopped the screen gives its error and nothing changes.
#include "../telahttp.h"
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/dbgrid.h"
#include "framework/kavrel.h"
#include "framework/promptscript.h"
#include "net/httptransport.h"
#include "package/sup036.h"
#include "support/lojademo.h"
#include "support/marketplacesim.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

// Texts in failure messages as text, not bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The base class brings the store, the session and the screen; this class adds the two child
// processes. The server learns the simulator's address from its command line, so the simulator
// must have its port before the server starts, and the screen opens last, once a session exists.
class TelaMercadum : public telahttp::TelaPrincipalHttp
{
protected:
    TelaMercadum() : TelaPrincipalHttp(QDate(2026, 12, 1)) {}

    // An ASSERT inside a helper returns from that helper alone, so the calls that can fail are
    // wrapped in ASSERT_NO_FATAL_FAILURE; without it SetUp would go on with no store or no screen.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreLoja());
        const int portaSimulador = simulador.port();
        ASSERT_GT(portaSimulador, 0);

        // Port 0 leaves the choice of port to the run, so the number is not known here and has to
        // be read from what the server prints.
        processo.start(QStringLiteral(SUP_SERVER_EXE),
                       {QStringLiteral("--sqlite"), dir.filePath(QStringLiteral("demo.db")),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--marketplace-url"),
                        QStringLiteral("http://127.0.0.1:%1").arg(portaSimulador),
                        QStringLiteral("--marketplace-timeout"), QStringLiteral("2")});
        const QRegularExpression re(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)"));
        QString saida;
        int porta = 0;
        processo.setReadChannel(QProcess::StandardError);
        // At most 100 waits of 200 ms, about 20 seconds for a silent server, and the loop ends
        // early if the process dies. The output is accumulated because one read can end before the
        // address is complete.
        for (int i = 0; i < 100 && porta == 0 && processo.state() != QProcess::NotRunning; ++i) {
            processo.waitForReadyRead(200);
            saida += QString::fromUtf8(processo.readAllStandardError());
            const auto m = re.match(saida);
            if (m.hasMatch())
                porta = m.captured(1).toInt();
        }
        // With no address found the port is still 0, and the text gathered so far becomes the
        // failure message.
        ASSERT_GT(porta, 0) << saida.toStdString();

        entra(porta, [](sup::KavrelSession &k) { k.productPicture = QStringLiteral("99.999.9999;1;_"); });
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
    }
    void paraServidores() override
    {
        // The server goes first, since it is the one that calls the simulator. The test stops the
        // simulator itself halfway, so the stop below can be the second one.
        sup::test::stopChild(processo);
        simulador.stop();
    }

    // The object maps an auction code to the answer for that auction.
    void escreveLeiloes(const QJsonObject &o) { simulador.write(QJsonDocument(o).toJson()); }
    QString campo(const char *nome) const
    {
        // Reads the row the list's cursor is on, so the result changes whenever the list moves or
        // is loaded again.
        return tela->cdsPedColeta->fieldByName(QString::fromLatin1(nome)).asString();
    }
    QStringList linhas(const QString &sql, const QVariantList &v)
    {
        // Each row comes back as one string with its columns joined by '|', such as "S|2026-11-21
        // 16:30".
        return testes::linhas(store->connection(), sql, v);
    }
    // The week's list; the first accepted order without a quotation, marked with a double click.
    int marcaUmAceito()
    {
        carregaValidade(segunda, segunda.addDays(6));
        sup::ClientDataSet *ds = tela->cdsPedColeta;
        int linha = -1;
        // next() still runs after the row is found, so the cursor is then one past it. The double
        // click below brings it back, and the mark is read from the right row.
        for (ds->first(); !ds->eof() && linha < 0; ds->next()) {
            if (campo("IDSITUPEDCOLETA") != QLatin1String("NA"))
                continue;
            const QStringList cot =
                linhas(QStringLiteral("SELECT 1 FROM COTPEDCOLETA WHERE CDFILIAL = ? AND "
                                      "NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                       {campo("CDFILIAL"), campo("NRPEDCOLETA"), campo("CDFORNECED"), campo("CDREGIAO")});
            // recNo() counts from one and grid rows from zero: record 3 is row 2.
            if (cot.isEmpty())
                linha = ds->recNo() - 1;
        }
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and -1 tells the caller to stop.
        EXPECT_GE(linha, 0) << "the demo week has an accepted order without a quotation";
        if (linha < 0)
            return -1;
        marcaComDuploClique(linha);
        EXPECT_EQ(campo("IDMARCADO"), QStringLiteral("S"));
        return linha;
    }

    // Starts with an empty object, so it holds no auction until the test writes one.
    sup::test::MarketplaceSim simulador = sup::test::MarketplaceSim::fromJson("{}");
    QProcess processo; // sup036-server with the simulator as its marketplace
};

TEST_F(TelaMercadum, AtualizaOPedidoMarcadoPeloSimuladorEFalhaComEleParado)
{
    ASSERT_GE(marcaUmAceito(), 0);
    // The key is copied now because campo() follows the cursor and a successful update loads the
    // list again.
    const QString filial = campo("CDFILIAL"), numero = campo("NRPEDCOLETA"), forn = campo("CDFORNECED"),
                  regiao = campo("CDREGIAO"), leilao = campo("CDLEILAO");
    ASSERT_FALSE(leilao.isEmpty());
    const QVariantList chave{filial, numero, forn, regiao};
    const QString onde =
        QStringLiteral(" WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?");
    // Sorted by product and brand, as are the later queries, so that position i means the same
    // item in each list.
    const QStringList itens = linhas(QStringLiteral("SELECT CDPRODUTO, CDMARCA FROM ITPEDCOLETA") + onde +
                                         QStringLiteral(" ORDER BY 1, 2"),
                                     chave);
    ASSERT_FALSE(itens.isEmpty());

    // The marketplace's answer: new prices and quantities for every item, a new expiry.
    QJsonArray respostaItens;
    QStringList esperado;
    for (int i = 0; i < itens.size(); ++i) {
        const QStringList pm = itens.at(i).split(QLatin1Char('|'));
        // The first item gets 10.25 and 40, the second 11.25 and 41, so an answer written to the
        // wrong item shows up.
        const double preco = 10.25 + i;
        const int disponivel = 40 + i;
        respostaItens.append(QJsonObject{{QStringLiteral("produto"), pm.at(0)},
                                         {QStringLiteral("marca"), pm.at(1)},
                                         {QStringLiteral("preco"), preco},
                                         {QStringLiteral("disponivel"), disponivel}});
        esperado << itens.at(i) + QStringLiteral("|%1|%2").arg(preco).arg(disponivel);
    }
    escreveLeiloes(
        QJsonObject{{leilao, QJsonObject{{QStringLiteral("situacao"), QStringLiteral("NA")},
                                         {QStringLiteral("expira"), QStringLiteral("2026-11-21T16:30:00")},
                                         {QStringLiteral("itens"), respostaItens}}}});
    // If the store already held these values, the comparison after the click would pass without
    // any update.
    ASSERT_NE(
        linhas(QStringLiteral("SELECT CDPRODUTO, CDMARCA, VRITEMPEDCOL, QTDISPPRODMARC FROM ITPEDCOLETA") +
                   onde + QStringLiteral(" ORDER BY 1, 2"),
               chave),
        esperado)
        << "the answer changes the order";

    // The dialogs come up while the click is being handled, so their answers must be queued before
    // it.
    sup::PromptScript script;
    script.yes(QStringLiteral("Deseja atualizar os pedidos de coleta correspondentes?"))
        .expectInformation(QStringLiteral("Os dados foram atualizados com sucesso."));
    QTest::mouseClick(tela->sbtAtualizaMercadum, Qt::LeftButton);
    EXPECT_TRUE(script.done());

    EXPECT_EQ(
        linhas(QStringLiteral("SELECT CDPRODUTO, CDMARCA, VRITEMPEDCOL, QTDISPPRODMARC FROM ITPEDCOLETA") +
                   onde + QStringLiteral(" ORDER BY 1, 2"),
               chave),
        esperado);
    // REPLACE and SUBSTR bring the stored time to one form, to the minute: "2026-11-21T16:30:00"
    // becomes "2026-11-21 16:30".
    EXPECT_EQ(
        linhas(QStringLiteral("SELECT IDSITUENVPEDMCD, SUBSTR(REPLACE(DTEXPIRAPEDCOL, 'T', ' '), 1, 16) "
                              "FROM PEDCOLETA") +
                   onde,
               chave),
        QStringList{QStringLiteral("S|2026-11-21 16:30")});
    // The list was read again and shows the order as sent to the marketplace, unmarked.
    ASSERT_TRUE(tela->cdsPedColeta->locate(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDFORNECED;CDREGIAO"),
                                           sup::VariantList{filial, numero, forn, regiao}));
    EXPECT_EQ(campo("IDSITUENVPEDMCD"), QStringLiteral("S"));
    EXPECT_NE(campo("IDMARCADO"), QStringLiteral("S"));

    // The simulator stopped: the screen's error, within the server's timeout, nothing written.
    simulador.stop();
    // The first update left 'S' in the store. Putting 'N' back gives the failed update a value it
    // must leave alone; otherwise a wrong write of 'S' would go unnoticed.
    QSqlQuery q(store->connection());
    q.prepare(QStringLiteral("UPDATE PEDCOLETA SET IDSITUENVPEDMCD = 'N'") + onde);
    for (const QVariant &v : chave)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());
    ASSERT_GE(marcaUmAceito(), 0);
    // The search must land on the same order again, since the store is checked by the key copied
    // in the first half.
    ASSERT_EQ(campo("NRPEDCOLETA") + campo("CDFORNECED"), numero + forn);
    script.yes(QStringLiteral("Deseja atualizar os pedidos de coleta correspondentes?"))
        .expectError(QStringLiteral("Ocorreram erros ao atualizar os pedidos selecionados."));
    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(tela->sbtAtualizaMercadum, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(linhas(QStringLiteral("SELECT IDSITUENVPEDMCD FROM PEDCOLETA") + onde, chave),
              QStringList{QStringLiteral("N")});
    EXPECT_EQ(campo("IDMARCADO"), QStringLiteral("S")) << "the list is not read again after an error";
}

} // namespace
