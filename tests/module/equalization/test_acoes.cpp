// The equalization's search, cancel, print and close as the buyer uses them, against the scripted
// server. Pending price changes are written into the datasets as the price change writes them.
#include "telaequalizacao.h"

#include "core/format.h"
#include "equalization/Cli_sup03602.h"
#include "equalization/Cli_sup03604.h"
#include "framework/numberedit.h"
#include "framework/pesquisagrade.h"
#include "reports/Cli_sup03606.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <map>

using namespace equalizacao;
using namespace analise;
using sup::DataPacket;
using sup::Variant;

namespace {

class Acoes : public TelaEqualizacao
{
protected:
    // A confirmed price, written by the price change's own function: the cube's row and the
    // analysis row (price, changed mark, justification), the tables behind the cells, the cell's
    // line of the quotation list; then the toolbar.
    static void alteraPreco(TfrmEqualizacaoForn *f, const QString &r, const QString &fo, const QString &p,
                            double preco)
    {
        Cli_sup03601::AlteracaoPreco a;
        a.regiao = r;
        a.fornecedor = fo;
        a.produto = p;
        a.confirmado = {preco, QStringLiteral("Negociado")};
        f->ActiveDecision(false);
        const bool alterou = Cli_sup03601::aplicaAlteracaoPreco(
            {*f->cdsAltAnalise, *f->cdsStringList, f->tabelas, f->stlCotacao}, a, {});
        f->ActiveDecision(true);
        ASSERT_TRUE(alterou);
        f->BarraFerramenta();
    }
    QStringList metodosDesde(qsizetype inicio) const
    {
        QStringList m;
        for (qsizetype i = inicio; i < transporte->calls().size(); ++i)
            m << transporte->calls().at(i).method;
        return m;
    }
};

const QString kCanc = QStringLiteral("Confirma cancelamento das alterações?");
const QString kDescarta = QStringLiteral("Existem alterações não confirmadas. Deseja descartá-las?");

} // namespace

// --- Cancel ---------------------------------------------------------------------------------------

TEST_F(Acoes, CancelarDepoisDeVariasAlteracoesVoltaCoresEValores)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        const Pintura antes = pinta(f);
        const QStringList cotacaoAntes = f->stlCotacao;
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
        const struct
        {
            QString r, fo, p;
            double preco;
        } alteracoes[] = {{R1, F1, PA, 9.75}, {R1, F3, PU, 6.5}, {R2, F2, PF, 4.2}};
        for (const auto &a : alteracoes)
            alteraPreco(f, a.r, a.fo, a.p, a.preco);
        const Pintura alterada = pinta(f);
        for (const auto &a : alteracoes) {
            const auto pos = posicao(f, a.r, a.fo, a.p);
            const Pintada &cel = alterada.at({pos.first, pos.second});
            EXPECT_EQ(cel.texto, sup::FormatFloat("#,##0.00000", a.preco));
            EXPECT_EQ(cel.cor, QColor(255, 0, 0));
            EXPECT_NE(cel, antes.at({pos.first, pos.second}));
        }
        ASSERT_EQ(f->cdsAltAnalise->changeCount(), 3);
        EXPECT_TRUE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtCancelar->isEnabled());
        EXPECT_FALSE(f->sbtImprimir->isEnabled());

        // No keeps every change.
        script.expectMessage(sup::DialogType::Confirmation, kCanc, sup::ModalResult::No);
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 3);
        EXPECT_EQ(pinta(f), alterada);

        vaiPara(f, {3, 2});
        const QString produtoNoPainel = f->edtProduto->text();
        script.expectMessage(sup::DialogType::Confirmation, kCanc, sup::ModalResult::Yes);
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        // The cursor stays where the buyer left it, with its detail panel.
        EXPECT_EQ(qMakePair(f->degAnalise->col(), f->degAnalise->row()), qMakePair(3, 2));
        EXPECT_EQ(f->edtProduto->text(), produtoNoPainel);
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_EQ(f->cdsStringList->changeCount(), 0);
        EXPECT_EQ(pinta(f), antes);
        EXPECT_EQ(f->stlCotacao, cotacaoAntes);
        EXPECT_EQ(f->stlCotacao, f->stlOldCotacao);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
        EXPECT_TRUE(f->sbtImprimir->isEnabled());
        // The screen stays open for the next change.
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->desAnalise->active());
    });
}

