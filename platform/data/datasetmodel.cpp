/*
 * Shows the rows of a data source's dataset as a flat, read-only Qt table. Source signals drive
 * it: a data change resets the whole model, while a record or field change repaints one row.
 * m_rows is the row count last announced to the views and changes only in a reset, so it can
 * differ from the dataset's own count in between. Columns are kept as field names and looked up on
 * each access, so no field pointer is held across a reload.
 */
#include "data/datasetmodel.h"

namespace sup {

DatasetModel::DatasetModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (source) {
        connect(source, &DataSource::dataChanged, this, &DatasetModel::reset);
        connect(source, &DataSource::recordChanged, this, &DatasetModel::onRecordChanged);
        // The signal names a field but no row, so the whole current row is repainted.
        connect(source, &DataSource::fieldChanged, this, [this](Field *) {
            if (ClientDataSet *ds = dataSet())
                onRecordChanged(ds->currentRow());
        });
    }
    rebuildColumns();
    const ClientDataSet *ds = dataSet();
    m_rows = ds && ds->active() ? ds->recordCount() : 0;
}

DatasetModel::~DatasetModel() = default;

ClientDataSet *DatasetModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DatasetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    // An empty list returns the model to showing the visible fields; m_names keeps the request, so
    // later resets apply it again.
    m_names = fieldNames;
    rebuildColumns();
    endResetModel();
}

QStringList DatasetModel::columns() const
{
    return m_shown;
}

void DatasetModel::rebuildColumns()
{
    m_shown.clear();
    if (!m_names.isEmpty()) {
        // Requested names are not checked against the dataset. One without a field keeps its
        // column, with empty cells and the bare name as its header.
        m_shown = m_names;
    } else if (const ClientDataSet *ds = dataSet()) {
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (ds->field(i).visible())
                m_shown.append(ds->field(i).fieldName());
    }
}

Field *DatasetModel::fieldAt(int column) const
{
    const ClientDataSet *ds = dataSet();
    if (!ds || column < 0 || column >= m_shown.size())
        return nullptr;
    return ds->findField(m_shown.at(column));
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DatasetModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= m_shown.size())
        return;
    // Keyed by upper-cased field name and not by position, so a title follows its field when
    // columns change and survives a reset.
    m_titles.insert(m_shown.at(column).toUpper(), title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::reset()
{
    beginResetModel();
    rebuildColumns();
    const ClientDataSet *ds = dataSet();
    // Updated between the begin and end calls, so views never see the count change outside a
    // reset. A closed or absent dataset counts as no rows.
    m_rows = ds && ds->active() ? ds->recordCount() : 0;
    endResetModel();
}

void DatasetModel::onRecordChanged(int row)
{
    // Rows outside the announced count are ignored, since views do not know them; this also covers
    // -1, when there is no current row.
    if (row < 0 || row >= m_rows || m_shown.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_shown.size()) - 1));
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DatasetModel::toQVariant(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Null:
        return QVariant();
    case Variant::Type::String:
        return v.toString();
    case Variant::Type::Integer:
        return QVariant::fromValue(v.toInt());
    case Variant::Type::Double:
        return v.toDouble();
    case Variant::Type::Boolean:
        return v.toBool();
    case Variant::Type::DateTime:
        return v.toDateTime().toQDateTime();
    case Variant::Type::Packet:
    case Variant::Type::Array:
        return QVariant();
    }
    return QVariant();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ClientDataSet *ds = dataSet();
    // Asks the dataset itself, because it may have closed or lost rows since m_rows was set.
    if (!ds || !ds->active() || index.row() >= ds->recordCount())
        return QVariant();
    const Field *f = fieldAt(index.column());
    // Answered before the field check, so a column without a matching field can still tell its
    // name.
    if (role == FieldNameRole)
        return m_shown.at(index.column());
    if (!f)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return ds->displayTextAt(index.row(), f->index());
    case Qt::EditRole: {
        // asString() takes no row, so the scope makes this row the active one for the read,
        // without moving the cursor.
        const ClientDataSet::ActiveRow scope(*ds, index.row());
        return f->asString();
    }
    case ValueRole:
        return toQVariant(ds->valueAt(index.row(), f->index()));
    case Qt::TextAlignmentRole: {
        const FieldType t = f->dataType();
        const bool number = t == FieldType::Integer || t == FieldType::Float;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_shown.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // A title set by the caller wins, then the field's label, then the bare name. An empty
        // title counts as none and so restores the label.
        const QString own = m_titles.value(m_shown.at(section).toUpper());
        if (!own.isEmpty())
            return own;
        if (const Field *f = fieldAt(section))
            return f->displayLabel();
        return m_shown.at(section);
    }
    if (role == FieldNameRole)
        return m_shown.at(section);
    return QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable, views do not open editors on these cells, although EditRole supplies
    // a text.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace sup
