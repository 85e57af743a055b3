// The equalization's confirmation and the price-change notice to the suppliers. First the notice's
// rules and run without a window, with senders that record what they are given; then the screen
// as a buyer uses it: prices changed in the analysis as the price dialog leaves them, the confirm
// button clicked, the questions answered, the changes saved by the server over the real HTTP
// transport into the demo store, and the messages received by a real SMTP server on loopback,
// sent by the screen itself (the branch's SMTP) or through msmtp (simple mail).
#include "telahttp.h"

#include "core/avisoalteracao.h"
#include "core/format.h"
#include "core/mensagens.h"
#include "framework/dbgrid.h"
#include "operations/Cli_sup03603.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>
#include <stdexcept>

using Cli_sup03600::TfrmCtrlPedColeta;
using Cli_sup03601::TfrmEqualizacaoForn;

namespace {

// Looks a message text up by its key, ignoring case, and gives a null string when the key is
// unknown. The tests hand this function itself to the notice as its source of texts, so the run
// and the body builder read the same table that the assertions then compare with literals.
QString texto(const QString &chave)
{
    for (const auto &[k, t] : Cli_sup03601::mensagensConfirmacao())
        if (k.compare(chave, Qt::CaseInsensitive) == 0)
            return t;
    return QString();
}

// The one CRLF inside makes this text two lines of the body, which is why the later checks rejoin
// the first two lines before comparing. The run of blanks at the end is part of the text and is
// compared too.
const QString kMensagem = QStringLiteral(
    "Sr. Fornecedor,\r\n   segue abaixo os pedidos de Coleta e respectivos itens que sofreram alterações de "
    "preços após as negociações realizadas:                                      ");
const QString kAssunto = QStringLiteral("Pedido de Coleta - Confirmação de Alteração de Preços");

// --- Rules ----------------------------------------------------------------------------------------

TEST(AvisoAlteracaoRegras, CorpoComAsLinhasExatas)
{
    // The composite keys are not laid out alike. Region and supplier are code then name, while the
    // product is name, then product and brand codes joined by ¥¥, then brand name: ARROZ, P1¥¥M1,
    // TIO JOAO. Only the names reach the message.
    const Cli_sup03601::ItemAviso item = Cli_sup03601::separaItemAviso(
        QStringLiteral("001¤¤NORTE"), QStringLiteral("10¤¤ALFA"), QStringLiteral("ARROZ¤¤P1¥¥M1¤¤TIO JOAO"));
    EXPECT_EQ(item.cdForneced, QStringLiteral("10"));
    EXPECT_EQ(item.nmForneced, QStringLiteral("ALFA"));
    EXPECT_EQ(item.cdRegiao, QStringLiteral("001"));
    EXPECT_EQ(item.nmProduto, QStringLiteral("ARROZ"));
    EXPECT_EQ(item.nmMarca, QStringLiteral("TIO JOAO"));
    // Prices are written with a decimal comma, no thousands separator and no padding zeros: 12
    // stays "12", and 1234567.5 becomes "1234567,5".
    struct
    {
        double antes, depois;
        const char *precos;
    } casos[] = {{10.5, 9.25, "10,5/9,25"}, {12, 11, "12/11"}, {0.125, 1234567.5, "0,125/1234567,5"}};
    for (const auto &c : casos) {
        const QString corpo = Cli_sup03601::corpoAvisoAlteracao(
            texto, QStringLiteral("L0000123"), QStringLiteral("10/11/2026"), item, c.antes, c.depois);
        EXPECT_EQ(corpo, kMensagem +
                             QStringLiteral("\r\nNúmero:  L0000123\r\nData do Pedido:  10/11/2026\r\n"
                                            "Produto: teste ARROZ-TIO JOAO Preço Antes/Preço Depois: ") +
                             QString::fromUtf8(c.precos));
    }
    EXPECT_EQ(texto(QStringLiteral("Assunto")), kAssunto);
    // The failure texts are the main screen's.
    for (const char *k : {"1", "2", "14", "21", "Email_NCad", "SMTP_NCad", "Email_Forn_NCad"})
        EXPECT_EQ(texto(QString::fromLatin1(k)), Cli_sup03600::textoMensagem(QString::fromLatin1(k))) << k;
}

// A server without a colon gets port 25. With a colon the port is what follows it, so
// "smtp.filial.test:" gives an empty number and port 0, not 25. The copies become a
// comma-separated list, and a comma already there is kept.
TEST(AvisoAlteracaoRegras, ServidorSmtpECopias)
{
    const struct
    {
        const char *servidor, *host;
        int porta;
    } servidores[] = {
        {"smtp.filial.test", "smtp.filial.test", 25},
        {"smtp.filial.test:587", "smtp.filial.test", 587},
        {"127.0.0.1:2525", "127.0.0.1", 2525},
        {"smtp.filial.test:", "smtp.filial.test", 0},
    };
    for (const auto &s : servidores) {
        const Cli_sup03601::ServidorSmtp r =
            Cli_sup03601::separaServidorSmtp(QString::fromLatin1(s.servidor));
        EXPECT_EQ(r.host, QString::fromLatin1(s.host)) << s.servidor;
        EXPECT_EQ(r.porta, s.porta) << s.servidor;
    }
    EXPECT_EQ(Cli_sup03601::copiaSmtp(QStringLiteral("c@x.test;d@x.test,e@x.test")),
              QStringLiteral("c@x.test,d@x.test,e@x.test"));
}

// cdsFornEmail as the server sends it, the main screen's list with the orders, and senders that
// record every message.
class AvisoAlteracaoRun : public testing::Test
{
protected:
    // One changed item as a test writes it. An empty para stands for an order without an address
    // of its own, which sends the run to the supplier's.
    struct Linha
    {
        const char *regiao, *fornecedor, *produto, *nrPedColeta;
        double antes, depois;
        const char *copias, *para;
    };
    // Builds the surroundings of a run: the list of orders, the two failure lists and senders that
    // only record. A changed item names its order by NRPEDCOLETA, but messages and records show
    // NRPEDGRID, so the two numbers differ on purpose: 0000000051 is shown as L0000051.
    void SetUp() override
    {
        Cli_sup03600::defineCdsPedColeta(pedidos, Cli_sup03600::textoMensagem);
        pedidos.createDataSet();
        const struct
        {
            const char *nr, *regiao, *forn, *grid;
            QDate data;
        } lista[] = {{"0000000051", "001", "10", "L0000051", {2026, 11, 9}},
                     {"0000000052", "001", "20", "L0000052", {2026, 11, 10}},
                     {"0000000053", "002", "30", "L0000053", {2026, 11, 11}}};
        for (const auto &p : lista) {
            pedidos.append();
            pedidos.fieldByName("CDFILIAL").setAsString(QStringLiteral("0003"));
            pedidos.fieldByName("NRPEDCOLETA").setAsString(QString::fromLatin1(p.nr));
            pedidos.fieldByName("CDREGIAO").setAsString(QString::fromLatin1(p.regiao));
            pedidos.fieldByName("CDFORNECED").setAsString(QString::fromLatin1(p.forn));
            pedidos.fieldByName("NRPEDGRID").setAsString(QString::fromLatin1(p.grid));
            pedidos.fieldByName("DTPEDCOLETA").setValue(sup::Variant(sup::DateTime::fromQDate(p.data)));
            pedidos.post();
        }
        // The two failure lists have different grains. erroForn is what the user is shown, one row
        // per supplier, and erroEnvio keeps one row per message that did not go out, with its
        // subject, address and body.
        Cli_sup03600::defineCdsErroEmailForn(erroForn);
        Cli_sup03600::defineCdsErroEnvioEmail(erroEnvio);
        envio.dsEmailOper = QStringLiteral("comprador@central.test");
        envio.dsEmailFili = QStringLiteral("filial@central.test");
        envio.cdSenhaEmailF = QStringLiteral("sb1:cifrada");
        envio.dsSmtpEmailF = QStringLiteral("smtp.central.test:587");
        // Notes every supplier asked for, in order, so a test can check how often the run looks
        // one up. Only supplier 20 has addresses here; 10 and 30 get an empty record, so an item
        // of theirs depends on its order's own address.
        envio.fornecedor = [this](const QString &cd) {
            consultados << cd;
            if (cd == QLatin1String("20"))
                return Cli_sup03601::FornecedorAviso{QStringLiteral("cotacao@beta.test"),
                                                     QStringLiteral("v@beta.test;g@beta.test")};
            return Cli_sup03601::FornecedorAviso{};
        };
        // The message is recorded before the refusal is raised, so smtp counts attempts and not
        // successes. The exception's text is not what the user reads: the run puts its own text in
        // the failure list.
        envio.enviaSmtp = [this](const Cli_sup03601::MensagemSmtp &m) {
            smtp << m;
            if (m.destinatario.startsWith(QLatin1String("recusado")))
                throw std::runtime_error("550");
        };
        // Simple mail can fail in two ways, and both are scripted by the address: a nonzero return
        // code (14 for "recusado") or an exception (for "levanta"). Zero means sent. As with SMTP,
        // the attempt is recorded first.
        envio.enviaSimples = [this](const QString &assunto, const QString &corpo, const QString &para,
                                    const QString &copias) -> unsigned {
            simples << QStringList{assunto, corpo, para, copias};
            if (para.contains(QLatin1String("levanta")))
                throw std::runtime_error("MAPI");
            return para.contains(QLatin1String("recusado")) ? 14u : 0u;
        };
    }
    void carrega(const QList<Linha> &linhas)
    {
        // The rows go through a dataset of their own and reach fornEmail as a data packet, the way
        // the server's answer would, so the loading function is exercised too.
        sup::ClientDataSet ds;
        Cli_sup03601::defineCdsFornEmail(ds);
        ds.createDataSet();
        for (const Linha &l : linhas) {
            ds.append();
            // The composite keys hold ¤ and ¥, which take two bytes each in the UTF-8 source, so
            // they must be read with fromUtf8. The plain codes and addresses are ASCII, where
            // fromLatin1 gives the same result.
            ds.fieldByName("COCREGIAO").setAsString(QString::fromUtf8(l.regiao));
            ds.fieldByName("CDFILIAL").setAsString(QStringLiteral("0003"));
            ds.fieldByName("NRPEDCOLETA").setAsString(QString::fromLatin1(l.nrPedColeta));
            ds.fieldByName("COCFORNECED").setAsString(QString::fromUtf8(l.fornecedor));
            ds.fieldByName("COCPRODUTO").setAsString(QString::fromUtf8(l.produto));
            ds.fieldByName("PRECOANTES").setAsFloat(l.antes);
            ds.fieldByName("PRECODEPOIS").setAsFloat(l.depois);
            ds.fieldByName("DSMAILPEDCOLCOP").setAsString(QString::fromLatin1(l.copias));
            ds.fieldByName("DSEMAILPEDCOLFO").setAsString(QString::fromLatin1(l.para));
            ds.post();
        }
        Cli_sup03601::carregaFornEmail(fornEmail, ds.data());
    }
    // Gives an empty string when the run went through, even if some messages failed, and otherwise
    // the text that ended it before any sending. Failures of single messages are found in erroForn
    // and erroEnvio.
    QString roda()
    {
        return Cli_sup03601::confirEmailAlteracao(fornEmail, pedidos, erroForn, erroEnvio, envio, texto);
    }
    // Lists the failures as supplier|error in dataset order. The walk leaves the cursor past the
    // last row, so a test that reads a field afterwards must move back with first().
    QStringList falhas()
    {
        QStringList v;
        for (erroForn.first(); !erroForn.eof(); erroForn.next())
            v << erroForn.fieldByName("COCFORNECED").asString() + QLatin1Char('|') +
                     erroForn.fieldByName("ERRO").asString();
        return v;
    }
    // Lists the outbox rows without the body, as branch|order|supplier|type|subject|address. An
    // item with no address at all leaves the last part empty, so its row ends in a bar. The cursor
    // is left at the end, as in falhas().
    QStringList registros()
    {
        QStringList v;
        for (erroEnvio.first(); !erroEnvio.eof(); erroEnvio.next()) {
            QStringList c;
            for (const char *f : {"CDFILIAL", "NRPEDIDOCOL", "CDFORNECED", "IDTIPOEMAILPCOL",
                                  "DSASSUNTOPEDCOL", "DSEMAILPEDCOL"})
                c << erroEnvio.fieldByName(QString::fromLatin1(f)).asString();
            v << c.join(QLatin1Char('|'));
        }
        return v;
    }

