// The operations on the marked orders (delete, quantity to buy, duplication with its dialog) and
// the item's negotiation flag with the observation dialog, as a buyer uses them, against the
// scripted server.
#include "support/telafixture.h"

#include "core/email.h"
#include "core/weeks.h"
#include "framework/dateeditplus.h"
#include "framework/progressanimation.h"
#include "framework/spinedit.h"
#include "operations/Cli_sup03603.h"
#include "operations/Cli_sup03612.h"
#include "operations/Cli_sup03613.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tela;
using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The fields run branch, number, supplier, region, order code, status. Number, supplier and status
// differ in all three, so a packet sent to the server shows which rows it was built from.
const Pedido kNA{"0001", "00000015", "F1", "001", "R1", "NA"};
const Pedido kSA{"0001", "00000016", "F2", "001", "R1", "SA"};
const Pedido kNN{"0001", "00000017", "F3", "002", "R2", "NN"};

QPoint celula(sup::DBGrid *g, int linha, const QString &campo)
{
    // The column is found by field name, so the tests do not depend on the column order. The point
    // is in viewport coordinates, and clicks must therefore go to viewport(), not to the grid.
    return g->visualRect(g->model()->index(linha, g->columnOf(campo))).center();
}

// A double click on a row of the list: the first click moves there, the double click marks it.
void marcaLinha(TfrmCtrlPedColeta *t, int linha)
{
    // Moving to another row loads that row's items, so a caller marking a row that is not the
    // current one queues a GetItemPedCol answer first. Row 0 right after a load needs none.
    QTest::mouseDClick(t->dbgPadrao->viewport(), Qt::LeftButton, {}, celula(t->dbgPadrao, linha, "NMREGIAO"));
}

QString campo(const DataPacket &p, int linha, const char *nome)
{
    return p.rows.at(linha).at(p.fieldIndex(QString::fromLatin1(nome))).toString();
}

// Items with the quantity to buy: CDPRODUTO, CDMARCA, NMPRODUTO, QTPRODPEDCOL, IDITPEDPRIONEG.
DataPacket itensQtd(const QList<VariantList> &linhas)
{
    return pacote(defineItens, {"CDPRODUTO", "CDMARCA", "NMPRODUTO", "QTPRODPEDCOL", "IDITPEDPRIONEG"},
                  linhas);
}

DataPacket qtdAComprar()
{
    // This only fills cdsQtdAComp. The quantity the item grid shows comes from the items loaded
    // after the calculation, so both answers are needed.
    return pacote(Cli_sup03600::defineCdsQtdAComp, {"CDREGIAO", "CDPRODUTO", "QTACOMPRAR"},
                  {{"001", "P1", 12.0}});
}

DataPacket observacao(const QString &texto)
{
    return pacote(Cli_sup03600::defineCdsObsItmPedCol, {"DSOBSRENEGOCIA"}, {{texto}});
}

class Operacoes : public Tela
{
protected:
    // The duplication dialog is not modal and is held in a global, so it can outlive the test that
    // opened it. It is freed before the base teardown so that the next test does not find it open.
    void TearDown() override
    {
        if (Cli_sup03613::frmDuplica)
            Cli_sup03613::frmDuplica->free();
        Tela::TearDown();
    }
    // Two orders marked (the first two rows); the list ends on the second.
    void carregaEMarcaDois(const QList<Pedido> &lista)
    {
        abre();
        periodo();
        carrega(resultado(pedidos(lista)));
        // The first row is already current after the load, so marking it asks for no items.
        // Marking the second does, which makes two GetItemPedCol calls in all.
        marcaLinha(tela, 0);
        transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
        marcaLinha(tela, 1);
    }
};

// --- Delete ---------------------------------------------------------------------------------

TEST_F(Operacoes, ExclusaoEnviaTodosOsMarcadosQualquerQueSejaASituacao)
{
    carregaEMarcaDois({kNA, kSA, kNN});
    // The current row is the second marked order, and its status differs from the first one's: the
    // button must be enabled and both orders must be sent.
    ASSERT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("IDSITUPEDCOLETA")).asString(),
              QStringLiteral("SA"));
    ASSERT_TRUE(tela->sbtExcluir->isEnabled());
    script.expectMessage(sup::DialogType::Confirmation,
                         QStringLiteral("Confirma exclusão do(s) pedido(s) de coleta selecionado(s)."),
                         sup::ModalResult::Yes);
    // Answers are queued in the order the click uses them: the delete, the list read again, then
    // the items of its first row.
    transporte->expect(QStringLiteral("SetDelPedColeta"), Variant());
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kNN})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    QTest::mouseClick(tela->sbtExcluir, Qt::LeftButton);

    const auto &c = ultima(QStringLiteral("SetDelPedColeta"));
    ASSERT_EQ(c.args.size(), 1);
    const DataPacket p = c.args.at(0).toPacket();
    // One row for each marked order, in list order; the unmarked kNN must not be among them.
    ASSERT_EQ(p.rowCount(), 2);
    const Pedido esperados[] = {kNA, kSA};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(campo(p, i, "CDFILIAL"), esperados[i].filial);
        EXPECT_EQ(campo(p, i, "NRPEDCOLETA"), esperados[i].numero);
        EXPECT_EQ(campo(p, i, "CDFORNECED"), esperados[i].fornecedor);
        EXPECT_EQ(campo(p, i, "CDREGIAO"), esperados[i].regiao);
        EXPECT_EQ(campo(p, i, "NRPEDIDOCOL"), esperados[i].pedido);
    }
    // The verify action read the list again.
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 1);
    EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), kNN.numero);
    EXPECT_TRUE(script.done());
}

