#pragma once
// The export of the grids on screen ("Exportar…", Ctrl+E): the table of a DBGrid (its shown
// columns in their order, captions, widths and the fields' formats) and of a TNewDecisionGrid
// (as laid out: label rows and columns, merged labels, the cells' texts and colours), the save
// dialog through the prompt service (dlgExportar) and the writing under the progress animation,
// with the window repainting between rows.
#include "framework/framework_export.h"
#include "framework/gridexport.h"

#include <QList>
#include <functional>

class QAction;
class QLineEdit;
class QWidget;

namespace sup {

class DBGrid;
class TNewDecisionGrid;

SUP_FRAMEWORK_EXPORT ExportTable exportTableOf(DBGrid *grid);
SUP_FRAMEWORK_EXPORT ExportTable exportTableOf(TNewDecisionGrid *grid);

// A panel of captioned edits as one row: the captions as the header, a TNumberEdit's figure as a
// number with its decimals, a date edit's text (dd/mm/yyyy) as a date, other texts as texts;
// an empty edit gives an empty cell.
struct ExportEdit
{
    QString caption;
    QLineEdit *edit = nullptr;
    ExportKind kind = ExportKind::Text; // Date for an edit showing a date; numbers follow the edit
};
SUP_FRAMEWORK_EXPORT ExportTable exportTableOf(const QList<ExportEdit> &edits);

// The export action of a grid (its objectName "actExportar"), in its context menu, with Ctrl+E
// while the grid has the focus. Every DBGrid and TNewDecisionGrid has one.
SUP_FRAMEWORK_EXPORT QAction *installExportAction(QWidget *grid);
// The same for a panel whose table the screen builds: Ctrl+E while the panel or one of its
// controls has the focus.
SUP_FRAMEWORK_EXPORT QAction *installExportAction(QWidget *panel, std::function<ExportTable()> table);
SUP_FRAMEWORK_EXPORT QAction *exportActionOf(QWidget *grid);

// Asks for the file and exports the grid (a DBGrid or a TNewDecisionGrid); false when the user
// cancels or the file could not be written (told in an error box).
SUP_FRAMEWORK_EXPORT bool ExportarGrade(QWidget *grid);
// Asks for the file and writes the table (the dialog over parent's window).
SUP_FRAMEWORK_EXPORT bool ExportarTabela(QWidget *parent, const ExportTable &table);
// The grid of a screen to export: the focused one, else the one that had the focus last, else
// the first one shown.
SUP_FRAMEWORK_EXPORT QWidget *gradeParaExportar(QWidget *screen);

SUP_FRAMEWORK_EXPORT QString exportMenuText(); // "Exportar…"

} // namespace sup
