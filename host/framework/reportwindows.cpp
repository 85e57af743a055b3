/*
 * Turns a stored report definition into pages and puts them before the user as a preview, a print
 * job, a PDF or an editable text. A report is looked up in the store, its JSON is parsed, its
 * queries run with parameters that the designer's callbacks may fill, and the rows are laid out
 * into a LaidOutReport that the output windows only paint. The editor takes the same steps on the
 * text being typed, but keeps the fetched rows between refreshes. Every dialog opens through
 * Prompts, so a handler may answer it without showing it. Reading, fetching and layout report
 * trouble by exceptions, which the public entry points turn into messages.
 */
#include "framework/reportwindows.h"

#include "data/clientdataset.h"
#include "framework/consiste.h"
#include "framework/kavrel.h"
#include "framework/prompts.h"
#include "report/reportdesigner.h"
#include "report/reportrender.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace sup {

namespace {

// Runs a dialog through the prompt service; true when it was accepted.
bool runDialog(QDialog &dlg)
{
    // The handler decides whether exec() runs at all; whatever it returns, only Ok counts as
    // accepted. The lambdas hold dlg by reference and must not be called once it is destroyed.
    return Prompts::modal(
               &dlg, [&] { return dlg.exec() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel; },
               [&](int r) {
                   // finish may arrive after the dialog has closed; the check keeps it from
                   // overwriting a result already given.
                   if (dlg.isVisible())
                       dlg.done(r == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
               }) == ModalResult::Ok;
}

// Gives null when the designer's parent is not a widget; the dialogs then open without a parent.
QWidget *screenOf(ReportDesigner &designer)
{
    return qobject_cast<QWidget *>(designer.parent());
}

// messageText is optional, and an empty answer from it counts as no answer, so the fallback covers
// both cases.
QString message(ReportDesigner &designer, const QString &key, const QString &fallback)
{
    const QString text = designer.messageText ? designer.messageText(key) : QString();
    return text.isEmpty() ? fallback : text;
}

// Throws ReportError when the file cannot be opened, so callers must read inside a try block.
QByteArray readDefinition(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
    return f.readAll();
}

LaidOutReport layoutWith(const ReportDefinition &definition, ReportData &data)
{
    // Stamped at each layout, not at the fetch, so rows that the editor reuses still get the
    // current time.
    data.input.issued = DateTime::now();
    return layoutReport(definition, data.input);
}

} // namespace

HostReportEngine::HostReportEngine(ReportStore store) : m_store(std::move(store)) {}

ReportStore HostReportEngine::defaultStore()
{
    // SUP_REPORTS_DIR, when set, replaces the "reports" folder beside the executable; the user's
    // own folder is not affected by it.
    const QString shipped =
        qEnvironmentVariableIsSet("SUP_REPORTS_DIR")
            ? qEnvironmentVariable("SUP_REPORTS_DIR")
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
    const QString user = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("reports"));
    return ReportStore(shipped, user);
}

QStringList HostReportEngine::reportNames(const QString &reportCode)
{
    QStringList out;
    for (const StoredReport &r : m_store.reports(reportCode))
        out << r.title;
    return out;
}

// Looks a report up by the designer's code and its title. An empty title in the result means the
// store has no such entry; an entry whose file has gone from the disk is treated the same way.
StoredReport HostReportEngine::storedOrStop(ReportDesigner &designer, const QString &report)
{
    const StoredReport r = m_store.find(designer.reportCode, report);
    if (r.title.isEmpty() || !QFileInfo::exists(r.path)) {
        QString text =
            message(designer, QStringLiteral("Arq_Rel_Err"),
                    QStringLiteral("O arquivo contendo a definição do relatório de código '%s' não foi "
                                   "encontrado no diretório '%s'."));
        const QString folder = QDir::toNativeSeparators(m_store.shippedFolder(designer.reportCode));
        // The two "%s" are filled by position: the code first, then the folder. Each is searched
        // for separately because a text supplied by the screen may hold only one of them, or none.
        const qsizetype first = text.indexOf(QLatin1String("%s"));
        if (first >= 0)
            text.replace(first, 2, designer.reportCode);
        const qsizetype second = text.indexOf(QLatin1String("%s"));
        if (second >= 0)
            text.replace(second, 2, folder);
        MensErro(text, true);
    }
    return r;
}

