// The per-order item cache.
#include "core/cacheitens.h"

#include "core/packet.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Cli_sup03600;

namespace {

// The defaults let a test vary only the order number, or the order number and the requisition. The
// other three fields stay equal, so what tells two keys apart is visible in the call.
ChavePedido chave(const char *pedido, const char *requisicao = "R1")
{
    return {QStringLiteral("0001"), QString::fromLatin1(pedido), QStringLiteral("F1"), QStringLiteral("001"),
            QString::fromLatin1(requisicao)};
}

// A packet of one row and one column. The server below puts the key's order number in it, so a
// result shows which key it was fetched for.
sup::Variant pacote(const QString &produto)
{
    sup::DataPacket p;
    p.fields = {{QStringLiteral("CDPRODUTO"), sup::FieldType::String, 10}};
    p.rows = {{sup::Variant(produto)}};
    return sup::Variant(p);
}

// Stands in for the server: it keeps every key it was asked for, so the tests can tell a fetch
// from a cache hit by the length of the list.
struct Servidor
{
    QList<ChavePedido> chamadas;
    bool falha = false;
    CacheItens::Busca busca()
    {
        // The callback holds a pointer to this object, which must outlive it. The key is noted
        // before the failure is raised, so failed calls count as well.
        return [this](const ChavePedido &c) {
            chamadas.append(c);
            if (falha)
                throw std::runtime_error("falha do servidor");
            return pacote(c.nrPedColeta);
        };
    }
};

// Three requests, two fetches: going back to order 1 after order 2 must give the packet already
// held.
TEST(CacheItens, VaiVoltaChamaUmaVez)
{
    CacheItens cache;
    Servidor s;
    EXPECT_TRUE(cache.isNull());
    cache.itens(chave("1"), s.busca());
    cache.itens(chave("2"), s.busca());
    const sup::Variant v = cache.itens(chave("1"), s.busca());
    ASSERT_EQ(s.chamadas.size(), 2);
    EXPECT_EQ(s.chamadas[0], chave("1"));
    EXPECT_EQ(s.chamadas[1], chave("2"));
    EXPECT_EQ(v.toPacket().rows.at(0).at(0), sup::Variant("1"));
    EXPECT_EQ(cache.count(), 2);
}

// The last field alone separates two entries. The third request repeats the second key, so it adds
// neither a call nor an entry.
TEST(CacheItens, ChavesQueDiferemSoNaRequisicao)
{
    CacheItens cache;
    Servidor s;
    cache.itens(chave("1", "R1"), s.busca());
    cache.itens(chave("1", "R2"), s.busca());
    cache.itens(chave("1", "R2"), s.busca());
    EXPECT_EQ(s.chamadas.size(), 2);
    ASSERT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.indexOf(chave("1", "R1")), 0);
    EXPECT_EQ(cache.indexOf(chave("1", "R2")), 1);
}

// Emptying drops the packets too: the same key is fetched a second time afterwards.
TEST(CacheItens, EsvaziadoBuscaDeNovo)
{
    CacheItens cache;
    Servidor s;
    cache.itens(chave("1"), s.busca());
    cache.clear();
    EXPECT_TRUE(cache.isNull());
    cache.itens(chave("1"), s.busca());
    EXPECT_EQ(s.chamadas.size(), 2);
}

// The entry outlives the exception with its key and null items. Null items mean "not fetched yet",
// so the next request calls the server again and fills that same entry.
TEST(CacheItens, EntradaQueFalhouFicaComAChaveEBuscaOutraVez)
{
    CacheItens cache;
    Servidor s;
    s.falha = true;
    EXPECT_THROW(cache.itens(chave("1"), s.busca()), std::runtime_error);
    // Checked before the entry is read, since the lines below index it.
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.entrada(0).chave, chave("1"));
    EXPECT_TRUE(cache.entrada(0).itens.isNull());

    s.falha = false;
    const sup::Variant v = cache.itens(chave("1"), s.busca());
    EXPECT_TRUE(v.isPacket());
    EXPECT_EQ(cache.count(), 1); // the same entry, not a second one
    EXPECT_EQ(s.chamadas.size(), 2);
    // Now the packet is held, so the third request leaves the count at the failed call plus the
    // successful one.
    cache.itens(chave("1"), s.busca());
    EXPECT_EQ(s.chamadas.size(), 2);
}

// Only a packet counts as fetched. Another value, here a text, is handed to the caller as it came,
// but the next request asks again, still without adding a second entry.
TEST(CacheItens, ResultadoQueNaoEPacoteBuscaOutraVez)
{
    CacheItens cache;
    int chamadas = 0;
    const auto texto = [&](const ChavePedido &) {
        ++chamadas;
        return sup::Variant("erro");
    };
    EXPECT_EQ(cache.itens(chave("1"), texto), sup::Variant("erro"));
    cache.itens(chave("1"), texto);
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(cache.count(), 1);
}

// The callback empties the cache while the request for order 2 is still running. An index or
// reference taken before the call would be stale afterwards, so the result must be stored under
// its key anew.
TEST(CacheItens, EsvaziadoDuranteAChamada)
{
    CacheItens cache;
    Servidor s;
    cache.itens(chave("1"), s.busca());
    const sup::Variant v = cache.itens(chave("2"), [&](const ChavePedido &c) {
        cache.clear();
        return pacote(c.nrPedColeta);
    });
    EXPECT_TRUE(v.isPacket());
    // Order 1 went with the clearing; order 2 is the only entry left, at place 0.
    ASSERT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.entrada(0).chave, chave("2"));
}

