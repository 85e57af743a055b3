/*
 * Turns the cells of an open decision cube into a table that is read by column and row position.
 * rebuild() is where the table gets filled: it checks the layout, lists the tuples of both axes,
 * finds the row and column of each cube cell, and folds the cells that meet into compressed rows.
 * The layout and sparsing setters and the cube's changed() signal lead to it, and it emits
 * layoutChanged() on success and on failure alike. The tables hold value indices, not texts, so
 * the readers go back to the cube for the texts and need it to stay as it was when the table was
 * built.
 */
#include "cube/decisionsource.h"

#include "cube/decisioncube.h"
#include "cube/memorycapacity.h"
#include "cube/tuplesearch.h"

#include <algorithm>
#include <numeric>

namespace sup::cube {

namespace {

// The positions along one axis, stored end to end with levels ints for each. With two levels, flat
// = {0,1,0,3} holds the positions (0,1) and (0,3). They must be in lexicographic order, because
// find() halves.
struct Tuples
{
    int levels = 0;
    std::vector<int> flat;
    // An axis without dimensions still has one position, the empty tuple, so a layout with columns
    // alone gets one row to put its cells in.
    int count() const { return levels ? int(flat.size() / levels) : 1; }
    int find(const int *t) const { return detail::findTuple(flat.data(), count(), levels, t); }
};

// columnValue() and rowValue() return references, so a read out of range needs a string that
// outlives the call.
const QString &emptyText()
{
    static const QString empty;
    return empty;
}

// The tuples of the cube's cells on these dimensions, sorted and unique (sparse), or every
// combination of values (not sparse); refused before allocation when it would pass the budget.
Tuples makeTuples(const DecisionCube &cube, const std::vector<int> &dims, bool sparse, qint64 &bytes,
                  qint64 capacity)
{
    Tuples t;
    t.levels = int(dims.size());
    if (t.levels == 0)
        return t;
    if (sparse) {
        // Cell numbers are sorted here, not the cells. The cube's own order cannot be reused,
        // because the layout may take the dimensions in another order or leave some out.
        std::vector<int> order(cube.cellCount());
        std::iota(order.begin(), order.end(), 0);
        auto key = [&](int cell, int l) { return cube.cellCoords(cell)[dims[l]]; };
        auto less = [&](int a, int b) {
            for (int l = 0; l < t.levels; ++l)
                if (key(a, l) != key(b, l))
                    return key(a, l) < key(b, l);
            return false;
        };
        std::sort(order.begin(), order.end(), less);
        for (int i = 0; i < int(order.size()); ++i) {
            // Equal tuples are neighbours after the sort, so a cell that is not greater than the
            // one before repeats it. Keys (0,1), (0,1), (2,0) leave (0,1), (2,0).
            if (i > 0 && !less(order[i - 1], order[i]))
                continue;
            for (int l = 0; l < t.levels; ++l)
                t.flat.push_back(key(order[i], l));
        }
        // bytes runs on from one axis to the next, so the rows are checked on top of what the
        // columns took.
        bytes += qint64(t.flat.size()) * qint64(sizeof(int));
        if (bytes > capacity)
            throw CubeError(capacityErrorText(bytes, capacity));
        return t;
    }
    // The size is checked after each factor, which also keeps the product within 64 bits. Two
    // dimensions of 3 and 4 values need 3*2*4 = 24 bytes after the first step and 12*2*4 = 96
    // after the second.
    qint64 n = 1;
    for (int d : dims) {
        n *= cube.valueCount(d);
        if (n * t.levels * qint64(sizeof(int)) + bytes > capacity)
            throw CubeError(capacityErrorText(n * t.levels * qint64(sizeof(int)) + bytes, capacity));
    }
    bytes += n * t.levels * qint64(sizeof(int));
    t.flat.resize(qsizetype(n) * t.levels);
    // Counts like an odometer with the last level turning fastest, which gives the lexicographic
    // order find() needs. Levels of 2 and 3 values give (0,0), (0,1), (0,2), (1,0) and so on.
    std::vector<int> digit(t.levels, 0);
    for (qint64 i = 0; i < n; ++i) {
        std::copy(digit.begin(), digit.end(), t.flat.begin() + qsizetype(i) * t.levels);
        for (int l = t.levels - 1; l >= 0; --l) {
            if (++digit[l] < cube.valueCount(dims[l]))
                break;
            digit[l] = 0;
        }
    }
    return t;
}

} // namespace

DecisionSource::DecisionSource(QObject *parent) : QObject(parent) {}

DecisionSource::~DecisionSource() = default;

void DecisionSource::setCube(DecisionCube *cube)
{
    // Dropping the old connection first also keeps a second call with the same cube from
    // connecting twice.
    if (m_cube)
        disconnect(m_cube, nullptr, this, nullptr);
    m_cube = cube;
    if (m_cube)
        connect(m_cube, &DecisionCube::changed, this, &DecisionSource::rebuild);
    rebuild();
}

void DecisionSource::checkDims(const std::vector<int> &columnDims, const std::vector<int> &rowDims) const
{
    // Both lists are joined so that a dimension used once in the columns and once in the rows
    // counts as repeated. Columns {0,2} with rows {2} sort to 0,2,2, and the equal neighbours are
    // refused.
    std::vector<int> all(columnDims);
    all.insert(all.end(), rowDims.begin(), rowDims.end());
    // Without a cube no dimension is known, so just the empty layout passes.
    const int known = m_cube ? m_cube->dimensionCount() : 0;
    for (int d : all)
        if (d < 0 || d >= known)
            throw CubeError(QStringLiteral("Dimensão %1 desconhecida no cubo de decisão.").arg(d));
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end())
        throw CubeError(QStringLiteral("Uma dimensão do cubo de decisão só pode aparecer uma vez."));
}

