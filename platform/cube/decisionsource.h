#pragma once
// A decision source: a decision cube laid out as a table. Some of the cube's dimensions make the
// columns (outermost first), some make the rows; the dimensions left out are summed over. There
// are no subtotals. With sparsing on (the default) a column or row is there only when some record
// has its values, so empty rows and columns are hidden; with it off every combination of values is
// there.
//
// Columns and rows are in value order (the cube's), data cells and labels are read by position,
// and a position is found from dimension values by halving: nothing here scans the table.
#include "cube/cube_export.h"
#include "cube/decisioncube.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

namespace sup::cube {

class SUP_CUBE_EXPORT DecisionSource : public QObject
{
    Q_OBJECT
public:
    explicit DecisionSource(QObject *parent = nullptr);
    ~DecisionSource() override;

    // The source follows the cube: it is rebuilt whenever the cube opens or closes.
    void setCube(DecisionCube *cube);
    DecisionCube *cube() const { return m_cube; }

    // Cube dimension indices (or field names) for the columns and the rows, outermost first.
    // A dimension may be used once. Raises CubeError for an unknown or repeated dimension.
    void setLayout(const std::vector<int> &columnDims, const std::vector<int> &rowDims);
    void setLayout(const QStringList &columnFields, const QStringList &rowFields);
    void setSparseColumns(bool sparse);
    void setSparseRows(bool sparse);
    bool sparseColumns() const { return m_sparseCols; }
    bool sparseRows() const { return m_sparseRows; }
    // The summary sum() reads unless told another one.
    void setSummary(int summary) { m_summary = summary; }
    int summaryIndex() const { return m_summary; }

    // Built from an open cube with a layout. A build that would take the cube past the memory
    // capacity raises CubeError and leaves the source empty.
    void rebuild();
    bool active() const { return m_active; }

    int columnLevels() const { return int(m_colDims.size()); }
    int rowLevels() const { return int(m_rowDims.size()); }
    int columnDimension(int level) const { return m_colDims.at(level); }
    int rowDimension(int level) const { return m_rowDims.at(level); }
    int columnCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }

    // The value of a level's dimension at a column or row.
    const QString &columnValue(int level, int column) const;
    const QString &rowValue(int level, int row) const;
    // Labels as a grid shows them: a label spans the columns (rows) that share it and the levels
    // outside it, and only the first of them holds it; the others give "".
    QString columnLabel(int level, int column) const;
    QString rowLabel(int level, int row) const;
    // The first column (row) of the span that holds the level's label for this column (row).
    int columnSpanStart(int level, int column) const;
    int rowSpanStart(int level, int row) const;

    // Positions by values (one per level, outermost first); -1 when there is no such column/row.
    int columnAt(const QStringList &values) const;
    int rowAt(const QStringList &values) const;

    // Data cells. A cell no record reaches is empty: hasCell is false and its sums are 0.
    bool hasCell(int column, int row) const { return cellIndex(column, row) >= 0; }
    double sum(int column, int row) const { return sum(column, row, m_summary); }
    double sum(int column, int row, int summary) const;
    int recordCount(int column, int row) const;
    // Cells that hold records.
    int filledCellCount() const { return int(m_cellCol.size()); }

    // The values of a data cell's column and row dimensions, one per cube dimension in cube order
    // ("" for a dimension the layout leaves out).
    QStringList cellValues(int column, int row) const;
    // Bytes the last build needed at most (checked with the cube's against the memory capacity).
    qint64 bytesUsed() const { return m_bytes; }

signals:
    void layoutChanged();

private:
    int cellIndex(int column, int row) const;
    int positionOf(const std::vector<int> &dims, const std::vector<int> &tuples, int count,
                   const QStringList &values) const;
    const int *colTuple(int column) const { return m_colTuples.data() + qsizetype(column) * columnLevels(); }
    const int *rowTuple(int row) const { return m_rowTuples.data() + qsizetype(row) * rowLevels(); }
    void clearTable();
    void checkDims(const std::vector<int> &columnDims, const std::vector<int> &rowDims) const;

    QPointer<DecisionCube> m_cube;
    std::vector<int> m_colDims, m_rowDims;
    bool m_sparseCols = true;
    bool m_sparseRows = true;
    int m_summary = 0;
    bool m_active = false;
    int m_colCount = 0;
    int m_rowCount = 0;
    std::vector<int> m_colTuples, m_rowTuples; // value indices, sorted
    std::vector<int> m_rowStart;               // CSR: cells of row r are [m_rowStart[r], m_rowStart[r+1])
    std::vector<int> m_cellCol;
    std::vector<double> m_cellSums;
    std::vector<int> m_cellRecords;
    qint64 m_bytes = 0;
};

} // namespace sup::cube
