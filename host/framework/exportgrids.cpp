/*
 * Turns what a grid or a panel of edits shows into an ExportTable and writes it to an .xlsx or
 * .csv file the user names. Each exportTableOf overload describes the columns at once but leaves
 * the body to the row callback, which writeExport receives with the table. For the two grids that
 * callback reads the live grid or data set, so they must outlive the writing and not change during
 * it. The actions and ExportarGrade all end in ExportarTabela, which runs the dialog, the
 * overwrite question and the writing in that order.
 */
#include "framework/exportgrids.h"

#include "data/clientdataset.h"
#include "framework/consiste.h"
#include "framework/dbgrid.h"
#include "framework/newdecisiongrid.h"
#include "framework/numberedit.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardPaths>

namespace sup {

namespace {

const QString kFiltroXlsx = QStringLiteral("Pasta de trabalho do Excel (*.xlsx)");
// ExportarTabela both lists these filters and compares the selected one with kFiltroCsv, so list
// and comparison must use the same constant.
const QString kFiltroCsv = QStringLiteral("CSV separado por ponto e vírgula (*.csv)");

// Chooses the cell kind and number format from the field's type. A missing field, one with an
// onGetText handler and the types not listed keep the kind ExportColumn starts with, and no
// format.
ExportColumn columnOf(const Field *field, const QString &caption, int pixels)
{
    ExportColumn c;
    c.caption = caption;
    c.width = spreadsheetWidth(pixels);
    if (!field || field->onGetText)
        return c; // a text of the screen's rules
    switch (field->dataType()) {
    case FieldType::Integer:
        c.kind = ExportKind::Number;
        // Without a display format an integer gets "0": whole digits with no thousands separator,
        // so 12345 stays 12345.
        c.format = field->displayFormat().isEmpty() ? QStringLiteral("0") : field->displayFormat();
        break;
    case FieldType::Float:
        c.kind = ExportKind::Number;
        c.format = spreadsheetNumberFormat(field->displayFormat());
        break;
    case FieldType::DateTime:
        c.kind = ExportKind::Date;
        c.format = spreadsheetDateFormat(field->displayFormat());
        break;
    default:
        break;
    }
    return c;
}

// Gives the typed value that goes with the column's kind. A null field returns an invalid QVariant
// before any conversion, so it does not pass for a zero or a date.
QVariant valueOf(const Field &field, ExportKind kind)
{
    if (field.isNull())
        return {};
    switch (kind) {
    case ExportKind::Number:
        return field.asFloat();
    case ExportKind::Date:
        // Dates travel as a number of days, the same form the edit panel's overload stores; the
        // column's date format makes them readable.
        return field.asDateTime().days();
    case ExportKind::Text:
        break;
    }
    return field.displayText();
}

// Prefers the first visible main window, so the animation does not depend on which window holds
// the grid; the grid's own window is the fallback.
QWidget *animationWindow(QWidget *grid)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible())
            return main;
    return grid->window();
}

// Removes blanks at the end only. Leading ones stay, so "  Total  " becomes "  Total" and keeps
// its indentation.
QString textWithoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

QString exportMenuText()
{
    return QStringLiteral("Exportar…");
}

