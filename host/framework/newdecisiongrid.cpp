#include "framework/newdecisiongrid.h"

#include "core/format.h"
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "framework/exportgrids.h"
#include "framework/handlers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace sup {

namespace {
const QColor kGridLine(160, 160, 160);
} // namespace

TNewDecisionGrid::TNewDecisionGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_labelFont = QFont(QStringLiteral("Courier New"), font().pointSize());
    m_labelFont.setStyleHint(QFont::TypeWriter);
    m_labelFont.setFixedPitch(true);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
    installExportAction(this);
}

TNewDecisionGrid::~TNewDecisionGrid() = default;

void TNewDecisionGrid::setSource(cube::DecisionSource *source)
{
    // The old source is disconnected first, or its layout changes would go on moving this grid's
    // selection.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &cube::DecisionSource::layoutChanged, this, &TNewDecisionGrid::sourceChanged);
    // Also runs for a null source: the counts are then 0, so the selection becomes -1, -1 and the
    // scroll ranges shrink to nothing.
    sourceChanged();
}

void TNewDecisionGrid::sourceChanged()
{
    // Remembered to tell at the end whether the position moved. New data under an unchanged
    // position gives no currentCellChanged.
    const int oldCol = m_curCol, oldRow = m_curRow;
    if (columnCount() == 0 || rowCount() == 0) {
        m_curCol = m_curRow = -1;
    } else if (m_curCol < 0 || m_curCol >= columnCount() || m_curRow < 0 || m_curRow >= rowCount()) {
        // Both coordinates restart together: with the selection at column 3, row 5 and only 3
        // columns left, it goes to 0, 0 and not to 0, 5.
        m_curCol = m_curRow = 0;
    }
    // The ranges come before ensureVisible, because a scroll bar clamps a value set on it to its
    // present range.
    updateScrollBars();
    if (m_curCol >= 0)
        ensureVisible(m_curCol, m_curRow);
    viewport()->update();
    if (oldCol != m_curCol || oldRow != m_curRow)
        emit currentCellChanged(m_curCol, m_curRow);
}

void TNewDecisionGrid::setDefaultColumnWidth(int width)
{
    // At least 1, since visibleDataColumns and cellAt divide by this width.
    m_colWidth = std::max(1, width);
    updateScrollBars();
    viewport()->update();
}

void TNewDecisionGrid::setFixedColumnWidth(int width)
{
    m_fixedColWidth = std::max(1, width);
    // Drops the widths set for single levels, so setLabelColumnWidth and fitLabelColumnWidth have
    // to be called after this one to have effect.
    m_labelWidths.clear();
    updateScrollBars();
    viewport()->update();
}

void TNewDecisionGrid::setLabelColumnWidth(int level, int width)
{
    m_labelWidths.insert(level, std::max(1, width));
    updateScrollBars();
    viewport()->update();
}

int TNewDecisionGrid::labelColumnWidth(int level) const
{
    return m_labelWidths.value(level, m_fixedColWidth);
}

// Measures every row of the label column, also those out of sight, and calls the drawing hook for
// each of them with an empty rectangle. The width is fixed at that moment; a later layout change
// does not measure again.
void TNewDecisionGrid::fitLabelColumnWidth(int level, int minimum)
{
    int width = minimum;
    if (level >= 0 && level < fixedCols()) {
        // Levels count from 0 at the left, grid columns from -fixedCols: with 3 label columns,
        // level 0 is column -3 and level 2 is column -1.
        const int col = level - fixedCols();
        for (int row = -fixedRows(); row < rowCount(); ++row) {
            const DecisionDrawCell cell = drawnCell(col, row, QRect());
            // The margin counts twice because paintCell insets the text on both sides.
            if (!cell.text.isEmpty())
                width =
                    std::max(width, QFontMetrics(cell.font).horizontalAdvance(cell.text) + 2 * kTextMargin);
        }
    }
    // A level the source lacks skips the measuring and gets the minimum.
    setLabelColumnWidth(level, width);
}

void TNewDecisionGrid::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    updateScrollBars();
    viewport()->update();
}

void TNewDecisionGrid::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    viewport()->update();
}