// One way for a deletion to end without deleting. The null and zero fields decide which dialogs
// and answers the test queues, so a dialog or call that should not happen has nothing waiting for
// it.
struct CasoExclusao
{
    const char *nome;
    bool marca;
    int resposta;             // to the confirmation; 0 when none is asked
    const char *erroServidor; // the server's refusal; null when it deletes
    const char *erro;         // the error box expected; null for none
};

class ExclusaoFalha : public Operacoes, public testing::WithParamInterface<CasoExclusao>
{
};

TEST_P(ExclusaoFalha, NadaRecarregado)
{
    const CasoExclusao &k = GetParam();
    abre();
    periodo();
    // kSA comes first here so that row 0, the one marked, is order 00000016, the number in the
    // server's refusal.
    carrega(resultado(pedidos({kSA, kNA})));
    if (k.marca)
        marcaLinha(tela, 0);
    if (k.resposta)
        script.answer(k.resposta, QStringLiteral("Confirma exclusão"));
    if (k.erroServidor)
        transporte->expectError(QStringLiteral("SetDelPedColeta"), QString::fromUtf8(k.erroServidor));
    if (k.erro)
        script.expectError(QString::fromUtf8(k.erro));
    QTest::mouseClick(tela->sbtExcluir, Qt::LeftButton);
    // The call is made only when the case has a server refusal; with nothing marked, or with No as
    // the answer, the click ends before it. The single GetPedColeta is the opening load.
    EXPECT_EQ(chamadas(QStringLiteral("SetDelPedColeta")), k.erroServidor ? 1 : 0);
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 2);
    // The progress animation must be off after each of these endings, a server error included.
    EXPECT_FALSE(sup::ShowAviActive());
    EXPECT_TRUE(script.done());
}

// The refusal appears twice in its case because the server's text is expected unchanged in the
// error box.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExclusaoFalha,
    testing::Values(CasoExclusao{"semMarcados", false, 0, nullptr,
                                 "Não existe pedido de coleta selecionado para exclusão."},
                    CasoExclusao{"respostaNao", true, sup::ModalResult::No, nullptr, nullptr},
                    CasoExclusao{"servidorRecusa", true, sup::ModalResult::Yes,
                                 "O pedido 00000016 já possui cotação.",
                                 "O pedido 00000016 já possui cotação."}),
    [](const testing::TestParamInfo<CasoExclusao> &i) { return std::string(i.param.nome); });

// --- Quantity to buy ----------------------------------------------------------------------------

TEST_F(Operacoes, QuantidadeAComprarEnviaAsQuatroListasEMostraAsQuantidades)
{
    // The third order stays unmarked and has another branch and region. Its "0002" can reach the
    // call only from the last row visited, while its region, number and supplier must stay out of
    // the lists.
    const Pedido a{"0001", "00000021", "F1", "001", "R1", "NA"};
    const Pedido b{"0001", "00000022", "F2", "001", "R1", "NA"};
    const Pedido c{"0002", "00000023", "F3", "002", "R2", "NA"};
    abre();
    periodo();
    // Three items for the first order, two for the second, one product in both.
    carrega(resultado(pedidos({a, b, c})), itensQtd({{"P1", "M1", "Arroz", 0.0, "N"},
                                                     {"P2", "M1", "Feijao", 0.0, "N"},
                                                     {"P3", "M1", "Milho", 0.0, "N"}}));
    marcaLinha(tela, 0);
    // P3 comes back with another brand, so the same product is found in both marked orders.
    transporte->expect(QStringLiteral("GetItemPedCol"),
                       itensQtd({{"P3", "M2", "Milho", 0.0, "N"}, {"P4", "M1", "Sal", 0.0, "N"}}));
    marcaLinha(tela, 1);

    script.expectMessage(
        sup::DialogType::Confirmation,
        QStringLiteral("Deseja calcular a Quantidade a Comprar para os produtos dos pedidos selecionados?"),
        sup::ModalResult::Yes);
    // The walk visits the unmarked third order too (its items load as the list moves).
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    // Just one item load is queued for the walk, that of the third order; the items of the first
    // two were loaded when they were marked.
    transporte->expect(QStringLiteral("GetQtdAComprar"), qtdAComprar());
    script.expectInformation(QStringLiteral("Cálculo de quantidade a comprar concluído."));
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({a, b, c})));
    transporte->expect(QStringLiteral("GetItemPedCol"), itensQtd({{"P1", "M1", "Arroz", 12.0, "N"},
                                                                  {"P2", "M1", "Feijao", 3.0, "N"},
                                                                  {"P3", "M1", "Milho", 0.0, "N"}}));
    QTest::mouseClick(tela->sbtQtComprar, Qt::LeftButton);

    const auto &q = ultima(QStringLiteral("GetQtdAComprar"));
    ASSERT_EQ(q.args.size(), 7);
    // Each code is preceded by an underscore and repeats are kept: P1, P2, P3 from the first order
    // and P3, P4 from the second. The items of the unmarked order are not added.
    EXPECT_EQ(q.args.at(0).toString(), QStringLiteral("_P1_P2_P3_P3_P4"));
    EXPECT_EQ(q.args.at(1), Variant(sup::DateTime::fromDate(2026, 12, 6)));
    EXPECT_EQ(q.args.at(2), Variant(sup::DateTime::fromDate(2026, 12, 12)));
    EXPECT_EQ(q.args.at(3).toString(), QStringLiteral("0002")); // the last row's branch
    // The region, number and supplier lists have one entry per marked order, in the same order, so
    // the repeated "001" must stay: dropping it would break the match by position.
    EXPECT_EQ(q.args.at(4).toString(), QStringLiteral("_001_001"));
    EXPECT_EQ(q.args.at(5).toString(), QStringLiteral("_00000021_00000022"));
    EXPECT_EQ(q.args.at(6).toString(), QStringLiteral("_F1_F2"));
    // The four lists are passed by reference, the two dates and the branch by value.
    const bool porReferencia[7] = {true, false, false, false, true, true, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(q.byRef.at(i), porReferencia[i]) << "argumento " << i + 1;
    EXPECT_EQ(tela->cdsQtdAComp->recordCount(), 1);

    // Back on the first order, whose items show the quantities the server now holds.
    EXPECT_EQ(tela->cdsPedColeta->recNo(), 1);
    // The controls are disabled while the list is walked; if they stayed so, the grids would no
    // longer follow the data.
    EXPECT_FALSE(tela->cdsPedColeta->controlsDisabled());
    EXPECT_FALSE(tela->cdsItemPedCol->controlsDisabled());
    const QModelIndex qtd =
        tela->dbgItemPedCol->model()->index(0, tela->dbgItemPedCol->columnOf(QStringLiteral("QTPRODPEDCOL")));
    // The grid's own text is checked: 12.0 is shown with three decimals and a comma.
    EXPECT_EQ(tela->dbgItemPedCol->model()->data(qtd).toString(), QStringLiteral("12,000"));
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, QuantidadeAComprarSemMarcadosAvisa)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kNA, kSA})));
    // With nothing marked the warning replaces the confirmation, and the server is not called.
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta foi selecionado."));
    QTest::mouseClick(tela->sbtQtComprar, Qt::LeftButton);
    EXPECT_EQ(chamadas(QStringLiteral("GetQtdAComprar")), 0);
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, QuantidadeAComprarComErroDoServidorNaoRecarrega)
{
    // Both orders are marked, so their items are already loaded and the walk needs no further item
    // answers.
    carregaEMarcaDois({kNA, kSA});
    // A fragment of the question is enough to match it.
    script.yes(QStringLiteral("Quantidade a Comprar"));
    transporte->expectError(QStringLiteral("GetQtdAComprar"), QStringLiteral("Período sem histórico."));
    script.expectError(QStringLiteral("Período sem histórico."));
    QTest::mouseClick(tela->sbtQtComprar, Qt::LeftButton);
    // Still the opening load alone: after an error the list is not read again, and the animation
    // and the disabled controls must be undone on this path too.
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
    EXPECT_FALSE(sup::ShowAviActive());
    EXPECT_FALSE(tela->cdsPedColeta->controlsDisabled());
    EXPECT_TRUE(script.done());
}

