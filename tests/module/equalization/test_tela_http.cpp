// The equalization screen as a buyer opens it: orders marked on the main screen, the three
// questions answered, the analysis read over the real HTTP transport from the server's methods on
// loopback with the demo store, the grid's cells and totals checked against the analysis rows.
#include "telahttp.h"

#include "core/format.h"
#include "core/weeks.h"
#include "equalization/Cli_sup03602.h"
#include "equalization/Cli_sup03604.h"
#include "framework/numberedit.h"
#include "net/checkresult.h"
#include "reports/Cli_sup03606.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <cmath>
#include <functional>

using Cli_sup03600::TfrmCtrlPedColeta;
using Cli_sup03601::TfrmEqualizacaoForn;

namespace {

// The tests share one order of calls: carregaEMarca loads and marks the orders, limite (when used)
// changes the session, and then the screen is opened. Tests that answer no brand and no subgroup
// and only need to look at the loaded screen go through abreEOlha. Those that need other answers,
// or an error during the opening, write their own script and click btnEqualizacaoForn themselves.
class EqualizacaoHttp : public equalizacao::TelaHttp
{
protected:
    // Three weeks of orders, every one marked.
    void carregaEMarca() { TelaHttp::carregaEMarca(2); }
    // Sets the largest number of analysis rows the session accepts. The session is read whole,
    // changed in this one field and set back, so its other values stay as the login left them. It
    // has to run before the click that opens the screen, because the limit is applied while the
    // analysis loads.
    static void limite(int linhas)
    {
        sup::KavrelSession k = sup::session();
        k.maxLinhasEqualizacao = linhas;
        sup::setSession(k);
    }
    // Opens the equalization (no brand split) and runs olha on the loaded screen; closed after.
    void abreEOlha(const std::function<void(TfrmEqualizacaoForn *)> &olha)
    {
        // olha runs while the screen is open, so the datasets and the grid are still loaded when
        // it looks at them. An ASSERT that fails inside olha returns from the lambda only: the
        // lines of the test after abreEOlha still run. The check of done() below reports scripted
        // steps the opening did not reach.
        abre(false, olha);
        EXPECT_TRUE(script.done());
    }
};

// Recomputes each price cell and each chosen-supplier total from the rows of cdsStringList and
// compares them with the text the grid paints, so an error in the cube, in the formatting or in
// the draw handler shows up as a different text.
TEST_F(EqualizacaoHttp, MarcaPerguntaEMostraOsFornecedoresLadoALado)
{
    carregaEMarca();
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        sup::cube::DecisionSource *s = f->desAnalise;
        ASSERT_GT(s->columnCount(), 0);
        ASSERT_GT(s->rowCount(), 2);
        EXPECT_EQ(f->screenCode(), QStringLiteral("SUP03601"));
        // Every price cell shows its row's price; the grand total row the plain sum of price
        // (or previous price) times the region's quantity, computed here from the rows.
        sup::ClientDataSet &ds = *f->cdsStringList;
        // Field positions are looked up once here, because the loops below read every record again
        // for each price column.
        const int tTipo = ds.fieldByName("TIPO").index(), tReg = ds.fieldByName("COCREGIAO").index();
        const int tForn = ds.fieldByName("COCFORNECED").index(), tProd = ds.fieldByName("COCPRODUTO").index();
        const int tPu = ds.fieldByName("PRECOUNIT").index(), tConta = ds.fieldByName("CONTA").index();
        const int tAnt = ds.fieldByName("PRECANTERIOR").index(), tQtd = ds.fieldByName("QTDMAIOR").index();
        int precos = 0;
        // A column is named by three levels: region (0), supplier (1) and type (2). Columns of
        // another type are skipped, since they show a percentage and not a price.
        for (int c = 0; c < s->columnCount(); ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            double escolhido = 0;
            int linhaEscolhido = -1;
            // The total row is found by its label, as its position depends on how many products
            // the analysis has.
            for (int r = 0; r < s->rowCount(); ++r) {
                if (s->rowValue(0, r) == Cli_sup03601::kEscolhido)
                    linhaEscolhido = r;
            }
            // A record belongs to the column only when region, supplier and type all match.
            // Pseudo-products are left out so that the sum is made of real products alone and can
            // be compared with the total the grid shows.
            for (int i = 0; i < ds.recordCount(); ++i) {
                if (ds.valueAt(i, tReg).toString() != s->columnValue(0, c) ||
                    ds.valueAt(i, tForn).toString() != s->columnValue(1, c) ||
                    ds.valueAt(i, tTipo).toString() != Cli_sup03601::kTipoPreco ||
                    Cli_sup03601::ehPseudoProduto(ds.valueAt(i, tProd).toString()))
                    continue;
                // The sum takes CONTA and not PRECOUNIT, so an item without a current price still
                // counts with its previous one. A CONTA of 8.5 with a QTDMAIOR of 100 adds 850.
                escolhido += ds.valueAt(i, tConta).toDouble() * ds.valueAt(i, tQtd).toDouble();
                // The row key has two parts because the grid has two row dimensions, the product
                // and the previous price. A negative answer means the record has no row in the
                // grid, which ends the check here.
                const int r = s->rowAt({ds.valueAt(i, tProd).toString(), QStringLiteral("A")});
                ASSERT_GE(r, 0);
                const double pu = ds.valueAt(i, tPu).toDouble();
                // With PRECOUNIT at zero the cell shows PRECANTERIOR instead: a price of 0 and a
                // previous price of 10 are painted as 10,00000, while a CONTA of 11 is painted as
                // 11,00000.
                const QString esperado =
                    sup::FormatFloat("#,##0.00000", pu != 0 ? ds.valueAt(i, tConta).toDouble()
                                                            : ds.valueAt(i, tAnt).toDouble());
                // The draw handler is called directly on a cell made by hand. It reads col, row
                // and kind, so these are set first, and it writes the text into the same object.
                sup::DecisionDrawCell cel;
                cel.col = c;
                cel.row = r;
                cel.kind = sup::DecisionCellKind::Data;
                f->degAnalise->onDecisionDrawCell(cel);
                EXPECT_EQ(cel.text, esperado);
                ++precos;
            }
            // Without this row the total cell below would be asked for at row -1.
            ASSERT_GE(linhaEscolhido, 0);
            sup::DecisionDrawCell tot;
            tot.col = c;
            tot.row = linhaEscolhido;
            tot.kind = sup::DecisionCellKind::Data;
            f->degAnalise->onDecisionDrawCell(tot);
            // The texts are compared, not the numbers, so the two sums may differ by rounding
            // noise below the fifth decimal as long as both format alike.
            EXPECT_EQ(tot.text, sup::FormatFloat("#,##0.00000", escolhido));
        }
        // Guards against a loop that compared nothing: with no offer in the analysis all the
        // checks above would pass unseen.
        EXPECT_GT(precos, 0);
        // The detail panel follows the cell the buyer moves to.
        f->degAnalise->setFocus(Qt::MouseFocusReason);
        // Ctrl+Home puts the cursor on the first cell whatever cell the screen opened on, so one
        // Down must land on row 1. The check of more than two rows at the start makes sure that
        // row exists.
        QTest::keyClick(f->degAnalise, Qt::Key_Home, Qt::ControlModifier);
        const QString antes = f->edtProduto->text();
        EXPECT_FALSE(antes.isEmpty());
        QTest::keyClick(f->degAnalise, Qt::Key_Down);
        EXPECT_EQ(f->degAnalise->row(), 1);
        EXPECT_NE(f->edtProduto->text(), antes);
        // Nothing was changed yet, so there is nothing to confirm and printing is allowed. A
        // confirmed price change turns both buttons round.
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtImprimir->isEnabled());
    });
    // The answers given at the opening stay on the main screen: N for the brand question answered
    // no (a yes leaves S), and T when no subgroup was picked.
    EXPECT_EQ(tela->sConsideraMarca, QStringLiteral("N"));
    EXPECT_EQ(tela->sListaSubGrupo, QStringLiteral("T"));
    // Hidden, not freed: the next opening reuses it.
    EXPECT_TRUE(Cli_sup03601::boIdCriado);
    ASSERT_NE(Cli_sup03601::frmEqualizacaoForn, nullptr);
}

