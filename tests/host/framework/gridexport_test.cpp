// The export engine without a window: tables written to XLSX and CSV and read back by Python
// (openpyxl, the csv module).
#include "framework/gridexport.h"
#include "support/planilha.h"

#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using namespace sup;
using sup::test::celula;
using sup::test::leCsv;
using sup::test::leXlsx;
using sup::test::textoCsv;

namespace {

// Builds small ExportTable values, passes them to writeExport in both formats and checks the file
// as Python reads it, so the engine is not judged by its own reader. The engine pulls rows through
// the table's row callback, and the product tests take their expected values from kProdutos by
// index. In the file the header is row 0, so product r is read back as row r + 1. Other tests
// cover merged headers, progress calls, failed writes and the number and date format helpers. The
// locale test changes process-wide state and has to put it back.
struct Produto
{
    const char *nome;
    double preco;
    double quantidade;
    double data; // day count; 0: none
};

// The order matters, since tests address these by index. The second text holds the CSV separator
// and quotes and its date has half a day; the third starts with "=", costs 0 and has no date.
const Produto kProdutos[] = {
    {"ARROZ 5KG", 21.45, 12.5, 46000},
    {"FEIJÃO; CARIOCA \"TIPO 1\"", 1234.56789, 0.125, 46001.5},
    {"=HYPERLINK(\"x\")", 0, 3, 0},
};

// Product, price (5 decimals), quantity (3 decimals), date; the texts as a grid shows them.
ExportTable tabelaProdutos()
{
    ExportTable t;
    // Colons and square brackets are not allowed in a spreadsheet's sheet name, so this one has to
    // be changed on the way out.
    t.sheetName = QStringLiteral("Itens: [pedido]");
    t.columns = {{QStringLiteral("Produto"), ExportKind::Text, {}, 30},
                 {QStringLiteral("Valor Unitário"), ExportKind::Number, QStringLiteral("#,##0.00000"), 12},
                 {QStringLiteral("Quantidade"), ExportKind::Number, QStringLiteral("#0.000"), 9},
                 {QStringLiteral("Data"), ExportKind::Date, QStringLiteral("dd/mm/yyyy"), 10}};
    t.rowCount = int(std::size(kProdutos));
    // The callback indexes cells directly, so it relies on receiving one cell for each column.
    t.row = [](int r, QList<ExportCell> &cells) {
        const Produto &p = kProdutos[r];
        cells[0].value = QString::fromUtf8(p.nome);
        // Value and text are filled separately because the formats differ: the XLSX checks look at
        // the typed value, the CSV checks at the shown text.
        cells[0].text = QString::fromUtf8(p.nome);
        cells[1].value = p.preco;
        cells[1].text = QString::number(p.preco, 'f', 5).replace(QLatin1Char('.'), QLatin1Char(','));
        cells[2].value = p.quantidade;
        cells[2].text = QString::number(p.quantidade, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
        // Without a date the cell is left untouched. The tests expect it empty even though the row
        // before had one, so a cell must not carry over content from an earlier row.
        if (p.data != 0) {
            cells[3].value = p.data;
            // Deliberately not a date: finding "d1" in the CSV proves that the text was taken and
            // the value was not formatted again.
            cells[3].text = QStringLiteral("d%1").arg(r);
        }
        if (r == 1)
            cells[1].fill = QColor(255, 255, 0);
    };
    return t;
}

TEST(GridExport, XlsxHoldsNumbersDatesFormatsAndTheFrozenHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("itens.xlsx"));
    writeExport(tabelaProdutos(), ExportFormat::Xlsx, path);
    const QJsonObject x = leXlsx(path);
    // The colon and the opening bracket each become a space and join the one already between them,
    // giving three; the closing bracket leaves nothing at the end.
    EXPECT_EQ(x.value("sheet").toString(), QStringLiteral("Itens   pedido"));
    // The freeze cell is the first one that scrolls, so A2 holds the header row and no column.
    EXPECT_EQ(x.value("freeze").toString(), QStringLiteral("A2"));
    // One header and three products. This is an assertion because the checks below index into
    // these rows.
    ASSERT_EQ(x.value("rows").toArray().size(), 4);
    // Header: the captions, bold.
    EXPECT_EQ(celula(x, 0, 1).value("v").toString(), QStringLiteral("Valor Unitário"));
    EXPECT_TRUE(celula(x, 0, 1).value("bold").toBool());
    // Texts stay texts, a formula-looking one too.
    EXPECT_EQ(celula(x, 3, 0).value("t").toString(), QStringLiteral("s"));
    EXPECT_EQ(celula(x, 3, 0).value("v").toString(), QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_EQ(celula(x, 2, 0).value("v").toString(), QString::fromUtf8(kProdutos[1].nome));
    // Numbers as numbers with the column's format.
    EXPECT_EQ(celula(x, 2, 1).value("t").toString(), QStringLiteral("n"));
    // The full value has to arrive; the format only decides how it is shown.
    EXPECT_DOUBLE_EQ(celula(x, 2, 1).value("v").toDouble(), 1234.56789);
    EXPECT_EQ(celula(x, 2, 1).value("f").toString(), QStringLiteral("#,##0.00000"));
    EXPECT_EQ(celula(x, 2, 1).value("fill").toString(), QStringLiteral("FFFF00"));
    EXPECT_DOUBLE_EQ(celula(x, 1, 2).value("v").toDouble(), 12.5);
    EXPECT_EQ(celula(x, 1, 2).value("f").toString(), QStringLiteral("#0.000"));
    EXPECT_DOUBLE_EQ(celula(x, 3, 1).value("v").toDouble(), 0);
    // Dates as dates; no date, no value.
    EXPECT_EQ(celula(x, 1, 3).value("t").toString(), QStringLiteral("d"));
    // Day 46000 counted from 1899-12-30 is 9 December 2025. The next product has 46001.5, and its
    // half day becomes 12:00.
    EXPECT_EQ(celula(x, 1, 3).value("v").toString(), QStringLiteral("2025-12-09T00:00:00"));
    EXPECT_EQ(celula(x, 2, 3).value("v").toString(), QStringLiteral("2025-12-10T12:00:00"));
    EXPECT_EQ(celula(x, 1, 3).value("f").toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_TRUE(celula(x, 3, 3).value("v").isNull());
    // Widths from the table (the spreadsheet keeps a little padding).
    EXPECT_NEAR(x.value("widths").toObject().value("A").toDouble(), 30, 1);
    EXPECT_NEAR(x.value("widths").toObject().value("C").toDouble(), 9, 1);
}

TEST(GridExport, CsvIsUtf8WithBomSemicolonsAndTheGridsTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("itens.csv"));
    writeExport(tabelaProdutos(), ExportFormat::Csv, path);
    const QJsonObject c = leCsv(path);
    EXPECT_TRUE(c.value("bom").toBool());
    const QJsonArray rows = c.value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).toArray().size(), 4);
    EXPECT_EQ(textoCsv(c, 0, 1), QStringLiteral("Valor Unitário"));
    // 21.45 shown with five decimals and a decimal comma, exactly as the row callback wrote it.
    EXPECT_EQ(textoCsv(c, 1, 1), QStringLiteral("21,45000"));
    EXPECT_EQ(textoCsv(c, 1, 2), QStringLiteral("12,500"));
    // A text with ";" and quotes survives whole.
    EXPECT_EQ(textoCsv(c, 2, 0), QString::fromUtf8(kProdutos[1].nome));
    EXPECT_EQ(textoCsv(c, 2, 3), QStringLiteral("d1"));
    // A text a spreadsheet would run as a formula is kept a text.
    EXPECT_EQ(textoCsv(c, 3, 0), QStringLiteral("'=HYPERLINK(\"x\")"));
    // The product without a date still has its fourth field, which is empty.
    EXPECT_EQ(textoCsv(c, 3, 3), QString());
    // The raw bytes are read here because the parsed rows no longer tell which line ending was
    // used.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\r\n"));
}

