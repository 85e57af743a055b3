// Quotation generation and the marketplace update as a buyer runs them from the main screen:
// orders marked by double clicks, the buttons clicked, every prompt answered by the script and
// every server answer scripted; what was sent, what was shown and whether the list was read again.
#include "support/telafixture.h"

#include "core/weeks.h"
#include "framework/dateeditplus.h"
#include "framework/progressanimation.h"
#include "operations/Cli_sup03607.h"

#include <QEvent>

using namespace tela;
using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The last value is the order's situation. In the tests below only "NA" orders reach
// SetGravaCotWeb; the "SA" and "NR" ones can be marked but are passed over by generation, while
// the marketplace update takes them too.
const Pedido kA{"0001", "00000015", "F1", "001", "R1", "NA"};
const Pedido kB{"0001", "00000016", "F22", "002", "R2", "NA"};
const Pedido kC{"0001", "00000017", "F3", "003", "R3", "NA"};
const Pedido kSA{"0001", "00000018", "F4", "001", "R4", "SA"};
const Pedido kNR{"0001", "00000019", "F5", "002", "R5", "NR"};

// The error box expected once after a run in which some order was answered "?".
const QString kDefinitiva =
    QStringLiteral("Não foi gerada cotação para um ou mais pedidos de coleta pois estes possuem uma data de "
                   "validade para a qual "
                   "já existe uma lista de preços cujo status é ou já foi \"Definitiva\".");
// Asked after a run with an "S" answer, even when an "N" came before it. An unknown first answer
// such as "X" suppresses it although an "S" follows.
const QString kPergunta = QStringLiteral(
    "Não foi gerada cotação para um ou mais itens. Deseja visualizar relatório contendo as inconsistências?");

// Builds the key under which an order stands in sPedInconsistentes. The parts are joined without a
// separator, so kA's key starts with "000100000015"; the underscores between keys are added by the
// callers.
QString chave(const Pedido &p)
{
    return p.filial + p.numero + p.regiao + p.fornecedor;
}

// Counts the paints of a widget.
class ContaPinturas : public QObject
{
public:
    int n = 0;
    // Returns false so that the widget still receives each event and really paints.
    bool eventFilter(QObject *, QEvent *e) override
    {
        n += e->type() == QEvent::Paint;
        return false;
    }
};

class Cotacao : public Tela
{
protected:
    // The base setup has to come first, since this one changes the session and the tables it finds
    // in place.
    void SetUp() override
    {
        Tela::SetUp();
        // The processing branch 0002 buys through the central branch 0001.
        sup::KavrelSession k = sup::session();
        // The session is a copy: the change takes effect only through setSession.
        k.filiProc = QStringLiteral("0002");
        sup::setSession(k);
        // Branch 0002 points to 0001 through CDFILCENTCMP. That link is why the tests expect
        // GetParaSupri to be asked for "0001" although the session processes "0002".
        sql(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Central')"));
        sql(QStringLiteral(
            "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP) VALUES ('0002', 'Loja', '0001')"));
    }
    void TearDown() override
    {
        // The report form hangs on a global pointer that outlives a single test. It is destroyed
        // before the base teardown, and the pointer is cleared so the next test does not meet a
        // dangling one.
        if (Cli_sup03607::frmRelInconsistencia)
            delete Cli_sup03607::frmRelInconsistencia;
        Cli_sup03607::frmRelInconsistencia = nullptr;
        Tela::TearDown();
    }
    // Opens the screen, loads the list and marks its rows by double clicks (each move to another
    // row loads that order's items).
    void carregaEMarca(const QList<Pedido> &lista, const QList<int> &marcar, const QString &mercadum = "N",
                       const DataPacket &cotacao = cotacoes({}))
    {
        // The parameter "S" brings in the marketplace question and "N" leaves it out, so it
        // decides which prompts a test must script.
        abre(mercadum);
        periodo();
        carrega(resultado(pedidos(lista), cotacao));
        // Row 0 is current after the load, so double-clicking it asks for no items. Marking {0, 1}
        // queues one GetItemPedCol answer and {1, 2} queues two; one too many would remain pending
        // at the end of the test.
        int atual = 0;
        for (int linha : marcar) {
            if (linha != atual)
                transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
            // The click goes to the viewport because visualRect gives viewport coordinates. Aiming
            // at the centre of the NMREGIAO cell selects the row without depending on column
            // widths.
            QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                               tela->dbgPadrao
                                   ->visualRect(tela->dbgPadrao->model()->index(
                                       linha, tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))))
                                   .center());
            atual = linha;
        }
    }
    // The reload of the end of the action, and the items of the order current after it, read
    // from the server again (the cache was emptied).
    void recarga(const QList<Pedido> &lista)
    {
        // Passes no quotations, so the list read again shows none. With the first load this makes
        // two GetPedColeta calls, the count the tests use to tell a reload from none.
        transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos(lista)));
        transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    }
    // The parameters answered for the central branch. The "P" must come out again as the eighth
    // argument of each SetGravaCotWeb.
    static DataPacket paraSupri()
    {
        DataPacket p;
        p.fields = {{QStringLiteral("CDFILIAL"), sup::FieldType::String, 4},
                    {QStringLiteral("IDUTSTATUSLISPR"), sup::FieldType::String, 1}};
        p.rows = {{Variant(QStringLiteral("0001")), Variant(QStringLiteral("P"))}};
        return p;
    }
    // Returns pointers into the transport's own record, in call order. Use them before the
    // transport is cleared or called again, as either may invalidate them.
    QList<const sup::ScriptedTransport::RecordedCall *> chamadasDe(const QString &metodo) const
    {
        QList<const sup::ScriptedTransport::RecordedCall *> r;
        for (const auto &c : transporte->calls())
            if (c.method == metodo)
                r << &c;
        return r;
    }
};

