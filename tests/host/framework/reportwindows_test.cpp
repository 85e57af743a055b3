// The report screen base with the client's engine: its report list, the report's own queries with
// their bound parameters, the missing file's message, save as, the editor with its live preview,
// and the preview's PDF, each driven through the real windows offscreen.
#include "framework/padraogrid.h"
#include "framework/promptscript.h"
#include "framework/reportwindows.h"
#include "report/reportdefinition.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace sup;

// Drives the report screen through its real widgets, against a SQLite database and a report store
// that share one temporary folder. The fixture writes a single report definition to the shipped
// folder, creates a screen on the host's report engine and answers the engine's parameter requests
// from two of its own fields, so a test changes the report by changing those fields. Where a click
// opens a modal window, the test first queues on a PromptScript what happens inside it. The checks
// after the click then see the finished result: the list, the files on disk or the positions noted
// by the handler.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Simulated keys and focus changes need an active window, so this waits for activation instead of
// only showing the widget. A timeout is recorded as a failure, but the caller goes on.
void showActive(QWidget *w)
{
    w->resize(700, 300);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// The orders report reads its own query; the screen values its parameters.
const char *kOrders = R"({
  "title": "Pedidos da filial",
  "page": {"size": "A4", "orientation": "landscape"},
  "data": {"queries": [{"name": "pedidos",
     "sql": "SELECT NRPEDIDO, NMFORNEC, VRTOTAL FROM PEDIDO WHERE CDFILIAL = :P_CDFILIAL AND (:L_SITUACAO = 'T' OR IDSITUACAO = :L_SITUACAO) ORDER BY NRPEDIDO"}]},
  "bands": {
    "pageHeader": {"height": 12, "items": [
      {"type": "text", "x": 0, "y": 0, "width": 200, "height": 6, "text": "{title} - Filial {param:P_CDFILIAL}", "font": {"size": 12, "bold": true}},
      {"type": "text", "x": 0, "y": 6, "width": 30, "height": 5, "text": "Pedido"},
      {"type": "text", "x": 30, "y": 6, "width": 100, "height": 5, "text": "Fornecedor"},
      {"type": "text", "x": 130, "y": 6, "width": 40, "height": 5, "text": "Valor", "align": "right"}]},
    "detail": {"height": 5, "items": [
      {"type": "field", "x": 0, "y": 0, "width": 30, "height": 5, "field": "NRPEDIDO"},
      {"type": "field", "x": 30, "y": 0, "width": 100, "height": 5, "field": "NMFORNEC"},
      {"type": "field", "x": 130, "y": 0, "width": 40, "height": 5, "field": "VRTOTAL", "format": "#,##0.00", "align": "right"}]},
    "pageFooter": {"height": 6, "items": [
      {"type": "text", "x": 200, "y": 0, "width": 77, "height": 5, "text": "Página {page} de {pages}", "align": "right"}]}
  }
})";

