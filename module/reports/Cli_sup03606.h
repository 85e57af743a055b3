#pragma once
// Unit Cli_sup03606: internet collection-order report `TfrmPedColInt` ("SUP03606"), one modal
// instance at a time, over a print list the server prepared (GetListaPed); the caller drops the
// list when the screen has closed.
#include "shell/export.h"
#include "shell/unit.h"

#include "core/variant.h"
#include "framework/padraogrid.h"

#include <QString>

class QLineEdit;

namespace sup {
class DataSource;
class MaskEdit;
class ReportParams;
class TADOIBQuery;
class TBtnPesquisa;
class TDateEditPlus;
} // namespace sup

class SUP036_EXPORT TfrmPedColInt : public sup::TfrmDadosGerRel
{
    Q_OBJECT
public:
    explicit TfrmPedColInt(QWidget *parent = nullptr);

    sup::TDateEditPlus *depDataIni, *depDataFinal;
    QLineEdit *edtDataIni, *edtDataFinal;
    sup::MaskEdit *medCdProdIni, *medCdProdFin;
    sup::TBtnPesquisa *sbtProdIni, *sbtProdFin;
    QLineEdit *edtNmProdIni, *edtNmProdFin;
    sup::TADOIBQuery *qryProduto;
    sup::DataSource *DtsProduto;

    // The report queries' values by name, as the edits stand.
    QList<std::pair<QString, sup::Variant>> parametros() const;

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(sup::CloseAction &action) override;
    void sbtVisualizarClick() override;
    void sbtImprimirClick() override;
    void sbtSalvarComoClick() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Validacao();
    void Vd_ProdIni(bool completo);
    void Vd_ProdFin(bool completo);
    void rpddPadraoBeforeGetQueryParams(sup::ReportParams &p);
    bool m_primeiraAtivacao = false;
    bool m_naSaida = false; // a product edit's exit is being checked
};

namespace Cli_sup03606 {

SUP036_EXPORT extern TfrmPedColInt *frmPedColInt;
SUP036_EXPORT extern bool boStCriado;
SUP036_EXPORT extern QString stNrListaPed;

// Opens the screen modally over the print list of that number (GetListaPed's answer).
SUP036_EXPORT void CriaPedColInt(const QString &nrLista);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03606
