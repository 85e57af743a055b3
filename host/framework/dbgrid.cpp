/*
 * Joins a table view to a dataset in both directions. Dataset signals reach the view through
 * applyColumns and followDataSet, which set the columns and move the current cell under m_syncing;
 * key and mouse presses raise m_userMoves, and only then does currentChanged move the dataset's
 * cursor. Those two members keep one direction from setting off the other. The model supplies
 * titles, alignment and editing from m_columns, the delegate calls the drawing hook after each
 * cell, and screen callbacks run through runHandler so that an abort stays inside it.
 */
#include "framework/dbgrid.h"

#include "core/format.h"
#include "framework/exportgrids.h"
#include "framework/handlers.h"

#include <QBitmap>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace sup {

QPixmap transparentPixmap(const QPixmap &picture, const QColor &transparent)
{
    QPixmap p = picture;
    // MaskInColor makes the pixels of the given colour the transparent ones. The mask is set on
    // the copy, so the caller's picture stays as it was.
    p.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    return p;
}

void DrawCellArgs::fillCell() const
{
    canvas->fillRect(rect, brush);
}

void DrawCellArgs::drawTransparent(int x, int y, const QPixmap &picture, const QColor &transparent) const
{
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a cell with bottom
    // 37 and y 22, 37 - 22 + 1 leaves 16 rows, so a picture 24 high is cut to 16.
    const int h = qMin(picture.height(), rect.bottom() - y + 1);
    if (h <= 0)
        return;
    canvas->save();
    // Intersecting keeps any clip already on the painter, so drawing stays inside both the cell
    // and the area being repainted.
    canvas->setClipRect(rect, Qt::IntersectClip);
    canvas->drawPixmap(QPoint(x, y), transparentPixmap(picture, transparent),
                       QRect(0, 0, picture.width(), h));
    canvas->restore();
}

void DrawCellArgs::textOut(int x, int y, const QString &text) const
{
    const QFontMetrics fm(canvas->font());
    canvas->save();
    canvas->setClipRect(rect, Qt::IntersectClip);
    canvas->setPen(selected ? grid->palette().color(QPalette::HighlightedText)
                            : grid->palette().color(QPalette::Text));
    // drawText takes the baseline, while y is the top of the text; the ascent is the distance
    // between them.
    canvas->drawText(QPoint(x, y + fm.ascent()), text);
    canvas->restore();
}

int DrawCellArgs::textWidth(const QString &text) const
{
    return QFontMetrics(canvas->font()).horizontalAdvance(text);
}

// The dataset model with the grid's titles, fonts, alignments and in-place editing.
class DBGridModel : public DatasetModel
{
public:
    DBGridModel(DataSource *source, DBGrid *grid) : DatasetModel(source, grid), m_grid(grid) {}

