#pragma once
// Unit Cli_sup03610: automatic target-price dialog `TfrmAutomaticoPrecoObj` ("SUP03610"), a new
// instance at every call, modal over the target-price screen. It collects a percentage and a
// product range, asks the server to adjust the marked orders' target prices
// (AutomaticoPrecoObj) and reloads the target-price screen.
#include "framework/basescreens.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QLineEdit>

class TfrmPrecoObjetivo;
namespace sup {
class TNumberEdit;
class MaskEdit;
class TBtnPesquisa;
class TADOIBQuery;
class DataSource;
class TMessages;
} // namespace sup

class SUP036_EXPORT TfrmAutomaticoPrecoObj : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmAutomaticoPrecoObj(TfrmPrecoObjetivo &tela, QWidget *parent = nullptr);

    sup::TNumberEdit *nedReajuste;
    sup::MaskEdit *medCdProdIni, *medCdProdFin;
    sup::TBtnPesquisa *sbtProdIni, *sbtProdFin;
    QLineEdit *edtNmProdIni, *edtNmProdFin;
    sup::TADOIBQuery *qryProduto;
    sup::DataSource *dtsProduto;
    sup::TMessages *msgPadrao;

    // The final bound sent: the text followed by "Z" up to 20 characters.
    static QString limiteFinal(const QString &texto);

protected:
    void FormActivate() override;
    void sbtConfirmaClick() override;

private:
    void abreProdutos();
    void Vd_ProdIni(bool completo);
    void Vd_ProdFin(bool completo);
    void validaCodigo(sup::MaskEdit *edit, QLineEdit *nome, sup::MaskEdit *outro);

    TfrmPrecoObjetivo &m_tela;
};

namespace Cli_sup03610 {

SUP036_EXPORT extern TfrmAutomaticoPrecoObj *frmAutomaticoPrecoObj;

// A new dialog over the target-price screen, shown modally; returns when it has closed.
SUP036_EXPORT void CriaAutomaticoPrecoObj(TfrmPrecoObjetivo &tela);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03610
