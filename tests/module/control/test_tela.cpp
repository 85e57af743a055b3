// The main screen as a buyer uses it: filters, leaving the panel, the list, marks, items, totals.
#include "support/telafixture.h"

#include "core/weeks.h"
#include "framework/search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

using namespace tela;
using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

// The tests lean on how these three differ. kP1 is NA and kP2 is SA, which decides whether
// deletion is enabled, and kP2 sits in region 002, so totals supplied for region 001 alone leave
// it without a row. All share branch 0001.
const Pedido kP1{"0001", "00000001", "F1", "001", "R1", "NA"};
const Pedido kP2{"0001", "00000002", "F2", "002", "R1", "SA"};
const Pedido kP3{"0001", "00000003", "F3", "001", "R2", "NN"};

// A click near the left edge, on the indicator of a box or a radio button.
void clica(QWidget *w)
{
    // The x offset is capped at half the width so that a narrow widget is still hit: a width of 10
    // gives x = 5, while a wide one is clicked at 8. The centre of a wide check box could lie past
    // its label, where Qt ignores the click.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
}

// Marks the first row of the list dialog with the space key and confirms it.
void escolhePrimeiro(QWidget *w)
{
    // ASSERT_NE returns from this function only, which is why it has to return void. It runs as
    // the callback of a scripted modal dialog, so the test that registered it carries on
    // afterwards.
    auto *d = qobject_cast<sup::TfrmPesquisaLista *>(w);
    ASSERT_NE(d, nullptr);
    d->dbgPesquisa->setFocus();
    // The key acts on the current row and no row is chosen beforehand, so the expected texts such
    // as _001_ or _BIA_ depend on the dialog opening on its first row.
    QTest::keyClick(d->dbgPesquisa, Qt::Key_Space);
    clica(d->sbtConfirma);
}

// --- Arguments of GetPedColeta --------------------------------------------------------------

struct CasoArgumentos
{
    const char *nome;
    // Runs after the screen is open and its period set, and before the list is loaded. A case that
    // opens a dialog registers its handler on the script here.
    std::function<void(TfrmCtrlPedColeta *, sup::PromptScript &)> arruma;
    // Only the arguments listed are compared, so a case names just what its filter changes.
    // Failure messages count from 1: key 7 is reported as argumento 8.
    QMap<int, QString> esperado; // argument index from 0 -> text
};

class Argumentos : public Tela, public testing::WithParamInterface<CasoArgumentos>
{
};

// Each case changes the filters, loads the list and then reads back the recorded GetPedColeta
// call. The argument texts come from the case, while the dates and the passing mode of the
// arguments are the same for every case.
TEST_P(Argumentos, NaChamadaGravada)
{
    sql("INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('001', 'Norte'), ('002', 'Sul')");
    // Two operators but only one buyer, so that the first row of each pick list differs: BIA for
    // buyers, ANA for operators. Swapped arguments would then show up in the case that picks both.
    sql("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO) VALUES ('ANA', 'Ana', 'A'), ('BIA', "
        "'Bia', 'A')");
    sql("INSERT INTO COMPRADOR (CDOPERADOR) VALUES ('BIA')");
    abre();
    periodo();
    GetParam().arruma(tela, script);
    carrega(resultado(pedidos({kP1})));
    const auto &c = ultima(QStringLiteral("GetPedColeta"));
    // An assertion that stops the test, because the code below indexes up to argument 13 and a
    // shorter list would be read out of range.
    ASSERT_EQ(c.args.size(), 14);
    for (auto it = GetParam().esperado.begin(); it != GetParam().esperado.end(); ++it)
        EXPECT_EQ(c.args.at(it.key()).toString(), it.value()) << "argumento " << it.key() + 1;
    // No case touches the dates, so all of them expect the same range, Sunday 6 to Saturday 12
    // December 2026.
    EXPECT_EQ(c.args.at(4), Variant(sup::DateTime::fromDate(2026, 12, 6)));
    EXPECT_EQ(c.args.at(5), Variant(sup::DateTime::fromDate(2026, 12, 12)));
    // Ten arguments go by reference: all except the two dates at 4 and 5 and the ones at 11 and
    // 12. These ten are also the ones whose text the padrao case checks.
    const bool porReferencia[14] = {true, true, true, true, false, false, true,
                                    true, true, true, true, false, false, true};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(c.byRef.at(i), porReferencia[i]) << "argumento " << i + 1;
    // The screen keeps the situation texts it sent in its own fields, and they must match the call
    // exactly.
    EXPECT_EQ(tela->sSituacoes, c.args.at(7).toString());
    EXPECT_EQ(tela->sCodSituacoes, c.args.at(13).toString());
}

// The text is built group by group from the ticked boxes, negotiation first, and repeats are kept:
// _SA and _SN each appear twice, once for negotiation and once for their second letter. The
// comparison is textual, so both the order and the repeats count.
const QString kTodas = QStringLiteral("_SA_SR_SN_NA_SA_NR_SR_NN_SN");

