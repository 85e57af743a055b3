#pragma once
// List arguments and the pieces of SQL they become. The screens send lists of codes as runs
// of "_" followed by a value ("_001_002", "_001_002_": a trailing "_" ends the list); a value
// may be quoted with ' or " (a quoted value may hold "_"; a doubled quote inside stands for
// one). Blanks around a value are dropped; empty values are skipped.
//
// Lists never become SQL text: each value is bound to a placeholder of its own, and the SQL
// holds only the placeholder names that SqlBuilder makes up.
#include "db/dialect.h"
#include "db/sql.h"

#include <QString>
#include <QStringList>

namespace sup::rdm {

// Raises RuleError when the list holds more than maxValues values or a quote is not closed.
QStringList splitList(const QString &text, int maxValues = 20000);

// A filter by a code list: all (flag "T") or the values.
struct CodeFilter
{
    bool all = true;
    QStringList values;
};
// flag: the "all" flag argument ("T" = all, anything else = the list); the list argument is
// split only when the flag is not "T".
CodeFilter codeFilter(const QString &flag, const QString &list);

// Collects SQL text and its bound values with generated placeholder names.
class SqlBuilder
{
public:
    // A placeholder for one value: ":P3".
    QString bind(const QVariant &value);
    // "COLUMN IN (:P4, :P5)" for the values, or "1 = 0" for none (matches nothing).
    QString in(const QString &column, const QStringList &values);
    // The condition for a code filter: "1 = 1" for all.
    QString filter(const QString &column, const CodeFilter &f);
    // A table of many keys for one statement: the rows (texts, `columns` each) bound as one JSON
    // value on SQLite and as one text array per column on PostgreSQL, read by the statement as
    // the subquery "(SELECT ... AS K0, ... FROM ...)", so that the statement stays one whatever
    // the number of rows. The caller gives the alias.
    QString rows(Dialect d, const QList<QStringList> &rows, int columns);
    // The same for one column K0.
    QString values(Dialect d, const QStringList &values);
    // "(a.X, a.Y) IN (SELECT K.K0, K.K1 FROM <rows> K)": the condition that the columns hold one of
    // the rows. The list is read once per statement and drives the look-up of an index that
    // begins with the columns; never a correlated EXISTS over the list, which reads it again
    // for every row of the table.
    QString inRows(Dialect d, const QStringList &columns, const QList<QStringList> &rows);
    const SqlParams &params() const { return m_params; }

private:
    SqlParams m_params;
};

} // namespace sup::rdm
