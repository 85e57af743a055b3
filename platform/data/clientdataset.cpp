#include "data/clientdataset.h"

#include "data/datasource.h"
#include "data/displayformat.h"
#include "data/filterexpr.h"

#include <QPointer>
#include <algorithm>
#include <numeric>

namespace sup {

namespace {

constexpr quint32 kNone = 0xFFFFFFFFu;

bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::FixedString || t == FieldType::Memo;
}

bool isReal(FieldType t)
{
    return t == FieldType::Float || t == FieldType::DateTime;
}

// One field's values for every record: a typed vector plus a null flag per record.
struct Column {
    FieldType type;
    std::vector<QString> s;
    std::vector<double> d;
    std::vector<qint64> i;
    std::vector<quint8> b;
    std::vector<quint8> nul;

    explicit Column(FieldType t) : type(t) {}

    size_t size() const { return nul.size(); }

    void reserve(size_t n)
    {
        nul.reserve(n);
        if (isText(type))
            s.reserve(n);
        else if (isReal(type))
            d.reserve(n);
        else if (type == FieldType::Integer)
            i.reserve(n);
        else
            b.reserve(n);
    }

    void pushNull()
    {
        nul.push_back(1);
        if (isText(type))
            s.emplace_back();
        else if (isReal(type))
            d.push_back(0);
        else if (type == FieldType::Integer)
            i.push_back(0);
        else
            b.push_back(0);
    }

    void popBack()
    {
        nul.pop_back();
        if (isText(type))
            s.pop_back();
        else if (isReal(type))
            d.pop_back();
        else if (type == FieldType::Integer)
            i.pop_back();
        else
            b.pop_back();
    }

    Variant get(quint32 r) const
    {
        if (nul[r])
            return Variant();
        if (isText(type))
            return Variant(s[r]);
        switch (type) {
        case FieldType::Integer: return Variant(i[r]);
        case FieldType::Float: return Variant(d[r]);
        case FieldType::DateTime: return Variant(DateTime(d[r]));
        case FieldType::Boolean: return Variant(b[r] != 0);
        default: return Variant();
        }
    }

    // Converts first and writes after, so a failed conversion leaves the cell as it was.
    void set(quint32 r, const Variant &v)
    {
        if (v.isNull()) {
            nul[r] = 1;
            if (isText(type))
                s[r] = QString();
            return;
        }
        if (isText(type)) {
            s[r] = v.toString();
        } else {
            switch (type) {
            case FieldType::Integer: i[r] = v.toInt(); break;
            case FieldType::Float: d[r] = v.toDouble(); break;
            case FieldType::DateTime: d[r] = v.toDateTime().days(); break;
            case FieldType::Boolean: b[r] = v.toBool() ? 1 : 0; break;
            default: break;
            }
        }
        nul[r] = 0;
    }

    void copyFrom(const Column &o, quint32 from, quint32 to)
    {
        nul[to] = o.nul[from];
        if (isText(type))
            s[to] = o.s[from];
        else if (isReal(type))
            d[to] = o.d[from];
        else if (type == FieldType::Integer)
            i[to] = o.i[from];
        else
            b[to] = o.b[from];
    }

    // A new column with the given records, in that order.
    Column gather(const std::vector<quint32> &recs) const
    {
        Column c(type);
        c.reserve(recs.size());
        for (quint32 r : recs) {
            c.nul.push_back(nul[r]);
            if (isText(type))
                c.s.push_back(s[r]);
            else if (isReal(type))
                c.d.push_back(d[r]);
            else if (type == FieldType::Integer)
                c.i.push_back(i[r]);
            else
                c.b.push_back(b[r]);
        }
        return c;
    }

    int compare(quint32 a, quint32 c, Qt::CaseSensitivity cs) const
    {
        const bool na = nul[a], nc = nul[c];
        if (na || nc)
            return na == nc ? 0 : (na ? -1 : 1);
        if (isText(type))
            return s[a].compare(s[c], cs);
        if (isReal(type))
            return d[a] < d[c] ? -1 : (d[a] > d[c] ? 1 : 0);
        if (type == FieldType::Integer)
            return i[a] < i[c] ? -1 : (i[a] > i[c] ? 1 : 0);
        return int(b[a]) - int(b[c]);
    }
};

// A search value converted once to the type of the field it is compared with.
struct Probe {
    int field = -1;
    bool isNull = false;
    QString s;
    double d = 0;
    qint64 i = 0;
    bool integral = true; // an integer field against a fractional value never matches
    bool b = false;
};

Probe makeProbe(int field, FieldType type, const Variant &v)
{
    Probe p;
    p.field = field;
    if (v.isNull()) {
        p.isNull = true;
        return p;
    }
    if (isText(type)) {
        p.s = v.toString();
    } else if (type == FieldType::Integer) {
        const double x = v.toDouble();
        p.integral = x == std::trunc(x);
        p.i = static_cast<qint64>(x);
        if (v.type() == Variant::Type::Integer)
            p.i = v.toInt();
        p.d = x;
    } else if (type == FieldType::DateTime) {
        p.d = v.toDateTime().days();
    } else if (type == FieldType::Float) {
        p.d = v.toDouble();
    } else {
        p.b = v.toBool();
    }
    return p;
}

// -1, 0, 1: the record's cell against the probe (nulls first).
int compareProbe(const Column &c, quint32 r, const Probe &p, Qt::CaseSensitivity cs, bool partial)
{
    const bool n = c.nul[r];
    if (n || p.isNull)
        return n == p.isNull ? 0 : (n ? -1 : 1);
    if (isText(c.type)) {
        if (partial) {
            const QStringView head = QStringView(c.s[r]).left(p.s.size());
            return head.compare(p.s, cs);
        }
        return c.s[r].compare(p.s, cs);
    }
    if (isReal(c.type))
        return c.d[r] < p.d ? -1 : (c.d[r] > p.d ? 1 : 0);
    if (c.type == FieldType::Integer) {
        if (!p.integral)
            return double(c.i[r]) < p.d ? -1 : 1;
        return c.i[r] < p.i ? -1 : (c.i[r] > p.i ? 1 : 0);
    }
    return int(c.b[r] != 0) - int(p.b);
}

// Equality for locate: a text of another length can never match (simple case folding keeps
// lengths), which spares most comparisons.
bool matchesProbe(const Column &c, quint32 r, const Probe &p, Qt::CaseSensitivity cs, bool partial)
{
    if (!partial && isText(c.type) && !p.isNull && !c.nul[r])
        return c.s[r].size() == p.s.size() && c.s[r].compare(p.s, cs) == 0;
    return compareProbe(c, r, p, cs, partial) == 0;
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

[[noreturn]] void raise(const QString &text)
{
    throw DataSetError(text.toStdString());
}

} // namespace

struct ClientDataSet::Private {
    explicit Private(ClientDataSet *owner) : q(owner) {}

