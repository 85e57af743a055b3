// The control report as a buyer prints it: the shipped LIB037 definitions over the demo store,
// report 0 through its own query (the period's bounds are dates compared with date columns),
// reports 1 and 2 over the rows GetColeta returns through the real HTTP transport; each preview
// saved as a PDF, or printed through the printer dialog to a PDF file, and read back with
// pdftotext.
#include "../telahttp.h"
#include "control/Cli_sup03600.h"
#include "core/format.h"
#include "core/packet.h"
#include "data/clientdataset.h"
#include "enginegravador.h"
#include "framework/adoibquery.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"
#include "framework/reportwindows.h"
#include "marketplace/marketplace.h"
#include "net/httptransport.h"
#include "net/netconnection.h"
#include "operations/Cli_sup03607.h"
#include "package/sup036.h"
#include "report/reportdefinition.h"
#include "report/reportlayout.h"
#include "report/reportrender.h"
#include "reports/Cli_sup03606.h"
#include "reports/Cli_sup03608.h"
#include "support/lojademo.h"
#include "support/marketplacesim.h"
#include "wire/catalog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using Cli_sup03600::TfrmCtrlPedColeta;

// Lets GoogleTest print a QString as quoted text in failure messages. It stands in the global
// namespace, next to QString's own, so that argument-dependent lookup finds it; inside the unnamed
// namespace below, the lookup made from GoogleTest's templates would not see it.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs pdftotext with "-" as the output file, which sends the text to standard output. The -layout
// option keeps the page's physical arrangement, so the cells of one printed row come out on one
// line, which the checks for dates standing side by side need.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False both when the program could not start and when it ran past 120 seconds. These are
    // EXPECT checks because ASSERT needs a function returning void; on failure the caller gets
    // whatever text was read, possibly none, and its own checks fail as well.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // pdftotext ends each page with a form feed, which stays in the returned text; the pagination
    // test splits the sheets on it.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The preview's "Salvar como PDF" with the file name typed as a person does.
void salvaPdfDaPrevia(sup::PromptScript &script, const QString &pdf, const QString &titulo)
{
    // Queues two steps in the order their windows open: the preview first, then the file dialog
    // its save action brings up. Call it before the click that opens the preview, since the
    // handlers have to be waiting by then, and check script.done() after the click.
    script
        .modal(QStringLiteral("frmVisualizarRelatorio"),
               [titulo](QWidget *w) {
                   auto *dlg = qobject_cast<sup::TfrmVisualizarRelatorio *>(w);
                   // An ASSERT inside a handler leaves the handler alone, not the test, so the
                   // code after the click still runs and meets the failure again as a missing PDF.
                   ASSERT_NE(dlg, nullptr);
                   EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Visualizar: ") + titulo);
                   dlg->actSalvarPdf->trigger();
               })
        .modal(QStringLiteral("dlgSalvarPdf"), [pdf](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dlg, nullptr);
            // fileNameEdit and buttonBox are object names inside Qt's own file dialog. A native
            // platform dialog has no such children, and the null check below would stop the
            // handler.
            auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // The folder is set by code and just the last part of the path is typed: for a pdf of
            // /tmp/x/rel1.pdf the dialog goes to /tmp/x and the keys typed are rel1.pdf.
            dlg->setDirectory(QFileInfo(pdf).absolutePath());
            name->setFocus();
            QTest::keyClicks(name, QFileInfo(pdf).fileName());
            // Typing can open the completer's list of matching names. Escape goes to the list
            // itself, closing it and leaving the typed name as it is, before the click on Save.
            if (name->completer() && name->completer()->popup()->isVisible())
                QTest::keyClick(name->completer()->popup(), Qt::Key_Escape);
            auto *box = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
        });
}

// The printer dialog of "Imprimir": the PDF printer chosen and the file typed, then "Imprimir".
void imprimePdf(sup::PromptScript &script, const QString &pdf, const QString &titulo)
{
    // One step, for Qt's own print dialog, whose widgets are found by object name. As with the
    // preview helper, queue it before the click that opens the dialog.
    script.modal(QStringLiteral("dlgImprimir"), [pdf, titulo](QWidget *w) {
        auto *dlg = qobject_cast<QPrintDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Imprimir: ") + titulo);
        auto *impressoras = dlg->findChild<QComboBox *>(QStringLiteral("printers"));
        ASSERT_NE(impressoras, nullptr);
        int arquivo = -1;
        // The search stops at the first entry whose text contains PDF and leaves -1 when there is
        // none, which the assertion below reports. With two entries, the second being the PDF one,
        // arquivo is 1.
        for (int i = 0; i < impressoras->count() && arquivo < 0; ++i)
            if (impressoras->itemText(i).contains(QLatin1String("PDF")))
                arquivo = i;
        ASSERT_GE(arquivo, 0) << "the dialog offers printing to a PDF file";
        impressoras->setFocus();
        // The entry is reached with the keyboard: Home for the first, then one Down per position,
        // so arquivo = 1 takes one Down. Comparing currentIndex afterwards proves that the keys
        // had their effect.
        QTest::keyClick(impressoras, Qt::Key_Home);
        for (int i = 0; i < arquivo; ++i)
            QTest::keyClick(impressoras, Qt::Key_Down);
        ASSERT_EQ(impressoras->currentIndex(), arquivo);
        auto *nome = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
        ASSERT_NE(nome, nullptr);
        // The file name can be typed only once the chosen printer writes to a file, so the printer
        // has to be picked first; a disabled field here means that the choice did not take.
        ASSERT_TRUE(nome->isEnabled());
        nome->setFocus();
        // The dialog may propose a name of its own. It is selected and deleted first, or the typed
        // path would be mixed with it. Unlike in the save dialog, the whole path is typed here.
        nome->selectAll();
        QTest::keyClick(nome, Qt::Key_Delete);
        QTest::keyClicks(nome, pdf);
        auto *botoes = dlg->findChild<QDialogButtonBox *>();
        ASSERT_NE(botoes, nullptr);
        QPushButton *imprimir = botoes->button(QDialogButtonBox::Ok);
        ASSERT_NE(imprimir, nullptr);
        QTest::mouseClick(imprimir, Qt::LeftButton);
    });
}