// --- Duplication ----------------------------------------------------------------------------------

TEST_F(Operacoes, DuplicarAbreUmDialogoComAListaDosMarcados)
{
    carregaEMarcaDois({kNA, kSA, kNN});
    script.expectMessage(sup::DialogType::Confirmation,
                         QStringLiteral("Deseja duplicar os pedidos selecionados?"), sup::ModalResult::Yes);
    QTest::mouseClick(tela->sbtDuplicar, Qt::LeftButton);
    // The click returns with the dialog still open, as it is not modal, so it is examined here and
    // not in a callback.
    ASSERT_TRUE(Cli_sup03613::boCriaDup);
    TfrmDuplica *d = Cli_sup03613::frmDuplica;
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isShowingModal());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Duplicar Pedido de Coleta"));
    EXPECT_EQ(d->screenCode(), QStringLiteral("SUP03613"));
    EXPECT_EQ(d->panCabecalho->lblCodTela->text(), QStringLiteral("SUP03613"));
    // The dialog gets the order numbers as one text, each preceded by an underscore. Order
    // 00000017 is in the list but not marked, so it is left out.
    EXPECT_EQ(Cli_sup03613::stPedidos, QStringLiteral("_00000015_00000016"));
    // The list stays on the order it was on, with no items loaded meanwhile.
    EXPECT_EQ(tela->cdsPedColeta->recNo(), 2);
    // One load from opening the list and one from marking the second row; gathering the marked
    // numbers adds none.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 2);

    // The main screen stays usable: one more order marked, the same dialog with the new list.
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    // The dialog is another window, so the main screen is made active again before its grid gets
    // mouse events.
    QApplication::setActiveWindow(tela);
    marcaLinha(tela, 2);
    script.yes(QStringLiteral("Deseja duplicar"));
    QTest::mouseClick(tela->sbtDuplicar, Qt::LeftButton);
    // The same pointer means the open dialog is reused; only its list of orders is replaced.
    EXPECT_EQ(Cli_sup03613::frmDuplica, d);
    EXPECT_EQ(Cli_sup03613::stPedidos, QStringLiteral("_00000015_00000016_00000017"));
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, DuplicarSemMarcadosAvisa)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kNA})));
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta foi selecionado."));
    QTest::mouseClick(tela->sbtDuplicar, Qt::LeftButton);
    EXPECT_FALSE(Cli_sup03613::boCriaDup);
    EXPECT_TRUE(script.done());
}

// The dialog over the scripted server, with the list given.
class Dialogo : public Operacoes
{
protected:
    TfrmDuplica *abreDialogo()
    {
        // The lambda is handed to a static setter, so it takes its own copy of the transport
        // instead of reaching it through the fixture, which ends with the test.
        auto t = transporte;
        // This must come before the dialog is created: its connection is already open once it is
        // on screen, and without the scripted transport it would not reach these answers.
        TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) { net.setTransport(t); });
        Cli_sup03613::CriaDuplica(QStringLiteral("_15_16"));
        TfrmDuplica *d = Cli_sup03613::frmDuplica;
        // An EXPECT, because the function returns a pointer and an ASSERT needs a void one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        return d;
    }
    static void digita(sup::TDateEditPlus *e, const QString &ddmmaaaa)
    {
        // Home puts the cursor at the start, and the digits are typed without separators:
        // "10122026" is 10 December 2026.
        e->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClicks(e, ddmmaaaa);
    }
};