// A T stands in an argument whose filter is left alone. Picking from a list puts the codes between
// underscores in one argument and a blank in the next, as _001_ and a space at 2 and 3 for the
// regions.
INSTANTIATE_TEST_SUITE_P(
    Filtros, Argumentos,
    testing::Values(CasoArgumentos{"padrao",
                                   [](TfrmCtrlPedColeta *, sup::PromptScript &) {},
                                   {{0, "T"},
                                    {1, "T"},
                                    {2, "T"},
                                    {3, "T"},
                                    {6, "N"},
                                    {7, "_A_R_N_S"},
                                    {8, "T"},
                                    {9, "T"},
                                    {10, "T"},
                                    {13, kTodas}}},
                    CasoArgumentos{"soNegociacao",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &) {
                                       // All four boxes start ticked, as the padrao case shows
                                       // with _A_R_N_S, so these clicks untick three and leave
                                       // negotiation alone.
                                       clica(t->chbAceito);
                                       clica(t->chbRecusado);
                                       clica(t->chbNRecebido);
                                   },
                                   {{7, "_S"}, {13, "_SA_SR_SN"}}},
                    CasoArgumentos{"soAceito",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &) {
                                       // With only accepted left, the codes are the two that end
                                       // in A, _NA and _SA, so an order accepted and still in
                                       // negotiation is included.
                                       clica(t->chbRecusado);
                                       clica(t->chbNRecebido);
                                       clica(t->chbNegociacao);
                                   },
                                   {{7, "_A"}, {13, "_NA_SA"}}},
                    CasoArgumentos{"todasCotacoes",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtTodos); },
                                   {{6, "GN"}}},
                    CasoArgumentos{"comCotacao",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtGerados); },
                                   {{6, "G"}}},
                    CasoArgumentos{"listaDeRegioes",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &s) {
                                       clica(t->rbtListRegiao);
                                       // The handler is registered before the click, because the
                                       // dialog opens and is answered inside the click itself.
                                       s.modal(QStringLiteral("frmPesquisaLista"), escolhePrimeiro);
                                       clica(t->sbtPesqRegiao);
                                   },
                                   {{0, "T"}, {1, "T"}, {2, "_001_"}, {3, " "}}},
                    CasoArgumentos{"compradorEOperadorPorF9",
                                   [](TfrmCtrlPedColeta *t, sup::PromptScript &s) {
                                       clica(t->rbtListaComp);
                                       s.modal(QStringLiteral("frmPesquisaLista"), escolhePrimeiro);
                                       // F9 on the radio button opens the same pick list as the
                                       // search button does, so this case never clicks a search
                                       // button.
                                       QTest::keyClick(t->rbtListaComp, Qt::Key_F9);
                                       clica(t->rbtListaOperador);
                                       s.modal(QStringLiteral("frmPesquisaLista"), escolhePrimeiro);
                                       QTest::keyClick(t->rbtListaOperador, Qt::Key_F9);
                                   },
                                   {{8, "_BIA_"}, {9, " "}, {10, "_ANA_"}}}),
    [](const testing::TestParamInfo<CasoArgumentos> &i) { return std::string(i.param.nome); });

// --- Validation -------------------------------------------------------------------------------

struct CasoValidacao
{
    const char *nome;
    std::function<void(TfrmCtrlPedColeta *, sup::PromptScript &)> arruma;
    // Read as UTF-8 because the messages carry accents, unlike the plain Latin-1 widget name
    // below.
    const char *mensagem;
    // Object name of the widget that must hold the focus after the refusal, so the buyer lands on
    // the filter to correct.
    const char *foco;
};

class Validacao : public Tela, public testing::WithParamInterface<CasoValidacao>
{
};

// Every case starts from filters that would load, spoils one of them and leaves the panel. The
// screen must show the message, move the focus and send no list request to the server.
TEST_P(Validacao, MensagemEFoco)
{
    sql("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN) "
        "VALUES ('F1', 'J', '12345678000195', 'Alfa', 'Alfa Ltda')");
    // The product cases type these codes as bare digits: 010010001 stands for 01.001.0001 and
    // 010010002 for 01.001.0002.
    sql("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '01.001.0001', 'Arroz'), "
        "('P2', '01.001.0002', 'Feijao')");
    abre();
    periodo();
    GetParam().arruma(tela, script);
    // Queued after the case has run, so that a pick list opened there comes first in the script,
    // and before leaving the panel, which is when the error appears.
    script.expectError(QString::fromUtf8(GetParam().mensagem));
    saiDoPainel();
    EXPECT_EQ(focado(), QString::fromLatin1(GetParam().foco));
    // Counts recorded calls rather than looking at the list, since an empty list alone would not
    // prove that the check ran before the request.
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 0);
    EXPECT_TRUE(script.done());
}

