/*
 * Writes a described table to disk, either as an XLSX workbook or as CSV text. Both writers draw
 * their rows from eachRow, which sends the header rows first and then asks the table for one data
 * row at a time; kindOf settles for both whether a cell counts as text, number or date. Each
 * writer fills a temporary file and puts it in the target's place as its last step, so an
 * exception on the way leaves an older target untouched. Write failures reach the caller as
 * ExportError.
 */
#include "framework/gridexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <xlsxwriter.h>

namespace sup {

namespace {

constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;
constexpr int kXlsxMaxText = 32767;

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), why);
}

bool isNumber(const QVariant &v)
{
    return v.isValid() && !v.isNull() && v.typeId() != QMetaType::QString;
}

// A cell's value kind in the file: its own when it holds a text in a number column.
ExportKind kindOf(const ExportColumn &column, const ExportCell &cell)
{
    // An empty cell in a number or date column also comes out as Text, so writeRow tests for null
    // before it looks at the kind.
    if (column.kind != ExportKind::Text && !isNumber(cell.value))
        return ExportKind::Text;
    if (column.kind == ExportKind::Text && isNumber(cell.value))
        return ExportKind::Number;
    return column.kind;
}

// Cells covered by a span of another cell, as (row << 16 | column) keys of header rows.
QSet<qint64> coveredCells(const QList<QList<ExportCell>> &rows, int firstRow)
{
    // The column takes the low 16 bits, enough for the 16384 columns of a sheet. A cell at row 0,
    // column 2 spanning two rows and two columns adds (0,3), (1,2) and (1,3), keys 3, 65538 and
    // 65539; its own key stays out, since it still has to be written.
    QSet<qint64> covered;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const ExportCell &cell = rows.at(r).at(c);
            for (int i = 0; i < std::max(1, cell.rowSpan); ++i)
                for (int j = 0; j < std::max(1, cell.colSpan); ++j)
                    if (i || j)
                        covered.insert((qint64(firstRow + r + i) << 16) | (c + j));
        }
    return covered;
}

// Hands every row to put in order, the file's row number first: the header rows with the cells
// their spans cover, then the data rows (covering nothing), the progress hook between them.
void eachRow(const ExportTable &table, const QList<QList<ExportCell>> &header,
             const std::function<void(int, int)> &progress,
             const std::function<void(int, const QList<ExportCell> &, const QSet<qint64> &)> &put)
{
    const QSet<qint64> covered = coveredCells(header, 0);
    for (int r = 0; r < header.size(); ++r)
        put(r, header.at(r), covered);
    QList<ExportCell> cells(table.columns.size());
    const QSet<qint64> none;
    for (int r = 0; r < table.rowCount; ++r) {
        // One list serves all data rows, so it is reset before each call; otherwise a fill, span
        // or value the callback leaves unset would carry over from the row above.
        std::fill(cells.begin(), cells.end(), ExportCell());
        table.row(r, cells);
        put(int(header.size()) + r, cells, none);
        // With 4500 rows the hook runs after 2000 and 4000; the end of the table gets no call of
        // its own.
        if (progress && (r + 1) % kExportProgressStep == 0)
            progress(r + 1, table.rowCount);
    }
}

// libxlsxwriter writes its numbers with the C library's printf, which follows LC_NUMERIC: under a
// pt-BR locale it would write "0,7" into the file's XML. While one lives, this thread formats
// numbers in the C locale; other threads keep theirs.
class CNumbers
{
public:
    // newlocale takes over the duplicate it gets as its base, so m_c is the one handle to free. If
    // it fails, m_c is null and the thread's locale is left alone.
    CNumbers()
        : m_c(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE))),
          m_previous(m_c ? uselocale(m_c) : nullptr)
    {
    }
    ~CNumbers()
    {
        // The thread must leave m_c before it is freed, as freeing a locale still in use is
        // undefined.
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

    // The caller's own code (a progress hook running the window's events) in the thread's locale.
    void outside(const std::function<void()> &run) const
    {
        if (m_c)
            uselocale(m_previous);
        run();
        if (m_c)
            uselocale(m_c);
    }

private:
    locale_t m_c;
    locale_t m_previous;
};

