/*
 * Builds the dialogs in which a user picks rows or looks up a record, and checks typed codes
 * against a list. PesquisaLista and the search button share one list dialog: the first turns its
 * marks into a text of keys, the second reads the row the dataset stands on after confirming.
 * Marks are kept as trimmed key values rather than row numbers, with keyAt linking a row to its
 * mark. The dataset's current row is shared state: a single pick, a located record and a valid
 * code all reach the caller through it.
 */
#include "framework/search.h"

#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

namespace sup {

namespace {
// Cuts blanks at the end only, since leading ones may belong to a key: " A1  " becomes " A1", and
// a text of blanks becomes "".
QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QString defaultEmptyText()
{
    return QStringLiteral("Não há dados a serem listados.");
}

// The screen that asked for a search: the one that holds the data source, else the one with the
// focus, else the active window.
QWidget *askingScreen(const QObject *source)
{
    // The source itself need not be a widget, so the walk climbs its parents to the first one that
    // is; without any, the current screen is used.
    for (const QObject *o = source; o; o = o->parent())
        if (o->isWidgetType())
            return screenOf(const_cast<QWidget *>(static_cast<const QWidget *>(o)));
    return currentScreen();
}

// Rows measured for the width of a column: enough to see the longest texts of a list.
constexpr int kMeasuredRows = 500;

// Widens each column to its title and its texts, then the dialog to its columns, and centres
// it over the asking screen.
void fitAndCentre(TfrmPesquisaLista *f, QWidget *asking)
{
    DBGrid *g = f->dbgPesquisa;
    QAbstractItemModel *m = g->model();
    const QFontMetrics fm = g->fontMetrics();
    // Room beside the text: the style's focus margin plus one pixel on both sides, and 8 more. A
    // margin of 2 gives 2 * (2 + 1) + 8 = 14.
    const int pad = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 8;
    int columns = 0;
    for (int c = 0; m && c < m->columnCount(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        // Starting from the present width means a column is only ever widened here, even when its
        // title and texts are short.
        int w = qMax(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c));
        const int rows = qMin(m->rowCount(), kMeasuredRows);
        for (int r = 0; r < rows; ++r)
            w = qMax(w, fm.horizontalAdvance(m->index(r, c).data(Qt::DisplayRole).toString()) + pad);
        g->setColumnWidth(c, w);
        columns += w;
    }
    // The scroll bar's width is counted whether or not the bar is showing, so that its appearance
    // does not cover part of the last column.
    const int gridWidth =
        columns + (g->verticalHeader()->isVisible() ? g->verticalHeader()->sizeHint().width() : 0) +
        2 * g->frameWidth() + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) + 2;
    // The layout tells how wide the dialog must be for a grid of that width; the grid may still
    // be narrowed by the user afterwards.
    const int minimum = g->minimumWidth();
    // The minimum is raised only to make the layout compute with this width. The layout is
    // invalidated so that no cached size is returned, and sizeHint must be read before the old
    // minimum is put back.
    g->setMinimumWidth(gridWidth);
    if (QLayout *l = f->layout())
        l->invalidate();
    const int needed = f->sizeHint().width();
    g->setMinimumWidth(minimum);
    // The dialog can grow but not shrink, and it is centred last because the position depends on
    // the final width.
    f->resize(qMax(f->width(), needed), f->height());
    centreOver(f, asking);
}
} // namespace

// Keys are joined as they come, so a key must not contain "_": "A_1" would be read back by
// keysOfList as "A" and "1".
QString listOfKeys(const QStringList &keys)
{
    if (keys.isEmpty())
        return QString();
    QString out;
    for (const QString &k : keys)
        out += QLatin1Char('_') + k;
    return out + QLatin1Char('_');
}

QStringList keysOfList(const QString &list)
{
    // The outer separators yield empty parts, which are skipped: "_0001_0002_" splits into "",
    // "0001", "0002", "" and leaves two keys. An empty text gives no keys.
    QStringList keys = list.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    return keys;
}

