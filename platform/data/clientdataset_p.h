/*
 * Holds a table as parallel columns and orders, filters, searches and scrolls it through lists of
 * record numbers. A load or a change of index or filter is reflected by resolving the key fields,
 * compiling the filter and then rebuilding the view, because sorting needs the first and row
 * testing the second. Moving the cursor goes through beginScroll, a change of the position, and
 * endScroll. Handlers and filter tests read a chosen record through a temporary override that
 * outranks the cursor. Notices to data sources pass through one gate that holds them back while
 * controls are disabled.
 */
#pragma once
// The private side of ClientDataSet (internal), shared by the dataset, its fields and its data
// sources.
#include "data/clientdataset.h"
#include "data/columns.h"
#include "data/datasource.h"
#include "data/filterexpr.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <numeric>

namespace sup {

namespace detail {

// "A;B" as a list of names; blanks around each name are dropped.
QStringList splitNames(const QString &names);

// Being marked noreturn lets a caller end a branch with this call without a return value of its
// own.
[[noreturn]] inline void raise(const QString &text)
{
    // toStdString encodes as UTF-8, so accented letters in the message survive.
    throw DataSetError(text.toStdString());
}

} // namespace detail

// Three levels of numbering meet here: a record number indexes recs and the columns, order lists
// the live records, and view lists the visible ones. A view row has to be turned into a record
// number through view before a column is read.
struct ClientDataSet::Private
{
    explicit Private(ClientDataSet *owner) : q(owner) {}

    ClientDataSet *q;
    // A field's index is its place in this list and also the place of its column in cols, so both
    // lists must change together.
    std::vector<std::unique_ptr<Field>> fields;
    bool dynamicFields = false;       // data fields came from the last packet
    std::vector<detail::Column> cols; // one per field

    // Bookkeeping for one record; its values are in the columns under the same number.
    struct Rec
    {
        UpdateStatus status = UpdateStatus::Unmodified;
        bool live = true;             // in `order`
        bool base = true;             // part of the last loaded or merged state
        quint32 orig = detail::kNone; // copy of the values as loaded, for a modified row
    };
    // Has one entry per column cell, live or not. A dead record keeps its slot so that the numbers
    // of later records stay valid.
    std::vector<Rec> recs;
    std::vector<quint32> order; // live records in load order
    std::vector<quint32> view;  // order, filtered, in index order
    // An index into view, not a record number; -1 when the view is empty.
    int pos = -1;
    bool bof = true;
    bool eof = true;
    DataSetState state = DataSetState::Inactive;
    // A record number that field reads use in place of the cursor; -1 means none. It is mutable
    // because const paths such as the filter test set it for a moment and put it back.
    mutable qint64 activeOverride = -1;

    quint32 editRec = detail::kNone;
    std::vector<Variant> backup;
    bool modified = false;
    int changes = 0;

    struct IndexDef
    {
        QString name;
        QString fields;
        IndexOptions options;
    };
    QList<IndexDef> indexes;
    QString indexFieldNames;
    QString indexName;
    // Field indexes of the active index, leading key first. Empty means the view stays in the
    // sequence of `order`.
    std::vector<int> keyFields;
    Qt::CaseSensitivity keyCase = Qt::CaseSensitive;
    bool keyDescending = false;

    QString filterText;
    bool filtered = false;
    bool filterCaseInsensitive = false;
    std::unique_ptr<detail::FilterExpr> filterExpr;

    int disableCount = 0;
    // Remembers that at least one notice was held back while controls were disabled.
    bool pending = false;
    int tag = 0;
    QList<QPointer<DataSource>> sources;

    // --- helpers ---------------------------------------------------------------------------

    QString name() const
    {
        return q->objectName().isEmpty() ? QStringLiteral("conjunto de dados") : q->objectName();
    }

    void checkActive() const
    {
        if (state == DataSetState::Inactive)
            detail::raise(QStringLiteral("Operação não permitida: %1 está fechado.").arg(name()));
    }

    // Resolves the record that field reads refer to: the override first, then the row under the
    // cursor, and -1 when there is neither.
    qint64 activeRec() const
    {
        if (activeOverride >= 0)
            return activeOverride;
        // The range test covers both the -1 of an empty view and a position past its end.
        return pos >= 0 && pos < int(view.size()) ? qint64(view[pos]) : -1;
    }

