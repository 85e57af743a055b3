// The main screen as a buyer meets it in the host window: window-state changes, menus and
// dialogs are no entering or leaving of the filter panel; the quotation in the status strip;
// the product check and F9 on the product edits; columns that fit and keep the user's widths.
#include "support/telafixture.h"

#include "framework/search.h"
#include "framework/usersettings.h"
#include "operations/Cli_sup03605.h"
#include "operations/Cli_sup03612.h"
#include "operations/Cli_sup03613.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

using namespace tela;
using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

const Pedido kP1{"0001", "00000001", "F1", "001", "R1", "NA"};
const Pedido kP2{"0001", "00000002", "F2", "002", "R1", "SA"};

QString marcas(TfrmCtrlPedColeta *t)
{
    QString s;
    const int f = t->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).index();
    for (int r = 0; r < t->cdsPedColeta->recordCount(); ++r)
        s += t->cdsPedColeta->valueAt(r, f).toString();
    return s;
}

// A click as the user makes it, in the middle of the widget (a row of a grid: its first row).
void clica(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), qMin(10, w->height() / 2)));
}
void clicaGrade(sup::DBGrid *g)
{
    clica(g->viewport());
}

// Drags the right border of a column's title by dx pixels, as the user does with the mouse.
void arrasta(sup::DBGrid *g, const QString &campo, int dx)
{
    QHeaderView *h = g->horizontalHeader();
    const int i = g->columnOf(campo);
    const int borda = h->sectionViewportPosition(i) + h->sectionSize(i) - 1;
    const int y = h->height() / 2;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(borda, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(borda + dx, y),
                     h->viewport()->mapToGlobal(QPointF(borda + dx, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &move);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(borda + dx, y));
}

int largura(sup::DBGrid *g, const char *campo)
{
    return g->columnWidth(g->columnOf(QString::fromLatin1(campo)));
}

// The screen in a host window with its MDI area, as the client opens it.
class TelaNaArea : public Tela
{
protected:
    void SetUp() override
    {
        Tela::SetUp();
        sup::setUserSettingsFile(dir.filePath(QStringLiteral("usuario.ini")));
        host = new QMainWindow;
        area = new QMdiArea;
        host->setCentralWidget(area);
        host->resize(1280, 800);
        host->show();
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }
    void TearDown() override
    {
        delete host; // the area, the child window and the screen in it
        tela = nullptr;
        sup::setUserSettingsFile(QString());
        Tela::TearDown();
    }
    void abreNaArea()
    {
        transporte->expect(QStringLiteral("GetParamGeral"), paramGeral(QStringLiteral("N")));
        Cli_sup03600::CriaCtrlPedColeta();
        tela = Cli_sup03600::frmCtrlPedColeta;
        ASSERT_NE(tela, nullptr);
        ASSERT_NE(tela->mdiSubWindow(), nullptr);
        QApplication::processEvents();
    }
    // Into the panel with a click on a radio button already checked, out with a click on the list.
    void carregaNaArea(const VariantList &seis)
    {
        clica(tela->rbtNaoGerados);
        ASSERT_EQ(focado(), QStringLiteral("rbtNaoGerados"));
        transporte->expect(QStringLiteral("GetPedColeta"), seis);
        transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
        clicaGrade(tela->dbgPadrao);
        ASSERT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
    }
    // Two orders loaded and both marked with the space key.
    void listaComDuasMarcadas()
    {
        periodo();
        carregaNaArea(resultado(pedidos({kP1, kP2})));
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
        transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
        QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
        ASSERT_EQ(marcas(tela), QStringLiteral("SS"));
    }
    // The list, its marks, the items and the operations stay as they were.
    void listaIntacta()
    {
        EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
        EXPECT_EQ(marcas(tela), QStringLiteral("SS"));
        EXPECT_EQ(tela->cdsItemPedCol->recordCount(), 1);
        EXPECT_TRUE(tela->btnGeraCot->isEnabled());
        EXPECT_TRUE(tela->mnuGeraCot->isEnabled());
        EXPECT_EQ(focado(), QStringLiteral("dbgPadrao"));
    }
    QMdiSubWindow *janela() const { return tela->mdiSubWindow(); }

    // Opens the maintenance menu with a click on the menu bar and closes it with Escape.
    void menuEEscape()
    {
        QMenuBar *mb = tela->mnuPrincipal;
        QTest::mouseClick(mb, Qt::LeftButton, {},
                          mb->actionGeometry(tela->mnuManutencao->menuAction()).center());
        QApplication::processEvents();
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_EQ(popup, tela->mnuManutencao);
        QTest::keyClick(popup, Qt::Key_Escape);
        QApplication::processEvents();
        // The first Escape leaves the menu bar highlighted, the second gives the focus back.
        if (QApplication::focusWidget() == mb)
            QTest::keyClick(mb, Qt::Key_Escape);
        QApplication::processEvents();
    }

    QMainWindow *host = nullptr;
    QMdiArea *area = nullptr;
};

// --- Window states, menus and dialogs --------------------------------------------------------------

struct CasoJanela
{
    const char *nome;
    void (*faz)(QMdiSubWindow *);
};

class EstadosDaJanela : public TelaNaArea, public testing::WithParamInterface<CasoJanela>
{
};

TEST_P(EstadosDaJanela, NaoEntramNemSaemDoPainel)
{
    abreNaArea();
    listaComDuasMarcadas();
    GetParam().faz(janela());
    QApplication::processEvents();
    listaIntacta();
}

INSTANTIATE_TEST_SUITE_P(Estados, EstadosDaJanela,
                         testing::Values(CasoJanela{"maximiza", [](QMdiSubWindow *j) { j->showMaximized(); }},
                                         CasoJanela{"maximizaERestaura",
                                                    [](QMdiSubWindow *j) {
                                                        j->showMaximized();
                                                        QApplication::processEvents();
                                                        j->showNormal();
                                                    }},
                                         CasoJanela{"minimizaERestaura",
                                                    [](QMdiSubWindow *j) {
                                                        j->showMinimized();
                                                        QApplication::processEvents();
                                                        j->showNormal();
                                                        j->mdiArea()->setActiveSubWindow(j);
                                                    }}),
                         [](const testing::TestParamInfo<CasoJanela> &i) {
                             return std::string(i.param.nome);
                         });

TEST_F(TelaNaArea, MaximizarTelaRecemAbertaNaoValidaOPainel)
{
    abreNaArea();
    const QString antes = focado();
    janela()->showMaximized();
    QApplication::processEvents();
    janela()->showNormal();
    QApplication::processEvents();
    // No box (the strict prompt script fails on any) and no call beyond the general parameters.
    EXPECT_EQ(transporte->calls().size(), 1);
    EXPECT_EQ(focado(), antes);
}

TEST_F(TelaNaArea, MenuFechadoComEscNaoRecarregaALista)
{
    abreNaArea();
    listaComDuasMarcadas();
    menuEEscape();
    listaIntacta();
}

TEST_F(TelaNaArea, MenuFechadoComEscDentroDoPainelNaoSaiDele)
{
    abreNaArea();
    listaComDuasMarcadas();
    clica(tela->rbtNaoGerados); // entering empties the list
    EXPECT_TRUE(tela->cdsPedColeta->isEmpty());
    menuEEscape();
    EXPECT_EQ(focado(), QStringLiteral("rbtNaoGerados"));
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1);
    EXPECT_FALSE(tela->btnGeraCot->isEnabled());
    // Leaving the panel afterwards still loads the list, once.
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kP1})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    clicaGrade(tela->dbgPadrao);
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    EXPECT_TRUE(tela->btnGeraCot->isEnabled());
}

