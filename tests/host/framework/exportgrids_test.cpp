// The export of a DBGrid as a person uses it: the grid focused, Ctrl+E (or its context menu's
// entry), the save dialog filled; the file read back holds the shown columns in the order shown,
// the fields' kinds and formats. A large grid exports under the progress animation with the
// window's events running between rows.
#include "framework/dbgrid.h"
#include "framework/exportgrids.h"
#include "framework/progressanimation.h"
#include "framework/promptscript.h"
#include "support/exportacao.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sup;
using sup::test::celula;
using sup::test::leCsv;
using sup::test::leXlsx;
using sup::test::textoCsv;

namespace {

// Code (hidden), name, situation (a text by rule), count, price, date.
struct Lista
{
    ClientDataSet cds;
    DataSource dts{&cds};
    // The index tells the rows apart: i = 1 gives "Produto 1 ção", "A", 10, no price and
    // 02/12/2026. The day is 1 + i % 28, so it stays within 1 to 28 for a list of any length.
    explicit Lista(int linhas = 3)
    {
        cds.addField("CODIGO", FieldType::String, 5).setVisible(false);
        cds.addField("NOME", FieldType::String, 30).setDisplayLabel("Nome");
        Field &sit = cds.addField("SITUACAO", FieldType::FixedString, 1);
        sit.setDisplayLabel("Situação");
        // Only the shown text changes; the field still stores "A" or "R". An export that read the
        // stored value would give "A" where the tests want "Aceito".
        sit.onGetText = [](const Field &f) {
            return f.asString() == QLatin1String("A") ? QStringLiteral("Aceito") : QStringLiteral("Recusado");
        };
        cds.addField("QTDE", FieldType::Integer).setDisplayLabel("Qtde.");
        cds.addField("PRECO", FieldType::Float).setDisplayLabel("Preço");
        cds.fieldByName("PRECO").setDisplayFormat("#,##0.00000");
        cds.addField("DATA", FieldType::DateTime).setDisplayLabel("Data");
        cds.fieldByName("DATA").setDisplayFormat("dd/mm/yyyy");
        cds.createDataSet();
        for (int i = 0; i < linhas; ++i) {
            cds.append();
            cds.fieldByName("CODIGO").setAsString(QString::number(i));
            cds.fieldByName("NOME").setAsString(QStringLiteral("Produto %1 ção").arg(i));
            cds.fieldByName("SITUACAO").setAsString(i % 2 ? "A" : "R");
            cds.fieldByName("QTDE").setAsInteger(i * 10);
            // The second row's price stays null, so its exported cell must be empty and not 0.
            if (i != 1)
                cds.fieldByName("PRECO").setAsFloat(1000.5 + i);
            cds.fieldByName("DATA").setAsDateTime(DateTime::fromDate(2026, 12, 1 + i % 28));
            cds.post();
        }
        cds.first();
    }
};

class ExportaGrade : public testing::Test
{
protected:
    // Qt matches a shortcut only in the active window, so the window is active and the grid
    // focused before a test sends Ctrl+E. The window owns the grid once it is the central widget.
    void SetUp() override
    {
        janela.setCentralWidget(grade);
        grade->setDataSource(&lista.dts);
        janela.resize(700, 300);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        grade->setFocus(Qt::TabFocusReason);
    }

