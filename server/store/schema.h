#pragma once
// The one schema source of the store. The schema is a list of versioned migrations applied in
// order; each is made of steps described in C++ (tables, columns, indexes) that render to the
// DDL of SQLite and of PostgreSQL, plus plain SQL steps written per engine where the engines
// differ (the PostgreSQL functions NVLSTR and PARAM). The table SCHEMAVERSAO holds one row per
// applied migration. A later change adds a migration; applied migrations are never edited.
//
// Column types: Varchar(n) is text of at most n characters; Double is a float; Date a date
// without time; DateTime a date and time (SQLite keeps both as ISO text, see db/sql.h); Serial
// an integer key the database numbers; Text is text without a limit.
#include "db/dialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace sup::store {

enum class ColType { Varchar, Integer, Double, Date, DateTime, Serial, Text };

struct Column
{
    QString name;
    ColType type = ColType::Varchar;
    int size = 0; // Varchar only
    bool notNull = false;
    QString defaultValue; // SQL literal, the same on both engines ('N', 0)
    bool secret = false;  // salted hash or sealed value: left out of content hashes
};

struct Index
{
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
    QList<Index> indexes;
    const Column *column(const QString &name) const;
};

struct MigrationStep
{
    enum class Kind { CreateTable, AddColumn, CreateIndex, Sql };
    Kind kind = Kind::Sql;
    Table table;       // CreateTable: the whole table; AddColumn/CreateIndex: its name
    Column column;     // AddColumn
    Index index;       // CreateIndex
    QString sqliteSql; // Sql: text per engine; empty means nothing to do on that engine
    QString postgresSql;
};

struct Migration
{
    int version = 0;
    QString description;
    QList<MigrationStep> steps;
};

const QList<Migration> &migrations();
int latestSchemaVersion();
// The tables as the latest version has them (migrations folded), in creation order.
const QList<Table> &currentTables();
const Table &currentTable(const QString &name); // raises std::out_of_range

// DDL of one table (CREATE TABLE with its primary key) and of its indexes.
QString createTableSql(const Table &t, Dialect d);
QString createIndexSql(const QString &table, const Index &i, Dialect d);
QString columnSql(const Column &c, Dialect d);

// Applies the pending migrations up to target (0: the latest) on db in one transaction; on
// PostgreSQL an advisory lock keeps two server processes from migrating at once. Returns the
// version afterwards.
// The order list's totals per request and region (TOTPEDCOLREG), kept by triggers on PEDCOLETA and
// ITPEDCOLETA. A bulk load drops the triggers, loads, empties the table, fills it again with
// orderTotalsFillSql() and creates the triggers anew.
QStringList orderTotalsTriggerSql(Dialect d);
QStringList dropOrderTotalsTriggerSql(Dialect d);
QString orderTotalsFillSql();

int migrate(QSqlDatabase &db, Dialect d, int target = 0);
// The version recorded in SCHEMAVERSAO, 0 for an empty database.
int schemaVersion(const QSqlDatabase &db);

} // namespace sup::store
