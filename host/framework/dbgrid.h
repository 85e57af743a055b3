#pragma once
// The data-aware grid of the screens: a view over a dataset through its DataSource, one row per
// record of the view and no widget per row. It follows the dataset's cursor and moves it when
// the user picks a row.
//
// Columns name a field and carry a title (else the field's display label), a width in pixels
// (else from the field's display width), visibility, read-only, alignment, a title font and, for
// number fields, the format of the text the cell editor starts from.
// Hooks, each run through runHandler (an abort ends it quietly):
//   onDrawColumnCell  after the default drawing of a cell, with the drawn row as the dataset's
//                     active record; it may fill the cell and copy pictures into it;
//   onKeyDown         before the grid handles a key; setting the key to 0 swallows it;
//   onTitleClick      a click on a column title;
//   onDblClick        a double click on a cell.
// While the dataset's controls are disabled the grid neither repaints nor follows the dataset;
// the refresh at enableControls brings it up to date.
#include "data/datasetmodel.h"
#include "framework/framework_export.h"

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>
#include <optional>

namespace sup {

class DBGrid;

struct DBGridColumn
{
    QString fieldName;
    QString title;
    int width = 0; // pixels; 0: from the field's display width
    bool visible = true;
    bool readOnly = false;
    Qt::Alignment alignment; // empty: right for numbers, left otherwise
    std::optional<QFont> titleFont;
    // FormatFloat pattern of a number field's text in the cell editor ("#0.00000"); empty: the
    // field's plain text. An empty value edits as an empty text.
    QString editFormat;
};

struct SUP_FRAMEWORK_EXPORT DrawCellArgs
{
    DBGrid *grid = nullptr;
    QPainter *canvas = nullptr;
    QRect rect;
    int row = -1;    // view row of the dataset
    int column = -1; // grid column
    const DBGridColumn *col = nullptr;
    Field *field = nullptr; // null for a column without a field
    bool selected = false;
    bool focused = false;
    QColor brush; // the colour the default drawing filled the cell with

    // Fills the cell with the brush colour.
    void fillCell() const;
    // Copies a picture at (x, y): as wide as the picture, as high as the cell below y, with the
    // colour transparent.
    void drawTransparent(int x, int y, const QPixmap &picture, const QColor &transparent) const;
    // Writes a text at (x, y) (its top-left), in the grid's font and the text colour of the cell.
    void textOut(int x, int y, const QString &text) const;
    int textWidth(const QString &text) const;
};

// A picture with one colour made transparent (through a mask of that colour).
SUP_FRAMEWORK_EXPORT QPixmap transparentPixmap(const QPixmap &picture, const QColor &transparent);

class SUP_FRAMEWORK_EXPORT DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    ClientDataSet *dataSet() const;

    // --- Columns: after changing columns() directly, call applyColumns().
    DBGridColumn &addColumn(const QString &fieldName, const QString &title = QString(), int width = 0);
    void clearColumns();
    QList<DBGridColumn> &columns() { return m_columns; }
    const DBGridColumn &column(int i) const { return m_columns.at(i); }
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    // The grid column of a field (letter case ignored); -1 when none.
    int columnOf(const QString &fieldName) const;
    void setColumnVisible(int column, bool visible);
    void applyColumns();

    // --- Options
    void setRowSelect(bool on); // whole-row selection
    void setAlwaysShowSelection(bool on);
    void setEditing(bool on); // in-place editing where a column allows it
    bool editing() const { return m_editing; }

    // The selected (current) column and its field.
    int selectedIndex() const;
    void setSelectedIndex(int column);
    Field *selectedField() const;

    std::function<void(DrawCellArgs &)> onDrawColumnCell;
    std::function<void(int &key, Qt::KeyboardModifiers shift)> onKeyDown;
    std::function<void(const DBGridColumn &column, int index)> onTitleClick;
    std::function<void()> onDblClick;

    // A cell editor is open: what is typed in it reaches the dataset only when it commits.
    bool editorOpen() const { return m_editorOpen; }
    void reset() override;

signals:
    // A cell editor opened or closed (after a commit has reached the dataset).
    void editorOpenChanged(bool open);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class DBGridDelegate;
    friend class DBGridModel;
    void followDataSet();
    void drawHook(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    QPointer<DataSource> m_source;
    class DBGridModel *m_model = nullptr;
    QList<DBGridColumn> m_columns;
    bool m_editing = false;
    bool m_editorOpen = false;
    bool m_syncing = false;
    bool m_alwaysShowSelection = true;
    bool m_autoColumns = true;
    int m_userMoves = 0;
    bool m_resetting = false;
};

// The grid column of a field; -1 when the grid does not show it.
SUP_FRAMEWORK_EXPORT int IndiceCol(const DBGrid *grid, const QString &fieldName);

} // namespace sup