// The product rows of the demo analysis, as the grid lays them out: the products in pt-BR order
// (ÁGUA MINERAL with the A's, ÓLEO DE SOJA with the O's, not after TOTAL), then "Escolhido do
// Fornecedor" and "TOTAL" as the last two rows of every region's columns.
TEST_F(EqualizacaoHttp, ProdutosEmOrdemPtBrEOsTotaisPorUltimo)
{
    // Letters without accents and case, as a Portuguese reader orders names at first sight.
    const auto semAcento = [](const QString &t) {
        // Form D splits an accented letter into its base letter and a combining mark, and dropping
        // the marks leaves the base: "Água" becomes "AGUA". The result serves only to compare
        // names, not to show them.
        QString r;
        for (const QChar ch : t.normalized(QString::NormalizationForm_D))
            if (ch.category() != QChar::Mark_NonSpacing)
                r += ch.toUpper();
        return r;
    };
    carregaEMarca();
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        sup::cube::DecisionSource *s = f->desAnalise;
        QStringList produtos;
        // A product can take more than one row, since the previous price is a second row
        // dimension. Equal neighbours are folded into one entry, so the rows A, A, B give the list
        // A, B. A product whose rows were not together would appear twice.
        for (int r = 0; r < s->rowCount(); ++r)
            if (produtos.isEmpty() || produtos.last() != s->rowValue(0, r))
                produtos << s->rowValue(0, r);
        // More than three entries means at least two products beside the two total rows, so the
        // order check below has a pair to compare.
        ASSERT_GT(produtos.size(), 3);
        EXPECT_EQ(produtos.mid(produtos.size() - 2),
                  QStringList({Cli_sup03601::kEscolhido, Cli_sup03601::kTotal}));
        QStringList nomes;
        int acentuados = 0;
        for (const QString &p : produtos.mid(0, produtos.size() - 2)) {
            EXPECT_FALSE(Cli_sup03601::ehPseudoProduto(p)) << p.toStdString();
            // The row value starts with the product's name and goes on with its codes after
            // kSepNome. Only the name is kept, because the order under test is the one a reader
            // sees.
            nomes << p.left(p.indexOf(Cli_sup03601::kSepNome));
            // A first letter above 127 is outside ASCII. The comparison adds 0 or 1, and the count
            // must end above zero, because names in plain ASCII would come out in the same order
            // even if sorted by character code.
            acentuados += nomes.last().at(0).unicode() > 127;
        }
        EXPECT_GT(acentuados, 0) << "the demo analysis has no product with an accented first letter";
        // Equal names are accepted, since one product name may come with several brands. A sort by
        // character code would put Á (U+00C1) after Z and fail here.
        for (int i = 1; i < nomes.size(); ++i)
            EXPECT_LE(semAcento(nomes[i - 1]).compare(semAcento(nomes[i])), 0)
                << nomes[i - 1].toStdString() << " before " << nomes[i].toStdString();
        // The two rows read so in every column's painted labels, and no product row follows them.
        const int ultima = s->rowCount() - 1;
        // Label columns have negative numbers: with two of them, -2 is the outer one, which holds
        // the product, and -1 the one next to the data.
        EXPECT_EQ(f->degAnalise->drawnCell(-2, ultima).text.trimmed(), QStringLiteral("TOTAL"));
        EXPECT_EQ(f->degAnalise->drawnCell(-2, ultima - 1).text.trimmed(),
                  QStringLiteral("Escolhido do Fornecedor"));
    });
}