TEST_F(Dialogo, DatasIguaisDuplicamEFecham)
{
    TfrmDuplica *d = abreDialogo();
    EXPECT_TRUE(d->netDuplicaPed.connected());
    EXPECT_FALSE(d->sbtImprimir->isEnabled());
    // Equal first and last dates are the limit still accepted; the "finalAntes" case below has the
    // last date one day earlier and is refused.
    digita(d->depDataExp, QStringLiteral("10122026"));
    digita(d->depDataIni, QStringLiteral("14122026"));
    digita(d->depDataFin, QStringLiteral("14122026"));
    d->sbtConfirma->setFocus(Qt::MouseFocusReason);
    // The weekday box holds at most the first 15 characters of the name, so the expected text is
    // cut the same way.
    EXPECT_EQ(d->edtDataIni->text(), sup::NomeSemana(sup::DateTime::fromDate(2026, 12, 14)).left(15));
    EXPECT_EQ(d->speDataFin->text(),
              QString::number(sup::NumeroSemana(sup::DateTime::fromDate(2026, 12, 14))));

    script.expectMessage(sup::DialogType::Confirmation,
                         QStringLiteral("Deseja duplicar o pedido para as datas selecionadas?"),
                         sup::ModalResult::Yes);
    // An answer with at least one order counts as success; an empty one leads to the "Nenhum
    // pedido foi duplicado." warning.
    transporte->expect(QStringLiteral("DuplicaPedido"), pedidos({kNA}));
    script.expectInformation(QStringLiteral("Pedido(s) duplicado(s) com sucesso."));
    QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
    const auto &c = ultima(QStringLiteral("DuplicaPedido"));
    ASSERT_EQ(c.args.size(), 4);
    EXPECT_EQ(c.args.at(0).toString(), QStringLiteral("_15_16"));
    EXPECT_TRUE(c.byRef.at(0));
    // The arguments go list, first date, last date, expiry, although the expiry was typed first.
    // Its different day, the 10th against the 14th, would reveal a swap.
    EXPECT_EQ(c.args.at(1), Variant(sup::DateTime::fromDate(2026, 12, 14)));
    EXPECT_EQ(c.args.at(2), Variant(sup::DateTime::fromDate(2026, 12, 14)));
    EXPECT_EQ(c.args.at(3), Variant(sup::DateTime::fromDate(2026, 12, 10)));
    // The dialog is deleted later, not inside its own click handler, so the globals are checked
    // only after the pending deletions have run.
    sup::flushDeferredDeletes();
    EXPECT_FALSE(Cli_sup03613::boCriaDup);
    EXPECT_EQ(Cli_sup03613::frmDuplica, nullptr);
    EXPECT_TRUE(script.done());
}

// One way for the dialog to stay open after Confirm. An empty date is left untyped, and the
// question and the server's answer are queued only when the call is expected.
struct CasoDialogo
{
    const char *nome;
    const char *expira, *inicial, *final_;
    bool servidor;            // the call is made
    const char *erroServidor; // null: the server answers with no order
    sup::DialogType tipo;
    const char *mensagem;
};

class DialogoFicaAberto : public Dialogo, public testing::WithParamInterface<CasoDialogo>
{
};