// A radio or check button answers a click on its mark or its label, not on the rest of its width.
void clicaNoRotulo(QWidget *w)
{
    // Clicks 8 pixels from the left edge at half height, which falls on the mark. QTest clicks the
    // centre by default: on a button 300 pixels wide with a short label that is x = 150, past the
    // label, and nothing would be toggled.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

// Fixture of the report tests. The base class brings the demo store, the HTTP server and the main
// screen; this one adds a report engine reading the shipped definitions and removes the report
// forms after each test. The forms are reached through globals, so state left by one test would be
// seen by the next.
class RelatoriosHttp : public telahttp::TelaPrincipalHttp
{
protected:
    // A fixed reference date keeps the demo's weeks the same on whatever day the tests run. It is
    // a Wednesday, so the week around it goes from 16 to 22 November 2026, and "last week" in the
    // tests is 9 to 15 November.
    RelatoriosHttp() : TelaPrincipalHttp(QDate(2026, 11, 18)) {}

    // The main screen opens when a test asks for it.
    void SetUp() override
    {
        // The order matters: the server has to be up before entra can use its port. The assertion
        // stops the set-up when the store does not open, instead of going on to start a server
        // over nothing.
        ASSERT_NO_FATAL_FAILURE(abreLoja());
        sobeServidor();
        entra(servidor->port());
        // The shipped definitions of the repository, as the build copies them beside the client.
        engine = std::make_shared<sup::HostReportEngine>(sup::ReportStore(
            QStringLiteral(SUP_TEST_SOURCE_DIR "/reports"), dir.filePath(QStringLiteral("user"))));
        // The same engine is kept in the fixture and made the default for the designers, so what a
        // test asks of engine directly, such as names or a layout, comes from the definitions the
        // screens use.
        sup::ReportDesigner::setDefaultEngine(engine);
    }
    void TearDown() override
    {
        // The report forms go before the base tears down its own part. The pointers are globals
        // that outlive the test: left dangling, one would satisfy abreRelatorio's null check in
        // the next test even if the button had opened nothing.
        if (Cli_sup03608::frmRelCtrlPedColeta)
            delete Cli_sup03608::frmRelCtrlPedColeta;
        Cli_sup03608::frmRelCtrlPedColeta = nullptr;
        Cli_sup03608::boidCriado = false;
        if (Cli_sup03607::frmRelInconsistencia)
            delete Cli_sup03607::frmRelInconsistencia;
        Cli_sup03607::frmRelInconsistencia = nullptr;
        TelaPrincipalHttp::TearDown();
        // Dropped last, after the base has finished, so that the next test does not inherit an
        // engine whose user folder lies in this test's directory.
        sup::ReportDesigner::setDefaultEngine(nullptr);
    }
    // The control report, from the main screen's print button.
    void abreRelatorio(TfrmRelCtrlPedColeta *&rel)
    {
        // The form is handed back through a reference because ASSERT works only in functions
        // returning void. A failure here leaves just this method, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop before they use rel.
        ASSERT_NO_FATAL_FAILURE(abreTelaPrincipal());
        QTest::mouseClick(tela->sbtImprimir, Qt::LeftButton);
        // The print button leaves the form it created in this global, and the form is not modal:
        // the click returns while it is open, and the test goes on driving it.
        rel = Cli_sup03608::frmRelCtrlPedColeta;
        ASSERT_NE(rel, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rel));
    }
    // The week of the reference date as the validity; leaving the filters loads the list.
    void carregaASemana() { carregaValidade(segunda, segunda.addDays(6)); }
    // The orders of the central 0001 whose validity overlaps the period, read straight from the store.
    QStringList pedidosDoPeriodo(const QDate &ini, const QDate &fin)
    {
        // Two ranges overlap when one starts no later than the other ends, and ends no earlier
        // than the other starts. For a period of 15 November alone, an order valid from the 9th to
        // the 15th is in, and one valid from the 16th to the 22nd is out.
        QSqlQuery q(store->database().connection());
        q.prepare(QStringLiteral(
            "SELECT NRPEDCOLETA FROM PEDCOLETA WHERE CDFILIAL = '0001' AND DTINIVALPEDCOL <= ? "
            "AND DTFINVALPEDCOL >= ? ORDER BY NRPEDCOLETA"));
        // The bounds are crossed on purpose: the end of the period goes to the first placeholder,
        // compared with the order's start, and the start of the period to the second. They are
        // bound as ISO text, whose alphabetical order is also date order, since the store keeps
        // these dates as text.
        q.addBindValue(fin.toString(Qt::ISODate));
        q.addBindValue(ini.toString(Qt::ISODate));
        EXPECT_TRUE(q.exec());
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Shared with ReportDesigner as its default engine. Tests also use it directly, to list report
    // names, lay out a report without the screen or find the user's folder.
    std::shared_ptr<sup::HostReportEngine> engine;
};

// Report 0 over a period of one day, the last day of last week's orders: an order valid until that
// day is in it (a time-stamped bound would leave it out on SQLite).
TEST_F(RelatoriosHttp, OsPedidosDoPeriodoLeemSuaConsultaComAsDatasComoDatas)
{
    // Skips when the program that reads the PDFs back is not installed. GTEST_SKIP returns from
    // the test at once, so this stands before any step that would reach pdfText.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QDate domingo = segunda.addDays(-1);
    const QStringList esperados = pedidosDoPeriodo(domingo, domingo);
    ASSERT_FALSE(esperados.isEmpty()) << "the demo has orders of last week";
    // The situation flags keep their defaults for the first build; the second part of the test
    // turns three of them off on this same object.
    Cli_sup03608::Filtros f;
    f.central = QStringLiteral("0001");
    f.comp = f.regiao = f.forn = QStringLiteral("T");
    f.dataIni = f.dataFin = sup::DateTime::fromQDate(domingo);
    sup::ReportDesigner designer;
    designer.reportCode = QStringLiteral("LIB037");
    // Runs on each build and copies in only the values whose parameter the query has, since
    // parametros may give more names than one report uses. It holds f by reference, so changing f
    // and building again filters anew with the same designer.
    designer.BeforeGetQueryParams = [&](sup::ReportParams &p) {
        for (const auto &[nome, valor] : Cli_sup03608::parametros(f))
            if (sup::ExistParam(p, nome))
                p.setValue(nome, valor);
    };
    // The list's order is the order in the screen's combo box. Position 0 is the report that runs
    // its own query; the other two print the rows returned by the server.
    const QStringList titulos = engine->reportNames(QStringLiteral("LIB037"));
    ASSERT_EQ(titulos.size(), 3);
    const sup::LaidOutReport rel = engine->build(designer, titulos.at(0));
    ASSERT_FALSE(rel.pages.isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("periodo.pdf"));
    sup::writeReportPdf(rel, pdf);
    const QString texto = pdfText(pdf);
    const QString dia = domingo.toString(QStringLiteral("dd/MM/yyyy"));
    for (const QString &s : {QStringLiteral("Pedidos de coleta do período por comprador e região"),
                             QStringLiteral("Validade de %1 a %1").arg(dia), QStringLiteral("Pedido"),
                             QStringLiteral("Nº Coleta"), QStringLiteral("Fornecedor"),
                             QStringLiteral("Situação"), QStringLiteral("Região:"), QStringLiteral("LIB037"),
                             QStringLiteral("Página 1 de %1").arg(rel.pages.size())})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // The word boundaries keep an order's number from being found inside a longer run of digits.
    for (const QString &n : esperados)
        EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(n)))) << n.toStdString();
    // The validity columns print as dd/mm/yyyy, as their definition says, although the store keeps
    // them as text: the period's last day is every order's final or a later one.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d"))))
        << texto.toStdString();
    // Looks for two dates with only spaces between them, as the validity columns stand in a row.
    // The heading's "Validade de ... a ..." does not match, because of the word between its dates,
    // so the count has to come from the order rows, at least one pair for each.
    EXPECT_GE(
        texto.count(QRegularExpression(QStringLiteral("\\b\\d\\d/\\d\\d/\\d{4}\\s+\\d\\d/\\d\\d/\\d{4}\\b"))),
        esperados.size())
        << texto.toStdString();
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("Total de pedidos:\\s+(\\d+)")).match(texto);
    ASSERT_TRUE(total.hasMatch()) << texto.toStdString();
    EXPECT_EQ(total.captured(1).toInt(), esperados.size());
    // A situation filter narrows it: accepted only, then none of the period's refused orders.
    f.recusado = f.nRecebido = f.negociacao = false;
    QSqlQuery q(store->database().connection());
    // The second character of the situation decides here: 'NA' has 'A' there and is counted. The
    // period has the same bounds at both ends as the report, so the two counts can be compared.
    q.prepare(
        QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA WHERE CDFILIAL = '0001' AND DTINIVALPEDCOL <= ? AND "
                       "DTFINVALPEDCOL >= ? AND SUBSTR(IDSITUPEDCOLETA, 2, 1) = 'A'"));
    q.addBindValue(domingo.toString(Qt::ISODate));
    q.addBindValue(domingo.toString(Qt::ISODate));
    ASSERT_TRUE(q.exec() && q.next());
    const int aceitos = q.value(0).toInt();
    const sup::LaidOutReport soAceitos = engine->build(designer, titulos.at(0));
    int linhas = 0;
    // Reads the laid-out items instead of the PDF, because there a cell can be told by its
    // position. Fields whose left edge is at 222 are the situation column, and asking for a Field
    // leaves out fixed labels at the same place. If the definition moves that column, this number
    // has to follow it.
    for (const sup::ReportPage &p : soAceitos.pages)
        for (const sup::PlacedItem &it : p.items)
            if (it.kind == sup::ReportItem::Kind::Field &&
                qAbs(it.rect.x() - 222) < 0.01) { // the situation column
                EXPECT_TRUE(it.text.startsWith(QStringLiteral("Aceito"))) << it.text.toStdString();
                ++linhas;
            }
    // Both checks are needed: the texts show that no other situation got in, and the count shows
    // that no accepted order was lost, which an empty report would otherwise hide.
    EXPECT_EQ(linhas, aceitos);
}