// --- Generation: the answers of the orders and what follows them --------------------------------

struct CasoGeracao
{
    const char *nome;
    QList<Pedido> lista;
    // Zero-based rows of lista, in the order they are double-clicked. It may include orders that
    // generation will pass over.
    QList<int> marcar;
    QStringList respostas; // SetGravaCotWeb per sent order, in list order
    // Must have as many entries as respostas, because the test pairs the two by index. It differs
    // from marcar when a marked order is not accepted: marking rows 1 and 2 of the last case sends
    // only row 2.
    QList<int> enviados;   // rows sent
    // Yes travels to the server as "S" and No as "N", in the seventh argument.
    bool entraLista;       // answer to "Cotação entra na lista de preços?"
    bool pergunta;         // the report question is asked (answered No)
};

// Each case scripts the whole dialogue first, clicks once, then compares the recorded calls with
// the orders that should have been sent.
TEST_F(Cotacao, RespostasDosPedidosDecidemMensagensERelatorio)
{
    // In the last case kA and kC are unmarked and kSA is marked but not accepted, which leaves kB
    // as the only order sent.
    const CasoGeracao casos[] = {
        {"N, S e ?", {kA, kB, kC}, {0, 1, 2}, {"N", "S", "?"}, {0, 1, 2}, true, true},
        {"S depois N", {kA, kB}, {0, 1}, {"S", "N"}, {0, 1}, false, true},
        {"primeira resposta diferente", {kA, kB}, {0, 1}, {"X", "S"}, {0, 1}, true, false},
        {"só N", {kA}, {0}, {"N"}, {0}, false, false},
        {"não marcado e SA saltados", {kA, kSA, kB, kC}, {1, 2}, {"S"}, {2}, true, true},
    };
    for (const CasoGeracao &c : casos) {
        SCOPED_TRACE(c.nome);
        // Drops the calls and answers of the previous case; without it the counts below would add
        // up across cases.
        transporte->clear();
        carregaEMarca(c.lista, c.marcar);
        const bool definitiva = c.respostas.contains(QStringLiteral("?"));
        // One answer is enough for the whole run: the parameters are read once, not per order.
        transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
        script.yes(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"));
        script.answer(c.entraLista ? sup::ModalResult::Yes : sup::ModalResult::No,
                      QStringLiteral("Cotação entra na lista de preços?"));
        for (const QString &r : c.respostas)
            transporte->expect(QStringLiteral("SetGravaCotWeb"), Variant(r));
        // The boxes are scripted in the order they appear: first the error for "?", then the
        // report question.
        if (definitiva)
            script.expectError(kDefinitiva);
        if (c.pergunta)
            script.no(kPergunta);
        recarga(c.lista);

        ContaPinturas pinturas;
        // Installed before the click, because the panel is hidden again by the time the click
        // returns. The paint count is the only trace that it was shown.
        tela->panAnimacao->installEventFilter(&pinturas);
        QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_GT(pinturas.n, 0) << "the animation panel painted";
        EXPECT_FALSE(tela->panAnimacao->isVisible());
        // This global flag must be true again however the action ends; the tests for refusal,
        // warning and server error check the same.
        EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);

        const auto envios = chamadasDe(QStringLiteral("SetGravaCotWeb"));
        // A fatal check, since the loop below indexes enviados and respostas by the number of
        // calls.
        ASSERT_EQ(envios.size(), c.enviados.size());
        // The list opens with "_" and each listed key is followed by another. For "N, S e ?" it
        // becomes "_", kA's key, "_", kB's key, "_"; kC, answered "?", is left out.
        QString esperado = QStringLiteral("_");
        for (qsizetype i = 0; i < envios.size(); ++i) {
            const Pedido &p = c.lista.at(c.enviados.at(i));
            const QList<Variant> &a = envios.at(i)->args;
            ASSERT_EQ(a.size(), 8);
            EXPECT_EQ(a.at(0).toString(), p.filial);
            EXPECT_EQ(a.at(1).toString(), p.numero);
            EXPECT_EQ(a.at(2).toString(), p.regiao);
            EXPECT_EQ(a.at(3).toString(), p.fornecedor);
            // The period goes out as week numbers, not dates: the weeks of 6 and 12 December 2026,
            // a Sunday and the Saturday after it.
            EXPECT_EQ(a.at(4).toInt(), sup::NumeroSemana(sup::DateTime::fromDate(2026, 12, 6)));
            EXPECT_EQ(a.at(5).toInt(), sup::NumeroSemana(sup::DateTime::fromDate(2026, 12, 12)));
            // The seventh argument goes by reference, so the server can change it for the orders
            // that follow.
            EXPECT_TRUE(envios.at(i)->byRef.at(6));
            EXPECT_EQ(a.at(6).toString(), c.entraLista ? QStringLiteral("S") : QStringLiteral("N"));
            EXPECT_EQ(a.at(7).toString(), QStringLiteral("P"));
            // Only "?" keeps an order out of the list. "N", "S" and even the unknown "X" all put
            // it in.
            if (c.respostas.at(i) != QLatin1String("?"))
                esperado += chave(p) + QLatin1Char('_');
        }
        EXPECT_EQ(tela->sPedInconsistentes, esperado);
        EXPECT_EQ(ultima(QStringLiteral("GetParaSupri")).args.at(0).toString(), QStringLiteral("0001"));
        // The screen is destroyed inside the loop so the next case opens a fresh one, and the
        // pointer is cleared so the fixture keeps no dangling one.
        delete tela;
        tela = nullptr;
        // An answer left over means an expected call was never made; the failure text names the
        // methods.
        EXPECT_EQ(transporte->pendingAnswers(), 0)
            << transporte->pendingMethods().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(Cotacao, ListaDePrecosSegueOQueOServidorDeixou)
{
    carregaEMarca({kA, kB}, {0, 1});
    transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
    // The script accepts a fragment of a prompt, so these tests quote only the part that tells one
    // question from another.
    script.yes(QStringLiteral("conforme os pedidos marcados")).yes(QStringLiteral("lista de preços"));
    // The server writes "N" back into the first order's answer: the second order receives it.
    transporte->expect(QStringLiteral("SetGravaCotWeb"), Variant(QStringLiteral("N")),
                       {{6, Variant(QStringLiteral("N"))}});
    transporte->expect(QStringLiteral("SetGravaCotWeb"), Variant(QStringLiteral("N")));
    // Both answers are "N", so no report question is scripted between the last order and the
    // reload.
    recarga({kA, kB});
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    const auto envios = chamadasDe(QStringLiteral("SetGravaCotWeb"));
    ASSERT_EQ(envios.size(), 2);
    // The record holds the value as sent, not as written back: the first call still reads "S"
    // though the server returned "N".
    EXPECT_EQ(envios.at(0)->args.at(6).toString(), QStringLiteral("S"));
    EXPECT_EQ(envios.at(1)->args.at(6).toString(), QStringLiteral("N"));
}

TEST_F(Cotacao, NenhumAceitoMarcadoAvisaERecarrega)
{
    // The only accepted order, kA, is left unmarked, so the marked set holds nothing that can be
    // quoted.
    carregaEMarca({kSA, kNR, kA}, {0, 1});
    // Kept to show that a run stopped by the warning leaves the previous list of keys untouched.
    const QString antes = tela->sPedInconsistentes;
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta aceito foi selecionado."));
    recarga({kSA, kNR, kA});
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    // The items shown are the reloaded list's current order's, not those of the last marked row.
    EXPECT_EQ(ultima(QStringLiteral("GetItemPedCol")).args.at(1).toString(),
              tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString());
    EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), kSA.numero);
    // The warning comes before any parameter is read, unlike a No to the confirmation, which comes
    // after.
    EXPECT_EQ(chamadas(QStringLiteral("GetParaSupri")), 0);
    EXPECT_EQ(chamadas(QStringLiteral("SetGravaCotWeb")), 0);
    EXPECT_EQ(tela->sPedInconsistentes, antes);
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

TEST_F(Cotacao, NaoAConfirmacaoLeParametrosSemGerar)
{
    carregaEMarca({kA}, {0});
    // A marker value: it would be lost if the action reset the list before the buyer confirmed.
    tela->sPedInconsistentes = QStringLiteral("_anterior_");
    transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
    script.no(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"));
    recarga({kA});
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("GetParaSupri")), 1);
    EXPECT_EQ(chamadas(QStringLiteral("SetGravaCotWeb")), 0);
    // The first load plus the reload, which takes place even though the buyer refused.
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    EXPECT_EQ(tela->sPedInconsistentes, QStringLiteral("_anterior_"));
    EXPECT_EQ(tela->cdsParaSupri->fieldByName(QStringLiteral("IDUTSTATUSLISPR")).asString(),
              QStringLiteral("P"));
}