void TNewDecisionGrid::setDimensionDisplayName(const QString &fieldName, const QString &text)
{
    // captionText looks names up in upper case too; both sides must stay alike.
    m_displayNames.insert(fieldName.toUpper(), text);
    viewport()->update();
}

void TNewDecisionGrid::setDisplayFormat(const QString &pattern)
{
    m_displayFormat = pattern;
    viewport()->update();
}

int TNewDecisionGrid::columnCount() const
{
    return m_source && m_source->active() ? m_source->columnCount() : 0;
}

int TNewDecisionGrid::rowCount() const
{
    return m_source && m_source->active() ? m_source->rowCount() : 0;
}

int TNewDecisionGrid::fixedRows() const
{
    return m_source ? m_source->columnLevels() : 0;
}

int TNewDecisionGrid::fixedCols() const
{
    return m_source ? m_source->rowLevels() : 0;
}

int TNewDecisionGrid::fixedWidth() const
{
    int w = 0;
    for (int l = 0; l < fixedCols(); ++l)
        w += labelColumnWidth(l);
    return w;
}

int TNewDecisionGrid::visibleDataColumns() const
{
    // Whole columns only: a viewport 1000 wide with 335 of labels leaves 665, which holds 5
    // columns of 130. The minimum of 1 keeps paging and ensureVisible moving in a viewport too
    // small for a full column.
    return std::max(1, (viewport()->width() - fixedWidth()) / m_colWidth);
}

int TNewDecisionGrid::visibleDataRows() const
{
    return std::max(1, (viewport()->height() - fixedHeight()) / m_rowHeight);
}

void TNewDecisionGrid::updateScrollBars()
{
    // The last scroll position puts the last column at the right end: 20 columns with 5 in sight
    // give 0 to 15.
    horizontalScrollBar()->setRange(0, std::max(0, columnCount() - visibleDataColumns()));
    horizontalScrollBar()->setPageStep(visibleDataColumns());
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - visibleDataRows()));
    verticalScrollBar()->setPageStep(visibleDataRows());
}

// Scrolls by the least amount that brings the cell in. With 5 columns in sight from column 0,
// column 7 sets the bar to 7 - 5 + 1 = 3, so 3 to 7 show.
void TNewDecisionGrid::ensureVisible(int col, int row)
{
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    if (col < h->value())
        h->setValue(col);
    else if (col >= h->value() + visibleDataColumns())
        h->setValue(col - visibleDataColumns() + 1);
    if (row < v->value())
        v->setValue(row);
    else if (row >= v->value() + visibleDataRows())
        v->setValue(row - visibleDataRows() + 1);
}

DecisionCellKind TNewDecisionGrid::cellKind(int col, int row) const
{
    if (col >= 0 && row >= 0)
        return DecisionCellKind::Data;
    if (col < 0 && row < 0)
        return DecisionCellKind::Caption;
    return DecisionCellKind::Label;
}

QString TNewDecisionGrid::captionText(int col, int row) const
{
    if (!m_source || !m_source->cube())
        return {};
    int dim = -1;
    if (row == -1)
        dim = m_source->rowDimension(fixedCols() + col);
    else if (col == -1)
        dim = m_source->columnDimension(fixedRows() + row);
    return dimensionDisplayName(dim);
}

QString TNewDecisionGrid::dimensionDisplayName(int dim) const
{
    if (!m_source || !m_source->cube() || dim < 0 || dim >= m_source->cube()->dimensionCount())
        return {};
    const cube::CubeDimension &d = m_source->cube()->dimension(dim);
    return m_displayNames.value(d.fieldName.toUpper(), d.displayName);
}

QString TNewDecisionGrid::cellText(int col, int row) const
{
    if (!m_source || !m_source->active())
        return {};
    // Keeps coordinates outside the grid from reaching the source.
    if (col < -fixedCols() || row < -fixedRows() || col >= columnCount() || row >= rowCount())
        return {};
    switch (cellKind(col, row)) {
    case DecisionCellKind::Caption:
        return captionText(col, row);
    case DecisionCellKind::Label:
        // A negative coordinate becomes a level by adding the number of fixed rows or columns:
        // with 2 label rows, row -1 is level 1, the innermost.
        return row < 0 ? m_source->columnLabel(fixedRows() + row, col)
                       : m_source->rowLabel(fixedCols() + col, row);
    case DecisionCellKind::Data:
        // A combination without a cell shows blank, which keeps it apart from a sum of zero.
        return m_source->hasCell(col, row) ? FormatFloat(m_displayFormat, m_source->sum(col, row))
                                           : QString();
    }
    return {};
}