    // Adds a null cell to each column along with the Rec, which keeps their lengths equal. The
    // record is not yet in order or view; the caller has to place it.
    quint32 newRecord(bool base)
    {
        for (detail::Column &c : cols)
            c.pushNull();
        Rec r;
        r.base = base;
        recs.push_back(r);
        return quint32(recs.size() - 1);
    }

    bool isDataField(int f) const { return fields[f]->kind() == FieldKind::Data; }

    // --- handlers ----------------------------------------------------------------------------

    // false when the handler aborted.
    bool run(const Handler &h)
    {
        // An unset handler counts as consent, so callers need no test of their own.
        if (!h)
            return true;
        try {
            h(*q);
        } catch (const AbortError &) {
            // Only AbortError is turned into a result; any other exception passes through to the
            // caller.
            return false;
        }
        return true;
    }

    // --- notifications -----------------------------------------------------------------------

    template <typename Fn> void each(Fn fn)
    {
        // Nothing is queued: the individual notice is dropped and just the flag stays.
        if (disableCount > 0) {
            pending = true;
            return;
        }
        const auto list = sources; // a slot may detach a source
        // A QPointer becomes null when its source is destroyed, so each one is tested right before
        // its call, even if an earlier slot deleted it.
        for (const QPointer<DataSource> &s : list)
            if (s && s->enabled())
                fn(s.data());
    }
    void notifyData()
    {
        each([](DataSource *s) { emit s->dataChanged(); });
    }
    void notifyRecord(int row)
    {
        each([row](DataSource *s) { emit s->recordChanged(row); });
    }
    void notifyField(Field *f)
    {
        each([f](DataSource *s) { emit s->fieldChanged(f); });
    }
    void notifyScroll()
    {
        // The row is copied first, so all sources hear the same number even if a slot moves the
        // cursor meanwhile.
        const int row = pos;
        each([row](DataSource *s) { emit s->scrolled(row); });
    }
    void setState(DataSetState st)
    {
        if (state == st)
            return;
        // The new state is stored before the notice goes out, so a slot that asks for the state
        // sees the new one.
        state = st;
        each([st](DataSource *s) { emit s->stateChanged(st); });
    }

    // --- calculated fields -------------------------------------------------------------------

    bool hasCalc() const
    {
        return std::any_of(fields.begin(), fields.end(), [](const auto &f) { return f->calculated(); });
    }

    // Runs onCalcFields with r as the active record, whatever row the cursor is on. The state set
    // here is also what checkNotCalculating tests to refuse scrolling or posting from inside the
    // handler.
    void calcRecord(quint32 r)
    {
        if (!q->onCalcFields || !hasCalc())
            return;
        const qint64 savedOverride = activeOverride;
        const DataSetState savedState = state;
        // Calculated cells are cleared first, so one the handler leaves unset ends up null instead
        // of keeping its previous value.
        for (size_t f = 0; f < fields.size(); ++f)
            if (!isDataField(int(f)))
                cols[f].set(r, Variant());
        activeOverride = r;
        state = DataSetState::CalcFields; // quietly: grids need not hear of the pass
        // Restoring in a destructor puts override and state back even when the handler throws.
        struct Restore
        {
            Private *p;
            qint64 o;
            DataSetState s;
            ~Restore()
            {
                p->activeOverride = o;
                p->state = s;
            }
        } restore{this, savedOverride, savedState};
        // The result is ignored: an abort just ends the calculation for this record, with whatever
        // was set so far.
        run(q->onCalcFields);
    }

    void calcAll()
    {
        if (!q->onCalcFields || !hasCalc())
            return;
        // Walks order and not view, so hidden rows get their values too and a filter or index on a
        // calculated field has something to read.
        for (quint32 r : order)
            calcRecord(r);
    }

    // --- index and filter --------------------------------------------------------------------

