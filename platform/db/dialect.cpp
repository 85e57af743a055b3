/*
 * Maps a Qt driver name, or for ODBC the data source text, to a dialect and a dialect to its
 * display name, with Unknown as the answer when nothing fits.
 */
#include "db/dialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>

namespace sup {

// The driver name must match whole, in upper or lower case. For QODBC the first engine name found
// in databaseName wins: "Driver={SQL Server};Database=Oracle" gives MSSQL because that test comes
// first.
Dialect dialectFromDriverName(const QString &driverName, const QString &databaseName)
{
    const QString n = driverName.toUpper();
    if (n == QLatin1String("QSQLITE"))
        return Dialect::SQLite;
    if (n == QLatin1String("QPSQL"))
        return Dialect::PostgreSQL;
    if (n == QLatin1String("QOCI"))
        return Dialect::Oracle;
    if (n == QLatin1String("QIBASE"))
        return Dialect::InterBase;
    if (n == QLatin1String("QTDS"))
        return Dialect::MSSQL;
    if (n == QLatin1String("QODBC")) {
        // ODBC says nothing by itself; the data source names the engine.
        if (databaseName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
            return Dialect::MSSQL;
        if (databaseName.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
            return Dialect::Oracle;
        if (databaseName.contains(QLatin1String("Firebird"), Qt::CaseInsensitive) ||
            databaseName.contains(QLatin1String("InterBase"), Qt::CaseInsensitive))
            return Dialect::InterBase;
        if (databaseName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
            return Dialect::PostgreSQL;
        if (databaseName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
            return Dialect::SQLite;
    }
    return Dialect::Unknown;
}

Dialect dialectOf(const QSqlDatabase &db)
{
    // A driver object of our own (db/pgdriver.h) gives its engine as its object name.
    if (db.driverName().isEmpty() && db.driver())
        return dialectFromDriverName(db.driver()->objectName(), db.databaseName());
    return dialectFromDriverName(db.driverName(), db.databaseName());
}

QString dialectName(Dialect d)
{
    // There is no default label, so a compiler that checks switches can point out an enumerator
    // added without a name. Unknown and stray values share the return at the end.
    switch (d) {
    case Dialect::SQLite:
        return QStringLiteral("SQLite");
    case Dialect::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case Dialect::Oracle:
        return QStringLiteral("Oracle");
    case Dialect::MSSQL:
        return QStringLiteral("MSSQL");
    case Dialect::InterBase:
        return QStringLiteral("InterBase");
    case Dialect::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

} // namespace sup