    ClientDataSet *q;
    std::vector<std::unique_ptr<Field>> fields;
    bool dynamicFields = false; // data fields came from the last packet
    std::vector<Column> cols;   // one per field

    struct Rec {
        UpdateStatus status = UpdateStatus::Unmodified;
        bool live = true;  // in `order`
        bool base = true;  // part of the last loaded or merged state
        quint32 orig = kNone; // copy of the values as loaded, for a modified row
    };
    std::vector<Rec> recs;
    std::vector<quint32> order; // live records in load order
    std::vector<quint32> view;  // order, filtered, in index order
    int pos = -1;
    bool bof = true;
    bool eof = true;
    DataSetState state = DataSetState::Inactive;
    mutable qint64 activeOverride = -1;

    quint32 editRec = kNone;
    std::vector<Variant> backup;
    bool modified = false;
    int changes = 0;

    struct IndexDef {
        QString name;
        QString fields;
        IndexOptions options;
    };
    QList<IndexDef> indexes;
    QString indexFieldNames;
    QString indexName;
    std::vector<int> keyFields;
    Qt::CaseSensitivity keyCase = Qt::CaseSensitive;
    bool keyDescending = false;

    QString filterText;
    bool filtered = false;
    bool filterCaseInsensitive = false;
    std::unique_ptr<detail::FilterExpr> filterExpr;

    int disableCount = 0;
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
            raise(QStringLiteral("Operação não permitida: %1 está fechado.").arg(name()));
    }

    qint64 activeRec() const
    {
        if (activeOverride >= 0)
            return activeOverride;
        return pos >= 0 && pos < int(view.size()) ? qint64(view[pos]) : -1;
    }

    quint32 newRecord(bool base)
    {
        for (Column &c : cols)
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
        if (!h)
            return true;
        try {
            h(*q);
        } catch (const AbortError &) {
            return false;
        }
        return true;
    }

    // --- notifications -----------------------------------------------------------------------

    template <typename Fn> void each(Fn fn)
    {
        if (disableCount > 0) {
            pending = true;
            return;
        }
        const auto list = sources; // a slot may detach a source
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
        const int row = pos;
        each([row](DataSource *s) { emit s->scrolled(row); });
    }
    void setState(DataSetState st)
    {
        if (state == st)
            return;
        state = st;
        each([st](DataSource *s) { emit s->stateChanged(st); });
    }

    // --- calculated fields -------------------------------------------------------------------

    bool hasCalc() const
    {
        return std::any_of(fields.begin(), fields.end(), [](const auto &f) { return f->calculated(); });
    }

    void calcRecord(quint32 r)
    {
        if (!q->onCalcFields || !hasCalc())
            return;
        const qint64 savedOverride = activeOverride;
        const DataSetState savedState = state;
        for (size_t f = 0; f < fields.size(); ++f)
            if (!isDataField(int(f)))
                cols[f].set(r, Variant());
        activeOverride = r;
        state = DataSetState::CalcFields; // quietly: grids need not hear of the pass
        struct Restore {
            Private *p;
            qint64 o;
            DataSetState s;
            ~Restore()
            {
                p->activeOverride = o;
                p->state = s;
            }
        } restore{this, savedOverride, savedState};
        run(q->onCalcFields);
    }

    void calcAll()
    {
        if (!q->onCalcFields || !hasCalc())
            return;
        for (quint32 r : order)
            calcRecord(r);
    }

    // --- index and filter --------------------------------------------------------------------

    void resolveKey()
    {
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
        for (const QString &n : splitNames(names))
            keyFields.push_back(q->fieldByName(n).index());
    }

    bool lessRec(quint32 a, quint32 b) const
    {
        for (int f : keyFields) {
            int c = cols[f].compare(a, b, keyCase);
            if (c != 0)
                return keyDescending ? c > 0 : c < 0;
        }
        return a < b;
    }

    // Sorts the view under the active index. A case-insensitive index folds each text key once
    // instead of folding both sides of every comparison; the order is the same as lessRec's.
    void sortView()
    {
        const bool fold = keyCase == Qt::CaseInsensitive &&
                          std::any_of(keyFields.begin(), keyFields.end(), [this](int f) { return isText(cols[f].type); });
        if (!fold) {
            std::sort(view.begin(), view.end(), [this](quint32 a, quint32 b) { return lessRec(a, b); });
            return;
        }
        std::vector<std::vector<QString>> folded(keyFields.size());
        for (size_t k = 0; k < keyFields.size(); ++k) {
            const Column &c = cols[keyFields[k]];
            if (!isText(c.type))
                continue;
            folded[k].resize(recs.size());
            for (quint32 r : view)
                if (!c.nul[r])
                    folded[k][r] = c.s[r].toCaseFolded();
        }
        std::sort(view.begin(), view.end(), [&](quint32 a, quint32 b) {
            for (size_t k = 0; k < keyFields.size(); ++k) {
                const Column &c = cols[keyFields[k]];
                int cmp;
                if (folded[k].empty()) {
                    cmp = c.compare(a, b, keyCase);
                } else {
                    const bool na = c.nul[a], nb = c.nul[b];
                    cmp = (na || nb) ? (na == nb ? 0 : (na ? -1 : 1)) : folded[k][a].compare(folded[k][b]);
                }
                if (cmp != 0)
                    return keyDescending ? cmp > 0 : cmp < 0;
            }
            return a < b;
        });
    }

