#pragma once
// The in-memory table every screen works on: fields, a cursor, edit states, events, indexes,
// key search, locate, filters and a change log that comes back as a delta packet.
//
// Rows live in typed columns (one vector per field), addressed by record numbers (renumbered
// only by a merge or an undo of the change log); the cursor walks a view of record numbers in
// index order with the filter applied. Loading, scrolling and locating allocate nothing per row.
#include "data/abort.h"
#include "data/data_export.h"
#include "data/field.h"

#include <QFlags>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace sup {

class DataSource;

enum class DataSetState : quint8 { Inactive, Browse, Edit, Insert, CalcFields };

// What the change log holds for a record since the last load or merge.
enum class UpdateStatus : quint8 { Unmodified, Modified, Inserted, Deleted };

enum class LocateOption : quint8 { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

enum class IndexOption : quint8 { CaseInsensitive = 1, Descending = 2 };
Q_DECLARE_FLAGS(IndexOptions, IndexOption)

class SUP_DATA_EXPORT ClientDataSet : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(ClientDataSet &)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- Fields -------------------------------------------------------------------------
    // Fields declared before opening are kept by loads (matched by name, attributes kept);
    // a dataset without declared data fields takes its fields from each packet it loads and
    // drops them again when it closes.
    Field &addField(const QString &name, FieldType type, int size = 0);
    Field &addCalcField(const QString &name, FieldType type, int size = 0);
    void clearFields(); // inactive datasets only
    int fieldCount() const;
    Field &field(int index) const;
    Field *findField(const QString &name) const;   // case-insensitive; null when absent
    Field &fieldByName(const QString &name) const; // raises DataSetError when absent
    QList<FieldDef> fieldDefs() const;             // the data fields, in order

    // --- Opening and data ---------------------------------------------------------------
    void createDataSet(); // opens empty with the declared fields
    void close();
    bool active() const;
    // Loads a packet whole: replaces rows, empties the change log, rebuilds the view,
    // goes to the first row; runs afterOpen and afterScroll. A delta packet loads its rows
    // as they are (kinds are ignored). A Variant that holds no packet raises DataSetError.
    void setData(const DataPacket &packet);
    void setData(const Variant &packet);
    // The current rows (deleted rows left out, inserted rows in), without calculated fields,
    // in load order (not index order) and regardless of the filter.
    DataPacket data() const;
    void emptyDataSet(); // no rows, empty change log, still open
    bool isEmpty() const;
    int recordCount() const; // rows of the view (the filter applied)

    // --- Cursor -------------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based; 0 when empty
    void setRecNo(int recNo);
    int currentRow() const; // 0-based view row; -1 when empty
    void goToRow(int row);  // clamps to the view

    // --- States -------------------------------------------------------------------------
    DataSetState state() const;
    void edit();
    void insert(); // before the current row
    void append(); // after the last row
    void post();   // no-op in browse state
    void cancel(); // no-op in browse state
    void deleteRecord();
    bool modified() const;             // a field was set since edit/insert
    UpdateStatus updateStatus() const; // of the current row

    // --- Search -------------------------------------------------------------------------
    // Moves to the first row of the view whose fields ("A;B") equal the values; false (and
    // the cursor stays) when none matches. Text compares without case with CaseInsensitive,
    // and as a prefix of the row's text with PartialKey. Fields that lead the active index,
    // compared with the index's letter case, are found by halving the view, not by a scan.
    bool locate(const QString &fields, const Variant &value, LocateOptions options = {});
    bool locate(const QString &fields, const VariantList &values, LocateOptions options = {});
    // The view row that locate would move to, without moving; -1 when none.
    int findRow(const QString &fields, const VariantList &values, LocateOptions options = {}) const;
    // Values of resultFields ("X" gives the value, "X;Y" an array) of the first matching row,
    // without moving; Null when none matches.
    Variant lookup(const QString &keyFields, const VariantList &values, const QString &resultFields) const;