void DecisionSource::setLayout(const std::vector<int> &columnDims, const std::vector<int> &rowDims)
{
    // Checked before the members change: a refused layout leaves the present one and its table
    // standing. When rebuild() fails instead, the new layout stays, with an empty table.
    checkDims(columnDims, rowDims);
    m_colDims = columnDims;
    m_rowDims = rowDims;
    rebuild();
}

void DecisionSource::setLayout(const QStringList &columnFields, const QStringList &rowFields)
{
    auto indices = [this](const QStringList &fields) {
        std::vector<int> out;
        for (const QString &f : fields) {
            const int d = m_cube ? m_cube->dimensionIndex(f) : -1;
            if (d < 0)
                throw CubeError(QStringLiteral("O cubo de decisão não tem a dimensão %1.").arg(f));
            out.push_back(d);
        }
        return out;
    };
    setLayout(indices(columnFields), indices(rowFields));
}

void DecisionSource::setSparseColumns(bool sparse)
{
    if (sparse != m_sparseCols) {
        m_sparseCols = sparse;
        rebuild();
    }
}

void DecisionSource::setSparseRows(bool sparse)
{
    if (sparse != m_sparseRows) {
        m_sparseRows = sparse;
        rebuild();
    }
}

void DecisionSource::clearTable()
{
    m_active = false;
    m_colCount = m_rowCount = 0;
    m_colTuples.clear();
    m_rowTuples.clear();
    m_rowStart.clear();
    m_cellCol.clear();
    m_cellSums.clear();
    m_cellRecords.clear();
    m_bytes = 0;
}

