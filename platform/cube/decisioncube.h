#pragma once
// A decision cube: sums of dataset fields over every combination of dimension values that occurs
// in a client dataset. The cube reads the dataset once when it is opened and keeps only the
// combinations that occur (its size follows the data); a DecisionSource lays it out in rows and
// columns.
//
// Dimension values are the fields' texts (null gives ""), ordered without regard to letter case
// or by the dimension's own order (ties by exact text), so value index order is the order the
// layout shows. Cells are kept sorted
// by their coordinates (one value index per dimension) and found by halving, never by a scan.
#include "core/error.h"
#include "cube/cube_export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace sup {
class ClientDataSet;
}

namespace sup::cube {

// A build the cube refuses: no dataset, a field it lacks, too many dimensions or summaries, or a
// build that would exceed the memory capacity. The text is pt-BR, for the user.
class SUP_CUBE_EXPORT CubeError : public Error
{
public:
    explicit CubeError(const QString &text) : Error(ErrorKind::Failure, text) {}
};

// A dimension's own order of its values: negative, 0 or positive as a sorts before, with or after
// b. It must be a consistent order (as for std::sort); values it ties are ordered by exact text.
using CubeValueOrder = std::function<int(const QString &a, const QString &b)>;

struct CubeDimension
{
    QString fieldName;
    QString displayName;
    CubeValueOrder order; // empty: letter case aside
};

// One summary: the sum of a numeric field (null counts as nothing).
struct CubeSummary
{
    QString fieldName;
    QString displayName;
};

class SUP_CUBE_EXPORT DecisionCube : public QObject
{
    Q_OBJECT
public:
    explicit DecisionCube(QObject *parent = nullptr);
    ~DecisionCube() override;

    // The dataset the next open reads (its view rows: index order, filter applied). Changing it
    // closes the cube.
    void setDataSet(ClientDataSet *dataSet);
    ClientDataSet *dataSet() const { return m_dataSet; }

    // Definitions, made while the cube is closed; beyond the maxima they raise CubeError.
    int addDimension(const QString &fieldName, const QString &displayName);
    void setValueOrder(int dim, CubeValueOrder order);
    int addSummary(const QString &fieldName, const QString &displayName);
    void clearDefinitions();
    void setMaxDimensions(int count) { m_maxDimensions = count; }
    void setMaxSummaries(int count) { m_maxSummaries = count; }
    int dimensionCount() const { return int(m_dims.size()); }
    int summaryCount() const { return int(m_sums.size()); }
    const CubeDimension &dimension(int index) const { return m_dims.at(index); }
    const CubeSummary &summary(int index) const { return m_sums.at(index); }
    int dimensionIndex(const QString &fieldName) const; // case-insensitive; -1 when absent

    // Reads the dataset and builds the cells. Raises CubeError (the cube stays closed) when a
    // field is missing or when the cells would take more than the memory capacity
    // (SetMemoryCapacity). Emits changed().
    void open();
    void close(); // emits changed() when it was open
    void setActive(bool active) { active ? open() : close(); }
    bool active() const { return m_active; }

    // --- Reading (open cube) --------------------------------------------------------------
    int valueCount(int dim) const { return int(m_values.at(dim).size()); }
    const QString &value(int dim, int index) const { return m_values.at(dim).at(index); }
    int valueIndex(int dim, const QString &value) const; // exact text; -1 when absent

    int cellCount() const { return m_cellCount; }
    // Coordinates of cell i: one value index per dimension.
    const int *cellCoords(int cell) const { return m_coords.data() + qsizetype(cell) * dimensionCount(); }
    double cellSum(int cell, int summary) const
    {
        return m_cellSums[qsizetype(cell) * summaryCount() + summary];
    }
    int cellRecordCount(int cell) const { return m_cellRecords[cell]; }
    // The cell of these coordinates (dimensionCount() value indices); -1 when no record has them.
    int findCell(const int *coords) const;
    // Bytes the open cube holds for its values and cells (what the capacity is checked against).
    qint64 bytesUsed() const { return m_bytes; }

signals:
    void changed();

private:
    ClientDataSet *m_dataSet = nullptr;
    std::vector<CubeDimension> m_dims;
    std::vector<CubeSummary> m_sums;
    int m_maxDimensions = 10;
    int m_maxSummaries = 10;
    bool m_active = false;
    std::vector<QStringList> m_values;
    std::vector<QHash<QString, int>> m_valueIndex;
    std::vector<int> m_coords;
    std::vector<double> m_cellSums;
    std::vector<int> m_cellRecords;
    int m_cellCount = 0;
    qint64 m_bytes = 0;
};

// The text of the refusal when a build needs more bytes than the capacity allows.
QString capacityErrorText(qint64 needed, qint64 capacity);

} // namespace sup::cube