QRect TNewDecisionGrid::cellRect(int col, int row) const
{
    if (col < -fixedCols() || row < -fixedRows() || col >= columnCount() || row >= rowCount())
        return {};
    int x = 0, w = 0;
    // Label columns ignore the scroll bar, which keeps them in place; their x is the sum of the
    // label widths to their left.
    if (col < 0) {
        const int level = fixedCols() + col;
        for (int l = 0; l < level; ++l)
            x += labelColumnWidth(l);
        w = labelColumnWidth(level);
    } else {
        const int first = horizontalScrollBar()->value();
        // Without this a column scrolled away would get a place on top of the label columns.
        if (col < first)
            return {};
        x = fixedWidth() + (col - first) * m_colWidth;
        w = m_colWidth;
    }
    int y = 0;
    if (row < 0) {
        y = (fixedRows() + row) * m_rowHeight;
    } else {
        const int first = verticalScrollBar()->value();
        if (row < first)
            return {};
        y = fixedHeight() + (row - first) * m_rowHeight;
    }
    const QRect r(x, y, w, m_rowHeight);
    // A cell partly in sight returns its full rectangle, not the clipped part.
    return r.intersects(viewport()->rect()) ? r : QRect();
}

// The inverse of cellRect. After a false result col and row may be untouched or outside the grid,
// so callers must not use them.
bool TNewDecisionGrid::cellAt(const QPoint &pos, int &col, int &row) const
{
    if (!viewport()->rect().contains(pos))
        return false;
    if (pos.x() < fixedWidth()) {
        int x = 0;
        // col runs along with the level, from the outermost label column, and stops at the first
        // one whose right edge lies beyond the point.
        col = -fixedCols();
        for (int l = 0; l < fixedCols(); ++l, ++col) {
            x += labelColumnWidth(l);
            if (pos.x() < x)
                break;
        }
    } else {
        col = horizontalScrollBar()->value() + (pos.x() - fixedWidth()) / m_colWidth;
    }
    if (pos.y() < fixedHeight())
        row = pos.y() / m_rowHeight - fixedRows();
    else
        row = verticalScrollBar()->value() + (pos.y() - fixedHeight()) / m_rowHeight;
    return col >= -fixedCols() && row >= -fixedRows() && col < columnCount() && row < rowCount();
}

bool TNewDecisionGrid::GotoCell(int col, int row)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return false;
    // Done even when the cell is already selected, since it may have been scrolled out of sight;
    // the signal is sent for a real move only.
    ensureVisible(col, row);
    if (col != m_curCol || row != m_curRow) {
        m_curCol = col;
        m_curRow = row;
        viewport()->update();
        emit currentCellChanged(col, row);
    }
    return true;
}

DecisionDrawCell TNewDecisionGrid::drawnCell(int col, int row)
{
    return drawnCell(col, row, cellRect(col, row));
}

// Fills in the defaults first and runs the hook last, so the hook sees them and its changes win.
// It serves measuring as well as painting, so a hook must not take a call to mean that the cell is
// being drawn.
DecisionDrawCell TNewDecisionGrid::drawnCell(int col, int row, const QRect &rect)
{
    DecisionDrawCell cell;
    cell.grid = this;
    cell.col = col;
    cell.row = row;
    cell.rect = rect;
    cell.kind = cellKind(col, row);
    cell.text = cellText(col, row);
    cell.textColor = palette().color(QPalette::WindowText);
    if (cell.kind == DecisionCellKind::Data) {
        cell.font = font();
        cell.color = m_dataColor;
        cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
        if (col == m_curCol && row == m_curRow) {
            cell.state |= DecisionCellState::Selected;
            if (hasFocus())
                cell.state |= DecisionCellState::Focused;
        }
    } else {
        cell.font = m_labelFont;
        cell.color = m_labelColor;
        cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        cell.state |= DecisionCellState::Fixed;
    }
    if (onDecisionDrawCell)
        runHandler([&] { onDecisionDrawCell(cell); });
    return cell;
}