// From the main screen's print button: the period of last week, each of the three reports
// previewed and saved as a PDF.
TEST_F(RelatoriosHttp, DaTelaPrincipalCadaRelatorioViraPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    ASSERT_EQ(rel->cbbReportNames->count(), 3);
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda.addDays(-7)));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-1)));
    const QStringList esperados = pedidosDoPeriodo(segunda.addDays(-7), segunda.addDays(-1));
    ASSERT_FALSE(esperados.isEmpty());

    // The position in the combo box and a label that the report's grouping prints. The first
    // report is checked for one order number; the other two go on to be compared with the rows in
    // cdsDadosRel.
    const struct
    {
        int posicao;
        const char *agrupa; // the group header's label
    } casos[] = {{0, "Região:"}, {1, "Região:"}, {2, "Comprador:"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.posicao);
        // Picks the report as a person does, with Home and then one Down per position. Starting
        // from Home makes each pass independent of the report left selected by the one before.
        rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(rel->cbbReportNames, Qt::Key_Home);
        for (int i = 0; i < c.posicao; ++i)
            QTest::keyClick(rel->cbbReportNames, Qt::Key_Down);
        ASSERT_EQ(rel->cbbReportNames->currentIndex(), c.posicao);
        const QString titulo = rel->cbbReportNames->currentText();
        const QString pdf = dir.filePath(QStringLiteral("rel%1.pdf").arg(c.posicao));
        // The handlers are queued before the click, which returns after the preview and the file
        // dialog have been dealt with. That is why done() and the file can be checked right after
        // it.
        salvaPdfDaPrevia(script, pdf, titulo);
        QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        ASSERT_TRUE(QFile::exists(pdf));
        const QString texto = pdfText(pdf);
        EXPECT_TRUE(texto.contains(titulo)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.agrupa))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Filial 0001")));
        if (c.posicao == 0) {
            EXPECT_TRUE(
                texto.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(esperados.first()))));
            continue;
        }
        // The rows GetColeta returned: every product's first supplier price is printed.
        sup::ClientDataSet &ds = *rel->cdsDadosRel;
        ASSERT_GT(ds.recordCount(), 0);
        EXPECT_TRUE(texto.contains(QStringLiteral("Fornecedores e preço unitário")));
        // The columns are looked up by name once, and then each row is read by its number. The
        // price goes through a mask with five decimals before it is searched for, so 3.25 is
        // sought with five decimals and not as 3.25.
        const int preco = ds.fieldByName(QStringLiteral("VRPRECUNIITM1")).index();
        const int pagina = ds.fieldByName(QStringLiteral("NRPAGINA")).index();
        int ultimaPagina = 0;
        for (int i = 0; i < ds.recordCount(); ++i) {
            const sup::Variant v = ds.valueAt(i, preco);
            if (!v.isNull()) {
                EXPECT_TRUE(texto.contains(sup::FormatFloat("#,##0.00000", v.toDouble()))) << i;
            }
            // Keeps the highest page of suppliers among the rows: pages 1, 1 and 2 give 2. Finding
            // that number on paper shows that the last page of suppliers was printed too.
            ultimaPagina = qMax(ultimaPagina, int(ds.valueAt(i, pagina).toInt()));
        }
        EXPECT_TRUE(texto.contains(QStringLiteral("página de fornecedores %1").arg(ultimaPagina)));
        // Every supplier's trade name prints whole, over the lines its column holds.
        QStringList nomes;
        // A row has ten supplier columns, numbered 1 to 10, and those without a supplier are
        // skipped. A name is added once for each row it stands in, so repeats count. simplified()
        // reduces runs of spaces to one, to match the printed lines once they are joined.
        for (int i = 0; i < ds.recordCount(); ++i)
            for (int n = 1; n <= 10; ++n) {
                const QString nome =
                    ds.valueAt(i, ds.fieldByName(QStringLiteral("NMFANTFORN%1").arg(n)).index()).toString();
                if (!nome.isEmpty())
                    nomes << nome.simplified();
            }
        ASSERT_FALSE(nomes.isEmpty());
        // Lays the same rows out again to look at the items one by one. In the text of the PDF,
        // the lines of a wrapped name are mixed with those of the columns beside it, so a whole
        // name could not be searched for there. The hook gives cdsDadosRel whatever data set is
        // asked for.
        sup::ReportDesigner designer;
        designer.reportCode = QStringLiteral("LIB037");
        designer.onNeedData = [&](const QString &) { return rel->cdsDadosRel; };
        const sup::LaidOutReport montado = engine->build(designer, titulo);
        QStringList impressos;
        // The items that wrap are the supplier names. Joining their lines with a space gives back
        // the whole name, and a name cut short by its column would differ from the one in the
        // rows.
        for (const sup::ReportPage &p : montado.pages)
            for (const sup::PlacedItem &it : p.items)
                if (it.wrap && !it.text.isEmpty()) // a column without a supplier prints nothing
                    impressos << QString(it.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Rows and page items come in different orders, so both lists are sorted. Comparing them
        // whole also catches a name printed too few or too many times, which a search for each
        // name would miss.
        std::sort(nomes.begin(), nomes.end());
        std::sort(impressos.begin(), impressos.end());
        EXPECT_EQ(impressos, nomes);
    }
}

// The prices by region over a week of its own: in the first region one product quoted by twelve
// suppliers among 26 products of one supplier, in the second region two products. The region's
// first ten suppliers print on one page of suppliers (two sheets, the second opening with
// "Região:" and the column headers again), its 11th and 12th suppliers on the next page of
// suppliers with that product alone, and the second region after it: the region never splits
// around the product with twelve suppliers.
TEST_F(RelatoriosHttp, PrecosPorRegiaoPaginamPorFornecedoresERepetemOCabecalho)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QDate ini(2027, 3, 1), fin(2027, 3, 7);
    ASSERT_TRUE(pedidosDoPeriodo(ini, fin).isEmpty()) << "the week holds only this test's orders";
    QSqlDatabase db = store->database().connection();
    QSqlQuery q(db);
    QStringList regioes, produtos;
    // The two regions are taken in name order because the sheets are checked in that order:
    // regioes.at(0) is expected on the first three and regioes.at(1) on the last.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CDREGIAO, NMREGIAO FROM REGIAO ORDER BY NMREGIAO")));
    while (q.next() && regioes.size() < 2)
        regioes << q.value(0).toString();
    ASSERT_EQ(regioes.size(), 2);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CDPRODUTO, CDARVPROD FROM PRODUTO ORDER BY CDPRODUTO")));
    // Maps each product's key to the CDARVPROD code. The orders are stored with the key, while the
    // paper shows the code, so the sheets are searched by the code.
    QHash<QString, QString> arvore;
    while (q.next() && produtos.size() < 26) {
        produtos << q.value(0).toString();
        arvore.insert(q.value(0).toString(), q.value(1).toString());
    }
    ASSERT_EQ(produtos.size(), 26);
    const QString disputado = produtos.at(5);
    int pedido = 0;
    // Stores one order with its items for a supplier and a region. The numbers run from a counter
    // padded to six digits: the first call gives 97000001 and the thirteenth 97000013. It uses
    // ASSERT, which leaves only the lambda, so its calls are wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto insere = [&](const QString &forn, const QString &regiao, const QStringList &itens) {
        const QString nr = QStringLiteral("97%1").arg(++pedido, 6, 10, QLatin1Char('0'));
        QSqlQuery i(db);
        i.prepare(QStringLiteral(
            "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, DTPEDCOLETA, "
            "DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA, CDCOMPRADOR) VALUES ('0001', ?, ?, ?, "
            "'97000000', "
            "?, ?, ?, 'NA', 'DEMO')"));
        // The values follow the order of the placeholders: number, supplier, region, order date,
        // and then the start and end of the validity. The validity goes in as ISO text, the form
        // pedidosDoPeriodo and the store's own rows compare.
        for (const QVariant &v :
             {QVariant(nr), QVariant(forn), QVariant(regiao), QVariant(QDate(2027, 2, 25)),
              QVariant(ini.toString(Qt::ISODate)), QVariant(fin.toString(Qt::ISODate))})
            i.addBindValue(v);
        ASSERT_TRUE(i.exec()) << i.lastError().text().toStdString();
        for (const QString &p : itens) {
            i.prepare(
                QStringLiteral("INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
                               "CDPRODUTO, CDMARCA, NRPEDIDOCOL, VRITEMPEDCOL) VALUES ('0001', ?, ?, ?, ?, "
                               "'', '97000000', 3.25)"));
            for (const QString &v : {nr, forn, regiao, p})
                i.addBindValue(v);
            ASSERT_TRUE(i.exec()) << i.lastError().text().toStdString();
        }
    };
    // Twelve suppliers in the first region, two more than a page of suppliers holds. The first
    // quotes all 26 products and the other eleven just the disputed one, so a single product has
    // twelve prices and the rest have one.
    for (int n = 1; n <= 12; ++n) {
        const QString forn = QStringLiteral("RELPAG%1").arg(n, 2, 10, QLatin1Char('0'));
        QSqlQuery f(db);
        f.prepare(
            QStringLiteral("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, "
                           "NMRAZSOCFORN) VALUES (?, 'J', ?, ?, ?)"));
        for (const QString &v : {forn, QStringLiteral("9900000000%1").arg(n, 4, 10, QLatin1Char('0')),
                                 QStringLiteral("Pagina %1").arg(n, 2, 10, QLatin1Char('0')), forn})
            f.addBindValue(v);
        ASSERT_TRUE(f.exec()) << f.lastError().text().toStdString();
        ASSERT_NO_FATAL_FAILURE(insere(forn, regioes.at(0), n == 1 ? produtos : QStringList{disputado}));
    }
    // Two products in the second region, from a supplier already used in the first. They should
    // open a page of their own, after both pages of the first region.
    ASSERT_NO_FATAL_FAILURE(insere(QStringLiteral("RELPAG01"), regioes.at(1), produtos.mid(0, 2)));

    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(ini));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(fin));
    rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(rel->cbbReportNames, Qt::Key_Home);
    QTest::keyClick(rel->cbbReportNames, Qt::Key_Down);
    ASSERT_EQ(rel->cbbReportNames->currentIndex(), 1);
    const QString pdf = dir.filePath(QStringLiteral("paginas.pdf"));
    salvaPdfDaPrevia(script, pdf, rel->cbbReportNames->currentText());
    QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    ASSERT_TRUE(QFile::exists(pdf));
    // One piece for each printed sheet. The form feed after the last sheet leaves an empty piece
    // at the end, which the loop removes so that the number of pieces is the number of sheets.
    QStringList folhas = pdfText(pdf).split(QLatin1Char('\f'));
    while (!folhas.isEmpty() && folhas.last().trimmed().isEmpty())
        folhas.removeLast();

    // Per sheet: its page of suppliers and the product codes it prints.
    const QRegularExpression pagina(QStringLiteral("página de fornecedores (\\d+)"));
    QList<int> paginas;
    QList<QStringList> codigos;
    for (const QString &folha : folhas) {
        SCOPED_TRACE(folha.toStdString());
        const QRegularExpressionMatch m = pagina.match(folha);
        ASSERT_TRUE(m.hasMatch());
        paginas << m.captured(1).toInt();
        EXPECT_TRUE(folha.contains(QStringLiteral("Região:")));
        EXPECT_TRUE(folha.contains(QStringLiteral("Produto / Marca")));
        EXPECT_TRUE(folha.contains(QStringLiteral("Fornecedores e preço unitário")));
        QStringList nesta;
        // Goes through produtos in its own order, so the codes found on a sheet can be compared
        // directly with a part of that list, as the last check does with its first two.
        for (const QString &p : produtos)
            if (folha.contains(arvore.value(p)))
                nesta << p;
        codigos << nesta;
    }
    EXPECT_EQ(rel->cdsDadosRel->indexName(), QStringLiteral("PESQUISA"));
    // One number per sheet. Page 1 of suppliers takes two sheets because 26 products do not fit on
    // one; suppliers 11 and 12 make page 2, and the second region makes page 3. A region split
    // around the disputed product would give another sequence.
    ASSERT_EQ(paginas, QList<int>({1, 1, 2, 3})) << folhas.join("\n=====\n").toStdString();
    // Where the 26 products break between the two sheets is left open. The sum shows that none was
    // lost at the break and none printed on both sides of it.
    EXPECT_EQ(codigos.at(0).size() + codigos.at(1).size(), 26);
    EXPECT_EQ(codigos.at(2), QStringList{disputado});
    EXPECT_TRUE(folhas.at(2).contains(QStringLiteral("Pagina 11")) &&
                folhas.at(2).contains(QStringLiteral("Pagina 12")));
    EXPECT_FALSE(folhas.at(0).contains(QStringLiteral("Pagina 11")));
    EXPECT_EQ(codigos.at(3), produtos.mid(0, 2));
}

