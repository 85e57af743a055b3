// The export of the main screen's grids as a buyer does it, over the real HTTP transport against
// the server's methods on loopback and a SQLite store with the demo data: the week's list loaded,
// the order list and then the item grid focused, Ctrl+E (or the "Exportar…" menu entry), the
// save dialog filled, and the file read back by Python and compared with the grid.
#include "../telahttp.h"
#include "control/Cli_sup03600.h"
#include "framework/dbgrid.h"
#include "framework/exportgrids.h"
#include "framework/progressanimation.h"
#include "framework/promptscript.h"
#include "support/exportacao.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTest>

namespace {

using sup::test::confereGradeExportada;
using sup::test::leCsv;
using sup::test::leXlsx;
using sup::test::salvaExportacao;

class TelaExporta : public telahttp::TelaPrincipalHttp
{
protected:
    TelaExporta() : TelaPrincipalHttp(QDate(2026, 12, 1)) {}

    void carregaSemana() { carregaValidade(segunda, segunda.addDays(6)); }
    // The main screen active again, as after a dialog closes.
    void ativa()
    {
        tela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    }

    // Ctrl+E on the focused grid, the dialog filled for each file in turn.
    void exportaComCtrlE(sup::DBGrid *g, const QString &arquivo)
    {
        ASSERT_NO_FATAL_FAILURE(ativa());
        g->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(g->hasFocus());
        salvaExportacao(script, arquivo);
        QTest::keyClick(g, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(script.done());
        ASSERT_TRUE(QFile::exists(arquivo));
    }

    QTemporaryDir saida;
};

TEST_F(TelaExporta, ListaDePedidosEItensComCtrlENaGradeComFoco)
{
    carregaSemana();
    ASSERT_GT(tela->cdsPedColeta->recordCount(), 3);
    ASSERT_NO_FATAL_FAILURE(exportaComCtrlE(tela->dbgPadrao, saida.filePath(QStringLiteral("pedidos.xlsx"))));
    ASSERT_NO_FATAL_FAILURE(exportaComCtrlE(tela->dbgPadrao, saida.filePath(QStringLiteral("pedidos.csv"))));
    EXPECT_EQ(confereGradeExportada(tela->dbgPadrao, leXlsx(saida.filePath(QStringLiteral("pedidos.xlsx"))),
                                    leCsv(saida.filePath(QStringLiteral("pedidos.csv")))),
              tela->cdsPedColeta->recordCount());

    // The items of the current order: quantities with 3 decimals, prices with 5.
    ASSERT_GT(tela->cdsItemPedCol->recordCount(), 0);
    ASSERT_NO_FATAL_FAILURE(
        exportaComCtrlE(tela->dbgItemPedCol, saida.filePath(QStringLiteral("itens.xlsx"))));
    ASSERT_NO_FATAL_FAILURE(
        exportaComCtrlE(tela->dbgItemPedCol, saida.filePath(QStringLiteral("itens.csv"))));
    const QJsonObject xlsx = leXlsx(saida.filePath(QStringLiteral("itens.xlsx")));
    EXPECT_EQ(
        confereGradeExportada(tela->dbgItemPedCol, xlsx, leCsv(saida.filePath(QStringLiteral("itens.csv")))),
        tela->cdsItemPedCol->recordCount());
    const int qtde = tela->dbgItemPedCol->columnOf(QStringLiteral("QTPRODPEDCOL"));
    const int preco = tela->dbgItemPedCol->columnOf(QStringLiteral("VRITEMPEDCOL"));
    EXPECT_EQ(sup::test::celula(xlsx, 1, qtde).value("f").toString(), QStringLiteral("#0.000"));
    EXPECT_EQ(sup::test::celula(xlsx, 1, preco).value("f").toString(), QStringLiteral("#0.00000"));
    // Column widths follow the grid's.
    const double largura = xlsx.value("widths").toObject().value("A").toDouble();
    EXPECT_NEAR(largura, sup::spreadsheetWidth(tela->dbgItemPedCol->columnWidth(0)), 1);
}

TEST_F(TelaExporta, MenuExportarLevaAGradeQueTeveOFocoEOCancelarNaoGravaNada)
{
    carregaSemana();
    tela->dbgItemPedCol->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(tela->mnuExportar->isEnabled());
    EXPECT_EQ(tela->mnuExportar->text(), QStringLiteral("Exportar…"));
    const QString arquivo = saida.filePath(QStringLiteral("menu.csv"));
    salvaExportacao(script, arquivo);
    tela->mnuExportar->trigger();
    ASSERT_TRUE(script.done());
    const QJsonObject csv = leCsv(arquivo);
    EXPECT_EQ(csv.value("rows").toArray().size(), tela->cdsItemPedCol->recordCount() + 1);
    EXPECT_EQ(sup::test::textoCsv(csv, 0, 0), QStringLiteral("Produto"));

    // Cancelled: no file.
    ASSERT_NO_FATAL_FAILURE(ativa());
    tela->dbgPadrao->setFocus(Qt::TabFocusReason);
    script.modal(QStringLiteral("dlgExportar"), [](QWidget *) {});
    QTest::keyClick(tela->dbgPadrao, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(script.done());
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::Files), QStringList({QStringLiteral("menu.csv")}));
}

// A file that cannot be written: the error box with its reason, nothing else changes.
TEST_F(TelaExporta, PastaInexistenteDaErroClaro)
{
    carregaSemana();
    const QString arquivo = saida.filePath(QStringLiteral("pedidos.xlsx"));
    script.modal(QStringLiteral("dlgExportar"), [arquivo](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        // The folder goes away while the dialog is open.
        dlg->setDirectory(QFileInfo(arquivo).absolutePath());
        dlg->selectFile(arquivo);
        QDir(QFileInfo(arquivo).absolutePath()).removeRecursively();
        static_cast<QDialog *>(dlg)->accept();
    });
    script.answer(sup::ModalResult::Ok, QStringLiteral("Não foi possível gravar o arquivo"));
    const QString antes = tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDGRID")).asString();
    tela->dbgPadrao->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tela->dbgPadrao, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(script.done());
    EXPECT_EQ(tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDGRID")).asString(), antes);
    EXPECT_FALSE(sup::ShowAviActive());
}

} // namespace
