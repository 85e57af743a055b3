// The report engine without a window: definitions, layout into pages (compared with a golden text
// of items and positions), the PDF it writes (read back with pdftotext) and the stored definitions.
#include "core/format.h"
#include "data/clientdataset.h"
#include "data/field.h"
#include "report/reportdefinition.h"
#include "report/reportlayout.h"
#include "report/reportrender.h"
#include "report/reportstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace sup;

// googletest finds this overload through the argument's type, so it has to stand in the global
// namespace where QString lives, outside the anonymous one below. Failed comparisons, also of the
// elements of a QStringList, then show readable text in quotes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Resolves a path against the source folder that the build passes in as SUP_TEST_SOURCE_DIR, which
// must be a string literal because QStringLiteral wraps it. An absolute argument would come back
// unchanged.
QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(SUP_TEST_SOURCE_DIR)).filePath(relative);
}

// Uses EXPECT because ASSERT needs a function that returns void. A file that cannot be opened
// marks the test as failed and yields empty bytes, and the caller runs on with those.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Several tests edit this text by exact replacement before parsing it, so its spelling and blanks
// matter as well as its meaning.
const QString kFixture = QStringLiteral("tests/platform/report/data/pedidos.json");

// Orders of three regions; the middle one is long enough to cross a page.
struct Fixture
{
    // orders holds the rows of the detail band; head is the one-row data set that the definition
    // reaches under the name CAB.
    ClientDataSet orders, head;
    // Summed up while the rows are written, so the tests compare the engine's totals with figures
    // it did not compute: 4076.00, 51760.00 and 4688.25, together 60524.25.
    double regionTotals[3] = {0, 0, 0};
    // Together 47 rows, numbered 1001 to 1047. The page counts and the region lists expected below
    // depend on these three lengths.
    int regionRows[3] = {4, 40, 3};
    const char *regions[3] = {"Nordeste", "Sudeste", "Sul"};

    Fixture()
    {
        orders.addField("NRPEDIDO", FieldType::Integer);
        orders.addField("NMFANTFORN", FieldType::String, 40);
        orders.addField("DTVALIDADE", FieldType::DateTime);
        orders.addField("VRTOTAL", FieldType::Float);
        orders.addField("NMREGIAO", FieldType::String, 30);
        orders.createDataSet();
        // Runs on across the regions instead of restarting, so order numbers are unique and values
        // keep rising: Sudeste starts at n = 4 with order 1005.
        int n = 0;
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < regionRows[r]; ++i, ++n) {
                orders.append();
                orders.fieldByName("NRPEDIDO").setValue(Variant(qint64(1001 + n)));
                orders.fieldByName("NMFANTFORN")
                    .setValue(QStringLiteral("Fornecedor %1 Alimentos").arg(n % 7 + 1));
                // The remainder keeps the day between 1 and 28, always a valid March date; the row
                // with n = 28 is back on 1 March.
                orders.fieldByName("DTVALIDADE").setValue(DateTime::fromDate(2024, 3, 1 + n % 28));
                // Each value is a multiple of 0.25, which a double holds exactly, so the sums
                // carry no rounding error whatever the order of adding. The first row gives
                // 1000.25, the last (n = 46) 1575.25.
                const double v = 1000 + n * 12.5 + 0.25;
                orders.fieldByName("VRTOTAL").setValue(v);
                orders.fieldByName("NMREGIAO").setValue(QString::fromLatin1(regions[r]));
                orders.post();
                regionTotals[r] += v;
            }
        head.addField("NMFILIAL", FieldType::String, 40);
        head.createDataSet();
        head.append();
        head.fieldByName("NMFILIAL").setValue(QStringLiteral("Central de Compras Recife"));
        head.post();
    }

    // The result points into this fixture instead of copying its data sets, so the Fixture must
    // live until the layout is done.
    ReportInput input() const
    {
        ReportInput in;
        in.data = &orders;
        // The key has to match the name of the query in the definition; its markers may write it
        // in lower case, as in cab.NMFILIAL.
        in.lookups.insert("CAB", &head);
        in.params.setValue("P_DTINI", DateTime::fromDate(2024, 3, 1));
        in.params.setValue("P_DTFIN", DateTime::fromDate(2024, 3, 31));
        in.vars.insert("OPERADOR", "MARIA");
        // A fixed moment of issue, because it is printed in the page header; the current time
        // would make the golden text differ on each run.
        in.issued = DateTime::fromDateAndTime(QDate(2024, 4, 2), QTime(14, 5));
        return in;
    }
};

} // namespace

