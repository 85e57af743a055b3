#pragma once
// Unit Cli_sup03600: the main screen `TfrmCtrlPedColeta` ("Controle de Pedido de Coleta Via
// Internet", code "SUP03600"), an MDI child of the host window, one instance at a time
// (boStCriado); its creator CriaCtrlPedColeta, which IniProc calls; and TKavrelError.
//
// The screen filters the collection orders of a validity period (panFilial), lists them
// (dbgPadrao over cdsPedColeta) with their marks, and shows the items of the current order
// (dbgItemPedCol over cdsItemPedCol, through the item cache) with the totals of its request.
// The module's dialogs reach it through frmCtrlPedColeta and read and write its datasets and
// filter fields directly, which is why those are public.
#include "control/cacheitens.h"
#include "framework/buttons.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/padraogrid.h"
#include "framework/spinedit.h"
#include "net/netconnection.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QPixmap>
#include <functional>
#include <stdexcept>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSplitter;

namespace sup {
class MaskEdit;
class TADOIBQuery;
class TBtnPesquisa;
} // namespace sup

namespace Cli_sup03600 {

// The module's declared exception: a message text and nothing of its own. The module itself
// never raises it; it is exported for the host and the other modules.
class SUP036_EXPORT TKavrelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit TKavrelError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The find-file animation of panAnimacao: a magnifier passing over a page while it runs.
class AnimacaoBusca : public QWidget {
    Q_OBJECT
public:
    explicit AnimacaoBusca(QWidget *parent = nullptr);
    void setActive(bool active);
    bool active() const { return m_active; }
    int stopFrame = 23;
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_active = false;
    int m_frame = 0;
    int m_timer = 0;
};

class SUP036_EXPORT TfrmCtrlPedColeta : public sup::TfrmPadraoGrid {
    Q_OBJECT
public:
    explicit TfrmCtrlPedColeta(QWidget *parent = nullptr);
    ~TfrmCtrlPedColeta() override;

    // --- Filter and hand-over fields ---------------------------------------------------------
    CacheItens vCacheItens;
    QString sListaRegiao;
    QString sListaFornecedor;
    QString sListaComprador;
    QString sListaOperador;
    QString sGerados;
    QString sSituacoes;
    QString sCodSituacoes;
    QString sPedInconsistentes;
    QString sConsideraMarca;
    QString sListaSubGrupo;
    QString sMarcaObs;
    sup::DateTime dtNovaExpiracao;
    QString sEmailFornecedor;
    QString sEmailCopia;

    // --- Server connection --------------------------------------------------------------------
    sup::TNetConnection netControlPedColInt;

    // --- Datasets and data sources ------------------------------------------------------------
    sup::ClientDataSet *cdsPedColeta = nullptr, *cdsItemPedCol = nullptr, *cdsCotacao, *cdsParamGeral;
    sup::ClientDataSet *cdsCountPedColRegiao, *cdsCountPedCol, *cdsPrecUniPedColRegiao, *cdsPrecUniPedCol;
    sup::ClientDataSet *cdsAuxiliarPed, *cdsFornEmailRetorna, *cdsErroEnvioEmail, *cdsErroEmailForn;
    sup::ClientDataSet *cdsObsItmPedCol, *cdsPedColetaAux, *cdsQtdAComp, *cdsVerifiCot, *cdsPrSubGrProd;
    sup::ClientDataSet *cdsParaSupri, *cdsDuplicaPed, *cdsFornecedor, *cdsDadosEmail, *cdsOperador;
    sup::DataSource *dtsItemPedCol, *dtsCotacao;
    sup::DataSource *dtsCountPedColRegiao, *dtsCountPedCol, *dtsPrecUniPedColRegiao, *dtsPrecUniPedCol;

    // --- Look-up queries on the company database -----------------------------------------------
    sup::TADOIBQuery *qryPesqFornecedor, *qryPesqRegiao, *qryPesqComp, *qryPesqOperador;
    sup::TADOIBQuery *qryCentCmp, *qrySubGrupo, *qryProdIni, *qryProdFin;
    sup::DataSource *dtsPesqFornecedor, *dtsPesqRegiao, *dtsPesqComp, *dtsPesqOperador;
    sup::DataSource *dtsSubGrupo, *dtsProdIni, *dtsProdFin;

    // --- Toolbar and menu ---------------------------------------------------------------------
    sup::TButtonFlat *btnGeraCot, *btnEqualizacaoForn, *sbtRetPedNaoRec, *sbtDuplicar;
    sup::TButtonFlat *sbtPrecoObjetivo, *sbtAtualizaMercadum, *sbtQtComprar;
    QAction *N1, *mnuGeraCot, *mnuEqualForn, *mnuRetPedNRec, *mnuPrecoObjetivo, *mnuAtualizaMercadum;

    // --- Grids, status strip, pictures, animation ---------------------------------------------
    QSplitter *splItens;
    sup::DBGrid *dbgItemPedCol;
    QLabel *lblCotacao, *dbtNome, *lblQtdeTot;
    QPixmap imgChecked, imgUnChecked, imgMelhor, imgSobe, imgDesce, imgMantem;
    QFrame *panAnimacao;
    QLabel *lblInsert;
    AnimacaoBusca *amnTempo;