TEST_P(DialogoFicaAberto, Mensagem)
{
    const CasoDialogo &k = GetParam();
    TfrmDuplica *d = abreDialogo();
    const std::pair<sup::TDateEditPlus *, const char *> datas[] = {
        {d->depDataExp, k.expira}, {d->depDataIni, k.inicial}, {d->depDataFin, k.final_}};
    for (const auto &[e, t] : datas) {
        // An empty text leaves the field as the dialog opened it, which is how a missing date is
        // tested.
        if (*t)
            digita(e, QString::fromLatin1(t));
    }
    d->sbtConfirma->setFocus(Qt::MouseFocusReason);
    if (k.servidor) {
        script.yes(QStringLiteral("Deseja duplicar"));
        if (k.erroServidor)
            transporte->expectError(QStringLiteral("DuplicaPedido"), QString::fromUtf8(k.erroServidor));
        else
            transporte->expect(QStringLiteral("DuplicaPedido"), pedidos({}));
    }
    script.expectMessage(k.tipo, QString::fromUtf8(k.mensagem));
    QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
    EXPECT_EQ(chamadas(QStringLiteral("DuplicaPedido")), k.servidor ? 1 : 0);
    // Pending deletions are run first: a dialog that had closed itself would be gone now, so the
    // checks below prove that it stayed.
    sup::flushDeferredDeletes();
    EXPECT_EQ(Cli_sup03613::frmDuplica, d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(sup::ShowAviActive());
    EXPECT_TRUE(script.done());
}

// The dialog itself checks that no date is missing and that the first is not after the last. An
// expiry on the 20th with validity ending on the 18th still goes to the server, whose refusal is
// then shown.
INSTANTIATE_TEST_SUITE_P(
    Casos, DialogoFicaAberto,
    testing::Values(CasoDialogo{"semExpiracao", "", "14122026", "18122026", false, nullptr,
                                sup::DialogType::Error, "Todas as datas devem ser informadas."},
                    CasoDialogo{"semFinal", "10122026", "14122026", "", false, nullptr,
                                sup::DialogType::Error, "Todas as datas devem ser informadas."},
                    CasoDialogo{"finalAntes", "10122026", "14122026", "13122026", false, nullptr,
                                sup::DialogType::Error, "Data inicial deve ser menor que data final."},
                    CasoDialogo{"nenhumDuplicado", "10122026", "14122026", "18122026", true, nullptr,
                                sup::DialogType::Warning, "Nenhum pedido foi duplicado."},
                    CasoDialogo{"servidorRecusa", "20122026", "14122026", "18122026", true,
                                "A expiração deve ser até o fim da validade.", sup::DialogType::Error,
                                "A expiração deve ser até o fim da validade."}),
    [](const testing::TestParamInfo<CasoDialogo> &i) { return std::string(i.param.nome); });

TEST_F(Dialogo, SemanaDigitadaAcimaDe53Vira53)
{
    // A year whose 31 December lies in week 53.
    int ano = 0;
    // The year is searched for with the program's own week function, and the loop stops at the
    // first one found; the ASSERT catches a search that finds none.
    for (int y = 2026; y < 2060 && !ano; ++y)
        if (sup::NumeroSemana(sup::DateTime::fromDate(y, 12, 31)) == 53)
            ano = y;
    ASSERT_NE(ano, 0);
    TfrmDuplica *d = abreDialogo();
    // The week spin takes its year from the date beside it, so the date is set first.
    d->depDataIni->SetDate(sup::DateTime::fromDate(ano, 3, 2));
    d->speDataIni->setFocus(Qt::MouseFocusReason);
    d->speDataIni->selectAll();
    QTest::keyClicks(d->speDataIni, QStringLiteral("60"));
    EXPECT_EQ(d->speDataIni->text(), QStringLiteral("53"));
    EXPECT_EQ(d->depDataIni->GetDate(), sup::DataSemana(53, QStringLiteral("I"), ano));
    d->speDataFin->setFocus(Qt::MouseFocusReason);
    d->speDataFin->selectAll();
    QTest::keyClicks(d->speDataFin, QStringLiteral("2"));
    // The last date was never filled in, so there is no year to take from it and today's year is
    // used.
    EXPECT_EQ(d->depDataFin->GetDate(),
              sup::DataSemana(2, QStringLiteral("F"), sup::DateTime::today().date().year()));
}

// The dialog's week spins, both of them, in a year of 53 weeks (2025) and in one whose
// 31 December lies in week 52 (2026): typed values above the year's weeks stop at its last.
struct CasoSemanaDialogo
{
    const char *nome;
    bool final_; // the final spin, else the initial one
    int ano, semanasNoAno;
    const char *digitado, *mostrado;
};

class DialogoSemana : public Dialogo, public testing::WithParamInterface<CasoSemanaDialogo>
{
};

TEST_P(DialogoSemana, DigitadaNaSemana)
{
    const CasoSemanaDialogo &k = GetParam();
    // Checks the table itself: if the year did not have this many weeks, the limit expected below
    // would be wrong.
    ASSERT_EQ(sup::SemanasNoAno(k.ano), k.semanasNoAno);
    TfrmDuplica *d = abreDialogo();
    sup::SpinEdit *spe = k.final_ ? d->speDataFin : d->speDataIni;
    sup::TDateEditPlus *dep = k.final_ ? d->depDataFin : d->depDataIni;
    const sup::DateTime antes = sup::DateTime::fromDate(k.ano, 3, 2);
    // Any date in the year would do; it gives the spin the year whose last week is the limit.
    dep->SetDate(antes);
    spe->setFocus(Qt::MouseFocusReason);
    spe->selectAll();
    QTest::keyClicks(spe, QString::fromLatin1(k.digitado));
    EXPECT_EQ(spe->text(), QString::fromLatin1(k.mostrado));
    // "I" gives the first date of the week and "F" the last, so each spin moves its own end of the
    // period.
    EXPECT_EQ(dep->GetDate(), sup::DataSemana(QString::fromLatin1(k.mostrado).toInt(),
                                              k.final_ ? QStringLiteral("F") : QStringLiteral("I"), k.ano));
    // The weekday box follows the date the spin set.
    QLineEdit *dia = k.final_ ? d->edtDataFin : d->edtDataIni;
    EXPECT_EQ(dia->text(), sup::NomeSemana(dep->GetDate()).left(15));
}

// Week 53 typed in 2026 is one above that year's 52 and becomes 52, while in 2025 it would be
// valid. The 12 shows that a value within range is kept.
INSTANTIATE_TEST_SUITE_P(Casos, DialogoSemana,
                         testing::Values(CasoSemanaDialogo{"ano53Inicial60", false, 2025, 53, "60", "53"},
                                         CasoSemanaDialogo{"ano53Final60", true, 2025, 53, "60", "53"},
                                         CasoSemanaDialogo{"ano52Inicial60", false, 2026, 52, "60", "52"},
                                         CasoSemanaDialogo{"ano52Final53", true, 2026, 52, "53", "52"},
                                         CasoSemanaDialogo{"ano52Inicial12", false, 2026, 52, "12", "12"}),
                         [](const testing::TestParamInfo<CasoSemanaDialogo> &i) {
                             return std::string(i.param.nome);
                         });

// --- Negotiation flag and observation -------------------------------------------------------------

enum class Dialogo_ { Nenhum, ConfirmaIntacto, ConfirmaDigitado, CtrlEnter, Cancela, FechaJanela };

// One way of toggling an item's flag: what is on screen before, how the user acts, what must be
// sent and what is shown at the end. When nothing is sent, flagEnviado and obsEnviada are not
// looked at.
struct CasoObservacao
{
    const char *nome;
    const char *situacao;
    const char *flagAntes;
    bool espaco; // the space key instead of the double click
    Dialogo_ dialogo;
    bool enviado;
    const char *flagEnviado;
    const char *obsEnviada;
    const char *flagNaTela; // the item's flag on screen afterwards
};

class Observacao : public Operacoes, public testing::WithParamInterface<CasoObservacao>
{
};

TEST_P(Observacao, Alterna)
{
    const CasoObservacao &k = GetParam();
    // The operator is set before the screen opens and must come back as the second argument of
    // SetObsItmPedCol.
    sup::KavrelSession s = sup::session();
    s.operador = QStringLiteral("ANA");
    sup::setSession(s);
    abre();
    periodo();
    const Pedido p{"0001", "00000031", "F1", "001", "R1", QString::fromLatin1(k.situacao)};
    const QString flag = QString::fromLatin1(k.flagAntes);
    // The flag is toggled on the second item, so ending on P2 after the items load again shows
    // that the position was restored and not just left at the first row.
    carrega(resultado(pedidos({p})), itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "N"},
                                            {"P2", "M2", "Feijao", 20.0, 21.5, "N", flag}}));
    sup::DBGrid *g = tela->dbgItemPedCol;
    g->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula(g, 1, "NMPRODUTO"));
    ASSERT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString(), QStringLiteral("P2"));

    if (k.dialogo != Dialogo_::Nenhum) {
        transporte->expect(QStringLiteral("GetObsItmPedCol"), observacao(QStringLiteral("antiga")));
        const Dialogo_ modo = k.dialogo;
        // The callback runs while the dialog is open, inside the key press or double click further
        // down, so it must be registered before that. An ASSERT failing in it leaves only the
        // callback.
        script.modal(QStringLiteral("frmObservProd"), [modo](QWidget *w) {
            auto *f = qobject_cast<TfrmObservProd *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            // The saved text is read once the dialog becomes active, so the check waits for it.
            QTRY_COMPARE(f->memObserv->toPlainText(), QStringLiteral("antiga"));
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Observação"));
            EXPECT_EQ(f->screenCode(), QStringLiteral("SUP03612"));
            if (modo == Dialogo_::ConfirmaDigitado || modo == Dialogo_::CtrlEnter) {
                f->memObserv->setFocus(Qt::MouseFocusReason);
                // Typing over the selection replaces the saved text; without it the new words
                // would be mixed with "antiga".
                f->memObserv->selectAll();
                QTest::keyClicks(f->memObserv, QStringLiteral("Renegociar o preco"));
            }
            if (modo == Dialogo_::CtrlEnter)
                QTest::keyClick(f->memObserv, Qt::Key_Return, Qt::ControlModifier);
            else if (modo == Dialogo_::Cancela)
                QTest::mouseClick(f->sbtCancel, Qt::LeftButton);
            else if (modo == Dialogo_::FechaJanela)
                f->close();
            else
                QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
        });
    }
    if (k.enviado) {
        // The reply "N" makes the screen load just the items again; with "S" it reads the whole
        // list, as RespostaSRecarregaAListaEVoltaAoPedidoEItem shows.
        transporte->expect(QStringLiteral("SetObsItmPedCol"), QStringLiteral("N"));
        transporte->expect(
            QStringLiteral("GetItemPedCol"),
            itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "N"},
                   {"P2", "M2", "Feijao", 20.0, 21.5, "N", QString::fromLatin1(k.flagNaTela)}}));
    }
    if (k.espaco)
        QTest::keyClick(g, Qt::Key_Space);
    else
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celula(g, 1, "NMPRODUTO"));

    EXPECT_EQ(chamadas(QStringLiteral("GetObsItmPedCol")), k.dialogo == Dialogo_::Nenhum ? 0 : 1);
    EXPECT_EQ(chamadas(QStringLiteral("SetObsItmPedCol")), k.enviado ? 1 : 0);
    if (k.dialogo != Dialogo_::Nenhum) {
        const auto &o = ultima(QStringLiteral("GetObsItmPedCol"));
        // The item's full key: branch, number, supplier, region, product and brand.
        const QStringList esperado{"0001", "00000031", "F1", "001", "P2", "M2"};
        ASSERT_EQ(o.args.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(o.args.at(i).toString(), esperado.at(i)) << "argumento " << i + 1;
        EXPECT_TRUE(o.byRef.at(5));
    }
    if (k.enviado) {
        const auto &c = ultima(QStringLiteral("SetObsItmPedCol"));
        ASSERT_EQ(c.args.size(), 2);
        const DataPacket r = c.args.at(0).toPacket();
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(campo(r, 0, "IDITPEDPRIONEG"), QString::fromUtf8(k.flagEnviado));
        // A text confirmed without changes is sent as empty, not as "antiga": only what was typed
        // travels.
        EXPECT_EQ(campo(r, 0, "DSOBSRENEGOCIA"), QString::fromUtf8(k.obsEnviada));
        EXPECT_EQ(campo(r, 0, "CDFILIAL"), p.filial);
        EXPECT_EQ(campo(r, 0, "NRPEDIDOCOL"), p.pedido);
        EXPECT_EQ(campo(r, 0, "NRPEDCOLETA"), p.numero);
        EXPECT_EQ(campo(r, 0, "CDFORNECED"), p.fornecedor);
        EXPECT_EQ(campo(r, 0, "CDREGIAO"), p.regiao);
        EXPECT_EQ(campo(r, 0, "CDPRODUTO"), QStringLiteral("P2"));
        EXPECT_EQ(campo(r, 0, "CDMARCA"), QStringLiteral("M2"));
        // 21.5 is the second of the item's two values, so sending the first, 20.0, would fail
        // here.
        EXPECT_DOUBLE_EQ(r.rows.at(0).at(r.fieldIndex(QStringLiteral("VRITEMPEDCOL"))).toDouble(), 21.5);
        EXPECT_EQ(c.args.at(1).toString(), QStringLiteral("ANA"));
        EXPECT_FALSE(sup::ShowAviActive());
    }
    // The item grid back on the item, showing its flag.
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString(), QStringLiteral("P2"));
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(),
              QString::fromLatin1(k.flagNaTela));
    // The dialog is modal and must be gone, with its global cleared, once the action ends.
    EXPECT_EQ(Cli_sup03612::frmObservProd, nullptr);
    EXPECT_TRUE(script.done());
}

