/*
 * Turns the rows of a client dataset into sorted cells of sums and record counts. open() does the
 * work in one pass of stages: texts become small integer ids, ids become ranks in value order,
 * records are sorted by their ranks, and each run of equal records is added up into one cell.
 * Everything is built in local variables and moved into the members at the end, so a build that
 * throws leaves the cube closed. Definitions are fixed while the cube is open, because the stored
 * ranks and sums depend on them.
 */
#include "cube/decisioncube.h"

#include "cube/memorycapacity.h"
#include "cube/tuplesearch.h"
#include "data/clientdataset.h"

#include <algorithm>
#include <numeric>

namespace sup::cube {

namespace {

// Letter case only orders values that differ in nothing else, so the order is total and stable.
bool valueLess(const CubeValueOrder &order, const QString &a, const QString &b)
{
    // With no order of its own, "ana" and "Ana" compare as 0 and the exact texts decide, which
    // puts "Ana" first.
    const int c = order ? order(a, b) : QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// What a text costs: the string's header and its characters.
qint64 textBytes(const QString &s)
{
    return qint64(sizeof(QString)) + 2 * qint64(s.size()) + 16;
}

} // namespace

QString capacityErrorText(qint64 needed, qint64 capacity)
{
    return QStringLiteral("A análise precisa de %1 bytes de memória e o cubo de decisão comporta %2 bytes. "
                          "Remova alguns fornecedores ou produtos e tente novamente.")
        .arg(needed)
        .arg(capacity);
}

DecisionCube::DecisionCube(QObject *parent) : QObject(parent) {}

DecisionCube::~DecisionCube() = default;

void DecisionCube::setDataSet(ClientDataSet *dataSet)
{
    // Setting the same dataset again keeps an open cube open, with the data it has already read.
    if (dataSet == m_dataSet)
        return;
    close();
    m_dataSet = dataSet;
}

int DecisionCube::addDimension(const QString &fieldName, const QString &displayName)
{
    if (m_active)
        throw CubeError(QStringLiteral("O cubo de decisão está aberto: as dimensões não podem mudar."));
    if (int(m_dims.size()) >= m_maxDimensions)
        throw CubeError(
            QStringLiteral("O cubo de decisão aceita no máximo %1 dimensões.").arg(m_maxDimensions));
    m_dims.push_back({fieldName, displayName, {}});
    return int(m_dims.size()) - 1;
}

void DecisionCube::setValueOrder(int dim, CubeValueOrder order)
{
    if (m_active)
        throw CubeError(QStringLiteral("O cubo de decisão está aberto: as dimensões não podem mudar."));
    // An index outside the dimensions, negative ones included, raises std::out_of_range.
    m_dims.at(size_t(dim)).order = std::move(order);
}

int DecisionCube::addSummary(const QString &fieldName, const QString &displayName)
{
    if (m_active)
        throw CubeError(QStringLiteral("O cubo de decisão está aberto: os resumos não podem mudar."));
    if (int(m_sums.size()) >= m_maxSummaries)
        throw CubeError(QStringLiteral("O cubo de decisão aceita no máximo %1 resumos.").arg(m_maxSummaries));
    m_sums.push_back({fieldName, displayName});
    return int(m_sums.size()) - 1;
}

void DecisionCube::clearDefinitions()
{
    // Closing comes first, so listeners of changed() run while the definitions still exist.
    close();
    m_dims.clear();
    m_sums.clear();
}

int DecisionCube::dimensionIndex(const QString &fieldName) const
{
    // addDimension does not reject a repeated field; the first dimension with the name wins here.
    for (int i = 0; i < int(m_dims.size()); ++i)
        if (m_dims[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DecisionCube::valueIndex(int dim, const QString &value) const
{
    // On a closed cube the list of hashes is empty, so at() raises instead of giving -1.
    return m_valueIndex.at(dim).value(value, -1);
}

void DecisionCube::open()
{
    // Reopening therefore emits changed() twice: once here and once when the new build is ready.
    if (m_active)
        close();
    if (!m_dataSet || !m_dataSet->active())
        throw CubeError(QStringLiteral("O cubo de decisão não tem um conjunto de dados aberto."));
    const int nd = int(m_dims.size());
    const int ns = int(m_sums.size());
    std::vector<int> dimField(nd), sumField(ns);
    // Names are resolved to field indices before any row is read, so a missing field stops the
    // build early.
    auto fieldOf = [this](const QString &name) {
        const Field *f = m_dataSet->findField(name);
        if (!f)
            throw CubeError(
                QStringLiteral("O campo %1 do cubo de decisão não existe no conjunto de dados.").arg(name));
        return f->index();
    };
    for (int d = 0; d < nd; ++d)
        dimField[d] = fieldOf(m_dims[d].fieldName);
    for (int s = 0; s < ns; ++s)
        sumField[s] = fieldOf(m_sums[s].fieldName);

    const qint64 capacity = GetMemoryCapacity();
    const int records = m_dataSet->recordCount();
    // The record coordinates are the one working table sized by the records; refuse before it exists.
    qint64 bytes = qint64(records) * nd * qint64(sizeof(int));
    // For example, 1,000,000 records with 3 dimensions need 12,000,000 bytes at 4 bytes per int.
    if (bytes > capacity)
        throw CubeError(capacityErrorText(bytes, capacity));

    // Values in order of first appearance, then sorted; coordinates remapped to the sorted order.
    std::vector<QStringList> values(nd);
    std::vector<QHash<QString, int>> index(nd);
    std::vector<int> recCoords(qsizetype(records) * nd);
    for (int r = 0; r < records; ++r) {
        for (int d = 0; d < nd; ++d) {
            QString v = m_dataSet->valueAt(r, dimField[d]).toString();
            auto it = index[d].constFind(v);
            int id;
            if (it == index[d].constEnd()) {
                id = int(values[d].size());
                // A new text is counted twice, as list entry and as hash key, plus its int id.
                // Checking at each new value stops a build with too many distinct texts midway.
                bytes += 2 * textBytes(v) + qint64(sizeof(int));
                if (bytes > capacity)
                    throw CubeError(capacityErrorText(bytes, capacity));
                index[d].insert(v, id);
                values[d].append(std::move(v));
            } else {
                id = *it;
            }
            recCoords[qsizetype(r) * nd + d] = id;
        }
    }
    for (int d = 0; d < nd; ++d) {
        std::vector<int> order(values[d].size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return valueLess(m_dims[d].order, values[d][a], values[d][b]); });
        // Maps first-appearance ids to sorted positions. Values met as C, A, B have ids 0, 1, 2;
        // order becomes {1, 2, 0} and rank {2, 0, 1}, so a record holding id 0 (C) now holds 2.
        std::vector<int> rank(order.size());
        QStringList sorted;
        sorted.reserve(values[d].size());
        for (int i = 0; i < int(order.size()); ++i) {
            rank[order[i]] = i;
            sorted.append(values[d][order[i]]);
        }
        values[d] = std::move(sorted);
        for (auto it = index[d].begin(); it != index[d].end(); ++it)
            it.value() = rank[it.value()];
        for (int r = 0; r < records; ++r)
            recCoords[qsizetype(r) * nd + d] = rank[recCoords[qsizetype(r) * nd + d]];
    }

    // Records ordered by coordinates; equal runs become one cell.
    std::vector<int> order(records);
    std::iota(order.begin(), order.end(), 0);
    auto coordsOf = [&](int r) { return recCoords.data() + qsizetype(r) * nd; };
    // Stable, so records of one cell are added in dataset order. With no dimensions all records
    // compare equal and fall into a single cell.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::lexicographical_compare(coordsOf(a), coordsOf(a) + nd, coordsOf(b), coordsOf(b) + nd);
    });
    // Cells are counted before they are stored, so the capacity check precedes their allocation.
    int cells = 0;
    for (int i = 0; i < records; ++i)
        if (i == 0 || !std::equal(coordsOf(order[i]), coordsOf(order[i]) + nd, coordsOf(order[i - 1])))
            ++cells;
    // With 2 dimensions and 1 summary a cell takes 2*4 + 8 + 4 = 20 bytes.
    const qint64 cellBytes =
        qint64(cells) * (nd * qint64(sizeof(int)) + ns * qint64(sizeof(double)) + qint64(sizeof(int)));
    // The record coordinates still count here, since they exist alongside the cells while these
    // are filled.
    if (bytes + cellBytes > capacity)
        throw CubeError(capacityErrorText(bytes + cellBytes, capacity));

    std::vector<int> coords;
    std::vector<double> sums;
    std::vector<int> counts;
    coords.reserve(qsizetype(cells) * nd);
    sums.reserve(qsizetype(cells) * ns);
    counts.reserve(cells);
    for (int i = 0; i < records; ++i) {
        const int r = order[i];
        if (i == 0 || !std::equal(coordsOf(r), coordsOf(r) + nd, coordsOf(order[i - 1]))) {
            coords.insert(coords.end(), coordsOf(r), coordsOf(r) + nd);
            sums.insert(sums.end(), ns, 0.0);
            counts.push_back(0);
        }
        // The current cell is always the last one, so its sums are the final ns entries.
        double *cellSums = sums.data() + sums.size() - ns;
        for (int s = 0; s < ns; ++s) {
            const Variant v = m_dataSet->valueAt(r, sumField[s]);
            // A null adds nothing to the sum, yet its record is still counted below.
            if (!v.isNull())
                cellSums[s] += v.toDouble();
        }
        ++counts.back();
    }

    m_values = std::move(values);
    m_valueIndex = std::move(index);
    m_coords = std::move(coords);
    m_cellSums = std::move(sums);
    m_cellRecords = std::move(counts);
    m_cellCount = cells;
    // The record coordinates are gone; what stays is the values and the cells.
    m_bytes = bytes - qint64(records) * nd * qint64(sizeof(int)) + cellBytes;
    // Set before the signal, so listeners can read the finished cube.
    m_active = true;
    emit changed();
}

void DecisionCube::close()
{
    if (!m_active)
        return;
    // The state is emptied before the signal, so listeners find the cube already closed.
    m_active = false;
    m_values.clear();
    m_valueIndex.clear();
    m_coords.clear();
    m_cellSums.clear();
    m_cellRecords.clear();
    m_cellCount = 0;
    m_bytes = 0;
    emit changed();
}

int DecisionCube::findCell(const int *coords) const
{
    // Depends on the ascending coordinate order that open() gives the cells; coords must hold
    // dimensionCount() indices.
    return detail::findTuple(m_coords.data(), m_cellCount, dimensionCount(), coords);
}

} // namespace sup::cube