// Takes its own guard because uselocale works per thread, and closeAside calls this on a thread
// that fill's guard does not reach. workbook_close also frees the book, so the pointer is dead
// afterwards.
lxw_error closeWorkbook(lxw_workbook *book)
{
    const CNumbers c;
    return workbook_close(book);
}

// Zipping a large sheet at the close takes a while: with a caller that wants its events to run
// (a progress hook), the close runs on a thread of its own while this thread's events run, the
// user's input excepted, as between rows.
lxw_error closeAside(lxw_workbook *book)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return closeWorkbook(book);
    lxw_error err = LXW_NO_ERROR;
    QEventLoop loop;
    const std::unique_ptr<QThread> closer(QThread::create([&err, book] { err = closeWorkbook(book); }));
    // The queued quit matters when the close ends before exec starts: it waits in this thread's
    // queue and ends the loop then, where a direct quit would be lost.
    QObject::connect(closer.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    closer->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted just before the thread ends, so the thread is joined before err is read
    // and closer destroyed.
    closer->wait();
    return err;
}

// Makes one file and is then spent, because the cached formats belong to its workbook and go when
// that is closed. It keeps a reference to the table, which must outlive it.
class XlsxWriter
{
public:
    XlsxWriter(const ExportTable &table, const QString &path) : m_table(table), m_path(path) {}
    ~XlsxWriter() = default;
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    void write(const std::function<void(int, int)> &progress)
    {
        const QList<QList<ExportCell>> header = m_table.headerRows();
        const int columns = int(m_table.columns.size());
        if (header.size() + qint64(m_table.rowCount) > kXlsxMaxRows || columns > kXlsxMaxColumns)
            throw ExportError(
                QStringLiteral("A grade é grande demais para uma planilha XLSX (%1 linhas no máximo).")
                    .arg(kXlsxMaxRows));
        // Constant-memory mode cannot go back to a row it has left, while a merge reaching down
        // writes into later rows at once. One header cell two rows high is thus enough to keep the
        // whole sheet in memory.
        bool verticalSpans = m_table.bodySpans;
        for (const auto &row : header)
            for (const ExportCell &cell : row)
                verticalSpans = verticalSpans || cell.rowSpan > 1;

        // A temporary file beside the target: a failed export leaves the old file as it was.
        QTemporaryFile temp(QFileInfo(m_path).absolutePath() + QStringLiteral("/.exportXXXXXX.xlsx"));
        if (!temp.open())
            throw ExportError(cannotWrite(m_path, temp.errorString()));
        // Opening created the file under a unique name; the library reopens it by that name, and
        // temp still deletes it if an exception ends the export.
        temp.close();
        const QByteArray tempName = QFile::encodeName(temp.fileName());
        lxw_workbook_options options{};
        options.constant_memory = verticalSpans ? LXW_FALSE : LXW_TRUE;
        m_book = workbook_new_opt(tempName.constData(), &options);
        if (!m_book)
            throw ExportError(cannotWrite(m_path, QStringLiteral("a planilha não pôde ser criada")));
        try {
            fill(header, progress);
        } catch (...) {
            // Closing writes the temporary file, which goes away with temp.
            closeWorkbook(m_book);
            m_book = nullptr;
            throw;
        }
        lxw_workbook *book = m_book;
        m_book = nullptr;
        const lxw_error err = progress ? closeAside(book) : closeWorkbook(book);
        if (err != LXW_NO_ERROR)
            throw ExportError(cannotWrite(m_path, QString::fromUtf8(lxw_strerror(err))));
        // Replaces an old file in one step.
        if (std::rename(tempName.constData(), QFile::encodeName(m_path).constData()) != 0)
            throw ExportError(cannotWrite(m_path, QStringLiteral("o arquivo não pôde ser substituído")));
        temp.setAutoRemove(false);
    }

private:
    void fill(const QList<QList<ExportCell>> &header, const std::function<void(int, int)> &progress)
    {
        const CNumbers c;
        std::function<void(int, int)> hook;
        if (progress)
            hook = [&c, &progress](int done, int total) { c.outside([&] { progress(done, total); }); };
        const int columns = int(m_table.columns.size());
        const QByteArray sheet = sheetName().toUtf8();
        m_sheet = workbook_add_worksheet(m_book, sheet.constData());
        if (!m_sheet)
            throw ExportError(cannotWrite(m_path, QStringLiteral("a planilha não pôde ser criada")));

        for (int c = 0; c < columns; ++c)
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), m_table.columns.at(c).width, nullptr);
        worksheet_freeze_panes(m_sheet, lxw_row_t(header.size()), lxw_col_t(m_table.frozenColumns));

        // Set before any row is written, because both the callback below and writeRow tell header
        // from data by it.
        m_headerCount = int(header.size());
        // Header spans are known in advance, body spans are not: writeRow adds them to
        // m_bodyCovered as it meets them. That suffices because a span reaches only right and
        // down, to cells still to come, and the set is passed by reference, so a cell also sees
        // spans added earlier in its own row.
        eachRow(m_table, header, hook,
                [&](int r, const QList<ExportCell> &cells, const QSet<qint64> &covered) {
                    writeRow(r, cells, r < m_headerCount || !m_table.bodySpans ? covered : m_bodyCovered);
                });
    }

    QString sheetName() const
    {
        // Excel allows at most 31 characters and none of those in the pattern. "Vendas 01/02"
        // becomes "Vendas 01 02", and a name made of forbidden characters alone falls back to the
        // default.
        QString name = m_table.sheetName;
        static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
        name.replace(forbidden, QStringLiteral(" "));
        name = name.trimmed().left(31);
        return name.isEmpty() ? QStringLiteral("Planilha1") : name;
    }

    // Returns one shared format per look, so a large sheet does not gain a format per cell. The
    // key joins the parts, as in "0.00|#ffff00|b"; with all of them empty it is "||", and null
    // selects the default format.
    lxw_format *format(const QString &numberFormat, const QColor &fill, bool bold)
    {
        const QString key = QStringLiteral("%1|%2|%3")
                                .arg(numberFormat, fill.isValid() ? fill.name() : QString(),
                                     bold ? QStringLiteral("b") : QString());
        if (key == QLatin1String("||"))
            return nullptr;
        auto it = m_formats.constFind(key);
        if (it != m_formats.cend())
            return it.value();
        lxw_format *f = workbook_add_format(m_book);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (fill.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxw_color_t(fill.rgb() & 0xFFFFFF));
        }
        if (bold)
            format_set_bold(f);
        m_formats.insert(key, f);
        return f;
    }

    // Throwing from here lets write close the half-filled book and drop the temporary file.
    void check(lxw_error err)
    {
        if (err != LXW_NO_ERROR)
            throw ExportError(cannotWrite(m_path, QString::fromUtf8(lxw_strerror(err))));
    }

    void writeRow(int r, const QList<ExportCell> &cells, const QSet<qint64> &covered)
    {
        for (int c = 0; c < cells.size() && c < m_table.columns.size(); ++c) {
            // Content the table supplies under a span is dropped, since the merge has already
            // written these cells.
            if (covered.contains((qint64(r) << 16) | c))
                continue;
            const ExportCell &cell = cells.at(c);
            const ExportColumn &column = m_table.columns.at(c);
            const ExportKind kind = kindOf(column, cell);
            const QString numberFormat =
                kind == ExportKind::Text ? QString() : (cell.format.isEmpty() ? column.format : cell.format);
            lxw_format *f = format(numberFormat, cell.fill, cell.bold);
            const auto row = lxw_row_t(r);
            const auto col = lxw_col_t(c);
            // A merged cell is written as text even for a number, and null falls back to the shown
            // text. The last row is inclusive: row 5 with a span of 3 ends at 7.
            if (cell.colSpan > 1 || cell.rowSpan > 1) {
                const QString text = cell.value.isNull() ? cell.text : cell.value.toString();
                check(worksheet_merge_range(m_sheet, row, col, lxw_row_t(r + std::max(1, cell.rowSpan) - 1),
                                            lxw_col_t(c + std::max(1, cell.colSpan) - 1),
                                            text.left(kXlsxMaxText).toUtf8().constData(), f));
                if (m_table.bodySpans && r >= m_headerCount)
                    for (int i = 0; i < cell.rowSpan; ++i)
                        for (int j = 0; j < cell.colSpan; ++j)
                            if (i || j)
                                m_bodyCovered.insert((qint64(r + i) << 16) | (c + j));
                continue;
            }
            // A date of 0 is left empty, like null. The blank is written only with a format, to
            // keep the fill of an empty cell.
            if (cell.value.isNull() || !cell.value.isValid() ||
                (kind == ExportKind::Date && cell.value.toDouble() == 0)) {
                if (f)
                    check(worksheet_write_blank(m_sheet, row, col, f));
                continue;
            }
            // A date goes in as its day count, and the number format makes it appear as a date.
            // Texts are cut before the conversion to UTF-8, so the limit does not count bytes.
            if (kind == ExportKind::Text)
                check(worksheet_write_string(
                    m_sheet, row, col, cell.value.toString().left(kXlsxMaxText).toUtf8().constData(), f));
            else
                check(worksheet_write_number(m_sheet, row, col, cell.value.toDouble(), f));
        }
    }

    const ExportTable &m_table;
    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats;
    QSet<qint64> m_bodyCovered;
    int m_headerCount = 0;
};