    bool passes(quint32 r) const
    {
        if (!filtered)
            return true;
        if (filterExpr) {
            const auto value = [this, r](int f) { return cols[f].get(r); };
            if (!filterExpr->matches(value, filterCaseInsensitive))
                return false;
        }
        if (q->onFilterRecord) {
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
        filterExpr.reset();
        if (filterText.trimmed().isEmpty())
            return;
        filterExpr = detail::FilterExpr::parse(
            filterText,
            [this](const QString &n) {
                const Field *f = q->findField(n);
                return f ? f->index() : -1;
            },
            [this](int f) { return int(fields[f]->dataType()); });
    }

    // Rebuilds the view from `order`; the cursor stays on `keep` when it is still visible.
    void rebuildView(qint64 keep)
    {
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
        bof = eof = view.empty();
    }

    // After a post: the record takes its place under the index, or leaves a filtered view.
    void reposition(quint32 r)
    {
        if (pos < 0 || pos >= int(view.size()) || view[pos] != r)
            return;
        if (!passes(r)) {
            view.erase(view.begin() + pos);
            if (pos >= int(view.size()))
                pos = int(view.size()) - 1;
            bof = eof = view.empty();
            return;
        }
        if (keyFields.empty())
            return;
        view.erase(view.begin() + pos);
        const auto it =
            std::lower_bound(view.begin(), view.end(), r, [this](quint32 a, quint32 b) { return lessRec(a, b); });
        pos = int(it - view.begin());
        view.insert(it, r);
    }

    // --- storage -----------------------------------------------------------------------------

    // Keeps only the given records, renumbered in the given order, all as the new base.
    void compact(const std::vector<quint32> &keep)
    {
        for (Column &c : cols)
            c = c.gather(keep);
        recs.assign(keep.size(), Rec());
        order.resize(keep.size());
        std::iota(order.begin(), order.end(), 0u);
        changes = 0;
    }

    QList<Variant> packetRow(quint32 r) const
    {
        QList<Variant> row;
        row.reserve(qsizetype(fields.size()));
        for (size_t f = 0; f < fields.size(); ++f)
            if (isDataField(int(f)))
                row.append(cols[f].get(r));
        return row;
    }

    void resetRows()
    {
        for (Column &c : cols)
            c = Column(c.type);
        recs.clear();
        order.clear();
        view.clear();
        pos = -1;
        bof = eof = true;
        editRec = kNone;
        backup.clear();
        modified = false;
        changes = 0;
    }

    void dropDynamicFields()
    {
        if (!dynamicFields)
            return;
        std::vector<std::unique_ptr<Field>> kept;
        for (auto &f : fields)
            if (f->calculated())
                kept.push_back(std::move(f));
        fields = std::move(kept);
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i]->m_index = int(i);
        dynamicFields = false;
        cols.clear();
        for (const auto &f : fields)
            cols.emplace_back(f->dataType());
    }