void digitaProduto(sup::MaskEdit *m, const char *digitos)
{
    m->setFocus();
    // Typing in a masked field goes in at the cursor, so Home comes first. The digits are given
    // without the dots.
    QTest::keyClick(m, Qt::Key_Home);
    QTest::keyClicks(m, QString::fromLatin1(digitos));
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, Validacao,
    testing::Values(
        CasoValidacao{"fornecedorSemLista",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtListForn); },
                      "Fornecedor deve ser informado.", "rbtListForn"},
        CasoValidacao{"listaEsvaziadaPorNovoClique",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &s) {
                          // The first click and the pick fill the list with _F1_. The second click
                          // lands on a radio button that is already selected and still empties the
                          // list, so leaving is refused as if nothing had been picked.
                          clica(t->rbtListForn);
                          s.modal(QStringLiteral("frmPesquisaLista"), escolhePrimeiro);
                          clica(t->sbtPesqForn);
                          EXPECT_EQ(t->sListaFornecedor, QStringLiteral("_F1_"));
                          clica(t->rbtListForn);
                      },
                      "Fornecedor deve ser informado.", "rbtListForn"},
        CasoValidacao{"regiaoSemLista",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtListRegiao); },
                      "Região deve ser informada.", "rbtListRegiao"},
        CasoValidacao{"compradorSemLista",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtListaComp); },
                      "Comprador deve ser informado.", "rbtListaComp"},
        CasoValidacao{"operadorSemLista",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { clica(t->rbtListaOperador); },
                      "Operador deve ser informado.", "rbtListaOperador"},
        CasoValidacao{"semDataInicial",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { t->depDataIni->clear(); },
                      "Data inicial deve ser informada.", "depDataIni"},
        CasoValidacao{"semDataFinal",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) { t->depDataFin->clear(); },
                      "Data final deve ser informada.", "depDataFin"},
        CasoValidacao{"inicialDepoisDaFinal",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) {
                          // One day past the end of the period, which stays at 12 December, so
                          // this is the smallest inversion that must be refused.
                          t->depDataIni->SetDate(sup::DateTime::fromDate(2026, 12, 13));
                      },
                      "Data de validade inicial deve ser menor ou igual a data de validade final.",
                      "depDataIni"},
        CasoValidacao{
            "nenhumaSituacao",
            [](TfrmCtrlPedColeta *t, sup::PromptScript &) {
                // The boxes start ticked, so one click on each leaves none. The focus is then
                // expected on the first of the four.
                for (QCheckBox *c : {t->chbAceito, t->chbRecusado, t->chbNRecebido, t->chbNegociacao})
                    clica(c);
            },
            "Situação deve ser informada.", "chbAceito"},
        CasoValidacao{
            "soProdutoFinal",
            [](TfrmCtrlPedColeta *t, sup::PromptScript &) { digitaProduto(t->medCdProdFin, "010010001"); },
            "Produto inicial deve ser informado.", "medCdProdIni"},
        CasoValidacao{
            "soProdutoInicial",
            [](TfrmCtrlPedColeta *t, sup::PromptScript &) { digitaProduto(t->medCdProdIni, "010010001"); },
            "Produto final deve ser informado.", "medCdProdFin"},
        CasoValidacao{"produtoInicialMaior",
                      [](TfrmCtrlPedColeta *t, sup::PromptScript &) {
                          // Both codes exist in the store, so the refusal can only come from their
                          // order.
                          digitaProduto(t->medCdProdIni, "010010002");
                          digitaProduto(t->medCdProdFin, "010010001");
                      },
                      "Produto inicial deve ser menor ou igual ao produto final.", "medCdProdIni"}),
    [](const testing::TestParamInfo<CasoValidacao> &i) { return std::string(i.param.nome); });

// --- Weeks --------------------------------------------------------------------------------------

struct CasoSemana
{
    int ano;
    const char *digitado;
    // The week left in the box after the limit of the year is applied. It equals the typed text
    // when that week exists, as with 12.
    const char *esperado;
};

class Semanas : public Tela, public testing::WithParamInterface<CasoSemana>
{
};

TEST_P(Semanas, DigitadaNaSemanaInicial)
{
    abre();
    const CasoSemana &c = GetParam();
    // Sets the year in which the typed week is read. A date in March is far from both ends of the
    // year, where a week can belong to the neighbouring one.
    tela->depDataIni->SetDate(sup::DateTime::fromDate(c.ano, 3, 10));
    foca(tela->speDataIni);
    // The typed digits must replace the week already shown; without the selection they would be
    // added to it.
    tela->speDataIni->selectAll();
    QTest::keyClicks(tela->speDataIni, QString::fromLatin1(c.digitado));
    EXPECT_EQ(tela->speDataIni->text(), QString::fromLatin1(c.esperado));
    // The start field takes the first day of the week, asked for with I. The expected date comes
    // from the same week routine the program offers, so this checks that the field follows the
    // limited week, not the calendar arithmetic.
    EXPECT_EQ(tela->depDataIni->GetDate(),
              sup::DataSemana(QString::fromLatin1(c.esperado).toInt(), QStringLiteral("I"), c.ano));
}

