#pragma once
// The window-free part of the operations on the marked orders (delete, quantity to buy,
// duplication) and of the item observation: which rows they take, the lists and records they
// build and the arguments they send. The screens walk their datasets through these functions.
#include "core/cacheitens.h"
#include "core/datetime.h"
#include "core/sup036core_export.h"
#include "core/variant.h"
#include "data/clientdataset.h"

#include "core/packet.h"

#include <QSet>
#include <QString>
#include <functional>

namespace Cli_sup03600 {

// Appends "_" and the value: a list of A, B and C reads _A_B_C, with no trailing underscore.
void acrescentaLista(QString &lista, const QString &valor);

// Walks cdsPedColeta from the first row and calls the function on every marked order (IDMARCADO
// "S", letter case aside). The cursor ends past the last row. The number of marked orders.
SUP036CORE_EXPORT int percorreMarcados(sup::ClientDataSet &cdsPedColeta,
                                       const std::function<void()> &marcado);

// The delete: cdsPedColetaAux emptied, then one row per marked order with its five key fields.
// The cursor of the list ends on its last row. The number of rows copied.
SUP036CORE_EXPORT int copiaPedidosAExcluir(sup::ClientDataSet &cdsPedColeta,
                                           sup::ClientDataSet &cdsPedColetaAux);

// SetDelPedColeta's one argument: the packet of cdsPedColetaAux.
SUP036CORE_EXPORT sup::ArgList argumentosSetDelPedColeta(const sup::ClientDataSet &cdsPedColetaAux);

// The four lists of the quantity request.
struct ListasQtdAComprar
{
    QString produtos;     // CDPRODUTO of every item of every marked order, duplicates kept
    QString regioes;      // CDREGIAO of every marked order
    QString fornecedores; // CDFORNECED of every marked order
    QString pedidos;      // NRPEDCOLETA of every marked order
};
// One marked order: its items' products, its region, supplier and number.
SUP036CORE_EXPORT void acrescentaPedido(ListasQtdAComprar &listas, const sup::ClientDataSet &pedido,
                                        sup::ClientDataSet &itens);
// GetQtdAComprar's seven arguments: product list (ref), the period, the branch, then the
// region, order and supplier lists (ref).
SUP036CORE_EXPORT sup::ArgList argumentosGetQtdAComprar(const ListasQtdAComprar &listas,
                                                        sup::DateTime dataIni, sup::DateTime dataFin,
                                                        const QString &cdFilial);

// The duplication list: NRPEDGRID of every marked order in list order (_15_16).
SUP036CORE_EXPORT QString listaDuplicacao(sup::ClientDataSet &cdsPedColeta);
// DuplicaPedido's four arguments: the list (ref), the period and the expiry.
SUP036CORE_EXPORT sup::ArgList argumentosDuplicaPedido(const QString &stPedidos, sup::DateTime dataIni,
                                                       sup::DateTime dataFin, sup::DateTime dataExp);

// --- Item observation --------------------------------------------------------------------
// Orders that may be flagged: their situation holds "R", "A" or "S" ("NN", not received, not).
SUP036CORE_EXPORT bool podeAlternarNegociacao(const QString &idSituPedColeta);
// cdsObsItmPedCol emptied and one record filled from the order and the item, posted: the keys,
// CDPRODUTO, CDMARCA and VRITEMPEDCOL of the item, an empty observation and flag, target 0.
SUP036CORE_EXPORT void preencheObsItmPedCol(sup::ClientDataSet &cdsObsItmPedCol,
                                            const sup::ClientDataSet &pedido, const sup::ClientDataSet &item);
// The record's flag set and posted.
SUP036CORE_EXPORT void marcaObsItmPedCol(sup::ClientDataSet &cdsObsItmPedCol, const QString &idItPedPrioNeg);
// The done-marker: the record is to be sent.
inline constexpr int kObsEnviar = 99;

SUP036CORE_EXPORT sup::ArgList argumentosGetObsItmPedCol(const ChavePedido &pedido, const QString &cdProduto,
                                                         const QString &sMarcaObs);
SUP036CORE_EXPORT sup::ArgList argumentosSetObsItmPedCol(const sup::ClientDataSet &cdsObsItmPedCol,
                                                         const QString &operador);

// --- Marketplace update and quotation generation ---------------------------------------------
// The marketplace update request: `req` made anew with CDFILIAL (4), CDREGIAO (3), CDFORNECED
// (21), NRPEDCOLETA (10), NRPEDIDOCOL (10) and CDLEILAO (10), one record per marked order of the
// list, whatever its situation, in list order. The list's cursor ends on its first marked order.
// The number of records.
SUP036CORE_EXPORT int montaPedidoMercadum(sup::ClientDataSet &cdsPedColeta, sup::ClientDataSet &req);

// What a GetAtualizaMercadum result means.
enum class ResultadoMercadum {
    Vazio,         // its text is empty
    SomenteOracle, // a text naming "MSSQL"
    Erro,          // any other text
    JaCotado,      // the number 200
    Sucesso,       // anything else
};
// Read by the update action: "MSSQL" in any letter case; 200 is its own case.
SUP036CORE_EXPORT ResultadoMercadum resultadoAtualizaMercadum(const sup::Variant &r);
// Read by quotation generation: "MSSQL" in capitals only; any non-text value, 200 included, is
// a success, and so is an empty result.
SUP036CORE_EXPORT ResultadoMercadum resultadoMercadumGeracao(const sup::Variant &r);

// The order's four key fields one after the other, as the inconsistency report's list holds them.
SUP036CORE_EXPORT QString chaveInconsistencia(const sup::ClientDataSet &pedido);
// Whether the current row is a marked accepted order (IDMARCADO "S", IDSITUPEDCOLETA "NA").
SUP036CORE_EXPORT bool geraCotacao(const sup::ClientDataSet &pedido);
// The orders that the list's quotations (the cdsCotacao packet) show as quoted, by their
// CDFILIAL, NRPEDIDOCOL, CDREGIAO and CDFORNECED without regard to case; the rows the item grid
// adds with an empty NRCOLEPRECO quote nothing.
SUP036CORE_EXPORT QSet<QString> pedidosCotados(const sup::DataPacket &cotacao);
// The current order's key as pedidosCotados holds it.
SUP036CORE_EXPORT QString chavePedidoCotado(const sup::ClientDataSet &pedido);
// The line that names the current order in the notice of orders quoted already: its number as
// the grid shows it, supplier and region.
SUP036CORE_EXPORT QString linhaPedidoCotado(const sup::ClientDataSet &pedido);
// SetGravaCotWeb's eight arguments for the current order; the price-list answer is a reference
// so that what the server leaves in it reaches the next order.
SUP036CORE_EXPORT sup::ArgList argumentosSetGravaCotWeb(const sup::ClientDataSet &pedido, int semanaIni,
                                                        int semanaFin, const sup::VarRef &entraLista,
                                                        const QString &statusLista);

} // namespace Cli_sup03600
