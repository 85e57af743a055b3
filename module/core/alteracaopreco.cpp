/*
 * Carries one price through two datasets, the analysis tables and the quotation list, whose text
 * lines are found by key and kept sorted. aplicaAlteracaoPreco updates the datasets first, then
 * compares the new price with the one read before the write, and the outcome decides which figures
 * the line gets. Both ways of building a line end in gravaLinhaCotacao, which replaces or adds it.
 * The lookups move the cursors of the caller's datasets, and later steps read the row they stopped
 * on.
 */
#include "core/alteracaopreco.h"

#include <cmath>
#include <utility>

namespace Cli_sup03601 {

namespace {

// Values passed with these names must come in the same order: region, supplier, product.
const QString kCamposCelula = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO");
constexpr int kDecimaisPreco = 5;

QString texto(const sup::ClientDataSet &ds, const char *campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

// The row's own values, as the cube and the quotation list spell them.
QString chaveDaLinha(const sup::ClientDataSet &ds)
{
    return texto(ds, "COCREGIAO") + texto(ds, "COCFORNECED") + texto(ds, "COCPRODUTO");
}

// Holds a dataset's after-post handler for a scope.
class SemAposPost
{
public:
    // The handler is moved out and null left in its place; the destructor puts it back even when
    // the post throws.
    explicit SemAposPost(sup::ClientDataSet &ds) : m_ds(ds), m_handler(std::exchange(ds.afterPost, nullptr))
    {
    }
    ~SemAposPost() { m_ds.afterPost = std::move(m_handler); }
    SemAposPost(const SemAposPost &) = delete;
    SemAposPost &operator=(const SemAposPost &) = delete;

private:
    sup::ClientDataSet &m_ds;
    sup::ClientDataSet::Handler m_handler;
};

// The product code follows the name, up to the brand (codes are at most 10 long).
QString cdProdutoDe(const QString &cocProduto)
{
    QString nome, cdProduto, cdMarca, nmMarca;
    separaProduto(cocProduto, nome, cdProduto, cdMarca, nmMarca);
    return cdProduto.left(10);
}

} // namespace

// Both prices are scaled by 100000 and compared as whole numbers: 2.000001 and 2.000004 both give
// 200000 and are the same, while 2.000006 gives 200001 and differs.
bool mesmoPreco(double a, double b)
{
    const double escala = std::pow(10.0, kDecimaisPreco);
    return std::llround(a * escala) == std::llround(b * escala);
}

// A result of 0 can also be a stored price of zero, so it does not prove that the row is absent.
double precoDaCelula(sup::ClientDataSet &altAnalise, const QString &regiao, const QString &fornecedor,
                     const QString &produto)
{
    if (altAnalise.active() && altAnalise.locate(kCamposCelula, sup::VariantList{regiao, fornecedor, produto},
                                                 sup::LocateOption::CaseInsensitive))
        return altAnalise.fieldByName(QStringLiteral("CONTA")).asFloat();
    return 0;
}

int gravaLinhaCotacao(QStringList &cotacao, LinhaCotacao linha, const QString &cdProduto,
                      const BuscaArvore &arvore)
{
    int i = linhaDaChave(cotacao, linha.chave);
    if (i < 0)
        i = FindString(cotacao, linha.chave);
    if (i >= 0) {
        // Taken from the old line before the next statement overwrites it.
        linha.cdArvProd = arvoreDaLinha(cotacao.at(i));
        cotacao[i] = linhaCotacao(linha);
    } else {
        linha.quantidade = 0;
        // An empty function is allowed and leaves the tree code blank.
        linha.cdArvProd = arvore ? arvore(cdProduto) : QString();
        cotacao.append(linhaCotacao(linha));
        i = int(cotacao.size()) - 1;
    }
    // Sorting may move the line, so its index is found again by its text; among identical lines
    // the first is returned.
    const QString escrita = cotacao.at(i);
    OrdenaCotacao(cotacao);
    return int(cotacao.indexOf(escrita));
}

int gravaLinhaDoPost(QStringList &cotacao, const sup::ClientDataSet &altAnalise, const BuscaArvore &arvore)
{
    LinhaCotacao l;
    l.chave = chaveDaLinha(altAnalise);
    l.precoUnit = l.precoEcon = l.precoEconPI = altAnalise.fieldByName(QStringLiteral("CONTA")).asFloat();
    l.flag = QStringLiteral("S");
    return gravaLinhaCotacao(cotacao, l, cdProdutoDe(texto(altAnalise, "COCPRODUTO")), arvore);
}

bool aplicaAlteracaoPreco(const PrecosAnalise &p, const AlteracaoPreco &a, const BuscaArvore &arvore)
{
    const sup::VariantList celula{a.regiao, a.fornecedor, a.produto};
    const double preco = a.confirmado.preco;
    // Stays 0 when the cell has no row, so a confirmed price of 0 then counts as unchanged and no
    // line is written.
    double antes = 0;
    const bool temConta = p.altAnalise.locate(kCamposCelula, celula, sup::LocateOption::CaseInsensitive);
    if (temConta) {
        antes = p.altAnalise.fieldByName(QStringLiteral("CONTA")).asFloat();
        const SemAposPost linhaEscritaAbaixo(p.altAnalise);
        p.altAnalise.edit();
        p.altAnalise.fieldByName(QStringLiteral("CONTA")).setAsFloat(preco);
        p.altAnalise.post();
    }
    sup::ClientDataSet &s = p.stringList;
    if (s.locate(kCamposCelula, celula, sup::LocateOption::CaseInsensitive)) {
        s.edit();
        s.fieldByName(QStringLiteral("CONTA")).setAsFloat(preco);
        s.fieldByName(QStringLiteral("PRECOUNIT")).setAsFloat(preco);
        s.fieldByName(QStringLiteral("IDITEMPEDCOLALT")).setAsString(QStringLiteral("S"));
        s.fieldByName(QStringLiteral("DSJUSTITPEDCOL")).setAsString(a.confirmado.justificativa);
        s.post();
        // The keys come from the row found, since the search ignores letter case and the caller's
        // spelling may differ.
        p.tabelas.alteraPreco(texto(s, "COCREGIAO"), texto(s, "COCFORNECED"), texto(s, "COCPRODUTO"), preco);
    }
    if (mesmoPreco(preco, antes)) {
        // Written as any post of the row is; the cursor of cdsAltAnalise is still on it.
        if (temConta)
            gravaLinhaDoPost(p.cotacao, p.altAnalise, arvore);
        return false;
    }
    LinhaCotacao l;
    l.chave = temConta ? chaveDaLinha(p.altAnalise) : a.regiao + a.fornecedor + a.produto;
    l.precoUnit = preco;
    l.precoEcon = a.precoEcon;
    l.precoEconPI = a.precoEconPI;
    l.quantidade = a.quantidade;
    l.unidade = a.unidade;
    l.desconto = a.desconto;
    l.flag = QStringLiteral("S");
    gravaLinhaCotacao(p.cotacao, l, cdProdutoDe(temConta ? texto(p.altAnalise, "COCPRODUTO") : a.produto),
                      arvore);
    return true;
}

} // namespace Cli_sup03601