// The changes made as the buyer makes them, through the unit-price and justification dialogs; the
// cancel brings back the rows, the cells and the quotation list as they were loaded.
TEST_F(Acoes, CancelarAlteracoesFeitasPelosDialogos)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        const Pintura antes = pinta(f);
        const QStringList cotacaoAntes = f->stlCotacao;
        const sup::DataPacket linhasAntes = f->cdsStringList->data();
        const auto altera = [&](QPair<int, int> p, const QString &preco) {
            script.modal(QStringLiteral("frmPrecoUnit"), [preco](QWidget *w) {
                auto *d = qobject_cast<TfrmPrecoUnit *>(w);
                ASSERT_NE(d, nullptr);
                QTRY_VERIFY(d->nedPrecoUnit->hasFocus());
                d->nedPrecoUnit->selectAll();
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
                QTest::keyClicks(d->nedPrecoUnit, preco);
                QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
            });
            script.modal(QStringLiteral("frmObservJust"), [](QWidget *w) {
                auto *j = qobject_cast<TfrmObservJust *>(w);
                ASSERT_NE(j, nullptr);
                QTRY_VERIFY(j->memObserv->hasFocus());
                QTest::keyClicks(j->memObserv, QStringLiteral("Negociado por telefone"));
                QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
            });
            sup::TNewDecisionGrid *g = f->degAnalise;
            ASSERT_TRUE(g->GotoCell(p.first, p.second));
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(p.first, p.second).center());
        };
        altera(posicao(f, R1, F2, PU), QStringLiteral("7,25"));
        altera(posicao(f, R2, F3, PA), QStringLiteral("9,1"));
        EXPECT_TRUE(script.done());
        ASSERT_EQ(f->cdsAltAnalise->changeCount(), 2);
        EXPECT_NE(pinta(f), antes);
        EXPECT_TRUE(f->sbtCancelar->isEnabled());

        script.expectMessage(sup::DialogType::Confirmation, kCanc, sup::ModalResult::Yes);
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(pinta(f), antes);
        EXPECT_EQ(f->stlCotacao, cotacaoAntes);
        EXPECT_EQ(f->cdsStringList->data().rows, linhasAntes.rows);
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
    });
}

// With the history shown, the cancel reads it once for the cell, whose current price came back.
TEST_F(Acoes, CancelarComOHistoricoLigadoRecarregaOHistoricoDaCelula)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        vaiPara(f, posicao(f, R1, F1, PA));
        const UltimaCotacao cot{10, 9, sup::DateTime::fromDate(2026, 11, 2),
                                sup::DateTime::fromDate(2026, 11, 8)};
        transporte->expect(QStringLiteral("GetHistorico"), historico(cot));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        EXPECT_EQ(f->nedVariacao->text(), QStringLiteral("10,00")); // 11 against 10
        alteraPreco(f, R1, F1, PA, 12);
        const qsizetype inicio = transporte->calls().size();
        script.expectMessage(sup::DialogType::Confirmation, kCanc, sup::ModalResult::Yes);
        transporte->expect(QStringLiteral("GetHistorico"), historico(cot));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(metodosDesde(inicio), QStringList{"GetHistorico"});
        EXPECT_EQ(f->nedVariacao->text(), QStringLiteral("10,00"));
        EXPECT_EQ(qMakePair(f->degAnalise->col(), f->degAnalise->row()), posicao(f, R1, F1, PA));
    });
}

// --- Print ----------------------------------------------------------------------------------------

