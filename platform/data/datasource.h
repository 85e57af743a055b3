#pragma once
// Links a dataset to the grids and edits that show it. The dataset tells its data sources what
// changed; a disabled data source (or a dataset with its controls disabled) says nothing.
#include "data/clientdataset.h"
#include "data/data_export.h"

#include <QObject>
#include <QPointer>

namespace sup {

class SUP_DATA_EXPORT DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(ClientDataSet *dataSet, QObject *parent = nullptr);
    ~DataSource() override;

    ClientDataSet *dataSet() const { return m_dataSet; }
    void setDataSet(ClientDataSet *dataSet);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    DataSetState state() const;

signals:
    // Anything may have changed: rows, order, fields, or the dataset itself.
    void dataChanged();
    // The values of one view row changed in place.
    void recordChanged(int row);
    // A field of the current row was set (edits refresh from it).
    void fieldChanged(sup::Field *field);
    // The current row moved.
    void scrolled(int row);
    void stateChanged(sup::DataSetState state);
    void dataSetChanged(); // another dataset was attached

private:
    friend class ClientDataSet;
    QPointer<ClientDataSet> m_dataSet;
    bool m_enabled = true;
};

} // namespace sup
