#pragma once
// Base screens with data: TfrmPadraoGrid (a grid over a dataset with toolbar and menus) and
// TfrmDadosGerRel (report screens).
//
// TfrmPadraoGrid: toolbar buttons sbtVerificar, sbtProcurar, sbtIncluir, sbtAlterar, sbtExcluir,
// sbtConfirmar, sbtCancelar, sbtImprimir, sbtAjuda, sbtFechar, each with its menu entry of the
// same base name (mnuVerificar ... mnuFechar); the entries of the maintenance menu mnuManutencao
// and of the operations menu mnuOperacoes (mnuImprimir, mnuListagem, mnuConfigImpressora). A menu
// entry runs its button's handler. The grid dbgPadrao shows dtsPadrao; panNavegador is the status
// strip under it. msgMensagensPadroes holds the host's standard texts:
//   Excl "Confirma exclusão?"                  Canc "Confirma cancelamento das alterações?"
//   Conf "Confirma as alterações?"             N_Dados "Não há dados a serem listados."
//   Reg_NEnc "Registro não encontrado."        Sem_Listagem "Não há listagem disponível para esta tela."
#include "framework/basescreens.h"
#include "framework/dbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>

namespace sup {

class TfrmPadraoGrid : public Form
{
    Q_OBJECT
public:
    explicit TfrmPadraoGrid(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return lblCodTela->text(); }
    // Enables a toolbar button together with its menu entry.
    static void enableCommand(SpeedButton *button, QAction *entry, bool enabled);

    QMenuBar *mnuPrincipal;
    QMenu *mnuManutencao;
    QMenu *mnuOperacoes;
    QAction *mnuVerificar, *mnuProcurar, *mnuIncluir, *mnuAlterar, *mnuExcluir, *mnuConfirmar, *mnuCancelar;
    QAction *mnuImprimir, *mnuListagem, *mnuConfigImpressora, *mnuAjuda, *mnuFechar;

    ToolbarPanel *panBotoes;
    SpeedButton *sbtVerificar, *sbtProcurar, *sbtIncluir, *sbtAlterar, *sbtExcluir, *sbtConfirmar,
        *sbtCancelar;
    SpeedButton *sbtImprimir, *sbtAjuda, *sbtFechar;
    QLabel *lblCodTela;

    QWidget *panClient;
    DBGrid *dbgPadrao;
    DataSource *dtsPadrao;
    QFrame *panNavegador;
    TMessages *msgMensagensPadroes;

protected:
    virtual void sbtVerificarClick() {}
    virtual void sbtProcurarClick();
    virtual void sbtIncluirClick();
    virtual void sbtAlterarClick();
    virtual void sbtExcluirClick();
    virtual void sbtConfirmarClick();
    virtual void sbtCancelarClick();
    virtual void sbtImprimirClick() {}
    virtual void sbtAjudaClick();
    virtual void sbtFecharClick();
    virtual void mnuListagemClick();
    virtual void mnuConfigImpressoraClick();
    // Enabling by the state of dtsPadrao's dataset: in browse state the maintenance commands,
    // while editing confirm and cancel.
    virtual void dtsPadraoStateChange();
    virtual void dbgPadraoDblClick() {}
    virtual void dbgPadraoKeyDown(int &key, Qt::KeyboardModifiers shift) {}
    virtual void dbgPadraoTitleClick(const DBGridColumn &column, int index) {}
    virtual void dbgPadraoDrawColumnCell(DrawCellArgs &args) {}
};

// Parameters of a report's queries, by name (letter case ignored).
class ReportParams
{
public:
    void add(const QString &name, const Variant &value = Variant());
    bool contains(const QString &name) const;
    void setValue(const QString &name, const Variant &value);
    Variant value(const QString &name) const;
    QStringList names() const;

private:
    QList<std::pair<QString, Variant>> m_items;
};
bool ExistParam(const ReportParams &params, const QString &name);

class ReportDesigner;

// What runs the stored report definitions; the report engine provides it.
class ReportEngine
{
public:
    virtual ~ReportEngine() = default;
    virtual QStringList reportNames(const QString &reportCode) = 0;
    virtual void preview(ReportDesigner &designer, const QString &report) = 0;
    virtual void print(ReportDesigner &designer, const QString &report) = 0;
    virtual void saveAs(ReportDesigner &designer, const QString &report) = 0;
    virtual void edit(ReportDesigner &designer, const QString &report) = 0;
};

// The report designer slot of a report screen (rpddPadrao): the report code, the engine, and
// the screen's hooks that the engine calls for parameter values and data.
class ReportDesigner : public QObject
{
    Q_OBJECT
public:
    explicit ReportDesigner(QObject *parent = nullptr);

    QString reportCode;
    std::shared_ptr<ReportEngine> engine;
    std::function<void(ReportParams &params)> BeforeGetQueryParams;
    // Asks the screen for the rows of a data source that is not a query (the screen's dataset).
    std::function<ClientDataSet *(const QString &dataName)> onNeedData;

    // The engine new report screens get (null until the report engine is linked in).
    static void setDefaultEngine(std::shared_ptr<ReportEngine> engine);
    static std::shared_ptr<ReportEngine> defaultEngine();
};

class TfrmDadosGerRel : public Form
{
    Q_OBJECT
public:
    explicit TfrmDadosGerRel(QWidget *parent = nullptr);

    void setScreenCode(const QString &code);
    QString screenCode() const { return lblCodTela->text(); }
    // Loads the report list of the code into cbbReportNames.
    void loadReports(const QString &reportCode);

    ToolbarPanel *panBotoes;
    SpeedButton *sbtVisualizar, *sbtImprimir, *sbtSalvarComo, *sbtEditar, *sbtAjuda, *sbtFechar;
    QComboBox *cbbReportNames;
    QLabel *lblCodTela;
    QWidget *panClient;
    ReportDesigner *rpddPadrao;

    static QString noEngineText() { return QStringLiteral("Gerador de relatórios não disponível."); }

protected:
    virtual void sbtVisualizarClick();
    virtual void sbtImprimirClick();
    virtual void sbtSalvarComoClick();
    virtual void sbtEditarClick();
    virtual void sbtAjudaClick();
    virtual void sbtFecharClick();

private:
    ReportEngine &engineOrStop();
};

} // namespace sup