TEST(GridExport, MergedHeaderCellsAndFrozenLabelColumns)
{
    ExportTable t;
    // Four columns without captions or formats; the header comes from t.header instead.
    t.columns = {{}, {}, {}, {}};
    t.frozenColumns = 1;
    ExportCell regiao;
    regiao.value = QStringLiteral("Sul");
    regiao.text = regiao.value.toString();
    // Starting at the second column, a span of 3 covers B, C and D, hence the merged range B1:D1
    // below.
    regiao.colSpan = 3;
    regiao.fill = QColor(240, 240, 240);
    ExportCell canto;
    canto.value = QStringLiteral("Região");
    canto.text = canto.value.toString();
    // The row keeps an entry for each column, so the two covered by the span are given as empty
    // cells.
    t.header = {{canto, regiao, {}, {}}};
    t.rowCount = 2;
    t.row = [](int r, QList<ExportCell> &cells) {
        cells[0].value = QStringLiteral("P%1").arg(r);
        cells[0].text = cells[0].value.toString();
        // Only value and format are set, with no text, so the CSV has to format the number itself:
        // row 1 gives 1.5 and is read back as "1,50".
        cells[2].value = 1.5 * r;
        cells[2].format = QStringLiteral("0.00");
    };
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("a.xlsx"));
    writeExport(t, ExportFormat::Xlsx, xlsx);
    const QJsonObject x = leXlsx(xlsx);
    EXPECT_EQ(x.value("merged").toArray(), QJsonArray({QStringLiteral("B1:D1")}));
    // One header row and one label column are frozen, so the first scrolling cell is B2.
    EXPECT_EQ(x.value("freeze").toString(), QStringLiteral("B2"));
    EXPECT_EQ(celula(x, 0, 1).value("v").toString(), QStringLiteral("Sul"));
    EXPECT_EQ(celula(x, 0, 1).value("fill").toString(), QStringLiteral("F0F0F0"));
    // A number in a text column with a format of its own.
    EXPECT_EQ(celula(x, 2, 2).value("t").toString(), QStringLiteral("n"));
    EXPECT_EQ(celula(x, 2, 2).value("f").toString(), QStringLiteral("0.00"));

    const QString csv = dir.filePath(QStringLiteral("a.csv"));
    writeExport(t, ExportFormat::Csv, csv);
    const QJsonObject c = leCsv(csv);
    // CSV cannot merge cells: the caption stays in the first covered column and the others are
    // written empty, which keeps later columns in place.
    EXPECT_EQ(c.value("rows").toArray().at(0).toArray(),
              QJsonArray({QStringLiteral("Região"), QStringLiteral("Sul"), QString(), QString()}));
    EXPECT_EQ(textoCsv(c, 2, 2), QStringLiteral("1,50"));
}