namespace {
// A day without a time is bound as a date ("yyyy-mm-dd"): SQLite keeps date columns as that text,
// which a time-stamped value would not equal on the bound day.
Variant boundValue(const Variant &v)
{
    // A value at 00:00 is bound as date text, while one at 08:30 passes unchanged, as does any
    // value that is not a DateTime. A real midnight cannot be told from a day without a time.
    if (v.type() == Variant::Type::DateTime && v.toDateTime().toQDateTime().time() == QTime(0, 0))
        return Variant(v.toDateTime().toIso(DateTime::IsoForm::Date));
    return v;
}
} // namespace

// Works in two passes: first all parameter names are gathered and the screen fills them once, then
// each query takes its values by name and opens. A name used by several queries therefore has one
// value for all of them.
ReportData HostReportEngine::fetch(ReportDesigner &designer, const ReportDefinition &definition)
{
    ReportData data;
    const Dialect dialect = dtmDBGeral()->dialect();
    for (const ReportQuery &q : definition.queries) {
        auto qry = std::make_unique<TADOIBQuery>();
        qry->setObjectName(q.name);
        qry->SQL = q.sql;
        qry->SQL_ORACLE = q.sqlOracle;
        qry->SQL_MSSQL = q.sqlMssql;
        qry->SQL_IB = q.sqlIb;
        // Names come from the SQL text chosen for the connected dialect, so a parameter found only
        // in another dialect's text is not asked for here.
        for (const QString &n : TADOIBQuery::parameterNames(qry->textFor(dialect)))
            data.input.params.add(n);
        data.queries.push_back(std::move(qry));
    }
    // The definition can also declare parameters that no query mentions, so that the callback sees
    // them too.
    for (const QString &n : definition.parameters)
        data.input.params.add(n);
    // Must stay between the two passes: earlier, some names would be missing; later, the queries
    // would already have run with unfilled values.
    if (designer.BeforeGetQueryParams)
        designer.BeforeGetQueryParams(data.input.params);
    for (const auto &qry : data.queries) {
        for (const QString &n : TADOIBQuery::parameterNames(qry->textFor(dialect)))
            qry->ParamByName(n).setValue(boundValue(data.input.params.value(n)));
        qry->Open();
        // The query objects live in data.queries and are reached from here through their data
        // sets, so the input must not be used after the ReportData that holds them is gone.
        data.input.lookups.insert(qry->objectName(), qry->dataSet());
    }
    if (!definition.dataset.isEmpty()) {
        // The options are there only for the onNeedData call and are cleared before the result is
        // checked, so a missing data set does not leave them behind for the next report.
        designer.dataOptions = definition.datasetOptions;
        ClientDataSet *ds = designer.onNeedData ? designer.onNeedData(definition.dataset) : nullptr;
        designer.dataOptions.clear();
        if (!ds)
            throw ReportError(
                QStringLiteral("A tela não forneceu os dados \"%1\" do relatório.").arg(definition.dataset));
        data.input.data = ds;
    } else {
        // Without a named data set the first query gives the main rows, so the order of queries in
        // the definition matters and there must be at least one. It also stays available as a
        // lookup.
        data.input.data = data.queries.front()->dataSet();
    }
    // Read at fetch time, so the editor's reused rows keep these values until its next fetch.
    data.input.vars.insert(QStringLiteral("OPERADOR"), Operador());
    data.input.vars.insert(QStringLiteral("FILIAL"), FiliProc());
    data.input.vars.insert(QStringLiteral("CODIGO"), designer.reportCode);
    return data;
}