class ReportScreen : public ::testing::Test
{
protected:
    // The order matters: the tables and the definition file must exist before the screen loads its
    // list, and the parameter callback must be in place before a report is built. A failed ASSERT
    // here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        m_db = std::make_unique<Database>(ConnectionSettings::sqlite(m_dir.filePath("empresa.db")));
        QSqlQuery q(m_db->connection());
        ASSERT_TRUE(
            q.exec("CREATE TABLE PEDIDO (NRPEDIDO INTEGER, CDFILIAL VARCHAR(4), NMFORNEC VARCHAR(40), "
                   "VRTOTAL DOUBLE PRECISION, IDSITUACAO VARCHAR(1))"));
        // Two orders in branch 0001 with different situations and one in branch 0002, so a filter
        // on either parameter changes the result.
        ASSERT_TRUE(
            q.exec("INSERT INTO PEDIDO VALUES (501, '0001', 'Laticínios Serra', 1234.5, 'A'), "
                   "(502, '0001', 'Grãos do Sul', 99.9, 'R'), (503, '0002', 'Outra filial', 1, 'A')"));
        // The data module gets a plain pointer while the fixture keeps ownership, so TearDown has
        // to clear it before m_db is destroyed.
        dtmDBGeral()->setDatabase(m_db.get());
        m_store = std::make_unique<ReportStore>(m_dir.filePath("shipped"), m_dir.filePath("user"));
        QDir().mkpath(m_store->shippedFolder("LIB099"));
        QFile f(m_store->shippedFolder("LIB099") + "/0-pedidos.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOrders);
        f.close();
        m_engine = std::make_shared<HostReportEngine>(*m_store);
        // The default engine is global. It is set just around the creation of the screen and
        // cleared at once, so screens created later do not pick up this fixture's engine.
        ReportDesigner::setDefaultEngine(m_engine);
        m_frm = createForm<TfrmDadosGerRel>();
        ReportDesigner::setDefaultEngine(nullptr);
        // Runs while a report is being built. It notes the names asked for and fills in those the
        // report has, reading the fields at that moment, so a new m_filial counts from the next
        // build on.
        m_frm->rpddPadrao->BeforeGetQueryParams = [this](ReportParams &p) {
            m_asked = p.names();
            if (ExistParam(p, "P_CDFILIAL"))
                p.setValue("P_CDFILIAL", m_filial);
            if (ExistParam(p, "L_SITUACAO"))
                p.setValue("L_SITUACAO", m_situacao);
        };
        m_frm->loadReports("LIB099");
        showActive(m_frm);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early or when the test has already freed the screen itself.
        if (m_frm)
            m_frm->free();
        // Deletions still queued are carried out here, while the database, store and engine exist.
        flushDeferredDeletes();
        dtmDBGeral()->setDatabase(nullptr);
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < m_frm->cbbReportNames->count(); ++i)
            out << m_frm->cbbReportNames->itemText(i);
        return out;
    }
    // An unreadable file gives an empty string, which differs from kOrders, so a lost shipped file
    // fails the comparison.
    QString shippedText() const
    {
        QFile f(m_store->shippedFolder("LIB099") + "/0-pedidos.json");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The texts of the laid-out report, page after page.
    QStringList texts()
    {
        QStringList out;
        // Lays the report out again on each call, for the title chosen in the list and without
        // opening a window. The parameter callback runs as part of it.
        for (const ReportPage &p :
             m_engine->build(*m_frm->rpddPadrao, m_frm->cbbReportNames->currentText()).pages)
            for (const PlacedItem &it : p.items)
                out << it.text;
        return out;
    }

    // Fields are destroyed in reverse order: the folder is declared first so that it is removed
    // last, after the database file inside it has been closed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ReportStore> m_store;
    std::shared_ptr<HostReportEngine> m_engine;
    QPointer<TfrmDadosGerRel> m_frm;
    QStringList m_asked;
    // With T the first half of the query's OR is true for every row, so the default lists all
    // situations of branch 0001.
    QString m_filial = "0001", m_situacao = "T";
};

} // namespace

