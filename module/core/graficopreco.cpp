/*
 * Turns supplier quotations into chart data and reads from the server what that needs. A request
 * goes through CacheCotacoes, which asks leHistoricoPreco for the suppliers it does not hold yet;
 * cotacoesPorFornecedor splits the packet that comes back. montaGraficoPreco then works on plain
 * values, without the network, and gives the series and the axis ranges. Codes are trimmed before
 * they are compared or used as hash keys, so a padded code in a packet still meets its unpadded
 * form.
 */
#include "core/graficopreco.h"

#include "core/packet.h"
#include "net/checkresult.h"
#include "net/netconnection.h"
#include "wire/catalog.h"

#include <algorithm>

namespace Cli_sup03601 {

namespace {

// Looks a field up by name once, then reads it row by row. It keeps a reference to the packet and
// em returns pointers into its rows, so the packet must outlive both.
struct Coluna
{
    const sup::DataPacket &p;
    int i;
    Coluna(const sup::DataPacket &pacote, const char *nome)
        : p(pacote), i(pacote.fieldIndex(QString::fromLatin1(nome)))
    {
    }
    // A negative field index, a row too short for it and a null value all give nullptr, so callers
    // need one test; linha itself must be a valid row.
    const sup::Variant *em(int linha) const
    {
        if (i < 0 || i >= p.rows.at(linha).size())
            return nullptr;
        const sup::Variant &v = p.rows.at(linha).at(i);
        return v.isNull() ? nullptr : &v;
    }
};

} // namespace

GraficoPreco montaGraficoPreco(const QList<CotacoesFornecedor> &fornecedores, sup::DateTime hoje,
                               std::optional<double> precoObjetivo)
{
    GraficoPreco g;
    if (precoObjetivo && *precoObjetivo > 0)
        g.precoObjetivo = precoObjetivo;
    for (const CotacoesFornecedor &f : fornecedores) {
        SeriePreco s{f.nome, {}};
        for (const PontoPreco &c : f.cotacoes)
            if (c.preco > 0)
                s.pontos.append(c);
        std::stable_sort(s.pontos.begin(), s.pontos.end(),
                         [](const PontoPreco &a, const PontoPreco &b) { return a.data < b.data; });
        // Appended after the sort, so the current price ends the line even when a quotation has
        // the same date.
        if (f.precoAtual > 0)
            s.pontos.append({hoje, f.precoAtual});
        if (!s.pontos.isEmpty())
            g.series.append(s);
    }

    bool primeiro = true;
    const auto inclui = [&](sup::DateTime d, double v) {
        if (primeiro) {
            g.dataMin = g.dataMax = d;
            g.precoMin = g.precoMax = v;
            primeiro = false;
            return;
        }
        g.dataMin = std::min(g.dataMin, d);
        g.dataMax = std::max(g.dataMax, d);
        g.precoMin = std::min(g.precoMin, v);
        g.precoMax = std::max(g.precoMax, v);
    };
    for (const SeriePreco &s : g.series)
        for (const PontoPreco &p : s.pontos)
            inclui(p.data, p.preco);
    // The target has no date of its own: passing dataMin stretches the price range and leaves the
    // dates alone. Without points, hoje seeds both ends.
    if (g.precoObjetivo)
        inclui(primeiro ? hoje : g.dataMin, *g.precoObjetivo);
    if (primeiro)
        return g;
    // A margin around the prices, so that no line runs along the frame.
    const double margem =
        g.precoMax > g.precoMin ? (g.precoMax - g.precoMin) * 0.1 : std::max(g.precoMax * 0.1, 1.0);
    // Prices 10 to 20 give a margin of 1 and an axis from 9 to 21. A lone price of 0.4 gets the
    // minimum margin of 1, and the lower end stops at 0 instead of -0.6.
    g.precoMin = std::max(0.0, g.precoMin - margem);
    g.precoMax += margem;
    if (!(g.dataMin < g.dataMax)) {
        g.dataMin = g.dataMin.addDays(-1);
        g.dataMax = g.dataMax.addDays(1);
    }
    return g;
}

std::optional<double> precoObjetivoDosItens(const Cli_sup03600::CacheItens &cache, const QString &cdRegiao,
                                            const QString &cdProduto)
{
    const QString regiao = cdRegiao.trimmed(), produto = cdProduto.trimmed();
    for (int e = 0; e < cache.count(); ++e) {
        const Cli_sup03600::CacheItens::Entrada &entrada = cache.entrada(e);
        if (entrada.chave.cdRegiao.trimmed() != regiao || !entrada.itens.isPacket())
            continue;
        const sup::DataPacket &p = entrada.itens.toPacket();
        const Coluna prod(p, "CDPRODUTO"), objetivo(p, "VRPRECOOBJETIVO");
        for (int r = 0; r < p.rowCount(); ++r) {
            const sup::Variant *vp = prod.em(r), *vo = objetivo.em(r);
            // The first match in cache order wins when several orders hold a target for the
            // product.
            if (vp && vo && vp->toString().trimmed() == produto && vo->toDouble() > 0)
                return vo->toDouble();
        }
    }
    return std::nullopt;
}

CotacoesPorFornecedor cotacoesPorFornecedor(const sup::Variant &pacote)
{
    CotacoesPorFornecedor r;
    if (!pacote.isPacket())
        return r;
    const sup::DataPacket &p = pacote.toPacket();
    const Coluna forn(p, "CDFORNECED"), inicio(p, "DTINIVALCOLE"), preco(p, "VRCOLEPRECO");
    for (int l = 0; l < p.rowCount(); ++l) {
        const sup::Variant *vf = forn.em(l), *vd = inicio.em(l), *vp = preco.em(l);
        // The entry is created by the supplier's first usable row, so a supplier without one is
        // absent from this result.
        if (vf && vd && vp && vp->toDouble() > 0)
            r[vf->toString().trimmed()].append({vd->toDateTime(), vp->toDouble()});
    }
    return r;
}

CotacoesPorFornecedor leHistoricoPreco(sup::TNetConnection &net, const QString &cdRegiao,
                                       const QStringList &fornecedores, const QString &cdProduto,
                                       const QString &cdMarca)
{
    // The list as the screens send lists: each code after a "_", quoted when it holds one.
    QString lista;
    for (const QString &f : fornecedores) {
        const QString cd = f.trimmed();
        // Codes 12 and A_1 become _12_'A_1'; a quote is doubled, so O'B becomes _'O''B'.
        lista +=
            cd.contains(QLatin1Char('_')) || cd.contains(QLatin1Char('\''))
                ? QStringLiteral("_'%1'").arg(QString(cd).replace(QLatin1Char('\''), QStringLiteral("''")))
                : QLatin1Char('_') + cd;
    }
    const sup::Variant r = sup::CheckResultServ(
        net.call(QStringLiteral("GetHistoricoPreco"),
                 sup::callArgs(u"GetHistoricoPreco", {cdRegiao, lista, cdProduto, cdMarca})),
        true, 0);
    if (!r.isPacket())
        throw sup::ServerError(QStringLiteral("resposta"),
                               QStringLiteral("Resposta inesperada do servidor para GetHistoricoPreco."));
    CotacoesPorFornecedor c = cotacoesPorFornecedor(r);
    // The empty lists tell CacheCotacoes that a supplier was asked for and had nothing; without
    // them it would be asked for again each time.
    for (const QString &f : fornecedores)
        if (!c.contains(f.trimmed()))
            c.insert(f.trimmed(), {});
    return c;
}

CotacoesPorFornecedor CacheCotacoes::cotacoes(sup::TNetConnection &net, const QString &cdRegiao,
                                              const QString &cdProduto, const QString &cdMarca,
                                              const QStringList &fornecedores)
{
    // The separator keeps region 1 with product 23 apart from region 12 with product 3.
    const QString chave =
        cdRegiao.trimmed() + QChar(0x1f) + cdProduto.trimmed() + QChar(0x1f) + cdMarca.trimmed();
    QStringList faltam;
    {
        const CotacoesPorFornecedor lidas = m_lidas.value(chave);
        for (const QString &f : fornecedores)
            if (!lidas.contains(f.trimmed()) && !faltam.contains(f.trimmed()))
                faltam.append(f.trimmed());
    }
    CotacoesPorFornecedor &lidas = m_lidas[chave];
    // The insert runs after the call has returned, so an exception marks no supplier as read and
    // the next request asks again.
    if (!faltam.isEmpty())
        lidas.insert(leHistoricoPreco(net, cdRegiao, faltam, cdProduto, cdMarca));
    CotacoesPorFornecedor r;
    for (const QString &f : fornecedores)
        r.insert(f.trimmed(), lidas.value(f.trimmed()));
    return r;
}

sup::VariantList leHistorico(sup::TNetConnection &net, const QString &cdRegiao, const QString &cdForneced,
                             const QString &cdProduto)
{
    const sup::Variant r =
        sup::CheckResultServ(net.call(QStringLiteral("GetHistorico"),
                                      sup::callArgs(u"GetHistorico", {cdRegiao, cdForneced, cdProduto})),
                             true, 0);
    // Past this check callers may index [0] and [1]; whether these are packets is not tested.
    if (!r.isArray() || r.toArray().size() < 2)
        throw sup::ServerError(QStringLiteral("resposta"),
                               QStringLiteral("Resposta inesperada do servidor para GetHistorico."));
    return r.toArray();
}

} // namespace Cli_sup03601