// The fetched data lives only inside the try block; preview and print work from the laid-out pages
// after the queries have been destroyed.
LaidOutReport HostReportEngine::build(ReportDesigner &designer, const QString &report)
{
    const StoredReport stored = storedOrStop(designer, report);
    try {
        const ReportDefinition definition = ReportDefinition::fromJson(readDefinition(stored.path));
        ReportData data = fetch(designer, definition);
        return layoutWith(definition, data);
    } catch (const ReportError &e) {
        // Both values go into one arg() call, which replaces them in a single pass, so a "%1"
        // inside a title or an error text is left as it is.
        MensErro(QStringLiteral("Relatório \"%1\": %2").arg(report, e.text()), true);
    } catch (const DbError &e) {
        MensErro(QStringLiteral("Relatório \"%1\": %2").arg(report, QString::fromStdString(e.what())), true);
    }
    // Reached only if MensErro returns; the caller then gets a report without content.
    return {};
}

bool HostReportEngine::savePdf(QWidget *parent, const LaidOutReport &report)
{
    QFileDialog dlg(parent, QStringLiteral("Salvar como PDF"),
                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                    QStringLiteral("Documento PDF (*.pdf)"));
    dlg.setObjectName(QStringLiteral("dlgSalvarPdf"));
    // Qt's own dialog is made of widgets that a prompt handler can reach and fill, which the
    // system's native dialog does not offer.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "vendas" is saved as "vendas.pdf".
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    const bool ok = runDialog(dlg);
    if (!ok || dlg.selectedFiles().isEmpty())
        return false;
    try {
        writeReportPdf(report, dlg.selectedFiles().constFirst());
    } catch (const ReportError &e) {
        MensErro(e.text(), true);
    }
    return true;
}

void HostReportEngine::preview(ReportDesigner &designer, const QString &report)
{
    const LaidOutReport laid = build(designer, report);
    // The preview dialog keeps a pointer to this printer, so the printer is declared first and is
    // destroyed after the dialog.
    QPrinter printer(QPrinter::HighResolution);
    TfrmVisualizarRelatorio dlg(&printer, laid, screenOf(designer));
    runDialog(dlg);
}

void HostReportEngine::print(ReportDesigner &designer, const QString &report)
{
    const LaidOutReport laid = build(designer, report);
    QPrinter printer(QPrinter::HighResolution);
    // Puts the origin at the paper's edge instead of at the printer's margins.
    printer.setFullPage(true);
    printer.setDocName(laid.title);
    QPrintDialog dlg(&printer, screenOf(designer));
    dlg.setObjectName(QStringLiteral("dlgImprimir"));
    dlg.setWindowTitle(QStringLiteral("Imprimir: %1").arg(laid.title));
    // The resolution is read after the dialog closes, since the user may have picked another
    // printer or quality in it.
    if (runDialog(dlg))
        paintReport(printer, laid, printer.resolution());
}

// Returns the title of the copy, or an empty string when the user cancels. The definition is read
// from the disk only after the title has been accepted.
QString HostReportEngine::saveAs(ReportDesigner &designer, const QString &report)
{
    const StoredReport stored = storedOrStop(designer, report);
    TfrmTituloRelatorio dlg(
        message(designer, QStringLiteral("NovoCaption"), QStringLiteral("Título do relatório")),
        message(designer, QStringLiteral("NovoPrompt"), QStringLiteral("Informe o título do relatório:")),
        stored.title, screenOf(designer));
    if (!runDialog(dlg))
        return {};
    const QString title = dlg.edtTitulo->text().trimmed();
    try {
        m_store.saveCopy(designer.reportCode, readDefinition(stored.path), title);
    } catch (const ReportError &e) {
        MensErro(e.text(), true);
    }
    return title;
}

// Returns the title of the saved definition. The dialog's own result is ignored because
// savedTitle() is set only by a successful save.
QString HostReportEngine::edit(ReportDesigner &designer, const QString &report)
{
    const StoredReport stored = storedOrStop(designer, report);
    QByteArray text;
    try {
        text = readDefinition(stored.path);
    } catch (const ReportError &e) {
        MensErro(e.text(), true);
    }
    TfrmEditorRelatorio dlg(designer, m_store, stored, text, screenOf(designer));
    runDialog(dlg);
    return dlg.savedTitle();
}

