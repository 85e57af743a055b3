// The supplier e-mail rules and the return notice in the core, with no window: the address forms,
// the failure list and records, the texts, the time check, and the notice's run against
// scripted server answers and a recording simple-mail sender.
#include "core/dados.h"
#include "core/email.h"
#include "core/format.h"
#include "core/mensagens.h"
#include "core/nucleo.h"
#include "support/pacotes.h"
#include "support/scriptedtransport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Cli_sup03600;
using sup::ClientDataSet;
using sup::DataPacket;
using sup::Variant;
using sup::VariantList;

namespace {

// Reads the stored value of the current record, so the caller must place the cursor first with
// first(), next() or last().
QString campo(const ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// The flag decides whether the semicolons of the recipient list become commas. The copies go the
// other way, commas to semicolons, so the two lists of one message end up with different
// separators.
TEST(EmailEnderecos, CadaCanalComSeuSeparador)
{
    struct Caso
    {
        const char *nome, *lista;
        bool troca;
        const char *esperado;
    } casos[] = {
        {"Alfa", "A;B", true, "Alfa<A,B>"},  // return notice
        {"Alfa", "A;B", false, "Alfa<A;B>"}, // price-change notice
        {"Beta", "x@y", true, "Beta<x@y>"},
        {"", "", true, "<>"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(destinatarioEmail(QString::fromUtf8(c.nome), QString::fromUtf8(c.lista), c.troca),
                  QString::fromUtf8(c.esperado))
            << c.nome << " " << c.lista;
    EXPECT_EQ(copiaEmail(QStringLiteral("C,D")), QStringLiteral("C;D"));
    EXPECT_EQ(copiaEmail(QStringLiteral("C;D,E")), QStringLiteral("C;D;E"));
}

// Each code must have its own text. Collecting them in a set finds two codes that share one, since
// the set would then hold fewer than twelve.
TEST(EmailCodigos, OsDozeTextosDaTabela)
{
    const unsigned codigos[] = {1, 2, 3, 5, 9, 10, 11, 12, 14, 15, 18, 21};
    QSet<QString> textos;
    for (unsigned c : codigos) {
        const QString t = textoCodigoEmail(c, textoMensagem);
        // Both accepted endings tell the reader that the message did not go out.
        EXPECT_TRUE(t.endsWith(QStringLiteral("sent.")) ||
                    t.endsWith(QStringLiteral("sent; the message was not sent.")))
            << c << " " << t.toStdString();
        textos.insert(t);
    }
    EXPECT_EQ(textos.size(), 12);
    EXPECT_EQ(textoCodigoEmail(14, textoMensagem),
              QStringLiteral("A recipient did not appear in the address list; no message was sent."));
    EXPECT_EQ(textoCodigoEmail(4, textoMensagem), QString()); // no entry: what the look-up gives
}

// Three failures give two rows in the list of names and three records. "Alfa" and "ALFA" are the
// same name whatever the letter case, and the first error stays: "erro 2" shows only in the
// records.
TEST(EmailFalhas, UmaLinhaPorNomeUmRegistroPorMensagem)
{
    ClientDataSet forn, envio;
    defineCdsErroEmailForn(forn);
    defineCdsErroEnvioEmail(envio);
    limpaFalhasEmail(forn, envio);
    // Longer than both text fields. The subject must be cut to 500 characters and the body to 2000
    // instead of the record being refused.
    const QString longo(2500, QLatin1Char('x'));
    registraFalhaEmail(forn, envio, {"0001", "10", "F1", "R", "Alfa", longo, longo, "a@b", "erro 1"});
    registraFalhaEmail(forn, envio, {"0001", "11", "F1", "R", "ALFA", "s", "c", "a@b", "erro 2"});
    registraFalhaEmail(forn, envio, {"0001", "12", "F2", "R", "Beta", "s", "c", "", "erro 3"});
    ASSERT_EQ(forn.recordCount(), 2);
    forn.first();
    EXPECT_EQ(campo(forn, "COCFORNECED"), QStringLiteral("Alfa"));
    EXPECT_EQ(campo(forn, "ERRO"), QStringLiteral("erro 1"));
    ASSERT_EQ(envio.recordCount(), 3);
    envio.first();
    EXPECT_EQ(campo(envio, "DSASSUNTOPEDCOL").size(), 500);
    EXPECT_EQ(campo(envio, "DSMENSPEDCOL").size(), 2000);
    EXPECT_EQ(campo(envio, "DSRETORNOEMAIL"), QStringLiteral("erro 1"));
    // The last record is the failure with no address; its field stays empty, and the record is
    // kept all the same.
    envio.last();
    EXPECT_EQ(campo(envio, "NRPEDIDOCOL"), QStringLiteral("12"));
    EXPECT_EQ(campo(envio, "DSEMAILPEDCOL"), QString());
    EXPECT_FALSE(envio.fieldByName(QStringLiteral("DSRETORNOEMAIL")).visible());
    // Clears both datasets together, so names and records of one run cannot mix with those of the
    // next.
    limpaFalhasEmail(forn, envio);
    EXPECT_TRUE(forn.isEmpty());
    EXPECT_TRUE(envio.isEmpty());
}

TEST(EmailTextos, CorpoDoAvisoEAvisoDeCotacao)
{
    // Dates count in days: 9/24 plus 5/1440 of a day is 09:05, the time expected at the end of the
    // body.
    const sup::DateTime dt = sup::DateTime::fromDate(2026, 12, 4).addDays(9.0 / 24 + 5.0 / 1440);
    const AvisoRetorno a = avisoRetorno(textoMensagem, dt);
    EXPECT_EQ(a.assunto, QStringLiteral("Pedido de Coleta - Nova Data de Expiração"));
    const QString corpo = a.corpo(QStringLiteral("00000042"));
    EXPECT_TRUE(corpo.startsWith(QStringLiteral("Sr. Fornecedor,\r\n favor alterar")));
    // Only the last line carries the order's number and the new date, which is why one notice
    // object serves many orders through corpo().
    const QString ultima = corpo.split(QStringLiteral("\r\n")).last();
    EXPECT_EQ(ultima, QStringLiteral("Número:  00000042 Data de Expiração:  ") +
                          sup::FormatDateTime(QStringLiteral("dddddd"), dt) + QStringLiteral(" 09:05"));

    // With the portal's link one line is added last; the lines before it stay as they were.
    const QString link = QStringLiteral("https://portal.exemplo.test/pedidos");
    const QStringList comLink =
        avisoRetorno(textoMensagem, dt, link).corpo(QStringLiteral("00000042")).split(QStringLiteral("\r\n"));
    // Everything but the last line must equal the body without a link.
    EXPECT_EQ(comLink.mid(0, comLink.size() - 1), corpo.split(QStringLiteral("\r\n")));
    EXPECT_EQ(comLink.last(), QStringLiteral("Responda pelo portal do fornecedor: ") + link);

    ClientDataSet cot;
    defineCdsVerifiCot(cot);
    // Only the order number is filled, as it is the one column the text shows.
    cot.setData(
        testes::pacote(cot.fieldDefs(), {"NRPEDIDOCOL"}, {{QStringLiteral("10")}, {QStringLiteral("11")}}));
    // A heading, then one line for each request, in the order of the dataset.
    EXPECT_EQ(textoErroCot(cot, textoMensagem),
              textoMensagem(QStringLiteral("error_cot")) + QStringLiteral("\r\n10\r\n11"));
    cot.emptyDataSet();
    // With no rows the heading is left out too, so an empty text means there is nothing to report.
    EXPECT_EQ(textoErroCot(cot, textoMensagem), QString());
}

// Blanks left by the edit mask are accepted: "9 :05" becomes "09:05" and "7:5 " becomes "07:05". A
// field left blank becomes " 0:00", with a space and not a zero in front. An hour of 25 or a
// minute of 60 raises a conversion error.
TEST(EmailHora, NormalizacaoDaHoraDigitada)
{
    struct Caso
    {
        const char *texto, *normal; // null: no valid time
    } casos[] = {
        {"9 :05", "09:05"}, {"  :  ", " 0:00"}, {"", " 0:00"},      {" :", " 0:00"},
        {"7:5 ", "07:05"},  {"23:59", "23:59"}, {"25:70", nullptr}, {"12:60", nullptr},
    };
    for (const Caso &c : casos) {
        const QString t = QString::fromUtf8(c.texto);
        if (c.normal)
            EXPECT_EQ(normalizaHora(t), QString::fromUtf8(c.normal)) << c.texto;
        else
            EXPECT_THROW(normalizaHora(t), sup::ConversionError) << c.texto;
    }
    // Unlike normalizaHora, this accepts an impossible time and gives it back as it came, so it
    // cannot serve as the check.
    EXPECT_EQ(montaHora(QStringLiteral("25:70")), QStringLiteral("25:70"));
    // A blank field and both spellings of midnight are treated alike.
    for (const char *t : {"00:00", " 0:00", "  :  "})
        EXPECT_TRUE(horaDispensaData(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(horaDispensaData(QStringLiteral("09:05")));
    // A zero time adds nothing, so the expiry is the date itself at midnight.
    EXPECT_EQ(expiracao(sup::DateTime::fromDate(2026, 12, 4), QStringLiteral(" 0:00")),
              sup::DateTime::fromDate(2026, 12, 4));
}

// --- The notice's run -----------------------------------------------------------------------

struct Envio
{
    // One message as the sender received it. The fields follow the order of the sender's
    // parameters, because the fixture fills them by position.
    QString assunto, corpo, destinatario, copias;
};

// Runs the notice against scripted answers with a sender that only records. A test fills the
// requests, queues the server's answer, runs the notice and then reads the messages, the failure
// list and the records.
class AvisoRetornoRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // What the scripted transport reports as a failure becomes a failure of the running test.
        transporte->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        nucleo.netControlPedColInt.setTransport(transporte);
        // Half a day added, so the new expiry is at noon and the notice carries a time as well as
        // a date.
        nucleo.dtNovaExpiracao = sup::DateTime::fromDate(2026, 12, 4).addDays(0.5);
        envio.cdFilialCentral = QStringLiteral("0001");
        envio.filiProc = QStringLiteral("0002");
        envio.operador = QStringLiteral("DEMO");
        // Records the message before it raises or returns, so attempts that fail are counted too.
        // The code and the flag are read at each call, so a test can change them between two runs
        // without setting the sender again.
        envio.enviaSimples = [this](const QString &a, const QString &c, const QString &d, const QString &cp) {
            enviados.append({a, c, d, cp});
            if (levanta)
                throw std::runtime_error("mail system");
            return codigo;
        };
    }
    // An answer left over means that a call the test expected was never made.
    void TearDown() override { EXPECT_EQ(transporte->pendingAnswers(), 0); }

    // Rows of cdsFornEmailRetorna: CDFILIAL, NRPEDIDOCOL, CDFORNECED.
    void pedidos(const QList<VariantList> &linhas)
    {
        // Defined only for its field list; the rows go into the dataset of the core.
        ClientDataSet ds;
        defineCdsFornEmailRetorna(ds);
        nucleo.cdsFornEmailRetorna->setData(
            testes::pacote(ds.fieldDefs(), {"CDFILIAL", "NRPEDIDOCOL", "CDFORNECED"}, linhas));
    }
    // Builds a packet without a dataset definition, with every column a text. Each row must give
    // its values in the order of the names.
    static DataPacket semCampos(const QStringList &nomes, const QList<VariantList> &linhas)
    {
        DataPacket p;
        for (const QString &n : nomes)
            p.fields.append({n, sup::FieldType::String, 400});
        for (const VariantList &l : linhas)
            p.rows.append(l);
        return p;
    }
    // GetEmailFornecedor's answer: the operator's address and the suppliers (code, name, address, copies).
    void respondeEmails(const QString &emailOper, const QList<VariantList> &fornecedores)
    {
        // The answer is three packets told apart by position: one with no rows, the operator and
        // the suppliers. An empty operator address is still a row, not a missing one.
        transporte->expect(
            QStringLiteral("GetEmailFornecedor"),
            VariantList{Variant(semCampos({"CDFILIAL"}, {})),
                        Variant(semCampos({"CDOPERADOR", "DSEMAILOPER"}, {{"DEMO", emailOper}})),
                        Variant(semCampos({"CDFORNECED", "NMFANTFORN", "DSEMAILCOT", "DSMAILCOTCOP"},
                                          fornecedores))});
    }

    // Shared with the core, so the test can go on queuing answers and reading calls while the core
    // uses the transport.
    std::shared_ptr<sup::ScriptedTransport> transporte = std::make_shared<sup::ScriptedTransport>();
    NucleoCtrlPedColeta nucleo;
    EnvioRetorno envio;
    QList<Envio> enviados;
    unsigned codigo = 0;
    bool levanta = false;
};

// The whole path without failures: one server call fetches the addresses, then one message goes
// out for each request. The supplier's addresses and copies arrive with the server's separators
// and leave with the sender's.
TEST_F(AvisoRetornoRun, CorreioSimplesComEnderecosConvertidos)
{
    pedidos({{"0001", "10", "F1"}, {"0001", "11", "F1"}, {"0001", "12", "F2"}});
    respondeEmails(QStringLiteral("oper@x"), {{"F1", "Alfa", "A;B", "C,D"}, {"F2", "Beta", "b@x", ""}});
    EXPECT_EQ(confirEmailRetornoPed(nucleo, envio), QString());
    ASSERT_EQ(transporte->calls().size(), 1);
    const auto &args = transporte->calls().at(0).args;
    // One code for each request, repeats included, with an underscore before each and one at the
    // end: three requests for two suppliers give three codes.
    EXPECT_EQ(args.at(0), Variant(QStringLiteral("_F1_F1_F2_")));
    EXPECT_EQ(args.at(1), Variant(QStringLiteral("0001")));
    EXPECT_EQ(args.at(2), Variant(QStringLiteral("0002")));
    EXPECT_EQ(args.at(3), Variant(QStringLiteral("DEMO")));
    ASSERT_EQ(enviados.size(), 3); // two messages for the supplier of two requests
    // Built from the same date as the run, so the comparison covers the subject and the body of
    // each request.
    const AvisoRetorno a = avisoRetorno(textoMensagem, nucleo.dtNovaExpiracao);
    EXPECT_EQ(enviados[0].destinatario, QStringLiteral("Alfa<A,B>"));
    EXPECT_EQ(enviados[0].copias, QStringLiteral("C;D"));
    EXPECT_EQ(enviados[0].assunto, a.assunto);
    EXPECT_EQ(enviados[0].corpo, a.corpo(QStringLiteral("10")));
    EXPECT_EQ(enviados[1].corpo, a.corpo(QStringLiteral("11")));
    EXPECT_EQ(enviados[2].destinatario, QStringLiteral("Beta<b@x>"));
    // Messages that were accepted leave no trace in either dataset.
    EXPECT_TRUE(nucleo.cdsErroEmailForn->isEmpty());
    EXPECT_TRUE(nucleo.cdsErroEnvioEmail->isEmpty());
    EXPECT_FALSE(entregaErroEnvioEmail(nucleo)); // nothing to hand over: no call
}

// A refusal by code and an exception from the sender must end alike: the run goes on to the next
// request, returns no error text and registers each failure.
TEST_F(AvisoRetornoRun, FalhasDoCorreioSimplesRegistradas)
{
    struct Caso
    {
        const char *nome;
        unsigned codigo;
        bool levanta;
        // The key of the expected text. A refusal uses its own code, 14; an exception has no code
        // and takes the text of code 1. The 0 in the second row is never returned, because the
        // sender raises first.
        const char *chave;
    } casos[] = {
        {"recusado", 14, false, "14"},
        {"levanta", 0, true, "1"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        codigo = c.codigo;
        levanta = c.levanta;
        // The cases share one fixture, so messages and earlier calls are dropped before each run.
        // The failures of the first case are not cleared here: the counts below hold only if the
        // run empties both datasets itself.
        enviados.clear();
        transporte->clear();
        pedidos({{"0001", "10", "F1"}, {"0001", "11", "F1"}});
        respondeEmails(QStringLiteral("oper@x"), {{"F1", "Alfa", "a@x", ""}});
        EXPECT_EQ(confirEmailRetornoPed(nucleo, envio), QString());
        // Both messages were tried although the first one failed.
        EXPECT_EQ(enviados.size(), 2);
        // Two failures of the same supplier make one row in the list shown and two records to hand
        // over.
        ASSERT_EQ(nucleo.cdsErroEmailForn->recordCount(), 1);
        nucleo.cdsErroEmailForn->first();
        EXPECT_EQ(campo(*nucleo.cdsErroEmailForn, "COCFORNECED"), QStringLiteral("Alfa"));
        EXPECT_EQ(campo(*nucleo.cdsErroEmailForn, "ERRO"), textoMensagem(QString::fromLatin1(c.chave)));
        ClientDataSet &r = *nucleo.cdsErroEnvioEmail;
        ASSERT_EQ(r.recordCount(), 2);
        r.first();
        EXPECT_EQ(campo(r, "IDTIPOEMAILPCOL"), QStringLiteral("R"));
        EXPECT_EQ(campo(r, "DSEMAILPEDCOL"), QStringLiteral("a@x"));
        EXPECT_EQ(campo(r, "DSRETORNOEMAIL"), textoMensagem(QString::fromLatin1(c.chave)));
        r.last();
        EXPECT_EQ(campo(r, "NRPEDIDOCOL"), QStringLiteral("11"));
        // The closing step hands the records over with their failure text.
        transporte->expect(QStringLiteral("ErroEnvioEmail"), Variant(DataPacket{}));
        EXPECT_TRUE(entregaErroEnvioEmail(nucleo));
        // The last call is the handing over, after the one that fetched the addresses. The column
        // is looked up by name, so its place in the packet does not matter.
        const DataPacket enviado = transporte->calls().last().args.at(0).toPacket();
        ASSERT_EQ(enviado.rows.size(), 2);
        EXPECT_EQ(enviado.rows.at(1).at(enviado.fieldIndex(QStringLiteral("DSRETORNOEMAIL"))),
                  Variant(textoMensagem(QString::fromLatin1(c.chave))));
    }
}

// F9 is missing from the server's answer and F2 is there with an empty address. Both count as
// having no e-mail and neither stops the run, so only F1's message is sent.
TEST_F(AvisoRetornoRun, FornecedorSemEnderecoOuAusenteLevaSeuProprioCorpo)
{
    pedidos({{"0001", "10", "F1"}, {"0001", "11", "F9"}, {"0001", "12", "F2"}});
    respondeEmails(QStringLiteral("oper@x"), {{"F1", "Alfa", "a@x", ""}, {"F2", "Beta", "", ""}});
    EXPECT_EQ(confirEmailRetornoPed(nucleo, envio), QString());
    ASSERT_EQ(enviados.size(), 1);
    ClientDataSet &f = *nucleo.cdsErroEmailForn;
    ASSERT_EQ(f.recordCount(), 2);
    // The rows follow the requests: F9 of request 11 comes before Beta of request 12.
    f.first();
    EXPECT_EQ(campo(f, "COCFORNECED"), QStringLiteral("F9")); // not in the answer: its own code
    EXPECT_EQ(campo(f, "ERRO"), QStringLiteral("E-mail não cadastrado para o fornecedor."));
    f.next();
    EXPECT_EQ(campo(f, "COCFORNECED"), QStringLiteral("Beta"));
    ClientDataSet &r = *nucleo.cdsErroEnvioEmail;
    ASSERT_EQ(r.recordCount(), 2);
    r.first();
    const AvisoRetorno a = avisoRetorno(textoMensagem, nucleo.dtNovaExpiracao);
    EXPECT_EQ(campo(r, "CDFORNECED"), QStringLiteral("F9"));
    // The body of request 11 itself, not the one left from request 10, which was sent just before.
    EXPECT_EQ(campo(r, "DSMENSPEDCOL"), a.corpo(QStringLiteral("11")));
    EXPECT_EQ(campo(r, "DSEMAILPEDCOL"), QString());
}

// Without an address for the operator the run ends with its text before the first message. Nothing
// was tried, so there is nothing to record either.
TEST_F(AvisoRetornoRun, OperadorSemEnderecoTerminaSemEnviar)
{
    pedidos({{"0001", "10", "F1"}});
    respondeEmails(QString(), {{"F1", "Alfa", "a@x", ""}});
    EXPECT_EQ(confirEmailRetornoPed(nucleo, envio),
              QStringLiteral("Não há e-mail cadastrado para o operador do sistema."));
    EXPECT_TRUE(enviados.isEmpty());
    EXPECT_TRUE(nucleo.cdsErroEnvioEmail->isEmpty());
}

// Here the server sends the messages itself and answers with two packets, the failures by supplier
// and the failed e-mails. The client only turns the keys into texts and decides whether the answer
// ends the run.
TEST_F(AvisoRetornoRun, SmtpDoServidorSemCorreioSimples)
{
    struct Caso
    {
        const char *nome;
        QList<VariantList> falhas; // COCFORNECED, ERRO
        const char *fim;           // the text that ends the run, "" none
        int linhas;
        QList<VariantList> registros; // the failed e-mails answered: CDFORNECED, DSRETORNOEMAIL
        QStringList textos;           // their DSRETORNOEMAIL after the run
    };
    // A single row without a supplier is a general failure, and its text becomes the result of the
    // run. With a second row present the run does not end on it, even though the first has no
    // supplier. An error that is no known key, such as a ready sentence or a reply of the mail
    // server, is kept as it came.
    const QList<Caso> casos = {
        {"falha geral",
         {{"", "ERRO_DADOS_FILIAL_SENHA"}},
         "Senha de servidor de mensagens enviadas(SMTP) não cadastrada para a filial de processamento.",
         1,
         {},
         {}},
        {"falha geral em texto: senha que não se abre",
         {{"", "A senha do servidor de mensagens enviadas(SMTP) da filial de processamento não pôde ser "
               "decifrada; cadastre-a novamente."}},
         "A senha do servidor de mensagens enviadas(SMTP) da filial de processamento não pôde ser decifrada; "
         "cadastre-a novamente.",
         1,
         {},
         {}},
        {"falha geral em texto: servidor inválido",
         {{"", "Servidor de mensagens enviadas(SMTP) da filial de processamento inválido: smtp:porta."}},
         "Servidor de mensagens enviadas(SMTP) da filial de processamento inválido: smtp:porta.",
         1,
         {},
         {}},
        {"duas linhas, uma sem fornecedor",
         {{"", "ERRO_DADOS_FILIAL_SMTP"}, {"Alfa", "ERRO_DADOS_FORNECEDOR"}},
         "",
         2,
         {{"F1", "ERRO_DADOS_FORNECEDOR"}, {"F2", "550 5.1.1 Caixa postal inexistente"}},
         {QStringLiteral("E-mail não cadastrado para o fornecedor."),
          QStringLiteral("550 5.1.1 Caixa postal inexistente")}},
        {"nenhuma falha", {}, "", 0, {}, {}},
    };
    envio.smtp = true;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        transporte->clear();
        pedidos({{"0001", "10", "F1"}, {"0001", "11", "F2"}});
        // These two only lend their field lists to the scripted answer; the run fills the datasets
        // of the core.
        ClientDataSet forn, recs;
        defineCdsErroEmailForn(forn);
        defineCdsErroEnvioEmail(recs);
        transporte->expect(
            QStringLiteral("EnviaEmailviaSMTP"),
            VariantList{
                Variant(testes::pacote(forn.fieldDefs(), {"COCFORNECED", "ERRO"}, c.falhas)),
                Variant(testes::pacote(recs.fieldDefs(), {"CDFORNECED", "DSRETORNOEMAIL"}, c.registros))});
        EXPECT_EQ(confirEmailRetornoPed(nucleo, envio), QString::fromUtf8(c.fim));
        // One call covers all requests, unlike the simple mail's one call for each message.
        ASSERT_EQ(transporte->calls().size(), 1);
        const auto &args = transporte->calls().at(0).args;
        const AvisoRetorno a = avisoRetorno(textoMensagem, nucleo.dtNovaExpiracao);
        // Both requests go in one packet, with the heading and the date line as separate
        // arguments, since the number in the body differs from one request to the next.
        EXPECT_EQ(args.at(0).toPacket().rows.size(), 2);
        EXPECT_EQ(args.at(1), Variant(a.assunto));
        EXPECT_EQ(args.at(2), Variant(a.cabecalho));
        EXPECT_EQ(args.at(3), Variant(a.linhaData));
        EXPECT_EQ(args.at(6), Variant(QStringLiteral("DEMO")));
        // The row of a general failure stays in the list even though its text was also returned.
        EXPECT_EQ(nucleo.cdsErroEmailForn->recordCount(), c.linhas);
        // Only this case has a second row to move to.
        if (c.linhas == 2) {
            nucleo.cdsErroEmailForn->first();
            EXPECT_EQ(campo(*nucleo.cdsErroEmailForn, "ERRO"),
                      textoMensagem(QStringLiteral("ERRO_DADOS_FILIAL_SMTP")));
            nucleo.cdsErroEmailForn->next();
            EXPECT_EQ(campo(*nucleo.cdsErroEmailForn, "ERRO"),
                      QStringLiteral("E-mail não cadastrado para o fornecedor."));
        }
        // The records handed to ErroEnvioEmail carry texts, not the server's keys.
        QStringList textos;
        ClientDataSet &r = *nucleo.cdsErroEnvioEmail;
        // Gathers the texts in record order; with no records the list stays empty, as the first
        // three cases and the last one expect.
        for (r.first(); !r.eof(); r.next())
            textos << campo(r, "DSRETORNOEMAIL");
        EXPECT_EQ(textos, c.textos);
    }
    // The list is not cleared between the cases, so this covers all of them at once.
    EXPECT_TRUE(enviados.isEmpty()); // no simple-mail call, no GetEmailFornecedor
}

} // namespace
