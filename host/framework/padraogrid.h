#pragma once
// Base screens with data: TfrmPadraoGrid (a grid over a dataset with toolbar and menus) and
// TfrmDadosGerRel (report screens; the engine and its parameters are platform/report's).
//
// TfrmPadraoGrid: toolbar buttons sbtVerificar, sbtProcurar, sbtIncluir, sbtAlterar, sbtExcluir,
// sbtConfirmar, sbtCancelar, sbtImprimir, sbtAjuda, sbtFechar, each with its menu entry of the
// same base name (mnuVerificar ... mnuFechar); the entries of the maintenance menu mnuManutencao
// and of the operations menu mnuOperacoes (mnuImprimir, mnuListagem, mnuConfigImpressora, and
// mnuExportar, which exports the focused grid). A menu entry runs its button's handler. The grid dbgPadrao
// shows dtsPadrao; panNavegador is the status strip under it. msgMensagensPadroes holds the host's standard
// texts (newStandardMessages).
#include "framework/basescreens.h"
#include "framework/dbgrid.h"
#include "framework/framework_export.h"
#include "report/reportdesigner.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

namespace sup {

class SUP_FRAMEWORK_EXPORT TfrmPadraoGrid : public Form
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
    QAction *mnuImprimir, *mnuListagem, *mnuConfigImpressora, *mnuExportar, *mnuAjuda, *mnuFechar;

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

// Report screen: the report list (cbbReportNames, the titles of the definitions of the report
// code) and preview, print, save as and edit of the chosen report through the designer slot's
// engine. msgPadrao starts with NovoPrompt, NovoCaption and Arq_Rel_Err, which the engine shows.
class SUP_FRAMEWORK_EXPORT TfrmDadosGerRel : public ToolbarScreen
{
    Q_OBJECT
public:
    explicit TfrmDadosGerRel(QWidget *parent = nullptr);

    // Loads the report list of the code into cbbReportNames.
    void loadReports(const QString &reportCode);

    SpeedButton *sbtVisualizar, *sbtImprimir, *sbtSalvarComo, *sbtEditar;
    QComboBox *cbbReportNames;
    QLabel *lblCodRel; // the report code of the list
    ReportDesigner *rpddPadrao;

    static QString noEngineText() { return QStringLiteral("Gerador de relatórios não disponível."); }

protected:
    virtual void sbtVisualizarClick();
    virtual void sbtImprimirClick();
    virtual void sbtSalvarComoClick();
    virtual void sbtEditarClick();

private:
    ReportEngine &engineOrStop();
    // Lists the reports again with the one just saved chosen.
    void showSaved(const QString &title);
};

} // namespace sup