TfrmVisualizarRelatorio::TfrmVisualizarRelatorio(QPrinter *printer, const LaidOutReport &report,
                                                 QWidget *parent)
    : QPrintPreviewDialog(printer, parent)
{
    setObjectName(QStringLiteral("frmVisualizarRelatorio"));
    setWindowTitle(QStringLiteral("Visualizar: %1").arg(report.title));
    printer->setFullPage(true);
    printer->setDocName(report.title);
    const QSizeF s = report.pageSize;
    // QPageSize is given upright and the orientation turns it: a 297 x 210 mm page is set as 210 x
    // 297 with Landscape, while 210 x 297 stays as it is with Portrait.
    const bool landscape = s.width() > s.height();
    printer->setPageSize(QPageSize(landscape ? s.transposed() : s, QPageSize::Millimeter));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The lambda holds its own copy of the report, because the signal comes again whenever the
    // preview is redrawn, for instance after a change of page setup.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [report](QPrinter *p) { paintReport(*p, report, p->resolution()); });
    actSalvarPdf = new QAction(QStringLiteral("Salvar como PDF"), this);
    actSalvarPdf->setObjectName(QStringLiteral("actSalvarPdf"));
    connect(actSalvarPdf, &QAction::triggered, this,
            [this, report] { HostReportEngine::savePdf(this, report); });
    // The toolbar is an internal child of Qt's dialog, not part of its interface, so it may not be
    // found; the action then belongs to the dialog without a button.
    if (auto *bar = findChild<QToolBar *>())
        bar->addAction(actSalvarPdf);
    else
        addAction(actSalvarPdf);
}

TfrmTituloRelatorio::TfrmTituloRelatorio(const QString &caption, const QString &prompt, const QString &title,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTituloRelatorio"));
    setWindowTitle(caption);
    auto *lay = new QVBoxLayout(this);
    auto *lbl = new QLabel(prompt, this);
    lbl->setObjectName(QStringLiteral("lblPrompt"));
    edtTitulo = new QLineEdit(title, this);
    edtTitulo->setObjectName(QStringLiteral("edtTitulo"));
    // Also cuts the title already in the field: one of 95 characters keeps its first 80. The
    // selection comes afterwards because a cut would drop it.
    edtTitulo->setMaxLength(80);
    edtTitulo->selectAll();
    lbl->setBuddy(edtTitulo);
    auto *box = new QDialogButtonBox(this);
    btnOk = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancelar = box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A title of spaces alone does not count, in line with the trimming that saveAs does on the
    // accepted text.
    auto updateOk = [this] { btnOk->setEnabled(!edtTitulo->text().trimmed().isEmpty()); };
    connect(edtTitulo, &QLineEdit::textChanged, this, updateOk);
    // textChanged does not fire for the text given to the constructor, so the first state of the
    // button is set by hand.
    updateOk();
    lay->addWidget(lbl);
    lay->addWidget(edtTitulo);
    lay->addWidget(box);
}

TfrmEditorRelatorio::TfrmEditorRelatorio(ReportDesigner &designer, const ReportStore &store,
                                         const StoredReport &report, const QByteArray &text, QWidget *parent)
    : QDialog(parent), m_designer(designer), m_store(store), m_report(report)
{
    setObjectName(QStringLiteral("frmEditorRelatorio"));
    setWindowTitle(QStringLiteral("Editar relatório: %1").arg(report.title));
    resize(1100, 700);
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    edtDefinicao = new QPlainTextEdit(this);
    edtDefinicao->setObjectName(QStringLiteral("edtDefinicao"));
    edtDefinicao->setFont(QFont(QStringLiteral("Liberation Mono"), 9));
    edtDefinicao->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtDefinicao->setPlainText(QString::fromUtf8(text));
    lblPrevia = new QLabel(this);
    lblPrevia->setObjectName(QStringLiteral("lblPrevia"));
    lblPrevia->setMinimumWidth(420);
    lblPrevia->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    row->addWidget(edtDefinicao, 3);
    row->addWidget(lblPrevia, 2);
    lblProblemas = new QLabel(this);
    lblProblemas->setObjectName(QStringLiteral("lblProblemas"));
    lblProblemas->setWordWrap(true);
    lblProblemas->setTextFormat(Qt::PlainText);
    auto *box = new QDialogButtonBox(this);
    btnSalvar = box->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnFechar = box->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Wired to save() and not to accept(), so a refused save leaves the editor open with the text
    // intact.
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmEditorRelatorio::save);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(row, 1);
    lay->addWidget(lblProblemas);
    lay->addWidget(box);
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(400);
    connect(m_pause, &QTimer::timeout, this, &TfrmEditorRelatorio::refresh);
    // Each start() restarts the wait, so the refresh comes 400 ms after the last change: changes
    // at 0, 200 and 350 ms give one refresh at 750 ms. Connected after the text is loaded, so
    // loading does not start it.
    connect(edtDefinicao, &QPlainTextEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    refresh();
}