// The label columns are as wide as their widest text in the label font (the product label carries
// the brand and the quantity after the name), and the corner names the dimensions.
TEST_F(EqualizacaoHttp, RotulosCabemNasColunasEOCantoNomeiaAsDimensoes)
{
    carregaEMarca();
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        sup::TNewDecisionGrid &g = *f->degAnalise;
        ASSERT_EQ(g.fixedCols(), 2);
        ASSERT_EQ(g.fixedRows(), 3);
        ASSERT_GT(g.rowCount(), 2);
        // The widths have to be measured in the grid's own label font. Another font would give
        // advances that say nothing about what fits.
        const QFontMetrics fm(g.labelFont());
        for (int nivel = 0; nivel < g.fixedCols(); ++nivel) {
            // The margin is taken off twice, once for each side of the text, which leaves the
            // width the text itself can use.
            const int espaco = g.labelColumnWidth(nivel) - 2 * sup::TNewDecisionGrid::kTextMargin;
            int comTexto = 0;
            for (int r = 0; r < g.rowCount(); ++r) {
                // Turns the level into the grid's negative column number: level 0 of 2 is column
                // -2 and level 1 is column -1.
                const QString texto = g.drawnCell(nivel - g.fixedCols(), r).text;
                comTexto += !texto.isEmpty();
                EXPECT_LE(fm.horizontalAdvance(texto), espaco)
                    << "nível " << nivel << ", linha " << r << ": " << texto.toStdString();
            }
            // Every row must carry a label at this level. An empty text has no width and would
            // pass the check above without proving anything.
            EXPECT_EQ(comTexto, g.rowCount()) << "nível " << nivel;
        }
        // The corner: the row dimensions' names in its last row, the outer column dimensions'
        // in its last column.
        const struct
        {
            // The corner is addressed backwards from the first data cell: column -1 touches the
            // data and row -1 is the header line just above it. With two label columns and three
            // header lines it spans -2 to -1 and -3 to -1. The cell at -1, -1 is where both
            // directions meet, and it names the row dimension, so the third column dimension has
            // no name in the corner.
            int col, row;
            const char *texto;
        } canto[] = {
            {-2, -3, ""},
            {-1, -3, "Região"},
            {-2, -2, ""},
            {-1, -2, "Fornecedor"},
            {-2, -1, "Produto/Marca/Qtde."},
            {-1, -1, "Preço Anterior"},
        };
        for (const auto &c : canto) {
            const sup::DecisionDrawCell cel = g.drawnCell(c.col, c.row);
            EXPECT_EQ(cel.kind, sup::DecisionCellKind::Caption);
            EXPECT_EQ(cel.text.toStdString(), std::string(c.texto)) << c.col << ", " << c.row;
        }
    });
}