// The CSV text of a number without a text of its own: the format's decimals, "," between.
QString csvNumber(double value, const QString &format)
{
    const int point = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        while (point + 1 + decimals < format.size() && format.at(point + 1 + decimals) == QLatin1Char('0'))
            ++decimals;
    // Only zeros straight after the point count as decimals, so 1234.5 under "#,##0.00" becomes
    // "1234,50", without thousands marks. A format with no point does not round to whole numbers:
    // 2.5 under "0" stays "2,5".
    QString text = point >= 0 ? QString::number(value, 'f', decimals) : QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString csvCell(const ExportColumn &column, const ExportCell &cell)
{
    // The text shown in the grid wins, and the value is used only where there is none. A date must
    // bring its text, as its day count is not written.
    QString text = cell.text;
    const ExportKind kind = kindOf(column, cell);
    if (text.isEmpty() && isNumber(cell.value) && kind == ExportKind::Number)
        text = csvNumber(cell.value.toDouble(), cell.format.isEmpty() ? column.format : cell.format);
    else if (text.isEmpty() && cell.value.typeId() == QMetaType::QString)
        text = cell.value.toString();
    // A text that a spreadsheet would run as a formula is kept a text.
    if (kind == ExportKind::Text && text.size() > 1 && QStringView(u"=+-@").contains(text.front())) {
        // A negative number such as "-5,72" passes unchanged, while "-abc" becomes "'-abc". A lone
        // "-" is too short to get here.
        double ignored = 0;
        QString fmt;
        if (!parseShownNumber(text, ignored, fmt))
            text.prepend(QLatin1Char('\''));
    }
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // Quotes are doubled before the outer pair is added, or that pair would be doubled as
        // well: a;"b" becomes "a;""b""".
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

void writeCsv(const ExportTable &table, const QString &path, const std::function<void(int, int)> &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(cannotWrite(path, file.errorString()));
    file.write("\xEF\xBB\xBF");
    const QList<QList<ExportCell>> header = table.headerRows();
    const int columns = int(table.columns.size());
    QString line;
    const auto put = [&](int r, const QList<ExportCell> &cells, const QSet<qint64> &skip) {
        line.clear();
        for (int c = 0; c < columns; ++c) {
            if (c)
                line += QLatin1Char(';');
            // A covered or absent cell still gets its separator, so later columns keep their
            // place: a caption A over two columns followed by B gives "A;;B". Spans in data rows
            // are not looked at here.
            if (c < cells.size() && !skip.contains((qint64(r) << 16) | c))
                line += csvCell(table.columns.at(c), cells.at(c));
        }
        line += QLatin1String("\r\n");
        file.write(line.toUtf8());
    };
    eachRow(table, header, progress, put);
    // QSaveFile remembers a failed write, so this one test also covers the writes above.
    if (!file.commit())
        throw ExportError(cannotWrite(path, file.errorString()));
}

} // namespace

QList<QList<ExportCell>> ExportTable::headerRows() const
{
    if (!header.isEmpty())
        return header;
    QList<ExportCell> captions;
    captions.reserve(columns.size());
    for (const ExportColumn &c : columns) {
        ExportCell cell;
        cell.value = c.caption;
        cell.text = c.caption;
        cell.bold = true;
        captions.append(cell);
    }
    return {captions};
}

void writeExport(const ExportTable &table, ExportFormat format, const QString &path,
                 const std::function<void(int, int)> &progress)
{
    // eachRow calls row without testing it, so a table without one is accepted only when it has no
    // data rows.
    if (!table.row && table.rowCount > 0)
        throw ExportError(cannotWrite(path, QStringLiteral("a grade não tem dados")));
    if (format == ExportFormat::Csv) {
        writeCsv(table, path, progress);
        return;
    }
    XlsxWriter writer(table, path);
    writer.write(progress);
}

QString spreadsheetNumberFormat(const QString &displayFormat)
{
    return displayFormat.isEmpty() ? QStringLiteral("General") : displayFormat;
}

QString spreadsheetDateFormat(const QString &displayFormat)
{
    if (displayFormat.isEmpty())
        return QStringLiteral("dd/mm/yyyy");
    if (displayFormat == QLatin1String("c"))
        return QStringLiteral("dd/mm/yyyy hh:mm:ss");
    // A spreadsheet reads mm after hours as minutes, so "dd/mm/yyyy hh:nn" can become "dd/mm/yyyy
    // hh:mm" and keep its meaning.
    QString f = displayFormat;
    f.replace(QLatin1String("nn"), QLatin1String("mm")); // minutes
    return f;
}

bool parseShownNumber(const QString &text, double &value, QString &format)
{
    // Points are accepted only as thousands marks before full groups of three, so "1.234" is 1234
    // and "12.34" is refused.
    static const QRegularExpression shown(QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d+))?$"));
    const QRegularExpressionMatch m = shown.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QString digits = m.captured(2);
    const bool thousands = digits.contains(QLatin1Char('.'));
    digits.remove(QLatin1Char('.'));
    const QString decimals = m.captured(3);
    bool ok = false;
    value = (m.captured(1) + digits + (decimals.isEmpty() ? QString() : QLatin1Char('.') + decimals))
                .toDouble(&ok);
    if (!ok)
        return false;
    format = (thousands ? QStringLiteral("#,##0") : QStringLiteral("0")) +
             (decimals.isEmpty() ? QString() : QLatin1Char('.') + QString(decimals.size(), QLatin1Char('0')));
    return true;
}

double spreadsheetWidth(int pixels)
{
    // 100 pixels give 95 / 7 = 13.57; 12 pixels or less give the minimum of 1.
    return std::max(1.0, std::round((pixels - 5) / 7.0 * 100) / 100);
}

} // namespace sup