// A copy the buyer saved of a comparison report sits after the shipped ones in the list; previewed
// right after the other comparison, it prints rows built for its own grouping (the copy keeps its
// report's "agrupamento"), not the rows the other one left.
TEST_F(RelatoriosHttp, CopiaSalvaDeUmComparativoMontaSeusProprioDados)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda.addDays(-7)));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-1)));
    // Chooses a report with the keyboard, counting from the top. Its ASSERT ends the lambda alone,
    // so callers wrap it to keep from previewing the wrong report.
    const auto escolhe = [&](int posicao) {
        rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(rel->cbbReportNames, Qt::Key_Home);
        for (int i = 0; i < posicao; ++i)
            QTest::keyClick(rel->cbbReportNames, Qt::Key_Down);
        ASSERT_EQ(rel->cbbReportNames->currentIndex(), posicao);
    };
    // Previews the selected report, saves it and returns its text. It returns a value, so it can
    // hold EXPECT checks but no ASSERT.
    const auto visualiza = [&](const QString &pdf) {
        salvaPdfDaPrevia(script, pdf, rel->cbbReportNames->currentText());
        QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        return pdfText(pdf);
    };
    // The group fields the rows of cdsDadosRel fill.
    const auto preenchidos = [&](const char *campo) {
        // Counts the rows where the field holds something other than blanks; the comparison adds 1
        // or 0. Each comparison report fills the field it groups by and leaves the other's blank,
        // so two such counts tell which report the rows were built for.
        int n = 0;
        const int f = rel->cdsDadosRel->fieldByName(QString::fromLatin1(campo)).index();
        for (int i = 0; i < rel->cdsDadosRel->recordCount(); ++i)
            n += !rel->cdsDadosRel->valueAt(i, f).toString().trimmed().isEmpty();
        return n;
    };
    // origem is the report copied and outra the one previewed before the copy; campo is the field
    // the copy must fill and vazio the one it must not. In the first case the copy of report 2
    // follows report 1, so rows left from report 1 would show CDREGIAO filled and CDOPERADOR
    // blank.
    const struct
    {
        int origem, outra;
        const char *titulo, *rotulo, *campo, *vazio;
    } casos[] = {{2, 1, "Comparativo por comprador meu", "Comprador:", "CDOPERADOR", "CDREGIAO"},
                 {1, 2, "Comparativo por regiao meu", "Região:", "CDREGIAO", "CDOPERADOR"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.titulo);
        ASSERT_NO_FATAL_FAILURE(escolhe(c.origem));
        script.modal(QStringLiteral("frmTituloRelatorio"), [&](QWidget *w) {
            auto *dlg = qobject_cast<sup::TfrmTituloRelatorio *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->edtTitulo->setFocus();
            // Selects the title already in the field, so the typed one replaces it instead of
            // being joined to it.
            QTest::keyClick(dlg->edtTitulo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->edtTitulo, QString::fromUtf8(c.titulo));
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(rel->sbtSalvarComo, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        const int copia = rel->cbbReportNames->findText(QString::fromUtf8(c.titulo));
        // Positions 0 to 2 belong to the shipped reports, so a saved copy comes at 3 or later. On
        // the second pass the first copy is in the list too, which is why the position is looked
        // up by title.
        ASSERT_GE(copia, 3);

        // The other comparison first: its rows are what cdsDadosRel holds.
        ASSERT_NO_FATAL_FAILURE(escolhe(c.outra));
        visualiza(dir.filePath(QStringLiteral("outra%1.pdf").arg(c.origem)));
        // Makes sure the other report's rows are really there. Without them, the copy could pass
        // even if it did not fetch its own data.
        ASSERT_GT(preenchidos(c.vazio), 0);
        ASSERT_NO_FATAL_FAILURE(escolhe(copia));
        const QString texto = visualiza(dir.filePath(QStringLiteral("copia%1.pdf").arg(c.origem)));
        ASSERT_GT(rel->cdsDadosRel->recordCount(), 0);
        // Every row has the copy's own group and none has the other's. Checking both also catches
        // a mixture of old and new rows.
        EXPECT_EQ(preenchidos(c.campo), rel->cdsDadosRel->recordCount());
        EXPECT_EQ(preenchidos(c.vazio), 0);
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.rotulo))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.titulo))) << texto.toStdString();
    }
}