TEST_F(Acoes, ImprimirNuncaComAlteracaoPendente)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        alteraPreco(f, R1, F2, PA, 10.1);
        EXPECT_FALSE(f->sbtImprimir->isEnabled());
        const qsizetype inicio = transporte->calls().size();
        QTest::mouseClick(f->sbtImprimir, Qt::LeftButton);
        f->sbtImprimirClick(); // nor through the handler itself
        EXPECT_EQ(metodosDesde(inicio), QStringList());
        script.yes(kDescarta); // the close drops the change
    });
}

// The list is made, the report opens over it, and the server drops it once the report has closed,
// also when the report failed; a failure of the list itself opens nothing.
TEST_F(Acoes, ImprimirPreparaALista_AbreORelatorioEApagaALista)
{
    const struct
    {
        const char *nome;
        bool erroLista, relatorioFalha, erroApagar;
        QStringList chamadas;
    } casos[] = {
        {"tudo certo", false, false, false, {"GetListaPed", "DeleteLista"}},
        {"relatório falhou", false, true, false, {"GetListaPed", "DeleteLista"}},
        {"lista recusada", true, false, false, {"GetListaPed"}},
        {"erro ao apagar, depois do relatório", false, false, true, {"GetListaPed", "DeleteLista"}},
    };
    carregaEMarca();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        abreEUsa([&](TfrmEqualizacaoForn *f) {
            const qsizetype inicio = transporte->calls().size();
            bool abriu = false;
            if (c.erroLista) {
                transporte->expectError(QStringLiteral("GetListaPed"), QStringLiteral("Lista não gravada."));
                script.expectError(QStringLiteral("Lista não gravada."));
            } else {
                transporte->expect(QStringLiteral("GetListaPed"), QStringLiteral("00000042"));
                script.modal(QStringLiteral("frmPedColInt"), [&](QWidget *w) {
                    auto *r = qobject_cast<TfrmPedColInt *>(w);
                    ASSERT_NE(r, nullptr);
                    abriu = true;
                    EXPECT_EQ(Cli_sup03606::stNrListaPed, QStringLiteral("00000042"));
                    // The list lives while the report is open.
                    EXPECT_EQ(metodosDesde(inicio), QStringList{"GetListaPed"});
                    if (c.relatorioFalha) {
                        script.expectError(sup::TfrmDadosGerRel::noEngineText());
                        QTest::mouseClick(r->sbtVisualizar, Qt::LeftButton);
                    }
                    QTest::mouseClick(r->sbtFechar, Qt::LeftButton);
                });
                if (c.erroApagar) {
                    transporte->expectError(QStringLiteral("DeleteLista"), QStringLiteral("Lista em uso."));
                    script.expectError(QStringLiteral("Lista em uso."));
                } else {
                    transporte->expect(QStringLiteral("DeleteLista"), DataPacket());
                }
            }
            QTest::mouseClick(f->sbtImprimir, Qt::LeftButton);
            EXPECT_EQ(abriu, !c.erroLista);
            EXPECT_EQ(metodosDesde(inicio), c.chamadas);
            const auto &lista = transporte->calls().at(inicio);
            ASSERT_EQ(lista.args.size(), 1);
            const DataPacket pedidos = lista.args.at(0).toPacket();
            ASSERT_EQ(pedidos.rowCount(), 1);
            EXPECT_EQ(pedidos.rows.at(0).at(pedidos.fieldIndex(QStringLiteral("IDMARCADO"))).toString(), "S");
            EXPECT_EQ(pedidos.rows.at(0).at(pedidos.fieldIndex(QStringLiteral("NRPEDCOLETA"))).toString(),
                      kPedido.numero);
            if (c.chamadas.size() > 1) {
                EXPECT_EQ(transporte->calls().at(inicio + 1).args.at(0).toString(),
                          QStringLiteral("00000042"));
            }
            EXPECT_TRUE(f->isVisible());
        });
    }
}

