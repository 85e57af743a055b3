#pragma once
// The client datasets of the main screen with their fields, labels, sizes, formats and display
// texts. The screen owns the datasets; these functions declare their fields, so the definitions
// and their text rules are checked without a window.
#include "core/sup036core_export.h"
#include "data/clientdataset.h"

#include <QString>
#include <functional>

namespace Cli_sup03600 {

// Text of a message key (the screen's msgPadrao). An empty key gives an empty text.
using TextoChave = std::function<QString(const QString &)>;

// cdsPedColeta: the order list, with the texts of the situation, the legal type, the registration
// number (through the person-type mask of the row's legal type) and the Mercadum state.
SUP036CORE_EXPORT void defineCdsPedColeta(sup::ClientDataSet &ds, const TextoChave &msg);
// cdsItemPedCol: the items of the current order, kept in order of NMPRODUTO, with the calculated
// PERCENTUAL; CDPRODUTO takes the product-code picture as its edit mask.
SUP036CORE_EXPORT void defineCdsItemPedCol(sup::ClientDataSet &ds, const QString &mascaraProduto);
SUP036CORE_EXPORT void defineCdsCotacao(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsParamGeral(sup::ClientDataSet &ds);

// The datasets the screen holds for the operations.
SUP036CORE_EXPORT void defineCdsAuxiliarPed(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsFornEmailRetorna(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsErroEnvioEmail(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsErroEmailForn(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsObsItmPedCol(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsPedColetaAux(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsQtdAComp(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsVerifiCot(sup::ClientDataSet &ds);
SUP036CORE_EXPORT void defineCdsPrSubGrProd(sup::ClientDataSet &ds);

// Display texts of the supplier search list (qryPesqFornecedor): the legal type's name and the
// registration number through its mask (raw when the number is null or the type has no mask).
SUP036CORE_EXPORT QString textoTipoJuridico(const QString &idTpIJurForn, const TextoChave &msg);
SUP036CORE_EXPORT QString textoInscricao(const QString &idTpIJurForn, const sup::Variant &nrInsJurForn);

} // namespace Cli_sup03600
