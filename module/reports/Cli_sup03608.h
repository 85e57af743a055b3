#pragma once
// Unit Cli_sup03608: collection-order control report `TfrmRelCtrlPedColeta` ("SUP03608"), an MDI
// child, one instance at a time; its filter lists outlive the screen until the module is unloaded.
#include "shell/export.h"
#include "shell/unit.h"

#include "core/datetime.h"
#include "core/variant.h"
#include "framework/padraogrid.h"

#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace sup {
class ClientDataSet;
class DataSource;
class MaskEdit;
class SpeedButton;
class SpinEdit;
class TADOIBQuery;
class TBtnPesquisa;
class TDateEditPlus;
} // namespace sup

namespace Cli_sup03608 {

// What the filters hold, as the report's server call and queries receive it (no window needed).
struct Filtros
{
    QString central;            // central purchasing branch of the processing branch
    QString comp, regiao, forn; // "T" or the list
    sup::DateTime dataIni, dataFin;
    QString prodIni, prodFin; // as edited
    bool aceito = true, recusado = true, nRecebido = true, negociacao = true;
    int posicao = 0; // of the chosen report in the list
};
// "_A", "_R", "_N", "_S" for the checked situations, in that order.
SUP036_EXPORT QString situacoes(const Filtros &f);
// The final bound: the code followed by "Z" up to 20 characters.
SUP036_EXPORT QString completaZ(const QString &codigo);
// The product range is empty when both texts joined are blank.
SUP036_EXPORT bool faixaVazia(const Filtros &f);
// The eleven arguments of GetColeta, in their order.
SUP036_EXPORT QList<sup::Variant> argumentosGetColeta(const Filtros &f);
// The report queries' parameters by name.
SUP036_EXPORT QList<std::pair<QString, sup::Variant>> parametros(const Filtros &f);

} // namespace Cli_sup03608

class SUP036_EXPORT TfrmRelCtrlPedColeta : public sup::TfrmDadosGerRel
{
    Q_OBJECT
public:
    explicit TfrmRelCtrlPedColeta(QWidget *parent = nullptr);

    QGroupBox *grbDadosRel;
    QRadioButton *rbtTodosComp, *rbtListaComp, *rbtTodosForn, *rbtListaForn, *rbtTodasReg, *rbtListaReg;
    sup::SpeedButton *btnPesqComp, *btnPesqForn, *btnPesqRegiao;
    sup::TDateEditPlus *depDataInicial, *depDataFinal;
    sup::SpinEdit *speSemIni, *speSemFim; // weeks of the two dates
    QLineEdit *edtDataInicial, *edtDataFinal;
    sup::MaskEdit *medCdProdutoIni, *medCdProdutoFin;
    sup::TBtnPesquisa *sbtProdIni, *sbtProdFin;
    QLineEdit *edtNmProdutoIni, *edtNmProdutoFin;
    QCheckBox *chbAceito, *chbRecusado, *chbNRecebido, *chbNegociacao;
    sup::TADOIBQuery *qryComp, *qryRegiao, *qryFornecedor, *qryProduto, *qryCentCmp, *qryCentComp;
    sup::DataSource *dtsComp, *dtsRegiao, *dtsFornecedor, *dtsProdutos;
    sup::ClientDataSet *cdsDadosRel;

    // The filters as they stand (the lists as the validations left them).
    Cli_sup03608::Filtros filtros() const;
    void MontaRel();
    // The rows GetColeta gives for a grouping (1 region, 2 buyer), whatever report is chosen.
    void MontaRel(int agrupamento);

protected:
    void FormActivate() override;
    void sbtVisualizarClick() override;
    void sbtImprimirClick() override;
    void sbtSalvarComoClick() override;
    void sbtEditarClick() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void validaAcao(bool completo);
    // A button's run: validations, the data (MontaRel), then the base handler, which reads the
    // data just built instead of asking the server again.
    void executa(bool completo, bool montaDados, const std::function<void()> &base);
    void vd_Lista();
    void vd_Situacao();
    void vd_TodasValidacoes(bool completo);
    void vd_ProdIni(bool completo, bool ordem);
    void vd_ProdFim(bool completo);
    QString centralDe(sup::TADOIBQuery *q);
    void rpddPadraoBeforeGetQueryParams(sup::ReportParams &p);
    sup::ClientDataSet *rpddPadraoNeedData();
    void defineDadosRel();
    bool m_naSaida = false;         // a product edit's exit is being checked
    bool m_ajustandoSemana = false; // a date and its week spin are setting each other
    bool m_dadosProntos = false;    // MontaRel ran for the button being handled
};

namespace Cli_sup03608 {

SUP036_EXPORT extern TfrmRelCtrlPedColeta *frmRelCtrlPedColeta;
SUP036_EXPORT extern bool boidCriado;
SUP036_EXPORT extern QString stComp;
SUP036_EXPORT extern QString stRegiao;
SUP036_EXPORT extern QString stForn;

SUP036_EXPORT void CriaRelCtrlPedColeta();

extern const sup036::UnitSections sections;

} // namespace Cli_sup03608
