#pragma once
// Database look-ups of the screens on the company database. dtmDBGeral is the host's data module:
// it holds the one shared connection that every TADOIBQuery uses. A query keeps a default text
// (SQL, which serves SQLite and PostgreSQL, and any dialect without a text of its own) and
// dialect texts (SQL_ORACLE, SQL_MSSQL, SQL_IB); Open runs the one that fits the connected
// database, with its ":NAME" parameters bound (a parameter never set is null). Values are never
// pasted into the text.
//
// The rows land in the query's dataset (a ClientDataSet), reached through FieldByName, IsEmpty
// and the data source. Declare fields before opening (addField) to fix their order, types,
// labels, widths and masks; without declared fields the dataset takes the result's columns.
#include "data/datasource.h"
#include "db/database.h"
#include "framework/framework_export.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace sup {

class SUP_FRAMEWORK_EXPORT TdtmDBGeral : public QObject
{
    Q_OBJECT
public:
    explicit TdtmDBGeral(QObject *parent = nullptr);
    // The shared connection (not owned); null: not connected.
    void setDatabase(Database *database);
    Database *database() const { return m_db; }
    bool connected() const { return m_db != nullptr; }
    Dialect dialect() const;

private:
    Database *m_db = nullptr;
};

// The host's data module.
SUP_FRAMEWORK_EXPORT TdtmDBGeral *dtmDBGeral();

class QueryParam
{
public:
    const QString &name() const { return m_name; }
    const Variant &value() const { return m_value; }
    void setValue(const Variant &v) { m_value = v; }
    void setAsString(const QString &s) { m_value = s; }
    void setAsInteger(qint64 v) { m_value = v; }
    void setAsFloat(double v) { m_value = v; }
    void setAsDateTime(DateTime v) { m_value = v; }
    void clear() { m_value = Variant(); }
    bool isNull() const { return m_value.isNull(); }

private:
    friend class TADOIBQuery;
    QString m_name;
    Variant m_value;
};

class SUP_FRAMEWORK_EXPORT TADOIBQuery : public QObject
{
    Q_OBJECT
public:
    explicit TADOIBQuery(QObject *parent = nullptr);
    ~TADOIBQuery() override;

    QString SQL;
    QString SQL_ORACLE;
    QString SQL_MSSQL;
    QString SQL_IB;

    // The text that runs on a dialect.
    QString textFor(Dialect dialect) const;
    // Parameter names of a text, in order of first use, upper case, without the colon.
    static QStringList parameterNames(const QString &sql);

    Field &addField(const QString &name, FieldType type, int size = 0);
    QueryParam &ParamByName(const QString &name);

    // Runs the text on dtmDBGeral's connection. Raises DbError (no connection, a failing text).
    void Open();
    void Close();
    bool Active() const;
    bool IsEmpty() const;
    Field &FieldByName(const QString &name) const;

    ClientDataSet *dataSet() const { return m_ds; }
    DataSource *dataSource() const { return m_dts; }

private:
    ClientDataSet *m_ds;
    DataSource *m_dts;
    QHash<QString, QueryParam> m_params; // by upper-case name
};

// Data of a product by the code users type (CDARVPROD) or, failing that, by its key
// (CDPRODUTO): element 0 is the name, then CDARVPROD, SGUNIDADE and CDPRODUTO. Empty when no
// product has the code.
SUP_FRAMEWORK_EXPORT QStringList Dados_Produto(const QString &code);

} // namespace sup
