#pragma once
// A table model over a DataSource: one row per view row, one column per field (the visible
// fields unless columns are set by name). Display text comes from the field (display format,
// onGetText) with the row as the dataset's active record, as grids expect.
#include "data/data_export.h"
#include "data/datasource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

namespace sup {

class SUP_DATA_EXPORT DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1, // the raw value as a QVariant (invalid for null)
        FieldNameRole,                // the column's field name
    };

    explicit DatasetModel(DataSource *source, QObject *parent = nullptr);
    ~DatasetModel() override;

    DataSource *dataSource() const { return m_source; }
    ClientDataSet *dataSet() const;

    // Columns by field name; empty means every visible field, in field order. Unknown names
    // show as empty columns titled with the name.
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const;
    Field *fieldAt(int column) const;
    int columnOf(const QString &fieldName) const; // -1 when absent
    // A title of the column's own, kept for its field name across reloads; without it the
    // field's display label is shown.
    void setColumnTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QVariant toQVariant(const Variant &value);

private:
    void reset();
    void rebuildColumns();
    void onRecordChanged(int row);

    QPointer<DataSource> m_source;
    QStringList m_names;              // as set; empty = visible fields
    QStringList m_shown;              // resolved column names
    QHash<QString, QString> m_titles; // by upper-case field name
    int m_rows = 0;
};

} // namespace sup
