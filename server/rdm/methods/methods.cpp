#include "rdm/methods/methods.h"

namespace sup::rdm {

void registerAllMethods(MethodRegistry &r)
{
    // General and supply parameters
    registerParameterMethods(r);
    // The control screen: order list and items
    registerGetPedColeta(r);
    registerGetItemPedCol(r);
    // The return to "Não Recebido" and the supplier e-mails
    registerSetRetSituNRece(r);
    registerGetEmailFornecedor(r);
    registerEnviaEmailviaSMTP(r);
    registerErroEnvioEmail(r);
    registerCaixaSaidaEmail(r);
    // The control screen: delete, quantity to buy, duplication, item observation
    registerSetDelPedColeta(r);
    registerGetQtdAComprar(r);
    registerDuplicaPedido(r);
    registerObsItmPedCol(r);
    // The supplier equalization
    registerEqualizationMethods(r);
    registerGetHistorico(r);
    registerGetHistoricoPreco(r);
    registerSetAltAnalise(r);
    // The target prices of the marked orders
    registerPrecoObjetivo(r);
    // The reports
    registerGetColeta(r);
    registerListaPed(r);
    // Quotation generation and the marketplace update
    registerSetGravaCotWeb(r);
    registerGetAtualizaMercadum(r);
}

} // namespace sup::rdm