ExportTable exportTableOf(DBGrid *grid)
{
    ExportTable table;
    ClientDataSet *ds = grid->dataSet();
    QAbstractItemModel *model = grid->model();
    // Returns a table without columns, which ExportarTabela takes as nothing to export.
    if (!ds || !ds->active() || !model)
        return table;
    table.sheetName = grid->window()->windowTitle();
    // The columns shown, in the order shown.
    QList<Field *> fields;
    const QHeaderView *header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        // The header is walked by visual position and mapped to the model's column: if column 2
        // was dragged to the front, position 0 gives logical 2 and is exported first.
        const int logical = header->logicalIndex(v);
        if (logical < 0 || logical >= grid->columnCount() || grid->isColumnHidden(logical))
            continue;
        Field *field = ds->findField(grid->column(logical).fieldName);
        // A null field is appended too, so that fields and table.columns keep the same indexes;
        // the row callback uses one index for both.
        fields.append(field);
        table.columns.append(columnOf(field, model->headerData(logical, Qt::Horizontal).toString(),
                                      grid->columnWidth(logical)));
    }
    table.rowCount = ds->recordCount();
    table.row = [ds, fields, columns = table.columns](int row, QList<ExportCell> &cells) {
        // The fields take no row argument: they are read through the row chosen here, so this
        // object must stay in scope until the last cell is filled.
        const ClientDataSet::ActiveRow active(*ds, row);
        for (int c = 0; c < fields.size(); ++c) {
            if (!fields.at(c))
                continue;
            cells[c].value = valueOf(*fields.at(c), columns.at(c).kind);
            cells[c].text = fields.at(c)->displayText();
        }
    };
    return table;
}

// Copies the decision grid as laid out. Label columns and rows have negative coordinates: with two
// fixed columns, c runs -2, -1 for the labels and then 0, 1 and on for the figures.
ExportTable exportTableOf(TNewDecisionGrid *grid)
{
    ExportTable table;
    cube::DecisionSource *source = grid->source();
    if (!source || !source->active())
        return table;
    table.sheetName = grid->window()->windowTitle();
    const int fixedCols = grid->fixedCols();
    const int fixedRows = grid->fixedRows();
    const int dataCols = grid->columnCount();
    for (int c = -fixedCols; c < dataCols; ++c) {
        ExportColumn col;
        // Adding fixedCols turns the negative coordinate into a label index: with two label
        // columns, -2 asks for the width of label 0.
        col.width =
            spreadsheetWidth(c < 0 ? grid->labelColumnWidth(fixedCols + c) : grid->defaultColumnWidth());
        table.columns.append(col);
    }
    table.frozenColumns = fixedCols;
    // The row callback merges every label column but the innermost, so body spans can occur only
    // with at least two label columns.
    table.bodySpans = fixedCols > 1;
    // One spreadsheet cell of a grid cell: a number when the grid shows one, its colour as fill.
    const auto cellOf = [grid](int col, int row) {
        // Everything is taken from the drawn cell, so text, colour and bold match the screen.
        const DecisionDrawCell drawn = grid->drawnCell(col, row);
        ExportCell cell;
        cell.text = textWithoutTrailingBlanks(drawn.text);
        cell.fill = drawn.color;
        cell.bold = drawn.font.bold();
        double number = 0;
        QString format;
        // Body cells (figures and the previous-price labels); header labels stay texts.
        if (row >= 0 && parseShownNumber(cell.text, number, format)) {
            cell.value = number;
            cell.format = format;
        } else if (!cell.text.isEmpty()) {
            // Header labels and body texts that are no number go here. An empty text leaves the
            // value unset, while fill and bold are still exported.
            cell.value = cell.text;
        }
        return cell;
    };
    for (int r = -fixedRows; r < 0; ++r) {
        // Header rows count up from -fixedRows: with two of them, r = -2 is level 0, the
        // outermost.
        const int level = fixedRows + r;
        QList<ExportCell> line;
        for (int c = -fixedCols; c < dataCols; ++c) {
            ExportCell cell = cellOf(c, r);
            // Only the first column of a merged label carries the span. If columns 3, 4 and 5 all
            // report 3 as their start, end stops at 5 and colSpan is 3. The other two are still
            // appended, so the line keeps one cell per column.
            if (c >= 0 && source->columnSpanStart(level, c) == c) {
                int end = c;
                while (end + 1 < dataCols && source->columnSpanStart(level, end + 1) == c)
                    ++end;
                cell.colSpan = end - c + 1;
            }
            line.append(cell);
        }
        table.header.append(line);
    }
    table.rowCount = grid->rowCount();
    table.row = [grid, source, cellOf, fixedCols, dataCols](int row, QList<ExportCell> &cells) {
        for (int c = -fixedCols; c < dataCols; ++c) {
            ExportCell cell = cellOf(c, row);
            const int level = fixedCols + c;
            // The innermost label level is left unmerged: with three label columns, levels 0 and 1
            // can span and level 2 cannot. A label starting at row 4 and running to row 6 gets
            // rowSpan 3 on row 4 only.
            if (c < 0 && level < fixedCols - 1 && source->rowSpanStart(level, row) == row) {
                int end = row;
                while (end + 1 < grid->rowCount() && source->rowSpanStart(level, end + 1) == row)
                    ++end;
                cell.rowSpan = end - row + 1;
            }
            // Shifts the grid coordinate to a list index, -fixedCols becoming 0; cells must
            // already hold one entry per column.
            cells[fixedCols + c] = cell;
        }
    };
    return table;
}

