#pragma once
// Reading query results into data packets with the field definitions the client datasets
// expect: the query's columns come in the order of the definitions; texts are cut to their
// field size, dates of either engine become date-time values, nulls stay null.
#include "core/packet.h"
#include "db/dialect.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace sup::rdm {

FieldDef textField(const char *name, int size);
FieldDef fixedField(const char *name, int size);
FieldDef floatField(const char *name);
FieldDef integerField(const char *name);
FieldDef dateTimeField(const char *name);

// A driver's value as field f holds it.
Variant cellFromValue(const QVariant &v, const FieldDef &f);
// The value of column i of the current row as field f holds it.
Variant cellValue(const QSqlQuery &q, int i, const FieldDef &f);

// A date or date-time column as ISO text ("yyyy-MM-dd HH:mm:ss"), which cellValue() reads
// fastest; SQLite keeps them so already.
QString isoText(Dialect d, const QString &column);

// Appends every remaining row of q to p (one column per field of p).
void readRows(QSqlQuery &q, DataPacket &p);

// Runs sql with params and appends its rows to p as readRows() does, the rows read as
// rdm/rowwriter.h reads them (the engine's own calls, no cached result of the driver).
void queryRows(const QSqlDatabase &db, Dialect d, const QString &sql, const SqlParams &params, DataPacket &p);

} // namespace sup::rdm