// "Imprimir" from the control report: the printer dialog prints the report to a PDF file.
TEST_F(RelatoriosHttp, ImprimirPelaCaixaDaImpressoraGeraOPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda.addDays(-7)));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-1)));
    // Report 1 prints the server's rows, so the paper can be compared with cdsDadosRel below. Here
    // the entry is set by code, since the printer dialog is what this test exercises.
    rel->cbbReportNames->setCurrentIndex(1);
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    const QString titulo = rel->cbbReportNames->currentText();
    imprimePdf(script, pdf, titulo);
    QTest::mouseClick(rel->sbtImprimir, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = pdfText(pdf);
    const QString periodo =
        QStringLiteral("%1 a %2").arg(segunda.addDays(-7).toString(QStringLiteral("dd/MM/yyyy")),
                                      segunda.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
    for (const QString &s : {titulo, QStringLiteral("Fornecedores e preço unitário"),
                             QStringLiteral("Filial 0001"), QStringLiteral("LIB037"), periodo})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // Every product of the server's rows is on paper, with its first supplier's price.
    sup::ClientDataSet &ds = *rel->cdsDadosRel;
    ASSERT_GT(ds.recordCount(), 0);
    const int produto = ds.fieldByName(QStringLiteral("NMPRODUTO")).index();
    const int preco = ds.fieldByName(QStringLiteral("VRPRECUNIITM1")).index();
    for (int i = 0; i < ds.recordCount(); ++i) {
        // Only the first 20 characters are searched for, so a longer name that its column cuts or
        // wraps after them is still found.
        EXPECT_TRUE(texto.contains(ds.valueAt(i, produto).toString().left(20))) << i;
        if (!ds.valueAt(i, preco).isNull()) {
            EXPECT_TRUE(texto.contains(sup::FormatFloat("#,##0.00000", ds.valueAt(i, preco).toDouble())))
                << i;
        }
    }
}

// The example of docs/reports.md, put in the user's folder as a person would write it: the control
// report lists it after the shipped ones and prints the products of the range typed.
TEST_F(RelatoriosHttp, OExemploDaDocumentacaoViraUmRelatorioNovo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QFile doc(QStringLiteral(SUP_TEST_SOURCE_DIR "/docs/reports.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString md = QString::fromUtf8(doc.readAll());
    const qsizetype marca = md.indexOf(QStringLiteral("<!-- example: produtos-da-faixa -->"));
    ASSERT_GE(marca, 0);
    // The definition lies between the two fences that follow the marker. The opening fence with
    // its line break has 8 characters: with ini at 100 and fim at 500, the text starts at 108 and
    // has 392 characters. The line break before the closing fence is left out.
    const qsizetype ini = md.indexOf(QStringLiteral("```json\n"), marca);
    const qsizetype fim = md.indexOf(QStringLiteral("\n```"), ini + 8);
    ASSERT_TRUE(ini > marca && fim > ini);
    const QByteArray definicao = md.mid(ini + 8, fim - ini - 8).toUtf8();
    // check returns the problems it found, so an empty list means the definition is accepted.
    // Joining them makes a failure show what is wrong with the documented example.
    EXPECT_EQ(sup::ReportDefinition::check(definicao).join(QLatin1Char('\n')), QString());
    // The file goes into the user's folder inside this test's directory, leaving the shipped
    // definitions alone. It is written and closed before the screen opens, because the list of
    // reports is checked as soon as the screen is there.
    QDir().mkpath(engine->store().userFolder(QStringLiteral("LIB037")));
    QFile arquivo(engine->store().userFolder(QStringLiteral("LIB037")) +
                  QStringLiteral("/3-produtos-faixa.json"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(definicao);
    arquivo.close();

    // The second to the fourth product of the demo by code.
    QSqlQuery q(store->database().connection());
    // Sorted by the code that the range is typed in, so positions 1 to 3 are the range and 0 and 4
    // the neighbours that must stay out. That is why at least five products are needed.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD")));
    QStringList codigos, nomes;
    while (q.next()) {
        codigos << q.value(0).toString();
        nomes << q.value(1).toString();
    }
    q.finish();
    ASSERT_GE(codigos.size(), 5);

    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    ASSERT_EQ(rel->cbbReportNames->count(), 4);
    EXPECT_EQ(rel->cbbReportNames->itemText(3), QStringLiteral("Produtos da faixa"));
    rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda.addDays(-7)));
    rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-1)));
    // Keeps just the letters and digits of a code, which are the keys to type into the masked
    // field: 01.02 is typed as 0102.
    const auto digitos = [](QString c) {
        return c.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    };
    for (auto [med, codigo] :
         {std::pair{rel->medCdProdutoIni, codigos.at(1)}, std::pair{rel->medCdProdutoFin, codigos.at(3)}}) {
        med->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(med, Qt::Key_Home);
        QTest::keyClicks(med, digitos(codigo));
    }
    // Leaving a code field fills in the product's name. Moving to the combo box makes the second
    // field lose the focus too, so both names can be checked only after this line.
    rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(rel->edtNmProdutoIni->text(), nomes.at(1));
    EXPECT_EQ(rel->edtNmProdutoFin->text(), nomes.at(3));
    QTest::keyClick(rel->cbbReportNames, Qt::Key_End);
    ASSERT_EQ(rel->cbbReportNames->currentIndex(), 3);

    const QString pdf = dir.filePath(QStringLiteral("faixa.pdf"));
    salvaPdfDaPrevia(script, pdf, QStringLiteral("Produtos da faixa"));
    QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = pdfText(pdf);
    for (const QString &s :
         {QStringLiteral("Produtos da faixa"), QStringLiteral("Filial 0001"), QStringLiteral("LIB037"),
          QStringLiteral("Página 1 de 1"), codigos.at(1), codigos.at(2), codigos.at(3)})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // The products just before and just after the range. With the first and last of the range
    // found above, this shows that both bounds are inclusive and that nothing beyond them is
    // printed.
    for (const QString &fora : {codigos.at(0), codigos.at(4)})
        EXPECT_FALSE(texto.contains(fora)) << fora.toStdString() << "\n" << texto.toStdString();
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("Total de produtos:\\s+(\\d+)")).match(texto);
    ASSERT_TRUE(total.hasMatch()) << texto.toStdString();
    EXPECT_EQ(total.captured(1).toInt(), 3);
}

// Each validation of the preview, as a person meets it: its message, and the focus on the control
// to fix; none reaches the server's GetColeta (the preview never opens).
TEST_F(RelatoriosHttp, CadaValidacaoDizSuaMensagemEPoeOFocoNoCampo)
{
    TfrmRelCtrlPedColeta *rel = nullptr;
    ASSERT_NO_FATAL_FAILURE(abreRelatorio(rel));
    QSqlQuery q(store->database().connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CDARVPROD FROM PRODUTO ORDER BY CDARVPROD")) && q.next());
    const QString produto = q.value(0).toString();
    // prepara spoils one thing on a valid screen, mensagem is the error expected for it, and foco
    // tells which control must hold the focus afterwards. Having a single fault per case ties the
    // message to that fault, whatever order the screen checks things in.
    const struct Caso
    {
        const char *nome;
        std::function<void(TfrmRelCtrlPedColeta *)> prepara;
        const char *mensagem;
        std::function<QWidget *(TfrmRelCtrlPedColeta *)> foco;
    } casos[] = {
        {"sem data inicial", [](auto *r) { r->depDataInicial->clear(); },
         "Data de validade inicial deve ser informada.", [](auto *r) { return r->depDataInicial; }},
        {"sem data final", [](auto *r) { r->depDataFinal->clear(); },
         "Data de validade final deve ser informada.", [](auto *r) { return r->depDataFinal; }},
        {"final antes da inicial",
         [this](auto *r) { r->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-8))); },
         "Data de validade inicial deve ser menor ou igual a data de validade final.",
         [](auto *r) { return r->depDataInicial; }},
        {"lista de compradores vazia", [](auto *r) { clicaNoRotulo(r->rbtListaComp); },
         "Comprador deve ser informado.", [](auto *r) { return r->rbtListaComp; }},
        {"lista de fornecedores vazia", [](auto *r) { clicaNoRotulo(r->rbtListaForn); },
         "Fornecedor deve ser informado.", [](auto *r) { return r->rbtListaForn; }},
        {"lista de regiões vazia", [](auto *r) { clicaNoRotulo(r->rbtListaReg); },
         "Região deve ser informada.", [](auto *r) { return r->rbtListaReg; }},
        {"nenhuma situação",
         [](auto *r) {
             // The four boxes are checked when this runs, so one click on each clears them all. It
             // depends on the reset at the top of the loop.
             for (QCheckBox *c : {r->chbAceito, r->chbRecusado, r->chbNRecebido, r->chbNegociacao})
                 clicaNoRotulo(c);
         },
         "Situação deve ser informada.", [](auto *r) { return r->chbAceito; }},
        {"só o produto final", [produto](auto *r) { r->medCdProdutoFin->setText(produto); },
         "Produto inicial deve ser informado.", [](auto *r) { return r->medCdProdutoIni; }},
        {"só o produto inicial", [produto](auto *r) { r->medCdProdutoIni->setText(produto); },
         "Produto final deve ser informado.", [](auto *r) { return r->medCdProdutoFin; }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A valid screen first: last week, everything, every situation.
        for (QRadioButton *t : {rel->rbtTodosComp, rel->rbtTodosForn, rel->rbtTodasReg})
            clicaNoRotulo(t);
        // All cases share one screen, so what the previous case spoiled is put back first. The
        // boxes are set by code, because a click would toggle them and clear those already
        // checked. The product codes are emptied for the same reason.
        for (QCheckBox *ch : {rel->chbAceito, rel->chbRecusado, rel->chbNRecebido, rel->chbNegociacao})
            ch->setChecked(true);
        rel->medCdProdutoIni->setText(QString());
        rel->medCdProdutoFin->setText(QString());
        rel->depDataInicial->SetDate(sup::DateTime::fromQDate(segunda.addDays(-7)));
        rel->depDataFinal->SetDate(sup::DateTime::fromQDate(segunda.addDays(-1)));
        // Report 1 is one of those that print the server's rows, which gives the check for no rows
        // at the end of the loop its meaning.
        rel->cbbReportNames->setCurrentIndex(1);
        c.prepara(rel);
        // Moves the focus away from the control just prepared. A click on rbtListaComp, for
        // instance, can leave the focus there, and the check below would pass without the
        // validation having moved anything.
        rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
        script.expectError(QString::fromUtf8(c.mensagem));
        QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(QApplication::focusWidget(), c.foco(rel));
        // Nothing was fetched: the validation stopped the preview before any rows were asked for,
        // in this case and in those before it.
        EXPECT_EQ(rel->cdsDadosRel->recordCount(), 0);
    }
}