    const DBGridColumn *col(int c) const
    {
        // Null for a section with no entry in m_columns, so callers must test it. The pointer goes
        // into the list itself and must not be kept across a change of columns.
        return c >= 0 && c < m_grid->m_columns.size() ? &m_grid->m_columns.at(c) : nullptr;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal) {
            const DBGridColumn *c = col(section);
            if (c && role == Qt::FontRole && c->titleFont)
                return *c->titleFont;
            if (c && role == Qt::DisplayRole && !c->title.isEmpty())
                return c->title;
            // A title the column is too narrow for shows whole as the title's tooltip.
            if (role == Qt::ToolTipRole) {
                const QHeaderView *h = m_grid->horizontalHeader();
                // The header is asked for a size only when it already has this section. A title
                // that fits gives an empty value, so no tooltip appears.
                if (section < h->count() && h->sectionSize(section) < h->sectionSizeHint(section))
                    return headerData(section, o, Qt::DisplayRole)
                        .toString()
                        .replace(QLatin1Char('\n'), QLatin1Char(' '));
                return {};
            }
        }
        return DatasetModel::headerData(section, o, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The column's own alignment comes first, then right for Float and Integer fields, then
        // left. The vertical centring is added here, so a column needs to name only the horizontal
        // part.
        if (role == Qt::TextAlignmentRole) {
            const DBGridColumn *c = col(index.column());
            if (c && c->alignment)
                return QVariant::fromValue(c->alignment | Qt::AlignVCenter);
            const Field *f = fieldAt(index.column());
            if (f && (f->dataType() == FieldType::Float || f->dataType() == FieldType::Integer))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (role == Qt::EditRole) {
            const DBGridColumn *c = col(index.column());
            const Field *f = fieldAt(index.column());
            ClientDataSet *ds = dataSet();
            if (c && !c->editFormat.isEmpty() && f && ds &&
                (f->dataType() == FieldType::Float || f->dataType() == FieldType::Integer)) {
                // The field reads from the active record, so this row is made active while the
                // value is taken; the scope must live until the return.
                const ClientDataSet::ActiveRow scope(*ds, index.row());
                return f->isNull() ? QString() : FormatFloat(c->editFormat, f->asFloat());
            }
        }
        return DatasetModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The base model's editable flag is dropped and given back only when the grid is in
        // editing mode and both the column and the field allow it. setData asks flags() again, so
        // the same rule guards the write.
        Qt::ItemFlags fl = DatasetModel::flags(index) & ~Qt::ItemIsEditable;
        const DBGridColumn *c = col(index.column());
        const Field *f = fieldAt(index.column());
        if (m_grid->m_editing && c && !c->readOnly && f && !f->readOnly() && !f->calculated())
            fl |= Qt::ItemIsEditable;
        return fl;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        ClientDataSet *ds = dataSet();
        Field *f = fieldAt(index.column());
        if (!ds || !f)
            return false;
        // Commits one cell as a whole record change: go to the row, open the edit, write, post.
        // The order matters, as the field writes to the current record. The result of runHandler
        // becomes the answer to the view, so an aborted step reports the value as not set.
        return runHandler([&] {
            if (ds->currentRow() != index.row())
                ds->goToRow(index.row());
            // A dataset already in another state, such as an edit begun elsewhere, is not put into
            // edit a second time.
            if (ds->state() == DataSetState::Browse)
                ds->edit();
            f->setAsString(value.toString());
            ds->post();
        });
    }

private:
    DBGrid *m_grid;
};

class DBGridDelegate : public QStyledItemDelegate
{
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        m_grid->drawHook(painter, option, index);
    }

    // A cell whose text the column cuts shows the whole text as its tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // A cell for which the model gives its own tooltip keeps it; the cut-text tooltip serves
        // the others.
        if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = cutText(option, index);
        if (text.isEmpty()) {
            // Removes the tooltip of a cut cell the mouse has just left for one that shows its
            // whole text.
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        event->accept();
        return true;
    }

private:
    // The cell's text when the style elides it in the cell (by the same measure it draws with).
    QString cutText(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.text.isEmpty())
            return {};
        const QStyle *style = m_grid->style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, m_grid);
        // The text is drawn inside this margin on both sides. With a frame margin of 2 it is 3, so
        // a text area 60 wide holds 54 pixels, and a text of 55 counts as cut.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1;
        return opt.fontMetrics.horizontalAdvance(opt.text) > textRect.width() - 2 * margin ? opt.text
                                                                                           : QString();
    }

    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new DBGridDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    installExportAction(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!onTitleClick || section < 0 || section >= m_columns.size())
            return;
        // A copy, because the handler may change the columns while it still uses its argument.
        const DBGridColumn c = m_columns.at(section);
        runHandler([&] { onTitleClick(c, section); });
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::setDataSource(DataSource *source)
{
    if (m_model) {
        // The view lets go of the model before it is deleted, so it never works on a dead one.
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    // Drops the grid's connections to the old source; otherwise its signals would go on driving
    // this grid.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (!source)
        return;
    m_model = new DBGridModel(source, this);
    setModel(m_model);
    // Marks the time of a reset for keyPressEvent. These two connections belong to the model and
    // end when it is deleted.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_resetting = false; });
    // After the model's own handlers: the view is reset by then.
    connect(source, &DataSource::dataChanged, this, [this] {
        applyColumns();
        followDataSet();
    });
    connect(source, &DataSource::dataSetChanged, this, [this] {
        applyColumns();
        followDataSet();
    });
    connect(source, &DataSource::scrolled, this, [this](int) { followDataSet(); });
    applyColumns();
    followDataSet();
}

ClientDataSet *DBGrid::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

DBGridColumn &DBGrid::addColumn(const QString &fieldName, const QString &title, int width)
{
    // The first added column ends the automatic mode and discards the columns that were listed
    // from the dataset.
    if (m_autoColumns) {
        m_columns.clear();
        m_autoColumns = false;
    }
    DBGridColumn c;
    c.fieldName = fieldName;
    c.title = title;
    c.width = width;
    m_columns.append(c);
    applyColumns();
    // The reference points into the list, so it is good only until the next change to the number
    // of columns.
    return m_columns.last();
}

void DBGrid::clearColumns()
{
    m_columns.clear();
    m_autoColumns = true;
    // Takes the old choice of fields out of the model first, as applyColumns then builds the list
    // from what the model reports.
    if (m_model)
        m_model->setColumns({});
    applyColumns();
}

int DBGrid::columnOf(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DBGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].visible = visible;
    setColumnHidden(column, !visible);
}