void DecisionSource::rebuild()
{
    // Clearing comes first, so a closed cube or an empty layout ends as an inactive table without
    // an error.
    clearTable();
    const bool ready = m_cube && m_cube->active() && (!m_colDims.empty() || !m_rowDims.empty());
    if (ready) {
        try {
            // The layout was checked when it was set, but the cube may have been replaced or
            // defined anew since then.
            checkDims(m_colDims, m_rowDims);
            const DecisionCube &cube = *m_cube;
            // The cube's own bytes count against the same capacity, so the table may use what is
            // left.
            const qint64 capacity = GetMemoryCapacity() - cube.bytesUsed();
            qint64 bytes = 0;
            Tuples cols = makeTuples(cube, m_colDims, m_sparseCols, bytes, capacity);
            Tuples rows = makeTuples(cube, m_rowDims, m_sparseRows, bytes, capacity);
            const int ns = cube.summaryCount();
            // With 2 summaries a cell is charged 3*4 + 2*8 = 28 bytes. The charge is made for the
            // full number of cube cells, as if no two shared a table cell.
            const qint64 perCell = 3 * qint64(sizeof(int)) + ns * qint64(sizeof(double));
            const qint64 tableBytes =
                qint64(rows.count() + 1) * qint64(sizeof(int)) + cube.cellCount() * perCell;
            if (bytes + tableBytes > capacity)
                throw CubeError(
                    capacityErrorText(bytes + tableBytes + cube.bytesUsed(), GetMemoryCapacity()));

            // Each cube cell lands on one table cell; cells that differ only in the dimensions the
            // layout leaves out land on the same one and are summed.
            struct Hit
            {
                int row, col, cell;
            };
            std::vector<Hit> hits(cube.cellCount());
            std::vector<int> ct(cols.levels), rt(rows.levels);
            for (int c = 0; c < cube.cellCount(); ++c) {
                const int *k = cube.cellCoords(c);
                for (int l = 0; l < cols.levels; ++l)
                    ct[l] = k[m_colDims[l]];
                for (int l = 0; l < rows.levels; ++l)
                    rt[l] = k[m_rowDims[l]];
                // Neither search can miss: a sparse list was made from these same cells, and a
                // full one holds every combination of values. The row can therefore index
                // m_rowStart below.
                hits[c] = {rows.find(rt.data()), cols.find(ct.data()), c};
            }
            // Sorting by row and then column brings together the cells that share a table cell,
            // and leaves the columns of a row ascending, as the halving in cellIndex() requires.
            std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
                return a.row != b.row ? a.row < b.row : a.col < b.col;
            });
            m_rowStart.assign(rows.count() + 1, 0);
            for (int i = 0; i < int(hits.size()); ++i) {
                const Hit &h = hits[i];
                if (i == 0 || h.row != hits[i - 1].row || h.col != hits[i - 1].col) {
                    m_cellCol.push_back(h.col);
                    m_cellSums.insert(m_cellSums.end(), ns, 0.0);
                    m_cellRecords.push_back(0);
                    ++m_rowStart[h.row + 1];
                }
                // Points at the sums of the table cell opened last. It is taken anew for each hit
                // because the insert above may move the storage.
                double *s = m_cellSums.data() + m_cellSums.size() - ns;
                for (int j = 0; j < ns; ++j)
                    s[j] += cube.cellSum(h.cell, j);
                m_cellRecords.back() += cube.cellRecordCount(h.cell);
            }
            // Until here entry r+1 holds the number of cells in row r; the running sum turns
            // counts into starts. Rows with 2, 0 and 3 cells go from {0,2,0,3} to {0,2,2,5}, and
            // row 1 is empty because its start equals its end.
            std::partial_sum(m_rowStart.begin(), m_rowStart.end(), m_rowStart.begin());
            // The counts are taken before the moves, since count() reads the size of flat.
            m_colCount = cols.count();
            m_rowCount = rows.count();
            m_colTuples = std::move(cols.flat);
            m_rowTuples = std::move(rows.flat);
            m_bytes = bytes + tableBytes; // the most the build needed, working table included
            m_active = true;
        } catch (...) {
            // Listeners must find an empty table, not a half-filled one, so it is cleared before
            // the signal, and the error goes on to the caller after it.
            clearTable();
            emit layoutChanged();
            throw;
        }
    }
    emit layoutChanged();
}

const QString &DecisionSource::columnValue(int level, int column) const
{
    // An empty table has no columns, so this test also keeps the cube from being read when nothing
    // is built.
    if (column < 0 || column >= m_colCount || level < 0 || level >= columnLevels())
        return emptyText();
    return m_cube->value(m_colDims[level], colTuple(column)[level]);
}

const QString &DecisionSource::rowValue(int level, int row) const
{
    if (row < 0 || row >= m_rowCount || level < 0 || level >= rowLevels())
        return emptyText();
    return m_cube->value(m_rowDims[level], rowTuple(row)[level]);
}