// --- Close ----------------------------------------------------------------------------------------

TEST_F(Acoes, FecharEscondeLimpaLiberaOPrecoUnitarioEEsvaziaOCache)
{
    carregaEMarca();
    const int lidosAntes = chamadas(QStringLiteral("GetItemPedCol"));
    ASSERT_GT(tela->vCacheItens.count(), 0);
    QPointer<TfrmPrecoUnit> dialogo;
    TfrmEqualizacaoForn *aberta = nullptr;
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        aberta = f;
        Cli_sup03602::frmPrecoUnit = sup::createForm<TfrmPrecoUnit>(*f);
        dialogo = Cli_sup03602::frmPrecoUnit;
        ASSERT_GT(f->tabelas.linhas(), 0);
        ASSERT_FALSE(f->stlCotacao.isEmpty());
    });
    ASSERT_NE(aberta, nullptr);
    EXPECT_EQ(Cli_sup03601::frmEqualizacaoForn, aberta);
    EXPECT_TRUE(Cli_sup03601::boIdCriado);
    EXPECT_TRUE(aberta->isHidden());
    for (sup::ClientDataSet *ds : {aberta->cdsAltAnalise, aberta->cdsAuxiliar, aberta->cdsStringList})
        EXPECT_FALSE(ds->active()) << ds->objectName().toStdString();
    EXPECT_TRUE(aberta->stlCotacao.isEmpty());
    EXPECT_TRUE(aberta->stlOldCotacao.isEmpty());
    EXPECT_EQ(aberta->tabelas.linhas(), 0);
    EXPECT_EQ(Cli_sup03602::frmPrecoUnit, nullptr);
    EXPECT_TRUE(dialogo.isNull());
    // The cache was emptied: the current order's items were read from the server again, and are
    // the only ones it holds now.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), lidosAntes + 1);
    EXPECT_EQ(tela->vCacheItens.count(), 1);
    // Without a unit-price dialog the close frees nothing.
    abreEUsa([&](TfrmEqualizacaoForn *f) { EXPECT_EQ(f, aberta); });
    EXPECT_EQ(Cli_sup03602::frmPrecoUnit, nullptr);
}

// A pending price change at the close: the buyer is asked; No keeps the screen open with the
// change, Yes closes it (the close box and the close button alike).
TEST_F(Acoes, FecharComAlteracaoPendentePerguntaAntes)
{
    const struct
    {
        const char *nome;
        bool botao; // the toolbar's close button, else the window's close box
    } casos[] = {{"botão fechar", true}, {"caixa da janela", false}};
    carregaEMarca();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        abreEUsa([&](TfrmEqualizacaoForn *f) {
            const auto fecha = [&] {
                if (c.botao)
                    QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
                else
                    f->close();
            };
            alteraPreco(f, R1, F2, PA, 10.1);
            script.expectMessage(sup::DialogType::Confirmation, kDescarta, sup::ModalResult::No);
            fecha();
            EXPECT_TRUE(script.done());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->cdsAltAnalise->changeCount(), 1);
            EXPECT_TRUE(f->sbtConfirmar->isEnabled());
            script.expectMessage(sup::DialogType::Confirmation, kDescarta, sup::ModalResult::Yes);
            transporte->expect(QStringLiteral("GetItemPedCol"), tela::umItem());
            fecha();
            EXPECT_TRUE(script.done());
            EXPECT_FALSE(f->isVisible());
        });
        EXPECT_EQ(chamadas(QStringLiteral("SetAltAnalise")), 0);
    }
}

// --- The main screen behind ----------------------------------------------------------------------