// Status "NN" ignores the double click, while "SN" still opens the dialog. Turning a flag off asks
// for no observation. Cancel does make the call, with an empty flag, and the reloaded items then
// show "N".
INSTANTIATE_TEST_SUITE_P(
    Casos, Observacao,
    testing::Values(
        CasoObservacao{"naoRecebidoNada", "NN", "N", false, Dialogo_::Nenhum, false, "", "", "N"},
        CasoObservacao{"emNegociacaoNaoRecebido", "SN", "N", false, Dialogo_::ConfirmaIntacto, true, "S", "",
                       "S"},
        CasoObservacao{"desligaSemDialogo", "NA", "S", false, Dialogo_::Nenhum, true, "N", "", "N"},
        CasoObservacao{"desligaComEspaco", "NR", "S", true, Dialogo_::Nenhum, true, "N", "", "N"},
        CasoObservacao{"confirmaIntacto", "NA", "N", false, Dialogo_::ConfirmaIntacto, true, "S", "", "S"},
        CasoObservacao{"confirmaDigitado", "NA", "N", true, Dialogo_::ConfirmaDigitado, true, "S",
                       "Renegociar o preco", "S"},
        CasoObservacao{"ctrlEnterConfirma", "NA", "N", false, Dialogo_::CtrlEnter, true, "S",
                       "Renegociar o preco", "S"},
        CasoObservacao{"cancelaEnviaFlagVazio", "NA", "N", false, Dialogo_::Cancela, true, "", "", "N"},
        // The close box sends nothing: the flag stays on screen until the items load again.
        CasoObservacao{"caixaDeFecharNaoEnvia", "NA", "N", false, Dialogo_::FechaJanela, false, "", "", "S"}),
    [](const testing::TestParamInfo<CasoObservacao> &i) { return std::string(i.param.nome); });