TEST(GridExport, ProgressRunsBetweenRowsInOrder)
{
    ExportTable t;
    t.columns = {{QStringLiteral("N"), ExportKind::Number, QStringLiteral("0"), 5}};
    // Two full steps and a remainder of 7, so that the end of the table does not fall on a
    // progress step.
    t.rowCount = kExportProgressStep * 2 + 7;
    int expected = 0;
    t.row = [&expected](int r, QList<ExportCell> &cells) {
        // Comparing and counting in one go shows that rows are requested once each and in
        // ascending order.
        EXPECT_EQ(r, expected++);
        cells[0].value = double(r);
    };
    for (ExportFormat f : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        // The row callback holds this counter by reference, so it must restart before the second
        // format.
        expected = 0;
        QList<int> calls;
        QTemporaryDir dir;
        // The name has no extension; the format comes from the argument alone.
        writeExport(t, f, dir.filePath(QStringLiteral("n")), [&calls](int done, int total) {
            EXPECT_EQ(total, kExportProgressStep * 2 + 7);
            calls.append(done);
        });
        // The hook runs after each full step, and the last 7 rows bring no further call. The total
        // it receives counts data rows without the header.
        EXPECT_EQ(calls, QList<int>({kExportProgressStep, kExportProgressStep * 2}));
        EXPECT_EQ(expected, t.rowCount);
    }
}

