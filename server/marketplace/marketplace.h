#pragma once
// The marketplace adapter (docs/marketplace.md): asks the marketplace for an order's current
// answer by its auction code. Every call is bounded by the connect and read timeouts, so an
// unreachable marketplace fails the call instead of holding it.
#include "core/error.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <stdexcept>

namespace sup::marketplace {

struct Settings
{
    QString url; // "http://host:port"; empty: the server has no marketplace
    int connectMs = 3000;
    int readMs = 10000;
};

// The process's marketplace, set once by the server at start (and by tests).
void configure(const Settings &s);
Settings current();

struct ItemAnswer
{
    QString produto, marca;
    double preco = 0;
    double disponivel = 0;
};

struct OrderAnswer
{
    QString leilao;
    QString situacao; // the order's situation on the marketplace ("NA", "NR", ...)
    QDateTime expira; // invalid when the marketplace gives none
    QList<ItemAnswer> itens;
};

// The reason is for the user (Portuguese), without the marketplace's address.
class MarketplaceError : public Error
{
public:
    explicit MarketplaceError(const QString &reason) : Error(ErrorKind::Failure, reason) {}
    const QString &reason() const { return text(); }
};

// GET <url>/leiloes/<leilao>. Raises MarketplaceError when the code is not a plain code, the
// marketplace cannot be reached or answers late, with a status other than 200, or with a body
// that is not the documented answer.
OrderAnswer fetchOrder(const Settings &s, const QString &leilao);

// Reads an answer body (public for the tests of the format).
OrderAnswer parseOrder(const QByteArray &body);

} // namespace sup::marketplace