// check() returns its findings as a list and does not throw, so one table can hold both valid and
// faulty definitions. Each faulty case is a small definition broken in one respect.
TEST(ReportDefinition, ProblemsAreListedWithTheirPlace)
{
    struct Case
    {
        const char *name;
        const char *json;
        const char *problem; // empty: valid
    };
    // The limits follow from the page, here 210 mm wide with margins of 10 mm: an item at x 150
    // with width 41 ends at 191, one past the usable 190. In the same way y 2 plus height 4 gives
    // 6 in a band of 5.
    const Case cases[] = {
        {"valid",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5,"items":[)"
         R"({"type":"field","x":0,"y":0,"width":20,"height":5,"field":"A"}]}}})",
         ""},
        {"not JSON", R"({"title":)", "JSON inválido"},
        {"no detail", R"({"title":"T","data":{"dataset":"d"},"bands":{}})", "falta a banda \"detail\""},
        {"no data", R"({"title":"T","bands":{"detail":{"height":5}}})", "data: informe \"dataset\""},
        {"unknown item",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5,"items":[)"
         R"({"type":"chart","x":0,"y":0,"width":5,"height":5}]}}})",
         "bands.detail.items[0]: tipo de item desconhecido \"chart\""},
        {"beyond the width",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5,"items":[)"
         R"({"type":"text","x":150,"y":0,"width":41,"height":5,"text":"x"}]}}})",
         "bands.detail.items[0]: passa da largura útil da página (190 mm)"},
        {"below the band",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5,"items":[)"
         R"({"type":"text","x":0,"y":2,"width":10,"height":4,"text":"x"}]}}})",
         "passa da altura da banda (5 mm)"},
        {"bad aggregate",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5,"items":[)"
         R"({"type":"field","x":0,"y":0,"width":9,"height":5,"field":"A","aggregate":"avg"}]}}})",
         "\"aggregate\" deve ser \"sum\" ou \"count\""},
        {"unknown band",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":5},"rodape":{}}})",
         "banda desconhecida \"rodape\""},
        {"unknown page size",
         R"({"title":"T","page":{"size":"B9"},"data":{"dataset":"d"},)"
         R"("bands":{"detail":{"height":5}}})",
         "tamanho de página desconhecido \"B9\""},
        {"band taller than the page",
         R"({"title":"T","data":{"dataset":"d"},"bands":{"detail":{"height":300}}})",
         "bands.detail: mais alta que o espaço da página"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList problems = ReportDefinition::check(c.json);
        // A valid definition must give no finding at all, so the list itself is checked and the
        // search for a text is skipped.
        if (!*c.problem) {
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
            continue;
        }
        ASSERT_FALSE(problems.isEmpty());
        // Looks for a part of the joined findings, so a case still passes when the same fault
        // leads to further messages.
        EXPECT_TRUE(problems.join('\n').contains(QString::fromUtf8(c.problem)))
            << problems.join('\n').toStdString();
    }
}

TEST(ReportDefinition, ReadsPageOrientationAndDataOfTheFixture)
{
    const ReportDefinition d = ReportDefinition::fromJson(readAll(sourcePath(kFixture)));
    EXPECT_EQ(d.title, QStringLiteral("Pedidos de coleta por região"));
    // Sizes are in millimetres; the tolerance lets a page size converted from another unit differ
    // by a fraction.
    EXPECT_NEAR(d.pageSize.width(), 210, 0.5);
    EXPECT_NEAR(d.pageSize.height(), 297, 0.5);
    EXPECT_EQ(d.dataset, "cdsPedidos");
    ASSERT_EQ(d.queries.size(), 1);
    EXPECT_EQ(d.queries.at(0).name, "CAB");
    EXPECT_EQ(d.parameters, QStringList({"P_DTINI", "P_DTFIN"}));
    ASSERT_EQ(d.groups.size(), 1);
    EXPECT_EQ(d.groups.at(0).field, "NMREGIAO");
    // Landscape swaps the sides of A4, and the usable width follows the swapped page: 297 less two
    // margins of 10 gives 277.
    const ReportDefinition landscape = ReportDefinition::fromJson(
        R"({"title":"T","page":{"size":"A4","orientation":"landscape"},"data":{"dataset":"d"},"bands":{"detail":{"height":5}}})");
    EXPECT_NEAR(landscape.pageSize.width(), 297, 0.5);
    EXPECT_NEAR(landscape.printableWidth(), 277, 0.5);
}

// Guards the whole layout at once: any change of a text or position shows up here, while the tests
// below say which rule was broken.
TEST(ReportLayout, MatchesTheGoldenTextOfItsPages)
{
    Fixture fx;
    const LaidOutReport out =
        layoutReport(ReportDefinition::fromJson(readAll(sourcePath(kFixture))), fx.input());
    const QString goldenPath = sourcePath(QStringLiteral("tests/platform/report/data/pedidos.golden.txt"));
    // With this variable set, to whatever value, the current output replaces the golden file and
    // the comparison below then passes by itself. The change to the file must therefore be read
    // before it is kept.
    if (qEnvironmentVariableIsSet("SUP_UPDATE_GOLDEN")) {
        // The file object lives in this block so that it is flushed and closed before the
        // comparison reads the same path.
        QFile f(goldenPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.goldenText().toUtf8());
    }
    EXPECT_EQ(out.goldenText(), QString::fromUtf8(readAll(goldenPath)));
}

// Recognises bands by where their items stand and how they look, because a laid out page is a flat
// list of items without band names.
TEST(ReportLayout, PagesKeepHeaderAndFooterAndBandsNeverOverlapTheFooter)
{
    Fixture fx;
    const ReportDefinition d = ReportDefinition::fromJson(readAll(sourcePath(kFixture)));
    const LaidOutReport out = layoutReport(d, fx.input());
    ASSERT_EQ(out.pages.size(), 2);
    // Page height less the bottom margin of 10 and the footer's 8, that is 279 mm from the top
    // edge.
    const double footerTop = 297 - 10 - 8;
    int details = 0;
    QStringList totals;
    for (int p = 0; p < out.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto &items = out.pages.at(p).items;
        ASSERT_FALSE(items.isEmpty());
        // Relies on the order of placement: the page header's items come first in the list and the
        // footer's last.
        EXPECT_EQ(items.first().text, "Central de Compras Recife");
        EXPECT_EQ(items.last().text, QStringLiteral("Página %1 de 2").arg(p + 1));
        for (const PlacedItem &it : items) {
            // The small tolerance absorbs rounding in the added heights, here and in the check of
            // the bottom edge below.
            if (it.rect.top() >= footerTop - 1e-6)
                continue; // the page footer
            EXPECT_LE(it.rect.bottom(), footerTop + 1e-6) << it.text.toStdString();
            // An order number is the field at x 11 whose text starts with "10", true of 1001 to
            // 1047. Moving that column in the fixture makes this count drop to zero.
            if (it.kind == ReportItem::Kind::Field && it.rect.x() == 11 && it.text.startsWith("10"))
                ++details;
            // Bold type tells the sums from the plain row values. They are gathered in page order,
            // so the three regions come before the grand total.
            if (it.kind == ReportItem::Kind::Field && it.rect.x() == 170 && it.font.bold)
                totals << it.text;
        }
    }
    // 4 + 40 + 3 rows: a row lost or placed twice at the page break would change the count.
    EXPECT_EQ(details, 47);
    // The footers sum their own region; the summary sums all.
    const QStringList expected{
        FormatFloat("#,##0.00", fx.regionTotals[0]), FormatFloat("#,##0.00", fx.regionTotals[1]),
        FormatFloat("#,##0.00", fx.regionTotals[2]),
        FormatFloat("#,##0.00", fx.regionTotals[0] + fx.regionTotals[1] + fx.regionTotals[2])};
    EXPECT_EQ(totals, expected);
}

// The Sudeste region crosses from page 1 to page 2: with repeatHeader its header opens page 2 again,
// right under the page header and before the region's next row, with the region's values; without
// it page 2 starts with the row. Every row is still placed once.
TEST(ReportLayout, RepeatedHeadersOpenTheGroupsContinuationPage)
{
    // Runs the same data with and without the option, so the second pass differs from the first by
    // the edited key alone.
    for (const bool repete : {false, true}) {
        SCOPED_TRACE(repete);
        Fixture fx;
        QByteArray json = readAll(sourcePath(kFixture));
        // The searched text must match the fixture to the blank. If it did not, replace would
        // change nothing and the list expected for page 2 would fail.
        if (repete)
            json.replace(R"("field": "NMREGIAO",)", R"("field": "NMREGIAO", "repeatHeader": true,)");
        const LaidOutReport out = layoutReport(ReportDefinition::fromJson(json), fx.input());
        ASSERT_EQ(out.pages.size(), 2);
        QStringList regioes[2];
        int detalhes = 0;
        // -1 stands for "not met yet"; only the first region header and the first row of page 2
        // are recorded.
        double primeiraRegiao = -1, primeiroDetalhe = -1;
        for (int p = 0; p < 2; ++p)
            for (const PlacedItem &it : out.pages.at(p).items) {
                if (it.text.startsWith(QStringLiteral("Região: "))) {
                    regioes[p] << it.text;
                    if (p == 1 && primeiraRegiao < 0)
                        primeiraRegiao = it.rect.top();
                }
                // Same mark of a detail row as in the test above: the order number at x 11.
                if (it.kind == ReportItem::Kind::Field && it.rect.x() == 11 && it.text.startsWith("10")) {
                    ++detalhes;
                    if (p == 1 && primeiroDetalhe < 0)
                        primeiroDetalhe = it.rect.top();
                }
            }
        EXPECT_EQ(detalhes, 47);
        EXPECT_EQ(regioes[0], QStringList({"Região: Nordeste", "Região: Sudeste"}));
        if (repete) {
            EXPECT_EQ(regioes[1], QStringList({"Região: Sudeste", "Região: Sul"}));
            // Tops grow downwards, so the smaller one is the higher on the page: the repeated
            // header stands above the continued row.
            EXPECT_LT(primeiraRegiao, primeiroDetalhe);
        } else {
            EXPECT_EQ(regioes[1], QStringList({"Região: Sul"}));
        }
    }
}

// Two independent changes share one layout: the page break before groups and an overlong supplier
// name in the first row.
TEST(ReportLayout, GroupsOnANewPageAndLongTextsAreCutToTheirWidth)
{
    Fixture fx;
    QByteArray json = readAll(sourcePath(kFixture));
    json.replace(R"("field": "NMREGIAO",)", R"("field": "NMREGIAO", "newPage": true,)");
    fx.orders.first();
    fx.orders.edit();
    // Forty letters just fit the field's declared size of 40, so the data set is not what shortens
    // the text; W is wide enough to overflow the column.
    fx.orders.fieldByName("NMFANTFORN").setValue(QString(40, QLatin1Char('W')));
    fx.orders.post();
    const LaidOutReport out = layoutReport(ReportDefinition::fromJson(json), fx.input());
    // Each region on a page of its own (without the break, Nordeste and Sudeste share page 1).
    ASSERT_EQ(out.pages.size(), 3);
    QStringList firstRegionOfPage;
    // Takes the first region header of each page. Exactly three pages with these regions also
    // shows that the first group leaves no blank page before it.
    for (const ReportPage &p : out.pages) {
        QString region;
        for (const PlacedItem &it : p.items)
            if (region.isEmpty() && it.text.startsWith(QStringLiteral("Região: ")))
                region = it.text;
        firstRegionOfPage << region;
    }
    EXPECT_EQ(firstRegionOfPage, QStringList({"Região: Nordeste", "Região: Sudeste", "Região: Sul"}));
    const auto &first = out.pages.at(0).items;
    const auto cut = std::find_if(first.begin(), first.end(),
                                  [](const PlacedItem &it) { return it.text.startsWith("WWW"); });
    ASSERT_NE(cut, first.end());
    // U+2026 is the ellipsis that marks a cut text. It counts as one character, so the letters
    // left are fewer still.
    EXPECT_TRUE(cut->text.endsWith(QChar(0x2026))) << cut->text.toStdString();
    EXPECT_LT(cut->text.size(), 40);
}

// A store that keeps dates as text hands them over as text: a date pattern formats them as it
// formats dates; a text that is no ISO date, and a number pattern, leave the text as it is.
TEST(ReportLayout, DatePatternsFormatTextsThatHoldDates)
{
    // Each row gives the stored text, the pattern and the expected result. "2026-13-40" has the
    // shape of a date but names no real day, so it stays; nn stands for minutes, as mm is taken by
    // the month.
    const struct
    {
        const char *valor, *formato, *texto;
    } casos[] = {
        {"2026-10-30 08:00:00", "dd/mm/yyyy", "30/10/2026"},
        {"2026-11-09", "dd/mm/yyyy", "09/11/2026"},
        {"2026-10-30 08:05:00", "dd/mm/yyyy hh:nn", "30/10/2026 08:05"},
        {"2026-10-30T08:05:00.000", "dd/mm/yy", "30/10/26"},
        {"Lote 2026-11", "dd/mm/yyyy", "Lote 2026-11"},
        {"2026-13-40", "dd/mm/yyyy", "2026-13-40"},
        {"2026-11-09", "#,##0.00", "2026-11-09"},
        {"2026-11-09", "", "2026-11-09"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor + std::string(" ") + c.formato);
        // A new data set for each case, with a String field, so that the text and not the field
        // type has to reveal the date.
        ClientDataSet ds;
        ds.addField("DTTEXTO", FieldType::String, 30);
        ds.createDataSet();
        ds.append();
        ds.fieldByName("DTTEXTO").setValue(QString::fromUtf8(c.valor));
        ds.post();
        // The pattern is pasted into the JSON unescaped, so a new case must not contain quotes or
        // backslashes.
        const QByteArray json =
            QByteArray(
                R"({"title": "Datas", "data": {"dataset": "cds"}, "bands": {"detail": {"height": 5, "items": [)"
                R"({"type": "field", "x": 0, "y": 0, "width": 60, "height": 5, "field": "DTTEXTO", "format": ")") +
            c.formato + R"("}]}}})";
        // No lookups, parameters or variables are set: the definition has no marker that would
        // need them.
        ReportInput in;
        in.data = &ds;
        const LaidOutReport out = layoutReport(ReportDefinition::fromJson(json), in);
        ASSERT_EQ(out.pages.size(), 1);
        QStringList textos;
        for (const PlacedItem &it : out.pages.at(0).items)
            if (it.kind == ReportItem::Kind::Field)
                textos << it.text;
        EXPECT_EQ(textos, QStringList{QString::fromUtf8(c.texto)});
    }
}