TEST_F(TelaNaArea, DialogoFechadoNaoEntraNoPainel)
{
    abreNaArea();
    listaComDuasMarcadas();
    // The order search, opened from the list and cancelled.
    script.modal(QStringLiteral("frmProcura"), [](QWidget *w) { w->close(); });
    clica(tela->sbtProcurar);
    QApplication::setActiveWindow(host);
    QApplication::processEvents();
    EXPECT_TRUE(script.done());
    listaIntacta();
}

// The dialogs of the main screen open centred over it, wherever its window sits in the host:
// the expiry and the observation (modal) and the duplication (modeless).
TEST_F(TelaNaArea, DialogosAbremNoCentroDaTela)
{
    abreNaArea();
    janela()->setGeometry(250, 120, 520, 420);
    QApplication::setActiveWindow(host);
    listaComDuasMarcadas();
    const auto centro = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).center(); };
    const auto confere = [&](QWidget *d) {
        const QPoint c = d->geometry().center(), t = centro(tela);
        EXPECT_LE((c - t).manhattanLength(), 4) << d->objectName().toStdString() << " at " << c.x() << ","
                                                << c.y() << ", screen at " << t.x() << "," << t.y();
    };
    script.modal(QStringLiteral("frmDtExpiracao"), [&](QWidget *w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        confere(w);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    clica(tela->sbtRetPedNaoRec);
    EXPECT_TRUE(script.done());

    // The host window is active again once the dialog has closed.
    QApplication::setActiveWindow(host);
    transporte->expect(QStringLiteral("GetObsItmPedCol"),
                       pacote(Cli_sup03600::defineCdsObsItmPedCol, {"DSOBSRENEGOCIA"}, {{"guardada"}}));
    script.modal(QStringLiteral("frmObservProd"), [&](QWidget *w) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        confere(w);
        w->close(); // its close box: nothing is sent
    });
    sup::DBGrid *itens = tela->dbgItemPedCol;
    QTest::mouseDClick(itens->viewport(), Qt::LeftButton, {},
                       itens->visualRect(itens->model()->index(0, itens->columnOf("NMPRODUTO"))).center());
    EXPECT_TRUE(script.done());

    QApplication::setActiveWindow(host);
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    script.yes(QStringLiteral("Deseja duplicar os pedidos selecionados?"));
    clica(tela->sbtDuplicar);
    ASSERT_NE(Cli_sup03613::frmDuplica, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Cli_sup03613::frmDuplica));
    confere(Cli_sup03613::frmDuplica);
    Cli_sup03613::frmDuplica->free();
    EXPECT_TRUE(script.done());
}

