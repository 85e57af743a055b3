#pragma once
// Query rows read with the engine's own calls: SQLite's statement (sqlite3_column_*) and, on
// PostgreSQL, libpq's result behind the query (PQgetvalue), without Qt's values per cell. A row
// goes into a data packet (readRows) or straight into a reply body as packet JSON (writeRows),
// each cell as the wire codec writes the value the Qt driver would have given. Cells the fast
// path does not know (a number in a text field, an invalid UTF-8 text, a date that is not ISO
// text) take the driver's value and the same conversion as before, so the bytes never differ.
#include "core/packet.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "rdm/replybody.h"

#include <QSqlDatabase>
#include <QVariant>
#include <functional>
#include <memory>
#include <string_view>

namespace sup::rdm {

struct RawCell
{
    enum class Kind { Null, Integer, Real, Text, Other };
    Kind kind = Kind::Other;
    qint64 integer = 0;
    double real = 0;
    std::string_view text; // valid until the next row
};

class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual bool next() = 0;
    virtual int columns() const = 0;
    // Column i of the current row as the engine holds it.
    virtual RawCell cell(int i) = 0;
    // Column i as the Qt driver gives it.
    virtual QVariant value(int i) = 0;
    // Column i as UTF-8 text (keys of the rows), empty for null; appendText() adds it to out.
    std::string text(int i);
    void appendText(int i, std::string &out);
};

// Runs sql with params on db. SQLite and PostgreSQL stores read through their own calls; any
// other goes through QSqlQuery. Raises DbError when the store refuses the statement.
std::unique_ptr<RowSource> openRows(const QSqlDatabase &db, Dialect d, const QString &sql,
                                    const SqlParams &params);

// Writes a packet with these fields and every remaining row of src (one column per field, in
// order; more columns are ignored). onRow, when given, sees each row before it is written.
// Gives the number of rows.
qint64 writePacket(ValueWriter &w, RowSource &src, const QList<FieldDef> &fields,
                   const std::function<void(RowSource &)> &onRow = {});

} // namespace sup::rdm