// While the equalization is open, the main screen behind it shows the items of the row its list
// highlights: the current order, not the first marked one.
TEST_F(Acoes, TelaPrincipalAtrasMostraOsItensDaLinhaAtual)
{
    const tela::Pedido b{"0001", "00000078", "20", "002", "501", "NA"};
    const tela::Pedido c{"0001", "00000079", "30", "003", "502", "NA"};
    abre();
    periodo();
    carrega(tela::resultado(tela::pedidos({kPedido, b, c})));
    sup::DBGrid *g = tela->dbgPadrao;
    const auto clicaLinha = [g](int linha, bool duplo) {
        const QPoint p = g->visualRect(g->model()->index(linha, g->columnOf("NMREGIAO"))).center();
        if (duplo)
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
        else
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    };
    // The second and third orders marked (their items read as the list moves to them), then the
    // first, unmarked, made current again.
    transporte->expect(QStringLiteral("GetItemPedCol"),
                       tela::itens({{"PB", "M1", "Feijao", 5.0, 6.0, "N", "N"}}));
    clicaLinha(1, true);
    transporte->expect(QStringLiteral("GetItemPedCol"),
                       tela::itens({{"PC", "M1", "Milho", 5.0, 6.0, "N", "N"}}));
    clicaLinha(2, true);
    clicaLinha(0, false);
    ASSERT_EQ(tela->cdsPedColeta->currentRow(), 0);
    ASSERT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString(), QStringLiteral("P1"));
    abreEUsa([&](TfrmEqualizacaoForn *) {
        const int atual = tela->cdsPedColeta->currentRow();
        EXPECT_EQ(g->currentIndex().row(), atual);
        const QString produto = tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString();
        EXPECT_EQ(produto, QStringList({"P1", "PB", "PC"}).value(atual))
            << "the list highlights row " << atual << ", the items are of " << produto.toStdString();
        EXPECT_EQ(atual, 0);
    });
}

// Every order marked at once (Ctrl+space) from the first: the list stays on that order, whose
// items are the ones shown, while the equalization is open over it.
TEST_F(Acoes, MarcarTodasMantemALinhaDosItensMostrados)
{
    const tela::Pedido b{"0001", "00000078", "20", "002", "501", "NA"};
    const tela::Pedido c{"0001", "00000079", "30", "003", "502", "NA"};
    abre();
    periodo();
    carrega(tela::resultado(tela::pedidos({kPedido, b, c})));
    sup::DBGrid *g = tela->dbgPadrao;
    g->setFocus(Qt::MouseFocusReason);
    // The action alternates unmarking and marking every order: pressed until all are marked.
    for (int i = 0; i < 2 && tela->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).asString() != "S";
         ++i)
        QTest::keyClick(g, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).asString(), QStringLiteral("S"));
    EXPECT_EQ(tela->cdsPedColeta->currentRow(), 0);
    EXPECT_EQ(g->currentIndex().row(), 0);
    abreEUsa([&](TfrmEqualizacaoForn *) {
        EXPECT_EQ(tela->cdsPedColeta->currentRow(), 0);
        EXPECT_EQ(g->currentIndex().row(), 0);
        EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString(),
                  QStringLiteral("P1"));
    });
    // Only the first order's items were ever read (and again after the close).
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 2);
}

// --- Menu entries and captions ------------------------------------------------------------------