TEST_F(TelaNaArea, TabDoUsuarioAindaSaiDoPainel)
{
    abreNaArea();
    listaComDuasMarcadas();
    clica(tela->rbtNaoGerados); // entering empties the list
    ASSERT_TRUE(tela->cdsPedColeta->isEmpty());
    janela()->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(focado(), QStringLiteral("rbtNaoGerados"));
    // Tab on until the focus leaves the panel: the list comes again, once.
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kP1})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    for (int i = 0; i < 60 && tela->panFilial->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(tela->panFilial->isAncestorOf(QApplication::focusWidget())) << focado().toStdString();
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 1);
    EXPECT_TRUE(tela->btnGeraCot->isEnabled());
}

// The product code edits check their code when the user leaves them, not when a window-state
// change or a menu moves the focus around.
enum class Mudanca { Maximiza, MaximizaERestaura, MenuComEsc };
struct CasoProduto
{
    const char *nome;
    Mudanca mudanca;
};

void PrintTo(const CasoProduto &c, std::ostream *os)
{
    *os << c.nome;
}

class SaidaDoCodigoDoProduto : public TelaNaArea, public testing::WithParamInterface<CasoProduto>
{
};

TEST_P(SaidaDoCodigoDoProduto, SoQuandoOUsuarioSai)
{
    abreNaArea();
    for (sup::MaskEdit *m : {tela->medCdProdIni, tela->medCdProdFin}) {
        clica(m);
        ASSERT_EQ(focado(), m->objectName());
        QTest::keyClick(m, Qt::Key_Home);
        QTest::keyClicks(m, QStringLiteral("990990999")); // no such product
        switch (GetParam().mudanca) {
        case Mudanca::Maximiza:
            janela()->showMaximized();
            break;
        case Mudanca::MaximizaERestaura:
            janela()->showMaximized();
            QApplication::processEvents();
            janela()->showNormal();
            break;
        case Mudanca::MenuComEsc:
            menuEEscape();
            break;
        }
        QApplication::processEvents();
        // No box (the strict prompt script fails on any), and the focus where the user left it.
        EXPECT_EQ(focado(), m->objectName());
        EXPECT_TRUE(script.done());
        // The user's own move out still checks the code: the box, and the focus back on the edit.
        script.ok();
        clica(tela->chbAceito);
        EXPECT_TRUE(script.done()) << m->objectName().toStdString();
        EXPECT_EQ(focado(), m->objectName());
        janela()->showNormal();
        QApplication::processEvents();
        m->clear();
    }
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 0);
}

INSTANTIATE_TEST_SUITE_P(Mudancas, SaidaDoCodigoDoProduto,
                         testing::Values(CasoProduto{"maximiza", Mudanca::Maximiza},
                                         CasoProduto{"maximizaERestaura", Mudanca::MaximizaERestaura},
                                         CasoProduto{"menuComEsc", Mudanca::MenuComEsc}),
                         [](const testing::TestParamInfo<CasoProduto> &i) {
                             return std::string(i.param.nome);
                         });

// --- Status strip ------------------------------------------------------------------------------

TEST_F(Tela, CotacaoVaziaNoPedidoSemItens)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2}), cotacoes({{"0001", "R1", "00000077", "001", "F1", "M1", "P1"}})),
            itens({{"P1", "M1", "A", 1.0, 1.0, "N", "N"}}));
    ASSERT_EQ(tela->dbtNome->text(), QStringLiteral("00000077"));
    transporte->expect(QStringLiteral("GetItemPedCol"), itens({}));
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    ASSERT_TRUE(tela->cdsItemPedCol->isEmpty());
    EXPECT_EQ(tela->dbtNome->text(), QString());
    // Back on the first order, its quotation shows again (from the cache, no call).
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Up);
    EXPECT_EQ(tela->dbtNome->text(), QStringLiteral("00000077"));
}