// The columns are made from the dataset's fields as they stand now, so the fields must exist
// before the dialog is created. The source is held as a plain pointer and must outlive the dialog.
TfrmPesquisaLista::TfrmPesquisaLista(DataSource *source, const QString &keyField, bool singleSelect,
                                     QWidget *parent)
    : TfrmRotiGeral(parent), m_source(source), m_keyField(keyField), m_single(singleSelect)
{
    setObjectName(QStringLiteral("frmPesquisaLista"));
    resize(560, 420);
    dbgPesquisa = new DBGrid(panClient);
    dbgPesquisa->setObjectName(QStringLiteral("dbgPesquisa"));
    dbgPesquisa->setRowSelect(true);
    dbgPesquisa->setDataSource(source);
    // The mark column has to be added before the fields, because the drawing and click handlers
    // recognise it as column 0. In single mode it is absent and column 0 is an ordinary field.
    if (!m_single)
        dbgPesquisa->addColumn(QString(), QStringLiteral(" "), 24);
    if (ClientDataSet *ds = source ? source->dataSet() : nullptr) {
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (ds->field(i).visible())
                dbgPesquisa->addColumn(ds->field(i).fieldName());
    }
    panClient->layout()->addWidget(dbgPesquisa);

    sbtMarcarTodos = new SpeedButton(QStringLiteral("sbtMarcarTodos"), QStringLiteral("Marcar todos"), this);
    sbtMarcarTodos->setText(QStringLiteral("Marcar todos"));
    sbtDesmarcarTodos =
        new SpeedButton(QStringLiteral("sbtDesmarcarTodos"), QStringLiteral("Desmarcar todos"), this);
    sbtDesmarcarTodos->setText(QStringLiteral("Desmarcar todos"));
    // The cast relies on the button panel having a horizontal layout; positions 0 and 1 put the
    // two buttons ahead of those already there.
    auto *bl = static_cast<QHBoxLayout *>(panBotoes->layout());
    bl->insertWidget(0, sbtMarcarTodos);
    bl->insertWidget(1, sbtDesmarcarTodos);
    sbtMarcarTodos->setVisible(!m_single);
    sbtDesmarcarTodos->setVisible(!m_single);
    connectHandler(sbtMarcarTodos, &QToolButton::clicked, this, [this] { markAll(true); });
    connectHandler(sbtDesmarcarTodos, &QToolButton::clicked, this, [this] { markAll(false); });

    dbgPesquisa->onDrawColumnCell = [this](DrawCellArgs &a) {
        if (m_single || a.column != 0)
            return;
        a.fillCell();
        QStyleOptionButton opt;
        // Centres a box of 13 pixels in the cell: at a width of 24 it starts (24 - 13) / 2 = 5
        // pixels from the left edge.
        opt.rect = QRect(a.rect.left() + (a.rect.width() - 13) / 2, a.rect.top() + (a.rect.height() - 13) / 2,
                         13, 13);
        // The state is looked up at each painting, so changing a mark needs no more than a repaint
        // of the grid.
        opt.state = QStyle::State_Enabled | (isMarked(a.row) ? QStyle::State_On : QStyle::State_Off);
        dbgPesquisa->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, a.canvas, dbgPesquisa);
    };
    dbgPesquisa->onKeyDown = [this](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space && !m_single) {
            if (ClientDataSet *ds = m_source->dataSet())
                toggle(ds->currentRow());
            key = 0;
        } else if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
            key = 0;
            sbtConfirmaClick();
        }
    };
    dbgPesquisa->onDblClick = [this] {
        if (m_single) {
            sbtConfirmaClick();
        } else if (ClientDataSet *ds = m_source->dataSet()) {
            toggle(ds->currentRow());
        }
    };
    // Only the mark column reacts to a single click; a click on another column just selects,
    // leaving marking there to Space or a double click.
    connect(dbgPesquisa, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!m_single && index.column() == 0)
            toggle(index.row());
    });
}

// Reads the value by row without moving the dataset. A missing source, dataset or key field, or a
// row out of range, gives "", which setMarked takes as "cannot be marked".
QString TfrmPesquisaLista::keyAt(int row) const
{
    ClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    const Field *key = ds ? ds->findField(m_keyField) : nullptr;
    if (!key || row < 0 || row >= ds->recordCount())
        return QString();
    return trimRight(ds->valueAt(row, key->index()).toString());
}

bool TfrmPesquisaLista::isMarked(int row) const
{
    return m_marked.contains(keyAt(row));
}

// The mark belongs to the key, so rows with the same key are marked and unmarked together. Rows
// with an empty key are ignored, which keeps "" out of the set.
void TfrmPesquisaLista::setMarked(int row, bool marked)
{
    const QString k = keyAt(row);
    if (k.isEmpty())
        return;
    if (marked)
        m_marked.insert(k);
    else
        m_marked.remove(k);
    dbgPesquisa->viewport()->update();
}

void TfrmPesquisaLista::toggle(int row)
{
    setMarked(row, !isMarked(row));
}

void TfrmPesquisaLista::markAll(bool marked)
{
    ClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds)
        return;
    // Sets the state outright instead of toggling: with toggling, two rows sharing a key would
    // cancel each other out.
    for (int r = 0; r < ds->recordCount(); ++r)
        setMarked(r, marked);
}