// 2025 has 53 weeks; in 2026 31 December lies in week 52.
INSTANTIATE_TEST_SUITE_P(Limites, Semanas,
                         testing::Values(CasoSemana{2025, "60", "53"}, CasoSemana{2026, "53", "52"},
                                         CasoSemana{2026, "60", "52"}, CasoSemana{2026, "12", "12"}));

TEST_F(Tela, SemanaFinalDaOUltimoDiaDaSemana)
{
    abre();
    tela->depDataFin->SetDate(sup::DateTime::fromDate(2026, 3, 10));
    foca(tela->speDataFin);
    tela->speDataFin->selectAll();
    QTest::keyClicks(tela->speDataFin, QStringLiteral("10"));
    // The end field takes the last day of the week, asked for with F, where the start field uses
    // I. Together they make a range of weeks inclusive at both ends.
    EXPECT_EQ(tela->depDataFin->GetDate(), sup::DataSemana(10, QStringLiteral("F"), 2026));
    EXPECT_EQ(tela->edtDataFin->text(), sup::NomeSemana(tela->depDataFin->GetDate()).left(3));
}

TEST_F(Tela, DataDigitadaApagaASemanaAteSairDaData)
{
    abre();
    foca(tela->depDataIni);
    QTest::keyClick(tela->depDataIni, Qt::Key_Home);
    // Day, month and year as bare digits: 15042026 is 15 April 2026, a Wednesday, hence the Qua
    // expected below. The weekday follows the typing at once, while the week box stays blank.
    QTest::keyClicks(tela->depDataIni, QStringLiteral("15042026"));
    EXPECT_EQ(tela->depDataIni->GetDate(), sup::DateTime::fromDate(2026, 4, 15));
    EXPECT_TRUE(tela->speDataIni->text().isEmpty());
    EXPECT_EQ(tela->edtDataIni->text(), QStringLiteral("Qua"));
    // Moving the focus away is what brings the week number back, so this has to come between the
    // two checks of the week box.
    foca(tela->depDataFin);
    EXPECT_EQ(tela->speDataIni->text(),
              QString::number(sup::NumeroSemana(sup::DateTime::fromDate(2026, 4, 15))));
}

// --- Marks --------------------------------------------------------------------------------------

QString marcas(TfrmCtrlPedColeta *t)
{
    // Gives one letter per row, so NSN means that only the second order is marked. Rows are read
    // by number without moving the current one, since a change of current row makes the screen ask
    // for that order's items and would upset the call counts.
    QString s;
    const int f = t->cdsPedColeta->fieldByName(QStringLiteral("IDMARCADO")).index();
    for (int r = 0; r < t->cdsPedColeta->recordCount(); ++r)
        s += t->cdsPedColeta->valueAt(r, f).toString();
    return s;
}

// A pixel of a cell as the grid draws it, from the cell's top-left corner.
QColor pixelDaCelula(sup::DBGrid *g, int linha, const QString &campo, int dx, int dy)
{
    // The cell rectangle and the grabbed image both use the viewport's coordinates, so no header
    // offset has to be added.
    const QRect r = g->visualRect(g->model()->index(linha, g->columnOf(campo)));
    const QImage img = g->viewport()->grab().toImage();
    return img.pixelColor(r.left() + dx, r.top() + dy);
}

QPoint celula(sup::DBGrid *g, int linha, const QString &campo)
{
    return g->visualRect(g->model()->index(linha, g->columnOf(campo))).center();
}

void clicaTitulo(sup::DBGrid *g, const QString &campo)
{
    QHeaderView *h = g->horizontalHeader();
    const int i = g->columnOf(campo);
    // The event goes to the header's viewport, and the section position is asked in viewport
    // terms, so horizontal scrolling is allowed for. Four pixels in is enough to be inside the
    // section.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(i) + 4, h->height() / 2));
}

TEST_F(Tela, DuploCliqueNaListaVaziaNaoMuda)
{
    abre();
    QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(tela->cdsPedColeta->isEmpty());
    EXPECT_TRUE(transporte->calls().size() == 1); // GetParamGeral alone
}

TEST_F(Tela, DuploCliqueEEspacoAlternamAMarca)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2, kP3})));
    EXPECT_EQ(marcas(tela), QStringLiteral("NNN"));
    // One reply serves the whole test. The first double click moves to the second order and
    // fetches its items; the later double click and the space key stay on that row, so nothing
    // more is requested.
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                       celula(tela->dbgPadrao, 1, "NMREGIAO"));
    EXPECT_EQ(marcas(tela), QStringLiteral("NSN"));
    // The mark column shows the checked box on the marked row only.
    EXPECT_EQ(pixelDaCelula(tela->dbgPadrao, 1, QStringLiteral("IDMARCADO"), 2 + 6, 10), QColor(Qt::black));
    EXPECT_EQ(pixelDaCelula(tela->dbgPadrao, 0, QStringLiteral("IDMARCADO"), 2 + 6, 10), QColor(Qt::white));
    QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                       celula(tela->dbgPadrao, 1, "NMREGIAO"));
    EXPECT_EQ(marcas(tela), QStringLiteral("NNN"));
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Space);
    EXPECT_EQ(marcas(tela), QStringLiteral("NSN"));
}

