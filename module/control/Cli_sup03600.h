#pragma once
// Unit Cli_sup03600: the main screen `TfrmCtrlPedColeta` ("Controle de Pedido de Coleta Via
// Internet", code "SUP03600"), an MDI child of the host window, one instance at a time
// (boStCriado); its creator CriaCtrlPedColeta, which IniProc calls; and TKavrelError.
//
// The screen filters the collection orders of a validity period (panFilial), lists them
// (dbgPadrao over cdsPedColeta) with their marks, and shows the items of the current order
// (dbgItemPedCol over cdsItemPedCol, through the item cache) with the totals of its request.
// The screen is a view over the window-free core (core/nucleo.h), which holds the datasets, the
// filter fields, the item cache and the connection; the module's dialogs reach them through
// the core passed to them or through the screen's narrow face (shell/principal.h). The few
// references into the core kept below serve the screen's own code and its tests.
#include "core/error.h"
#include "core/graficopreco.h"
#include "core/nucleo.h"
#include "framework/buttons.h"
#include "framework/dateeditplus.h"
#include "framework/dbgrid.h"
#include "framework/padraogrid.h"
#include "framework/spinedit.h"
#include "net/netconnection.h"
#include "shell/export.h"
#include "shell/principal.h"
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
class AnimationFigure;
class MaskEdit;
class TADOIBQuery;
class TBtnPesquisa;
} // namespace sup

namespace Cli_sup03600 {

// The module's declared exception: a message text and nothing of its own. The module itself
// never raises it; it is exported for the host and the other modules.
class SUP036_EXPORT TKavrelError : public sup::Error
{
public:
    explicit TKavrelError(const std::string &what) : sup::Error(sup::ErrorKind::Failure, what) {}
    explicit TKavrelError(const char *what) : sup::Error(sup::ErrorKind::Failure, what) {}
    explicit TKavrelError(const QString &message) : sup::Error(sup::ErrorKind::Failure, message) {}
};

class SUP036_EXPORT TfrmCtrlPedColeta : public sup::TfrmPadraoGrid, public sup036::TelaPrincipal
{
    Q_OBJECT
public:
    explicit TfrmCtrlPedColeta(QWidget *parent = nullptr);
    ~TfrmCtrlPedColeta() override;

    // --- What the dialogs see of the screen (shell/principal.h) ------------------------------
    NucleoCtrlPedColeta &nucleoPrincipal() override { return nucleo; }
    void recarregaLista() override;
    const QPixmap &imagemMarca(bool marcado) const override;

    // The state and rules the screen shows; a child of the screen. New code reads the core here
    // rather than through the references below.
    NucleoCtrlPedColeta &nucleo;

    // --- Filter and hand-over fields ---------------------------------------------------------
    CacheItens &vCacheItens = nucleo.vCacheItens;
    QString &sListaFornecedor = nucleo.sListaFornecedor;
    QString &sSituacoes = nucleo.sSituacoes;
    QString &sCodSituacoes = nucleo.sCodSituacoes;
    QString &sPedInconsistentes = nucleo.sPedInconsistentes;
    QString &sConsideraMarca = nucleo.sConsideraMarca;
    QString &sListaSubGrupo = nucleo.sListaSubGrupo;

    // --- Server connection --------------------------------------------------------------------
    sup::TNetConnection &netControlPedColInt = nucleo.netControlPedColInt;

    // --- Datasets and data sources ------------------------------------------------------------
    sup::ClientDataSet *const &cdsPedColeta = nucleo.cdsPedColeta, *const &cdsItemPedCol =
                                                                       nucleo.cdsItemPedCol;
    sup::ClientDataSet *const &cdsCotacao = nucleo.cdsCotacao;
    sup::ClientDataSet *const &cdsCountPedColRegiao = nucleo.cdsCountPedColRegiao;
    sup::ClientDataSet *const &cdsCountPedCol = nucleo.cdsCountPedCol;
    sup::ClientDataSet *const &cdsPrecUniPedColRegiao = nucleo.cdsPrecUniPedColRegiao;
    sup::ClientDataSet *const &cdsPrecUniPedCol = nucleo.cdsPrecUniPedCol;
    sup::ClientDataSet *const &cdsAuxiliarPed = nucleo.cdsAuxiliarPed;
    sup::ClientDataSet *const &cdsFornEmailRetorna = nucleo.cdsFornEmailRetorna;
    sup::ClientDataSet *const &cdsErroEnvioEmail = nucleo.cdsErroEnvioEmail;
    sup::ClientDataSet *const &cdsErroEmailForn = nucleo.cdsErroEmailForn;
    sup::ClientDataSet *const &cdsQtdAComp = nucleo.cdsQtdAComp;
    sup::ClientDataSet *const &cdsPrSubGrProd = nucleo.cdsPrSubGrProd;
    sup::ClientDataSet *const &cdsParaSupri = nucleo.cdsParaSupri;