// --- Products ------------------------------------------------------------------------------------

void defineFoto(const QString &foto)
{
    sup::KavrelSession k = sup::session();
    k.productPicture = foto;
    sup::setSession(k);
}

TEST_F(Tela, ProdutoDigitadoEmMinusculasAchaONome)
{
    defineFoto(QStringLiteral("AA.999;1;_"));
    sql("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', 'AB.001', 'Arroz')");
    abre();
    foca(tela->medCdProdIni);
    QTest::keyClick(tela->medCdProdIni, Qt::Key_Home);
    QTest::keyClicks(tela->medCdProdIni, QStringLiteral("ab001"));
    ASSERT_EQ(tela->medCdProdIni->text(), QStringLiteral("ab.001"));
    foca(tela->medCdProdFin);
    EXPECT_EQ(tela->edtNmProdIni->text(), QStringLiteral("Arroz"));
}

TEST_F(Tela, F9NoCodigoDoProdutoAbreAPesquisa)
{
    sql("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '01.001.0001', 'Arroz'), "
        "('P2', '01.001.0002', 'Feijao')");
    abre();
    for (sup::MaskEdit *m : {tela->medCdProdIni, tela->medCdProdFin}) {
        QLineEdit *nome = m == tela->medCdProdIni ? tela->edtNmProdIni : tela->edtNmProdFin;
        script.modal(QStringLiteral("frmPesquisaLista"), [](QWidget *w) {
            auto *d = qobject_cast<sup::TfrmPesquisaLista *>(w);
            ASSERT_NE(d, nullptr);
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        foca(m);
        QTest::keyClick(m, Qt::Key_F9);
        EXPECT_TRUE(script.done()) << m->objectName().toStdString();
        EXPECT_EQ(m->text(), QStringLiteral("01.001.0001"));
        EXPECT_EQ(nome->text(), QStringLiteral("Arroz"));
    }
}

// --- Columns --------------------------------------------------------------------------------------

int larguraTexto(sup::DBGrid *g, const QString &s)
{
    return g->fontMetrics().horizontalAdvance(s);
}

TEST_F(Tela, PrecoDeCincoDigitosCabeAoLadoDoSinal)
{
    abre();
    sup::DBGrid *g = tela->dbgItemPedCol;
    const QString maior = QStringLiteral("99.999,99999");
    // The price is drawn right-aligned 2 pixels from the right edge; the best-price sign sits
    // 2 pixels from the left edge.
    const int preco = g->columnWidth(g->columnOf(QStringLiteral("VRITEMPEDCOL")));
    EXPECT_GE(preco - larguraTexto(g, maior) - 2, 2 + tela->imgMelhor.width() + 2) << preco;
    for (const char *c : {"QTDISPPRODMARC", "QTPRODPEDCOL", "VRANTITPEDCOL", "VRPRECOOBJETIVO"}) {
        const int w = g->columnWidth(g->columnOf(QString::fromLatin1(c)));
        EXPECT_GE(w, larguraTexto(g, maior) + 8) << c;
    }
}

// Every visible column of a grid shows its title whole and lies inside the grid.
void colunasInteiras(sup::DBGrid *g)
{
    QHeaderView *h = g->horizontalHeader();
    int total = 0;
    for (int i = 0; i < g->model()->columnCount(); ++i) {
        if (g->isColumnHidden(i))
            continue;
        const QString titulo = g->model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_GE(h->sectionSize(i), h->fontMetrics().horizontalAdvance(titulo) + 8) << titulo.toStdString();
        total += h->sectionSize(i);
    }
    EXPECT_LE(total, g->viewport()->width()) << g->objectName().toStdString();
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << g->objectName().toStdString();
}

TEST_F(TelaNaArea, AbreMostrandoTodasAsColunasDasDuasGrades)
{
    abreNaArea();
    tela->dbgPadrao->setColumnVisible(tela->dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD")), true);
    QApplication::processEvents();
    EXPECT_LE(janela()->frameGeometry().right(), area->viewport()->width());
    EXPECT_LE(janela()->frameGeometry().bottom(), area->viewport()->height());
    colunasInteiras(tela->dbgPadrao);
    colunasInteiras(tela->dbgItemPedCol);
    // The item grid's columns take its width: no empty strip on the right.
    int itens = 0;
    for (int i = 0; i < tela->dbgItemPedCol->model()->columnCount(); ++i)
        itens += tela->dbgItemPedCol->columnWidth(i);
    EXPECT_GE(itens, tela->dbgItemPedCol->viewport()->width() - 4);
}

TEST_F(TelaNaArea, LarguraDadaPeloUsuarioVoltaNaProximaTela)
{
    sup::KavrelSession k = sup::session();
    k.operador = QStringLiteral("ANA");
    sup::setSession(k);
    abreNaArea();
    const int regiao = tela->dbgPadrao->columnWidth(tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO")));
    const int nome =
        tela->dbgItemPedCol->columnWidth(tela->dbgItemPedCol->columnOf(QStringLiteral("NMMARCA")));
    arrasta(tela->dbgPadrao, QStringLiteral("NMREGIAO"), 37);
    arrasta(tela->dbgItemPedCol, QStringLiteral("NMMARCA"), -23);
    ASSERT_EQ(tela->dbgPadrao->columnWidth(tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))),
              regiao + 37);
    tela->closeScreen();
    sup::flushDeferredDeletes();
    ASSERT_EQ(Cli_sup03600::frmCtrlPedColeta, nullptr);

    abreNaArea();
    EXPECT_EQ(tela->dbgPadrao->columnWidth(tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))),
              regiao + 37);
    EXPECT_EQ(tela->dbgItemPedCol->columnWidth(tela->dbgItemPedCol->columnOf(QStringLiteral("NMMARCA"))),
              nome - 23);
    tela->closeScreen();
    sup::flushDeferredDeletes();

    // Another operator has widths of his own.
    k.operador = QStringLiteral("BIA");
    sup::setSession(k);
    abreNaArea();
    EXPECT_EQ(tela->dbgPadrao->columnWidth(tela->dbgPadrao->columnOf(QStringLiteral("NMREGIAO"))), regiao);
}