// Searches direct children only, so an action belonging to a grid nested inside the widget is not
// returned. Gives null for a null grid or one without the action.
QAction *exportActionOf(QWidget *grid)
{
    return grid ? grid->findChild<QAction *>(QStringLiteral("actExportar"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

namespace {

QAction *exportAction(QWidget *owner, Qt::ShortcutContext context)
{
    auto *action = new QAction(exportMenuText(), owner);
    action->setObjectName(QStringLiteral("actExportar"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action->setShortcutContext(context);
    owner->addAction(action);
    // With this policy the widget's own action list is its context menu, so adding the action to
    // the owner also puts it there.
    owner->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

} // namespace

QAction *installExportAction(QWidget *grid)
{
    // The shortcut works only while the grid itself has the focus, so several grids in one window
    // can share Ctrl+E without the key becoming ambiguous.
    QAction *action = exportAction(grid, Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, grid, [grid] { ExportarGrade(grid); });
    return action;
}

QAction *installExportAction(QWidget *panel, std::function<ExportTable()> table)
{
    QAction *action = exportAction(panel, Qt::WidgetWithChildrenShortcut);
    // The table is built at each trigger, so it holds what the panel shows at that moment. The
    // panel is the connection's context, which ends the connection when the panel is destroyed.
    QObject::connect(action, &QAction::triggered, panel,
                     [panel, table = std::move(table)] { ExportarTabela(panel, table()); });
    return action;
}

// Reads the edits immediately and copies the cells into the callback, so later changes to the
// edits do not reach the table.
ExportTable exportTableOf(const QList<ExportEdit> &edits)
{
    ExportTable table;
    QList<ExportCell> row;
    for (const ExportEdit &e : edits) {
        ExportColumn column;
        column.caption = e.caption;
        column.kind = e.kind;
        // Takes the wider of the edit and its caption plus 8 pixels: an edit of 60 under a caption
        // of 90 gives 98.
        column.width = spreadsheetWidth(
            std::max(e.edit->width(), e.edit->fontMetrics().horizontalAdvance(e.caption) + 8));
        ExportCell cell;
        cell.text = e.edit->text();
        if (auto *number = qobject_cast<TNumberEdit *>(e.edit)) {
            column.kind = ExportKind::Number;
            // The number edit overrides the kind asked for by the caller. Two decimals give
            // "#,##0.00", none gives "#,##0".
            column.format = number->decimals() > 0
                                ? QStringLiteral("#,##0.") + QString(number->decimals(), QLatin1Char('0'))
                                : QStringLiteral("#,##0");
            // A blank edit must stay an empty cell, so its number is not asked for.
            if (!cell.text.trimmed().isEmpty())
                cell.value = number->GetNumber();
        } else if (e.kind == ExportKind::Number) {
            double value = 0;
            if (parseShownNumber(cell.text, value, column.format))
                cell.value = value;
        } else if (e.kind == ExportKind::Date) {
            column.format = spreadsheetDateFormat(QString());
            const QDate date = QDate::fromString(cell.text.trimmed(), QStringLiteral("dd/MM/yyyy"));
            // A text that is no valid date leaves the value unset; the cell keeps the text as
            // typed.
            if (date.isValid())
                cell.value = DateTime::fromQDate(date).days();
        } else if (!cell.text.isEmpty()) {
            cell.value = cell.text;
        }
        table.columns.append(column);
        row.append(cell);
    }
    table.rowCount = 1;
    table.row = [row](int, QList<ExportCell> &cells) { cells = row; };
    return table;
}

QWidget *gradeParaExportar(QWidget *screen)
{
    const auto isGrid = [](QWidget *w) {
        return qobject_cast<DBGrid *>(w) || qobject_cast<TNewDecisionGrid *>(w);
    };
    // Climbs from the focus widget because the focus may lie in a child of the grid, such as a
    // cell editor.
    for (QWidget *w = screen->focusWidget(); w && w != screen; w = w->parentWidget())
        if (isGrid(w))
            return w;
    for (QWidget *w : screen->findChildren<QWidget *>())
        if (isGrid(w) && w->isVisible())
            return w;
    return nullptr;
}

// A widget of neither class leaves the table empty, and ExportarTabela then reports it and returns
// false.
bool ExportarGrade(QWidget *grid)
{
    ExportTable table;
    if (auto *g = qobject_cast<DBGrid *>(grid))
        table = exportTableOf(g);
    else if (auto *d = qobject_cast<TNewDecisionGrid *>(grid))
        table = exportTableOf(d);
    return ExportarTabela(grid, table);
}

bool ExportarTabela(QWidget *parent, const ExportTable &table)
{
    if (table.columns.isEmpty()) {
        MensErro(QStringLiteral("A grade não tem dados para exportar."), false);
        return false;
    }

    QFileDialog dlg(parent->window(), QStringLiteral("Exportar"),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                    kFiltroXlsx + QStringLiteral(";;") + kFiltroCsv);
    dlg.setObjectName(QStringLiteral("dlgExportar"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    // The overwrite question is asked below, through the prompt service.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &filter) {
        // A name typed without an extension follows the chosen filter: "vendas" becomes
        // "vendas.csv" under the CSV filter.
        dlg.setDefaultSuffix(filter == kFiltroCsv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    });
    // QFileDialog makes done() protected; through the QDialog reference it can be called.
    QDialog &box = dlg;
    // The first callback runs the dialog; the second lets the prompt service close it with a
    // result, and does nothing once the dialog is gone from the screen.
    const int result = Prompts::modal(
        &dlg, [&] { return box.exec() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel; },
        [&](int r) {
            if (box.isVisible())
                box.done(r == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
        });
    if (result != ModalResult::Ok || dlg.selectedFiles().isEmpty())
        return false;
    const QString path = dlg.selectedFiles().constFirst();
    if (QFileInfo::exists(path) &&
        !Prompts::confirm(QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?")
                              .arg(QFileInfo(path).fileName())))
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A known extension wins over the filter: "a.csv" is written as CSV even under the Excel
    // filter. With another extension, such as "a.txt", the filter decides.
    const ExportFormat format = suffix == QLatin1String("csv") || (suffix != QLatin1String("xlsx") &&
                                                                   dlg.selectedNameFilter() == kFiltroCsv)
                                    ? ExportFormat::Csv
                                    : ExportFormat::Xlsx;
    try {
        // Declared inside the try block, so the guard is destroyed before the catch shows its
        // error box.
        ShowAviGuard avi(animationWindow(parent), kAviEnviando, QStringLiteral("Exportando a grade..."));
        // Lets pending paints through before the first row is written; user input stays queued.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The window keeps painting and the animation moving; the user's input waits.
        writeExport(table, format, path,
                    [](int, int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const ExportError &e) {
        MensErro(e.text(), false);
        return false;
    }
    return true;
}

} // namespace sup