// The internet report over a list the server prepared: GetListaPed over HTTP with two marked
// orders and one unmarked, the screen opened by CriaPedColInt, the parameters its designer
// receives for each filter, and the preview of the list saved as a PDF.
TEST_F(RelatoriosHttp, OPedidoViaInternetImprimeAListaPreparada)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QSqlQuery q(store->database().connection());
    // Takes three orders that have at least one item, since an order without items would add
    // nothing to the totals compared later. The first two will be marked and the third left out.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT P.CDFILIAL, P.NRPEDCOLETA, P.CDFORNECED, P.CDREGIAO, P.NRPEDIDOCOL FROM PEDCOLETA P WHERE "
        "EXISTS "
        "(SELECT 1 FROM ITPEDCOLETA I WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDCOLETA = P.NRPEDCOLETA AND "
        "I.CDFORNECED = P.CDFORNECED AND I.CDREGIAO = P.CDREGIAO) ORDER BY P.NRPEDCOLETA LIMIT 3")));
    sup::DataPacket pacote;
    for (const char *f : {"IDMARCADO", "CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"})
        pacote.fields.append(sup::FieldDef{QString::fromLatin1(f), sup::FieldType::String, 21});
    QStringList marcados, fora;
    while (q.next()) {
        // Evaluated before the row is added, so it is true with 0 or 1 rows in the packet and
        // false with 2: the first two orders get "S" and the third "N". Each row's values must
        // follow the order of the fields declared above.
        const bool marca = pacote.rows.size() < 2;
        (marca ? marcados : fora) << q.value(1).toString();
        pacote.rows.append({sup::Variant(marca ? "S" : "N"), sup::Variant(q.value(0).toString()),
                            sup::Variant(q.value(1).toString()), sup::Variant(q.value(2).toString()),
                            sup::Variant(q.value(3).toString())});
    }
    ASSERT_EQ(marcados.size(), 2);
    ASSERT_EQ(fora.size(), 1);
    // A connection of the test's own, with its own login, stands in for the screen that would have
    // asked for the list. It stays open to the end, where it deletes the list it had the server
    // prepare.
    sup::TNetConnection net;
    net.setTransport(std::make_shared<sup::HttpTransport>());
    net.setHost(sup::WebURL());
    net.setPort(sup::WebPort());
    net.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
    // The answer is the list's number as text. The screen is opened with it, and the same number
    // is expected in the designer's parameters and on the paper.
    const QString lista =
        net.call(QStringLiteral("GetListaPed"), sup::callArgs(u"GetListaPed", {sup::Variant(pacote)}))
            .toString();
    ASSERT_FALSE(lista.isEmpty());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD")) &&
                q.next());
    const QString produto = q.value(0).toString(), nome = q.value(1).toString();

    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    const QString impresso = dir.filePath(QStringLiteral("lista-impressa.pdf"));
    // CriaPedColInt shows the screen modally, so all the work on it happens inside this handler,
    // and the handler has to be queued before that call.
    script.modal(QStringLiteral("frmPedColInt"), [&](QWidget *w) {
        auto *f = qobject_cast<TfrmPedColInt *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Relatório de Pedido de Coleta via Internet"));
        ASSERT_EQ(f->cbbReportNames->count(), 1);
        // The product names are filled in as the fields lose the focus, and focus events reach
        // only an active window. Without waiting for it, the parameters could be read with the
        // names still blank.
        QApplication::setActiveWindow(f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        // Reads the parameters from the screen's designer as one line of name=value pairs. A
        // mismatch then shows the whole set at once, and a parameter that changes by mistake is
        // noticed in every case.
        const auto recebidos = [f] {
            return testes::EngineGravador::valores(*f->rpddPadrao,
                                                   {"P_NRLISTA", "L_DATA", "P_DTOPERINI", "P_DTOPERFIN",
                                                    "L_PRODUTO", "P_CDPRODINI", "P_CDPRODFIN", "P_PRODINI",
                                                    "P_PRODFIN", "P_NMPRODINI", "P_NMPRODFIN"})
                .join(QLatin1Char(';'));
        };
        // The upper bound for the product is its code followed by twenty Z's. Codes that begin
        // with it then sort inside the range: 01.02.003 comes after 01.02 and before 01.02ZZZ, so
        // the products under a code are included along with it.
        const QString z20(20, QLatin1Char('Z'));
        const struct
        {
            const char *nome;
            QDate ini, fin;
            QString pIni, pFin;
            QString esperado;
        } casos[] = {
            {"nada",
             {},
             {},
             {},
             {},
             QStringLiteral("P_NRLISTA=[%1];L_DATA=[T];P_DTOPERINI=[];P_DTOPERFIN=[];L_PRODUTO=[T];"
                            "P_CDPRODINI=[ ];P_CDPRODFIN=[ ];P_PRODINI=[ ];P_PRODFIN=[ ];P_NMPRODINI=[ "
                            "];P_NMPRODFIN=[ ]")
                 .arg(lista)},
            {"datas",
             {2026, 11, 2},
             {2026, 11, 8},
             {},
             {},
             QStringLiteral(
                 "P_NRLISTA=[%1];L_DATA=[X];P_DTOPERINI=2026-11-02;P_DTOPERFIN=2026-11-08;L_PRODUTO=[T];"
                 "P_CDPRODINI=[ ];P_CDPRODFIN=[ ];P_PRODINI=[ ];P_PRODFIN=[ ];P_NMPRODINI=[ ];P_NMPRODFIN=[ "
                 "]")
                 .arg(lista)},
            {"produtos",
             {},
             {},
             produto,
             produto,
             QStringLiteral(
                 "P_NRLISTA=[%1];L_DATA=[T];P_DTOPERINI=[];P_DTOPERFIN=[];L_PRODUTO=[X];P_CDPRODINI=[%2];"
                 "P_CDPRODFIN=[%2%3];P_PRODINI=[%2];P_PRODFIN=[%2];P_NMPRODINI=[%4];P_NMPRODFIN=[%4]")
                 .arg(lista, produto, z20, nome)},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            // A case without dates has invalid QDates, which become empty dates on the screen.
            // This also clears the dates left by the case before, just as the deletion below
            // clears the product codes.
            f->depDataIni->SetDate(c.ini.isValid() ? sup::DateTime::fromQDate(c.ini) : sup::DateTime());
            f->depDataFinal->SetDate(c.fin.isValid() ? sup::DateTime::fromQDate(c.fin) : sup::DateTime());
            for (auto [med, texto] :
                 {std::pair{f->medCdProdIni, c.pIni}, std::pair{f->medCdProdFin, c.pFin}}) {
                med->setFocus();
                med->selectAll();
                QTest::keyClick(med, Qt::Key_Delete);
                QTest::keyClicks(med, texto);
            }
            f->cbbReportNames->setFocus(Qt::TabFocusReason); // the exits show the names
            EXPECT_EQ(recebidos(), c.esperado);
        }
        // No filter: the preview prints the two orders of the list and their items.
        f->depDataIni->clear();
        f->depDataFinal->clear();
        f->medCdProdIni->clear();
        f->medCdProdFin->clear();
        f->edtNmProdIni->clear();
        f->edtNmProdFin->clear();
        // Queued from inside a running handler: the preview, the file dialog and then the printer
        // dialog open on top of this screen while it is still modal. Each pair of a queued step
        // and its click stays together, so the steps meet the windows in order.
        salvaPdfDaPrevia(script, pdf, f->cbbReportNames->currentText());
        QTest::mouseClick(f->sbtVisualizar, Qt::LeftButton);
        // And printed through the printer dialog.
        imprimePdf(script, impresso, f->cbbReportNames->currentText());
        QTest::mouseClick(f->sbtImprimir, Qt::LeftButton);
        // Closes the modal screen; CriaPedColInt returns after that, and the checks of the files
        // and of its variables can run.
        f->close();
    });
    Cli_sup03606::CriaPedColInt(lista);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(Cli_sup03606::boStCriado);
    EXPECT_EQ(Cli_sup03606::stNrListaPed, lista);
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_TRUE(QFile::exists(impresso));
    const QString texto = pdfText(pdf);
    // The printed pages are the previewed ones (each with its own time of issue).
    const QRegularExpression hora(QStringLiteral("\\b\\d\\d:\\d\\d\\b"));
    // The two PDFs were made at different moments, so every hour and minute is removed from both
    // before they are compared. replace changes the string it is called on, hence the copy of
    // texto, which is used again below.
    EXPECT_EQ(pdfText(impresso).replace(hora, QString()), QString(texto).replace(hora, QString()));
    QSqlQuery itens(store->database().connection());
    itens.prepare(QStringLiteral("SELECT COUNT(*) FROM ITPEDCOLETA WHERE NRPEDCOLETA IN (?, ?)"));
    itens.addBindValue(marcados.at(0));
    itens.addBindValue(marcados.at(1));
    ASSERT_TRUE(itens.exec() && itens.next());
    for (const QString &s :
         {QStringLiteral("Pedidos de coleta via internet"), QStringLiteral("Lista %1").arg(lista),
          QStringLiteral("SUP036"), QStringLiteral("Filial 0001"), marcados.at(0), marcados.at(1)})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // The third order went to the server unmarked, so its number must not appear. The word
    // boundaries avoid finding it inside a longer number.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(fora.at(0)))))
        << texto.toStdString();
    // The operation date of each order as dd/mm/yyyy, though the store keeps it as text.
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d"))))
        << texto.toStdString();
    QSqlQuery datas(store->database().connection());
    datas.prepare(QStringLiteral("SELECT DTPEDCOLETA FROM PEDCOLETA WHERE NRPEDCOLETA IN (?, ?)"));
    datas.addBindValue(marcados.at(0));
    datas.addBindValue(marcados.at(1));
    ASSERT_TRUE(datas.exec());
    int comData = 0;
    while (datas.next()) {
        sup::DateTime d;
        // Parses the stored ISO text and writes it as dd/MM/yyyy: 2026-11-09 must be printed as
        // 09/11/2026.
        ASSERT_TRUE(sup::DateTime::fromIso(datas.value(0).toString(), d))
            << datas.value(0).toString().toStdString();
        EXPECT_TRUE(texto.contains(d.date().toString(QStringLiteral("dd/MM/yyyy")))) << texto.toStdString();
        ++comData;
    }
    // Shows that the loop above met both orders; with no rows it would have checked nothing and
    // still passed.
    EXPECT_EQ(comData, 2);
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("Total de itens:\\s+(\\d+)")).match(texto);
    ASSERT_TRUE(total.hasMatch()) << texto.toStdString();
    EXPECT_EQ(total.captured(1).toInt(), itens.value(0).toInt());
    // Removes the list that GetListaPed left on the server, after the last check that uses it.
    net.call(QStringLiteral("DeleteLista"), sup::callArgs(u"DeleteLista", {sup::Variant(lista)}));
}