TEST_F(Tela, TituloDoMarcadorAlternaDesmarcarEMarcarTodos)
{
    // The alternation belongs to the module and not to the screen, so opening a new screen does
    // not reset it. The fixed sequence below holds only from its initial state.
    if (Cli_sup03600::MarcaTodosAtual())
        GTEST_SKIP() << "needs a fresh module load (ctest runs each case in its own process)";
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2, kP3})));
    tela->cdsPedColeta->first();
    QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                       celula(tela->dbgPadrao, 0, "NMREGIAO"));
    ASSERT_EQ(marcas(tela), QStringLiteral("SNN"));
    // Every title click flips the alternation, but only the mark column acts on it. From SNN the
    // steps are: unmark to NNN, mark to SSS, a flip with no change, mark again to SSS because of
    // that flip, then unmark to NNN.
    const struct
    {
        const char *titulo;
        const char *depois;
    } passos[] = {
        {"IDMARCADO", "NNN"},                      // the first click after the load unmarks
        {"IDMARCADO", "SSS"}, {"NMREGIAO", "SSS"}, // another title only turns the alternation
        {"IDMARCADO", "SSS"},                      // so this one marks again
        {"IDMARCADO", "NNN"},
    };
    for (const auto &p : passos) {
        clicaTitulo(tela->dbgPadrao, QString::fromLatin1(p.titulo));
        EXPECT_EQ(marcas(tela), QString::fromLatin1(p.depois)) << p.titulo;
    }
    // The pass ends back on the row it started from, whose items are the ones shown: nothing is
    // read again, and the list highlights that row.
    EXPECT_EQ(tela->cdsPedColeta->recNo(), 1);
    EXPECT_EQ(tela->dbgPadrao->currentIndex().row(), 0);
    // The single request is the one made by the load. Marking all rows passes over the other
    // orders without fetching their items.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 1);
}

TEST_F(Tela, CtrlEspacoNaGradeDeItensMarcaTodos)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2})));
    foca(tela->dbgItemPedCol);
    // The expected result is worked out before the key press, because the key flips the
    // alternation. Handling both states lets this test run at any point in a process, unlike the
    // one that follows the title clicks.
    const QString antes = Cli_sup03600::MarcaTodosAtual() ? QStringLiteral("SS") : QStringLiteral("NN");
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(marcas(tela), antes);
}

// --- Items --------------------------------------------------------------------------------------

TEST_F(Tela, CacheDeItens)
{
    abre();
    periodo();
    // Copies every field of kP1 except the requisition, so a cache keyed without it would return
    // the first order's items for this row.
    const Pedido outraRequisicao{kP1.filial, kP1.numero, kP1.fornecedor, kP1.regiao, "R9", "NA"};
    carrega(resultado(pedidos({kP1, kP2, outraRequisicao})));
    foca(tela->dbgPadrao);
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Up);
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 2); // to an order, away and back
    // A single reply for two key presses: the second order is already cached, and only the third
    // row needs a request.
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 3); // differs from the first in NRPEDIDOCOL alone
    // One entry for each of the three orders visited; returning to the first one added none.
    EXPECT_EQ(tela->vCacheItens.count(), 3);
    const auto &c = ultima(QStringLiteral("GetItemPedCol"));
    ASSERT_EQ(c.args.size(), 8);
    EXPECT_EQ(c.args.at(4).toString(), QStringLiteral("R9"));
    // The items are requested with the same situation filter as the list, here the default with
    // all four boxes ticked.
    EXPECT_EQ(c.args.at(7).toString(), QStringLiteral("_A_R_N_S"));

    // The verify action empties the cache.
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kP1})));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    clica(tela->sbtVerificar);
    // kP1 was cached before, so a fourth request shows that its entry was dropped, and the count
    // of 1 that the new entry is the only one.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 4);
    EXPECT_EQ(tela->vCacheItens.count(), 1);

    // So does entering the filter panel, with the lists.
    entraNoPainel();
    // The cache must be null here, not merely empty, which differs from the state after the verify
    // action, where it already holds an entry again.
    EXPECT_TRUE(tela->vCacheItens.isNull());
    EXPECT_TRUE(tela->cdsPedColeta->isEmpty());
    EXPECT_TRUE(tela->cdsItemPedCol->isEmpty());
    EXPECT_FALSE(tela->btnGeraCot->isEnabled());
    EXPECT_FALSE(tela->mnuGeraCot->isEnabled());
    EXPECT_TRUE(tela->lblQtdeTot->text().isEmpty());
    EXPECT_TRUE(tela->panAnimacao->isHidden());
}

