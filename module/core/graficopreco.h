#pragma once
// The price chart of a product in a region: one line per supplier through the unit prices of its
// last quotations (GetHistoricoPreco, each dated by the start of its validity) up to the price of
// the order being equalized, and the target price as a level line.
// Window-free: the screens draw what montaGraficoPreco gives.
#include "core/cacheitens.h"
#include "core/datetime.h"
#include "core/sup036core_export.h"
#include "core/variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace sup {
class TNetConnection;
}

namespace Cli_sup03601 {

struct PontoPreco
{
    sup::DateTime data;
    double preco = 0;
    bool operator==(const PontoPreco &) const = default;
};

// What is known of one supplier of the product.
struct CotacoesFornecedor
{
    QString nome;               // the line's caption (the supplier's trade name, or its code)
    QList<PontoPreco> cotacoes; // its last quotations, in any order
    double precoAtual = 0;      // the unit price in the orders on screen; 0 when not quoted
};

// A supplier's quotations by its code (blanks dropped).
using CotacoesPorFornecedor = QHash<QString, QList<PontoPreco>>;

struct SeriePreco
{
    QString nome;
    QList<PontoPreco> pontos; // by date
};

struct GraficoPreco
{
    QList<SeriePreco> series; // suppliers without any price have none
    std::optional<double> precoObjetivo;
    // The axes' ranges: every point and the target price inside, never a range of width 0.
    sup::DateTime dataMin, dataMax;
    double precoMin = 0, precoMax = 0;
    bool vazio() const { return series.isEmpty() && !precoObjetivo; }
};

// Quotations without a price (0, not quoted) are left out; the current price is dated `hoje`.
// A target price not above 0 is no target.
SUP036CORE_EXPORT GraficoPreco montaGraficoPreco(const QList<CotacoesFornecedor> &fornecedores,
                                                 sup::DateTime hoje, std::optional<double> precoObjetivo);

// The target price of the product in the region among the item packets already read
// (VRPRECOOBJETIVO above 0 of an item with its CDPRODUTO); none when no read order holds one.
// It asks nothing of the server.
SUP036CORE_EXPORT std::optional<double> precoObjetivoDosItens(const Cli_sup03600::CacheItens &cache,
                                                              const QString &cdRegiao,
                                                              const QString &cdProduto);

// GetHistoricoPreco's packet (CDFORNECED, DTINIVALCOLE, VRCOLEPRECO) by supplier; rows without
// a date or a price above 0 are no points.
SUP036CORE_EXPORT CotacoesPorFornecedor cotacoesPorFornecedor(const sup::Variant &pacote);

// GetHistoricoPreco for the chart of a product (and brand, empty for any) in a region: every
// supplier of the list is in the answer, those without quotations with none. A server error raises.
SUP036CORE_EXPORT CotacoesPorFornecedor leHistoricoPreco(sup::TNetConnection &net, const QString &cdRegiao,
                                                         const QStringList &fornecedores,
                                                         const QString &cdProduto, const QString &cdMarca);

// The quotations the chart has read, by region, product and brand, then by supplier, so that a
// product already read costs no call when the chart comes back to it.
class SUP036CORE_EXPORT CacheCotacoes
{
public:
    // The suppliers' quotations; one GetHistoricoPreco call for those of them not read yet. A
    // failed call leaves the cache as it was.
    CotacoesPorFornecedor cotacoes(sup::TNetConnection &net, const QString &cdRegiao,
                                   const QString &cdProduto, const QString &cdMarca,
                                   const QStringList &fornecedores);
    void clear() { m_lidas.clear(); }

private:
    QHash<QString, CotacoesPorFornecedor> m_lidas;
};

// GetHistorico for a cell (region, supplier, product), its answer checked: the two packets, [0]
// the supplier's last quotation and [1] the product's last purchase. A server error raises.
SUP036CORE_EXPORT sup::VariantList leHistorico(sup::TNetConnection &net, const QString &cdRegiao,
                                               const QString &cdForneced, const QString &cdProduto);

} // namespace Cli_sup03601