TEST_F(ReportScreen, QueriesGetTheScreensParametersBoundAsData)
{
    // The list shows the title from inside the definition, not the file name 0-pedidos.json.
    EXPECT_EQ(listed(), QStringList{"Pedidos da filial"});
    // In the last case the whole text is compared with CDFILIAL and equals no branch, so no order
    // comes back. Pasted into the SQL instead, its quote would end the literal and the OR would
    // let rows through.
    const struct
    {
        const char *name, *filial, *situacao;
        QStringList orders;
    } cases[] = {
        {"every situation", "0001", "T", {"501", "502"}},
        {"refused only", "0001", "R", {"502"}},
        {"another branch", "0002", "T", {"503"}},
        {"SQL-looking text stays data", "0001' OR '1'='1", "T", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_filial = c.filial;
        m_situacao = c.situacao;
        const QStringList t = texts();
        // L_SITUACAO stands twice in the SQL but is asked for once, and the names come in the
        // order of their first use.
        EXPECT_EQ(m_asked, QStringList({"P_CDFILIAL", "L_SITUACAO"}));
        QStringList orders;
        // Picks the order numbers out of all placed texts: three characters starting with 5, such
        // as 501. Headings and amounts such as 99,90 do not fit that pattern.
        for (const QString &s : t)
            if (s.size() == 3 && s.startsWith('5'))
                orders << s;
        EXPECT_EQ(orders, c.orders);
        EXPECT_TRUE(t.contains(QStringLiteral("Pedidos da filial - Filial %1").arg(c.filial)) ||
                    t.first().startsWith("Pedidos da filial - Filial"));
    }
    m_filial = "0001";
    m_situacao = "T";
    // The stored 1234.5 passes through the format #,##0.00 and comes out with a point for
    // thousands and a comma for decimals.
    EXPECT_TRUE(texts().contains("1.234,50"));
    EXPECT_TRUE(texts().contains("Página 1 de 1"));
}

TEST_F(ReportScreen, AMissingDefinitionFileNamesTheCodeAndTheFolder)
{
    // The file goes after the list was loaded, so the title can still be chosen and the loss shows
    // up when the preview is asked for.
    QFile::remove(m_store->shippedFolder("LIB099") + "/0-pedidos.json");
    PromptScript script;
    script.expectError(
        QStringLiteral("O arquivo contendo a definição do relatório de código 'LIB099' não foi "
                       "encontrado no diretório '%1'.")
            .arg(QDir::toNativeSeparators(m_store->shippedFolder("LIB099"))));
    QTest::mouseClick(m_frm->sbtVisualizar, Qt::LeftButton);
}

TEST_F(ReportScreen, SaveAsAsksTheTitleAndListsTheCopy)
{
    {
        // The block ends this script's life before the second one is created further down.
        PromptScript script;
        script.modal("frmTituloRelatorio", [](QWidget *w) {
            auto *dlg = qobject_cast<TfrmTituloRelatorio *>(w);
            // An ASSERT inside a handler leaves just the handler. The test itself carries on after
            // the click.
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Título do relatório");
            EXPECT_EQ(dlg->findChild<QLabel *>("lblPrompt")->text(), "Informe o título do relatório:");
            dlg->edtTitulo->setFocus();
            // Selects whatever the field already holds, so the typed title replaces it instead of
            // being added to it.
            QTest::keyClick(dlg->edtTitulo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->edtTitulo, "Pedidos da semana");
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(m_frm->sbtSalvarComo, Qt::LeftButton);
    }
    EXPECT_EQ(listed(), QStringList({"Pedidos da filial", "Pedidos da semana"}));
    // The new copy becomes the chosen report, which is why the second attempt first goes back to
    // index 0.
    EXPECT_EQ(m_frm->cbbReportNames->currentText(), "Pedidos da semana");
    // The file name is made from the title: Pedidos da semana becomes pedidos-da-semana.json, in
    // the user's folder.
    EXPECT_TRUE(QFile::exists(m_store->userFolder("LIB099") + "/pedidos-da-semana.json"));
    EXPECT_EQ(shippedText(), QString::fromUtf8(kOrders));
    // The same title again is refused.
    m_frm->cbbReportNames->setCurrentIndex(0);
    PromptScript script;
    // Steps are queued in the order they must appear: the title dialog, confirmed with Return this
    // time, and then the refusal.
    script
        .modal("frmTituloRelatorio",
               [](QWidget *w) {
                   auto *dlg = qobject_cast<TfrmTituloRelatorio *>(w);
                   QTest::keyClick(dlg->edtTitulo, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(dlg->edtTitulo, "Pedidos da semana");
                   QTest::keyClick(dlg->edtTitulo, Qt::Key_Return);
               })
        .expectError("Já existe um relatório com o título \"Pedidos da semana\".");
    QTest::mouseClick(m_frm->sbtSalvarComo, Qt::LeftButton);
}

TEST_F(ReportScreen, TheEditorChecksPreviewsAndSavesToTheUsersFolder)
{
    PromptScript script;
    script.modal("frmEditorRelatorio", [](QWidget *w) {
        auto *dlg = qobject_cast<TfrmEditorRelatorio *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->lblProblemas->text(), "Definição válida (1 página(s)).");
        EXPECT_FALSE(dlg->lblPrevia->pixmap().isNull());
        QPlainTextEdit *edt = dlg->edtDefinicao;
        edt->setFocus();
        // A column beyond the page: the problem shows and saving is off.
        ASSERT_TRUE(edt->find("\"x\": 130, \"y\": 0, \"width\": 40"));
        // find() leaves its match selected, so typing replaces it. The match is the amount field
        // of the detail band, since the heading above it has y 6. At x 250 with width 40 it ends
        // at 290 mm, past the usable 277.
        QTest::keyClicks(edt, "\"x\": 250, \"y\": 0, \"width\": 40");
        // The check result is polled because it need not be there as soon as the last key is
        // typed.
        QTRY_VERIFY(dlg->lblProblemas->text().contains("passa da largura útil da página (277 mm)"));
        EXPECT_FALSE(dlg->btnSalvar->isEnabled());
        // A definition with a problem shows no preview pages, not the pages of the last valid one.
        EXPECT_EQ(dlg->previewPages(), 0);
        // Undo brings the valid definition back, and with it the save button.
        QTest::keyClick(edt, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(dlg->btnSalvar->isEnabled());
        // find() searches forward from the cursor, which stands far below the title after the edit
        // in the detail band.
        QTest::keyClick(edt, Qt::Key_Home, Qt::ControlModifier);
        ASSERT_TRUE(edt->find("Pedidos da filial"));
        QTest::keyClicks(edt, "Pedidos revistos");
        QTRY_VERIFY(dlg->lblProblemas->text().startsWith("Definição válida"));
        QTest::mouseClick(dlg->btnSalvar, Qt::LeftButton);
    });
    QTest::mouseClick(m_frm->sbtEditar, Qt::LeftButton);
    // The user's file has the same name as the shipped one and takes its place in the list, so
    // there is one entry and not two.
    EXPECT_EQ(listed(), QStringList{"Pedidos revistos"});
    EXPECT_EQ(shippedText(), QString::fromUtf8(kOrders));
    QFile user(m_store->userFolder("LIB099") + "/0-pedidos.json");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReportDefinition::fromJson(user.readAll()).title, "Pedidos revistos");
}

// The preview opens centred over the report screen, also when that screen is an MDI child away
// from the middle of the host window.
TEST_F(ReportScreen, ThePreviewOpensOverTheReportScreen)
{
    QMdiArea area;
    area.setGeometry(0, 0, 780, 580);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    m_frm->showMdiChild(&area);
    // Puts the screen's centre near (530, 370) while the area's middle is near (390, 290), so a
    // preview centred on the host window would miss by far more than the tolerance.
    m_frm->mdiSubWindow()->setGeometry(300, 180, 460, 380);
    QApplication::setActiveWindow(&area);
    const QPoint tela = QRect(m_frm->mapToGlobal(QPoint(0, 0)), m_frm->size()).center();
    PromptScript script;
    QPoint previa;
    script.modal("frmVisualizarRelatorio", [&](QWidget *w) {
        // The position is read once the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        previa = w->geometry().center();
        w->close();
    });
    QTest::mouseClick(m_frm->sbtVisualizar, Qt::LeftButton);
    // Proves that the handler ran; otherwise previa would still be its initial point.
    EXPECT_TRUE(script.done());
    // The horizontal and vertical offsets are added, so 3 across and 1 down still passes.
    EXPECT_LE((previa - tela).manhattanLength(), 4)
        << previa.x() << "," << previa.y() << " over " << tela.x() << "," << tela.y();
    // The screen sits inside the local area, which is destroyed at the end of this test, before
    // TearDown. Freeing it here empties m_frm, and TearDown then skips it.
    m_frm->free();
}

TEST_F(ReportScreen, ThePreviewSavesAPdf)
{
    const QString pdf = m_dir.filePath("enviar.pdf");
    PromptScript script;
    // The file dialog opens from within the preview's handler, so the second step runs while the
    // first is still in trigger().
    script
        .modal("frmVisualizarRelatorio",
               [](QWidget *w) {
                   auto *dlg = qobject_cast<TfrmVisualizarRelatorio *>(w);
                   ASSERT_NE(dlg, nullptr);
                   EXPECT_EQ(dlg->windowTitle(), "Visualizar: Pedidos da filial");
                   dlg->actSalvarPdf->trigger();
               })
        .modal("dlgSalvarPdf", [pdf](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            auto *name = dlg->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // With the folder set here, the bare file name is enough in the field below.
            dlg->setDirectory(QFileInfo(pdf).absolutePath()); // the folder a person would open
            name->setFocus();
            QTest::keyClicks(name, QFileInfo(pdf).fileName());
            // The path completion list opens while typing; a person closes it first.
            if (name->completer() && name->completer()->popup()->isVisible())
                QTest::keyClick(name->completer()->popup(), Qt::Key_Escape);
            // buttonBox, like fileNameEdit above, is an object name inside Qt's own file dialog. A
            // native dialog would have no such children.
            auto *box = dlg->findChild<QDialogButtonBox *>("buttonBox");
            ASSERT_NE(box, nullptr);
            QPushButton *save = box->button(QDialogButtonBox::Save);
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_FALSE(dlg->isVisible());
        });
    QTest::mouseClick(m_frm->sbtVisualizar, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    // The file's existence is already checked by now; just the reading of its text depends on the
    // external tool.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    // The final dash sends the text to standard output, where it is read without another file.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *s :
         {"Pedidos da filial - Filial 0001", "Fornecedor", "Laticínios Serra", "1.234,50", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}