    // A new empty row at the given places of `order` and `view`, current and in insert state.
    void startInsert(size_t orderAt, int viewAt)
    {
        const quint32 r = newRecord(false);
        order.insert(order.begin() + qsizetype(orderAt), r);
        view.insert(view.begin() + viewAt, r);
        pos = viewAt;
        bof = eof = false;
        editRec = r;
        backup.clear();
        modified = false;
        state = DataSetState::Insert;
        bool ok = false;
        try {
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
        if (r + 1 == recs.size()) {
            for (Column &c : cols)
                c.popBack();
            recs.pop_back();
        } else {
            recs[r].live = false;
            recs[r].base = false;
        }
        if (pos >= int(view.size()))
            pos = int(view.size()) - 1;
        bof = eof = view.empty();
        editRec = kNone;
        backup.clear();
        modified = false;
    }

    // --- scrolling ---------------------------------------------------------------------------

    // Posts a pending edit; false when the post was aborted and the row is still being edited.
    // The calculation pass may read and set calculated fields, nothing else.
    void checkNotCalculating() const
    {
        if (state == DataSetState::CalcFields)
            raise(QStringLiteral("Operação não permitida em %1 durante o cálculo de campos.").arg(name()));
    }

    bool checkBrowseMode()
    {
        checkActive();
        checkNotCalculating();
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            q->post();
        return state == DataSetState::Browse;
    }

    bool beginScroll()
    {
        if (!checkBrowseMode())
            return false;
        return run(q->beforeScroll);
    }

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
            raise(QStringLiteral("Pesquisa em %1: %2 campos para %3 valores.")
                      .arg(name())
                      .arg(names.size())
                      .arg(values.size()));
        std::vector<Probe> probes;
        for (qsizetype k = 0; k < names.size(); ++k) {
            const Field &f = q->fieldByName(names.at(k));
            probes.push_back(makeProbe(f.index(), f.dataType(), values.at(k)));
        }
        const Qt::CaseSensitivity cs =
            options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const bool partial = options.testFlag(LocateOption::PartialKey);
        // Fields that lead the active index, compared the index's way: the view is sorted on
        // them, so the first match in view order is found by halving.
        bool leading = !partial && cs == keyCase && !probes.empty() && probes.size() <= keyFields.size();
        for (size_t k = 0; leading && k < probes.size(); ++k)
            leading = probes[k].field == keyFields[k];
        if (leading) {
            bool equal = false;
            const int row = lowerBound(probes, equal);
            return equal ? row : -1;
        }
        for (size_t i = 0; i < view.size(); ++i) {
            const quint32 r = view[i];
            bool all = true;
            for (const Probe &p : probes)
                if (!matchesProbe(cols[p.field], r, p, cs, partial)) {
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
            raise(QStringLiteral("Pesquisa por chave em %1 sem índice ativo.").arg(name()));
        if (values.isEmpty() || values.size() > qsizetype(keyFields.size()))
            raise(QStringLiteral("Pesquisa por chave em %1: %2 valores para %3 campos do índice.")
                      .arg(name())
                      .arg(values.size())
                      .arg(keyFields.size()));
        std::vector<Probe> probes;
        for (qsizetype k = 0; k < values.size(); ++k)
            probes.push_back(makeProbe(keyFields[k], fields[keyFields[k]]->dataType(), values.at(k)));
        return lowerBound(probes, equal);
    }

    // Lower bound under the index for probes on its leading fields.
    int lowerBound(const std::vector<Probe> &probes, bool &equal) const
    {
        const auto cmp = [&](quint32 r) {
            for (const Probe &p : probes) {
                int c = compareProbe(cols[p.field], r, p, keyCase, false);
                if (c != 0)
                    return keyDescending ? -c : c;
            }
            return 0;
        };
        const auto it = std::partition_point(view.begin(), view.end(), [&](quint32 r) { return cmp(r) < 0; });
        equal = it != view.end() && cmp(*it) == 0;
        return int(it - view.begin());
    }
};

// ---------------------------------------------------------------------------------------------

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

ClientDataSet::~ClientDataSet()
{
    // Sources (and the grids on them) hear that their dataset is gone, and find no dataset.
    const auto sources = d->sources;
    for (const QPointer<DataSource> &s : sources)
        if (s) {
            s->m_dataSet = nullptr;
            emit s->dataSetChanged();
            emit s->dataChanged();
        }
}

// --- Fields ------------------------------------------------------------------------------------

Field &ClientDataSet::addField(const QString &name, FieldType type, int size)
{
    if (d->state != DataSetState::Inactive)
        raise(QStringLiteral("Campos de %1 só podem ser definidos com o conjunto fechado.").arg(d->name()));
    if (name.trimmed().isEmpty())
        raise(QStringLiteral("Campo sem nome em %1.").arg(d->name()));
    if (findField(name))
        raise(QStringLiteral("Campo '%1' repetido em %2.").arg(name, d->name()));
    if (d->dynamicFields)
        d->dropDynamicFields();
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = isText(type) ? size : 0;
    auto f = std::unique_ptr<Field>(new Field(this, def, FieldKind::Data));
    // Data fields come before calculated ones, as packets list them.
    auto it = std::find_if(d->fields.begin(), d->fields.end(), [](const auto &x) { return x->calculated(); });
    it = d->fields.insert(it, std::move(f));
    d->cols.insert(d->cols.begin() + (it - d->fields.begin()), Column(type));
    for (size_t i = 0; i < d->fields.size(); ++i)
        d->fields[i]->m_index = int(i);
    return **it;
}

Field &ClientDataSet::addCalcField(const QString &name, FieldType type, int size)
{
    if (d->state != DataSetState::Inactive)
        raise(QStringLiteral("Campos de %1 só podem ser definidos com o conjunto fechado.").arg(d->name()));
    if (name.trimmed().isEmpty())
        raise(QStringLiteral("Campo sem nome em %1.").arg(d->name()));
    if (findField(name))
        raise(QStringLiteral("Campo '%1' repetido em %2.").arg(name, d->name()));
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = isText(type) ? size : 0;
    d->fields.push_back(std::unique_ptr<Field>(new Field(this, def, FieldKind::Calculated)));
    d->cols.emplace_back(type);
    d->fields.back()->m_index = int(d->fields.size() - 1);
    return *d->fields.back();
}

void ClientDataSet::clearFields()
{
    if (d->state != DataSetState::Inactive)
        raise(QStringLiteral("Campos de %1 só podem ser removidos com o conjunto fechado.").arg(d->name()));
    d->fields.clear();
    d->cols.clear();
    d->dynamicFields = false;
}

int ClientDataSet::fieldCount() const
{
    return int(d->fields.size());
}

Field &ClientDataSet::field(int index) const
{
    if (index < 0 || index >= int(d->fields.size()))
        raise(QStringLiteral("Campo de número %1 não existe em %2.").arg(index).arg(d->name()));
    return *d->fields[index];
}

Field *ClientDataSet::findField(const QString &name) const
{
    const QString n = name.trimmed();
    for (const auto &f : d->fields)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &ClientDataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return *f;
    raise(QStringLiteral("Campo '%1' não encontrado em %2.").arg(name, d->name()));
}

QList<FieldDef> ClientDataSet::fieldDefs() const
{
    QList<FieldDef> out;
    for (const auto &f : d->fields)
        if (!f->calculated())
            out.append(f->def());
    return out;
}

// --- Opening and data ------------------------------------------------------------------------

void ClientDataSet::createDataSet()
{
    d->checkNotCalculating();
    if (d->fields.empty())
        raise(QStringLiteral("%1 não tem campos definidos.").arg(d->name()));
    d->resetRows();
    d->state = DataSetState::Inactive;
    d->resolveKey();
    if (d->filtered)
        d->compileFilter();
    d->rebuildView(-1);
    d->setState(DataSetState::Browse);
    d->notifyData();
    d->run(afterOpen);
    d->endScroll();
}

void ClientDataSet::close()
{
    d->checkNotCalculating();
    if (d->state == DataSetState::Inactive)
        return;
    d->run(beforeClose);
    d->resetRows();
    d->dropDynamicFields();
    d->setState(DataSetState::Inactive);
    d->notifyData();
    d->run(afterClose);
}

bool ClientDataSet::active() const
{
    return d->state != DataSetState::Inactive;
}

void ClientDataSet::setData(const Variant &packet)
{
    if (!packet.isPacket())
        raise(QStringLiteral("%1 recebeu um valor do tipo %2 em vez de um pacote de dados.")
                  .arg(d->name(), Variant::typeName(packet.type())));
    setData(packet.toPacket());
}

void ClientDataSet::setData(const DataPacket &packet)
{
    d->checkNotCalculating();
    const bool declared =
        !d->dynamicFields && std::any_of(d->fields.begin(), d->fields.end(), [](const auto &f) { return !f->calculated(); });
    const int rowCount = packet.rowCount();
    const int width = int(packet.fields.size());
    for (int r = 0; r < rowCount; ++r)
        if (packet.rows.at(r).size() != width)
            raise(QStringLiteral("Pacote de dados inválido para %1: linha %2 com %3 valores para %4 campos.")
                      .arg(d->name())
                      .arg(r + 1)
                      .arg(packet.rows.at(r).size())
                      .arg(width));

    // Which packet column feeds each data field; -1 for calculated fields.
    std::vector<int> source;
    std::vector<std::unique_ptr<Field>> newFields;
    bool reuse = false;
    if (declared) {
        for (const auto &f : d->fields) {
            if (f->calculated()) {
                source.push_back(-1);
                continue;
            }
            const int i = packet.fieldIndex(f->fieldName());
            if (i < 0)
                raise(QStringLiteral("Campo '%1' não encontrado no pacote de dados carregado em %2.")
                          .arg(f->fieldName(), d->name()));
            source.push_back(i);
        }
    } else {
        // Fields from the packet; the same shape as before keeps the same Field objects.
        const QList<FieldDef> current = fieldDefs();
        reuse = d->dynamicFields && current == packet.fields;
        for (int i = 0; i < width; ++i) {
            const FieldDef &def = packet.fields.at(i);
            if (def.name.trimmed().isEmpty())
                raise(QStringLiteral("Pacote de dados inválido para %1: campo sem nome.").arg(d->name()));
            for (int j = 0; j < i; ++j)
                if (packet.fields.at(j).name.compare(def.name, Qt::CaseInsensitive) == 0)
                    raise(QStringLiteral("Pacote de dados inválido para %1: campo '%2' repetido.")
                              .arg(d->name(), def.name));
            for (const auto &f : d->fields)
                if (f->calculated() && f->fieldName().compare(def.name, Qt::CaseInsensitive) == 0)
                    raise(QStringLiteral("O campo calculado '%1' de %2 também está no pacote de dados.")
                              .arg(def.name, d->name()));
            if (!reuse)
                newFields.push_back(std::unique_ptr<Field>(new Field(this, def, FieldKind::Data)));
        }
        for (int i = 0; i < width; ++i)
            source.push_back(i);
        for (const auto &f : d->fields)
            if (f->calculated())
                source.push_back(-1);
    }

    // Convert every value into fresh columns first: a bad value leaves the dataset as it was.
    std::vector<FieldType> types;
    if (declared || reuse) {
        for (const auto &f : d->fields)
            types.push_back(f->dataType());
    } else {
        for (const auto &f : newFields)
            types.push_back(f->dataType());
        for (const auto &f : d->fields)
            if (f->calculated())
                types.push_back(f->dataType());
    }
    std::vector<Column> cols;
    cols.reserve(types.size());
    for (FieldType t : types) {
        cols.emplace_back(t);
        cols.back().reserve(size_t(rowCount));
    }
    // Row by row: each row of the packet is read once, while it is in cache.
    for (int r = 0; r < rowCount; ++r) {
        const QList<Variant> &row = packet.rows.at(r);
        for (size_t c = 0; c < cols.size(); ++c) {
            Column &col = cols[c];
            col.pushNull();
            const int src = source[c];
            if (src < 0)
                continue;
            const Variant &v = row.at(src);
            if (v.isNull())
                continue;
            try {
                col.set(quint32(r), v);
            } catch (const ConversionError &e) {
                raise(QStringLiteral("Valor inválido no campo '%1', linha %2, ao carregar %3: %4")
                          .arg(packet.fields.at(src).name)
                          .arg(r + 1)
                          .arg(d->name(), QString::fromUtf8(e.what())));
            }
        }
    }

    d->state = DataSetState::Inactive; // quietly; Browse is announced once loaded
    d->resetRows();
    if (!declared && !reuse) {
        std::vector<std::unique_ptr<Field>> calc;
        for (auto &f : d->fields)
            if (f->calculated())
                calc.push_back(std::move(f));
        d->fields = std::move(newFields);
        for (auto &f : calc)
            d->fields.push_back(std::move(f));
        for (size_t i = 0; i < d->fields.size(); ++i)
            d->fields[i]->m_index = int(i);
        d->dynamicFields = true;
    }
    d->cols = std::move(cols);
    d->recs.assign(size_t(rowCount), Private::Rec());
    d->order.resize(size_t(rowCount));
    std::iota(d->order.begin(), d->order.end(), 0u);
    d->state = DataSetState::Browse; // announced below, once the view is built
    try {
        d->resolveKey();
        if (d->filtered)
            d->compileFilter();
    } catch (const DataSetError &) {
        // An index or filter that names a field the new packet lacks: drop it, keep the data.
        d->indexFieldNames.clear();
        d->indexName.clear();
        d->keyFields.clear();
        d->filterExpr.reset();
        d->filtered = false;
        d->rebuildView(-1);
        d->each([](DataSource *s) { emit s->stateChanged(DataSetState::Browse); });
        d->notifyData();
        throw;
    }
    try {
        d->calcAll();
    } catch (...) {
        // A failing calculation still leaves a usable dataset behind it.
        d->rebuildView(-1);
        d->each([](DataSource *s) { emit s->stateChanged(DataSetState::Browse); });
        d->notifyData();
        throw;
    }
    d->rebuildView(-1);
    d->each([](DataSource *s) { emit s->stateChanged(DataSetState::Browse); });
    d->notifyData();
    d->run(afterOpen);
    d->endScroll();
}

DataPacket ClientDataSet::data() const
{
    d->checkActive();
    DataPacket p;
    p.fields = fieldDefs();
    p.rows.reserve(qsizetype(d->order.size()));
    for (quint32 r : d->order) {
        if (d->state == DataSetState::Insert && r == d->editRec)
            continue; // not posted yet
        if (d->state == DataSetState::Edit && r == d->editRec) {
            QList<Variant> row;
            for (size_t f = 0; f < d->fields.size(); ++f)
                if (d->isDataField(int(f)))
                    row.append(d->backup[f]);
            p.rows.append(std::move(row));
            continue;
        }
        p.rows.append(d->packetRow(r));
    }
    return p;
}

void ClientDataSet::emptyDataSet()
{
    d->checkActive();
    d->checkNotCalculating();
    d->resetRows();
    d->setState(DataSetState::Browse);
    d->notifyData();
    d->endScroll();
}

bool ClientDataSet::isEmpty() const
{
    return d->view.empty();
}

int ClientDataSet::recordCount() const
{
    return int(d->view.size());
}

// --- Cursor ------------------------------------------------------------------------------------

void ClientDataSet::first()
{
    if (!d->beginScroll())
        return;
    d->pos = d->view.empty() ? -1 : 0;
    d->bof = true;
    d->eof = d->view.empty();
    d->endScroll();
}

void ClientDataSet::last()
{
    if (!d->beginScroll())
        return;
    d->pos = int(d->view.size()) - 1;
    d->eof = true;
    d->bof = d->view.empty();
    d->endScroll();
}

void ClientDataSet::next()
{
    moveBy(1);
}

void ClientDataSet::prior()
{
    moveBy(-1);
}

int ClientDataSet::moveBy(int distance)
{
    if (!d->checkBrowseMode())
        return 0;
    if (distance == 0 || (distance > 0 && d->eof) || (distance < 0 && d->bof))
        return 0;
    if (!d->run(beforeScroll))
        return 0;
    const int n = int(d->view.size());
    const qint64 target = qint64(d->pos) + distance;
    int moved;
    if (target >= n) {
        moved = n - 1 - d->pos;
        d->pos = n - 1;
        d->eof = true;
        d->bof = n == 0;
    } else if (target < 0) {
        moved = -d->pos;
        d->pos = n == 0 ? -1 : 0;
        d->bof = true;
        d->eof = n == 0;
    } else {
        moved = distance;
        d->pos = int(target);
        d->bof = d->eof = false;
    }
    if (moved != 0)
        d->endScroll();
    return moved;
}

bool ClientDataSet::eof() const
{
    return d->eof;
}

bool ClientDataSet::bof() const
{
    return d->bof;
}

int ClientDataSet::recNo() const
{
    return d->pos + 1;
}

void ClientDataSet::setRecNo(int recNo)
{
    goToRow(recNo - 1);
}

int ClientDataSet::currentRow() const
{
    return d->pos;
}

void ClientDataSet::goToRow(int row)
{
    if (!d->beginScroll())
        return;
    const int n = int(d->view.size());
    d->pos = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    d->bof = d->eof = n == 0;
    d->endScroll();
}

// --- States ------------------------------------------------------------------------------------

DataSetState ClientDataSet::state() const
{
    return d->state;
}

void ClientDataSet::edit()
{
    d->checkActive();
    d->checkNotCalculating();
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        return;
    if (d->view.empty()) {
        insert(); // editing an empty dataset starts its first row
        return;
    }
    if (!d->run(beforeEdit))
        return;
    const quint32 r = d->view[d->pos];
    d->backup.clear(); // keeps its room: editing row after row allocates once
    for (size_t f = 0; f < d->fields.size(); ++f)
        d->backup.push_back(d->cols[f].get(r));
    d->editRec = r;
    d->modified = false;
    d->setState(DataSetState::Edit);
    d->run(afterEdit);
}

void ClientDataSet::insert()
{
    if (!d->checkBrowseMode())
        return;
    if (!d->run(beforeInsert) || !d->run(beforeScroll))
        return;
    // Before the current row, in the view and in load order.
    size_t orderAt = d->order.size();
    int viewAt = 0;
    if (d->pos >= 0) {
        viewAt = d->pos;
        const auto it = std::find(d->order.begin(), d->order.end(), d->view[d->pos]);
        orderAt = size_t(it - d->order.begin());
    }
    d->startInsert(orderAt, viewAt);
}

void ClientDataSet::append()
{
    if (!d->checkBrowseMode())
        return;
    if (!d->run(beforeInsert) || !d->run(beforeScroll))
        return;
    d->startInsert(d->order.size(), int(d->view.size()));
}

void ClientDataSet::post()
{
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    if (!d->run(beforePost))
        return;
    const quint32 r = d->editRec;
    for (const auto &f : d->fields)
        if (f->required() && !f->calculated() && d->cols[f->index()].nul[r])
            raise(QStringLiteral("O campo '%1' deve ter um valor.").arg(f->displayLabel()));
    auto &rec = d->recs[r];
    if (d->state == DataSetState::Edit) {
        if (d->modified && rec.status == UpdateStatus::Unmodified) {
            const quint32 copy = d->newRecord(false);
            for (size_t f = 0; f < d->fields.size(); ++f)
                d->cols[f].set(copy, d->backup[f]);
            d->recs[copy].live = false;
            d->recs[r].orig = copy;
            d->recs[r].status = UpdateStatus::Modified;
            ++d->changes;
        }
    } else {
        rec.status = UpdateStatus::Inserted;
        ++d->changes;
    }
    d->editRec = kNone;
    d->backup.clear();
    d->modified = false;
    d->setState(DataSetState::Browse);
    d->calcRecord(r);
    d->reposition(r);
    d->notifyData();
    d->notifyScroll();
    d->run(afterPost);
}

void ClientDataSet::cancel()
{
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    if (!d->run(beforeCancel))
        return;
    const bool inserting = d->state == DataSetState::Insert;
    if (inserting && !d->run(beforeScroll))
        return;
    const quint32 r = d->editRec;
    if (!inserting) {
        for (size_t f = 0; f < d->fields.size(); ++f)
            d->cols[f].set(r, d->backup[f]);
    } else {
        d->discardInsert();
    }
    d->editRec = kNone;
    d->backup.clear();
    d->modified = false;
    d->setState(DataSetState::Browse);
    d->notifyData();
    d->notifyScroll();
    d->run(afterCancel);
    if (inserting)
        d->endScroll();
}

void ClientDataSet::deleteRecord()
{
    d->checkActive();
    d->checkNotCalculating();
    if (d->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (d->view.empty())
        raise(QStringLiteral("Não há registro para excluir em %1.").arg(d->name()));
    if (!d->run(beforeDelete) || !d->run(beforeScroll))
        return;
    if (d->state == DataSetState::Edit) {
        const quint32 e = d->editRec;
        for (size_t f = 0; f < d->fields.size(); ++f)
            d->cols[f].set(e, d->backup[f]);
        d->editRec = kNone;
        d->backup.clear();
        d->modified = false;
        d->setState(DataSetState::Browse);
    }
    const quint32 r = d->view[d->pos];
    auto &rec = d->recs[r];
    switch (rec.status) {
    case UpdateStatus::Unmodified:
        rec.status = UpdateStatus::Deleted;
        ++d->changes;
        break;
    case UpdateStatus::Modified: rec.status = UpdateStatus::Deleted; break;
    case UpdateStatus::Inserted:
        rec.status = UpdateStatus::Unmodified; // never existed for the server
        rec.base = false;
        --d->changes;
        break;
    case UpdateStatus::Deleted: break;
    }
    rec.live = false;
    d->view.erase(d->view.begin() + d->pos);
    d->order.erase(std::find(d->order.begin(), d->order.end(), r));
    if (d->pos >= int(d->view.size()))
        d->pos = int(d->view.size()) - 1;
    d->bof = d->eof = d->view.empty();
    d->notifyData();
    d->run(afterDelete);
    d->endScroll();
}

bool ClientDataSet::modified() const
{
    return d->modified;
}

UpdateStatus ClientDataSet::updateStatus() const
{
    const qint64 r = d->activeRec();
    return r < 0 ? UpdateStatus::Unmodified : d->recs[size_t(r)].status;
}

// --- Search ------------------------------------------------------------------------------------

bool ClientDataSet::locate(const QString &fields, const Variant &value, LocateOptions options)
{
    if (value.isArray())
        return locate(fields, value.toArray(), options);
    return locate(fields, VariantList{value}, options);
}

bool ClientDataSet::locate(const QString &fields, const VariantList &values, LocateOptions options)
{
    if (!d->checkBrowseMode())
        return false;
    const int row = d->findRow(splitNames(fields), values, options);
    if (row < 0)
        return false;
    if (!d->run(beforeScroll))
        return false;
    d->pos = row;
    d->bof = d->eof = false;
    d->endScroll();
    return true;
}

int ClientDataSet::findRow(const QString &fields, const VariantList &values, LocateOptions options) const
{
    d->checkActive();
    return d->findRow(splitNames(fields), values, options);
}

Variant ClientDataSet::lookup(const QString &keyFields, const VariantList &values, const QString &resultFields) const
{
    const int row = findRow(keyFields, values);
    if (row < 0)
        return Variant();
    const quint32 r = d->view[row];
    const QStringList names = splitNames(resultFields);
    if (names.size() == 1)
        return d->cols[fieldByName(names.first()).index()].get(r);
    VariantList out;
    for (const QString &n : names)
        out.append(d->cols[fieldByName(n).index()].get(r));
    return out;
}

// --- Indexes -----------------------------------------------------------------------------------

void ClientDataSet::setIndexFieldNames(const QString &fields)
{
    if (active() && !d->checkBrowseMode())
        return;
    const QString oldFields = d->indexFieldNames, oldName = d->indexName;
    d->indexFieldNames = fields.trimmed();
    d->indexName.clear();
    if (!active())
        return;
    try {
        d->resolveKey();
    } catch (...) {
        d->indexFieldNames = oldFields;
        d->indexName = oldName;
        d->resolveKey();
        throw;
    }
    d->rebuildView(d->activeRec());
    d->notifyData();
    d->notifyScroll();
}

QString ClientDataSet::indexFieldNames() const
{
    return d->indexFieldNames;
}

void ClientDataSet::addIndex(const QString &name, const QString &fields, IndexOptions options)
{
    if (name.trimmed().isEmpty())
        raise(QStringLiteral("Índice sem nome em %1.").arg(d->name()));
    if (hasIndex(name))
        raise(QStringLiteral("Índice '%1' já existe em %2.").arg(name, d->name()));
    if (splitNames(fields).isEmpty())
        raise(QStringLiteral("Índice '%1' de %2 sem campos.").arg(name, d->name()));
    if (active())
        for (const QString &f : splitNames(fields))
            fieldByName(f);
    d->indexes.append({name.trimmed(), fields, options});
}

void ClientDataSet::deleteIndex(const QString &name)
{
    for (qsizetype i = 0; i < d->indexes.size(); ++i)
        if (d->indexes.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            d->indexes.removeAt(i);
            if (d->indexName.compare(name, Qt::CaseInsensitive) == 0)
                setIndexName(QString());
            return;
        }
    raise(QStringLiteral("Índice '%1' não encontrado em %2.").arg(name, d->name()));
}

bool ClientDataSet::hasIndex(const QString &name) const
{
    return std::any_of(d->indexes.begin(), d->indexes.end(), [&](const Private::IndexDef &ix) {
        return ix.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

QStringList ClientDataSet::indexNames() const
{
    QStringList out;
    for (const auto &ix : d->indexes)
        out.append(ix.name);
    return out;
}

void ClientDataSet::setIndexName(const QString &name)
{
    if (!name.trimmed().isEmpty() && !hasIndex(name))
        raise(QStringLiteral("Índice '%1' não encontrado em %2.").arg(name, d->name()));
    if (active() && !d->checkBrowseMode())
        return;
    d->indexName = name.trimmed();
    d->indexFieldNames.clear();
    if (!active())
        return;
    d->resolveKey();
    d->rebuildView(d->activeRec());
    d->notifyData();
    d->notifyScroll();
}

QString ClientDataSet::indexName() const
{
    return d->indexName;
}

bool ClientDataSet::findKey(const VariantList &values)
{
    if (!d->checkBrowseMode())
        return false;
    bool equal = false;
    const int row = d->keyLowerBound(values, equal);
    if (!equal)
        return false;
    if (!d->run(beforeScroll))
        return false;
    d->pos = row;
    d->bof = d->eof = false;
    d->endScroll();
    return true;
}

void ClientDataSet::findNearest(const VariantList &values)
{
    if (!d->checkBrowseMode())
        return;
    bool equal = false;
    int row = d->keyLowerBound(values, equal);
    if (d->view.empty())
        return;
    if (!d->run(beforeScroll))
        return;
    d->pos = std::min(row, int(d->view.size()) - 1);
    d->bof = false;
    d->eof = row >= int(d->view.size());
    d->endScroll();
}

// --- Filter ------------------------------------------------------------------------------------

void ClientDataSet::setFilter(const QString &expression)
{
    if (active() && d->filtered && !d->checkBrowseMode())
        return;
    const QString old = d->filterText;
    d->filterText = expression;
    if (!active() || !d->filtered)
        return;
    try {
        d->compileFilter();
    } catch (...) {
        d->filterText = old;
        d->compileFilter();
        throw;
    }
    d->rebuildView(d->activeRec());
    d->notifyData();
    d->endScroll();
}

QString ClientDataSet::filter() const
{
    return d->filterText;
}

void ClientDataSet::setFiltered(bool filtered)
{
    if (d->filtered == filtered)
        return;
    if (active() && !d->checkBrowseMode())
        return;
    if (filtered && active())
        d->compileFilter();
    d->filtered = filtered;
    if (!filtered)
        d->filterExpr.reset();
    if (!active())
        return;
    d->rebuildView(d->activeRec());
    d->notifyData();
    d->endScroll();
}

bool ClientDataSet::filtered() const
{
    return d->filtered;
}

void ClientDataSet::setFilterCaseInsensitive(bool caseInsensitive)
{
    d->filterCaseInsensitive = caseInsensitive;
    if (active() && d->filtered) {
        d->rebuildView(d->activeRec());
        d->notifyData();
    }
}

QString ClientDataSet::quoteFilterText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// --- Controls ----------------------------------------------------------------------------------

void ClientDataSet::disableControls()
{
    ++d->disableCount;
}

void ClientDataSet::enableControls()
{
    if (d->disableCount == 0)
        return;
    if (--d->disableCount > 0 || !d->pending)
        return;
    d->pending = false;
    d->notifyData();
    d->notifyScroll();
    const DataSetState st = d->state;
    d->each([st](DataSource *s) { emit s->stateChanged(st); });
}

bool ClientDataSet::controlsDisabled() const
{
    return d->disableCount > 0;
}

// --- Change log --------------------------------------------------------------------------------

int ClientDataSet::changeCount() const
{
    return d->changes;
}

DataPacket ClientDataSet::delta() const
{
    d->checkActive();
    DataPacket p;
    p.fields = fieldDefs();
    for (quint32 r = 0; r < d->recs.size(); ++r) {
        const auto &rec = d->recs[r];
        switch (rec.status) {
        case UpdateStatus::Unmodified: break;
        case UpdateStatus::Modified:
            p.rows.append(d->packetRow(rec.orig));
            p.kinds.append(RowKind::Original);
            p.rows.append(d->packetRow(r));
            p.kinds.append(RowKind::Modified);
            break;
        case UpdateStatus::Inserted:
            p.rows.append(d->packetRow(r));
            p.kinds.append(RowKind::Inserted);
            break;
        case UpdateStatus::Deleted:
            p.rows.append(d->packetRow(rec.orig != kNone ? rec.orig : r));
            p.kinds.append(RowKind::Deleted);
            break;
        }
    }
    return p;
}

void ClientDataSet::mergeChangeLog()
{
    if (!d->checkBrowseMode())
        return;
    if (d->changes == 0 && d->recs.size() == d->order.size())
        return;
    const qint64 cur = d->activeRec();
    std::vector<quint32> keep = d->order;
    const auto at = cur < 0 ? keep.end() : std::find(keep.begin(), keep.end(), quint32(cur));
    const qint64 newCur = at == keep.end() ? -1 : qint64(at - keep.begin());
    d->compact(keep);
    d->rebuildView(newCur);
    d->notifyData();
}

void ClientDataSet::cancelUpdates()
{
    d->checkNotCalculating();
    d->checkActive();
    if (d->state == DataSetState::Edit || d->state == DataSetState::Insert)
        cancel();
    if (d->changes == 0 && d->state == DataSetState::Browse) {
        // Nothing logged; still drop garbage of cancelled inserts.
        return;
    }
    const qint64 cur = d->activeRec();
    std::vector<quint32> keep;
    keep.reserve(d->recs.size());
    for (quint32 r = 0; r < d->recs.size(); ++r) {
        auto &rec = d->recs[r];
        if (!rec.base || rec.status == UpdateStatus::Inserted)
            continue;
        if (rec.orig != kNone)
            for (size_t f = 0; f < d->fields.size(); ++f)
                d->cols[f].copyFrom(d->cols[f], rec.orig, r);
        keep.push_back(r); // base records are numbered in load order
    }
    const auto at = cur < 0 ? keep.end() : std::find(keep.begin(), keep.end(), quint32(cur));
    const qint64 newCur = at == keep.end() ? -1 : qint64(at - keep.begin());
    d->compact(keep);
    d->calcAll();
    d->rebuildView(newCur);
    d->notifyData();
    d->notifyScroll();
}

int ClientDataSet::tag() const
{
    return d->tag;
}

void ClientDataSet::setTag(int tag)
{
    d->tag = tag;
}

// --- Rows other than the current one -----------------------------------------------------------

ClientDataSet::ActiveRow::ActiveRow(const ClientDataSet &ds, int row) : m_ds(ds), m_saved(ds.d->activeOverride)
{
    if (row < 0 || row >= int(ds.d->view.size()))
        raise(QStringLiteral("Linha %1 fora de %2 (%3 linhas).").arg(row).arg(ds.d->name()).arg(ds.d->view.size()));
    ds.d->activeOverride = ds.d->view[row];
}

ClientDataSet::ActiveRow::~ActiveRow()
{
    m_ds.d->activeOverride = m_saved;
}

Variant ClientDataSet::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->view.size()))
        raise(QStringLiteral("Linha %1 fora de %2 (%3 linhas).").arg(row).arg(d->name()).arg(d->view.size()));
    return d->cols[field(fieldIndex).index()].get(d->view[row]);
}

QString ClientDataSet::displayTextAt(int row, int fieldIndex) const
{
    const ActiveRow scope(*this, row);
    return field(fieldIndex).displayText();
}

QList<DataSource *> ClientDataSet::dataSources() const
{
    QList<DataSource *> out;
    for (const auto &s : d->sources)
        if (s)
            out.append(s.data());
    return out;
}

// --- DataSource (registration needs the dataset's private side) ---------------------------------

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
}

void DataSource::setDataSet(ClientDataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
    m_dataSet = dataSet;
    if (dataSet)
        dataSet->d->sources.append(QPointer<DataSource>(this));
    emit dataSetChanged();
    emit dataChanged();
}

// --- Field -------------------------------------------------------------------------------------

int Field::displayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_def.type) {
    case FieldType::String:
    case FieldType::FixedString: return m_def.size > 0 ? m_def.size : 20;
    case FieldType::Memo: return 10;
    case FieldType::Integer: return 10;
    case FieldType::Float: return 10;
    case FieldType::DateTime: return 18;
    case FieldType::Boolean: return 5;
    }
    return 10;
}