// A failed fetch leaves a cache entry with the key but no packet. Such an entry must count as a
// miss on the next visit and be filled in place, not duplicated.
TEST_F(Tela, ItensQueFalharamSaoBuscadosOutraVez)
{
    abre();
    periodo();
    transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos({kP1, kP2})));
    transporte->expectError(QStringLiteral("GetItemPedCol"), QStringLiteral("Pedido indisponível."));
    script.expectError(QStringLiteral("Pedido indisponível."));
    saiDoPainel();
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 2); // the list stays
    EXPECT_EQ(tela->vCacheItens.count(), 1);
    EXPECT_FALSE(tela->vCacheItens.entrada(0).itens.isPacket()); // its key, no packet
    // Two replies are needed: one for the second order on the way down, one for the first order on
    // the way back, whose earlier fetch failed. That makes three requests but only two entries.
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Up);
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 3);
    EXPECT_EQ(tela->vCacheItens.count(), 2); // fetched again in its own entry
    EXPECT_EQ(tela->cdsItemPedCol->recordCount(), 1);
}

QColor pixelDaSeta(sup::DBGrid *g, int linha, const QString &campo, int dx, int dy)
{
    // Drawings in a cell start two pixels from its left edge, so callers can give positions
    // relative to the sign itself.
    return pixelDaCelula(g, linha, campo, 2 + dx, dy);
}

TEST_F(Tela, PercentualESetas)
{
    abre();
    periodo();
    // The two numbers are the earlier and the current price. From 10.0 to 9.0 gives (9 - 10) / 10,
    // or -10,000 percent. From 0.0 to 12.5 there is no base to divide by and 100,000 is shown,
    // while 0.0 to 0.0 gives 0,000.
    carrega(resultado(pedidos({kP1})), itens({{"P1", "M1", "A", 0.0, 12.5, "S", "N"},
                                              {"P2", "M1", "B", 10.0, 9.0, "N", "S"},
                                              {"P3", "M1", "C", 0.0, 0.0, "N", "N"}}));
    // The colours are read from a picture of the viewport, so the window must be large enough for
    // the cells to be visible, and the layout settled before the grab.
    tela->resize(1200, 800);
    QApplication::processEvents();
    const struct
    {
        const char *texto;
        QColor seta;
    } casos[] = {
        {"100,000", QColor(0, 128, 0)}, {"-10,000", QColor(192, 0, 0)}, {"0,000", QColor(0, 0, 160)}};
    sup::DBGrid *g = tela->dbgItemPedCol;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g->model()->index(i, g->columnOf(QStringLiteral("PERCENTUAL"))).data().toString(),
                  QString::fromLatin1(casos[i].texto));
        EXPECT_EQ(pixelDaSeta(g, i, QStringLiteral("PERCENTUAL"), 4, 5), casos[i].seta) << casos[i].texto;
    }
    // The best-price sign beside the unit price of the chosen item only.
    EXPECT_EQ(pixelDaSeta(g, 0, QStringLiteral("VRITEMPEDCOL"), 8, 8), QColor(255, 200, 0));
    // The second item carries S in its last flag and N in the one before, the reverse of the
    // first. It must show no sign, so the sign follows the first of the two flags.
    EXPECT_NE(pixelDaSeta(g, 1, QStringLiteral("VRITEMPEDCOL"), 8, 8), QColor(255, 200, 0));
}

TEST_F(Tela, TotaisComLinhaAusenteMostramZero)
{
    abre();
    periodo();
    // Each total is given only where it exists: 7 for region 001, 12 and 9 for the whole
    // requisition, and none for the region's informed prices. The first order therefore shows 12/9
    // and 7/0. The second, in region 002, keeps 12/9 and falls to 0/0.
    carrega(resultado(pedidos({kP1, kP2}), cotacoes({}), {{"0001", "001", "R1", qint64(7)}},
                      {{"0001", "R1", qint64(12)}}, {}, {{"0001", "R1", qint64(9)}}));
    EXPECT_EQ(tela->lblQtdeTot->text(),
              QStringLiteral("Total/Total Preço Inf.: 12/9 Total Região/Preço Inf. Região.: 7/0"));
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    EXPECT_EQ(tela->lblQtdeTot->text(),
              QStringLiteral("Total/Total Preço Inf.: 12/9 Total Região/Preço Inf. Região.: 0/0"));
}

TEST_F(Tela, CotacaoDoItemNaBarraDeStatus)
{
    abre();
    periodo();
    // The quotation names product P1 only, so the first item has a number to show and the second
    // has none.
    carrega(resultado(pedidos({kP1}), cotacoes({{"0001", "R1", "00000077", "001", "F1", "M1", "P1"}})),
            itens({{"P1", "M1", "A", 1.0, 1.0, "N", "N"}, {"P2", "M1", "B", 1.0, 1.0, "N", "N"}}));
    EXPECT_EQ(tela->lblCotacao->text(), QStringLiteral("Cotação: "));
    EXPECT_EQ(tela->dbtNome->text(), QStringLiteral("00000077"));
    foca(tela->dbgItemPedCol);
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Down);
    EXPECT_EQ(tela->dbtNome->text(), QString());
    EXPECT_EQ(tela->cdsCotacao->recordCount(), 2); // a blank quotation row for the item
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Up);
    EXPECT_EQ(tela->dbtNome->text(), QStringLiteral("00000077"));
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_Down);
    // The second visit to the item without a quotation finds the blank row made by the first one.
    // A count of 3 would mean that a row is added at each visit.
    EXPECT_EQ(tela->cdsCotacao->recordCount(), 2);
}