// A wrapped field breaks at blanks into the lines its height holds, in a column as narrow as a
// supplier's in the comparison reports (21.5 mm, 6 points: two lines in 5.5 mm); only what the
// last line cannot hold is cut. Without wrap the same text is cut on one line.
TEST(ReportLayout, WrappedFieldsUseTheLinesTheirHeightHolds)
{
    // Width decides, not the number of characters: "Distribuidora Faixa" fits with 19, while
    // "Alimentos Campo V…" is already cut at 18. At 3 mm the height holds a single line, so wrap
    // then gives the same result as no wrap.
    const struct
    {
        const char *nome;
        bool wrap;
        double altura;
        const char *texto;
    } casos[] = {
        {"Alimentos Campo Verde", true, 5.5, "Alimentos Campo\nVerde"},
        {"Distribuidora Faixa Azul", true, 5.5, "Distribuidora Faixa\nAzul"},
        {"Curta", true, 5.5, "Curta"},
        {"Alimentos Campo Verde", false, 5.5, "Alimentos Campo V…"},
        {"Alimentos Campo Verde", true, 3, "Alimentos Campo V…"},
        {"Distribuidora de Alimentos Campo Verde do Norte", true, 5.5,
         "Distribuidora de\nAlimentos Campo V…"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.nome) + (c.wrap ? " wrap " : " ") + std::to_string(c.altura));
        ClientDataSet ds;
        ds.addField("NMFANTFORN", FieldType::String, 60);
        ds.createDataSet();
        ds.append();
        ds.fieldByName("NMFANTFORN").setValue(QString::fromUtf8(c.nome));
        ds.post();
        // The band is 6 mm high to hold both heights tried here. QByteArray::number writes a
        // decimal point in any locale, as JSON needs, and the wrap key is left out when false,
        // which tests its default too.
        const QByteArray json =
            QByteArray(
                R"({"title": "Nomes", "data": {"dataset": "cds"}, "bands": {"detail": {"height": 6, "items": [)"
                R"({"type": "field", "x": 0, "y": 0, "width": 21.5, "font": {"size": 6}, "field": "NMFANTFORN", "height": )") +
            QByteArray::number(c.altura) + (c.wrap ? R"(, "wrap": true)" : "") + "}]}}}";
        ReportInput in;
        in.data = &ds;
        const LaidOutReport out = layoutReport(ReportDefinition::fromJson(json), in);
        ASSERT_EQ(out.pages.size(), 1);
        // A wrapped text stays one placed item whose lines are parted by line feeds; it does not
        // become one item per line.
        ASSERT_EQ(out.pages.at(0).items.size(), 1);
        EXPECT_EQ(out.pages.at(0).items.at(0).text, QString::fromUtf8(c.texto));
    }
}

