#pragma once
// TNewDecisionGrid: the decision grid, a painted view over a DecisionSource (no widget per cell).
//
// Grid coordinates: data cells have columns and rows from 0. The column dimensions have one label
// row each above the data, outermost first (rows -n .. -1); the row dimensions have one label
// column each left of the data (columns -m .. -1). The corner where both meet holds caption cells:
// its last row gives the row dimensions' display names, its last column the column dimensions'
// (the innermost column dimension's name gives way to the last row dimension's). Label rows and
// columns stay in place while the data scrolls. A label that spans several cells is in the first
// of them only (cellText, the drawing hook); it is painted from the first cell of the span in
// sight on, over the rest of the span in sight and clipped to it, so it stays readable while any
// cell of its span shows. The cells of a span have no grid line between them.
//
// Every painted cell goes through onDecisionDrawCell (run through runHandler) with its default
// text, font, colours, state and kind; the hook may change text, font, colours and alignment.
// The first cell of a span goes through it for its label even when it is out of sight, its rect
// then the part of the span where the label is painted.
// The selection is one data cell, moved by the arrow keys, Home/End (Ctrl: first/last cell),
// Page Up/Down, a click or GotoCell.
#include "cube/decisionsource.h"
#include "framework/framework_export.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QFlags>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <functional>
#include <vector>

namespace sup {

class TNewDecisionGrid;

enum class DecisionCellKind : quint8 { Data, Label, Caption };

enum class DecisionCellState : quint8 { Selected = 1, Focused = 2, Fixed = 4 };
Q_DECLARE_FLAGS(DecisionCellStates, DecisionCellState)

// One cell as it is about to be painted.
struct DecisionDrawCell
{
    TNewDecisionGrid *grid = nullptr;
    int col = 0; // grid coordinates (labels and captions negative)
    int row = 0;
    QRect rect; // in the grid's viewport
    QString text;
    QFont font;
    QColor color; // background
    QColor textColor;
    Qt::Alignment alignment;
    DecisionCellStates state;
    DecisionCellKind kind = DecisionCellKind::Data;
};

class SUP_FRAMEWORK_EXPORT TNewDecisionGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // The colours of the host's data and label cells.
    static inline const QColor clInfoBk = QColor(255, 255, 225);
    static inline const QColor clBtnFace = QColor(240, 240, 240);

    explicit TNewDecisionGrid(QWidget *parent = nullptr);
    ~TNewDecisionGrid() override;

    // The grid follows the source's layout changes; the selection stays on the same position
    // when it still exists, else goes to the first cell.
    void setSource(cube::DecisionSource *source);
    cube::DecisionSource *source() const { return m_source; }

    // --- Look ---------------------------------------------------------------------------
    void setDefaultColumnWidth(int width); // data columns; 130
    int defaultColumnWidth() const { return m_colWidth; }
    void setFixedColumnWidth(int width); // every label column; 335
    void setLabelColumnWidth(int level, int width);
    int labelColumnWidth(int level) const;
    // Sizes label column level to the widest text its cells (labels and the corner's captions)
    // get from the drawing hook, so that none is cut; never narrower than minimum.
    void fitLabelColumnWidth(int level, int minimum);
    // Space kept either side of a cell's text.
    static constexpr int kTextMargin = 2;
    void setRowHeight(int height); // 17
    int rowHeight() const { return m_rowHeight; }
    void setDataColor(const QColor &c)
    {
        m_dataColor = c;
        viewport()->update();
    }
    void setLabelColor(const QColor &c)
    {
        m_labelColor = c;
        viewport()->update();
    }
    QColor dataColor() const { return m_dataColor; }
    QColor labelColor() const { return m_labelColor; }
    // Labels and captions: a fixed-pitch font ("Courier New"), so padded labels line up.
    void setLabelFont(const QFont &font);
    QFont labelFont() const { return m_labelFont; }
    // Caption text of a dimension (by field name, case-insensitive); else its display name.
    void setDimensionDisplayName(const QString &fieldName, const QString &text);
    // The caption of a cube dimension (by its index in the source's cube); "" without one.
    QString dimensionDisplayName(int dimension) const;
    // The pattern (FormatFloat) of the data cells' default text; "#,##0.00".
    void setDisplayFormat(const QString &pattern);

    // --- Cells --------------------------------------------------------------------------
    int columnCount() const; // data columns
    int rowCount() const;    // data rows
    int fixedRows() const;   // label rows above the data
    int fixedCols() const;   // label columns left of the data
    // What a cell holds before the drawing hook: a label (in its first cell only), a caption,
    // or a data cell's sum ("" for an empty cell).
    QString cellText(int col, int row) const;
    DecisionCellKind cellKind(int col, int row) const;
    // The cell's rectangle in the viewport; empty when it is scrolled out of sight.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; false outside every cell.
    bool cellAt(const QPoint &pos, int &col, int &row) const;
    // The cell as it is painted now: its default text and look, then the drawing hook.
    DecisionDrawCell drawnCell(int col, int row);

    // --- Selection ----------------------------------------------------------------------
    int col() const { return m_curCol; } // -1 when the grid has no data cell
    int row() const { return m_curRow; }
    // Selects a data cell and scrolls it into sight; false (nothing changes) outside the data.
    bool GotoCell(int col, int row);

    // --- Hooks --------------------------------------------------------------------------
    std::function<void(DecisionDrawCell &)> onDecisionDrawCell;
    // A typed character before the grid sees it; setting it to a null QChar swallows it.
    std::function<void(QChar &)> onKeyPress;

signals:
    void currentCellChanged(int col, int row);
    void cellDoubleClicked(int col, int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void sourceChanged();
    void updateScrollBars();
    void ensureVisible(int col, int row);
    int fixedWidth() const;
    int fixedHeight() const { return fixedRows() * m_rowHeight; }
    int visibleDataColumns() const; // whole data columns that fit
    int visibleDataRows() const;
    QString captionText(int col, int row) const;
    DecisionDrawCell drawnCell(int col, int row, const QRect &rect);
    // The cell at cell.rect: its colour, its text unless withText is false, the grid lines
    // on the given edges and the selection.
    void paintCell(QPainter &p, const DecisionDrawCell &cell, Qt::Edges lines, bool withText);
    // The cell's text laid out in layout, painted inside clip only.
    void paintText(QPainter &p, const DecisionDrawCell &cell, const QRect &layout, const QRect &clip);
    // One label row (columnLabels, row `line`) or label column (column `line`) over the data
    // columns or rows first..last.
    void paintLabelLine(QPainter &p, bool columnLabels, int line, int first, int last);

    QPointer<cube::DecisionSource> m_source;
    int m_colWidth = 130;
    int m_fixedColWidth = 335;
    QHash<int, int> m_labelWidths;
    int m_rowHeight = 17;
    QColor m_dataColor = clInfoBk;
    QColor m_labelColor = clBtnFace;
    QFont m_labelFont;
    QHash<QString, QString> m_displayNames; // upper-case field name -> caption
    QString m_displayFormat = QStringLiteral("#,##0.00");
    int m_curCol = -1;
    int m_curRow = -1;
    // The data cell of the last left press, where and when: the presses of one double click
    // belong to the cell the first one chose, which its selection may scroll from under the
    // pointer.
    struct Press
    {
        int col = -1, row = -1;
        QPoint pos;
        QElapsedTimer when;
    } m_press;
    bool pressOfTheSameClick(const QPoint &pos) const;
};

} // namespace sup

Q_DECLARE_OPERATORS_FOR_FLAGS(sup::DecisionCellStates)
