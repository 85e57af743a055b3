#pragma once
// Which SQL dialect a connection speaks. The host's query component picks among the dialect
// variants of a look-up text by it; the default text serves the dialects without a variant.
#include <QSqlDatabase>
#include <QString>

namespace sup {

enum class Dialect { Unknown, SQLite, PostgreSQL, Oracle, MSSQL, InterBase };

// From the Qt driver name ("QSQLITE", "QPSQL", "QOCI", "QODBC" with a SQL Server data source,
// "QIBASE") or, failing that, from the driver's own name for itself.
Dialect dialectOf(const QSqlDatabase &db);
Dialect dialectFromDriverName(const QString &driverName, const QString &databaseName = {});
QString dialectName(Dialect d);

} // namespace sup
