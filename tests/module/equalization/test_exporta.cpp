// The export of the equalization's analysis grid as the buyer does it: the hand-made analysis
// (2 regions x 3 suppliers x 3 products) on screen, Ctrl+E on the focused grid for the XLSX and
// the Operações menu's "Exportar…" for the CSV, and both files read back by Python and compared
// with every cell the grid paints: labels, merged region and supplier headers, product rows, the
// "Escolhido do Fornecedor" and TOTAL rows, the figures and the cells' colours.
#include "framework/exportgrids.h"
#include "framework/numberedit.h"
#include "support/exportacao.h"
#include "telaequalizacao.h"

#include <QAction>
#include <QLineEdit>

using namespace equalizacao;

namespace {

using sup::test::celula;
using sup::test::textoCsv;

// The spreadsheet name of a 0-based column ("A", "B", ..., "AA").
QString letra(int col)
{
    // The column is counted from 1 inside the loop because spreadsheet letters have no zero digit;
    // each turn puts one letter in front and the -1 carries to the next. Column 25 becomes 26 and
    // gives "Z"; column 26 becomes 27, gives "A", carries 1 and gives another "A": "AA".
    QString s;
    for (++col; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

// Cuts blanks at the end only; leading ones stay and must match in the files.
QString semBrancosNoFim(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Fixture whose confere() walks one grid against both files, so the two formats are held to the
// same painted cells.
class Exporta : public TelaEqualizacao
{
protected:
    // Every cell of the grid against the files.
    void confere(sup::TNewDecisionGrid *g, const QJsonObject &xlsx, const QJsonObject &csv)
    {
        // The fixed counts are the offset between the two coordinate systems: the grid numbers its
        // body from 0 and its headers negatively, the files number everything from 0.
        const int fc = g->fixedCols(), fr = g->fixedRows();
        ASSERT_EQ(xlsx.value("rows").toArray().size(), fr + g->rowCount());
        ASSERT_EQ(csv.value("rows").toArray().size(), fr + g->rowCount());
        // The freeze is named by the first scrolling cell: 2 fixed columns and 3 fixed rows give
        // "C4".
        EXPECT_EQ(xlsx.value("freeze").toString(), letra(fc) + QString::number(fr + 1));
        // The header labels merged over the columns that share them.
        QStringList fundidas;
        // File coordinates (row, column) of the cells hidden under a merge; the first cell of the
        // merge is not among them, as it carries the label.
        QSet<QPair<int, int>> cobertas;
        for (int nivel = 0; nivel < fr; ++nivel)
            for (int c = 0; c < g->columnCount(); ++c) {
                // This column belongs to a run that began further left and was handled there.
                if (g->source()->columnSpanStart(nivel, c) != c)
                    continue;
                // fim grows while the next column still points back to c. With 2 fixed columns, a
                // run over columns 0 to 2 on level 0 marks file columns 3 and 4 as covered and
                // gives "C1:E1".
                int fim = c;
                while (fim + 1 < g->columnCount() && g->source()->columnSpanStart(nivel, fim + 1) == c)
                    cobertas.insert({nivel, fc + ++fim});
                // A label over a single column is no merge and must not be listed.
                if (fim > c)
                    fundidas << letra(fc + c) + QString::number(nivel + 1) + QLatin1Char(':') +
                                    letra(fc + fim) + QString::number(nivel + 1);
            }
        // Only the expected list is sorted, so the reader has to deliver the ranges in plain
        // string order too.
        fundidas.sort();
        QStringList lidas;
        for (const QJsonValue &v : xlsx.value("merged").toArray())
            lidas << v.toString();
        EXPECT_EQ(lidas, fundidas);
        // Without this, two empty lists would pass as equal.
        EXPECT_FALSE(fundidas.isEmpty());

        // Starts at the negative indices so that headers and row labels are compared as well;
        // adding fr and fc gives the file position.
        for (int r = -fr; r < g->rowCount(); ++r)
            for (int c = -fc; c < g->columnCount(); ++c) {
                const sup::DecisionDrawCell d = g->drawnCell(c, r);
                const QString texto = semBrancosNoFim(d.text);
                const QJsonObject x = celula(xlsx, fr + r, fc + c);
                const std::string onde =
                    QStringLiteral("cell %1,%2 \"%3\"").arg(c).arg(r).arg(texto).toStdString();
                // A covered cell must be empty in both files, and its colour is not compared.
                if (cobertas.contains({fr + r, fc + c})) {
                    EXPECT_TRUE(x.value("v").isNull()) << onde;
                    EXPECT_EQ(textoCsv(csv, fr + r, fc + c), QString()) << onde;
                    continue;
                }
                EXPECT_EQ(textoCsv(csv, fr + r, fc + c), texto) << onde;
                // QColor::name() gives "#rrggbb", while the file's fill is read as "RRGGBB".
                EXPECT_EQ(x.value("fill").toString(), d.color.name().mid(1).toUpper()) << onde;
                double numero = 0;
                QString formato;
                // Header rows stay text even when they look like numbers, hence r >= 0. Row labels
                // do pass through here, which is how the previous prices become numbers.
                if (r >= 0 && sup::parseShownNumber(texto, numero, formato)) {
                    EXPECT_EQ(x.value("t").toString(), QStringLiteral("n")) << onde;
                    // The expected value is parsed from the painted text, so the file must hold
                    // the figure as rounded on screen.
                    EXPECT_DOUBLE_EQ(x.value("v").toDouble(), numero) << onde;
                    EXPECT_EQ(x.value("f").toString(), formato) << onde;
                } else if (texto.isEmpty()) {
                    EXPECT_TRUE(x.value("v").isNull()) << onde;
                } else {
                    EXPECT_EQ(x.value("t").toString(), QStringLiteral("s")) << onde;
                    EXPECT_EQ(x.value("v").toString(), texto) << onde;
                }
            }
    }

    // Removed with its contents when the fixture ends, and each test has its own.
    QTemporaryDir saida;
};

TEST_F(Exporta, GradeDeAnaliseComoEstaNaTela)
{
    carregaEMarca();
    const QString xlsx = saida.filePath(QStringLiteral("analise.xlsx"));
    const QString csv = saida.filePath(QStringLiteral("analise.csv"));
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        sup::TNewDecisionGrid *g = f->degAnalise;
        ASSERT_GT(g->rowCount(), 3);
        g->setFocus(Qt::MouseFocusReason);
        // The dialog's answer is scripted before the key, because the export runs within the key
        // click and the file is expected right after it.
        sup::test::salvaExportacao(script, xlsx);
        QTest::keyClick(g, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(QFile::exists(xlsx));

        auto *menu = f->findChild<QAction *>(QStringLiteral("mnuExportar"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->text(), QStringLiteral("Exportar…"));
        sup::test::salvaExportacao(script, csv);
        menu->trigger();
        ASSERT_TRUE(QFile::exists(csv));

        const QJsonObject lidoXlsx = sup::test::leXlsx(xlsx);
        const QJsonObject lidoCsv = sup::test::leCsv(csv);
        // The comparison asks the live grid for its cells, so it runs while the form is still
        // open.
        confere(g, lidoXlsx, lidoCsv);
        // The pseudo-products' rows are there with their figures.
        QStringList rotulos;
        for (int r = 0; r < g->rowCount(); ++r)
            rotulos << textoCsv(lidoCsv, g->fixedRows() + r, 0);
        EXPECT_TRUE(rotulos.contains(QStringLiteral("Escolhido do Fornecedor")))
            << rotulos.join('|').toStdString();
        EXPECT_TRUE(rotulos.contains(QStringLiteral("TOTAL"))) << rotulos.join('|').toStdString();
        // The previous prices, the innermost label column, are numbers.
        const int fc = g->fixedCols();
        // With one label column, fc - 1 would be the product label itself.
        ASSERT_GT(fc, 1);
        int precos = 0;
        // Each comparison adds 0 or 1, so this counts the numeric cells.
        for (int r = 0; r < g->rowCount(); ++r)
            precos +=
                celula(lidoXlsx, g->fixedRows() + r, fc - 1).value("t").toString() == QStringLiteral("n");
        EXPECT_GT(precos, 3);
    });
}

// The history panel of a cell: a click in it, Ctrl+E, and its figures under their captions in
// one row; numbers as numbers with the panel's decimals, the validity as dates.
TEST_F(Exporta, PainelDoHistoricoNumaLinha)
{
    using namespace analise;
    carregaEMarca();
    const QString xlsx = saida.filePath(QStringLiteral("historico.xlsx"));
    const QString csv = saida.filePath(QStringLiteral("historico.csv"));
    abreEUsa([&](TfrmEqualizacaoForn *f) {
        vaiPara(f, posicao(f, R1, F1, PA));
        transporte->expect(QStringLiteral("GetHistorico"),
                           historico(UltimaCotacao{10, 9.5, sup::DateTime::fromDate(2026, 11, 2),
                                                   sup::DateTime::fromDate(2026, 11, 8)}));
        QTest::mouseClick(f->sbtHistorico, Qt::LeftButton);
        ASSERT_FALSE(f->panVisual->isHidden());
        // The focus decides what Ctrl+E exports: from an edit of the panel it is the panel, not
        // the grid.
        QTest::mouseClick(f->nedPrUn_UltCot, Qt::LeftButton);
        ASSERT_TRUE(f->nedPrUn_UltCot->hasFocus());
        sup::test::salvaExportacao(script, xlsx);
        QTest::keyClick(f->nedPrUn_UltCot, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(QFile::exists(xlsx));
        f->activateWindow(); // back from the dialog
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // The CSV starts from another edit, yet must hold the same full row.
        QTest::mouseClick(f->edtFornUltCompra, Qt::LeftButton);
        sup::test::salvaExportacao(script, csv);
        QTest::keyClick(f->edtFornUltCompra, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(QFile::exists(csv));

        const QJsonObject x = sup::test::leXlsx(xlsx);
        const QJsonObject c = sup::test::leCsv(csv);
        ASSERT_EQ(x.value("rows").toArray().size(), 2);
        // Listed in the order of the exported columns, as the index is also the column number in
        // both files.
        const struct
        {
            const char *titulo;
            QLineEdit *edit;
            const char *tipo;
            const char *formato;
        } colunas[] = {
            {"Validade Inicial (Semana)", f->edtSemIni_UltCot, "n", "0"},
            {"Validade Inicial", f->edtValIni_UltCot, "d", "dd/mm/yyyy"},
            {"Validade Final (Semana)", f->edtSemFin_UltCot, "n", "0"},
            {"Validade Final", f->edtValFin_UltCot, "d", "dd/mm/yyyy"},
            {"Preço Unitário", f->nedPrUn_UltCot, "n", "#,##0.00000"},
            {"Preço Econômico", f->nedPrEco_UltCot, "n", "#,##0.00000"},
            {"Var.(%)", f->nedVariacao, "n", "#,##0.00"},
            {"Escolhido do Fornecedor", f->nedEscolhidoForn, "n", "#,##0.00000"},
            {"Total do Fornecedor", f->nedTotEscolForn, "n", "#,##0.00000"},
            {"Marca da Última Compra", f->edtMarcaUltCompra, "s", "General"},
            {"Fornecedor da Última Compra", f->edtFornUltCompra, "s", "General"},
            {"Pr. Unitário da Última Compra", f->nedPrUnitCompra, "n", "#,##0.00000"},
        };
        ASSERT_EQ(x.value("rows").toArray().at(0).toArray().size(), int(std::size(colunas)));
        for (int i = 0; i < int(std::size(colunas)); ++i) {
            SCOPED_TRACE(colunas[i].titulo);
            EXPECT_EQ(celula(x, 0, i).value("v").toString(), QString::fromUtf8(colunas[i].titulo));
            EXPECT_EQ(textoCsv(c, 0, i), QString::fromUtf8(colunas[i].titulo));
            EXPECT_EQ(textoCsv(c, 1, i), colunas[i].edit->text());
            // An empty edit would match an empty CSV cell and prove nothing.
            ASSERT_FALSE(colunas[i].edit->text().isEmpty());
            EXPECT_EQ(celula(x, 1, i).value("t").toString(), QString::fromLatin1(colunas[i].tipo));
            EXPECT_EQ(celula(x, 1, i).value("f").toString(), QString::fromLatin1(colunas[i].formato));
        }
        EXPECT_DOUBLE_EQ(celula(x, 1, 4).value("v").toDouble(), 10);
        // The variation compares the price on screen with the last quotation: 11 against 10 is 10
        // %.
        EXPECT_DOUBLE_EQ(celula(x, 1, 6).value("v").toDouble(), 10);
        EXPECT_EQ(celula(x, 1, 1).value("v").toString(), QStringLiteral("2026-11-02T00:00:00"));
        // The purchase is not set in this test: historico() gets only a quotation, so BETA and
        // 10.8 are its defaults.
        EXPECT_EQ(celula(x, 1, 10).value("v").toString(), QStringLiteral("BETA"));
        EXPECT_DOUBLE_EQ(celula(x, 1, 11).value("v").toDouble(), 10.8);
    });
}

} // namespace
