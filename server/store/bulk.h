#pragma once
// Fast inserts of many rows into one table inside the caller's transaction: a prepared
// statement through the SQLite C API, COPY through libpq on PostgreSQL. Both go through the
// handle of the Qt connection, so they share its transaction.
//
//   BulkWriter w(db, "REGIAO", {"CDREGIAO", "NMREGIAO"});
//   w.text("001").text(QStringLiteral("Norte")).endRow();
//   w.finish();
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>

namespace sup::store {

class BulkWriter
{
public:
    BulkWriter(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~BulkWriter();
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    BulkWriter &text(std::string_view utf8);
    BulkWriter &text(const QString &s);
    BulkWriter &text(const char *utf8) { return text(std::string_view(utf8)); }
    BulkWriter &integer(qint64 v);
    BulkWriter &real(double v);
    BulkWriter &null();
    // Writes the row; raises DbError when the row does not have one value per column or the
    // database refuses it.
    void endRow();
    // Writes what is still buffered (PostgreSQL) and releases the statement; raises on a refused
    // row. Writers of several tables may be open at once on one connection.
    void finish();
    qint64 rows() const { return m_rows; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    qint64 m_rows = 0;
};

} // namespace sup::store
