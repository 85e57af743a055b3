#pragma once
// Work on the order list and its companion packets that needs no window: marks, the totals text
// of the current order and the quotation row of the current item.
#include "core/cacheitens.h"
#include "core/dados.h"
#include "core/sup036core_export.h"

#include "data/clientdataset.h"

namespace Cli_sup03600 {

// The key of the list's current order.
SUP036CORE_EXPORT ChavePedido chaveAtual(const sup::ClientDataSet &cdsPedColeta);

// Toggles IDMARCADO of the current row (edit, set, post); false, changing nothing, on an empty
// or closed list.
SUP036CORE_EXPORT bool alternaMarcaAtual(sup::ClientDataSet &cdsPedColeta);
// Writes the value into IDMARCADO of every row from the first; the cursor ends on the last row.
// Display updates are suspended meanwhile and resumed whatever happens.
SUP036CORE_EXPORT void marcaTodasLinhas(sup::ClientDataSet &cdsPedColeta, const QString &valor);

// The four totals packets of a load.
struct PacotesTotais
{
    const sup::ClientDataSet *countPedColRegiao;   // cdsCountPedColRegiao
    const sup::ClientDataSet *precUniPedColRegiao; // cdsPrecUniPedColRegiao
    const sup::ClientDataSet *countPedCol;         // cdsCountPedCol
    const sup::ClientDataSet *precUniPedCol;       // cdsPrecUniPedCol
};
// lblQtdeTot for the order: counts of its request and of its request in its region, looked up
// without regard to case; a row (or packet) that is not there counts as "0".
SUP036CORE_EXPORT QString textoTotaisPedido(const PacotesTotais &t, const ChavePedido &pedido,
                                            const TextoChave &msg);

// Puts cdsCotacao on the row of the order's item (CDFILIAL, NRPEDIDOCOL, CDREGIAO, CDFORNECED,
// CDMARCA, CDPRODUTO, without regard to case), appending one with an empty NRCOLEPRECO when
// there is none. True when a row was appended.
SUP036CORE_EXPORT bool posicionaCotacao(sup::ClientDataSet &cdsCotacao, const ChavePedido &pedido,
                                        const QString &cdMarca, const QString &cdProduto);

} // namespace Cli_sup03600
