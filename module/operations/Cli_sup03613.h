#pragma once
// Unit Cli_sup03613: duplication dialog `TfrmDuplica` ("Duplicar Pedido de Coleta"), an ordinary
// non-modal window, one instance at a time (boCriaDup).
//
// The dialog takes the new validity period and expiry date and asks the server (through its own
// connection netDuplicaPed) to copy the orders of stPedidos for them. It does not reload the
// main screen's list; while it is open the main screen stays usable, and a new duplication
// brings the same dialog forward with the new list. After a successful duplication it closes.
#include "framework/basescreens.h"
#include "net/netconnection.h"
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class QLineEdit;

namespace sup {
class ClientDataSet;
class SpinEdit;
class TDateEditPlus;
} // namespace sup

class SUP036_EXPORT TfrmDuplica : public sup::TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmDuplica(QWidget *parent = nullptr);
    ~TfrmDuplica() override;

    QFrame *panExpira, *panDatas;
    QLabel *lblDtExpira, *lblValIni, *lblValFin;
    sup::TDateEditPlus *depDataExp, *depDataIni, *depDataFin;
    QLineEdit *edtDataExp, *edtDataIni, *edtDataFin;
    sup::SpinEdit *speDataIni, *speDataFin;
    sup::SpeedButton *sbtImprimir;

    sup::TNetConnection netDuplicaPed;
    sup::ClientDataSet *cdsDuplicaPed;

    // Empty dates, invalid dates and a final date before the initial one stop with their message.
    void Valida_Data();

protected:
    void FormCreate() override;
    void FormClose(sup::CloseAction &action) override;
    void FormActivate() override;
    void sbtConfirmaClick() override;

private:
    void netDuplicaPedBeforeConnect(sup::TNetConnection &net);

    bool m_ajustandoSemana = false;
};

namespace Cli_sup03613 {

SUP036_EXPORT extern TfrmDuplica *frmDuplica;
SUP036_EXPORT extern bool boCriaDup;
SUP036_EXPORT extern QString stPedidos;

// Hourglass; creates the dialog once; shows it non-modally in its normal window state; keeps the
// list of orders to duplicate (_15_16) in stPedidos.
SUP036_EXPORT void CriaDuplica(const QString &lista);

extern const sup036::UnitSections sections;

} // namespace Cli_sup03613