// After a generation that left items out, the inconsistency report the main screen offers: LIB036
// previewed and saved as a PDF holds the order and the reason of each left-out item.
TEST_F(RelatoriosHttp, AposAGeracaoOsItensDeixadosDeForaViramPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    abreTelaPrincipal();
    carregaASemana();
    sup::ClientDataSet *ds = tela->cdsPedColeta;
    const auto f = [ds](const char *n) { return ds->fieldByName(QString::fromLatin1(n)).asString(); };
    int linha = -1;
    // Stops on the first accepted order and leaves the data set's cursor there, so the f(...)
    // calls below read that order's fields. recNo counts from 1 and the grid's rows from 0: record
    // 3 is row 2.
    for (ds->first(); !ds->eof(); ds->next())
        if (f("IDSITUPEDCOLETA") == QLatin1String("NA")) {
            linha = ds->recNo() - 1;
            break;
        }
    ASSERT_GE(linha, 0) << "the demo week has an accepted order";
    const QString filial = f("CDFILIAL"), numero = f("NRPEDCOLETA"), forn = f("CDFORNECED"),
                  regiao = f("CDREGIAO"), pedido = f("NRPEDIDOCOL"), nomeForn = f("NMFANTFORN");
    // Condition and key go together: four placeholders, and the four values in the same order.
    // Statements that narrow it further add their conditions after this text and their values
    // after chave.
    const QString onde =
        QStringLiteral(" WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDFORNECED = ? AND CDREGIAO = ?");
    const QVariantList chave{filial, numero, forn, regiao};
    QSqlQuery q(store->database().connection());
    // All statements share the one query object, so each call discards the previous result. Rows
    // wanted later are copied out before the next call, as the list of items is.
    const auto executa = [&q](const QString &sql, const QVariantList &v) {
        q.prepare(sql);
        for (const QVariant &x : v)
            q.addBindValue(x);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
    };
    // Not quoted, no price list of the central branch; the first item without a price, the
    // second without a quantity.
    for (const char *t : {"COLEPRECO", "COTPEDCOLETA", "INCONSCOTPED"})
        executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + onde, chave);
    // These three tables are emptied whole, with no condition, while the loop above removes just
    // the rows of the chosen order. The items of the lists go before the lists they belong to.
    for (const char *t : {"ITLISTAPRECO", "LISTAPRECO", "HISTLISTAPRECO"})
        executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)), {});
    // A fixed order makes the choice of items repeatable: the first two are spoiled and the third
    // stays as the one expected to be quoted.
    executa(QStringLiteral("SELECT CDPRODUTO, CDMARCA FROM ITPEDCOLETA") + onde +
                QStringLiteral(" ORDER BY 1, 2"),
            chave);
    QList<QStringList> itens;
    while (q.next())
        itens << QStringList{q.value(0).toString(), q.value(1).toString()};
    ASSERT_GE(itens.size(), 3) << "the order keeps an item that is quoted";
    const struct
    {
        const char *coluna, *motivo;
    } fora[] = {{"VRITEMPEDCOL", "Item sem preço unitário"},
                {"QTDISPPRODMARC", "Item sem quantidade disponível"}};
    QStringList produtosFora;
    for (int i = 0; i < 2; ++i) {
        // Sets to zero the column that belongs to the expected reason, for this item only. The
        // key's four values are followed by the product and the brand, matching the two conditions
        // added at the end.
        executa(QStringLiteral("UPDATE ITPEDCOLETA SET %1 = 0").arg(QLatin1String(fora[i].coluna)) + onde +
                    QStringLiteral(" AND CDPRODUTO = ? AND CDMARCA = ?"),
                chave + QVariantList{itens.at(i).at(0), itens.at(i).at(1)});
        executa(QStringLiteral("SELECT NMPRODUTO FROM PRODUTO WHERE CDPRODUTO = ?"), {itens.at(i).at(0)});
        ASSERT_TRUE(q.next());
        produtosFora << q.value(0).toString();
    }
    executa(QStringLiteral("SELECT NMREGIAO FROM REGIAO WHERE CDREGIAO = ?"), {regiao});
    ASSERT_TRUE(q.next());
    const QString nomeRegiao = q.value(0).toString();
    // A statement left open would keep this connection, which the report reads through, on the
    // store as it was before the generation.
    q.finish();

    marcaComDuploClique(linha);
    ASSERT_EQ(f("IDMARCADO"), QStringLiteral("S"));

    const QString pdf = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    QString titulo;
    // Answers in the order the questions come. The marketplace update is refused, because it could
    // bring back the values just set to zero. The preview's own steps are queued after this chain,
    // as the click inside the last handler is what opens it.
    script.no(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"))
        .yes(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"))
        .no(QStringLiteral("Cotação entra na lista de preços?"))
        .yes(QStringLiteral("Deseja visualizar relatório contendo as inconsistências?"))
        .modal(QStringLiteral("frmRelInconsistencia"), [&titulo](QWidget *w) {
            auto *rel = qobject_cast<TfrmRelInconsistencia *>(w);
            ASSERT_NE(rel, nullptr);
            EXPECT_EQ(rel->windowTitle(), QStringLiteral("Geração de Cotação - Relatório"));
            ASSERT_GE(rel->cbbReportNames->count(), 1);
            titulo = rel->cbbReportNames->currentText();
            QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
        });
    salvaPdfDaPrevia(script, pdf, QStringLiteral("Itens sem cotação de preços"));
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(titulo, QStringLiteral("Itens sem cotação de preços"));
    // The order's key is branch, number, region and supplier run together between underscores.
    // Region comes before supplier here, the reverse of chave above.
    EXPECT_EQ(tela->sPedInconsistentes,
              QStringLiteral("_") + filial + numero + regiao + forn + QStringLiteral("_"));

    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = pdfText(pdf);
    for (const QString &s : {QStringLiteral("Itens sem cotação de preços"), pedido, numero, nomeForn,
                             nomeRegiao, QString::fromUtf8(fora[0].motivo), QString::fromUtf8(fora[1].motivo),
                             produtosFora.at(0), produtosFora.at(1), QStringLiteral("LIB036")})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // Only the left-out items: the quoted ones are not in it.
    executa(QStringLiteral("SELECT NMPRODUTO FROM PRODUTO WHERE CDPRODUTO = ?"), {itens.at(2).at(0)});
    ASSERT_TRUE(q.next());
    const QString cotado = q.value(0).toString();
    // Two products may share a name. If the quoted one has the same name as an item left out,
    // finding it on paper proves nothing, so the check is made only when the names differ.
    if (!produtosFora.contains(cotado)) {
        EXPECT_FALSE(texto.contains(cotado)) << cotado.toStdString() << "\n" << texto.toStdString();
    }
}

} // namespace

namespace {

// The demo's quotation run as a buyer walks it: the week's orders with and without quotation
// listed, the run's four accepted orders marked, brought up to date from the marketplace
// simulator with the demo's answers (scripts/demo-leiloes.json), their quotations generated
// into the price list; the buyer is told about the central whose price list is definitive, opens
// the inconsistency report and saves it as a PDF with the three items left out; the list is read
// again and shows the quotation of an item of a quoted order.
TEST_F(RelatoriosHttp, DaDemoAtualizaGeraCotacoesEVeAsInconsistencias)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Answers the marketplace's requests from a file of prepared replies and counts them, so the
    // run depends on no outside service. A port above zero means it is listening.
    auto sim =
        sup::test::MarketplaceSim::fromFile(QStringLiteral(SUP_TEST_SOURCE_DIR "/scripts/demo-leiloes.json"));
    ASSERT_GT(sim.port(), 0);
    // Bounds far above any answer of the simulator: this test times nothing.
    sup::marketplace::configure({sim.url(), 5000, 30000});
    // Puts the marketplace settings back when the test ends, including when an ASSERT returns
    // early. It is declared after the simulator and so destroyed before it, which means the
    // settings stop pointing there while it still exists.
    struct Desliga
    {
        ~Desliga() { sup::marketplace::configure({}); }
    } desliga;