TEST_F(TelaNaArea, LarguraDoUsuarioNaColunaQueEsticaSeMantem)
{
    sup::KavrelSession k = sup::session();
    k.operador = QStringLiteral("ANA");
    sup::setSession(k);
    abreNaArea();
    const struct
    {
        sup::DBGrid *grade;
        const char *campo;
    } colunas[] = {{tela->dbgPadrao, "NMFANTFORN"}, {tela->dbgItemPedCol, "NMPRODUTO"}};
    QList<int> dadas;
    for (const auto &c : colunas) {
        const int antes = largura(c.grade, c.campo);
        arrasta(c.grade, QString::fromLatin1(c.campo), -40);
        QApplication::processEvents();
        EXPECT_EQ(largura(c.grade, c.campo), antes - 40) << c.campo;
        dadas << antes - 40;
    }
    // A list loaded and the screen made wider leave them as the user set them.
    periodo();
    carregaNaArea(resultado(pedidos({kP1, kP2})));
    janela()->resize(janela()->width() + 60, janela()->height());
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(largura(colunas[i].grade, colunas[i].campo), dadas.at(i)) << colunas[i].campo;

    // The next screen brings them back, and a list loaded keeps them.
    tela->closeScreen();
    sup::flushDeferredDeletes();
    abreNaArea();
    EXPECT_EQ(largura(tela->dbgPadrao, "NMFANTFORN"), dadas.at(0));
    EXPECT_EQ(largura(tela->dbgItemPedCol, "NMPRODUTO"), dadas.at(1));
    periodo();
    clica(tela->rbtNaoGerados);
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kP1})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    clicaGrade(tela->dbgPadrao);
    ASSERT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    EXPECT_EQ(largura(tela->dbgPadrao, "NMFANTFORN"), dadas.at(0));
    EXPECT_EQ(largura(tela->dbgItemPedCol, "NMPRODUTO"), dadas.at(1));
}

TEST_F(TelaNaArea, LarguraSalvaResisteALista)
{
    sup::KavrelSession k = sup::session();
    k.operador = QStringLiteral("ANA");
    sup::setSession(k);
    abreNaArea();
    const int regiao = largura(tela->dbgPadrao, "NRINSJURFORN");
    arrasta(tela->dbgPadrao, QStringLiteral("NRINSJURFORN"), 29);
    tela->closeScreen();
    sup::flushDeferredDeletes();
    abreNaArea();
    ASSERT_EQ(largura(tela->dbgPadrao, "NRINSJURFORN"), regiao + 29);
    // The grid puts its columns back on new data: the saved width stays.
    periodo();
    carregaNaArea(resultado(pedidos({kP1, kP2})));
    EXPECT_EQ(largura(tela->dbgPadrao, "NRINSJURFORN"), regiao + 29);
}

} // namespace