Variant Field::value() const
{
    const auto &p = *m_ds->d;
    p.checkActive();
    const qint64 r = p.activeRec();
    if (r < 0)
        return Variant();
    return p.cols[m_index].get(quint32(r));
}

bool Field::isNull() const
{
    const auto &p = *m_ds->d;
    p.checkActive();
    const qint64 r = p.activeRec();
    return r < 0 || p.cols[m_index].nul[size_t(r)];
}

void Field::setValue(const Variant &v)
{
    auto &p = *m_ds->d;
    p.checkActive();
    quint32 r;
    if (p.state == DataSetState::CalcFields) {
        if (!calculated())
            raise(QStringLiteral("O campo '%1' não pode ser alterado no cálculo de campos.").arg(m_def.name));
        r = quint32(p.activeOverride);
    } else if (p.state == DataSetState::Edit || p.state == DataSetState::Insert) {
        r = p.editRec;
    } else {
        raise(QStringLiteral("%1 não está em modo de edição ou inserção (campo '%2').").arg(p.name(), m_def.name));
    }
    if (m_readOnly && p.state != DataSetState::CalcFields)
        raise(QStringLiteral("O campo '%1' não pode ser modificado.").arg(m_def.name));
    Variant stored = v;
    if (!v.isNull() && isText(m_def.type)) {
        QString s = v.toString();
        if (m_def.size > 0 && s.size() > m_def.size)
            s.truncate(m_def.size);
        stored = Variant(std::move(s));
    }
    p.cols[m_index].set(r, stored);
    if (p.state == DataSetState::CalcFields)
        return;
    p.modified = true;
    if (!calculated())
        p.calcRecord(r);
    p.notifyField(this);
    if (p.pos >= 0)
        p.notifyRecord(p.pos);
}