    // --- Look-up queries on the company database -----------------------------------------------
    sup::TADOIBQuery *qryPesqFornecedor, *qryPesqRegiao, *qryPesqComp, *qryPesqOperador;
    sup::TADOIBQuery *qryCentCmp, *qrySubGrupo, *qryProdIni, *qryProdFin;
    sup::DataSource *dtsPesqFornecedor, *dtsPesqRegiao, *dtsPesqComp, *dtsPesqOperador;
    sup::DataSource *dtsSubGrupo, *dtsProdIni, *dtsProdFin;

    // --- Toolbar and menu ---------------------------------------------------------------------
    sup::TButtonFlat *btnGeraCot, *btnEqualizacaoForn, *sbtRetPedNaoRec, *sbtDuplicar;
    sup::TButtonFlat *sbtPrecoObjetivo, *sbtAtualizaMercadum, *sbtQtComprar;
    QAction *N1, *mnuGeraCot, *mnuEqualForn, *mnuRetPedNRec, *mnuPrecoObjetivo, *mnuAtualizaMercadum;
    // Operações: the e-mail outbox (operations/Cli_sup03614.h).
    QAction *mnuCaixaSaidaEmail;

    // --- Grids, status strip, pictures, animation ---------------------------------------------
    QSplitter *splItens;
    sup::DBGrid *dbgItemPedCol;
    // The item grid's "Gráfico de Preços": the current item's product in the order's region, a line
    // per supplier of the request's orders there from its last quotation (GetHistorico) to its
    // price, and the item's target price (grafico.cpp).
    QAction *actGraficoPreco;
    void actGraficoPrecoClick();
    void criaGraficoPreco();
    // The chart's quotations, read again after the item cache is emptied (quotations generated or
    // returned, the list read again).
    Cli_sup03601::CacheCotacoes m_cotacoesGrafico;
    unsigned m_geracaoGrafico = 0;
    // The date of the prices on screen in a price chart: the start of the validity period the
    // list was asked for (today while none is set).
    sup::DateTime dataDosPrecos() const override;
    QLabel *lblCotacao, *dbtNome, *lblQtdeTot;
    QPixmap imgChecked, imgUnChecked, imgMelhor, imgSobe, imgDesce, imgMantem;
    QFrame *panAnimacao;
    QLabel *lblInsert;
    sup::AnimationFigure *amnTempo; // the find-file figure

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
    // Prepares another connection of the module (a dialog's own) the same way.
    static void preparaNovaConexao(sup::TNetConnection &net);

    // --- Operations on the marked orders (control/operacoes.cpp) --------------------------------
    void sbtQtComprarClick();
    void sbtDuplicarClick();
    // The target-price opener (control/precoobjetivo.cpp): button and menu entry.
    void sbtPrecoObjetivClick();

    // --- Return to "Não Recebido" and its notice (control/retorno.cpp) --------------------------
    void sbtRetPedNaoRecClick();
    void ConfirEmailRetornoPed();
    void RetornaErroCot();

    // --- Marketplace update and quotation generation (control/cotacao.cpp) ---------------------
    void btnGeraCotClick();
    void sbtAtualizaMercadumClick();
    // Builds the marketplace update request from the marked orders and, when it holds any, sends
    // it under the progress animation; false (and `resultado` untouched) when nothing was sent.
    bool enviaAtualizaMercadum(sup::Variant &resultado);

    // The equalization of the marked orders (control/abertura.cpp).
    void btnEqualizacaoFornClick();

    // The screen's width that shows every visible column of both grids at their own widths,
    // measured on the laid-out screen.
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
    // The layout (control/disposicao.cpp).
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

    void produtoBeforePesq();
    void produtoAfterPesq(sup::MaskEdit *edit, QLineEdit *nome);

    void cdsItemPedColAfterScroll();
    void dbgItemPedColDrawColumnCell(sup::DrawCellArgs &args);
    void dbgItemPedColKeyDown(int &key, Qt::KeyboardModifiers shift);
    void dbgItemPedColDblClick();
    // Puts the list on the order and then its items on the product and brand, display updates
    // suspended meanwhile.
    void posicionaPedido(const ChavePedido &pedido);
    void posicionaItem(const QString &cdProduto, const QString &cdMarca);
    void ligaOperacoes();
    void ligaRetorno();
    void ligaCotacao();
    void ligaPrecoObjetivo();
    // False, after the N_ha_PedCol warning, when no order is marked.
    bool avisaSemMarcado();
    void atualizaCotacao();
    void marcaTodos(bool colunaMarcador);

    // The marker column of the list.
    static inline const QString kMarcado = QStringLiteral("IDMARCADO");
    // The filter's weekday boxes show the weekday's first three letters.
    static constexpr int kLetrasDia = 3;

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
