#pragma once
// The report engine of the client: the stored definitions of reportstore.h, their data (the
// report's own queries through TADOIBQuery, or the screen's data set through need-data), and the
// windows around the platform's layout: the print preview, the printer dialog, the title prompt
// of save as, and the definition editor with its live preview of the first page. Every window
// opens through the prompt service, so tests fill them as a person would.
#include "framework/adoibquery.h"
#include "framework/framework_export.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "report/reportlayout.h"
#include "report/reportstore.h"

#include <QDialog>
#include <QPrintPreviewDialog>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace sup {

// A report's rows: its queries, opened with their parameters bound, and the main data set.
struct ReportData
{
    std::vector<std::unique_ptr<TADOIBQuery>> queries;
    ReportInput input;
};

class SUP_FRAMEWORK_EXPORT HostReportEngine : public ReportEngine
{
public:
    explicit HostReportEngine(ReportStore store);
    // The shipped folder is "reports" beside the client (SUP_REPORTS_DIR when set), the user's
    // folder "reports" in the user's application data.
    static ReportStore defaultStore();
    const ReportStore &store() const { return m_store; }

    QStringList reportNames(const QString &reportCode) override;
    void preview(ReportDesigner &designer, const QString &report) override;
    void print(ReportDesigner &designer, const QString &report) override;
    QString saveAs(ReportDesigner &designer, const QString &report) override;
    QString edit(ReportDesigner &designer, const QString &report) override;

    // The parameters a definition uses (its query texts' for the connected database, then the
    // declared ones), valued by the screen's BeforeGetQueryParams; then the queries are run and
    // the screen's data set asked for. Raises ReportError or the database's error.
    static ReportData fetch(ReportDesigner &designer, const ReportDefinition &definition);
    // The definition of the chosen report with its data, laid out; stops with the error box
    // (the missing file's Arq_Rel_Err, a definition or data problem).
    LaidOutReport build(ReportDesigner &designer, const QString &report);
    // Asks a file name and writes the PDF there; false when the user gave none.
    static bool savePdf(QWidget *parent, const LaidOutReport &report);

private:
    StoredReport storedOrStop(ReportDesigner &designer, const QString &report);
    ReportStore m_store;
};

// The preview: Qt's print preview (zoom, pages, print) with "Salvar como PDF".
class SUP_FRAMEWORK_EXPORT TfrmVisualizarRelatorio : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    TfrmVisualizarRelatorio(QPrinter *printer, const LaidOutReport &report, QWidget *parent);
    QAction *actSalvarPdf;
};

// The title of a copy (save as): the screen's NovoCaption and NovoPrompt.
class SUP_FRAMEWORK_EXPORT TfrmTituloRelatorio : public QDialog
{
    Q_OBJECT
public:
    TfrmTituloRelatorio(const QString &caption, const QString &prompt, const QString &title, QWidget *parent);
    QLineEdit *edtTitulo;
    QPushButton *btnOk, *btnCancelar;
};

// The definition editor: the text, its problems, and the first page laid out over the report's
// data after every pause in typing. Saving writes the user's file; a text with problems cannot be
// saved.
class SUP_FRAMEWORK_EXPORT TfrmEditorRelatorio : public QDialog
{
    Q_OBJECT
public:
    TfrmEditorRelatorio(ReportDesigner &designer, const ReportStore &store, const StoredReport &report,
                        const QByteArray &text, QWidget *parent);
    QPlainTextEdit *edtDefinicao;
    QLabel *lblProblemas;
    QLabel *lblPrevia;
    QPushButton *btnSalvar, *btnFechar;
    // Checks the text and lays out the first page now (the pause timer calls it).
    void refresh();
    // The title of the saved definition, empty until saved.
    QString savedTitle() const { return m_savedTitle; }
    // Pages of the last preview (0 when the text has problems).
    int previewPages() const { return m_pages; }

private:
    void save();
    ReportDesigner &m_designer;
    const ReportStore &m_store;
    StoredReport m_report;
    QTimer *m_pause;
    QByteArray m_dataKey; // the data section the cached rows were read for
    std::unique_ptr<ReportData> m_data;
    QString m_savedTitle;
    int m_pages = 0;
};

} // namespace sup
