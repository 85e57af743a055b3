#pragma once
// What the supplier portal reads and writes in the store. Every function takes the session's
// supplier and filters by it: an order of another supplier is not found, exactly as one that
// does not exist.
#include "store/store.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace sup::portal {

struct OrderKey
{
    QString filial, numero, regiao;
};

// Why an order can no longer be answered; Open when it can.
enum class OrderLock { Open, Expired, Quoted, Answered };

struct OrderSummary
{
    OrderKey key;
    QString request; // NRPEDIDOCOL
    QString central; // the central branch's name
    QString region;  // the region's name
    QDate validFrom, validTo;
    QDateTime expiry; // null: none
    QString situation;
    OrderLock lock = OrderLock::Open;
};

struct OrderItem
{
    QString produto, marca; // the key within the order
    QString arvore, nomeProduto, nomeMarca, unidade;
    double qtdPedida = 0, preco = 0, qtdDisponivel = 0;
    QString negociacao; // IDITPEDPRIONEG
    QString observacao; // the buyer's last observation, when the item is in negotiation
};

struct Order
{
    OrderSummary summary;
    QString expiryStored; // the expiry as the store keeps it (for the loaded-value check)
    QList<OrderItem> items;
};

// The situation's text as the buyers' screens show it ("Aceito", "Não Recebido e Em Negociação").
QString situationText(const QString &code);

// The supplier's orders, those it can still answer first, then by expiry and number.
QList<OrderSummary> listOrders(store::Store &st, const QString &forneced, const QDateTime &now);
std::optional<Order> loadOrder(store::Store &st, const QString &forneced, const OrderKey &key,
                               const QDateTime &now);

enum class AnswerAction { Save, Accept, Refuse };

// One item's answer with the values its page was loaded with.
struct ItemAnswer
{
    QString produto, marca;
    double loadedPreco = 0, loadedQtd = 0;
    QString loadedNegociacao;
    double preco = 0, qtd = 0;
};

struct OrderAnswer
{
    OrderKey key;
    AnswerAction action = AnswerAction::Save;
    QString loadedSituation;
    QString loadedExpiry; // as Order::expiryStored, empty for none
    QList<ItemAnswer> items;
};

// Writes the answer through the write path, in one transaction: prices and quantities (not on a
// refusal), the situation's second letter ("A" or "R", the first letter kept) and the times of
// the answer. Raises rdm::RuleError with the supplier's text when the order cannot be answered
// any more or changed since its page was loaded (nothing is written then), rdm::StoreBusy when
// the store stays busy.
void writeAnswer(store::Store &st, const QString &forneced, const OrderAnswer &answer, const QDateTime &now);

// The supplier's texts of a locked and of a stale order.
QString lockText(OrderLock lock, const OrderSummary &order);
QString staleText();

} // namespace sup::portal
