#pragma once
// vCacheItens: the item packets of the orders seen since the last reload, so that browsing back
// to an order costs no server call. One entry per order key (the five key strings, all compared),
// found through a hash on the key, so a look-up costs the same at 20 entries as at 20 000;
// entries keep the order they were added in and are never removed one by one, only the whole
// cache is emptied (verify, entering the filter panel, the item observation, closing the
// equalization screen).
//
// An entry whose call raised keeps its key and holds no packet. Such an entry, like one whose
// result was no data packet, is fetched again the next time its order becomes current, in the
// same place, rather than staying broken until the cache is emptied: a passing server fault then
// does not hide an order's items for the rest of the session.
#include "core/sup036core_export.h"
#include "core/variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace Cli_sup03600 {

// CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL of an order.
struct ChavePedido
{
    QString cdFilial;
    QString nrPedColeta;
    QString cdForneced;
    QString cdRegiao;
    QString nrPedidoCol;

    bool operator==(const ChavePedido &) const = default;
};

inline size_t qHash(const ChavePedido &c, size_t seed = 0)
{
    return qHashMulti(seed, c.cdFilial, c.nrPedColeta, c.cdForneced, c.cdRegiao, c.nrPedidoCol);
}

class SUP036CORE_EXPORT CacheItens
{
public:
    struct Entrada
    {
        ChavePedido chave;
        sup::Variant itens; // as GetItemPedCol returned it; null until a call succeeded
    };
    using Busca = std::function<sup::Variant(const ChavePedido &)>;

    // Null: nothing cached (the screen's "vCacheItens is null").
    bool isNull() const { return m_entradas.empty(); }
    void clear();
    // Changes at every clear: what was read beside the items (the chart's quotations) is stale
    // once the generation moves.
    unsigned geracao() const { return m_geracao; }
    int count() const { return static_cast<int>(m_entradas.size()); }
    const Entrada &entrada(int i) const { return m_entradas.at(static_cast<size_t>(i)); }

    // Index of the first entry with this key; -1 when there is none.
    int indexOf(const ChavePedido &chave) const;

    // The items of the order: the cached packet, or what `busca` returns for a new key or for an
    // entry without a packet. A new entry is added with its key before the call, so a call that
    // raises leaves it without a packet; the exception goes on to the caller.
    sup::Variant itens(const ChavePedido &chave, const Busca &busca);

private:
    unsigned m_geracao = 0;
    // The hot side of an entry, one cache line: the key as length-prefixed Latin-1 bytes when its
    // five texts fit (the demo's keys take 32 bytes) and the packet. The open-addressing table
    // beside it holds 8 bytes a slot, so at 20 000 entries it stays in the processor's cache and a
    // hit reads one line of memory, whatever the size of the cache. A key that does not fit is
    // compared through its entry.
    static constexpr int kChaveMax = 31;
    static constexpr std::uint8_t kChaveFora = 0xFF; // the key lives in the entry only
    struct alignas(64) Quente
    {
        std::uint8_t tamanho = kChaveFora; // bytes of chave, or kChaveFora
        char chave[kChaveMax];
        sup::Variant itens;
    };
    struct Slot
    {
        std::uint32_t hash = 0;
        std::int32_t entrada = -1; // -1: empty
    };
    struct Achatada
    {
        std::uint32_t hash;
        int tamanho; // -1 when the key does not fit
        char bytes[kChaveMax];
    };
    static Achatada achata(const ChavePedido &chave);
    int procura(const ChavePedido &chave, const Achatada &a) const;
    int adiciona(const ChavePedido &chave, const Achatada &a);
    void insereSlot(std::uint32_t hash, int entrada);
    void guarda(int entrada, const sup::Variant &itens);

    std::vector<Entrada> m_entradas;
    std::vector<Quente> m_quentes; // one per entry
    std::vector<Slot> m_slots;     // a power of two, at most half full
};

} // namespace Cli_sup03600