// The history panel and the print list through the server and the demo store: the panel of a cell
// whose supplier quoted the product before shows that quotation and the product's last purchase;
// printing stores the marked orders as a list while the report is open and drops it after.
TEST_F(EqualizacaoHttp, HistoricoEListaDeImpressaoPeloServidor)
{
    carregaEMarca();
    // The count is taken before the opening and compared later with the stored print list. The
    // local variable hides the method of the same name, hence the this.
    const int marcados = this->marcados();
    ASSERT_GT(marcados, 0);
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        sup::cube::DecisionSource *s = f->desAnalise;
        // The first price cell whose supplier has an earlier quotation of the product in the region.
        int col = -1, row = -1;
        QString reg, forn, prod;
        double ultimo = 0;
        QDate ini, fin;
        // Only cells the supplier quotes in this analysis have a current price to compare.
        QSet<QString> ofertas;
        {
            // The set holds region, supplier and product joined into one text, the same join the
            // search below makes from the column and row values. A cell of the grid without a
            // record, where the supplier offers nothing, is therefore not found in it.
            sup::ClientDataSet &l = *f->cdsStringList;
            const int ir = l.fieldByName("COCREGIAO").index(), iff = l.fieldByName("COCFORNECED").index(),
                      ip = l.fieldByName("COCPRODUTO").index(), it = l.fieldByName("TIPO").index();
            for (int i = 0; i < l.recordCount(); ++i)
                if (l.valueAt(i, it).toString() == Cli_sup03601::kTipoPreco)
                    ofertas.insert(l.valueAt(i, ir).toString() + l.valueAt(i, iff).toString() +
                                   l.valueAt(i, ip).toString());
        }
        QSqlQuery q(store->connection());
        // Picks the newest quotation. Within one date the number decides, and as it is text its
        // length is ordered first: "10" comes before "9", which a plain text order would reverse.
        // The branch code settles what is left, so the answer is the same on each run.
        q.prepare(QStringLiteral(
            "SELECT VRCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE FROM COLEPRECO WHERE CDFORNECED = ? "
            "AND CDPRODUTO = ? AND CDREGIAO = ? ORDER BY DTCOLEPRECO DESC, "
            "LENGTH(NRCOLEPRECO) DESC, NRCOLEPRECO DESC, CDFILIAL LIMIT 1"));
        // Both loops also stop on col, which is set only when a cell is found, so the first match
        // in column order is the one used.
        for (int c = 0; c < s->columnCount() && col < 0; ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            for (int r = 0; r < s->rowCount() && col < 0; ++r) {
                QString nome, cdProd, cdMarca, nmMarca, cdReg, nmReg, cdForn, nmForn;
                if (Cli_sup03601::ehPseudoProduto(s->rowValue(0, r)) ||
                    !ofertas.contains(s->columnValue(0, c) + s->columnValue(1, c) + s->rowValue(0, r)))
                    continue;
                // The cube's values join codes and names, while the store's tables are searched by
                // code, so the values are taken apart before the query is run.
                Cli_sup03601::separaProduto(s->rowValue(0, r), nome, cdProd, cdMarca, nmMarca);
                Cli_sup03601::separaCodNome(s->columnValue(0, c), cdReg, nmReg);
                Cli_sup03601::separaCodNome(s->columnValue(1, c), cdForn, nmForn);
                // The values are bound by position, so they follow the order of the question
                // marks: supplier, product, region. After each exec the binding starts again at
                // the first one, which lets the prepared query be run for cell after cell.
                q.addBindValue(cdForn);
                q.addBindValue(cdProd);
                q.addBindValue(cdReg);
                ASSERT_TRUE(q.exec());
                // A quotation at price zero is passed over, because the variation checked further
                // down divides by this price.
                if (q.next() && q.value(0).toDouble() > 0) {
                    col = c;
                    row = r;
                    reg = cdReg;
                    forn = cdForn;
                    prod = cdProd;
                    ultimo = q.value(0).toDouble();
                    ini = q.value(1).toDate();
                    fin = q.value(2).toDate();
                }
            }
        }
        q.finish(); // no read transaction left open: the test reads what the server writes later
        ASSERT_GE(col, 0) << "no supplier of the analysis quoted before";

        sup::TNewDecisionGrid *g = f->degAnalise;
        g->setFocus(Qt::MouseFocusReason);
        // The cursor walks to the cell by keys, from the first cell to the right and then down, so
        // that the screen follows the selection as it does for a buyer. The loops end only when
        // the grid's own position reaches the target.
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        while (g->col() < col)
            QTest::keyClick(g, Qt::Key_Right);
        while (g->row() < row)
            QTest::keyClick(g, Qt::Key_Down);
        ASSERT_EQ(qMakePair(g->col(), g->row()), qMakePair(col, row));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        ASSERT_FALSE(f->panVisual->isHidden());

        EXPECT_EQ(f->nedPrUn_UltCot->text(), sup::FormatFloat("#,##0.00000", ultimo));
        EXPECT_EQ(f->edtValIni_UltCot->text(), ini.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(f->edtValFin_UltCot->text(), fin.toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(f->edtSemIni_UltCot->text(),
                  QString::number(sup::NumeroSemana(sup::DateTime::fromQDate(ini))));
        EXPECT_EQ(f->edtSemFin_UltCot->text(),
                  QString::number(sup::NumeroSemana(sup::DateTime::fromQDate(fin))));
        // The variation of the cell's price against it, and the supplier's totals over its items.
        sup::ClientDataSet &ds = *f->cdsStringList;
        const auto idx = [&](const char *n) { return ds.fieldByName(QString::fromLatin1(n)).index(); };
        // The two results have different reach. total adds price times QTDE over all the
        // supplier's real products in all regions, matched by the supplier's code. atual is the
        // price of the one record that also has the cell's region and product, and it stays at -1
        // when there is none.
        double atual = -1, total = 0;
        for (int i = 0; i < ds.recordCount(); ++i) {
            if (ds.valueAt(i, idx("TIPO")).toString() != Cli_sup03601::kTipoPreco ||
                ds.valueAt(i, idx("CDFORNITMAP")).toString().trimmed() != forn ||
                Cli_sup03601::ehPseudoProduto(ds.valueAt(i, idx("COCPRODUTO")).toString()))
                continue;
            const double pu = ds.valueAt(i, idx("PRECOUNIT")).toDouble();
            total += pu * ds.valueAt(i, idx("QTDE")).toDouble();
            if (ds.valueAt(i, idx("COCREGIAO")).toString() == s->columnValue(0, col) &&
                ds.valueAt(i, idx("COCPRODUTO")).toString() == s->rowValue(0, row))
                atual = pu;
        }
        ASSERT_GE(atual, 0);
        // The variation is relative to the last quotation: a current price of 11 against 10 gives
        // 10,00. Without a current price the field is blank, not -100,00.
        EXPECT_EQ(f->nedVariacao->text(),
                  atual > 0 ? sup::FormatFloat("#,##0.00", (atual - ultimo) / ultimo * 100) : QString());
        EXPECT_EQ(f->nedTotEscolForn->text(), sup::FormatFloat("#,##0.00000", total));
        // The product's last purchase in the region, from the purchase history.
        QSqlQuery h(store->connection());
        // The left join keeps a purchase whose brand has no record in MARCA, with an empty brand
        // name. Records without a purchased quantity do not count as a purchase.
        h.prepare(QStringLiteral(
            "SELECT M.NMMARCA, H.VRUNITCOMPRA FROM HISTCOMPRA H LEFT JOIN MARCA M ON M.CDMARCA "
            "= H.CDMARCA WHERE H.CDPRODUTO = ? AND H.CDREGIAO = ? AND H.QTCOMPRADA > 0 ORDER "
            "BY H.DTHISTCOMPRA DESC, H.CDFILIAL, H.CDMARCA LIMIT 1"));
        h.addBindValue(prod);
        h.addBindValue(reg);
        ASSERT_TRUE(h.exec());
        const bool comprou = h.next();
        // A product never bought in the region leaves the brand empty but shows the price as a
        // formatted zero, 0,00000.
        EXPECT_EQ(f->edtMarcaUltCompra->text(), comprou ? h.value(0).toString().trimmed() : QString());
        EXPECT_EQ(f->nedPrUnitCompra->text(),
                  sup::FormatFloat("#,##0.00000", comprou ? h.value(1).toDouble() : 0));
        h.finish();
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);

        // Print: the list holds the marked orders while the report is open, and is gone after.
        const auto linhasDaLista = [&](const QString &nr) {
            // The count is read straight from the store, so it sees what the server wrote and
            // removed and not what the screen believes. The lambda returns a value, so it can use
            // EXPECT but not ASSERT, which returns without one.
            QSqlQuery l(store->connection());
            l.prepare(QStringLiteral("SELECT COUNT(*) FROM LISTAPEDIMP WHERE NRLISTAPED = ?"));
            l.addBindValue(nr);
            EXPECT_TRUE(l.exec() && l.next());
            const int n = l.value(0).toInt();
            l.finish();
            return n;
        };
        QString lista;
        // The handler is registered before the click because the click does not come back until
        // the report is closed. The list's number and its rows are read inside it, as the list
        // exists only during that time.
        script.modal(QStringLiteral("frmPedColInt"), [&](QWidget *w) {
            auto *r = qobject_cast<TfrmPedColInt *>(w);
            ASSERT_NE(r, nullptr);
            lista = Cli_sup03606::stNrListaPed;
            EXPECT_EQ(linhasDaLista(lista), marcados);
            QTest::mouseClick(r->sbtFechar, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtImprimir, Qt::LeftButton);
        // The size also proves that the handler ran. lista starts empty, and an empty number would
        // find no rows and make the next check pass by itself.
        ASSERT_EQ(lista.size(), 8) << lista.toStdString();
        EXPECT_EQ(linhasDaLista(lista), 0);
    });
}

// Only the first question is scripted, so the no has to end the opening there. The equalization
// screen is not even created, and boCtrlAftScroll must be true again afterwards.
TEST_F(EqualizacaoHttp, NaoNaPrimeiraPerguntaDeixaATelaComoEstava)
{
    carregaEMarca();
    script.no(QStringLiteral("Deseja realizar a equalização"));
    QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(Cli_sup03601::frmEqualizacaoForn, nullptr);
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

// Follows the subgroup answer from the list search to the main screen's data: the text kept in
// sListaSubGrupo, the group read into cdsParaSupri and the products in cdsPrSubGrProd, each
// compared with what the store holds.
TEST_F(EqualizacaoHttp, SubgruposEscolhidosTrazemOsProdutosDoGrupoDaCentral)
{
    carregaEMarca();
    const QString filial = tela->qryCentCmp->FieldByName(QStringLiteral("CDFILIAL")).asString();
    // The product group is a parameter of the branch the central belongs to. Exactly one is
    // expected, as the queries below are built on it.
    const QStringList grupos =
        coluna(QStringLiteral("SELECT CDGRUPPROD FROM PARASUPRI WHERE CDFILIAL = '%1'").arg(filial));
    ASSERT_EQ(grupos.size(), 1) << filial.toStdString();
    const QStringList subgrupos = coluna(
        QStringLiteral("SELECT CDSUBGRPROD FROM SUBGRUPPROD WHERE CDGRUPPROD = '%1' ORDER BY CDSUBGRPROD")
            .arg(grupos[0]));
    ASSERT_GE(subgrupos.size(), 2);
    // Two of the group's subgroups picked in the list search; the products of the others stay out.
    const QStringList escolhidos = {subgrupos[0], subgrupos.last()};
    bool viu = false;
    // The steps are written in the order the screen asks: the equalization, the brand, the
    // subgroups, the keys picked in the search, and then the screen itself.
    script.yes(QStringLiteral("Deseja realizar a equalização"))
        .yes(QStringLiteral("Considerar marca dos produtos?"))
        .yes(QStringLiteral("subgrupos de produtos"))
        .pickKeys(escolhidos)
        .modal(QStringLiteral("frmEqualizacaoForn"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
            ASSERT_NE(f, nullptr);
            QTRY_VERIFY(f->desAnalise->active());
            // The screen works on the analysis the main screen has read, so the two record counts
            // must agree.
            EXPECT_EQ(f->cdsStringList->recordCount(), tela->cdsAuxiliarPed->recordCount());
            viu = true;
            f->closeScreen();
        });
    QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(viu);
    EXPECT_EQ(tela->sConsideraMarca, QStringLiteral("S"));
    for (const QString &sg : escolhidos)
        EXPECT_TRUE(tela->sListaSubGrupo.contains(sg)) << tela->sListaSubGrupo.toStdString();
    EXPECT_FALSE(tela->sListaSubGrupo.contains(subgrupos[1])) << tela->sListaSubGrupo.toStdString();
    ASSERT_FALSE(tela->cdsParaSupri->isEmpty());
    EXPECT_EQ(tela->cdsParaSupri->fieldByName(QStringLiteral("CDGRUPPROD")).asString().trimmed(), grupos[0]);
    const QStringList esperados =
        coluna(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDGRUPPROD = '%1' AND "
                              "CDSUBGRPROD IN ('%2', '%3') ORDER BY CDPRODUTO")
                   .arg(grupos[0], escolhidos[0], escolhidos[1]));
    ASSERT_FALSE(esperados.isEmpty());
    // The lists are compared whole, so a product too many fails as much as one missing.
    EXPECT_EQ(valores(*tela->cdsPrSubGrProd, "CDPRODUTO"), esperados);
    const QStringList doOutro =
        coluna(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDGRUPPROD = '%1' AND CDSUBGRPROD = '%2'")
                   .arg(grupos[0], subgrupos[1]));
    for (const QString &p : doOutro)
        EXPECT_FALSE(esperados.contains(p)) << p.toStdString();
}

TEST_F(EqualizacaoHttp, AnaliseAlemDoLimiteDaEmpresaERecusadaComAsLinhasLidas)
{
    carregaEMarca();
    const int maximo = 40;
    limite(maximo);
    bool viu = false;
    script.yes(QStringLiteral("Deseja realizar a equalização"))
        .no(QStringLiteral("Considerar marca dos produtos?"))
        .no(QStringLiteral("subgrupos de produtos"))
        .modal(QStringLiteral("frmEqualizacaoForn"),
               [&](QWidget *w) {
                   auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
                   ASSERT_NE(f, nullptr);
                   // The screen is already visible when its loading meets the limit. Waiting until
                   // no scripted step is left means waiting for the error message, which is the
                   // last one. The counts below would be too early before that.
                   QTRY_COMPARE(script.remaining(), 0);
                   // The dataset receives the whole analysis, and the limit acts on the tables
                   // filled from it: with a limit of 40 they stop at 40 rows while the dataset has
                   // more.
                   EXPECT_GT(f->cdsStringList->recordCount(), maximo);
                   // The rows before the limit stay in the tables.
                   EXPECT_EQ(f->tabelas.linhas(), maximo);
                   // The first activation counts as finished even though the analysis was refused.
                   EXPECT_FALSE(f->primeiraAtivacao);
                   viu = true;
                   f->closeScreen();
               })
        .expectError(
            QStringLiteral("Número muito grande de registros. Remova alguns fornecedores ou produtos e "
                           "tente novamente."));
    QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
    EXPECT_TRUE(viu);
    EXPECT_TRUE(script.done());
}

TEST_F(EqualizacaoHttp, SegundaAberturaReusaATelaERecarregaAAnalise)
{
    carregaEMarca();
    // Opens the screen once and hands back two results: the number of rows, which must be read
    // before the close, and the screen's address, which is compared after it. The lambda hides the
    // fixture's method of the same name.
    const auto abre = [&](int &linhas, TfrmEqualizacaoForn *&tela036) {
        script.yes(QStringLiteral("Deseja realizar a equalização"))
            .no(QStringLiteral("Considerar marca dos produtos?"))
            .no(QStringLiteral("subgrupos de produtos"))
            .modal(QStringLiteral("frmEqualizacaoForn"), [&](QWidget *w) {
                auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
                ASSERT_NE(f, nullptr);
                QTRY_VERIFY(!f->primeiraAtivacao);
                QTRY_VERIFY(f->desAnalise->active());
                linhas = f->tabelas.linhas();
                EXPECT_EQ(f->cdsStringList->recordCount(), tela->cdsAuxiliarPed->recordCount());
                EXPECT_EQ(valores(*f->cdsStringList, "COCPRODUTO").size(), linhas);
                tela036 = f;
                f->closeScreen();
            });
        QTest::mouseClick(tela->btnEqualizacaoForn, Qt::LeftButton);
        EXPECT_TRUE(script.done());
    };
    int primeira = -1, segunda = -1;
    TfrmEqualizacaoForn *t1 = nullptr, *t2 = nullptr;
    abre(primeira, t1);
    ASSERT_NE(t1, nullptr);
    EXPECT_TRUE(Cli_sup03601::boIdCriado);
    EXPECT_EQ(Cli_sup03601::frmEqualizacaoForn, t1);
    EXPECT_TRUE(t1->isHidden());
    // Half the orders unmarked: the next opening reads a smaller analysis into the same screen.
    tela->dbgPadrao->setFocus(Qt::MouseFocusReason);
    alternaMarcas(tela->cdsPedColeta->recordCount() / 2);
    abre(segunda, t2);
    EXPECT_EQ(t2, t1);
    EXPECT_GT(primeira, 0);
    EXPECT_GT(segunda, 0);
    // Fewer rows on the same screen show that the tables were emptied and filled again. Rows left
    // from the first opening would keep the count from falling.
    EXPECT_LT(segunda, primeira);
}

// A price changed on the screen over the real HTTP transport: the dialogs typed into, the cell red
// and the totals following; the change log the price change leaves is what the server writes into
// the demo store.
// On a machine that runs pt-BR, as the buyers' do: every line of the demo analysis's quotation list
// is found by its key, and a price changed on a cell with accented names writes the cell's line
// with the region's quantity (a search that missed it wrote 0).
TEST_F(EqualizacaoHttp, ListaDeCotacaoAchaCadaChaveNoLocalDosCompradores)
{
    // Changes the default locale for this test only. antes is initialised before the constructor's
    // body runs, so it holds the former default, and the destructor puts it back even when an
    // ASSERT leaves the test early. The object comes before carregaEMarca so that the list is
    // built and searched under the same locale.
    struct Local
    {
        QLocale antes;
        Local() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
        ~Local() { QLocale::setDefault(antes); }
    } local;
    carregaEMarca();
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        ASSERT_GT(f->stlCotacao.size(), 20);
        int perdidas = 0;
        for (const QString &l : std::as_const(f->stlCotacao)) {
            // The key is what stands before the first price separator: a line made of a key and
            // øø8,50000øø9,90000 is cut down to the key.
            const QString chave = l.left(l.indexOf(Cli_sup03601::kSepPreco));
            const int i = Cli_sup03601::PesqBinaria(f->stlCotacao, chave);
            // A line counts as lost when the search finds nothing and also when it lands on a line
            // with another key. The negative index is tested first, so the list is not read at -1.
            perdidas += i < 0 || !f->stlCotacao.at(i).startsWith(chave);
        }
        EXPECT_EQ(perdidas, 0);

        // A priced cell whose region, supplier or product name has an accented letter.
        sup::cube::DecisionSource *s = f->desAnalise;
        sup::ClientDataSet &ds = *f->cdsStringList;
        int col = -1, row = -1, rec = -1;
        for (int c = 0; c < s->columnCount() && rec < 0; ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            for (int r = 0; r < s->rowCount() && rec < 0; ++r) {
                const QString chave = s->columnValue(0, c) + s->columnValue(1, c) + s->rowValue(0, r);
                // Accented Latin letters start at U+00C0. A key whose characters are all below
                // that is skipped, since its order would not depend on how accents are compared.
                if (Cli_sup03601::ehPseudoProduto(s->rowValue(0, r)) ||
                    std::all_of(chave.cbegin(), chave.cend(), [](QChar ch) { return ch.unicode() < 0xC0; }))
                    continue;
                const int i = ds.findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                         sup::VariantList{s->columnValue(0, c), s->columnValue(1, c),
                                                          s->rowValue(0, r), Cli_sup03601::kTipoPreco});
                // The record must exist and have a price. A cell without an offer opens no dialog,
                // and the script below would wait for one.
                if (i >= 0 && ds.valueAt(i, ds.fieldByName("PRECOUNIT").index()).toDouble() > 0) {
                    col = c;
                    row = r;
                    rec = i;
                }
            }
        }
        ASSERT_GE(rec, 0) << "the demo analysis has a priced cell with an accented name";
        const QString quantidade =
            sup::FormatFloat("#,##0.000", ds.valueAt(rec, ds.fieldByName("QTDMAIOR").index()).toDouble());
        // The quantity must not be zero by itself, or the check on the line could not tell the
        // right quantity from the 0 a missed search writes.
        ASSERT_NE(quantidade, QStringLiteral("0,000"));
        // Both dialogs are scripted before the double click, in the order they appear, because the
        // double click returns only after the second one has closed.
        script.modal(QStringLiteral("frmPrecoUnit"), [&](QWidget *w) {
            auto *d = qobject_cast<TfrmPrecoUnit *>(w);
            ASSERT_NE(d, nullptr);
            QTRY_VERIFY(d->nedPrecoUnit->hasFocus());
            d->nedPrecoUnit->selectAll();
            QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
            QTest::keyClicks(d->nedPrecoUnit, QStringLiteral("7,5"));
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        script.modal(QStringLiteral("frmObservJust"), [&](QWidget *w) {
            auto *j = qobject_cast<TfrmObservJust *>(w);
            ASSERT_NE(j, nullptr);
            QTest::keyClicks(j->memObserv, QStringLiteral("Negociado"));
            QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
        // The cell is selected first and its rectangle is read afterwards, so that the click uses
        // the place the cell has once the grid has moved to it.
        f->degAnalise->GotoCell(col, row);
        QTest::mouseDClick(f->degAnalise->viewport(), Qt::LeftButton, {},
                           f->degAnalise->cellRect(col, row).center());
        EXPECT_TRUE(script.done());
        const QString chave = s->columnValue(0, col) + s->columnValue(1, col) + s->rowValue(0, row);
        const int i = Cli_sup03601::linhaDaChave(f->stlCotacao, chave);
        ASSERT_GE(i, 0);
        const QString linha = f->stlCotacao.at(i);
        EXPECT_TRUE(linha.startsWith(chave + Cli_sup03601::kSepPreco + QStringLiteral("7,50000")))
            << linha.toStdString();
        // The quantity is looked for with the separators on both sides, as in øø100,000¿¿, so that
        // digits inside a price or a longer figure cannot pass for it.
        EXPECT_TRUE(linha.contains(Cli_sup03601::kSepPreco + quantidade + Cli_sup03601::kSepUnidade))
            << linha.toStdString() << " " << quantidade.toStdString();
        // Nothing stays pending for the close.
        f->cdsAltAnalise->mergeChangeLog();
        f->cdsStringList->mergeChangeLog();
    });
}

// Runs the whole path of a changed price: typed and justified in the dialogs, shown in the grid,
// kept as a pending change in cdsStringList, sent to the server as a delta and read back from the
// item's row in the store.
TEST_F(EqualizacaoHttp, PrecoAlteradoNaTelaChegaAoServidorPeloLogDeAlteracoes)
{
    carregaEMarca();
    abreEOlha([&](TfrmEqualizacaoForn *f) {
        sup::cube::DecisionSource *s = f->desAnalise;
        sup::ClientDataSet &ds = *f->cdsStringList;
        // The first priced cell of a real product.
        int col = -1, row = -1, rec = -1;
        for (int c = 0; c < s->columnCount() && rec < 0; ++c) {
            if (s->columnValue(2, c) != Cli_sup03601::kTipoPreco)
                continue;
            for (int r = 0; r < s->rowCount() && rec < 0; ++r) {
                const QString produto = s->rowValue(0, r);
                if (Cli_sup03601::ehPseudoProduto(produto))
                    continue;
                const int i = ds.findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                         sup::VariantList{s->columnValue(0, c), s->columnValue(1, c), produto,
                                                          Cli_sup03601::kTipoPreco});
                if (i >= 0 && ds.valueAt(i, ds.fieldByName("PRECOUNIT").index()).toDouble() > 0) {
                    col = c;
                    row = r;
                    rec = i;
                }
            }
        }
        ASSERT_GE(rec, 0);
        const auto campo = [&](const char *n) {
            return ds.valueAt(rec, ds.fieldByName(n).index()).toString();
        };
        // These six codes are the key under which the store keeps the item. They come from the
        // record and not from the grid, whose values join codes and names.
        const QString fil = campo("CDFILIAL"), nr = campo("NRPEDCOLETA"), forn = campo("CDFORNITMAP"),
                      reg = campo("CDREGITMAP"), prod = campo("CDPRODITMAP"), marca = campo("CDMARCITMAP");
        const double antes = ds.valueAt(rec, ds.fieldByName("PRECOUNIT").index()).toDouble();
        // The price is typed with two decimals, so the expected value is rounded the same way:
        // 3.333 gives 4.583 and then 4.58. Adding 1.25 keeps the new price different from the old
        // one after the rounding, so the change is always reported.
        const double novo = std::round((antes + 1.25) * 100) / 100;
        int escolhido = -1;
        for (int r = 0; r < s->rowCount(); ++r)
            if (s->rowValue(0, r) == Cli_sup03601::kEscolhido)
                escolhido = r;
        ASSERT_GE(escolhido, 0);
        // Read before the change, because the check below is on the difference and not on the
        // total itself.
        const double escolhidoAntes = sup::FormattedToFloat(f->degAnalise->drawnCell(col, escolhido).text);
        const double qtd = ds.valueAt(rec, ds.fieldByName("QTDMAIOR").index()).toDouble();

        script.modal(QStringLiteral("frmPrecoUnit"), [&](QWidget *w) {
            auto *d = qobject_cast<TfrmPrecoUnit *>(w);
            ASSERT_NE(d, nullptr);
            QTRY_VERIFY(d->nedPrecoUnit->hasFocus());
            d->nedPrecoUnit->selectAll();
            QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
            // QString::number writes a point whatever the locale, and it is turned into the comma
            // a buyer types: 12.25 goes in as 12,25.
            QTest::keyClicks(d->nedPrecoUnit,
                             QString::number(novo, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        script.modal(QStringLiteral("frmObservJust"), [&](QWidget *w) {
            auto *j = qobject_cast<TfrmObservJust *>(w);
            ASSERT_NE(j, nullptr);
            QTest::keyClicks(j->memObserv, QStringLiteral("Frete incluso"));
            QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
        f->degAnalise->GotoCell(col, row);
        QTest::mouseDClick(f->degAnalise->viewport(), Qt::LeftButton, {},
                           f->degAnalise->cellRect(col, row).center());

        const sup::DecisionDrawCell cel = f->degAnalise->drawnCell(col, row);
        EXPECT_EQ(cel.text, sup::FormatFloat("#,##0.00000", novo));
        EXPECT_EQ(cel.color, QColor(255, 0, 0));
        // The total moves by the price difference times the region's quantity: from 10 to 11.25
        // with 100 units it rises by 125. Both totals are read back from text with five decimals,
        // hence the tolerance.
        EXPECT_NEAR(sup::FormattedToFloat(f->degAnalise->drawnCell(col, escolhido).text),
                    escolhidoAntes + (novo - antes) * qtd, 1e-5);
        // A product row is followed at least by the two total rows, so there is always a next row
        // to move to.
        EXPECT_EQ(f->degAnalise->row(), row + 1);
        EXPECT_TRUE(f->sbtConfirmar->isEnabled());

        // The delta goes to the server as the confirmation sends it; the store takes the price.
        sup::VarRef delta(sup::Variant(f->cdsStringList->delta()));
        // The delta holds only the records changed since the last merge. One price was confirmed,
        // so the answer must have one row.
        const sup::Variant r = sup::CheckResultServ(
            tela->netControlPedColInt.call(
                QStringLiteral("SetAltAnalise"),
                {delta, QStringLiteral("DEMO"), QStringLiteral("Alteração de preço: de %s para %s")}),
            true, 0);
        ASSERT_EQ(r.toPacket().rowCount(), 1);
        // coluna returns a single column, so the three values are joined with bars and split again
        // below. The split gives three parts only because the typed reason has no bar in it.
        const QStringList gravado = coluna(
            QStringLiteral(
                "SELECT VRITEMPEDCOL || '|' || IDITEMPEDCOLALT || '|' || DSJUSTITPEDCOL FROM ITPEDCOLETA "
                "WHERE CDFILIAL = '%1' AND NRPEDCOLETA = '%2' AND CDFORNECED = '%3' AND CDREGIAO = '%4' "
                "AND CDPRODUTO = '%5' AND CDMARCA = '%6'")
                .arg(fil, nr, forn, reg, prod, marca));
        ASSERT_EQ(gravado.size(), 1);
        const QStringList partes = gravado.at(0).split(QLatin1Char('|'));
        ASSERT_EQ(partes.size(), 3);
        EXPECT_NEAR(partes.at(0).toDouble(), novo, 1e-9);
        EXPECT_EQ(partes.at(1).trimmed(), QStringLiteral("S"));
        EXPECT_EQ(partes.at(2).trimmed(), QStringLiteral("Frete incluso"));
        // The change logs are merged only after the delta was sent, since merging empties it.
        // Afterwards the screen has nothing pending and closes without asking whether to discard
        // changes.
        f->cdsAltAnalise->mergeChangeLog();
        f->cdsStringList->mergeChangeLog();
    });
}

} // namespace