// Brings the model's fields and the view's widths and visibility in line with m_columns. It runs
// on each data change as well, so a width set only on the view is replaced, while one stored in
// the column stays. In automatic mode the list itself is rebuilt, and settings made on its entries
// go with it.
void DBGrid::applyColumns()
{
    if (!m_model)
        return;
    if (m_autoColumns) {
        // Without columns of its own the grid shows the visible fields.
        m_columns.clear();
        for (const QString &name : m_model->columns()) {
            DBGridColumn c;
            c.fieldName = name;
            m_columns.append(c);
        }
    } else {
        QStringList names;
        for (const DBGridColumn &c : m_columns)
            names << c.fieldName;
        // Runs on every data change, so the model is given its fields again only when the names or
        // their order differ.
        if (m_model->columns() != names)
            m_model->setColumns(names);
    }
    const int avg = fontMetrics().averageCharWidth();
    for (int i = 0; i < m_columns.size(); ++i) {
        const DBGridColumn &c = m_columns.at(i);
        setColumnHidden(i, !c.visible);
        int w = c.width;
        if (w <= 0) {
            const Field *f = m_model->fieldAt(i);
            // The field's width is held between 2 and 60 characters; a column without a field
            // counts as 10. With 10 characters of 7 pixels the data needs 80, and a title of 90
            // pixels needs 102, so the column gets 102.
            const int chars = f ? qBound(2, f->displayWidth(), 60) : 10;
            const QString title = m_model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            w = qMax(chars * avg + 10, fontMetrics().horizontalAdvance(title) + 12);
        }
        setColumnWidth(i, w);
    }
}

void DBGrid::setRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DBGrid::setAlwaysShowSelection(bool on)
{
    m_alwaysShowSelection = on;
    QPalette pal = palette();
    // Gives the selection its active colour also while the window is inactive, so the current row
    // stays as visible as before.
    if (on)
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
    setPalette(pal);
}