TEST_F(Operacoes, RespostaSRecarregaAListaEVoltaAoPedidoEItem)
{
    abre();
    periodo();
    const Pedido a{"0001", "00000041", "F1", "001", "R1", "SA"};
    const Pedido b{"0001", "00000042", "F2", "002", "R1", "SA"};
    // P2 already has its flag on, so the space key turns it off at once and no dialog has to be
    // scripted.
    const DataPacket itensB =
        itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "N"}, {"P2", "M2", "Feijao", 20.0, 21.0, "N", "S"}});
    carrega(resultado(pedidos({a, b})));
    // Moving down to the second order loads its items, so the answer is queued before the key.
    transporte->expect(QStringLiteral("GetItemPedCol"), itensB);
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    sup::DBGrid *g = tela->dbgItemPedCol;
    g->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula(g, 1, "NMPRODUTO"));

    // The reply "S" asks for the whole list, not just the items. The second order then comes back
    // as "NA" instead of "SA", which proves that the row on screen is the new one.
    transporte->expect(QStringLiteral("SetObsItmPedCol"), QStringLiteral("S"));
    // The whole list again (its first order's items), then the remembered order's items.
    transporte->expect(QStringLiteral("GetPedColeta"),
                       resultado(pedidos({a, {b.filial, b.numero, b.fornecedor, b.regiao, b.pedido, "NA"}})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    transporte->expect(
        QStringLiteral("GetItemPedCol"),
        itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "N"}, {"P2", "M2", "Feijao", 20.0, 21.0, "N", "N"}}));
    QTest::keyClick(g, Qt::Key_Space);

    // The opening load and the one caused by the reply.
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString(), b.numero);
    EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("IDSITUPEDCOLETA")).asString(),
              QStringLiteral("NA"));
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString(), QStringLiteral("P2"));
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(),
              QStringLiteral("N"));
    EXPECT_FALSE(tela->cdsPedColeta->controlsDisabled());
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, ErroAoEnviarAObservacaoMantemOFlagNaTela)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kNA})), itens({{"P1", "M1", "Arroz", 10.0, 11.0, "N", "S"}}));
    transporte->expectError(QStringLiteral("SetObsItmPedCol"), QStringLiteral("Operador inválido."));
    script.expectError(QStringLiteral("Operador inválido."));
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Space);
    // The flag is changed on screen before the call and is not put back when the call fails: it
    // was "S" and stays "N". The single item load is the opening one.
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(),
              QStringLiteral("N"));
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 1);
    EXPECT_FALSE(sup::ShowAviActive());
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, FalhaAoLerAObservacaoTentaDeNovoNaProximaAtivacao)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kNA})));
    // Two answers for the same method, used in turn: the first read fails and the retry succeeds.
    transporte->expectError(QStringLiteral("GetObsItmPedCol"), QStringLiteral("Servidor ocupado."));
    transporte->expect(QStringLiteral("GetObsItmPedCol"), observacao(QStringLiteral("guardada")));
    script.modal(QStringLiteral("frmObservProd"), [this](QWidget *w) {
        auto *f = qobject_cast<TfrmObservProd *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // Waits until the first read has been tried; before that, an empty text would prove
        // nothing.
        QTRY_COMPARE(chamadas(QStringLiteral("GetObsItmPedCol")), 1);
        EXPECT_TRUE(f->memObserv->toPlainText().isEmpty());
        // The failed read leaves this flag set, and that is what lets the next activation read
        // again. After a successful read it is cleared.
        EXPECT_TRUE(f->boPrimeiraAtivacao);
        EXPECT_FALSE(sup::ShowAviActive());
        // Another window, then the dialog again: the observation is read once more.
        QWidget outra;
        outra.show();
        QApplication::setActiveWindow(&outra);
        // The dialog must really have lost activation before it is activated again, or there would
        // be no new activation to trigger the read.
        QTRY_VERIFY(!f->isActiveWindow());
        QApplication::setActiveWindow(f);
        QTRY_COMPARE(f->memObserv->toPlainText(), QStringLiteral("guardada"));
        EXPECT_FALSE(f->boPrimeiraAtivacao);
        QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
    });
    // The error box comes up while the dialog is already open, so it stands after the dialog in
    // the script.
    script.expectError(QStringLiteral("Servidor ocupado."));
    transporte->expect(QStringLiteral("SetObsItmPedCol"), QStringLiteral("N"));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Space);
    EXPECT_EQ(chamadas(QStringLiteral("GetObsItmPedCol")), 2);
    // The failed first read does not affect what is sent: confirming still turns the flag on.
    EXPECT_EQ(campo(ultima(QStringLiteral("SetObsItmPedCol")).args.at(0).toPacket(), 0, "IDITPEDPRIONEG"),
              QStringLiteral("S"));
    EXPECT_TRUE(script.done());
}