TEST_F(Tela, ExclusaoSegueASituacao)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2})));
    EXPECT_FALSE(tela->sbtExcluir->isEnabled()); // "NA"
    EXPECT_FALSE(tela->mnuExcluir->isEnabled());
    transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_Down);
    EXPECT_TRUE(tela->sbtExcluir->isEnabled()); // "SA"
    EXPECT_TRUE(tela->mnuExcluir->isEnabled());
    // Including and altering stay disabled even on an order that can be deleted.
    EXPECT_FALSE(tela->sbtIncluir->isEnabled());
    EXPECT_FALSE(tela->sbtAlterar->isEnabled());
}

TEST_F(Tela, AltPageDownEAltPageUpTrocamDeGrade)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1})));
    foca(tela->dbgPadrao);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(focado(), QStringLiteral("dbgItemPedCol"));
    QTest::keyClick(tela->dbgItemPedCol, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(focado(), QStringLiteral("dbgPadrao"));
}

TEST_F(Tela, ProcurarNaGradeDeItensProcuraNosItens)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1})),
            itens({{"P1", "M1", "Arroz", 1.0, 1.0, "N", "N"}, {"P2", "M1", "Feijao", 1.0, 1.0, "N", "N"}}));
    foca(tela->dbgItemPedCol);
    script.modal(QStringLiteral("frmProcura"), [](QWidget *w) {
        auto *d = qobject_cast<sup::TfrmProcura *>(w);
        ASSERT_NE(d, nullptr);
        // A product field in the search dialog shows that it was bound to the items, as the
        // focused grid asks, and not to the orders.
        EXPECT_TRUE(d->fieldNames().contains(QStringLiteral("NMPRODUTO")));
        d->cbbCampo->setCurrentIndex(d->fieldNames().indexOf(QStringLiteral("NMPRODUTO")));
        // Lower case and only the start of the word, yet Feijao must be found.
        QTest::keyClicks(d->edtValor, QStringLiteral("fei"));
        clica(d->sbtConfirma);
    });
    clica(tela->sbtProcurar);
    EXPECT_EQ(tela->cdsItemPedCol->fieldByName(QStringLiteral("NMPRODUTO")).asString(),
              QStringLiteral("Feijao"));
    // The orders list must not move, since a search in the items has no business changing the
    // order whose items are shown.
    EXPECT_EQ(tela->cdsPedColeta->recNo(), 1);
}

TEST_F(Tela, BotoesDaTelaComDicasEGemeosNoMenu)
{
    abre();
    // A null menu marks a button without a menu twin, and its title is then not read. The
    // ampersands are Qt mnemonic markers and part of the action's text.
    const struct
    {
        sup::TButtonFlat *botao;
        const char *dica;
        QAction *menu;
        const char *titulo;
    } casos[] = {
        {tela->btnGeraCot, "Gerar Cotação de Preços", tela->mnuGeraCot, "&Gerar Cotação de Preços"},
        {tela->btnEqualizacaoForn, "Equalização de Fornecedores", tela->mnuEqualForn,
         "Equalização de &Fornecedores"},
        {tela->sbtRetPedNaoRec, "Retornar Pedido para \"Não Recebido\"", tela->mnuRetPedNRec,
         "Retornar Pedido para \"Não Recebido\""},
        {tela->sbtDuplicar, "Duplicação de Pedido", nullptr, nullptr},
        {tela->sbtPrecoObjetivo, "Preço Objetivo", tela->mnuPrecoObjetivo, "Preço Objetivo"},
        {tela->sbtAtualizaMercadum, "Atualiza c/ Mercadum", tela->mnuAtualizaMercadum,
         "Atualiza com Mercadum"},
        {tela->sbtQtComprar, "Carregar Quantidade a Comprar", nullptr, nullptr},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(c.botao->hint(), QString::fromUtf8(c.dica));
        // No list has been loaded yet, so every button here and its menu twin must start disabled.
        EXPECT_FALSE(c.botao->isEnabled()) << c.dica;
        if (c.menu) {
            EXPECT_EQ(c.menu->text(), QString::fromUtf8(c.titulo));
            EXPECT_FALSE(c.menu->isEnabled()) << c.titulo;
            EXPECT_TRUE(tela->mnuManutencao->actions().contains(c.menu));
        }
    }
    EXPECT_FALSE(tela->mnuListagem->isEnabled());
    EXPECT_FALSE(tela->mnuConfigImpressora->isEnabled());
    EXPECT_TRUE(tela->N1->isSeparator());
    EXPECT_EQ(tela->screenCode(), QStringLiteral("SUP03600"));
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Controle de Pedido de Coleta Via Internet"));
}