// Parses, fetches if needed, lays out and draws the first page. Any error ends up as text in
// problems, and an empty problems is what marks the definition as valid.
void TfrmEditorRelatorio::refresh()
{
    // Drops a pending timed refresh, since this run already covers the latest text.
    m_pause->stop();
    const QByteArray text = edtDefinicao->toPlainText().toUtf8();
    m_pages = 0;
    QString problems;
    try {
        const ReportDefinition definition = ReportDefinition::fromJson(text);
        // The rows are read again only when the data section changes, not on every key.
        const QByteArray key =
            QJsonDocument(QJsonDocument::fromJson(text).object().value(QLatin1String("data")).toObject())
                .toJson(QJsonDocument::Compact);
        // The key is compact JSON with sorted names, so changes of spacing or name order in the
        // data section do not cause a new fetch, nor do edits elsewhere in the definition.
        if (!m_data || key != m_dataKey) {
            // Emptied before the fetch, and the key is stored only after it: if the fetch throws,
            // the next refresh tries again even with an unchanged data section.
            m_data.reset();
            m_data = std::make_unique<ReportData>(HostReportEngine::fetch(m_designer, definition));
            m_dataKey = key;
        }
        const LaidOutReport laid = layoutWith(definition, *m_data);
        m_pages = int(laid.pages.size());
        // Page index 0 at 72 dots per inch; only the first page is drawn, while the page count
        // covers the whole report.
        const QImage page = renderReportPage(laid, 0, 72);
        lblPrevia->setPixmap(
            QPixmap::fromImage(page).scaledToWidth(qMax(lblPrevia->width(), 420), Qt::SmoothTransformation));
    } catch (const ReportError &e) {
        problems = e.text();
    } catch (const DbError &e) {
        problems = QString::fromStdString(e.what());
        // After a database error the rows are read again at the next refresh. An error in the
        // layout alone keeps them, as the data itself is still good.
        m_data.reset();
    }
    if (problems.isEmpty()) {
        lblProblemas->setText(QStringLiteral("Definição válida (%1 página(s)).").arg(m_pages));
        lblProblemas->setStyleSheet(QString());
    } else {
        lblProblemas->setText(problems);
        lblProblemas->setStyleSheet(QStringLiteral("color: #b00020;"));
        lblPrevia->clear();
    }
    // save() reads this state as the outcome of the check, so it must be set on every path.
    btnSalvar->setEnabled(problems.isEmpty());
}

void TfrmEditorRelatorio::save()
{
    // The last change may still be waiting for the timer, so the text is checked now rather than
    // trusting the button's earlier state.
    refresh();
    if (!btnSalvar->isEnabled())
        return;
    const QByteArray text = edtDefinicao->toPlainText().toUtf8();
    try {
        m_store.saveEdited(m_designer.reportCode, m_report, text);
        // Set only once the store has taken the text, so a failed save leaves savedTitle() as it
        // was; accept() comes last and closes the editor.
        m_savedTitle = ReportDefinition::fromJson(text).title;
        accept();
    } catch (const ReportError &e) {
        // The editor stays open and the button enabled, so the user can try again.
        lblProblemas->setText(e.text());
    }
}

} // namespace sup