QStringList TfrmPesquisaLista::markedKeys() const
{
    QStringList keys;
    ClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds)
        return keys;
    // Walking the dataset gives the keys the order of the list, which the set does not have. It
    // also drops marks that match no row and repeats: marks 0002 and 0009 over rows 0001, 0002,
    // 0002 give just 0002.
    for (int r = 0; r < ds->recordCount(); ++r) {
        const QString k = keyAt(r);
        if (m_marked.contains(k) && !keys.contains(k))
            keys << k;
    }
    return keys;
}

// Replaces the earlier marks altogether. Keys must come without trailing blanks, since they are
// compared with the trimmed values of keyAt.
void TfrmPesquisaLista::setMarkedKeys(const QStringList &keys)
{
    m_marked = QSet<QString>(keys.begin(), keys.end());
    dbgPesquisa->viewport()->update();
}

bool PesquisaLista(DataSource *source, const QString &keyField, const QString &titleAndEmpty,
                   bool singleSelect, QString &list)
{
    // Only the first "|" divides: "Clientes|Nenhum|cliente" gives the title "Clientes" and the
    // text "Nenhum|cliente". With nothing after the bar the default text is used.
    const qsizetype bar = titleAndEmpty.indexOf(QLatin1Char('|'));
    const QString title = bar < 0 ? titleAndEmpty : titleAndEmpty.left(bar);
    const QString empty = bar < 0 ? QString() : titleAndEmpty.mid(bar + 1);
    ClientDataSet *ds = source ? source->dataSet() : nullptr;
    // A closed dataset is treated like an empty one: the user sees the text, and list is left
    // alone.
    if (!ds || !ds->active() || ds->isEmpty()) {
        Prompts::information(empty.isEmpty() ? defaultEmptyText() : empty);
        return false;
    }
    ds->fieldByName(keyField); // an unknown key field raises before the dialog opens
    // The guarded pointer becomes null if the form is destroyed while it is modal, hence the test
    // of f before its marks are read.
    QPointer<TfrmPesquisaLista> f = createForm<TfrmPesquisaLista>(source, keyField, singleSelect);
    f->setWindowTitle(title);
    f->panCabecalho->lblTitulo->setText(title);
    f->setMarkedKeys(keysOfList(list));
    fitAndCentre(f, askingScreen(source));
    const int result = f->showModal();
    if (result != ModalResult::Ok || !f)
        return false;
    // A single pick is the dataset's current row, whatever marks list brought in. In multiple
    // mode, confirming with nothing marked still returns true and sets list to "".
    list = singleSelect ? listOfKeys({f->keyAt(ds->currentRow())}) : listOfKeys(f->markedKeys());
    return true;
}

TfrmProcura::TfrmProcura(ClientDataSet *dataSet, QWidget *parent) : TfrmRotiGeral(parent)
{
    setObjectName(QStringLiteral("frmProcura"));
    setWindowTitle(QStringLiteral("Procurar"));
    panCabecalho->lblTitulo->setText(QStringLiteral("Procurar"));
    auto *form = new QFormLayout;
    cbbCampo = new QComboBox(panClient);
    cbbCampo->setObjectName(QStringLiteral("cbbCampo"));
    edtValor = new QLineEdit(panClient);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    // A null dataset ends the loop at once, leaving no fields, which Procura checks for before
    // showing the form.
    for (int i = 0; dataSet && i < dataSet->fieldCount(); ++i) {
        const Field &f = dataSet->field(i);
        if (!f.visible())
            continue;
        // Name and label are added together so that the combo's index also finds the field name;
        // the combo itself holds only labels.
        m_fields << f.fieldName();
        cbbCampo->addItem(f.displayLabel());
    }
    form->addRow(QStringLiteral("Campo:"), cbbCampo);
    form->addRow(QStringLiteral("Valor:"), edtValor);
    static_cast<QVBoxLayout *>(panClient->layout())->addLayout(form);
    connect(edtValor, &QLineEdit::returnPressed, this,
            [this] { runHandler([this] { sbtConfirmaClick(); }); });
}