TEST(GridExport, AFileThatCannotBeWrittenIsToldAndTheOldOneStays)
{
    QTemporaryDir dir;
    for (ExportFormat f : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        // The folder "nao" does not exist, so the file cannot be created in either format.
        const QString missing = dir.filePath(QStringLiteral("nao/existe.x"));
        try {
            writeExport(tabelaProdutos(), f, missing);
            ADD_FAILURE() << "no error";
        } catch (const ExportError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Não foi possível gravar o arquivo"))) << e.what();
        }
        EXPECT_FALSE(QFile::exists(missing));
    }
    // A row that fails halfway leaves the old file as it was.
    const QString old = dir.filePath(QStringLiteral("velho.xlsx"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes are no valid workbook, so any rewriting by the engine would show in the
        // comparison.
        f.write("antigo");
    }
    ExportTable t = tabelaProdutos();
    // The error comes from the row callback, after the export has begun, and must reach the caller
    // as an ExportError.
    t.row = [](int, QList<ExportCell> &) { throw ExportError(QStringLiteral("falhou")); };
    for (ExportFormat f : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        EXPECT_THROW(writeExport(t, f, old), ExportError);
        QFile f2(old);
        ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
        EXPECT_EQ(f2.readAll(), QByteArray("antigo"));
    }
    // Hidden files are listed too, so a temporary file left behind by any of the failed exports
    // above would be found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("velho.xlsx")}));
}

struct ShownNumberCase
{
    // For a text that is no number, value and format are placeholders that the test does not
    // compare.
    const char *text;
    bool number;
    double value;
    const char *format;
};

TEST(GridExport, ShownNumbersAndFieldFormats)
{
    // Dots group thousands and the comma starts the decimals. The format follows what was shown:
    // "51.894,80000" has a group and five decimals, giving "#,##0.00000". "1.23,4" is refused
    // because its group has two digits instead of three.
    const ShownNumberCase cases[] = {
        {"37,58000", true, 37.58, "0.00000"},
        {"-5,72", true, -5.72, "0.00"},
        {"51.894,80000", true, 51894.8, "#,##0.00000"},
        {"1.234.567", true, 1234567, "#,##0"},
        {"42", true, 42, "0"},
        {"-", false, 0, ""},
        {"", false, 0, ""},
        {"1.23,4", false, 0, ""},
        {"12,5 %", false, 0, ""},
        {"ARROZ 5KG", false, 0, ""},
    };
    for (const ShownNumberCase &c : cases) {
        double v = 0;
        QString f;
        EXPECT_EQ(parseShownNumber(QString::fromUtf8(c.text), v, f), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(f, QString::fromLatin1(c.format)) << c.text;
        }
    }
    EXPECT_EQ(spreadsheetNumberFormat(QString()), QStringLiteral("General"));
    EXPECT_EQ(spreadsheetNumberFormat(QStringLiteral("#0.000")), QStringLiteral("#0.000"));
    EXPECT_EQ(spreadsheetDateFormat(QString()), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(spreadsheetDateFormat(QStringLiteral("c")), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Minutes are "nn" in the field format and "mm" in the spreadsheet's.
    EXPECT_EQ(spreadsheetDateFormat(QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("dd/mm/yyyy hh:mm"));
}

// Under a pt-BR numeric locale (as a Brazilian desktop sets it) the file still holds its numbers,
// widths and formats as a spreadsheet reads them; the locale is the caller's again afterwards,
// also in the progress hook.
TEST(GridExport, XlsxUnderAPtBrNumericLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
        GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    ExportTable t = tabelaProdutos();
    // A fractional width, so that a decimal comma slipping into the file would matter here as
    // well.
    t.columns[1].width = 12.75;
    // One row more than a progress step, so that the hook is called and can record the locale it
    // runs under.
    t.rowCount = kExportProgressStep + 1;
    const auto rows = t.row;
    // The table is longer than kProdutos, so the row number wraps around: row 3 shows product 0
    // again. The original callback is copied first because this assignment replaces it.
    t.row = [rows](int r, QList<ExportCell> &cells) { rows(r % int(std::size(kProdutos)), cells); };
    QString decimalNoGancho;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("br.xlsx"));
    writeExport(t, ExportFormat::Xlsx, path, [&decimalNoGancho](int, int) {
        char text[16];
        // snprintf follows LC_NUMERIC, so the decimal sign in this text reveals the locale in
        // force during the hook.
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        decimalNoGancho = QString::fromLatin1(text);
    });
    char after[16];
    std::snprintf(after, sizeof after, "%.1f", 0.5);
    // Restored before the checks, because a failing ASSERT returns at once and would leave the
    // locale changed for the tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(decimalNoGancho, QStringLiteral("0,5"));
    EXPECT_STREQ(after, "0,5");
    const QJsonObject x = leXlsx(path);
    // The header adds one to the kExportProgressStep + 1 data rows.
    ASSERT_EQ(x.value("rows").toArray().size(), kExportProgressStep + 2);
    EXPECT_DOUBLE_EQ(celula(x, 2, 1).value("v").toDouble(), 1234.56789);
    EXPECT_DOUBLE_EQ(celula(x, 1, 2).value("v").toDouble(), 12.5);
    EXPECT_NEAR(x.value("widths").toObject().value("B").toDouble(), 12.75, 1);
}

} // namespace
