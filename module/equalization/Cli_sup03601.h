#pragma once
// Unit Cli_sup03601: the supplier equalization screen `TfrmEqualizacaoForn` ("SUP03601"). It hides
// on close and lives until the main screen closes. The analysis tables, the quotation list and
// its searches are the core's (core/equalizacao.h), and so is the writing of a confirmed price
// change (core/alteracaopreco.h); the screen holds the three datasets, the decision cube over
// cdsAltAnalise, the analysis grid and the detail panel.
#include "core/alteracaopreco.h"
#include "core/equalizacao.h"
#include "core/graficopreco.h"
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "framework/basescreens.h"
#include "framework/newdecisiongrid.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QAction;
class QChartView;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;

namespace sup {
class TADOIBQuery;
class TMessages;
class TNumberEdit;
} // namespace sup

namespace Cli_sup03601 {

// Rows of the working tables: 2001 grid rows, three strings each (6003 entries).
inline constexpr int kLinhasTabela = 2001;

class SUP036_EXPORT TfrmEqualizacaoForn : public sup::TfrmPadraoSimples
{
    Q_OBJECT
public:
    explicit TfrmEqualizacaoForn(QWidget *parent = nullptr);
    ~TfrmEqualizacaoForn() override;

    sup::ClientDataSet *cdsAltAnalise, *cdsStringList, *cdsAuxiliar;
    sup::cube::DecisionCube *decAnalise;
    sup::cube::DecisionSource *desAnalise;
    sup::TNewDecisionGrid *degAnalise;
    // Shown when the load stopped at the row limit: the grid holds only the rows read.
    QLabel *lblParcial;
    sup::TADOIBQuery *qryVerProduto;
    sup::TMessages *msgEqualizacao;
    sup::SpeedButton *sbtProcurar, *sbtImprimir, *sbtHistorico;
    QLineEdit *edtProduto, *edtUN, *edtNMMarca, *edtDesconto;
    sup::TNumberEdit *nedPrecoEcon, *nedPrecoEconPI, *nedQtde, *nedDiferenca;

    QStringList stlCotacao, stlOldCotacao;
    TabelasAnalise tabelas;
    ValoresCelula atual; // the parts of the cell last selected
    bool primeiraAtivacao = false;
    int ultimaLinha = -1, ultimaColuna = -1;
    QString chaveCelula;
    int indiceCotacao = -1;

    void MontaDecisionCube();
    void PreencheAltCotacao(bool recarrega);
    void ActiveDecision(bool liga);
    QString RetornaVlr(const QString &tipo, bool aspas) const;
    QString BuscaCdArvProd(const QString &cdProduto);
    void LimpaGlobal();
    void BarraFerramenta();
    // The five dimension values of a cell (region, supplier, product, previous price, type) and
    // the positions of their labels.
    QStringList CalcIndexVA(int col, int row, int posicoes[5] = nullptr) const;
    QString CalcIndex(int col, int row) const;
    void LocalizaCelula();

    // --- price change (precounit.cpp) ---
    // Double click on a cell, or a digit typed on it: the unit-price dialog for the cell's
    // supplier, product and region; a different price confirmed updates the toolbar and moves
    // the cursor one row down.
    void degAnaliseDblClick();
    void degAnaliseKeyPress(QChar &key);
    // The price change of the selected cell, the key typed on the grid (null for a double click)
    // starting the new price.
    void alteraPrecoDaCelula(QChar tecla);
    // The confirmed price of the selected cell into every place that keeps it, once
    // (aplicaAlteracaoPreco), with the cube detached around the edits; the grid keeps its cell.
    // True when the price differs from the cell's price before.
    bool UpDatePrecoUnit(const PrecoConfirmado &confirmado);
    // The quotation list kept in step with a post to cdsAltAnalise that no price change makes.
    void cdsAltAnaliseAfterPost(sup::ClientDataSet &ds);
    // Connects the handlers above (the constructor).
    void ligaPrecoUnit();
    // The detail panel and the current-cell values for the grid's current cell, read again.
    void atualizaPainel();
    // --- confirmation: the changes sent to the server and the suppliers told (confirmacao.cpp)
    sup::ClientDataSet *cdsFornEmail, *cdsErroEmailForn;
    sup::TADOIBQuery *qryOperador, *qryFilial, *qryFornecedor;
    QString sEmailFornecedor, sEmailCopia; // the e-mail in progress
    void sbtConfirmarClick() override;
    void ConfirEmail();
    void criaConfirmacao();

    // --- history: the panel under the grid with the supplier's last quotation, what would be
    // bought from it and its total, and the product's last purchase (historico.cpp) ---
    QFrame *panVisual;
    QLineEdit *edtSemIni_UltCot, *edtSemFin_UltCot, *edtValIni_UltCot, *edtValFin_UltCot;
    sup::TNumberEdit *nedPrUn_UltCot, *nedPrEco_UltCot, *nedVariacao;
    sup::TNumberEdit *nedEscolhidoForn, *nedTotEscolForn;
    QLineEdit *edtMarcaUltCompra, *edtFornUltCompra;
    sup::TNumberEdit *nedPrUnitCompra;
    sup::ClientDataSet *cdsHistorico, *cdsUltCompra, *cdsDadosHistForn, *cdsDadosHistTotForn;
    QMenuBar *mnuPrincipal;
    QAction *mnuHistorico;
    QAction *mnuConfirmar, *mnuCancelar; // beside their buttons, enabled with them
    // Loads the history of the selected cell from the server (GetHistorico) and fills the panel.
    void Historico();
    void sbtHistoricoClick();
    void mnuHistoricoClick();

    // --- price chart beside the history panel: the product's unit price per supplier of the
    // region over its last quotation to the price on screen, and the target price (grafico.cpp)
    QFrame *panGrafico;
    QChartView *chtPreco;
    sup::SpeedButton *sbtGrafico;
    QAction *mnuGrafico;
    // Draws the chart for the selected cell, asking GetHistorico for each supplier of the region
    // not yet read since the analysis was loaded.
    void Grafico();
    void sbtGraficoClick();

    // --- actions: search, cancel, print and close (acoes.cpp) ---
    sup::TMessages *msgMensagensPadroes; // the host's standard texts (Canc)
    void sbtProcurarClick();
    void sbtImprimirClick();

protected:
    void sbtCancelarClick() override; // actions

protected:
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose(sup::CloseAction &action) override;
    void FormDestroy() override;

private:
    void degAnaliseDecisionDrawCell(sup::DecisionDrawCell &cell);
    void preenchePainel(const Celula &c);

    // history
    void criaHistorico();
    void cdsHistoricoCalcFields(sup::ClientDataSet &ds);
    bool m_historicoSuspenso = false; // while a load moves the grid's cursor

    // chart
    void criaGrafico();
    // The suppliers' quotations read since the analysis was loaded.
    CacheCotacoes m_cotacoesGrafico;
    double m_precoHistorico = 0; // unit price of the selected cell's row
};

SUP036_EXPORT extern TfrmEqualizacaoForn *frmEqualizacaoForn;
SUP036_EXPORT extern bool boIdCriado;
SUP036_EXPORT extern bool boAtualiza;
SUP036_EXPORT extern QString stQtd[kLinhasTabela][3];
SUP036_EXPORT extern QString nmColuna[kLinhasTabela][3];

// Hourglass; creates the screen once; marks it for loading at its next activation; shows it modally.
SUP036_EXPORT void CriaEqualizacaoForn();
// Frees the screen if it exists (the main screen's close).
SUP036_EXPORT void LiberaEqualizacaoForn();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03601