void TNewDecisionGrid::paintCell(QPainter &p, const DecisionDrawCell &cell, Qt::Edges lines, bool withText)
{
    const QRect &rect = cell.rect;
    p.fillRect(rect, cell.color);
    if (withText)
        paintText(p, cell, rect, rect);
    p.setPen(kGridLine);
    if (lines.testFlag(Qt::RightEdge))
        p.drawLine(rect.topRight(), rect.bottomRight());
    if (lines.testFlag(Qt::BottomEdge))
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (cell.state.testFlag(DecisionCellState::Selected)) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawRect(rect.adjusted(1, 1, -2, -2));
    }
}

void TNewDecisionGrid::paintText(QPainter &p, const DecisionDrawCell &cell, const QRect &layout,
                                 const QRect &clip)
{
    if (cell.text.isEmpty())
        return;
    p.save();
    p.setClipRect(clip);
    p.setFont(cell.font);
    p.setPen(cell.textColor);
    p.drawText(layout.adjusted(kTextMargin, 0, -kTextMargin, 0), int(cell.alignment), cell.text);
    p.restore();
}

void TNewDecisionGrid::paintLabelLine(QPainter &p, bool columnLabels, int line, int first, int last)
{
    const int level = (columnLabels ? fixedRows() : fixedCols()) + line;
    const int count = columnLabels ? columnCount() : rowCount();
    const auto spanStart = [&](int i) {
        return columnLabels ? m_source->columnSpanStart(level, i) : m_source->rowSpanStart(level, i);
    };
    const auto col = [&](int i) { return columnLabels ? i : line; };
    const auto row = [&](int i) { return columnLabels ? line : i; };
    // The line between two cells of one span is left out: the span reads as one cell.
    const Qt::Edges across = columnLabels ? Qt::BottomEdge : Qt::RightEdge;
    const Qt::Edges along = columnLabels ? Qt::RightEdge : Qt::BottomEdge;
    for (int i = first; i <= last;) {
        const int start = spanStart(i);
        int end = i;
        while (end < last && spanStart(end + 1) == start)
            ++end;
        const bool spanEnds = end + 1 >= count || spanStart(end + 1) != start;
        QRect shown; // the part of the span in sight
        DecisionDrawCell head;
        bool headShown = false;
        for (int j = i; j <= end; ++j) {
            const QRect rect = cellRect(col(j), row(j));
            if (rect.isEmpty())
                continue;
            const DecisionDrawCell cell = drawnCell(col(j), row(j), rect);
            paintCell(p, cell, j == end && spanEnds ? across | along : across, j != start);
            shown |= rect;
            if (j == start) {
                head = cell;
                headShown = true;
            }
        }
        i = end + 1;
        shown &= viewport()->rect();
        if (shown.isEmpty())
            continue;
        // The label is its first cell's, laid out from the first cell in sight on, along the
        // rest of the span in sight (a label column's: in that first row).
        QRect layout = shown;
        if (!columnLabels)
            layout.setHeight(m_rowHeight);
        if (!headShown)
            head = drawnCell(col(start), row(start), layout.intersected(shown));
        paintText(p, head, layout, shown);
    }
}

void TNewDecisionGrid::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (!m_source || !m_source->active())
        return;
    const int firstCol = horizontalScrollBar()->value();
    const int firstRow = verticalScrollBar()->value();
    const int lastCol = std::min(columnCount() - 1, firstCol + visibleDataColumns());
    const int lastRow = std::min(rowCount() - 1, firstRow + visibleDataRows());
    // Fixed parts are painted over the scrolled ones, so each keeps its place.
    auto paintRange = [&](int c0, int c1, int r0, int r1) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const QRect rect = cellRect(c, r);
                if (!rect.isEmpty())
                    paintCell(p, drawnCell(c, r, rect), Qt::RightEdge | Qt::BottomEdge, true);
            }
    };
    paintRange(firstCol, lastCol, firstRow, lastRow);
    for (int r = -fixedRows(); r < 0; ++r)
        paintLabelLine(p, true, r, firstCol, lastCol);
    for (int c = -fixedCols(); c < 0; ++c)
        paintLabelLine(p, false, c, firstRow, lastRow);
    paintRange(-fixedCols(), -1, -fixedRows(), -1);
}

