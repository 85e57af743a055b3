#include "core/cacheitens.h"

namespace Cli_sup03600 {

int CacheItens::indexOf(const ChavePedido &chave) const
{
    return m_indice.value(chave, -1);
}

int CacheItens::adiciona(const ChavePedido &chave)
{
    const int i = count();
    m_entradas.push_back({chave, sup::Variant()});
    m_indice.insert(chave, i);
    return i;
}

sup::Variant CacheItens::itens(const ChavePedido &chave, const Busca &busca)
{
    const int i = indexOf(chave);
    if (i >= 0 && m_entradas[static_cast<size_t>(i)].itens.isPacket())
        return m_entradas[static_cast<size_t>(i)].itens;
    if (i < 0)
        adiciona(chave);
    sup::Variant resultado = busca(chave);
    // Found again by key: the call waits in an event loop, and the cache may have been emptied
    // meanwhile; the answer then starts the new cache.
    int j = indexOf(chave);
    if (j < 0)
        j = adiciona(chave);
    m_entradas[static_cast<size_t>(j)].itens = resultado;
    return resultado;
}

} // namespace Cli_sup03600