// --- Loading --------------------------------------------------------------------------------------

struct CasoMercadum
{
    const char *parametro; // null: no row
    bool usa;
};

class Mercadum : public Tela, public testing::WithParamInterface<CasoMercadum>
{
};

TEST_P(Mercadum, ColunaEBotao)
{
    const char *p = GetParam().parametro;
    // A null case passes a null string, which stands for a store without the parameter row, as
    // opposed to the case with a blank value.
    abre(p ? QString::fromLatin1(p) : QString());
    const int col = tela->dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD"));
    EXPECT_EQ(!tela->dbgPadrao->isColumnHidden(col), GetParam().usa);
    periodo();
    carrega(resultado(pedidos({kP1})));
    // Loading a non-empty list enables these for every value of the parameter; only the two
    // Mercadum controls depend on it.
    EXPECT_TRUE(tela->btnGeraCot->isEnabled());
    EXPECT_TRUE(tela->mnuGeraCot->isEnabled());
    EXPECT_TRUE(tela->sbtDuplicar->isEnabled());
    EXPECT_EQ(tela->sbtAtualizaMercadum->isEnabled(), GetParam().usa);
    EXPECT_EQ(tela->mnuAtualizaMercadum->isEnabled(), GetParam().usa);
}

// Only the capital S turns the feature on. Lower case, a blank and a missing row all leave it off.
INSTANTIATE_TEST_SUITE_P(Parametro, Mercadum,
                         testing::Values(CasoMercadum{"S", true}, CasoMercadum{"s", false},
                                         CasoMercadum{" ", false}, CasoMercadum{nullptr, false}));

TEST_F(Tela, ListaVaziaAvisaEDesabilita)
{
    abre();
    periodo();
    script.expectInformation(QStringLiteral("Não há dados a serem listados."));
    carrega(resultado(pedidos({})));
    EXPECT_TRUE(tela->cdsPedColeta->isEmpty());
    // Without a current order there is nothing to ask items for, so the load must stop after the
    // list.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 0);
    // The element type is spelled out because the buttons may be of different classes, and a loop
    // over a braced list needs a single one.
    for (QWidget *b : std::initializer_list<QWidget *>{
             tela->btnGeraCot, tela->sbtRetPedNaoRec, tela->btnEqualizacaoForn, tela->sbtPrecoObjetivo,
             tela->sbtAtualizaMercadum, tela->sbtDuplicar, tela->sbtQtComprar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(Tela, ErroDoServidorMantemAListaAnterior)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kP1, kP2})));
    transporte->expectError(QStringLiteral("GetPedColeta"), QStringLiteral("Lista de códigos inválida: x"));
    script.expectError(QStringLiteral("Lista de códigos inválida: x"));
    // The previous two orders may be replaced only once a reply has arrived whole, so an error
    // leaves them on the screen.
    clica(tela->sbtVerificar);
    EXPECT_EQ(tela->cdsPedColeta->recordCount(), 2);
}

TEST_F(Tela, ErroNosParametrosGeraisAindaAbreATela)
{
    // The form asks for the general parameters while it is being opened, so the error and its
    // message box are queued first and the screen is created here directly.
    transporte->expectError(QStringLiteral("GetParamGeral"), QStringLiteral("Banco indisponível."));
    script.expectError(QStringLiteral("Banco indisponível."));
    tela = sup::createForm<TfrmCtrlPedColeta>();
    tela->show();
    EXPECT_TRUE(tela->isVisible());
    EXPECT_TRUE(
        tela->dbgPadrao->isColumnHidden(tela->dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD"))));
    // With the parameters unknown the screen behaves as if Mercadum were not in use: column
    // hidden, button disabled.
    EXPECT_FALSE(tela->sbtAtualizaMercadum->isEnabled());
}

TEST_F(Tela, TextosDasColunasDaLista)
{
    sql("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Central')");
    abre();
    periodo();
    // A situation of two letters, both of which have to show in the text: N gives Não Recebido,
    // and the leading S adds Em Negociação after it.
    const Pedido refusado{"0001", "00000005", "F5", "001", "R1", "SN"};
    carrega(resultado(pedidos({refusado})));
    sup::DBGrid *g = tela->dbgPadrao;
    EXPECT_EQ(g->model()->index(0, g->columnOf(QStringLiteral("IDSITUPEDCOLETA"))).data().toString(),
              QStringLiteral("Não Recebido e Em Negociação"));
    EXPECT_EQ(g->model()->headerData(g->columnOf(QStringLiteral("NMFILIAL")), Qt::Horizontal).toString(),
              QStringLiteral("Central"));
    EXPECT_EQ(
        g->model()->headerData(g->columnOf(QStringLiteral("IDSITUPEDCOLETA")), Qt::Horizontal).toString(),
        QStringLiteral("Situação"));
}

} // namespace
