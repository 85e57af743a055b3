/*
 * Builds two base screens in code: a maintenance screen around one grid, and a report screen
 * around a list of report titles. In the first, a toolbar button and its menu entry end in the
 * same virtual handler, which works on whatever dataset dtsPadrao holds at that moment. Signals
 * from dtsPadrao come back through dtsPadraoStateChange, which decides which commands can be
 * pressed next. In the second, the handlers pass the chosen title to the engine set in rpddPadrao,
 * and a title returned by saving or editing makes the list load again. Dataset and engine can both
 * be absent, so a screen opens without them.
 */
#include "framework/padraogrid.h"

#include "framework/consiste.h"
#include "framework/exportgrids.h"
#include "framework/handlers.h"
#include "framework/search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStyle>
#include <QVBoxLayout>

namespace sup {

namespace {
QAction *menuEntry(QMenu *menu, const char *name, const char *caption)
{
    // Read as UTF-8 because captions may carry accents; the & marks the access key. The object
    // name is read as Latin-1, which is enough for plain identifiers.
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
} // namespace

// Creates the widgets first and wires them afterwards: the twins table and the closing
// dtsPadraoStateChange() read button and action pointers that the class leaves uninitialised, so
// each must be assigned before that point. The lambdas call virtual methods, so once construction
// is over a click reaches the derived screen's override.
TfrmPadraoGrid::TfrmPadraoGrid(QWidget *parent) : Form(parent)
{
    resize(800, 560);
    msgMensagensPadroes = newStandardMessages(this);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    mnuPrincipal = new QMenuBar(this);
    mnuPrincipal->setObjectName(QStringLiteral("mnuPrincipal"));
    mnuManutencao = mnuPrincipal->addMenu(QStringLiteral("&Manutenção"));
    mnuManutencao->setObjectName(QStringLiteral("mnuManutencao"));
    mnuVerificar = menuEntry(mnuManutencao, "mnuVerificar", "&Verificar");
    mnuProcurar = menuEntry(mnuManutencao, "mnuProcurar", "&Procurar");
    mnuManutencao->addSeparator();
    mnuIncluir = menuEntry(mnuManutencao, "mnuIncluir", "&Incluir");
    mnuAlterar = menuEntry(mnuManutencao, "mnuAlterar", "&Alterar");
    mnuExcluir = menuEntry(mnuManutencao, "mnuExcluir", "&Excluir");
    mnuManutencao->addSeparator();
    mnuConfirmar = menuEntry(mnuManutencao, "mnuConfirmar", "C&onfirmar");
    mnuCancelar = menuEntry(mnuManutencao, "mnuCancelar", "Ca&ncelar");
    mnuOperacoes = mnuPrincipal->addMenu(QStringLiteral("&Operações"));
    mnuOperacoes->setObjectName(QStringLiteral("mnuOperacoes"));
    mnuImprimir = menuEntry(mnuOperacoes, "mnuImprimir", "Imp&rimir");
    mnuListagem = menuEntry(mnuOperacoes, "mnuListagem", "&Listagem");
    mnuConfigImpressora = menuEntry(mnuOperacoes, "mnuConfigImpressora", "&Configurar Impressora");
    // The grid with the focus (or the screen's grid) to a spreadsheet; Ctrl+E is the grid's own.
    mnuExportar = mnuOperacoes->addAction(exportMenuText());
    mnuExportar->setObjectName(QStringLiteral("mnuExportar"));
    mnuOperacoes->addSeparator();
    mnuAjuda = menuEntry(mnuOperacoes, "mnuAjuda", "A&juda");
    mnuFechar = menuEntry(mnuOperacoes, "mnuFechar", "&Fechar");
    // As the layout's menu bar it sits above the toolbar and is not one of the layout's ordinary
    // items.
    l->setMenuBar(mnuPrincipal);

    panBotoes = new ToolbarPanel(this);
    sbtVerificar = panBotoes->addButton("sbtVerificar", "Verificar", QStyle::SP_BrowserReload,
                                        [this] { sbtVerificarClick(); });
    sbtProcurar = panBotoes->addButton("sbtProcurar", "Procurar", QStyle::SP_FileDialogContentsView,
                                       [this] { sbtProcurarClick(); });
    sbtIncluir =
        panBotoes->addButton("sbtIncluir", "Incluir", QStyle::SP_FileIcon, [this] { sbtIncluirClick(); });
    sbtAlterar = panBotoes->addButton("sbtAlterar", "Alterar", QStyle::SP_FileDialogDetailedView,
                                      [this] { sbtAlterarClick(); });
    sbtExcluir =
        panBotoes->addButton("sbtExcluir", "Excluir", QStyle::SP_TrashIcon, [this] { sbtExcluirClick(); });
    sbtConfirmar = panBotoes->addButton("sbtConfirmar", "Confirmar", QStyle::SP_DialogApplyButton,
                                        [this] { sbtConfirmarClick(); });
    sbtCancelar = panBotoes->addButton("sbtCancelar", "Cancelar", QStyle::SP_DialogCancelButton,
                                       [this] { sbtCancelarClick(); });
    sbtImprimir = panBotoes->addButton("sbtImprimir", "Imprimir", QStyle::SP_FileDialogListView,
                                       [this] { sbtImprimirClick(); });
    sbtAjuda =
        panBotoes->addButton("sbtAjuda", "Ajuda", QStyle::SP_DialogHelpButton, [this] { sbtAjudaClick(); });
    sbtFechar = panBotoes->addButton("sbtFechar", "Fechar", QStyle::SP_DialogCloseButton,
                                     [this] { sbtFecharClick(); });
    lblCodTela = panBotoes->lblCodTela;
    l->addWidget(panBotoes);

    panClient = new QWidget(this);
    panClient->setObjectName(QStringLiteral("panClient"));
    auto *cl = new QVBoxLayout(panClient);
    cl->setContentsMargins(0, 0, 0, 0);
    dtsPadrao = new DataSource(this);
    dtsPadrao->setObjectName(QStringLiteral("dtsPadrao"));
    dbgPadrao = new DBGrid(panClient);
    dbgPadrao->setObjectName(QStringLiteral("dbgPadrao"));
    dbgPadrao->setRowSelect(true);
    dbgPadrao->setDataSource(dtsPadrao);
    cl->addWidget(dbgPadrao);
    // The stretch of 1 gives the grid area the spare height; the toolbar above and the strip below
    // have none.
    l->addWidget(panClient, 1);

    panNavegador = new QFrame(this);
    panNavegador->setObjectName(QStringLiteral("panNavegador"));
    panNavegador->setFrameShape(QFrame::StyledPanel);
    // This layout starts empty; a screen reaches it through panNavegador->layout() to put its own
    // status widgets in the strip.
    auto *nl = new QHBoxLayout(panNavegador);
    nl->setContentsMargins(6, 2, 6, 2);
    l->addWidget(panNavegador);

    // Only commands that have both a button and an entry belong here. mnuListagem, mnuExportar and
    // mnuConfigImpressora have no button and are connected one by one below.
    const std::pair<QAction *, SpeedButton *> twins[] = {
        {mnuVerificar, sbtVerificar}, {mnuProcurar, sbtProcurar}, {mnuIncluir, sbtIncluir},
        {mnuAlterar, sbtAlterar},     {mnuExcluir, sbtExcluir},   {mnuConfirmar, sbtConfirmar},
        {mnuCancelar, sbtCancelar},   {mnuImprimir, sbtImprimir}, {mnuAjuda, sbtAjuda},
        {mnuFechar, sbtFechar},
    };
    for (const auto &t : twins) {
        SpeedButton *b = t.second;
        // The entry clicks the button instead of calling the handler, so both take the same route
        // and a disabled button also stops its entry. The button is the connection's context
        // object, so the connection ends with it. The lambda copies the pointer because the loop
        // variable is gone by the time the entry is chosen.
        QObject::connect(t.first, &QAction::triggered, b, [b] {
            if (b->isEnabled())
                b->click();
        });
    }
    connectHandler(mnuListagem, &QAction::triggered, this, [this] { mnuListagemClick(); });
    connectHandler(mnuExportar, &QAction::triggered, this, [this] {
        // When no grid is found to export, the entry does nothing.
        if (QWidget *grade = gradeParaExportar(this))
            ExportarGrade(grade);
    });
    connectHandler(mnuConfigImpressora, &QAction::triggered, this, [this] { mnuConfigImpressoraClick(); });
    // Both signals are needed: one follows the state of the current dataset, the other covers a
    // different dataset being set, which may already be in another state.
    connectHandler(dtsPadrao, &DataSource::stateChanged, this, [this] { dtsPadraoStateChange(); });
    connectHandler(dtsPadrao, &DataSource::dataSetChanged, this, [this] { dtsPadraoStateChange(); });

    dbgPadrao->onDblClick = [this] { dbgPadraoDblClick(); };
    // The key is passed by reference, as are the arguments of onDrawColumnCell, so an override can
    // change what the grid goes on with.
    dbgPadrao->onKeyDown = [this](int &key, Qt::KeyboardModifiers shift) { dbgPadraoKeyDown(key, shift); };
    dbgPadrao->onTitleClick = [this](const DBGridColumn &c, int i) { dbgPadraoTitleClick(c, i); };
    dbgPadrao->onDrawColumnCell = [this](DrawCellArgs &a) { dbgPadraoDrawColumnCell(a); };
    // Sets the first enabled states. During construction this call runs this class's version even
    // when a derived screen overrides the method.
    dtsPadraoStateChange();
}

void TfrmPadraoGrid::setScreenCode(const QString &code)
{
    // The label is the only store of the code; screenCode() reads it back from here.
    lblCodTela->setText(code);
}

void TfrmPadraoGrid::enableCommand(SpeedButton *button, QAction *entry, bool enabled)
{
    // Either pointer may be null, so a command that has only a button or only an entry can be
    // switched here too.
    if (button)
        button->setEnabled(enabled);
    if (entry)
        entry->setEnabled(enabled);
}

void TfrmPadraoGrid::sbtProcurarClick()
{
    Procura(dtsPadrao->dataSet());
}

void TfrmPadraoGrid::sbtIncluirClick()
{
    // An empty dataset is accepted here, unlike in sbtAlterarClick, because adding a record needs
    // no current one.
    if (ClientDataSet *ds = dtsPadrao->dataSet(); ds && ds->active())
        ds->append();
}

void TfrmPadraoGrid::sbtAlterarClick()
{
    if (ClientDataSet *ds = dtsPadrao->dataSet(); ds && ds->active() && !ds->isEmpty())
        ds->edit();
}

void TfrmPadraoGrid::sbtExcluirClick()
{
    ClientDataSet *ds = dtsPadrao->dataSet();
    // Leaves before the question, so the user is not asked to confirm a deletion when there is no
    // record. After it, any answer other than Yes keeps the record.
    if (!ds || !ds->active() || ds->isEmpty())
        return;
    if (msgMensagensPadroes->ShowMsg(QStringLiteral("Excl"), DialogType::Confirmation,
                                     DialogButton::Yes | DialogButton::No) == ModalResult::Yes)
        ds->deleteRecord();
}

void TfrmPadraoGrid::sbtConfirmarClick()
{
    // Tests only that the dataset is open; that it is being edited comes from
    // dtsPadraoStateChange, which enables the command in Edit and Insert state alone.
    if (ClientDataSet *ds = dtsPadrao->dataSet(); ds && ds->active())
        ds->post();
}

void TfrmPadraoGrid::sbtCancelarClick()
{
    ClientDataSet *ds = dtsPadrao->dataSet();
    // In browse state there is no edit to discard, so the question is not asked.
    if (!ds || !ds->active() || ds->state() == DataSetState::Browse)
        return;
    if (msgMensagensPadroes->ShowMsg(QStringLiteral("Canc"), DialogType::Confirmation,
                                     DialogButton::Yes | DialogButton::No) == ModalResult::Yes)
        ds->cancel();
}

void TfrmPadraoGrid::sbtAjudaClick()
{
    showNoHelp(helpContext());
}

void TfrmPadraoGrid::sbtFecharClick()
{
    closeScreen();
}

void TfrmPadraoGrid::mnuListagemClick()
{
    Prompts::information(msgMensagensPadroes->Msg(QStringLiteral("Sem_Listagem")));
}

void TfrmPadraoGrid::mnuConfigImpressoraClick()
{
    // Declared before the dialog, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the printer outlives the dialog.
    QPrinter printer;
    QPageSetupDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("dlgConfigImpressora"));
    // The first callback runs the dialog and turns Qt's result into a ModalResult; the second ends
    // it from a given ModalResult, where anything but Ok counts as rejected. The two mappings must
    // stay each other's inverse.
    Prompts::modal(
        &dlg, [&] { return dlg.exec() == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel; },
        [&](int r) { dlg.done(r == ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected); });
}

// Works out all seven commands afresh from the dataset's state, so it can be called at any time.
// An open but empty dataset in browse state has browsing true and rows false: Incluir is enabled,
// while Procurar, Alterar and Excluir are not. In Edit or Insert state only Confirmar and Cancelar
// are enabled of the seven.
void TfrmPadraoGrid::dtsPadraoStateChange()
{
    const ClientDataSet *ds = dtsPadrao->dataSet();
    const DataSetState st = ds ? ds->state() : DataSetState::Inactive;
    const bool editing = st == DataSetState::Edit || st == DataSetState::Insert;
    const bool browsing = st == DataSetState::Browse;
    // A null dataset was given the state Inactive, so browsing is true only with a real one and
    // isEmpty() is not reached through a null pointer.
    const bool rows = browsing && !ds->isEmpty();
    // Verificar depends only on not editing, so it is also enabled with no dataset or a closed
    // one.
    enableCommand(sbtVerificar, mnuVerificar, !editing);
    enableCommand(sbtProcurar, mnuProcurar, rows);
    enableCommand(sbtIncluir, mnuIncluir, browsing);
    enableCommand(sbtAlterar, mnuAlterar, rows);
    enableCommand(sbtExcluir, mnuExcluir, rows);
    enableCommand(sbtConfirmar, mnuConfirmar, editing);
    enableCommand(sbtCancelar, mnuCancelar, editing);
}

// msgPadrao and panBotoes are used here without being created, so they must come ready from the
// ToolbarScreen constructor.
TfrmDadosGerRel::TfrmDadosGerRel(QWidget *parent)
    : ToolbarScreen(parent), rpddPadrao(new ReportDesigner(this))
{
    rpddPadrao->setObjectName(QStringLiteral("rpddPadrao"));
    // The screen's own table gives these texts; a screen adds its own spelling over them.
    msgPadrao->add(
        {{QStringLiteral("NovoPrompt"), QStringLiteral("Informe o título do relatório:")},
         {QStringLiteral("NovoCaption"), QStringLiteral("Título do relatório")},
         {QStringLiteral("Arq_Rel_Err"),
          QStringLiteral("O arquivo contendo a definição do relatório de código '%s' não foi encontrado "
                         "no diretório '%s'.")}});
    // The text is looked up when the designer asks for it, so texts a screen adds after
    // construction are found as well. An unknown key gives an empty string.
    rpddPadrao->messageText = [this](const QString &key) {
        return msgPadrao->contains(key) ? msgPadrao->Msg(key) : QString();
    };
    cbbReportNames = new QComboBox(this);
    cbbReportNames->setObjectName(QStringLiteral("cbbReportNames"));
    cbbReportNames->setMinimumWidth(240);
    panBotoes->addWidget(cbbReportNames);
    lblCodRel = new QLabel(this);
    lblCodRel->setObjectName(QStringLiteral("lblCodRel"));
    panBotoes->addWidget(lblCodRel);
    sbtVisualizar = panBotoes->addButton("sbtVisualizar", "Visualizar", QStyle::SP_FileDialogContentsView,
                                         [this] { sbtVisualizarClick(); });
    sbtImprimir = panBotoes->addButton("sbtImprimir", "Imprimir", QStyle::SP_FileDialogListView,
                                       [this] { sbtImprimirClick(); });
    sbtSalvarComo = panBotoes->addButton("sbtSalvarComo", "Salvar como", QStyle::SP_DialogSaveButton,
                                         [this] { sbtSalvarComoClick(); });
    sbtEditar = panBotoes->addButton("sbtEditar", "Editar relatório", QStyle::SP_FileDialogDetailedView,
                                     [this] { sbtEditarClick(); });
}

void TfrmDadosGerRel::loadReports(const QString &reportCode)
{
    // showSaved passes this very member in by reference, so the assignment can be one to itself,
    // which leaves the string intact.
    rpddPadrao->reportCode = reportCode;
    lblCodRel->setText(reportCode);
    cbbReportNames->clear();
    // Without an engine the list stays empty and no message appears; that waits until a command is
    // pressed. An engine set later fills the list only when loadReports runs again.
    if (rpddPadrao->engine)
        cbbReportNames->addItems(rpddPadrao->engine->reportNames(reportCode));
    if (cbbReportNames->count() > 0)
        cbbReportNames->setCurrentIndex(0);
}

ReportEngine &TfrmDadosGerRel::engineOrStop()
{
    // The dereference below relies on MensErro, called with true, leaving the handler instead of
    // returning.
    if (!rpddPadrao->engine)
        MensErro(noEngineText(), true);
    return *rpddPadrao->engine;
}

void TfrmDadosGerRel::sbtVisualizarClick()
{
    // With an empty list the title passed is an empty string; the same holds for print, save as
    // and edit.
    engineOrStop().preview(*rpddPadrao, cbbReportNames->currentText());
}

void TfrmDadosGerRel::sbtImprimirClick()
{
    engineOrStop().print(*rpddPadrao, cbbReportNames->currentText());
}

void TfrmDadosGerRel::sbtSalvarComoClick()
{
    showSaved(engineOrStop().saveAs(*rpddPadrao, cbbReportNames->currentText()));
}

void TfrmDadosGerRel::sbtEditarClick()
{
    showSaved(engineOrStop().edit(*rpddPadrao, cbbReportNames->currentText()));
}

// An empty title means there is nothing new to show, so list and choice stay as they are.
// Otherwise the list is loaded again first, since a new title is not in it yet. loadReports
// chooses the first entry, and that choice stands if the title is not found.
void TfrmDadosGerRel::showSaved(const QString &title)
{
    if (title.isEmpty())
        return;
    loadReports(rpddPadrao->reportCode);
    const int at = cbbReportNames->findText(title);
    if (at >= 0)
        cbbReportNames->setCurrentIndex(at);
}

} // namespace sup