// Confirm and cancel are menu entries too, enabled with their buttons; the cancel entry runs the
// cancel as the button does.
TEST_F(Acoes, ConfirmarECancelarTambemNoMenu)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        QMenu *operacoes = f->mnuPrincipal->findChild<QMenu *>(QStringLiteral("mnuOperacoes"));
        ASSERT_NE(operacoes, nullptr);
        EXPECT_TRUE(operacoes->actions().contains(f->mnuConfirmar));
        EXPECT_TRUE(operacoes->actions().contains(f->mnuCancelar));
        EXPECT_EQ(f->mnuConfirmar->text(), QStringLiteral("&Confirmar"));
        EXPECT_EQ(f->mnuCancelar->text(), QStringLiteral("C&ancelar"));
        EXPECT_FALSE(f->mnuConfirmar->isEnabled());
        EXPECT_FALSE(f->mnuCancelar->isEnabled());
        alteraPreco(f, R1, F2, PA, 10.1);
        EXPECT_TRUE(f->mnuConfirmar->isEnabled());
        EXPECT_TRUE(f->mnuCancelar->isEnabled());
        // Opened from the menu bar and chosen with the keys, as the buyer does.
        QTest::mouseClick(f->mnuPrincipal, Qt::LeftButton, {},
                          f->mnuPrincipal->actionGeometry(operacoes->menuAction()).center());
        QTRY_VERIFY(operacoes->isVisible());
        operacoes->setActiveAction(f->mnuCancelar);
        script.expectMessage(sup::DialogType::Confirmation, kCanc, sup::ModalResult::Yes);
        QTest::keyClick(operacoes, Qt::Key_Return);
        QTRY_VERIFY(script.done());
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_FALSE(f->mnuConfirmar->isEnabled());
        EXPECT_FALSE(f->mnuCancelar->isEnabled());
    });
}

// The previous-price dimension's name over its column is yellow and centred; the product's keeps
// the label colour.
TEST_F(Acoes, TituloPrecoAnteriorAmareloECentralizado)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        const sup::DecisionDrawCell anterior = f->degAnalise->drawnCell(-1, -1);
        EXPECT_EQ(anterior.kind, sup::DecisionCellKind::Caption);
        EXPECT_EQ(anterior.text, QStringLiteral("Preço Anterior"));
        EXPECT_EQ(anterior.color, QColor(255, 255, 0));
        EXPECT_EQ(anterior.alignment, Qt::AlignCenter);
        const sup::DecisionDrawCell produto = f->degAnalise->drawnCell(-2, -1);
        EXPECT_EQ(produto.text, QStringLiteral("Produto/Marca/Qtde."));
        EXPECT_EQ(produto.color, sup::TNewDecisionGrid::clBtnFace);
    });
}

// --- Search ---------------------------------------------------------------------------------------

TEST_F(Acoes, ProcurarAbreAPesquisaDaGradeEMoveOCursor)
{
    carregaEMarca();
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        const QPair<int, int> gama = {f->desAnalise->columnAt({R1, F3, Cli_sup03601::kTipoPreco}),
                                      f->desAnalise->rowAt({PU, "A"})};
        script.modal(QStringLiteral("frmPesquisaGrade"), [&](QWidget *w) {
            auto *p = qobject_cast<sup::TfrmPesquisaGrade *>(w);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->screenCode(), QStringLiteral("SUP01717"));
            QTest::keyClicks(p->edtTexto, QStringLiteral("gama"));
            EXPECT_EQ(f->degAnalise->col(), gama.first);
            QTest::keyClick(p->edtTexto, Qt::Key_Return); // GAMA in SUL
            EXPECT_EQ(f->degAnalise->col(), f->desAnalise->columnAt({R2, F3, Cli_sup03601::kTipoPreco}));
            QTest::keyClick(p->edtTexto, Qt::Key_F3, Qt::ShiftModifier); // back to NORTE
            EXPECT_EQ(f->degAnalise->col(), gama.first);
            p->edtTexto->clear();
            // A product: its row, in the column where the typing left the cursor ("u" finds SUL).
            QTest::keyClicks(p->edtTexto, QStringLiteral("uva"));
            EXPECT_EQ(f->degAnalise->row(), gama.second);
            EXPECT_EQ(f->degAnalise->col(), f->desAnalise->columnAt({R2, F1, Cli_sup03601::kTipoPreco}));
            QTest::keyClick(p->edtTexto, Qt::Key_Escape);
            EXPECT_FALSE(p->isVisible());
        });
        f->degAnalise->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(f->sbtProcurar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        // The detail panel follows the cell found.
        EXPECT_TRUE(f->edtProduto->text().contains(QStringLiteral("UVA")));
        EXPECT_TRUE(f->isVisible());
    });
}