TEST_F(Operacoes, ObservacaoTemNoMaximo300Caracteres)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kNA})));
    transporte->expect(QStringLiteral("GetObsItmPedCol"), observacao(QString()));
    script.modal(QStringLiteral("frmObservProd"), [](QWidget *w) {
        auto *f = qobject_cast<TfrmObservProd *>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        f->memObserv->setFocus(Qt::MouseFocusReason);
        // 310 characters are typed and the last ten are dropped. The packet is checked afterwards
        // too, so the same 300 must reach the server.
        QTest::keyClicks(f->memObserv, QString(310, QLatin1Char('x')));
        EXPECT_EQ(f->memObserv->toPlainText().size(), 300);
        QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
    });
    transporte->expect(QStringLiteral("SetObsItmPedCol"), QStringLiteral("N"));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Space);
    EXPECT_EQ(campo(ultima(QStringLiteral("SetObsItmPedCol")).args.at(0).toPacket(), 0, "DSOBSRENEGOCIA"),
              QString(300, QLatin1Char('x')));
    EXPECT_TRUE(script.done());
}

// --- The e-mail error dialog ---------------------------------------------------------------------

// A long failure text can be read whole: the dialog resizes, the text column takes the width and
// wraps what does not fit in a row as tall as the text, and Ctrl+C copies the supplier and the
// whole text; Enter closes it.
TEST_F(Tela, DialogoDeErroDeEmailMostraECopiaOTextoInteiro)
{
    abre();
    const QString erro = QStringLiteral(
        "Falha ao conectar ao servidor de mensagens 127.0.0.1:2525 (conexão recusada). One or more "
        "unspecified errors occurred; no message was sent.");
    // Both datasets are emptied first, so that row 0 of the dialog is the failure registered here.
    Cli_sup03600::limpaFalhasEmail(*tela->cdsErroEmailForn, *tela->cdsErroEnvioEmail);
    Cli_sup03600::FalhaEmail f;
    f.cdFilial = QStringLiteral("0001");
    f.nrPedidoCol = QStringLiteral("500");
    f.cdForneced = QStringLiteral("10");
    f.tipo = QStringLiteral("R");
    f.nome = QStringLiteral("Alimentos Campo Verde Distribuidora");
    f.erro = erro;
    Cli_sup03600::registraFalhaEmail(*tela->cdsErroEmailForn, *tela->cdsErroEnvioEmail, f);
    // Set on the last line of the callback, so it stays false if the dialog never opened or if an
    // ASSERT in the callback returned early.
    bool viu = false;
    script.modal(QStringLiteral("frmErroEmailForn"), [&](QWidget *w) {
        auto *d = qobject_cast<TfrmErroEmailForn *>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_NE(d->minimumSize(), d->maximumSize()) << "the dialog cannot be resized";
        EXPECT_FALSE(d->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        sup::DBGrid *g = d->dbgPadrao;
        const int cErro = g->columnOf(QStringLiteral("ERRO"));
        // Measures the text wrapped to the cell's width less 8 pixels, with 10000 as a height it
        // will not reach. The cell must be at least that tall and lie wholly inside the viewport.
        // The width is read at each call, so the same check serves after the resize.
        const auto textoCabe = [&] {
            const QRect cel = g->visualRect(g->model()->index(0, cErro));
            const QRect precisa =
                g->fontMetrics().boundingRect(QRect(0, 0, cel.width() - 8, 10000), Qt::TextWordWrap, erro);
            return cel.height() >= precisa.height() && g->viewport()->rect().contains(cel);
        };
        EXPECT_TRUE(textoCabe()) << "the failure text is cut";
        const int antes = g->columnWidth(cErro);
        d->resize(d->width() + 200, d->height() + 60);
        // Of the 200 pixels added to the dialog at least 150 must go to the text column. The new
        // layout may come a little later, so the check is repeated until it holds.
        QTRY_VERIFY(g->columnWidth(cErro) >= antes + 150);
        EXPECT_TRUE(textoCabe());
        // Emptied first, so that text left from an earlier copy cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        g->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), f.nome + QLatin1Char('\t') + erro);
        QTest::keyClick(g, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
        viu = true;
    });
    // Returns only when the dialog is closed, so the whole callback above has run by the next
    // line.
    Cli_sup03603::CriaErroEmailForn(QStringLiteral("1"));
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
}

} // namespace