// Each of the five fields tells orders apart, also when the texts joined would be the same.
TEST(CacheItens, CadaCampoDaChaveDistingue)
{
    // The base key's first two fields join to "000110", and so do "00011" and "0" in the last key
    // added below. A cache that compared joined texts without boundaries would take the two for
    // one.
    const ChavePedido base{QStringLiteral("0001"), QStringLiteral("10"), QStringLiteral("F1"),
                           QStringLiteral("001"), QStringLiteral("R1")};
    QList<ChavePedido> chaves{base};
    for (int campo = 0; campo < 5; ++campo) {
        ChavePedido c = base;
        // The pointers are taken from this round's copy, so each key differs from the base by a
        // "9" at the end of exactly one field.
        QString *campos[] = {&c.cdFilial, &c.nrPedColeta, &c.cdForneced, &c.cdRegiao, &c.nrPedidoCol};
        *campos[campo] += QLatin1Char('9');
        chaves << c;
    }
    // the same characters with the boundary between two fields moved
    chaves << ChavePedido{QStringLiteral("00011"), QStringLiteral("0"), QStringLiteral("F1"),
                          QStringLiteral("001"), QStringLiteral("R1")};
    // Seven different keys go in: the base, five with one field changed and one with the boundary
    // moved. Each must have its own entry and its own fetch.
    CacheItens cache;
    Servidor s;
    for (const ChavePedido &c : chaves)
        cache.itens(c, s.busca());
    ASSERT_EQ(cache.count(), chaves.size());
    for (int i = 0; i < chaves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cache.indexOf(chaves[i]), i);
        EXPECT_EQ(cache.entrada(i).chave, chaves[i]);
    }
    EXPECT_EQ(s.chamadas.size(), chaves.size());
}

// Many orders: each found at the place it was added, fetched once; after emptying, none is found.
TEST(CacheItens, MuitasEntradasNaOrdemEmQueEntraram)
{
    CacheItens cache;
    Servidor s;
    constexpr int n = 3000;
    for (int i = 0; i < n; ++i)
        cache.itens(chave(QByteArray::number(i).constData()), s.busca());
    // Read back from the last to the first, so a hit cannot depend on asking in the order of
    // insertion. The packet's number and the index are both checked, which would show an entry
    // found under a neighbour's key.
    for (int i = n - 1; i >= 0; --i) {
        const sup::Variant v = cache.itens(chave(QByteArray::number(i).constData()), s.busca());
        ASSERT_EQ(v.toPacket().rows.at(0).at(0), sup::Variant(QString::number(i)));
        ASSERT_EQ(cache.indexOf(chave(QByteArray::number(i).constData())), i);
    }
    // Still one call per order after 6000 requests.
    EXPECT_EQ(s.chamadas.size(), n);
    // The look-up by key must be emptied along with the entries; the first and the last key are
    // both tried.
    cache.clear();
    EXPECT_EQ(cache.indexOf(chave("0")), -1);
    EXPECT_EQ(cache.indexOf(chave("2999")), -1);
}

} // namespace

// Keys kept beside the table (too long, or with characters beyond Latin-1) are found as the
// short ones are, and never taken for one another or for a short key.
TEST(CacheItens, ChavesLongasOuForaDoLatin1)
{
    // The short key has 27 characters in all, and every one of them is within Latin-1.
    const ChavePedido curta{QStringLiteral("0001"), QStringLiteral("00000010"), QStringLiteral("1234"),
                            QStringLiteral("001"), QStringLiteral("00000003")};
    QList<ChavePedido> chaves{curta};
    ChavePedido longa = curta;
    // The "ó" is within Latin-1, so it is the length alone that makes this a long key.
    longa.cdForneced = QStringLiteral("fornecedor de código muito longo");
    chaves << longa;
    ChavePedido longa2 = longa;
    // Differs from the other long key only in its last character, so a key cut to a fixed length
    // would be confused with it.
    longa2.cdForneced += QLatin1Char('2');
    chaves << longa2;
    ChavePedido larga = curta;
    // The omega lies beyond Latin-1, so this key is kept aside although it is as short as the
    // first. Its pair below differs only in the last digit.
    larga.cdRegiao = QStringLiteral("Ω01");
    chaves << larga;
    ChavePedido larga2 = curta;
    larga2.cdRegiao = QStringLiteral("Ω02");
    chaves << larga2;
    ChavePedido quase = curta; // the bytes of the short key but one
    quase.nrPedidoCol = QStringLiteral("00000004");
    chaves << quase;
    CacheItens cache;
    Servidor s;
    // Six keys asked for twice make twelve requests but only six fetches.
    for (int volta = 0; volta < 2; ++volta)
        for (const ChavePedido &c : chaves)
            cache.itens(c, s.busca());
    EXPECT_EQ(s.chamadas.size(), chaves.size()); // the second round found every one
    ASSERT_EQ(cache.count(), chaves.size());
    for (int i = 0; i < chaves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cache.indexOf(chaves[i]), i);
    }
    // A wide key that was never added must not match the two that differ from it by one digit.
    ChavePedido ausente = larga;
    ausente.cdRegiao = QStringLiteral("Ω03");
    EXPECT_EQ(cache.indexOf(ausente), -1);
}