void DBGrid::setEditing(bool on)
{
    m_editing = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

int DBGrid::selectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DBGrid::setSelectedIndex(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    // Only the column is meant to change: the current row is kept, or row 0 taken when there is
    // none, and m_syncing keeps currentChanged from moving the dataset.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

Field *DBGrid::selectedField() const
{
    return m_model ? m_model->fieldAt(selectedIndex()) : nullptr;
}

// Moves the current cell to the dataset's record, keeping the column where it can. Does nothing
// while controls are disabled, without an active dataset, or when the row is outside the model,
// which happens with an empty dataset.
void DBGrid::followDataSet()
{
    ClientDataSet *ds = dataSet();
    if (!m_model || !ds || ds->controlsDisabled())
        return;
    const int row = ds->active() ? ds->currentRow() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        // Looks for the first visible column and stops at the last one at the latest, so the index
        // stays within the model even if all are hidden.
        while (column < m_model->columnCount() - 1 && isColumnHidden(column))
            ++column;
    }
    if (currentIndex().row() == row && currentIndex().column() == column)
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Only the user moves the cursor: the view's own moves (after a reset, on focus) do not.
    if (m_syncing || m_userMoves == 0 || !current.isValid())
        return;
    ClientDataSet *ds = dataSet();
    // A move within the same row changes only the column, so the dataset is left alone and its
    // scroll handlers do not run.
    if (!ds || !ds->active() || current.row() == ds->currentRow())
        return;
    runHandler([&] { ds->goToRow(current.row()); });
    // A handler may have refused the move (an abort in before-scroll): show where the cursor is.
    followDataSet();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // A reset that hides an open editor moves the focus on by a made-up Tab: not the user's.
    if (m_resetting) {
        QTableView::keyPressEvent(event);
        return;
    }
    if (onKeyDown) {
        int key = event->key();
        const bool ran = runHandler([&] { onKeyDown(key, event->modifiers()); });
        // The hook gets the local key by reference. An aborted hook swallows the key just as a 0
        // does, so the view does not act on a key whose handler stopped. Any other changed value
        // has no effect, as the original event is passed on.
        if (!ran || key == 0) {
            event->accept();
            return;
        }
    }
    // A count rather than a flag, so a press handled inside this one does not end the outer mark
    // when it returns.
    ++m_userMoves;
    QTableView::keyPressEvent(event);
    --m_userMoves;
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    ++m_userMoves;
    QTableView::mousePressEvent(event);
    --m_userMoves;
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // The base class goes first, so the hook runs after any editor opening. The index test leaves
    // out double clicks on the empty area beside or below the cells.
    if (onDblClick && indexAt(event->position().toPoint()).isValid())
        runHandler([this] { onDblClick(); });
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    // The base class offers many events here that open nothing, so the signal waits for the
    // editing state, and m_editorOpen limits it to the first editor.
    if (opened && !m_editorOpen && state() == QAbstractItemView::EditingState) {
        m_editorOpen = true;
        emit editorOpenChanged(true);
    }
    return opened;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    // The hint may make the base class open the next cell's editor at once, as Tab does. The state
    // is then still editing, and no closed signal goes out between the two cells.
    if (m_editorOpen && state() != QAbstractItemView::EditingState) {
        m_editorOpen = false;
        emit editorOpenChanged(false);
    }
}

void DBGrid::reset()
{
    QTableView::reset();
    // A reset drops an open editor without closing it.
    if (m_editorOpen) {
        m_editorOpen = false;
        emit editorOpenChanged(false);
    }
}

void DBGrid::paintEvent(QPaintEvent *event)
{
    if (const ClientDataSet *ds = dataSet(); ds && ds->controlsDisabled())
        return;
    QTableView::paintEvent(event);
}

void DBGrid::drawHook(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!onDrawColumnCell)
        return;
    ClientDataSet *ds = dataSet();
    // The view may still ask for a row that the dataset no longer has; the hook is not called for
    // it.
    if (!ds || !ds->active() || index.row() >= ds->recordCount())
        return;
    DrawCellArgs a;
    a.grid = this;
    a.canvas = painter;
    a.rect = option.rect;
    a.row = index.row();
    a.column = index.column();
    a.col = index.column() < m_columns.size() ? &m_columns.at(index.column()) : nullptr;
    a.field = m_model->fieldAt(index.column());
    a.selected = option.state.testFlag(QStyle::State_Selected);
    a.focused = option.state.testFlag(QStyle::State_HasFocus);
    a.brush = a.selected ? option.palette.color(QPalette::Active, QPalette::Highlight)
                         : option.palette.color(QPalette::Base);
    // Held to the end of the method, so that a.field and the dataset's other fields give the drawn
    // row's values while the hook runs, whatever row the cursor is on.
    const ClientDataSet::ActiveRow scope(*ds, index.row());
    // The hook may change pen, font or clip; restoring afterwards keeps that out of the next cell.
    // An abort in the hook ends inside runHandler, so the restore is still reached.
    painter->save();
    painter->setClipRect(option.rect);
    runHandler([&] { onDrawColumnCell(a); });
    painter->restore();
}

int IndiceCol(const DBGrid *grid, const QString &fieldName)
{
    return grid ? grid->columnOf(fieldName) : -1;
}

} // namespace sup
