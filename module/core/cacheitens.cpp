#include "core/cacheitens.h"

namespace Cli_sup03600 {

int CacheItens::indexOf(const ChavePedido &chave) const
{
    for (size_t i = 0; i < m_entradas.size(); ++i) {
        if (m_entradas[i].chave == chave)
            return static_cast<int>(i);
    }
    return -1;
}

sup::Variant CacheItens::itens(const ChavePedido &chave, const Busca &busca)
{
    const int i = indexOf(chave);
    if (i >= 0 && m_entradas[static_cast<size_t>(i)].itens.isPacket())
        return m_entradas[static_cast<size_t>(i)].itens;
    if (i < 0)
        m_entradas.push_back({chave, sup::Variant()});
    sup::Variant resultado = busca(chave);
    // Found again by key: the call waits in an event loop, and the cache may have been emptied
    // meanwhile; the answer then starts the new cache.
    int j = indexOf(chave);
    if (j < 0) {
        m_entradas.push_back({chave, sup::Variant()});
        j = count() - 1;
    }
    m_entradas[static_cast<size_t>(j)].itens = resultado;
    return resultado;
}

} // namespace Cli_sup03600