int DecisionSource::columnSpanStart(int level, int column) const
{
    if (column < 0 || column >= m_colCount || level < 0 || level >= columnLevels())
        return -1;
    // For the columns (0,0), (0,1), (1,0), column 1 gives 0 at level 0 and 1 at level 1.
    return detail::runStart(m_colTuples.data(), columnLevels(), level, column);
}

int DecisionSource::rowSpanStart(int level, int row) const
{
    if (row < 0 || row >= m_rowCount || level < 0 || level >= rowLevels())
        return -1;
    return detail::runStart(m_rowTuples.data(), rowLevels(), level, row);
}

QString DecisionSource::columnLabel(int level, int column) const
{
    if (column < 0 || column >= m_colCount || level < 0 || level >= columnLevels())
        return {};
    return detail::startsRun(m_colTuples.data(), columnLevels(), level, column) ? columnValue(level, column)
                                                                                : QString();
}

QString DecisionSource::rowLabel(int level, int row) const
{
    if (row < 0 || row >= m_rowCount || level < 0 || level >= rowLevels())
        return {};
    return detail::startsRun(m_rowTuples.data(), rowLevels(), level, row) ? rowValue(level, row) : QString();
}

// Turns the texts into value indices and then searches the sorted tuples. A text the cube lacks
// ends it early, and known values whose combination is not in a sparse axis also give -1. An axis
// without dimensions takes an empty list and gives position 0.
int DecisionSource::positionOf(const std::vector<int> &dims, const std::vector<int> &tuples, int count,
                               const QStringList &values) const
{
    const int levels = int(dims.size());
    if (!m_active || values.size() != levels)
        return -1;
    std::vector<int> t(levels);
    for (int l = 0; l < levels; ++l)
        if ((t[l] = m_cube->valueIndex(dims[l], values[l])) < 0)
            return -1;
    return detail::findTuple(tuples.data(), count, levels, t.data());
}

int DecisionSource::columnAt(const QStringList &values) const
{
    return positionOf(m_colDims, m_colTuples, m_colCount, values);
}

int DecisionSource::rowAt(const QStringList &values) const
{
    return positionOf(m_rowDims, m_rowTuples, m_rowCount, values);
}

int DecisionSource::cellIndex(int column, int row) const
{
    if (!m_active || column < 0 || column >= m_colCount || row < 0 || row >= m_rowCount)
        return -1;
    // The search stays inside the row's slice. With starts {0,2,2,5} and columns {0,3,1,2,4},
    // column 2 of row 2 is sought in entries 2 to 4 and found at 3.
    const auto begin = m_cellCol.begin() + m_rowStart[row];
    const auto end = m_cellCol.begin() + m_rowStart[row + 1];
    const auto it = std::lower_bound(begin, end, column);
    return it != end && *it == column ? int(it - m_cellCol.begin()) : -1;
}

double DecisionSource::sum(int column, int row, int summary) const
{
    const int i = cellIndex(column, row);
    // An empty cell and an unknown summary both read as 0; hasCell() tells an empty cell from a
    // sum that is zero.
    if (i < 0 || !m_cube || summary < 0 || summary >= m_cube->summaryCount())
        return 0;
    return m_cellSums[qsizetype(i) * m_cube->summaryCount() + summary];
}

int DecisionSource::recordCount(int column, int row) const
{
    const int i = cellIndex(column, row);
    return i < 0 ? 0 : m_cellRecords[i];
}

QStringList DecisionSource::cellValues(int column, int row) const
{
    QStringList out;
    if (!m_cube || !m_active)
        return out;
    // The slots are made first because the loops below write by cube dimension index, not in
    // layout order.
    for (int d = 0; d < m_cube->dimensionCount(); ++d)
        out.append(QString());
    for (int l = 0; l < columnLevels(); ++l)
        out[m_colDims[l]] = columnValue(l, column);
    for (int l = 0; l < rowLevels(); ++l)
        out[m_rowDims[l]] = rowValue(l, row);
    return out;
}

} // namespace sup::cube