// Each case spoils one name in the sound fixture and expects the full message. The query's name is
// reported in upper case although the marker writes it in lower case.
TEST(ReportLayout, UnknownFieldsAndMarkersStopWithTheirName)
{
    Fixture fx;
    const struct
    {
        const char *from, *to, *message;
    } cases[] = {
        {R"("field": "NRPEDIDO"})", R"("field": "NRPEDID"})",
         "Campo \"NRPEDID\" não existe nos dados do relatório."},
        {"{var:OPERADOR}", "{usuario}", "Marcador desconhecido \"{usuario}\"."},
        {"cab.NMFILIAL", "filial.NMFILIAL", "Consulta \"FILIAL\" não existe no relatório."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        QByteArray json = readAll(sourcePath(kFixture));
        // Without this check a changed fixture would leave the JSON untouched, and the case would
        // end in a puzzling "no error".
        ASSERT_TRUE(json.contains(c.from));
        json.replace(c.from, c.to);
        // Parsing and layout both stand inside the try, so the test does not fix which of the two
        // steps reports the name.
        try {
            layoutReport(ReportDefinition::fromJson(json), fx.input());
            ADD_FAILURE() << "no error";
        } catch (const ReportError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
}

TEST(ReportRender, ThePdfHoldsHeaderColumnsAndValues)
{
    // The tool is looked up on the PATH, and its absence skips the test instead of failing it.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; scripts/bootstrap installs it";
    Fixture fx;
    const LaidOutReport out =
        layoutReport(ReportDefinition::fromJson(readAll(sourcePath(kFixture))), fx.input());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("pedidos.pdf");
    writeReportPdf(out, pdf);
    QProcess p;
    // -layout keeps columns side by side as on the page, and the final "-" sends the text to
    // standard output, where it is read below.
    p.start("pdftotext", {"-layout", pdf, "-"});
    // Also false when the program could not be started, so the exit code is read only after a real
    // run.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed; skipping empty parts drops the piece after the
    // last one, which would otherwise count as a third page.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    // The row values belong to the first order (n = 0): number 1001, supplier 1, 1 March and
    // 1000.25 in Brazilian notation.
    for (const QString &expected :
         {QStringLiteral("Central de Compras Recife"), QStringLiteral("Emissão: 02/04/2024 14:05"),
          QStringLiteral("Pedidos de coleta por região"),
          QStringLiteral("Validade de 01/03/2024 a 31/03/2024"), QStringLiteral("Pedido"),
          QStringLiteral("Fornecedor"), QStringLiteral("Valor (R$)"), QStringLiteral("Região: Nordeste"),
          QStringLiteral("1001"), QStringLiteral("Fornecedor 1 Alimentos"), QStringLiteral("1.000,25"),
          QStringLiteral("01/03/2024"), QStringLiteral("Página 1 de 2"), QStringLiteral("Operador: MARIA")})
        EXPECT_TRUE(pages.at(0).contains(expected)) << expected.toStdString();
    const QString total =
        FormatFloat("#,##0.00", fx.regionTotals[0] + fx.regionTotals[1] + fx.regionTotals[2]);
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Total geral"))) << pages.at(1).toStdString();
    EXPECT_TRUE(pages.at(1).contains(total)) << total.toStdString();
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Página 2 de 2")));
    // The grand total belongs to the summary after the last row and must not show on a page before
    // it.
    EXPECT_FALSE(pages.at(0).contains(QStringLiteral("Total geral")));
}

TEST(ReportRender, AnImagePageShowsInkWhereItemsAre)
{
    Fixture fx;
    const LaidOutReport out =
        layoutReport(ReportDefinition::fromJson(readAll(sourcePath(kFixture))), fx.input());
    const QImage page = renderReportPage(out, 0, 50);
    // 210 mm at 50 dots per inch are 413.4 pixels, rounded up to 414 so that no part of the page
    // is lost.
    EXPECT_EQ(page.width(), qCeil(210 * 50 / 25.4));
    // The grey column-title box (18 mm under the top margin) is filled; the margin is white.
    const double k = 50 / 25.4;
    // Samples a point 3 mm inside the box, 31 mm from the top edge, which is pixel 196, 61.
    EXPECT_EQ(page.pixelColor(int(100 * k), int((10 + 18 + 3) * k)).name(), QStringLiteral("#e6e6e6"));
    EXPECT_EQ(page.pixelColor(int(5 * k), int(5 * k)), QColor(Qt::white));
    // The report has no page with index 5: rendering it yields a blank sheet, white at the very
    // point that is grey on page 0.
    EXPECT_EQ(renderReportPage(out, 5, 50).pixelColor(int(100 * k), int(31 * k)), QColor(Qt::white));
}

// One sequence on a single store: each step builds on the files the earlier ones left, so the
// order of the blocks matters.
TEST(ReportStore, ListsShippedThenUserFilesAndNeverWritesTheShippedFolder)
{
    QTemporaryDir dir;
    const ReportStore store(dir.filePath("shipped"), dir.filePath("user"));
    // Only the shipped folder is made here; the user's folder is left for the store to create when
    // it first saves.
    QDir().mkpath(store.shippedFolder("LIB037"));
    const QByteArray fixture = readAll(sourcePath(kFixture));
    // ASSERT leaves only this lambda, not the test, so after a failed write the steps below still
    // run.
    auto write = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Written out of order on purpose of the check below: the list follows the file names 0-, 1-,
    // 2- and neither the time of writing nor the titles.
    write(store.shippedFolder("LIB037") + "/1-fornecedores.json",
          ReportStore::withTitle(fixture, "Fornecedores"));
    write(store.shippedFolder("LIB037") + "/0-pedidos.json", ReportStore::withTitle(fixture, "Pedidos"));
    write(store.shippedFolder("LIB037") + "/2-quebrado.json", "{ não é JSON");
    // Reads the list afresh at each call and marks the user's own reports with a star.
    auto titles = [&] {
        QStringList t;
        for (const StoredReport &r : store.reports("LIB037"))
            t << r.title + (r.user ? "*" : "");
        return t;
    };
    // A file that cannot be parsed is still listed, under its file name without the extension, and
    // does not hide the others.
    EXPECT_EQ(titles(), QStringList({"Pedidos", "Fornecedores", "2-quebrado"}));
    EXPECT_TRUE(store.reports("SUP036").isEmpty());

    // A copy goes to the user's folder under a file name made of the title only.
    const QString copy = store.saveCopy("LIB037", fixture, "  ../../Cópia: pedidos/região  ");
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(store.userFolder("LIB037")).absoluteFilePath());
    EXPECT_EQ(QFileInfo(copy).fileName(), "copia-pedidos-regiao.json");
    EXPECT_EQ(titles(),
              QStringList({"Pedidos", "Fornecedores", "2-quebrado", "../../Cópia: pedidos/região*"}));
    EXPECT_EQ(ReportDefinition::fromJson(readAll(copy)).title, "../../Cópia: pedidos/região");
    try {
        // A title counts as taken even when a shipped report holds it.
        store.saveCopy("LIB037", fixture, "Fornecedores");
        ADD_FAILURE() << "a taken title was saved";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Já existe um relatório com o título \"Fornecedores\"."));
    }

    // Editing a shipped report writes the user's file of its name, which takes its place.
    const StoredReport shipped = store.find("LIB037", "Fornecedores");
    ASSERT_FALSE(shipped.user);
    // Keeps the bytes from before the edit, to show that saving leaves the shipped file as it was.
    const QByteArray before = readAll(shipped.path);
    store.saveEdited("LIB037", shipped, ReportStore::withTitle(fixture, "Fornecedores por preço"));
    EXPECT_EQ(readAll(shipped.path), before);
    // The edited report keeps the second place in the list, and the shipped one it replaces is no
    // longer shown beside it.
    EXPECT_EQ(titles(), QStringList({"Pedidos", "Fornecedores por preço*", "2-quebrado",
                                     "../../Cópia: pedidos/região*"}));
    // An invalid definition is refused, and the look-up that follows still finds the shipped file:
    // the failed save put no user file in its place.
    EXPECT_THROW(store.saveEdited("LIB037", store.find("LIB037", "Pedidos"), "{}"), ReportError);
    EXPECT_EQ(store.find("LIB037", "Pedidos").path, store.shippedFolder("LIB037") + "/0-pedidos.json");
}
