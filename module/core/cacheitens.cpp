/*
 * Keeps one item packet per order key and fetches it through the caller's function only when none
 * is held. A look-up flattens the key to bytes, hashes it, probes the slot table and reads the
 * packet from the compact entry. m_entradas and m_quentes run in parallel under the same index,
 * and the slots point into both, so the three vectors must grow and be emptied together.
 */
#include "core/cacheitens.h"

#include "core/hashbytes.h"

#include <cstring>

namespace Cli_sup03600 {

CacheItens::Achatada CacheItens::achata(const ChavePedido &c)
{
    Achatada a;
    a.tamanho = 0;
    for (const QString *s : {&c.cdFilial, &c.nrPedColeta, &c.cdForneced, &c.cdRegiao, &c.nrPedidoCol}) {
        const qsizetype n = s->size();
        // The five length bytes leave 26 characters for the texts. A longer key, or one with a
        // character above 0xFF, gets size -1 and is hashed and compared as a whole ChavePedido.
        if (a.tamanho + 1 + n > kChaveMax) {
            a.tamanho = -1;
            break;
        }
        a.bytes[a.tamanho++] = char(n); // the lengths keep "0001"+"1" apart from "00011"+""
        const QChar *u = s->constData();
        for (qsizetype i = 0; i < n; ++i) {
            if (u[i].unicode() > 0xFF) {
                a.tamanho = -1;
                break;
            }
            a.bytes[a.tamanho++] = char(u[i].unicode());
        }
        if (a.tamanho < 0)
            break;
    }
    a.hash =
        a.tamanho >= 0 ? std::uint32_t(sup::hashBytes(a.bytes, size_t(a.tamanho))) : std::uint32_t(qHash(c));
    return a;
}

int CacheItens::procura(const ChavePedido &chave, const Achatada &a) const
{
    if (m_slots.empty())
        return -1;
    const size_t mascara = m_slots.size() - 1;
    // Linear probing ends because the table is at most half full, so an empty slot turns up. With
    // 64 slots the mask is 63, and hash 130 starts at slot 2.
    for (size_t i = a.hash & mascara;; i = (i + 1) & mascara) {
        const Slot &s = m_slots[i];
        if (s.entrada < 0)
            return -1;
        if (s.hash != a.hash)
            continue;
        const Quente &q = m_quentes[size_t(s.entrada)];
        if (q.tamanho == kChaveFora) {
            if (a.tamanho < 0 && m_entradas[size_t(s.entrada)].chave == chave)
                return s.entrada;
        } else if (int(q.tamanho) == a.tamanho && std::memcmp(q.chave, a.bytes, size_t(a.tamanho)) == 0) {
            return s.entrada;
        }
    }
}

int CacheItens::indexOf(const ChavePedido &chave) const
{
    return procura(chave, achata(chave));
}

void CacheItens::insereSlot(std::uint32_t hash, int entrada)
{
    const size_t mascara = m_slots.size() - 1;
    size_t i = hash & mascara;
    while (m_slots[i].entrada >= 0)
        i = (i + 1) & mascara;
    m_slots[i] = {hash, entrada};
}

int CacheItens::adiciona(const ChavePedido &chave, const Achatada &a)
{
    const int i = count();
    m_entradas.push_back({chave, sup::Variant()});
    Quente &q = m_quentes.emplace_back();
    if (a.tamanho >= 0) {
        q.tamanho = std::uint8_t(a.tamanho);
        std::memcpy(q.chave, a.bytes, size_t(a.tamanho));
    }
    // The new entry is already counted: the 33rd makes 66 > 64 and the table goes to 128 slots.
    // The rebuild places it too, hence no separate insertion.
    if (m_entradas.size() * 2 > m_slots.size()) {
        // Twice as large, every key placed again from its entry.
        m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), Slot());
        for (size_t e = 0; e < m_entradas.size(); ++e)
            insereSlot(e + 1 == m_entradas.size() ? a.hash : achata(m_entradas[e].chave).hash, int(e));
    } else {
        insereSlot(a.hash, i);
    }
    return i;
}

// Both copies must be written: itens() answers from m_quentes, entrada() shows m_entradas.
void CacheItens::guarda(int entrada, const sup::Variant &itens)
{
    m_entradas[size_t(entrada)].itens = itens;
    m_quentes[size_t(entrada)].itens = itens;
}

void CacheItens::clear()
{
    m_entradas.clear();
    m_quentes.clear();
    m_slots.clear();
    ++m_geracao;
}

sup::Variant CacheItens::itens(const ChavePedido &chave, const Busca &busca)
{
    const Achatada a = achata(chave);
    const int i = procura(chave, a);
    if (i >= 0 && m_quentes[static_cast<size_t>(i)].itens.isPacket())
        return m_quentes[static_cast<size_t>(i)].itens;
    if (i < 0)
        adiciona(chave, a);
    sup::Variant resultado = busca(chave);
    // Found again by key: the call waits in an event loop, and the cache may have been emptied
    // meanwhile; the answer then starts the new cache.
    int j = procura(chave, a);
    if (j < 0)
        j = adiciona(chave, a);
    guarda(j, resultado);
    return resultado;
}

} // namespace Cli_sup03600
