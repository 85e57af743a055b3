#pragma once
// Which SQL dialect a connection speaks. The host's query component picks among the dialect
// variants of a look-up text by it; the default text serves the dialects without a variant.
#include "db/db_export.h"

#include <QSqlDatabase>
#include <QString>

namespace sup {

enum class Dialect { Unknown, SQLite, PostgreSQL, Oracle, MSSQL, InterBase };

// From the Qt driver name ("QSQLITE", "QPSQL", "QOCI", "QODBC" with a SQL Server data source,
// "QIBASE") or, failing that, from the driver's own name for itself.
SUP_DB_EXPORT Dialect dialectOf(const QSqlDatabase &db);
SUP_DB_EXPORT Dialect dialectFromDriverName(const QString &driverName, const QString &databaseName = {});
SUP_DB_EXPORT QString dialectName(Dialect d);

} // namespace sup