QString Field::asString() const
{
    return value().toString();
}

double Field::asFloat() const
{
    return value().toDouble();
}

qint64 Field::asInteger() const
{
    return value().toInt();
}

DateTime Field::asDateTime() const
{
    return value().toDateTime();
}

bool Field::asBoolean() const
{
    const Variant v = value();
    if (v.isNull())
        return false;
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || s.isEmpty())
            return false;
    }
    return v.toBool();
}

void Field::setAsString(const QString &text)
{
    if (isText(m_def.type)) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setValue(Variant());
        return;
    }
    if (m_def.type == FieldType::Boolean) {
        const QString t = text.trimmed();
        for (const char *yes : {"S", "Sim", "True", "Verdadeiro"})
            if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) {
                setValue(true);
                return;
            }
        for (const char *no : {"N", "Não", "False", "Falso"})
            if (t.compare(QString::fromUtf8(no), Qt::CaseInsensitive) == 0) {
                setValue(false);
                return;
            }
    }
    setValue(Variant(text)); // the column converts: pt-BR numbers, dd/mm/yyyy dates
}

QString Field::formatValue(const Variant &v) const
{
    if (v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float: return detail::formatFloatField(m_displayFormat, v.toDouble());
    case FieldType::Integer:
        return m_displayFormat.isEmpty() ? QString::number(v.toInt())
                                         : detail::formatFloatField(m_displayFormat, double(v.toInt()));
    case FieldType::DateTime: return detail::formatDateTimeField(m_displayFormat, v.toDateTime());
    case FieldType::Boolean: {
        const QStringList names = m_displayFormat.split(QLatin1Char(';'));
        if (names.size() == 2)
            return v.toBool() ? names.at(0) : names.at(1);
        return v.toBool() ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
    }
    default: return v.toString();
    }
}

QString Field::displayText() const
{
    if (onGetText)
        return onGetText(*this);
    return formatValue(value());
}

} // namespace sup
