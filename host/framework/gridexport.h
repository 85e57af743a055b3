#pragma once
// Export of a grid to a spreadsheet file: XLSX (libxlsxwriter) or CSV for a pt-BR spreadsheet
// (UTF-8 with BOM, ";" between cells, "," decimals). No widgets: a grid describes itself as an
// ExportTable (columns, header rows) and hands its rows one at a time, so a large grid is never
// copied whole; the XLSX goes through libxlsxwriter's constant-memory mode unless the body has
// merged cells.
#include "core/error.h"
#include "framework/framework_export.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace sup {

enum class ExportFormat { Xlsx, Csv };

// What a column's cells hold in the file.
enum class ExportKind { Text, Number, Date };

struct ExportColumn
{
    QString caption;
    ExportKind kind = ExportKind::Text;
    // Numbers: the spreadsheet's number format ("0.00000", "#,##0.00"); dates: the date format
    // ("dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss").
    QString format;
    double width = 10; // in characters of the spreadsheet's default font
};

struct ExportCell
{
    // Numbers and dates: a double (a date as a day count since 30/12/1899); texts: a QString;
    // null: an empty cell. A text in a number column stays a text.
    QVariant value;
    QString text;   // what the grid shows; the CSV's cell
    QColor fill;    // invalid: no fill
    QString format; // empty: the column's
    bool bold = false;
    int colSpan = 1; // merged with the cells to the right / below (the first cell holds them)
    int rowSpan = 1;
};

struct SUP_FRAMEWORK_EXPORT ExportTable
{
    QString sheetName; // empty: "Planilha1"
    QList<ExportColumn> columns;
    // Rows above the data, frozen; empty: one row of the column captions.
    QList<QList<ExportCell>> header;
    int frozenColumns = 0; // columns at the left kept in place (label columns)
    int rowCount = 0;
    // Fills the cells of a data row (one per column, already sized). Called in row order.
    std::function<void(int row, QList<ExportCell> &cells)> row;
    // Whether data rows hold merged cells (XLSX is then built in memory).
    bool bodySpans = false;

    // The header as written: header, or the captions in bold.
    QList<QList<ExportCell>> headerRows() const;
};

class SUP_FRAMEWORK_EXPORT ExportError : public Error
{
public:
    explicit ExportError(const QString &text) : Error(ErrorKind::Failure, text) {}
};

// Rows between two calls of the progress hook.
inline constexpr int kExportProgressStep = 2000;

// Writes the table to the file; progress(rowsDone, rowCount) runs every kExportProgressStep rows.
// Raises ExportError (with the file left out) when the file cannot be written.
SUP_FRAMEWORK_EXPORT void writeExport(const ExportTable &table, ExportFormat format, const QString &path,
                                      const std::function<void(int, int)> &progress = {});

// The spreadsheet formats of a field's display format (a FormatFloat or FormatDateTime
// pattern): "#0.000" stays, "c" is date and time; empty: "General" for numbers, the short date
// for dates.
SUP_FRAMEWORK_EXPORT QString spreadsheetNumberFormat(const QString &displayFormat);
SUP_FRAMEWORK_EXPORT QString spreadsheetDateFormat(const QString &displayFormat);
// A grid's text of a pt-BR number ("1.234,56000", "-5,72") as a number and the format with as
// many decimals; false when the text is no number.
SUP_FRAMEWORK_EXPORT bool parseShownNumber(const QString &text, double &value, QString &format);
// A column width in characters from a width on screen in pixels.
SUP_FRAMEWORK_EXPORT double spreadsheetWidth(int pixels);

} // namespace sup
