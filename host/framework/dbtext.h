#pragma once
// A label bound to a field of a data source: it shows the field's display text of the current
// row and follows every move, edit and load (empty without a row or without the field).
#include "data/datasource.h"
#include "framework/framework_export.h"

#include <QLabel>
#include <QPointer>

namespace sup {

class SUP_FRAMEWORK_EXPORT DBText : public QLabel
{
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setDataField(const QString &fieldName);
    QString dataField() const { return m_field; }

    // Reads the field again (the data source calls it on every change).
    void refresh();

private:
    QPointer<DataSource> m_source;
    QString m_field;
};

} // namespace sup
