/*
 * Keeps a label's text equal to one field of the current row. The setters and the signals of the
 * data source all lead to refresh(), which reads the field anew, so no copy of the value can go
 * stale.
 */
#include "framework/dbtext.h"

namespace sup {

DBText::DBText(QWidget *parent) : QLabel(parent) {}

void DBText::setDataSource(DataSource *source)
{
    // Without this, a source set twice would call refresh twice per change.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &DataSource::dataChanged, this, &DBText::refresh);
        connect(source, &DataSource::dataSetChanged, this, &DBText::refresh);
        connect(source, &DataSource::scrolled, this, &DBText::refresh);
        connect(source, &DataSource::recordChanged, this, &DBText::refresh);
        connect(source, &DataSource::fieldChanged, this, &DBText::refresh);
        connect(source, &DataSource::stateChanged, this, &DBText::refresh);
    }
    refresh();
}

void DBText::setDataField(const QString &fieldName)
{
    m_field = fieldName;
    refresh();
}

void DBText::refresh()
{
    const ClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    const Field *f = ds && ds->active() && !ds->isEmpty() ? ds->findField(m_field) : nullptr;
    setText(f ? f->displayText() : QString());
}

} // namespace sup