// The server passes over an order quoted already with "N": the run goes on with the other
// orders, the indicators read that "N" as the loop always does (the report question follows B's
// "S"), the list is read again, and at the end the buyer hears which orders the list showed as
// quoted. C, answered "N" too but unquoted in the list, is not named.
TEST_F(Cotacao, PedidoJaCotadoNaoEncerraAGeracaoEEAvisadoNoFim)
{
    // kA has a quotation number in the list, kC has a row with an empty number and kB has no row.
    // Only the first counts as already quoted.
    carregaEMarca({kA, kB, kC}, {0, 1, 2}, QStringLiteral("N"),
                  cotacoes({{"0001", "R1", "00000100", "001", "F1", "M1", "P1"},
                            {"0001", "R3", "", "003", "F3", "M1", "P1"}}));
    transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
    script.yes(QStringLiteral("conforme os pedidos marcados")).no(QStringLiteral("lista de preços"));
    for (const char *r : {"N", "S", "N"})
        transporte->expect(QStringLiteral("SetGravaCotWeb"), Variant(QString::fromLatin1(r)));
    script.no(kPergunta);
    recarga({kA, kB, kC});
    // Expected after the reload, whose list carries no quotations, so the orders named must come
    // from the list as it stood before.
    script.expectMessage(
        sup::DialogType::Warning,
        QStringLiteral("Os pedidos de coleta abaixo já possuíam cotação de preços e não foram "
                       "cotados novamente:\r\n00000015 - Fornecedor F1 / Regiao 001"));
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("SetGravaCotWeb")), 3);
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    // The skipped order kA is in the key list like any other "N", and so is kC; only the final
    // warning tells them apart.
    EXPECT_EQ(tela->sPedInconsistentes, QStringLiteral("_") + chave(kA) + QStringLiteral("_") + chave(kB) +
                                            QStringLiteral("_") + chave(kC) + QStringLiteral("_"));
    EXPECT_FALSE(tela->panAnimacao->isVisible());
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