bool Procura(ClientDataSet *dataSet)
{
    if (!dataSet || !dataSet->active())
        return false;
    QWidget *asking = askingScreen(dataSet);
    QPointer<TfrmProcura> f = createForm<TfrmProcura>(dataSet);
    if (f->fieldNames().isEmpty()) {
        // With no visible field there is nothing to search by; the form is never shown, so it is
        // released here.
        f->free();
        return false;
    }
    centreOver(f, asking);
    if (f->showModal() != ModalResult::Ok || !f)
        return false;
    // value() gives "" for an index out of range, such as -1 when nothing is selected, and the
    // next test then ends the search without a message.
    const QString field = f->fieldNames().value(f->cbbCampo->currentIndex());
    const QString value = f->edtValor->text();
    if (field.isEmpty() || value.isEmpty())
        return false;
    if (dataSet->locate(field, Variant(value), LocateOption::CaseInsensitive | LocateOption::PartialKey))
        return true;
    Prompts::information(QStringLiteral("Registro não encontrado."));
    return false;
}

TBtnPesquisa::TBtnPesquisa(QWidget *parent) : SpeedButton(parent)
{
    setHint(QStringLiteral("Pesquisar"));
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connectHandler(this, &QToolButton::clicked, this, [this] { pesquisa(); });
}

bool TBtnPesquisa::pesquisa()
{
    // Must run before the source is read, because this callback may open the list or set another
    // source.
    if (beforePesquisa)
        beforePesquisa();
    ClientDataSet *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty()) {
        Prompts::information(m_emptyText.isEmpty() ? defaultEmptyText() : m_emptyText);
        return false;
    }
    // No key field is passed: a single pick is known by the dataset's current row, so the dialog's
    // marks are not needed.
    QPointer<TfrmPesquisaLista> f = createForm<TfrmPesquisaLista>(m_source, QString(), true);
    f->setWindowTitle(m_title);
    f->panCabecalho->lblTitulo->setText(m_title);
    fitAndCentre(f, screenOf(this));
    if (f->showModal() != ModalResult::Ok)
        return false;
    // The edit is held by a guarded pointer and may be gone by now; the pick still counts, and
    // afterPesquisa runs after the edit has its new text.
    if (m_edit && !m_keyField.isEmpty())
        m_edit->setText(ds->fieldByName(m_keyField).asString());
    if (afterPesquisa)
        afterPesquisa();
    return true;
}

bool ValidEx(DataSource *source, int pictureType, QString &text, ValidExOptions options,
             const QString &message, bool noStop)
{
    const QString picture = DBPict(pictureType);
    const EditMask mask(picture);
    // Both the typed text and the stored codes go through this same step, so differences in mask
    // literals, outer blanks or letter case do not prevent a match.
    auto normal = [&](const QString &s) { return (mask.isEmpty() ? s : mask.layout(s)).trimmed().toUpper(); };
    QString typed;
    if (mask.isEmpty()) {
        typed = text.trimmed();
    } else {
        const QString shown = mask.layout(text);
        // Literals of the mask are left out so that they do not count as typing: a text laid out
        // as "  .  " loses its "." and trims to "", which passes as empty. The laid out text must
        // have a character for each mask position.
        for (qsizetype i = 0; i < mask.positions().size(); ++i)
            if (!mask.positions().at(i).literal)
                typed += shown.at(i);
        typed = typed.trimmed();
    }
    if (typed.isEmpty())
        return true;

    ClientDataSet *ds = source ? source->dataSet() : nullptr;
    // Only a dataset whose parent is a TADOIBQuery can be opened from here; another closed one
    // skips the search and ends at the message.
    if (ds && !ds->active())
        if (auto *q = qobject_cast<TADOIBQuery *>(ds->parent()))
            q->Open();
    int row = -1;
    if (ds && ds->active() && ds->fieldCount() > 0) {
        int column = 0;
        // Without a picture the loop does not run, since an empty picture would match the first
        // field that has no mask; column 0 then stands.
        for (int i = 0; i < ds->fieldCount() && !picture.isEmpty(); ++i)
            if (ds->field(i).editMask() == picture) {
                column = i;
                break;
            }
        const QString wanted = normal(text);
        // Stops at the first match, so with repeated codes the earliest row is taken. The search
        // reads by row number, and the dataset moves only once a row is found.
        for (int r = 0; r < ds->recordCount() && row < 0; ++r)
            if (normal(ds->valueAt(r, column).toString()) == wanted)
                row = r;
        if (row >= 0) {
            ds->goToRow(row);
            if (options.testFlag(ValidExOption::FormatText))
                text = ds->valueAt(row, column).toString();
            return true;
        }
    }
    QString msg = message;
    if (msg.isEmpty())
        msg = pictureType == PictProduto ? QStringLiteral("Produto não cadastrado.")
                                         : QStringLiteral("Código não cadastrado.");
    // A missing or closed list ends here just as an unknown code does. The false result serves
    // callers that pass noStop.
    MensErro(msg, !noStop);
    return false;
}

} // namespace sup