    // --- Indexes ------------------------------------------------------------------------
    // The view is ordered by the active index: index field names (ascending, case-sensitive)
    // or a named index. Ties keep load order. Setting one clears the other; "" means none.
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;
    void addIndex(const QString &name, const QString &fields, IndexOptions options = {});
    void deleteIndex(const QString &name);
    bool hasIndex(const QString &name) const; // case-insensitive
    QStringList indexNames() const;
    void setIndexName(const QString &name);
    QString indexName() const;
    // Key search on the active index's fields (a prefix of them when fewer values are given).
    // findKey moves to the first equal row; findNearest to the first row not below the values.
    bool findKey(const VariantList &values);
    void findNearest(const VariantList &values);

    // --- Filter -------------------------------------------------------------------------
    // Expression: comparisons of fields ([NAME] or NAME) with texts ('it''s'), numbers,
    // other fields or NULL, by = <> < > <= >=, joined by AND, OR, NOT and parentheses.
    // A parse error raises DataSetError when the filter is applied.
    void setFilter(const QString &expression);
    QString filter() const;
    void setFiltered(bool filtered);
    bool filtered() const;
    void setFilterCaseInsensitive(bool caseInsensitive);
    // A text as a filter literal, apostrophes doubled: build expressions with it, never by
    // pasting outside text between quotes.
    static QString quoteFilterText(const QString &text);
    // Extra row test while filtered (reads the active record); false hides the row.
    std::function<bool(ClientDataSet &)> onFilterRecord;

    // --- Controls -----------------------------------------------------------------------
    // While disabled, data sources hear nothing; the last enableControls sends one refresh.
    // Dataset events (afterScroll and the rest) still run.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- Change log ---------------------------------------------------------------------
    // One entry per changed row: a modified loaded row, an inserted row, a deleted loaded
    // row. Edits of an inserted row keep it one inserted row; deleting it drops it.
    int changeCount() const;
    // Loaded rows in load order, then inserted rows in the order they were posted: a modified
    // row as an Original row (values as loaded) followed by a Modified row (values now), a
    // deleted row as a Deleted row (values as loaded), an inserted row as one Inserted row.
    DataPacket delta() const;
    void mergeChangeLog(); // the current rows become the base
    void cancelUpdates();  // back to the base; a pending edit is cancelled first

    int tag() const;
    void setTag(int tag);

    // --- Events -------------------------------------------------------------------------
    // A before-handler that throws AbortError cancels its operation silently; any other
    // exception leaves the dataset as it was and goes on to the caller. Scroll events run on
    // every move of the cursor: first/last/next/prior/moveBy/goToRow, a successful locate or
    // key search, a load, insert and append, deleteRecord, and the cancel of an insert.
    Handler beforeEdit, afterEdit;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforePost, afterPost;
    Handler beforeDelete, afterDelete;
    Handler beforeCancel, afterCancel;
    Handler beforeScroll, afterScroll;
    Handler afterOpen, beforeClose, afterClose;
    Handler onCalcFields; // for each row at load and for the current row on scroll and post

    // --- Rows other than the current one --------------------------------------------------
    // Makes a view row the active record for field reads (no events, no scrolling), as a grid
    // does when it draws a row; the previous active record comes back at the end of the scope.
    class ActiveRow
    {
    public:
        ActiveRow(const ClientDataSet &ds, int row);
        ~ActiveRow();
        ActiveRow(const ActiveRow &) = delete;
        ActiveRow &operator=(const ActiveRow &) = delete;

    private:
        const ClientDataSet &m_ds;
        qint64 m_saved;
    };
    Variant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;

    // Data sources attached to this dataset (DataSource::setDataSet keeps it up to date).
    QList<DataSource *> dataSources() const;

private:
    friend class Field;
    friend class DataSource;
    struct Private;
    struct Source; // what a load takes its fields and rows from
    void load(const Source &source);
    std::unique_ptr<Private> d;
};

} // namespace sup

Q_DECLARE_OPERATORS_FOR_FLAGS(sup::LocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(sup::IndexOptions)