    void resolveKey()
    {
        // Starts from the defaults of plain index field names, ascending and case-sensitive; a
        // matching named index then overrides names, case and direction.
        keyFields.clear();
        keyCase = Qt::CaseSensitive;
        keyDescending = false;
        QString names = indexFieldNames;
        if (!indexName.isEmpty()) {
            for (const IndexDef &ix : indexes)
                if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0) {
                    names = ix.fields;
                    if (ix.options.testFlag(IndexOption::CaseInsensitive))
                        keyCase = Qt::CaseInsensitive;
                    keyDescending = ix.options.testFlag(IndexOption::Descending);
                }
        }
        // The sequence of the names is the priority of the keys. A name without a field raises
        // through fieldByName.
        for (const QString &n : detail::splitNames(names))
            keyFields.push_back(q->fieldByName(n).index());
    }

    // The ordering that sorting, repositioning and searching must agree on. Keys are compared in
    // turn and the first difference decides.
    bool lessRec(quint32 a, quint32 b) const
    {
        for (int f : keyFields) {
            int c = cols[f].compare(a, b, keyCase);
            if (c != 0)
                return keyDescending ? c > 0 : c < 0;
        }
        // The tie-break is not reversed for a descending index: records 3 and 7 with equal keys
        // stay 3, 7 either way. It also means that two different records never compare as equal.
        return a < b;
    }

    // Sorts the view under the active index. A case-insensitive index folds each text key once
    // instead of folding both sides of every comparison; the order is the same as lessRec's.
    void sortView()
    {
        const bool fold = keyCase == Qt::CaseInsensitive &&
                          std::any_of(keyFields.begin(), keyFields.end(),
                                      [this](int f) { return detail::isText(cols[f].type); });
        if (!fold) {
            std::sort(view.begin(), view.end(), [this](quint32 a, quint32 b) { return lessRec(a, b); });
            return;
        }
        // One list per key, addressed by record number; a list left empty marks a key that is not
        // text and is compared through its column.
        std::vector<std::vector<QString>> folded(keyFields.size());
        for (size_t k = 0; k < keyFields.size(); ++k) {
            const detail::Column &c = cols[keyFields[k]];
            if (!detail::isText(c.type))
                continue;
            folded[k].resize(recs.size());
            // Only visible records are folded, and nulls are skipped because the comparison below
            // settles them before it looks at the text.
            for (quint32 r : view)
                if (!c.nul[r])
                    folded[k][r] = c.text(r).toCaseFolded();
        }
        std::sort(view.begin(), view.end(), [&](quint32 a, quint32 b) {
            for (size_t k = 0; k < keyFields.size(); ++k) {
                const detail::Column &c = cols[keyFields[k]];
                int cmp;
                if (folded[k].empty()) {
                    cmp = c.compare(a, b, keyCase);
                } else {
                    // Null sorts below any text, and two nulls are equal. Ascending puts nulls
                    // first; descending turns the sign and puts them last.
                    const bool na = c.nul[a], nb = c.nul[b];
                    cmp = (na || nb) ? (na == nb ? 0 : (na ? -1 : 1)) : folded[k][a].compare(folded[k][b]);
                }
                if (cmp != 0)
                    return keyDescending ? cmp > 0 : cmp < 0;
            }
            return a < b;
        });
    }

    // Decides whether a record is visible: both the expression and onFilterRecord must accept it,
    // and the handler is not asked once the expression has refused.
    bool passes(quint32 r) const
    {
        if (!filtered)
            return true;
        if (filterExpr) {
            // The expression reads the columns directly by record number, so it needs no override.
            const auto value = [this, r](int f) { return cols[f].get(r); };
            if (!filterExpr->matches(value, filterCaseInsensitive))
                return false;
        }
        if (q->onFilterRecord) {
            // The handler reads through the fields, so r is made the active record while it runs.
            // The earlier override is kept because this test may run inside another one.
            const qint64 saved = activeOverride;
            activeOverride = r;
            bool ok = true;
            try {
                ok = q->onFilterRecord(*q);
            } catch (...) {
                activeOverride = saved;
                throw;
            }
            activeOverride = saved;
            return ok;
        }
        return true;
    }

    void compileFilter()
    {
        // The old expression goes first, so a blank text or a parse error leaves none behind.
        filterExpr.reset();
        if (filterText.trimmed().isEmpty())
            return;
        filterExpr = detail::FilterExpr::parse(
            filterText,
            [this](const QString &n) {
                // Names become field indexes here, once. The expression later asks for values by
                // index, so it has to be compiled again when fields are renumbered.
                const Field *f = q->findField(n);
                return f ? f->index() : -1;
            },
            [this](int f) { return int(fields[f]->dataType()); });
    }