void TNewDecisionGrid::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Only printable single characters go to the hook; arrows, Enter and the like go straight on
    // to the code below.
    if (onKeyPress && text.size() == 1 && text.at(0).isPrint()) {
        QChar key = text.at(0);
        runHandler([&] { onKeyPress(key); });
        // Only null is tested: any other character the hook puts in key has no effect on what
        // follows.
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    // No data cell, so there is nothing to move and the base class gets the key.
    if (m_curCol < 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    int c = m_curCol, r = m_curRow;
    switch (event->key()) {
    case Qt::Key_Left:
        --c;
        break;
    case Qt::Key_Right:
        ++c;
        break;
    case Qt::Key_Up:
        --r;
        break;
    case Qt::Key_Down:
        ++r;
        break;
    case Qt::Key_PageUp:
        r -= visibleDataRows();
        break;
    case Qt::Key_PageDown:
        r += visibleDataRows();
        break;
    case Qt::Key_Home:
        c = 0;
        if (ctrl)
            r = 0;
        break;
    case Qt::Key_End:
        c = columnCount() - 1;
        if (ctrl)
            r = rowCount() - 1;
        break;
    default:
        // Returns before the event is accepted here, leaving keys the grid has no use for to the
        // base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The steps above may overshoot; here they are cut to the data. Page Down from row 95 of 100
    // with 20 in sight gives 115, which becomes 99.
    GotoCell(std::clamp(c, 0, columnCount() - 1), std::clamp(r, 0, rowCount() - 1));
    event->accept();
}

bool TNewDecisionGrid::pressOfTheSameClick(const QPoint &pos) const
{
    return m_press.col >= 0 && m_press.when.isValid() &&
           m_press.when.elapsed() <= QApplication::doubleClickInterval() &&
           (pos - m_press.pos).manhattanLength() <= QApplication::startDragDistance();
}

void TNewDecisionGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        int c, r;
        if (pressOfTheSameClick(pos)) {
            GotoCell(m_press.col, m_press.row);
        } else if (cellAt(pos, c, r) && c >= 0 && r >= 0) {
            m_press.col = c;
            m_press.row = r;
            m_press.pos = pos;
            m_press.when.start();
            GotoCell(c, r);
        } else {
            m_press = {};
        }
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TNewDecisionGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    int c, r;
    if (event->button() == Qt::LeftButton && pressOfTheSameClick(pos)) {
        c = m_press.col;
        r = m_press.row;
    } else if (event->button() != Qt::LeftButton || !cellAt(pos, c, r) || c < 0 || r < 0) {
        event->accept();
        return;
    }
    // Done: the next press starts a new click.
    m_press = {};
    GotoCell(c, r);
    emit cellDoubleClicked(c, r);
    event->accept();
}

void TNewDecisionGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The selected cell, whole in view at the old size, stays so: a panel shown under the grid or
    // a scroll bar appearing would otherwise cut the row the cursor is on.
    const QSize old = event->oldSize();
    bool visivel = false;
    if (old.isValid() && m_curCol >= 0 && m_curRow >= 0) {
        const int linhas = std::max(1, (old.height() - fixedHeight()) / m_rowHeight);
        const int colunas = std::max(1, (old.width() - fixedWidth()) / m_colWidth);
        const int v = verticalScrollBar()->value(), h = horizontalScrollBar()->value();
        visivel = m_curRow >= v && m_curRow < v + linhas && m_curCol >= h && m_curCol < h + colunas;
    }
    updateScrollBars();
    if (visivel)
        ensureVisible(m_curCol, m_curRow);
}

void TNewDecisionGrid::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting the pixels, which would drag the fixed labels along.
    viewport()->update();
}

void TNewDecisionGrid::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The selected cell's Focused state depends on the focus and reaches the drawing hook, so
    // gaining or losing it needs a repaint.
    viewport()->update();
}

void TNewDecisionGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace sup
