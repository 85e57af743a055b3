#pragma once
// The methods of the remote data module: one file per method (parameters.cpp holds the small
// parameter readers), each with a register function listed here and called from methods.cpp,
// grouped by what they serve. A method's arguments are those of the method catalogue
// (wire/catalog.h); its file gives only its body and whether it writes. It never builds SQL
// from argument text.
#include "rdm/dispatcher.h"

namespace sup::rdm {

// General and supply parameters: GetParamGeral, GetParaSupri.
void registerParameterMethods(MethodRegistry &r);
// The control screen's order list and items (one file each).
void registerGetPedColeta(MethodRegistry &r);
void registerGetItemPedCol(MethodRegistry &r);
// The return to "Não Recebido" and the supplier e-mails (one file each).
void registerSetRetSituNRece(MethodRegistry &r);
void registerGetEmailFornecedor(MethodRegistry &r);
void registerEnviaEmailviaSMTP(MethodRegistry &r);
void registerErroEnvioEmail(MethodRegistry &r);
// The e-mail outbox: GetErroEnvioEmail, SetReenviaEmail, SetTentativaEmail, SetResolvidoEmail.
void registerCaixaSaidaEmail(MethodRegistry &r);
// The control screen's operations on the marked orders and on an item.
void registerSetDelPedColeta(MethodRegistry &r);
void registerGetQtdAComprar(MethodRegistry &r);
void registerDuplicaPedido(MethodRegistry &r);
void registerObsItmPedCol(MethodRegistry &r); // GetObsItmPedCol and SetObsItmPedCol
// The supplier equalization's analysis rows and the products of subgroups.
void registerEqualizationMethods(MethodRegistry &r);
// The equalization's history panel: the last quotation and the last purchase.
void registerGetHistorico(MethodRegistry &r);
// The price chart: the last quotations of a product per supplier.
void registerGetHistoricoPreco(MethodRegistry &r);
// The equalization's confirmed price changes.
void registerSetAltAnalise(MethodRegistry &r);
// The target prices of the marked orders: GetPrecoObjetivo, UpdItem, AutomaticoPrecoObj.
void registerPrecoObjetivo(MethodRegistry &r);
// The reports: the control report's supplier comparison and the print lists.
void registerGetColeta(MethodRegistry &r);
void registerListaPed(MethodRegistry &r); // GetListaPed and DeleteLista
// Quotation generation and the marketplace update of the marked orders.
void registerSetGravaCotWeb(MethodRegistry &r);
void registerGetAtualizaMercadum(MethodRegistry &r);

} // namespace sup::rdm