    // Declared before the window and so destroyed after it: the window deletes the grid while the
    // grid's data source still exists.
    Lista lista;
    QMainWindow janela;
    DBGrid *grade = new DBGrid;
    PromptScript script;
    QTemporaryDir saida;
};

TEST_F(ExportaGrade, ColunasMostradasNaOrdemDaTelaComTiposEFormatos)
{
    // The buyer moved the price before the name.
    const int preco = grade->columnOf("PRECO");
    // Only the visual order changes; the model keeps its column indexes. An export that walked
    // those indexes would still put "Nome" first.
    grade->horizontalHeader()->moveSection(preco, 0);
    const QString xlsx = saida.filePath("lista.xlsx");
    // The dialog's answer is set up before the key, since the export runs inside the key click.
    sup::test::salvaExportacao(script, xlsx);
    QTest::keyClick(grade, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(script.done());
    const QJsonObject x = leXlsx(xlsx);
    QStringList titulos;
    for (const QJsonValue &c : x.value("rows").toArray().at(0).toArray())
        titulos << c.toObject().value("v").toString();
    EXPECT_EQ(titulos, QStringList({"Preço", "Nome", "Situação", "Qtde.", "Data"}));
    // Row 0 of the file holds the titles, so file row n is the record with i = n - 1: 1000.5 comes
    // from i = 0, "Aceito" from i = 1 and 20 from i = 2.
    EXPECT_EQ(celula(x, 1, 0).value("f").toString(), "#,##0.00000");
    EXPECT_DOUBLE_EQ(celula(x, 1, 0).value("v").toDouble(), 1000.5);
    EXPECT_TRUE(celula(x, 2, 0).value("v").isNull()); // no price
    EXPECT_EQ(celula(x, 2, 2).value("v").toString(), "Aceito");
    EXPECT_EQ(celula(x, 2, 2).value("t").toString(), "s");
    EXPECT_EQ(celula(x, 3, 3).value("t").toString(), "n");
    EXPECT_DOUBLE_EQ(celula(x, 3, 3).value("v").toDouble(), 20);
    EXPECT_EQ(celula(x, 3, 3).value("f").toString(), "0");
    EXPECT_EQ(celula(x, 3, 4).value("t").toString(), "d");
    EXPECT_EQ(celula(x, 3, 4).value("v").toString(), "2026-12-03T00:00:00");
    EXPECT_EQ(celula(x, 3, 4).value("f").toString(), "dd/mm/yyyy");
    EXPECT_EQ(x.value("freeze").toString(), "A2");
    // With the price moved to A, the name is the file's column B.
    EXPECT_NEAR(x.value("widths").toObject().value("B").toDouble(),
                spreadsheetWidth(grade->columnWidth(grade->columnOf("NOME"))), 1);
    // The cursor stayed where it was.
    EXPECT_EQ(lista.cds.recNo(), 1);
}

TEST_F(ExportaGrade, MenuDeContextoGravaCsvComOsTextosDaGrade)
{
    QAction *acao = exportActionOf(grade);
    ASSERT_NE(acao, nullptr);
    EXPECT_EQ(acao->text(), "Exportar…");
    EXPECT_EQ(acao->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_TRUE(grade->actions().contains(acao));
    // Under this policy Qt builds the context menu from the widget's own actions, so being in
    // actions() is what puts the entry there.
    EXPECT_EQ(grade->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QString csv = saida.filePath("lista.csv");
    sup::test::salvaExportacao(script, csv);
    acao->trigger();
    ASSERT_TRUE(script.done());
    const QJsonObject c = leCsv(csv);
    EXPECT_EQ(c.value("rows").toArray().at(0).toArray(),
              QJsonArray({"Nome", "Situação", "Qtde.", "Preço", "Data"}));
    // The CSV holds shown texts, not typed values: 1000.5 goes through its display format and
    // comes out as "1.000,50000".
    EXPECT_EQ(c.value("rows").toArray().at(1).toArray(),
              QJsonArray({"Produto 0 ção", "Recusado", "0", "1.000,50000", "01/12/2026"}));
    EXPECT_EQ(textoCsv(c, 2, 3), QString());
}

// Between rows the window's events run (a timer keeps firing) under the progress animation,
// and the user's input waits.
TEST_F(ExportaGrade, GradeGrandeComAnimacaoEAJanelaViva)
{
    Lista grande(kExportProgressStep * 3 + 1);
    grade->setDataSource(&grande.dts);
    int disparos = 0, comAnimacao = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        ++disparos;
        // Adds 1 only when all the conditions hold; current() is tested for null before its text
        // is read.
        comAnimacao += ShowAviActive() && ProgressAnimation::current() &&
                       ProgressAnimation::current()->text() == QStringLiteral("Exportando a grade...");
    });
    const QString xlsx = saida.filePath("grande.xlsx");
    script.modal(QStringLiteral("dlgExportar"), [&](QWidget *w) {
        // Started inside the dialog, so no tick is counted before it opens. An interval of 0 fires
        // on each turn of the event loop, and ticks during the export show that events are being
        // processed.
        relogio.start(0);
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->selectFile(xlsx);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dlg)->accept();
    });
    QTest::keyClick(grade, Qt::Key_E, Qt::ControlModifier);
    relogio.stop();
    ASSERT_TRUE(script.done());
    EXPECT_GT(comAnimacao, 0);
    EXPECT_FALSE(ShowAviActive());
    const QJsonObject x = leXlsx(xlsx);
    ASSERT_EQ(x.value("rows").toArray().size(), grande.cds.recordCount() + 1);
    // The title row shifts the records by one: the last file row has the index recordCount() and
    // holds the record with i = recordCount() - 1.
    EXPECT_EQ(celula(x, grande.cds.recordCount(), 0).value("v").toString(),
              QStringLiteral("Produto %1 ção").arg(grande.cds.recordCount() - 1));
}

TEST_F(ExportaGrade, GradeSemDadosAvisa)
{
    ClientDataSet vazio;
    DataSource dts(&vazio);
    grade->setDataSource(&dts);
    script.expectError(QStringLiteral("A grade não tem dados para exportar."));
    QTest::keyClick(grade, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(script.done());
}

// A file that exists is replaced only after a Yes.
TEST_F(ExportaGrade, ArquivoExistenteSoESubstituidoComSim)
{
    const QString csv = saida.filePath("lista.csv");
    {
        // The block closes the file, so the old content is on disk before the export looks at it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    const auto conteudo = [&csv] {
        QFile f(csv);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // No must come first: it leaves "antigo" in place for the round with Yes, which replaces it.
    for (const bool sim : {false, true}) {
        sup::test::salvaExportacao(script, csv);
        script.answer(sim ? ModalResult::Yes : ModalResult::No,
                      QStringLiteral("O arquivo \"lista.csv\" já existe. Deseja substituí-lo?"));
        // The dialogs of the previous round took the activation and the focus, and the shortcut
        // needs both back.
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        grade->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grade, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(script.done());
        EXPECT_EQ(conteudo() == "antigo", !sim);
    }
    EXPECT_EQ(textoCsv(leCsv(csv), 0, 0), QStringLiteral("Nome"));
}

} // namespace