    // Rebuilds the view from `order`; the cursor stays on `keep` when it is still visible.
    void rebuildView(qint64 keep)
    {
        // `keep` is a record number, not a view row, since rows shift when the filter or index
        // changes. With -1, or when that record is no longer visible, the cursor goes to the first
        // row.
        view.clear();
        view.reserve(order.size());
        for (quint32 r : order)
            if (passes(r))
                view.push_back(r);
        if (!keyFields.empty())
            sortView();
        pos = view.empty() ? -1 : 0;
        if (keep >= 0) {
            const auto it = std::find(view.begin(), view.end(), quint32(keep));
            if (it != view.end())
                pos = int(it - view.begin());
        }
        // Both flags are set only for an empty view; standing on the first or last row does not
        // set them by itself.
        bof = eof = view.empty();
    }

    // After a post: the record takes its place under the index, or leaves a filtered view.
    void reposition(quint32 r)
    {
        // Acts only when r is the row under the cursor; otherwise the view is left alone.
        if (pos < 0 || pos >= int(view.size()) || view[pos] != r)
            return;
        if (!passes(r)) {
            view.erase(view.begin() + pos);
            // The cursor falls to the row that moved up, or to the new last one: with three rows
            // and position 2, the erase leaves two rows and position 1. An emptied view gives -1.
            if (pos >= int(view.size()))
                pos = int(view.size()) - 1;
            bof = eof = view.empty();
            return;
        }
        if (keyFields.empty())
            return;
        // The record must leave before the search, because its changed key may be out of place and
        // a binary search needs the remaining rows sorted.
        view.erase(view.begin() + pos);
        const auto it = std::lower_bound(view.begin(), view.end(), r,
                                         [this](quint32 a, quint32 b) { return lessRec(a, b); });
        // Taken before the insert, which may reallocate the view and invalidate the iterator.
        pos = int(it - view.begin());
        view.insert(it, r);
    }

    // --- storage -----------------------------------------------------------------------------

    // Keeps only the given records, renumbered in the given order, all as the new base.
    void compact(const std::vector<quint32> &keep)
    {
        // Record numbers change here: keeping 4, 0, 2 makes them 0, 1, 2. The view and cursor
        // still refer to the old numbers afterwards, so the view must be rebuilt before it is
        // read.
        for (detail::Column &c : cols)
            c = c.gather(keep);
        // Fresh entries are unmodified, live, base and without a copy of loaded values, which is
        // what an empty change log requires.
        recs.assign(keep.size(), Rec());
        order.resize(keep.size());
        std::iota(order.begin(), order.end(), 0u);
        changes = 0;
    }

    // The texts of each small pool made once, so that the rows of a whole packet share them (as
    // the rows of a packet read from the wire do) instead of making one QString a cell.
    std::vector<std::vector<QString>> sharedTexts() const
    {
        std::vector<std::vector<QString>> out(cols.size());
        // A pool qualifies with at most 4096 texts and fewer texts than records: 300 texts over
        // 10,000 records are built 300 times, while 50 texts over 40 records are left to be read
        // cell by cell.
        for (size_t f = 0; f < cols.size(); ++f)
            if (cols[f].pool && cols[f].pool->size() <= 4096 && cols[f].pool->size() < recs.size())
                for (quint32 i = 0; i < cols[f].pool->size(); ++i)
                    out[f].push_back(cols[f].pool->text(i));
        return out;
    }

    // Calculated fields are skipped, so positions in the result can differ from field indexes:
    // data, calculated, data gives two values.
    QList<Variant> packetRow(quint32 r, const std::vector<std::vector<QString>> *shared = nullptr) const
    {
        QList<Variant> row;
        row.reserve(qsizetype(fields.size()));
        for (size_t f = 0; f < fields.size(); ++f) {
            if (!isDataField(int(f)))
                continue;
            // The shared list is indexed by field and then by the cell's pool code. Null cells and
            // fields without a shared list are read from the column.
            if (shared && !(*shared)[f].empty() && !cols[f].nul[r])
                row.append((*shared)[f][cols[f].code[r]]);
            else
                row.append(cols[f].get(r));
        }
        return row;
    }

