/*
 * Keeps a table in memory as one column per field and moves a cursor over it, logging changes
 * until they are merged or undone. A record number indexes both the columns and the record list;
 * `order` lists the live records in load order, and `view` holds the rows the cursor walks.
 * Opening fills the columns, then resolves the key, compiles the filter and rebuilds the view, in
 * that order. Edits write into the columns while a backup holds the old values, until post(),
 * cancel() or a delete settles them. Sources and scroll handlers hear of a change after the cursor
 * is set.
 */
#include "data/clientdataset_p.h"

#include "data/columntable.h"
#include "data/displayformat.h"

namespace sup {

using namespace detail;

namespace {
// Returns the first match without regard to case, or -1; load() uses it to pair declared fields
// with packet columns.
int fieldIndexIn(const QList<FieldDef> &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
} // namespace

// Blank parts are dropped, so "A; B;;" gives A and B, and a blank string gives an empty list.
QStringList detail::splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

ClientDataSet::~ClientDataSet()
{
    // Sources (and the grids on them) hear that their dataset is gone, and find no dataset.
    const auto sources = d->sources;
    // The list walked is a copy, because a slot may attach or destroy other sources and so edit
    // d->sources. A source destroyed meanwhile shows up as a null pointer.
    for (const QPointer<DataSource> &s : sources)
        if (s) {
            // Cleared before the signals, so that a slot asking the source for its dataset finds
            // none, and a source destroyed later does not reach back into this object.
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
    // Fields taken from an earlier packet do not mix with declared ones: the first declared field
    // replaces them.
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
    // The column goes in at the field's position, since fields and columns share one numbering.
    // With A and calculated X present, adding B gives A, B, X; X moves from 1 to 2, hence the
    // renumbering below. References to Field objects survive this, as the list holds pointers.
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
    // Appended at the end, which keeps data fields in front; load() relies on that when it lists
    // packet columns first and calculated ones after.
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
    // With no declared data field left, the next load takes its fields from the packet.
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
    // The name is trimmed and compared without case; a miss gives null here, while fieldByName()
    // raises.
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

// Calculated fields are left out, so this is the field list of the packets that data() and delta()
// build, and what load() compares with a new packet.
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
    // Assigned directly, without telling the sources. If the key or the filter fails to resolve
    // below, the dataset stays closed.
    d->state = DataSetState::Inactive;
    d->resolveKey();
    if (d->filtered)
        d->compileFilter();
    d->rebuildView(-1);
    // Announced after the view is built, so a listener that reads rows at once finds the cursor
    // and view ready.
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
    // Fields that came from a packet go with its rows; declared fields stay for the next opening.
    d->dropDynamicFields();
    d->setState(DataSetState::Inactive);
    d->notifyData();
    d->run(afterClose);
}

bool ClientDataSet::active() const
{
    return d->state != DataSetState::Inactive;
}

// A load's input: the packet's fields and rows, and how the fresh columns are filled (`source`
// gives, per column of the dataset, the packet field it takes, -1 for calculated fields).
struct ClientDataSet::Source
{
    // Refers to the caller's packet, which must live until load() returns; load() calls `fill`
    // before it returns and keeps neither.
    const QList<FieldDef> &fields;
    int rows;
    std::function<void(const std::vector<int> &source, std::vector<Column> &cols)> fill;
};

void ClientDataSet::setData(const Variant &packet)
{
    if (!packet.isPacket())
        raise(QStringLiteral("%1 recebeu um valor do tipo %2 em vez de um pacote de dados.")
                  .arg(d->name(), Variant::typeName(packet.type())));
    // The cast also gives null when the packet carries no columns or columns of another kind; such
    // a packet goes through its rows instead.
    const auto *table = dynamic_cast<const ColumnTable *>(packet.packetColumns().get());
    if (!table) {
        setData(packet.toPacket());
        return;
    }
    // Columns of the same kind are copied whole (texts with their pool); a field declared with
    // another type converts value by value, as a row packet's values are.
    load({table->fields, table->rows, [&](const std::vector<int> &source, std::vector<Column> &cols) {
              for (size_t c = 0; c < cols.size(); ++c) {
                  Column &col = cols[c];
                  const int src = source[c];
                  // A calculated field has source -1, so it skips the copy and gets nulls in the
                  // loop below, to be computed later by calcAll().
                  if (src >= 0 && table->cols[size_t(src)].sameStorage(col.type)) {
                      col = table->cols[size_t(src)].copyAs(col.type);
                      continue;
                  }
                  for (int r = 0; r < table->rows; ++r) {
                      // A null slot is added first for each row, so every column ends with the
                      // same number of rows, and set() writes to a slot that exists.
                      col.pushNull();
                      if (src < 0 || table->cols[size_t(src)].nul[size_t(r)])
                          continue;
                      try {
                          col.set(quint32(r), table->cols[size_t(src)].get(quint32(r)));
                      } catch (const ConversionError &e) {
                          raise(QStringLiteral("Valor inválido no campo '%1', linha %2, ao carregar %3: %4")
                                    .arg(table->fields.at(src).name)
                                    .arg(r + 1)
                                    .arg(d->name(), QString::fromUtf8(e.what())));
                      }
                  }
              }
          }});
}

void ClientDataSet::setData(const DataPacket &packet)
{
    const int rowCount = packet.rowCount();
    const int width = int(packet.fields.size());
    // Checked before load(), because the fill below reads row.at(src) for any field of the packet:
    // a short row would be read past its end.
    for (int r = 0; r < rowCount; ++r)
        if (packet.rows.at(r).size() != width)
            raise(QStringLiteral("Pacote de dados inválido para %1: linha %2 com %3 valores para %4 campos.")
                      .arg(d->name())
                      .arg(r + 1)
                      .arg(packet.rows.at(r).size())
                      .arg(width));
    load({packet.fields, rowCount, [&](const std::vector<int> &source, std::vector<Column> &cols) {
              for (Column &col : cols)
                  col.reserve(size_t(rowCount));
              // A packet shares the texts its column repeats (the reader makes one QString of
              // each run): the last text of each column is known by its characters' address.
              struct Last
              {
                  const QChar *chars = nullptr;
                  qsizetype size = 0;
                  quint32 code = 0;
              };
              std::vector<Last> last(cols.size());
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
                      if (col.pool && v.isString()) {
                          const QString text = v.toString();
                          Last &l = last[c];
                          // Comparing address and length avoids looking the text up again. For SP,
                          // SP, RJ, where both SP share their characters, intern() runs for the
                          // first SP and for RJ; the second SP reuses the code.
                          if (!l.chars || l.chars != text.constData() || l.size != text.size())
                              l = {text.constData(), text.size(), col.pool->intern(text)};
                          col.code.set(quint32(r), l.code);
                          col.nul[size_t(r)] = 0;
                          continue;
                      }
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
          }});
}

// Works in two halves. The first checks the fields and converts the values into fresh columns, and
// may raise with the old rows untouched. The second swaps in the new columns, then rebuilds key,
// filter, calculated values and view. Anything that can reject the packet belongs in the first
// half.
void ClientDataSet::load(const Source &in)
{
    d->checkNotCalculating();
    // True when the program defined at least one data field. Then the packet must supply each of
    // them, its other columns are ignored, and values convert to the declared types. A dataset
    // with just calculated fields counts as undeclared.
    const bool declared = !d->dynamicFields && std::any_of(d->fields.begin(), d->fields.end(),
                                                           [](const auto &f) { return !f->calculated(); });
    const QList<FieldDef> &packetFields = in.fields;
    const int rowCount = in.rows;
    const int width = int(packetFields.size());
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
            const int i = fieldIndexIn(packetFields, f->fieldName());
            if (i < 0)
                raise(QStringLiteral("Campo '%1' não encontrado no pacote de dados carregado em %2.")
                          .arg(f->fieldName(), d->name()));
            source.push_back(i);
        }
    } else {
        // Fields from the packet; the same shape as before keeps the same Field objects.
        const QList<FieldDef> current = fieldDefs();
        // Names, types and order all have to match. Keeping the Field objects then keeps pointers
        // to them, and settings made on them, valid across a reload.
        reuse = d->dynamicFields && current == packetFields;
        for (int i = 0; i < width; ++i) {
            const FieldDef &def = packetFields.at(i);
            if (def.name.trimmed().isEmpty())
                raise(QStringLiteral("Pacote de dados inválido para %1: campo sem nome.").arg(d->name()));
            // Compared without case because findField() is: of two fields named Id and ID, the
            // second could not be reached by name.
            for (int j = 0; j < i; ++j)
                if (packetFields.at(j).name.compare(def.name, Qt::CaseInsensitive) == 0)
                    raise(QStringLiteral("Pacote de dados inválido para %1: campo '%2' repetido.")
                              .arg(d->name(), def.name));
            for (const auto &f : d->fields)
                if (f->calculated() && f->fieldName().compare(def.name, Qt::CaseInsensitive) == 0)
                    raise(QStringLiteral("O campo calculado '%1' de %2 também está no pacote de dados.")
                              .arg(def.name, d->name()));
            if (!reuse)
                newFields.push_back(std::unique_ptr<Field>(new Field(this, def, FieldKind::Data)));
        }
        // Packet columns map one to one, followed by -1 for each calculated field: three packet
        // fields and one calculated give 0, 1, 2, -1. The types below must be listed in the same
        // order.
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
    for (FieldType t : types)
        cols.emplace_back(t);
    // The last step that can reject the packet. If it throws, `cols` and `newFields` are dropped
    // and the dataset's own members are as before.
    in.fill(source, cols);
    for (Column &col : cols)
        if (col.pool)
            col.pool->loaded();

    d->state = DataSetState::Inactive; // quietly; Browse is announced once loaded
    d->resetRows();
    if (!declared && !reuse) {
        // Calculated fields belong to the program, not the packet, so their objects are moved out
        // before the list is replaced and put back behind the new data fields. Their index changes
        // with the packet's width, hence the renumbering.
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
    // Records are numbered 0 to rowCount - 1 as the packet lists them, with fresh records and so
    // an empty change history; `order` starts as that same sequence.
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
        // The caller gets the error although the rows are loaded and the dataset is open without
        // index or filter; afterOpen does not run.
        throw;
    }
    try {
        // Runs before the final rebuild, so that the view is built over computed values and not
        // over the nulls the load left.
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
    const auto shared = d->sharedTexts();
    // Walks `order`, not `view`: the packet holds all live rows in load order, whatever filter or
    // index is set.
    for (quint32 r : d->order) {
        if (d->state == DataSetState::Insert && r == d->editRec)
            continue; // not posted yet
        // A row being edited goes out with its values from before the edit, taken from the backup,
        // since its columns already hold what has been typed. Calculated values are skipped to
        // match the packet's fields.
        if (d->state == DataSetState::Edit && r == d->editRec) {
            QList<Variant> row;
            for (size_t f = 0; f < d->fields.size(); ++f)
                if (d->isDataField(int(f)))
                    row.append(d->backup[f]);
            p.rows.append(std::move(row));
            continue;
        }
        p.rows.append(d->packetRow(r, &shared));
    }
    return p;
}

void ClientDataSet::emptyDataSet()
{
    d->checkActive();
    d->checkNotCalculating();
    // Removes the rows in one go: no delete handlers run, and a pending edit ends without its
    // cancel handlers.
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
    // An empty view has position -1 and both bof and eof set; the other cursor methods keep to
    // this as well.
    d->pos = d->view.empty() ? -1 : 0;
    d->bof = true;
    d->eof = d->view.empty();
    d->endScroll();
}

void ClientDataSet::last()
{
    if (!d->beginScroll())
        return;
    // On an empty view, size - 1 gives the -1 that stands for no row.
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

// Returns the number of rows really moved, negative when going back, which may be less than asked.
// With 5 rows and the cursor on row 3 (from 0), moveBy(4) moves 1, stops on row 4 and sets eof. A
// step past the last row returns 0 but still sets eof, which is what ends a loop of next() until
// eof().
int ClientDataSet::moveBy(int distance)
{
    if (!d->checkBrowseMode())
        return 0;
    // Once the flag for that direction is set there is nowhere to go, so beforeScroll does not run
    // again.
    if (distance == 0 || (distance > 0 && d->eof) || (distance < 0 && d->bof))
        return 0;
    if (!d->run(beforeScroll))
        return 0;
    const int n = int(d->view.size());
    // Widened to 64 bits so that a very large distance lands beyond an end instead of overflowing.
    const qint64 target = qint64(d->pos) + distance;
    int moved;
    if (target >= n) {
        moved = n - 1 - d->pos;
        d->pos = n - 1;
        d->eof = true;
        d->bof = n == 0;
    } else if (target < 0) {
        // From row 2, a distance of -5 gives -2 and leaves the cursor on row 0.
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
    // Counts from 1; an empty view gives 0, because the position is then -1.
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
    // A row out of range goes to the nearest end. The empty case is split off because clamp needs
    // an upper bound that is not below the lower one.
    d->pos = n == 0 ? -1 : std::clamp(row, 0, n - 1);
    // Unlike first() and last(), landing on an end row by number sets neither flag unless the view
    // is empty.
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
    // Takes all fields, calculated ones too, so that cancel() and deleteRecord() can put the
    // record back exactly, without calculating again.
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

// The new values are already in the columns, so posting means checking them, logging the change
// and placing the row in the view. Outside Edit and Insert it does nothing.
void ClientDataSet::post()
{
    if (d->state != DataSetState::Edit && d->state != DataSetState::Insert)
        return;
    if (!d->run(beforePost))
        return;
    const quint32 r = d->editRec;
    // Checked after beforePost, so that a handler can still fill in a required field. When it
    // raises, the state and the backup are untouched and the user can go on editing.
    for (const auto &f : d->fields)
        if (f->required() && !f->calculated() && d->cols[f->index()].nul[r])
            raise(QStringLiteral("O campo '%1' deve ter um valor.").arg(f->displayLabel()));
    auto &rec = d->recs[r];
    if (d->state == DataSetState::Edit) {
        // Just the first changed edit of a loaded record stores a copy of the old values. Editing
        // 10 to 12 and later 12 to 15 keeps 10 as the original and counts one change. An edit that
        // altered nothing logs nothing, and an inserted record stays Inserted.
        if (d->modified && rec.status == UpdateStatus::Unmodified) {
            const quint32 copy = d->newRecord(false);
            for (size_t f = 0; f < d->fields.size(); ++f)
                d->cols[f].set(copy, d->backup[f]);
            // The copy takes a record number but is not live and enters neither `order` nor
            // `view`. From here the record is reached through d->recs[r] again, as newRecord() may
            // have moved the list and left `rec` dangling.
            d->recs[copy].live = false;
            d->recs[r].orig = copy;
            d->recs[r].status = UpdateStatus::Modified;
            ++d->changes;
        }
    } else {
        rec.status = UpdateStatus::Inserted;
        ++d->changes;
    }
    // The edit is closed before the state change is announced, so listeners do not find a Browse
    // dataset that still names an edited record.
    d->editRec = kNone;
    d->backup.clear();
    d->modified = false;
    d->setState(DataSetState::Browse);
    // Calculated values come first, then the row's place, then the notices: each step reads what
    // the one before it wrote.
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
    // Remembered now because setState() below overwrites it. Cancelling an insert moves the cursor
    // off the new row, so it runs the scroll handlers too; cancelling an edit stays on its row.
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
    // A row that was not posted has nothing to delete: it is discarded through cancel(), with the
    // cancel handlers instead of the delete ones.
    if (d->state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (d->view.empty())
        raise(QStringLiteral("Não há registro para excluir em %1.").arg(d->name()));
    if (!d->run(beforeDelete) || !d->run(beforeScroll))
        return;
    // The typed values are put back before the record is marked, because delta() sends a deleted
    // record's own columns when it has no stored original.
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
    // The record was counted when its first edit was posted, so `changes` stays the same; delta()
    // will send the stored original as the deleted row.
    case UpdateStatus::Modified:
        rec.status = UpdateStatus::Deleted;
        break;
    case UpdateStatus::Inserted:
        // Unmodified keeps the record out of delta(), and base = false keeps cancelUpdates() from
        // bringing it back.
        rec.status = UpdateStatus::Unmodified; // never existed for the server
        rec.base = false;
        --d->changes;
        break;
    case UpdateStatus::Deleted:
        break;
    }
    rec.live = false;
    d->view.erase(d->view.begin() + d->pos);
    d->order.erase(std::find(d->order.begin(), d->order.end(), r));
    // The cursor keeps its place number and so stands on the next row. After deleting B from A, B,
    // C it is on C; after deleting the last row it steps back one, and to -1 when none is left.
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
    // Follows the active record, which an ActiveRow scope may have redirected; with no record at
    // hand the answer is Unmodified.
    const qint64 r = d->activeRec();
    return r < 0 ? UpdateStatus::Unmodified : d->recs[size_t(r)].status;
}

// --- Search ------------------------------------------------------------------------------------

bool ClientDataSet::locate(const QString &fields, const Variant &value, LocateOptions options)
{
    // An array value is spread over the listed fields, one element each; a single value becomes a
    // list of one.
    if (value.isArray())
        return locate(fields, value.toArray(), options);
    return locate(fields, VariantList{value}, options);
}

bool ClientDataSet::locate(const QString &fields, const VariantList &values, LocateOptions options)
{
    if (!d->checkBrowseMode())
        return false;
    // The search comes before the handlers, so a miss runs no beforeScroll and leaves the cursor
    // where it was.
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

// Reads the found row straight from the columns, without moving the cursor or running handlers.
// One result field gives its value, several give a list in the order named, and no match gives a
// null value.
Variant ClientDataSet::lookup(const QString &keyFields, const VariantList &values,
                              const QString &resultFields) const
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
    // Field list and index name exclude each other: setting one clears the other. On a closed
    // dataset the text is just stored, and opening resolves it.
    d->indexFieldNames = fields.trimmed();
    d->indexName.clear();
    if (!active())
        return;
    try {
        d->resolveKey();
    } catch (...) {
        // A bad field name restores both settings and resolves the old key again, because the
        // failed attempt may have left the key half built.
        d->indexFieldNames = oldFields;
        d->indexName = oldName;
        d->resolveKey();
        throw;
    }
    // Passing the active record lets the cursor stay on the same record although its row number
    // changes with the new order.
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
    // The field names can be checked only while open; on a closed dataset the fields may not exist
    // yet.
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
            // If the deleted index was the one in use, the name is cleared as well, so that
            // nothing refers to a definition that is gone.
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
    // A blank name is accepted and means no index.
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
    // Gives the first row whose key is not before the values; `equal` tells whether it really
    // matches. Without a match the cursor stays and no handler runs.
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
    // The bound may lie one past the last row. With ascending keys 10, 20, 30, searching 25 stops
    // on 30; searching 40 gives row 3, which is pulled back to the last row with eof set to show
    // that nothing reaches the value.
    d->pos = std::min(row, int(d->view.size()) - 1);
    d->bof = false;
    d->eof = row >= int(d->view.size());
    d->endScroll();
}

// --- Filter ------------------------------------------------------------------------------------

void ClientDataSet::setFilter(const QString &expression)
{
    // An expression that is not in force can be replaced at any time; one that is changes the
    // rows, so a pending edit must be settled first.
    if (active() && d->filtered && !d->checkBrowseMode())
        return;
    const QString old = d->filterText;
    d->filterText = expression;
    if (!active() || !d->filtered)
        return;
    try {
        d->compileFilter();
    } catch (...) {
        // The old expression is compiled again, so a faulty one leaves both the text and the
        // visible rows as they were.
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
    // Compiled before the flag is set: if the expression is bad, the dataset stays unfiltered. On
    // a closed dataset, opening compiles it.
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

// Builds a quoted text for a filter expression by doubling the quotes inside: d'água becomes
// 'd''água'.
QString ClientDataSet::quoteFilterText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// --- Controls ----------------------------------------------------------------------------------

void ClientDataSet::disableControls()
{
    // Calls nest, so each needs its own enableControls(); after two of them the first enable
    // brings the count from 2 to 1 and tells nobody.
    ++d->disableCount;
}

void ClientDataSet::enableControls()
{
    if (d->disableCount == 0)
        return;
    // Notices are sent when the last pair closes, and just if something was held back meanwhile;
    // many changes then cost one refresh.
    if (--d->disableCount > 0 || !d->pending)
        return;
    d->pending = false;
    d->notifyData();
    d->notifyScroll();
    // Copied first, so that all sources receive the same state even if a slot changes it during
    // the round.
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
    // Counts changed records, not edits: a record posted three times counts once, and one inserted
    // and then deleted counts zero.
    return d->changes;
}

DataPacket ClientDataSet::delta() const
{
    d->checkActive();
    DataPacket p;
    p.fields = fieldDefs();
    // Goes by record number, so changes come out by record and not in the order they were made.
    // `kinds` runs parallel to `rows`, so each append to one needs an append to the other.
    for (quint32 r = 0; r < d->recs.size(); ++r) {
        const auto &rec = d->recs[r];
        switch (rec.status) {
        case UpdateStatus::Unmodified:
            break;
        // Two rows per changed record, first the original and then the new values; a reader has to
        // take them as a pair.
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
            // Sends the values as they were loaded: the stored original if the record was edited
            // before its deletion, otherwise its own columns.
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
    // With no changes and no record outside `order`, there is nothing to compact.
    if (d->changes == 0 && d->recs.size() == d->order.size())
        return;
    const qint64 cur = d->activeRec();
    std::vector<quint32> keep = d->order;
    const auto at = cur < 0 ? keep.end() : std::find(keep.begin(), keep.end(), quint32(cur));
    // compact() numbers the records by their place in `keep`, so the current one has to be
    // translated. With keep 4, 0, 2 and record 0 current, its new number is 1.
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
        // Skips inserted records, and those inserted and deleted again, which lost their base
        // mark. Deleted loaded records pass, and so return. With 0, 1, 2 loaded, 1 deleted and 3
        // inserted, `keep` is 0, 1, 2.
        if (!rec.base || rec.status == UpdateStatus::Inserted)
            continue;
        // The stored original is copied back over the record before compact() drops the copy,
        // which is not in `keep`.
        if (rec.orig != kNone)
            for (size_t f = 0; f < d->fields.size(); ++f)
                d->cols[f].copyFrom(d->cols[f], rec.orig, r);
        keep.push_back(r); // base records are numbered in load order
    }
    const auto at = cur < 0 ? keep.end() : std::find(keep.begin(), keep.end(), quint32(cur));
    // Is -1 when the current record was an inserted one and is now gone; the view is then rebuilt
    // without a record to return to.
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

ClientDataSet::ActiveRow::ActiveRow(const ClientDataSet &ds, int row)
    : m_ds(ds), m_saved(ds.d->activeOverride)
{
    if (row < 0 || row >= int(ds.d->view.size()))
        raise(QStringLiteral("Linha %1 fora de %2 (%3 linhas).")
                  .arg(row)
                  .arg(ds.d->name())
                  .arg(ds.d->view.size()));
    // Fields read through this override, so a field's value and text come from the given row while
    // the cursor stays and no scroll handler runs.
    ds.d->activeOverride = ds.d->view[row];
}

// Restores what was set before, not simply none, so scopes can nest; they must end in reverse
// order of creation, as local variables do.
ClientDataSet::ActiveRow::~ActiveRow()
{
    m_ds.d->activeOverride = m_saved;
}

Variant ClientDataSet::valueAt(int row, int fieldIndex) const
{
    // The row counts from 0 in the view, so it follows filter and index; an ActiveRow scope does
    // not affect it.
    if (row < 0 || row >= int(d->view.size()))
        raise(QStringLiteral("Linha %1 fora de %2 (%3 linhas).").arg(row).arg(d->name()).arg(d->view.size()));
    return d->cols[field(fieldIndex).index()].get(d->view[row]);
}

QString ClientDataSet::displayTextAt(int row, int fieldIndex) const
{
    // Display text is made by the field from the active record, hence the scope, which also raises
    // for a row out of range.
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
    // If the dataset went first, its destructor has already cleared this pointer, so the two may
    // be destroyed in either order.
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
}

void DataSource::setDataSet(ClientDataSet *dataSet)
{
    // Setting the same dataset again sends no signals, and keeps the source from being listed
    // twice.
    if (m_dataSet == dataSet)
        return;
    // Leaves the old dataset's list before joining the new one, so that a source hears from one
    // dataset at a time. Null just detaches it.
    if (m_dataSet)
        m_dataSet->d->sources.removeAll(QPointer<DataSource>(this));
    m_dataSet = dataSet;
    if (dataSet)
        dataSet->d->sources.append(QPointer<DataSource>(this));
    // Sent once the registration is complete, so a slot that reads the source already sees the new
    // dataset.
    emit dataSetChanged();
    emit dataChanged();
}

} // namespace sup