TEST_F(Cotacao, ErroDoServidorNoMeioEncerraSemRecarregar)
{
    carregaEMarca({kA, kB}, {0, 1});
    transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
    script.yes(QStringLiteral("conforme os pedidos marcados")).no(QStringLiteral("lista de preços"));
    transporte->expect(QStringLiteral("SetGravaCotWeb"), Variant(QStringLiteral("S")));
    // The first order has already been accepted when this error arrives. The "S" brings no report
    // question here, because the error ends the run at once.
    transporte->expectError(QStringLiteral("SetGravaCotWeb"),
                            QStringLiteral("O pedido de coleta 00000016 já possui cotação"));
    script.expectError(QStringLiteral("O pedido de coleta 00000016 já possui cotação"));
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(tela->panAnimacao->isVisible());
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
    // Only the first load: after a server error the list on screen is not refreshed.
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
}

TEST_F(Cotacao, MenuGeraCotRodaAAcao)
{
    // An order that is not accepted gives the shortest run that still proves the menu reaches the
    // action, through its warning.
    carregaEMarca({kSA}, {0});
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta aceito foi selecionado."));
    recarga({kSA});
    // Triggering a disabled action does nothing, so a disabled menu would otherwise show up only
    // as an unanswered script.
    ASSERT_TRUE(tela->mnuGeraCot->isEnabled());
    tela->mnuGeraCot->trigger();
    EXPECT_TRUE(script.done());
}