    // Empties the rows but keeps the fields, column types, index and filter settings. The state is
    // left to the caller.
    void resetRows()
    {
        for (detail::Column &c : cols)
            c = detail::Column(c.type);
        recs.clear();
        order.clear();
        view.clear();
        pos = -1;
        bof = eof = true;
        editRec = detail::kNone;
        backup.clear();
        modified = false;
        changes = 0;
    }

    // Calculated fields survive because a packet does not bring them; declared fields are
    // untouched since the flag is then false.
    void dropDynamicFields()
    {
        if (!dynamicFields)
            return;
        std::vector<std::unique_ptr<Field>> kept;
        for (auto &f : fields)
            if (f->calculated())
                kept.push_back(std::move(f));
        fields = std::move(kept);
        // The survivors close the gaps left by the data fields, so their stored indexes must
        // follow before the columns are made again in the same sequence.
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i]->m_index = int(i);
        dynamicFields = false;
        // The new columns have no cells, so recs, order and view have to be emptied as well for
        // the lengths to agree.
        cols.clear();
        for (const auto &f : fields)
            cols.emplace_back(f->dataType());
    }

    // A new empty row at the given places of `order` and `view`, current and in insert state.
    void startInsert(size_t orderAt, int viewAt)
    {
        // The record is marked as not base, since it was not part of the loaded state.
        const quint32 r = newRecord(false);
        order.insert(order.begin() + qsizetype(orderAt), r);
        view.insert(view.begin() + viewAt, r);
        pos = viewAt;
        bof = eof = false;
        editRec = r;
        backup.clear();
        modified = false;
        // Set directly instead of through setState, so sources hear nothing until defaults and
        // calculated fields are filled in; an aborted insert then sends them no notice at all.
        state = DataSetState::Insert;
        bool ok = false;
        try {
            // The row is already current and in insert state, so the handler can set defaults
            // through the fields.
            ok = run(q->onNewRecord);
        } catch (...) {
            discardInsert(); // a failed default leaves no half-made row behind
            state = DataSetState::Browse;
            throw;
        }
        if (!ok) {
            discardInsert();
            state = DataSetState::Browse;
            return;
        }
        // Comes after onNewRecord so that calculated fields see the defaults.
        calcRecord(r);
        each([](DataSource *s) { emit s->stateChanged(DataSetState::Insert); });
        notifyData();
        notifyScroll();
        run(q->afterInsert);
        run(q->afterScroll); // the new row is a move of the cursor, as grids and handlers expect
    }

    // Takes the row being inserted out again (cancel, or an aborted onNewRecord).
    void discardInsert()
    {
        const quint32 r = editRec;
        const auto vi = std::find(view.begin(), view.end(), r);
        if (vi != view.end())
            view.erase(vi);
        const auto oi = std::find(order.begin(), order.end(), r);
        if (oi != order.end())
            order.erase(oi);
        // The newest record can be removed outright from each column and from recs. An earlier one
        // cannot, as later numbers would shift: with nine records, record 7 stays as a dead slot.
        if (r + 1 == recs.size()) {
            for (detail::Column &c : cols)
                c.popBack();
            recs.pop_back();
        } else {
            recs[r].live = false;
            recs[r].base = false;
        }
        // A discarded append on three rows drops the position from 3 to 2; a discarded insert at
        // row 1 keeps 1, which is again the row it had pushed down.
        if (pos >= int(view.size()))
            pos = int(view.size()) - 1;
        bof = eof = view.empty();
        editRec = detail::kNone;
        backup.clear();
        modified = false;
    }

    // --- scrolling ---------------------------------------------------------------------------

    // Posts a pending edit; false when the post was aborted and the row is still being edited.
    // The calculation pass may read and set calculated fields, nothing else.
    void checkNotCalculating() const
    {
        if (state == DataSetState::CalcFields)
            detail::raise(
                QStringLiteral("Operação não permitida em %1 durante o cálculo de campos.").arg(name()));
    }

    // Called before operations that need browse state. It raises when the dataset is closed or
    // calculating.
    bool checkBrowseMode()
    {
        checkActive();
        checkNotCalculating();
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            q->post();
        // The state is read again because post returns nothing: an aborted post leaves it at Edit
        // or Insert, which gives false here.
        return state == DataSetState::Browse;
    }

    // The pending edit is posted before beforeScroll runs, so that handler meets a dataset in
    // browse state. On false the caller must leave the cursor where it is.
    bool beginScroll()
    {
        if (!checkBrowseMode())
            return false;
        return run(q->beforeScroll);
    }

    // Runs once the position has changed. The row is calculated first, so sources and afterScroll
    // read up-to-date calculated fields.
    void endScroll()
    {
        const qint64 r = activeRec();
        if (r >= 0)
            calcRecord(quint32(r));
        notifyScroll();
        run(q->afterScroll);
    }

    int findRow(const QStringList &names, const VariantList &values, LocateOptions options) const
    {
        if (names.size() != values.size())
            detail::raise(QStringLiteral("Pesquisa em %1: %2 campos para %3 valores.")
                              .arg(name())
                              .arg(names.size())
                              .arg(values.size()));
        // Each value is prepared once for its field's type, before any row is looked at.
        std::vector<detail::Probe> probes;
        for (qsizetype k = 0; k < names.size(); ++k) {
            const Field &f = q->fieldByName(names.at(k));
            probes.push_back(detail::makeProbe(f.index(), f.dataType(), values.at(k)));
        }
        const Qt::CaseSensitivity cs =
            options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const bool partial = options.testFlag(LocateOption::PartialKey);
        // Fields that lead the active index, compared the index's way: the view is sorted on
        // them, so the first match in view order is found by halving.
        bool leading = !partial && cs == keyCase && !probes.empty() && probes.size() <= keyFields.size();
        // Fields must match the index from its first key and in the same sequence: under an index
        // on A;B;C, a search on A;B can halve, but B;A or B alone is scanned.
        for (size_t k = 0; leading && k < probes.size(); ++k)
            leading = probes[k].field == keyFields[k];
        if (leading) {
            bool equal = false;
            const int row = lowerBound(probes, equal);
            // The lower bound alone is no match; without equality it merely marks where the values
            // would go.
            return equal ? row : -1;
        }
        // Scanning in view order returns the topmost match, the same row that halving would give.
        for (size_t i = 0; i < view.size(); ++i) {
            const quint32 r = view[i];
            bool all = true;
            for (const detail::Probe &p : probes)
                if (!detail::matchesProbe(cols[p.field], r, p, cs, partial)) {
                    all = false;
                    break;
                }
            if (all)
                return int(i);
        }
        return -1;
    }

    // First view row whose key is not below the values (lower bound under the index).
    int keyLowerBound(const VariantList &values, bool &equal) const
    {
        if (keyFields.empty())
            detail::raise(QStringLiteral("Pesquisa por chave em %1 sem índice ativo.").arg(name()));
        // Fewer values than index fields are accepted and compare on the leading ones, so several
        // rows may count as equal.
        if (values.isEmpty() || values.size() > qsizetype(keyFields.size()))
            detail::raise(QStringLiteral("Pesquisa por chave em %1: %2 valores para %3 campos do índice.")
                              .arg(name())
                              .arg(values.size())
                              .arg(keyFields.size()));
        std::vector<detail::Probe> probes;
        for (qsizetype k = 0; k < values.size(); ++k)
            probes.push_back(detail::makeProbe(keyFields[k], fields[keyFields[k]]->dataType(), values.at(k)));
        return lowerBound(probes, equal);
    }

    // Lower bound under the index for probes on its leading fields.
    int lowerBound(const std::vector<detail::Probe> &probes, bool &equal) const
    {
        // Negative means the row stands before the values in view order. A descending index turns
        // the sign: for 9, 7, 5 and the value 7 the results are negative, zero, positive.
        const auto cmp = [&](quint32 r) {
            for (const detail::Probe &p : probes) {
                int c = detail::compareProbe(cols[p.field], r, p, keyCase, false);
                if (c != 0)
                    return keyDescending ? -c : c;
            }
            return 0;
        };
        // Relies on the view being sorted under the same key. For ascending 2, 5, 5, 9, the value
        // 5 gives row 1 with equal true, 6 gives row 3 with equal false, and 10 gives 4, one past
        // the last row.
        const auto it = std::partition_point(view.begin(), view.end(), [&](quint32 r) { return cmp(r) < 0; });
        equal = it != view.end() && cmp(*it) == 0;
        return int(it - view.begin());
    }
};

} // namespace sup