    abreTelaPrincipal();
    // Lists orders with and without quotation. It is chosen before the week is loaded, since
    // leaving the filters is what loads the list.
    clicaNoRotulo(tela->rbtTodos);
    ASSERT_TRUE(tela->rbtTodos->isChecked());
    carregaASemana();
    sup::ClientDataSet *ds = tela->cdsPedColeta;
    const auto f = [ds](const char *n) { return ds->fieldByName(QString::fromLatin1(n)).asString(); };
    // The run's orders, marked with a double click each, in list order.
    const QStringList leiloes{"DEMO-0001", "DEMO-0002", "DEMO-0003", "DEMO-0004"};
    // Here region comes before supplier, the order in which sPedInconsistentes joins the key, so
    // the first four values can be concatenated as they are. They are copied as text because the
    // list is read again after the generation.
    QList<QStringList> chaves; // CDFILIAL, NRPEDCOLETA, CDREGIAO, CDFORNECED, NMFANTFORN, NRPEDIDOCOL
    for (const QString &l : leiloes) {
        const int linha = ds->findRow(QStringLiteral("CDLEILAO"), {l});
        ASSERT_GE(linha, 0) << l.toStdString();
        // The double click goes to a position in the visible part of the grid, so the row has to
        // be scrolled into view first. Checking CDLEILAO afterwards proves that the click landed
        // on the intended order and not on a neighbour.
        tela->dbgPadrao->scrollTo(tela->dbgPadrao->model()->index(linha, 0));
        marcaComDuploClique(linha);
        ASSERT_EQ(f("CDLEILAO"), l);
        ASSERT_EQ(f("IDMARCADO"), QStringLiteral("S"));
        ASSERT_EQ(f("IDSITUPEDCOLETA"), QStringLiteral("NA"));
        chaves << QStringList{f("CDFILIAL"),   f("NRPEDCOLETA"), f("CDREGIAO"),
                              f("CDFORNECED"), f("NMFANTFORN"),  f("NRPEDIDOCOL")};
    }
    ASSERT_GE(ds->findRow(QStringLiteral("IDMARCADO"), {QStringLiteral("N")}), 0)
        << "other orders of the week stay unmarked";

    const QString pdf = dir.filePath(QStringLiteral("inconsistencias-demo.pdf"));
    // Unlike the run before, the update is accepted, so its confirmation comes before the question
    // about generating. The error about a definitive price list comes after the generation and
    // does not stop the inconsistency report from being offered.
    script.yes(QStringLiteral("Deseja atualizar os pedidos de coleta no Mercadum?"))
        .expectInformation(QStringLiteral("Os dados foram atualizados com sucesso."))
        .yes(QStringLiteral("Deseja gerar as cotações de preços conforme os pedidos marcados?"))
        .yes(QStringLiteral("Cotação entra na lista de preços?"))
        .expectError(QStringLiteral(
            "Não foi gerada cotação para um ou mais pedidos de coleta pois estes possuem uma data de "
            "validade para a qual já existe uma lista de preços cujo status é ou já foi \"Definitiva\"."))
        .yes(QStringLiteral("Deseja visualizar relatório contendo as inconsistências?"))
        .modal(QStringLiteral("frmRelInconsistencia"), [](QWidget *w) {
            auto *rel = qobject_cast<TfrmRelInconsistencia *>(w);
            ASSERT_NE(rel, nullptr);
            QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
        });
    salvaPdfDaPrevia(script, pdf, QStringLiteral("Itens sem cotação de preços"));
    QTest::mouseClick(tela->btnGeraCot, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    for (const QString &l : leiloes) // each asked once, before the generation
        EXPECT_EQ(sim.count("pedido " + l.toLatin1()), 1) << l.toStdString();

    QSqlQuery q(store->database().connection());
    // Reads one order's rows as text, with columns joined by a bar and rows by a semicolon, so
    // that a whole table can be compared with one literal. The conditions follow the order of
    // chaves: branch, number, region, supplier. Sorting by the first column keeps the text stable.
    const auto linhas = [this](const QString &sql, const QStringList &chave) {
        return testes::linhas(store->database().connection(),
                              sql + QStringLiteral(" WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND CDREGIAO = ? "
                                                   "AND CDFORNECED = ? ORDER BY 1"),
                              {chave.at(0), chave.at(1), chave.at(2), chave.at(3)})
            .join(QLatin1Char(';'));
    };
    // Every order brought up to date from the marketplace.
    for (const QStringList &c : chaves)
        EXPECT_EQ(linhas(QStringLiteral("SELECT IDSITUENVPEDMCD FROM PEDCOLETA"), c), QStringLiteral("S"));
    // The quoted prices are the marketplace's where it gave one; the rest as the supplier answered.
    const QString cotacoes = QStringLiteral("SELECT CDPRODUTO, VRCOLEPRECO, IDENTRALISPR FROM COLEPRECO");
    // The first order has four quoted items and the second two, its other three being the ones
    // recorded with a reason just below. The same product can differ between them: 100001 is at
    // 11.9 in one and 11.8 in the other.
    EXPECT_EQ(linhas(cotacoes, chaves.at(0)),
              QStringLiteral("100001|11.9|S;100007|7.75|S;100013|3.35|S;100019|21.5|S"));
    EXPECT_EQ(linhas(cotacoes, chaves.at(1)), QStringLiteral("100001|11.8|S;100007|8.2|S"));
    EXPECT_EQ(linhas(QStringLiteral("SELECT CDPRODUTO, IDMOTIVOINCONS FROM INCONSCOTPED"), chaves.at(1)),
              QStringLiteral("100013|P;100019|Q;100097|B"));
    // The last two orders have neither a quotation nor prices, in line with the error about the
    // definitive list. A COUNT returns one row even when nothing matches, so the text compared is
    // "0" and not an empty string.
    for (int i : {2, 3}) {
        EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM COTPEDCOLETA"), chaves.at(i)),
                  QStringLiteral("0"));
        EXPECT_EQ(linhas(QStringLiteral("SELECT COUNT(*) FROM COLEPRECO"), chaves.at(i)),
                  QStringLiteral("0"));
    }
    const auto chaveLista = [&chaves](int i) { return chaves.at(i).mid(0, 4).join(QString()); };
    // Both quoted orders are listed, with a single underscore between their keys, although the
    // first had no item left out. The report leaves it out all the same, as the checks below show.
    EXPECT_EQ(tela->sPedInconsistentes, QStringLiteral("_") + chaveLista(0) + QStringLiteral("_") +
                                            chaveLista(1) + QStringLiteral("_"));

    // The report: the left-out items of DEMO-0002 with their reasons, nothing of DEMO-0001.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = pdfText(pdf);
    QStringList nomes;
    // The first three names must be on the report and the fourth must not: 100001 was quoted in
    // both orders. Keep this order, because the checks below use the positions.
    for (const char *p : {"100013", "100019", "100097", "100001"}) {
        q.prepare(QStringLiteral("SELECT NMPRODUTO FROM PRODUTO WHERE CDPRODUTO = ?"));
        q.addBindValue(QString::fromLatin1(p));
        ASSERT_TRUE(q.exec() && q.next());
        nomes << q.value(0).toString();
    }
    q.finish();
    for (const QString &s :
         {chaves.at(1).at(1), chaves.at(1).at(4), nomes.at(0), nomes.at(1), nomes.at(2),
          QStringLiteral("Item sem preço unitário"), QStringLiteral("Item sem quantidade disponível"),
          QStringLiteral("Produto bloqueado")})
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
    // Position 4 is the supplier's trade name, so this looks for the first order through its
    // supplier.
    EXPECT_FALSE(texto.contains(chaves.at(0).at(4))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(nomes.at(3))) << "a quoted item is not in the report";

    // The list read again: the run's orders unmarked, the marketplace update shown, and the
    // quoted order's current item shows its quotation.
    for (int i = 0; i < leiloes.size(); ++i) {
        // The list was loaded again, so the row is looked up anew by auction instead of reusing
        // the earlier position. A single click makes the order current without marking it, which
        // lets IDMARCADO still be checked as "N".
        const int linha = ds->findRow(QStringLiteral("CDLEILAO"), {leiloes.at(i)});
        ASSERT_GE(linha, 0);
        tela->dbgPadrao->scrollTo(tela->dbgPadrao->model()->index(linha, 0));
        QTest::mouseClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {}, celulaDaRegiao(linha));
        ASSERT_EQ(f("CDLEILAO"), leiloes.at(i));
        EXPECT_EQ(f("IDMARCADO"), QStringLiteral("N"));
        EXPECT_EQ(f("IDSITUENVPEDMCD"), QStringLiteral("S"));
        ASSERT_FALSE(tela->cdsItemPedCol->isEmpty());
        const QString produto = tela->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString();
        q.prepare(
            QStringLiteral("SELECT NRCOLEPRECO FROM COLEPRECO WHERE CDFILIAL = ? AND NRPEDCOLETA = ? AND "
                           "CDPRODUTO = ?"));
        q.addBindValue(chaves.at(i).at(0));
        q.addBindValue(chaves.at(i).at(1));
        q.addBindValue(produto);
        ASSERT_TRUE(q.exec());
        // An order left without a quotation gives an empty string, and the screen's field must
        // then be empty as well. For the second order the result depends on which item is current,
        // since some of its items were quoted and others not.
        const QString numero = q.next() ? q.value(0).toString() : QString(); // none: not quoted
        q.finish();
        EXPECT_EQ(tela->dbtNome->text(), numero)
            << leiloes.at(i).toStdString() << " " << produto.toStdString();
        // Demands a quotation number for the first order, which was quoted. Without it, a field
        // that stayed empty could match an empty result in every pass.
        if (i == 0) {
            EXPECT_FALSE(numero.isEmpty());
        }
    }
}

} // namespace