// --- The marketplace step of generation and the update action -----------------------------------

struct CasoMercadum
{
    const char *nome;
    // Either empty, a text or a number. The type matters as well as the value.
    Variant resultado;
    const char *mensagem; // the box after the update (null: none)
    sup::DialogType tipo;
    bool segueGeracao; // generation goes on / the action reloads the list
};

// Here the text check is case-sensitive: "MSSQL" gives the ORACLE message and generation goes on,
// while "mssql" is an ordinary failure that stops it. An empty result and both numbers, 200 and 0,
// count as success.
TEST_F(Cotacao, GeracaoLeOResultadoDoMercadum)
{
    const CasoMercadum casos[] = {
        {"vazio", Variant(), "Os dados foram atualizados com sucesso.", sup::DialogType::Information, true},
        {"MSSQL", Variant(QStringLiteral("banco MSSQL")),
         "Opção disponível apenas para banco de dados ORACLE.", sup::DialogType::Error, true},
        {"mssql", Variant(QStringLiteral("banco mssql")),
         "Ocorreram erros ao atualizar os pedidos selecionados.", sup::DialogType::Error, false},
        {"outro texto", Variant(QStringLiteral("falhou")),
         "Ocorreram erros ao atualizar os pedidos selecionados.", sup::DialogType::Error, false},
        {"200", Variant(qint64(200)), "Os dados foram atualizados com sucesso.", sup::DialogType::Information,
         true},
        {"0", Variant(qint64(0)), "Os dados foram atualizados com sucesso.", sup::DialogType::Information,
         true},
    };
    for (const CasoMercadum &c : casos) {
        SCOPED_TRACE(c.nome);
        transporte->clear();
        carregaEMarca({kA, kNR}, {0, 1}, QStringLiteral("S"));
        script.yes(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"));
        transporte->expect(QStringLiteral("GetAtualizaMercadum"), c.resultado);
        script.expectMessage(c.tipo, QString::fromUtf8(c.mensagem));
        // When generation stops, neither the parameters nor the list may be read, so nothing is
        // queued for them and the count of GetParaSupri must be 0.
        if (c.segueGeracao) {
            transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
            // Refusing here is enough: reaching this question already proves that generation went
            // on, and no order needs an answer.
            script.no(QStringLiteral("conforme os pedidos marcados"));
            recarga({kA, kNR});
        }
        QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
        EXPECT_EQ(chamadas(QStringLiteral("GetParaSupri")), c.segueGeracao ? 1 : 0);
        // Every marked order goes into the request, whatever its situation.
        const DataPacket req = ultima(QStringLiteral("GetAtualizaMercadum")).args.at(0).toPacket();
        ASSERT_EQ(req.rowCount(), 2);
        EXPECT_EQ(req.rows.at(1).at(req.fieldIndex(QStringLiteral("NRPEDCOLETA"))).toString(), kNR.numero);
        delete tela;
        tela = nullptr;
        EXPECT_EQ(transporte->pendingAnswers(), 0);
    }
}

TEST_F(Cotacao, PerguntaDoMercadumSoComParametro)
{
    for (const char *mercadum : {"N", "S"}) {
        SCOPED_TRACE(mercadum);
        transporte->clear();
        carregaEMarca({kA}, {0}, QString::fromLatin1(mercadum));
        // With "N" no answer is scripted, so the run must go straight to the generation question.
        // With "S" a No skips only the update, and generation still follows.
        if (QByteArray(mercadum) == "S")
            script.no(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"));
        transporte->expect(QStringLiteral("GetParaSupri"), paraSupri());
        script.no(QStringLiteral("conforme os pedidos marcados"));
        recarga({kA});
        QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(chamadas(QStringLiteral("GetAtualizaMercadum")), 0);
        delete tela;
        tela = nullptr;
    }
}

// The same results read more strictly than during generation: an empty result means nothing to
// update, both spellings of "mssql" give the ORACLE message, and 200 reports orders already
// quoted. Only 0 succeeds and reloads the list.
TEST_F(Cotacao, AcaoAtualizaMercadumLeOResultado)
{
    const CasoMercadum casos[] = {
        {"vazio", Variant(), "Não há dados de pedido selecionados para serem atualizados.",
         sup::DialogType::Information, false},
        {"MSSQL", Variant(QStringLiteral("banco MSSQL")),
         "Opção disponível apenas para banco de dados ORACLE.", sup::DialogType::Error, false},
        {"mssql", Variant(QStringLiteral("banco mssql")),
         "Opção disponível apenas para banco de dados ORACLE.", sup::DialogType::Error, false},
        {"outro texto", Variant(QStringLiteral("falhou")),
         "Ocorreram erros ao atualizar os pedidos selecionados.", sup::DialogType::Error, false},
        {"200", Variant(qint64(200)),
         "Ocorreram erros durante a operação, pois um ou mais pedidos já possuem uma cotação de preços.",
         sup::DialogType::Error, false},
        {"0", Variant(qint64(0)), "Os dados foram atualizados com sucesso.", sup::DialogType::Information,
         true},
    };
    for (const CasoMercadum &c : casos) {
        SCOPED_TRACE(c.nome);
        transporte->clear();
        // Row 0 stays unmarked, so the request must hold rows 1 and 2 only and the first marked
        // order is not the first of the list.
        carregaEMarca({kA, kNR, kB}, {1, 2}, QStringLiteral("S"));
        ASSERT_TRUE(tela->sbtAtualizaMercadum->isEnabled());
        script.yes(QStringLiteral("Deseja atualizar os pedidos de coleta correspondentes?"));
        transporte->expect(QStringLiteral("GetAtualizaMercadum"), c.resultado);
        script.expectMessage(c.tipo, QString::fromUtf8(c.mensagem));
        if (c.segueGeracao)
            recarga({kA, kNR, kB});
        QTest::mouseClick(tela->sbtAtualizaMercadum, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        // One call is the initial load; the second exists only when the update succeeded.
        EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), c.segueGeracao ? 2 : 1);
        const DataPacket req = ultima(QStringLiteral("GetAtualizaMercadum")).args.at(0).toPacket();
        // The order of the columns is checked as well as their names, and index 2 used below is
        // CDFORNECED.
        const QStringList campos{"CDFILIAL",    "CDREGIAO",    "CDFORNECED",
                                 "NRPEDCOLETA", "NRPEDIDOCOL", "CDLEILAO"};
        ASSERT_EQ(req.fields.size(), campos.size());
        for (int i = 0; i < campos.size(); ++i)
            EXPECT_EQ(req.fields.at(i).name, campos.at(i));
        // Fatal, because the rows are indexed right after. They follow list order.
        ASSERT_EQ(req.rowCount(), 2);
        EXPECT_EQ(req.rows.at(0).at(2).toString(), kNR.fornecedor);
        EXPECT_EQ(req.rows.at(1).at(2).toString(), kB.fornecedor);
        if (!c.segueGeracao) { // the list stays on the first marked order
            EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), kNR.numero);
        }
        delete tela;
        tela = nullptr;
        EXPECT_EQ(transporte->pendingAnswers(), 0);
    }
}

TEST_F(Cotacao, AtualizaMercadumSemMarcadoOuComNao)
{
    // With nothing marked the warning comes at once, before any question.
    carregaEMarca({kA}, {}, QStringLiteral("S"));
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta foi selecionado."));
    QTest::mouseClick(tela->sbtAtualizaMercadum, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    // Row 0 is already current, so this mark needs no GetItemPedCol answer.
    QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                       tela->dbgPadrao
                           ->visualRect(tela->dbgPadrao->model()->index(
                               0, tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))))
                           .center());
    script.no(QStringLiteral("Deseja atualizar os pedidos de coleta correspondentes?"));
    // The second half goes through the menu instead of the button, covering both ways into the
    // action.
    tela->mnuAtualizaMercadum->trigger();
    EXPECT_TRUE(script.done());
    // Covers both halves: neither the empty selection nor the refusal may reach the server.
    EXPECT_EQ(chamadas(QStringLiteral("GetAtualizaMercadum")), 0);
}

} // namespace