    // Three items of ALFA's order (listed out of supplier order), BETA's order without addresses
    // of its own, GAMA with no address anywhere.
    const QList<Linha> tres = {
        {"001¤¤NORTE", "10¤¤ALFA", "ARROZ¤¤P1¥¥M1¤¤TIO", "0000000051", 11, 10.5, "c@alfa.test;d@alfa.test",
         "pedido@alfa.test"},
        {"001¤¤NORTE", "20¤¤BETA", "ARROZ¤¤P1¥¥M1¤¤TIO", "0000000052", 12, 11, "", ""},
        {"001¤¤NORTE", "10¤¤ALFA", "FEIJAO¤¤P2¥¥M2¤¤KI", "0000000051", 5, 4.75, "c@alfa.test;d@alfa.test",
         "pedido@alfa.test"},
        {"002¤¤SUL", "30¤¤GAMA", "UVA¤¤P3¥¥M3¤¤VIN", "0000000053", 8, 7, "", ""},
        {"001¤¤NORTE", "10¤¤ALFA", "UVA¤¤P3¥¥M3¤¤VIN", "0000000051", 9, 8.5, "c@alfa.test;d@alfa.test",
         "pedido@alfa.test"},
    };

    // fornEmail is the input that carrega() fills, pedidos supplies the number and date for each
    // message, and the two error lists are output. Their layouts are set in SetUp.
    sup::ClientDataSet fornEmail, pedidos, erroForn, erroEnvio;
    // Its functions capture the fixture and write into the three lists below.
    Cli_sup03601::EnvioAlteracao envio;
    QStringList consultados;
    QList<Cli_sup03601::MensagemSmtp> smtp;
    QList<QStringList> simples;
};

// Five rows give four messages, grouped by supplier: ALFA's three, which stand at rows 1, 3 and 5
// of the input, then BETA's. ALFA's order has its own addresses, and BETA's falls back on the
// supplier record.
TEST_F(AvisoAlteracaoRun, SmtpUmaMensagemPorItemComServidorContaEEnderecos)
{
    envio.smtp = true;
    carrega(tres);
    EXPECT_EQ(roda(), QString());
    // Stops the test on a wrong count, because the loop below uses the message's index in a table
    // of four expected rows.
    ASSERT_EQ(smtp.size(), 4) << "GAMA has no address";
    EXPECT_TRUE(simples.isEmpty());
    const struct
    {
        const char *para, *copias, *produto;
        const char *numero, *data;
    } esperado[] = {
        {"pedido@alfa.test", "c@alfa.test,d@alfa.test", "ARROZ-TIO Preço Antes/Preço Depois: 11/10,5",
         "L0000051", "09/11/2026"},
        {"pedido@alfa.test", "c@alfa.test,d@alfa.test", "FEIJAO-KI Preço Antes/Preço Depois: 5/4,75",
         "L0000051", "09/11/2026"},
        {"pedido@alfa.test", "c@alfa.test,d@alfa.test", "UVA-VIN Preço Antes/Preço Depois: 9/8,5", "L0000051",
         "09/11/2026"},
        {"cotacao@beta.test", "v@beta.test,g@beta.test", "ARROZ-TIO Preço Antes/Preço Depois: 12/11",
         "L0000052", "10/11/2026"},
    };
    for (int i = 0; i < smtp.size(); ++i) {
        const Cli_sup03601::MensagemSmtp &m = smtp[i];
        SCOPED_TRACE(i);
        // Host and port come out of the single setting "smtp.central.test:587". The account that
        // logs in is the branch's address, while the sender shown is the operator's.
        EXPECT_EQ(m.host, QStringLiteral("smtp.central.test"));
        EXPECT_EQ(m.porta, 587);
        EXPECT_EQ(m.usuario, QStringLiteral("filial@central.test"));
        EXPECT_EQ(m.senhaCifrada, QStringLiteral("sb1:cifrada"));
        EXPECT_EQ(m.remetente, QStringLiteral("comprador@central.test"));
        EXPECT_EQ(m.destinatario, QString::fromLatin1(esperado[i].para));
        EXPECT_EQ(m.copias, QString::fromLatin1(esperado[i].copias));
        EXPECT_EQ(m.assunto, kAssunto);
        const QStringList linhas = m.corpo.split(QStringLiteral("\r\n"));
        // Five lines: two from the fixed text, then number, date and product. The check also
        // guards the indexes used just below.
        ASSERT_EQ(linhas.size(), 5) << m.corpo.toStdString();
        EXPECT_EQ(linhas.mid(0, 2).join(QStringLiteral("\r\n")), kMensagem);
        EXPECT_EQ(linhas[2], QStringLiteral("Número:  ") + QString::fromLatin1(esperado[i].numero));
        EXPECT_EQ(linhas[3], QStringLiteral("Data do Pedido:  ") + QString::fromLatin1(esperado[i].data));
        EXPECT_EQ(linhas[4], QStringLiteral("Produto: teste ") + QString::fromUtf8(esperado[i].produto));
    }
    // An item with no address, neither the order's nor the supplier's, does not end the run. It is
    // treated as a failed message: GAMA is listed for the user and also gets an outbox row, with
    // the address left empty.
    EXPECT_EQ(falhas(), QStringList{QStringLiteral("GAMA|E-mail não cadastrado para o fornecedor.")});
    EXPECT_EQ(registros(), QStringList{QStringLiteral("0003|L0000053|30|A|") + kAssunto + QLatin1Char('|')});
    // The supplier is read for every row, also when the order has its own addresses.
    EXPECT_EQ(consultados, (QStringList{"10", "10", "10", "20", "30"}));
}

// Leaves envio.smtp as it starts, so the test also relies on simple mail being the default. The
// four recipients are the same as with SMTP but written differently: "NAME<address>", with the
// copies still separated by semicolons.
TEST_F(AvisoAlteracaoRun, CorreioSimplesComNomeEPontoEVirgula)
{
    carrega(tres);
    EXPECT_EQ(roda(), QString());
    EXPECT_TRUE(smtp.isEmpty());
    ASSERT_EQ(simples.size(), 4);
    EXPECT_EQ(simples[0][0], kAssunto);
    EXPECT_EQ(simples[0][2], QStringLiteral("ALFA<pedido@alfa.test>"));
    EXPECT_EQ(simples[0][3], QStringLiteral("c@alfa.test;d@alfa.test"));
    // Index 2 is ALFA's third item, the last row of the input, which shows that the grouping by
    // supplier applies to this way of sending too.
    EXPECT_TRUE(simples[2][1].endsWith(QStringLiteral("UVA-VIN Preço Antes/Preço Depois: 9/8,5")));
    EXPECT_EQ(simples[3][2], QStringLiteral("BETA<cotacao@beta.test>"));
    EXPECT_EQ(simples[3][3], QStringLiteral("v@beta.test;g@beta.test"));
    EXPECT_EQ(falhas().size(), 1);
}

// Each case has two failing items of ALFA with a good one of BETA between them in the input, so a
// failure must not stop the messages that follow. The text listed depends on how the sending
// failed: an SMTP exception, a code, or a simple mail exception.
TEST_F(AvisoAlteracaoRun, FalhasDeEnvioRegistradasUmaVezPorFornecedor)
{
    const struct
    {
        const char *nome;
        bool smtp;
        const char *para;
        const char *erro;
    } casos[] = {
        {"SMTP refused", true, "recusado@alfa.test",
         "One or more unspecified errors occurred; no message was sent."},
        {"simple mail code", false, "recusado@alfa.test",
         "A recipient did not appear in the address list; no message was sent."},
        {"simple mail raises", false, "levanta@alfa.test",
         "The user canceled the process; no message was sent."},
        {"addresses separated with ';' both ways", false, "recusado@alfa.test;b@alfa.test",
         "A recipient did not appear in the address list; no message was sent."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        envio.smtp = c.smtp;
        // Only the recorded attempts are cleared by hand. The failure lists are left as the
        // previous case filled them, and the exact lists expected below hold only if the run
        // empties them itself.
        smtp.clear();
        simples.clear();
        // Two items of ALFA's order that fail and one of BETA that goes out.
        carrega({{"001¤¤NORTE", "10¤¤ALFA", "ARROZ¤¤P1¥¥M1¤¤TIO", "0000000051", 11, 10.5, "", c.para},
                 {"001¤¤NORTE", "20¤¤BETA", "ARROZ¤¤P1¥¥M1¤¤TIO", "0000000052", 12, 11, "", ""},
                 {"001¤¤NORTE", "10¤¤ALFA", "FEIJAO¤¤P2¥¥M2¤¤KI", "0000000051", 5, 4.75, "", c.para}});
        EXPECT_EQ(roda(), QString());
        // Three attempts, two refused and one accepted, since the senders record a message before
        // failing it.
        EXPECT_EQ(smtp.size() + simples.size(), 3);
        if (!c.smtp) {
            EXPECT_EQ(simples[0][2],
                      QStringLiteral("ALFA<") + QString::fromLatin1(c.para) + QLatin1Char('>'));
        }
        // Two failed items give one line for the supplier here but two rows in the outbox below,
        // because each message must be kept with its own body.
        EXPECT_EQ(falhas(), QStringList{QStringLiteral("ALFA|") + QString::fromLatin1(c.erro)});
        // The outbox keeps at most 50 characters of the address. The longest one in these cases
        // has 30, so none is cut here.
        const QString registro = QStringLiteral("0003|L0000051|10|A|") + kAssunto + QLatin1Char('|') +
                                 QString::fromLatin1(c.para).left(50);
        EXPECT_EQ(registros(), (QStringList{registro, registro}));
        // registros() left the cursor past the end. Back on the first row, the body kept is that
        // of ARROZ, so the outbox follows the order in which the items were tried.
        erroEnvio.first();
        EXPECT_TRUE(erroEnvio.fieldByName("DSMENSPEDCOL")
                        .asString()
                        .endsWith(QStringLiteral("ARROZ-TIO Preço Antes/Preço Depois: 11/10,5")));
    }
}

// The settings are checked before any message is built. A missing operator address ends both ways
// of sending, and blanks alone count as missing. A missing branch server ends only the SMTP way,
// as the last case shows.
TEST_F(AvisoAlteracaoRun, ConfiguracaoQueTerminaOAvisoAntesDeEnviar)
{
    const struct
    {
        const char *nome;
        bool smtp;
        const char *operador, *servidor;
        const char *fim; // null: it goes out
    } casos[] = {
        {"no operator address, SMTP", true, "", "smtp.central.test",
         "Não há e-mail cadastrado para o operador do sistema."},
        {"no operator address, simple mail", false, "  ", "",
         "Não há e-mail cadastrado para o operador do sistema."},
        {"no branch SMTP", true, "comprador@central.test", "",
         "Servidor de mensagens enviadas(SMTP) não cadastrado para a filial de processamento."},
        {"no branch SMTP is no matter for simple mail", false, "comprador@central.test", "", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A failure list of an earlier run is emptied first.
        erroForn.createDataSet();
        // A leftover row for the run to remove. It must be gone even in the cases that end early,
        // so the list is emptied before the settings are checked.
        erroForn.append();
        erroForn.fieldByName("COCFORNECED").setAsString(QStringLiteral("VELHO"));
        erroForn.post();
        smtp.clear();
        simples.clear();
        envio.smtp = c.smtp;
        envio.dsEmailOper = QString::fromLatin1(c.operador);
        envio.dsSmtpEmailF = QString::fromLatin1(c.servidor);
        // Only ALFA's first item, whose order has its own address, so a run that gets past the
        // settings sends exactly one message and fails none.
        carrega(tres.mid(0, 1));
        EXPECT_EQ(roda(), c.fim ? QString::fromUtf8(c.fim) : QString());
        EXPECT_EQ(smtp.size() + simples.size(), c.fim ? 0 : 1);
        EXPECT_TRUE(erroForn.isEmpty());
        EXPECT_TRUE(erroEnvio.isEmpty());
    }
    // Nothing changed: nothing to tell, nothing asked.
    fornEmail.close();
    // The operator's address is cleared as well, so an empty result here proves that the check for
    // changed items comes before the check of the settings. With the order reversed, this would
    // return the missing-address text.
    consultados.clear();
    envio.dsEmailOper.clear();
    EXPECT_EQ(roda(), QString());
    EXPECT_TRUE(consultados.isEmpty());
}

// --- The screen ---------------------------------------------------------------------------------

class ConfirmacaoHttp : public equalizacao::TelaHttpComCorreio
{
protected:
    // Two weeks of orders, every one marked.
    void SetUp() override
    {
        // A fatal assertion only returns from the function it is in. Without this wrapper a failed
        // base setup would go on to load orders on a screen that was never prepared.
        ASSERT_NO_FATAL_FAILURE(TelaHttpComCorreio::SetUp());
        ASSERT_NO_FATAL_FAILURE(carregaEMarca(1));
    }

    // An item of the analysis, by its row in cdsStringList.
    struct Item
    {
        // Each item carries two sets of keys: the composite ones find its rows in the screen's
        // datasets, and the plain codes below find the same item in the store's tables and in the
        // main screen's list.
        QString cocRegiao, cocForneced, cocProduto;
        QString cdFilial, nrPedColeta, cdRegiao, cdForneced, cdProduto, cdMarca;
        // The price before the change. It stays as read while the datasets move on, so the tests
        // can work out both sides of "Preço Antes/Preço Depois" from it.
        double preco = 0;
        QString nmForneced, nmProduto, nmMarca;
    };
    // Price rows of the analysis grouped by order: the first order with at least tres items, then
    // one item of another supplier's order.
    QList<Item> escolhe(TfrmEqualizacaoForn *f, int tres)
    {
        // Reads the rows by index, filters them, groups them by order and then picks. The result
        // has tres + 1 items: the first tres share one order, and the last belongs to another
        // supplier.
        sup::ClientDataSet &ds = *f->cdsStringList;
        QMap<QString, QList<Item>> porPedido;
        // QMap iterates by sorted key, so the order of first appearance is kept apart and decides
        // which orders are picked.
        QStringList ordem;
        const auto v = [&ds](int r, const char *c) {
            return ds.valueAt(r, ds.fieldByName(QString::fromLatin1(c)).index()).toString();
        };
        for (int r = 0; r < ds.recordCount(); ++r) {
            // The analysis also holds rows of other kinds and pseudo products, which are not items
            // of an order and have no price to negotiate.
            if (v(r, "TIPO") != Cli_sup03601::kTipoPreco || Cli_sup03601::ehPseudoProduto(v(r, "COCPRODUTO")))
                continue;
            Item i;
            i.cocRegiao = v(r, "COCREGIAO");
            i.cocForneced = v(r, "COCFORNECED");
            i.cocProduto = v(r, "COCPRODUTO");
            i.cdFilial = v(r, "CDFILIAL");
            i.nrPedColeta = v(r, "NRPEDCOLETA");
            i.cdRegiao = v(r, "CDREGITMAP");
            i.cdForneced = v(r, "CDFORNITMAP");
            i.cdProduto = v(r, "CDPRODITMAP");
            i.cdMarca = v(r, "CDMARCITMAP");
            i.preco = ds.valueAt(r, ds.fieldByName(QStringLiteral("PRECOUNIT")).index()).toDouble();
            // Items without a price are left out, since the tests work out the new price from the
            // old one.
            if (i.preco <= 0)
                continue;
            const Cli_sup03601::ItemAviso a =
                Cli_sup03601::separaItemAviso(i.cocRegiao, i.cocForneced, i.cocProduto);
            i.nmForneced = a.nmForneced;
            i.nmProduto = a.nmProduto;
            i.nmMarca = a.nmMarca;
            // Branch, number, supplier and region together identify an order, the same four
            // columns by which the store's PEDCOLETA is updated below.
            const QString chave = i.cdFilial + i.nrPedColeta + i.cdForneced + i.cdRegiao;
            if (!porPedido.contains(chave))
                ordem << chave;
            porPedido[chave] << i;
        }
        QList<Item> out;
        QString cheio;
        for (const QString &k : ordem)
            if (porPedido[k].size() >= tres) {
                cheio = k;
                out = porPedido[k].mid(0, tres);
                break;
            }
        // Looks for a supplier other than the chosen order's, because the notice falls back on
        // addresses by supplier. The test of cheio comes first: when no order was large enough,
        // out is empty and out.first() must not be called.
        for (const QString &k : ordem)
            if (!cheio.isEmpty() && porPedido[k].first().cdForneced != out.first().cdForneced) {
                out << porPedido[k].first();
                break;
            }
        // Only an EXPECT, as a function that returns a value cannot use ASSERT. Callers that index
        // the list therefore check its size themselves.
        EXPECT_EQ(out.size(), tres + 1) << "the demo analysis has no order with " << tres << " items";
        return out;
    }

    // The price change as the price dialog leaves it: the row's price, mark and justification in
    // cdsStringList, its current price in the cube's dataset.
    static void altera(TfrmEqualizacaoForn *f, const Item &i, double preco, const QString &justificativa)
    {
        // Region, supplier and product alone are not enough: the same item has rows of several
        // types, and only the price row may be changed.
        const sup::VariantList chave{i.cocRegiao, i.cocForneced, i.cocProduto, Cli_sup03601::kTipoPreco};
        const QString campos = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO");
        ASSERT_TRUE(f->cdsStringList->locate(campos, chave));
        f->cdsStringList->edit();
        f->cdsStringList->fieldByName("PRECOUNIT").setAsFloat(preco);
        f->cdsStringList->fieldByName("CONTA").setAsFloat(preco);
        f->cdsStringList->fieldByName("IDITEMPEDCOLALT").setAsString(QStringLiteral("S"));
        f->cdsStringList->fieldByName("DSJUSTITPEDCOL").setAsString(justificativa);
        f->cdsStringList->post();
        // The cube is switched off while its dataset is edited and on again afterwards, so that it
        // is rebuilt from the new price. BarraFerramenta then enables confirm and cancel according
        // to the pending changes.
        f->ActiveDecision(false);
        ASSERT_TRUE(f->cdsAltAnalise->locate(campos, chave));
        f->cdsAltAnalise->edit();
        f->cdsAltAnalise->fieldByName("CONTA").setAsFloat(preco);
        f->cdsAltAnalise->post();
        f->ActiveDecision(true);
        f->BarraFerramenta();
    }

    // Reads the price straight from the store, past the screen and its datasets, so a test can
    // tell a saved price from one that is only shown.
    double precoNaLoja(const Item &i)
    {
        return valor(QStringLiteral(
                         "SELECT VRITEMPEDCOL FROM ITPEDCOLETA WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                         "CDFORNECED = ? AND CDREGIAO = ? AND CDPRODUTO = ? AND CDMARCA = ?"),
                     {i.cdFilial, i.nrPedColeta, i.cdForneced, i.cdRegiao, i.cdProduto, i.cdMarca})
            .toDouble();
    }
    // A field of the item's order in the main screen's list.
    QString doPedido(const Item &i, const char *campo)
    {
        // The analysis does not carry everything the message shows, so number and date are read
        // from the main screen's list by the order's four keys.
        const int r = tela->cdsPedColeta->findRow(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDREGIAO;CDFORNECED"),
                                                  {i.cdFilial, i.nrPedColeta, i.cdRegiao, i.cdForneced});
        EXPECT_GE(r, 0);
        return tela->cdsPedColeta
            ->valueAt(r, tela->cdsPedColeta->fieldByName(QString::fromLatin1(campo)).index())
            .toString();
    }
    QString nrPedGrid(const Item &i) { return doPedido(i, "NRPEDGRID"); }

    // Opens the equalization (yes, brands, no subgroups) and runs the steps on the loaded screen.
    void abre(const std::function<void(TfrmEqualizacaoForn *)> &passos) { TelaHttp::abre(true, passos); }

    // Three items of one order and one of another supplier changed and confirmed with the notice;
    // the first order's addresses are its own, the other order's are its supplier's. The second
    // supplier's address is refused by the SMTP server when recusa is set.
    void confirmaEAvisa(bool smtp, bool recusa)
    {
        // These outlive the screen: they are filled while it is open and compared after it has
        // closed, with the messages and the outbox.
        QList<Item> itens;
        QStringList dialogo;
        QString rotulo;
        abre([&](TfrmEqualizacaoForn *f) {
            itens = escolhe(f, 3);
            ASSERT_EQ(itens.size(), 4);
            const Item &outro = itens.last();
            // This order's copies are separated by a semicolon and the supplier's, below, by a
            // comma. Both must arrive as separate copy recipients.
            executa(
                QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = 'pedido@alfa.test', DSMAILPEDCOLCOP = "
                               "'c1@alfa.test;c2@alfa.test' WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                               "CDFORNECED = ? AND CDREGIAO = ?"),
                {itens[0].cdFilial, itens[0].nrPedColeta, itens[0].cdForneced, itens[0].cdRegiao});
            // With its own addresses removed, this order can only be announced through the
            // supplier's record, which the next update fills in.
            executa(
                QStringLiteral("UPDATE PEDCOLETA SET DSEMAILPEDCOLFO = NULL, DSMAILPEDCOLCOP = NULL WHERE "
                               "CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?"),
                {outro.cdFilial, outro.nrPedColeta, outro.cdForneced, outro.cdRegiao});
            executa(QStringLiteral(
                        "UPDATE FORNECEDOR SET DSEMAILCOT = ?, DSMAILCOTCOP = 'v@beta.test,g@beta.test' "
                        "WHERE CDFORNECED = ?"),
                    {recusa ? QStringLiteral("recusado@beta.test") : QStringLiteral("cotacao@beta.test"),
                     outro.cdForneced});
            EXPECT_FALSE(f->sbtConfirmar->isEnabled());
            // Each item drops by a different amount, 0.25, 0.50, 0.75 and 1.00, so a message or a
            // saved row that took another item's price would be noticed.
            for (int n = 0; n < itens.size(); ++n)
                ASSERT_NO_FATAL_FAILURE(altera(f, itens[n], itens[n].preco - 0.25 * (n + 1),
                                               QStringLiteral("NEGOCIADO %1").arg(n + 1)));
            EXPECT_TRUE(f->sbtConfirmar->isEnabled());
            EXPECT_FALSE(f->sbtImprimir->isEnabled());
            // The answers are queued before the click, since the questions come up while the click
            // is still being handled.
            script.yes(
                QStringLiteral("Deseja enviar e-mail aos fornecedores informando-os sobre alterações de "
                               "preços?"));
            if (smtp)
                script.yes(QStringLiteral("Deseja utilizar SMTP da filial para enviar e-mail?"));
            else
                script.no(QStringLiteral("Deseja utilizar SMTP da filial para enviar e-mail?"));
            if (recusa)
                script.modal(QStringLiteral("frmErroEmailForn"), [&](QWidget *w) {
                    auto *d = qobject_cast<TfrmErroEmailForn *>(w);
                    ASSERT_NE(d, nullptr);
                    // The Return below goes to the application's focus widget, and there is none
                    // until the dialog's window is active.
                    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
                    // The label and rows are copied out here, because the dialog is closed by the
                    // key at the end of this handler and they are compared much later.
                    rotulo = d->lblErro->text();
                    QAbstractItemModel *m = d->dbgPadrao->model();
                    for (int r = 0; r < m->rowCount(); ++r)
                        dialogo << m->data(m->index(r, d->dbgPadrao->columnOf(QStringLiteral("COCFORNECED"))))
                                           .toString() +
                                       QLatin1Char('|') +
                                       m->data(m->index(r, d->dbgPadrao->columnOf(QStringLiteral("ERRO"))))
                                           .toString();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                });
            QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
            EXPECT_TRUE(script.done());
            // Read again from the server: the negotiated prices are the suppliers' prices now.
            EXPECT_FALSE(Cli_sup03601::boAtualiza);
            // A pending count of zero in both datasets, together with the prices below, shows that
            // the confirmed values are now the loaded ones and no longer changes on top of them.
            EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
            EXPECT_EQ(f->cdsStringList->changeCount(), 0);
            EXPECT_FALSE(f->sbtConfirmar->isEnabled());
            EXPECT_TRUE(f->sbtImprimir->isEnabled());
            for (int n = 0; n < itens.size(); ++n) {
                const Item &i = itens[n];
                ASSERT_TRUE(f->cdsStringList->locate(
                    QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                    {i.cocRegiao, i.cocForneced, i.cocProduto, Cli_sup03601::kTipoPreco}));
                EXPECT_DOUBLE_EQ(f->cdsStringList->fieldByName("PRECOUNIT").asFloat(),
                                 i.preco - 0.25 * (n + 1));
                // The changed mark survives the reload, so the server stored it with the price.
                EXPECT_EQ(f->cdsStringList->fieldByName("IDITEMPEDCOLALT").asString(), QStringLiteral("S"));
                EXPECT_DOUBLE_EQ(precoNaLoja(i), i.preco - 0.25 * (n + 1));
            }
            // One row per changed item, the refused one included: this is the list of what to
            // announce, not of what was sent.
            EXPECT_EQ(f->cdsFornEmail->recordCount(), 4);
        });
        EXPECT_TRUE(script.done());
        sup::flushDeferredDeletes();

        // One message per changed item, as a mail reader shows it.
        QStringList esperadas;
        for (int n = 0; n < itens.size(); ++n) {
            const Item &i = itens[n];
            // The refused message never reaches the sink, so the last item is left out of the
            // expected ones.
            if (n == 3 && recusa)
                continue;
            const QString para =
                n < 3 ? QStringLiteral("pedido@alfa.test") : QStringLiteral("cotacao@beta.test");
            const QString copias = n < 3 ? QStringLiteral("c1@alfa.test,c2@alfa.test")
                                         : QStringLiteral("v@beta.test,g@beta.test");
            // The date as the list holds it: dd/mm/yyyy, and the time unless it is midnight.
            const QString data = doPedido(i, "DTPEDCOLETA");
            EXPECT_TRUE(QDate::fromString(data.left(10), QStringLiteral("dd/MM/yyyy")).isValid())
                << data.toStdString();
            esperadas << QStringList{para, copias, QStringLiteral("Número:  ") + nrPedGrid(i),
                                     QStringLiteral("Data do Pedido:  ") + data,
                                     QStringLiteral("Produto: teste ") + i.nmProduto + QLatin1Char('-') +
                                         i.nmMarca + QStringLiteral(" Preço Antes/Preço Depois: ") +
                                         sup::FloatToStr(i.preco) + QLatin1Char('/') +
                                         sup::FloatToStr(i.preco - 0.25 * (n + 1))}
                             .join(QLatin1Char('|'));
        }
        QStringList recebidas;
        for (const QJsonObject &m : sink.messages()) {
            // Subject, account and fixed text are the same in every message and are checked one by
            // one here. The parts that vary are joined into one string and compared as a whole
            // list.
            EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), kAssunto);
            EXPECT_EQ(m.value(QStringLiteral("login")).toString(), QStringLiteral("filial0001@exemplo.test"));
            // The sender on the envelope is checked only when the screen itself talks to the
            // server; with simple mail that is msmtp's work.
            if (smtp) {
                EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(),
                          QStringLiteral("demo@exemplo.test"));
            }
            QStringList linhas = m.value(QStringLiteral("body")).toString().split(QLatin1Char('\n'));
            // The transport may end the body with empty lines, which are not part of the notice
            // and would upset the count of five.
            while (!linhas.isEmpty() && linhas.last().isEmpty())
                linhas.removeLast();
            ASSERT_EQ(linhas.size(), 5) << m.value(QStringLiteral("body")).toString().toStdString();
            EXPECT_EQ(linhas.mid(0, 2).join(QStringLiteral("\r\n")), kMensagem);
            QStringList para, copias;
            for (const QJsonValue &v : m.value(QStringLiteral("to")).toArray())
                para << v.toString();
            for (const QJsonValue &v : m.value(QStringLiteral("cc")).toArray())
                copias << v.toString();
            recebidas << QStringList{para.join(QLatin1Char(',')), copias.join(QLatin1Char(',')), linhas[2],
                                     linhas[3], linhas[4]}
                             .join(QLatin1Char('|'));
        }
        // Messages go out grouped by supplier, which need not be the order in which the items were
        // picked, so both lists are sorted and only their contents count.
        esperadas.sort();
        recebidas.sort();
        EXPECT_EQ(recebidas, esperadas);

        // The refused supplier is listed, and kept in the server's outbox.
        const qint64 guardados =
            valor(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL WHERE IDTIPOEMAILPCOL = 'A'"), {})
                .toLongLong();
        // The supplier's name is what the user is shown, while the outbox row holds the address
        // tried, the number as the list shows it and the supplier's code.
        if (recusa) {
            EXPECT_EQ(rotulo, QStringLiteral("Erro ao enviar e-mail(s) para o(s) fornecedor(es)."));
            ASSERT_EQ(dialogo.size(), 1);
            EXPECT_TRUE(dialogo[0].startsWith(itens.last().nmForneced + QLatin1Char('|')))
                << dialogo[0].toStdString();
            EXPECT_EQ(guardados, 1);
            EXPECT_EQ(
                valor(QStringLiteral("SELECT DSEMAILPEDCOL || '|' || NRPEDIDOCOL || '|' || CDFORNECED FROM "
                                     "ERROEMAILPEDCOL WHERE IDTIPOEMAILPCOL = 'A'"),
                      {})
                    .toString(),
                QStringLiteral("recusado@beta.test|") + nrPedGrid(itens.last()) + QLatin1Char('|') +
                    itens.last().cdForneced);
        } else {
            EXPECT_EQ(guardados, 0);
        }
    }
};

// All four messages are accepted, so no error dialog is scripted and the outbox must stay empty.
TEST_F(ConfirmacaoHttp, SmtpDaFilialAvisaCadaItemAlterado)
{
    confirmaEAvisa(true, false);
}

// The refusal of the last item's address must leave the other three messages and all four saved
// prices as they are.
TEST_F(ConfirmacaoHttp, SmtpRecusadoListadoEGuardadoNoServidor)
{
    confirmaEAvisa(true, true);
}

// Answers no to the branch's SMTP, so the messages leave through msmtp and must reach the same
// sink with the same recipients and bodies.
TEST_F(ConfirmacaoHttp, CorreioSimplesPeloMsmtpDaEstacao)
{
    // The test is skipped, not failed, on a machine without msmtp.
    if (!correioSimplesPeloMsmtp())
        GTEST_SKIP() << "msmtp is not installed (scripts/bootstrap installs it)";
    confirmaEAvisa(false, false);
}

// What ends the confirmation early: the server's refusal before the question (nothing merged, the
// change still pending), or the operator's or branch's settings after the prices were saved (no
// message, no reload).
TEST_F(ConfirmacaoHttp, FimAntecipado)
{
    const struct
    {
        // Each case changes the store behind the open screen. The salvo flag says whether the
        // prices reach the store before the confirmation ends, and so which prompts and which
        // state to expect. The last case has nothing put back, and no case follows it.
        const char *nome;
        const char *sql;    // run on the store after the change was made
        const char *desfaz; // and the store put back after the case
        bool smtp;
        const char *erro;
        bool salvo;
    } casos[] = {
        {"a price changed by another buyer", "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = VRITEMPEDCOL + 1",
         "UPDATE ITPEDCOLETA SET VRITEMPEDCOL = VRITEMPEDCOL - 1", true,
         "foi alterado ou excluído por outro usuário", false},
        {"no operator address", "UPDATE OPERADOR SET DSEMAILOPER = NULL WHERE CDOPERADOR = 'DEMO'",
         "UPDATE OPERADOR SET DSEMAILOPER = 'demo@exemplo.test' WHERE CDOPERADOR = 'DEMO'", false,
         "Não há e-mail cadastrado para o operador do sistema.", true},
        {"no branch SMTP", "UPDATE ENDEFILI SET DSSMTPEMAILF = NULL WHERE CDFILIAL = '0001'", "SELECT 1",
         true, "Servidor de mensagens enviadas(SMTP) não cadastrado para a filial de processamento.", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        abre([&](TfrmEqualizacaoForn *f) {
            const QList<Item> itens = escolhe(f, 1);
            ASSERT_FALSE(itens.isEmpty());
            const Item &i = itens.first();
            // Taken from the store's current price and not from a constant, so a later case still
            // makes a real change if it picks an item that an earlier one has already lowered.
            const double novo = precoNaLoja(i) * 0.9;
            ASSERT_NO_FATAL_FAILURE(altera(f, i, novo, QStringLiteral("TELEFONE")));
            QSqlQuery q(store->connection());
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.sql)));
            // Read after the statement has run. In the first case an item at 10 is changed to 9 on
            // the screen and raised to 11 in the store, and the refusal must leave 11 there.
            const double naLoja = precoNaLoja(i);
            if (c.salvo) {
                // Both questions come before the missing setting is reported, and by then the
                // prices are saved. A refused save shows only its message, with no question about
                // the notice.
                script.yes(QStringLiteral("Deseja enviar e-mail aos fornecedores"));
                if (c.smtp)
                    script.yes(QStringLiteral("Deseja utilizar SMTP da filial"));
                else
                    script.no(QStringLiteral("Deseja utilizar SMTP da filial"));
                script.expectError(QString::fromUtf8(c.erro));
            } else {
                script.ok(QString::fromUtf8(c.erro));
            }
            QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
            EXPECT_TRUE(script.done());
            if (c.salvo) {
                EXPECT_DOUBLE_EQ(precoNaLoja(i), novo);
                // The save merged the changes, so nothing is pending even though the screen was
                // not loaded again.
                EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
                EXPECT_FALSE(f->sbtConfirmar->isEnabled());
                // Not read again: the screen still shows the change it made.
                ASSERT_TRUE(f->cdsStringList->locate(
                    QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                    {i.cocRegiao, i.cocForneced, i.cocProduto, Cli_sup03601::kTipoPreco}));
                EXPECT_EQ(f->cdsStringList->fieldByName("DSJUSTITPEDCOL").asString().trimmed(),
                          QStringLiteral("TELEFONE"));
            } else {
                EXPECT_DOUBLE_EQ(precoNaLoja(i), naLoja) << "the other buyer's price stays";
                // The refusal leaves both datasets with their changes, so the buyer can still
                // cancel or try again.
                EXPECT_GT(f->cdsAltAnalise->changeCount(), 0);
                EXPECT_GT(f->cdsStringList->changeCount(), 0);
                EXPECT_TRUE(f->sbtConfirmar->isEnabled());
                // The close that follows drops the change, as the buyer answers.
                script.yes(QStringLiteral("Existem alterações não confirmadas. Deseja descartá-las?"));
            }
        });
        // Checked once the screen has closed, so the question about dropping the pending change is
        // covered as well.
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(sink.messages().isEmpty());
        // An early end is not a failed message: nothing was tried, so the outbox gets no row.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ERROEMAILPEDCOL"), {}).toLongLong(), 0);
        QSqlQuery q(store->connection());
        ASSERT_TRUE(q.exec(QString::fromLatin1(c.desfaz)));
    }
}

} // namespace
