/*
 * Ties listeners to a dataset through a QPointer, so state() gives Inactive when no dataset is set
 * or it has been destroyed.
 */
#include "data/datasource.h"

namespace sup {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(ClientDataSet *dataSet, QObject *parent) : QObject(parent)
{
    setDataSet(dataSet);
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Only enabling signals: listeners may have missed changes meanwhile and must reread
    // everything.
    if (enabled)
        emit dataChanged();
}

DataSetState DataSource::state() const
{
    return m_dataSet ? m_dataSet->state() : DataSetState::Inactive;
}

} // namespace sup