    // --- Filter panel -------------------------------------------------------------------------
    QFrame *panFilial;
    QGroupBox *grbForn, *grbRegiao, *grbComprador, *grbOperador, *grbLimite, *grbValidade, *panProduto;
    QRadioButton *rbtTForn, *rbtListForn, *rbtTRegiao, *rbtListRegiao;
    QRadioButton *rbtTodosComp, *rbtListaComp, *rbtTodosOperador, *rbtListaOperador;
    sup::SpeedButton *sbtPesqForn, *sbtPesqRegiao, *sbtPesqComp, *sbtPesqOperador;
    QCheckBox *chbAceito, *chbRecusado, *chbNRecebido, *chbNegociacao;
    QLabel *lblValIni, *lblValFin;
    sup::SpinEdit *speDataIni, *speDataFin;
    sup::TDateEditPlus *depDataIni, *depDataFin;
    QLineEdit *edtDataIni, *edtDataFin;
    QRadioButton *rbtTodos, *rbtGerados, *rbtNaoGerados;
    QLabel *lblProdIni, *lblProdfin;
    sup::MaskEdit *medCdProdIni, *medCdProdFin;
    sup::TBtnPesquisa *sbtProdIni, *sbtProdFin;
    QLineEdit *edtNmProdIni, *edtNmProdFin;

    // --- Handlers that other screens run --------------------------------------------------------
    void sbtVerificarClick() override;
    void panFilialEnter();
    void panFilialExit();
    void Vd_Parametro();
    void GetItemPedColeta(const QString &cdFilial, const QString &nrPedColeta, const QString &cdForneced,
                          const QString &cdRegiao, const QString &nrPedidoCol);
    void cdsPedColetaAfterScroll();
    void dtsPadraoStateChange() override;
    // The marker-title action: the IDMARCADO column marks or unmarks every row.
    void dbgPadraoTitleClick(const sup::DBGridColumn &column, int index) override;

    // How a new screen's connection reaches the server: by default the HTTP transport to the
    // host's server address, with the session of the host's login; the host or a test may
    // replace it.
    using PreparaConexao = std::function<void(sup::TNetConnection &)>;
    static void setPreparaConexao(PreparaConexao prepara);

    // The width that shows every column of both grids (the screen's own margins included).
    int larguraNecessaria() const;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(sup::CloseAction &action) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

    void sbtProcurarClick() override;
    void sbtExcluirClick() override;
    void sbtImprimirClick() override;
    void dbgPadraoDblClick() override;
    void dbgPadraoKeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void dbgPadraoDrawColumnCell(sup::DrawCellArgs &args) override;

private:
    void criaDados();
    void criaConsultas();
    void criaBarra();
    void criaPainelFiltro();
    void criaGrades();

    bool Vd_Validacao();
    void Vd_Produtos(bool completo, sup::MaskEdit *edit);
    void aplicaParamGeral();
    void aplicaMascaraProduto();
    void copiaEstadoMenus();
    void habilitaOperacoes(bool habilita);
    bool usaMercadum() const;
    void limpaDataSet(sup::ClientDataSet *ds);

    void listaClick(QRadioButton *lista, sup::SpeedButton *pesquisa, QString &campo);
    void sbtPesqFornClick();
    void sbtPesqRegiaoClick();
    void sbtPesqCompClick();
    void sbtPesqOperadorClick();

    void dataChange(sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt);
    void dataExit(sup::TDateEditPlus *dep, sup::SpinEdit *spe);
    void semanaChange(sup::SpinEdit *spe, sup::TDateEditPlus *dep, const QString &tipo);
    void produtoBeforePesq();
    void produtoAfterPesq(sup::MaskEdit *edit, QLineEdit *nome);

    void cdsItemPedColAfterScroll();
    void dbgItemPedColDrawColumnCell(sup::DrawCellArgs &args);
    void dbgItemPedColKeyDown(int &key, Qt::KeyboardModifiers shift);
    void dbgItemPedColDblClick();
    void atualizaCotacao();
    void marcaTodos(bool colunaMarcador);

    bool m_saindoPainel = false;
    bool m_ajustandoSemana = false;
};

// Instance variable of the main screen; null while it does not exist.
SUP036_EXPORT extern TfrmCtrlPedColeta *frmCtrlPedColeta;
// Created flag: true while the main screen exists.
SUP036_EXPORT extern bool boStCriado;
// While false, moving through the order list loads no items.
SUP036_EXPORT extern bool boCtrlAftScroll;
// The main screen's first activation is still pending.
SUP036_EXPORT extern bool boPrimVez;
// Alternates the marker-title click between unmark all and mark all; keeps its value from one
// main screen to the next.
SUP036_EXPORT bool MarcaTodosAtual();

// Hourglass; creates the main screen once; shows it as an MDI child of the host window; window
// state normal (a minimized screen comes back and to the front).
SUP036_EXPORT void CriaCtrlPedColeta();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03600
