#pragma once
// The supplier equalization's rules that need no window: the encoded dimension values, the
// IDCOTALTER rule, the quotation list and its three searches, the analysis datasets, and the
// analysis tables behind the grid's cells (texts, colours, labels and totals).
//
// The tables are keyed look-ups sized by the analysis. Every total is computed from the analysis
// rows, never from what a grid happened to paint: a price cell's quantity is the product's
// quantity in the cell's own region (QTDMAIOR); a product's quantity is the sum over its regions,
// each region once; the chosen-supplier total of a column is the sum of its current prices times
// their quantities, the grand total the same with the previous price where nothing was quoted,
// and the previous-price total the sum of each product's previous price times its quantity.
#include "core/error.h"
#include "core/sup036core_export.h"
#include "data/clientdataset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace Cli_sup03601 {

// Separators of the encoded values and the reserved pseudo-products.
inline const QString kSepNome = QStringLiteral("¤¤");
inline const QString kSepMarca = QStringLiteral("¥¥");
inline const QString kSepPreco = QStringLiteral("øø");
inline const QString kSepUnidade = QStringLiteral("¿¿");
inline const QString kSepDesconto = QStringLiteral("««");
inline const QString kSepArvore = QStringLiteral("££");
inline const QString kEscolhido = QStringLiteral("Escolhido do Fornecedor¤¤");
inline const QString kTotal = QStringLiteral("TOTAL¤¤");
inline const QString kTipoPreco = QStringLiteral("1PREÇO");
inline const QString kTipoVariacao = QStringLiteral("2% VAR.");

// Row count at which a load is refused (Muitos_Registros) unless the client sets another.
inline constexpr int kLimiteRegistrosPadrao = 1000;

// --- Encoded values -------------------------------------------------------------------------------

// The parts of the cell last selected in the grid.
struct ValoresCelula
{
    QString cdRegiao, nmRegiao, cdForneced, nmForneced;
    QString cdProduto, nmProduto, cdMarca, nmMarca, cdArvProd;
};

// An encoded value rebuilt from the parts: "R" region, "F" supplier, "P" product and brand;
// any other kind gives "". With aspas every apostrophe is doubled.
SUP036CORE_EXPORT QString RetornaVlr(const ValoresCelula &v, const QString &tipo, bool aspas);

// Splits a region or supplier label into code and name (at the first "¤¤").
SUP036CORE_EXPORT void separaCodNome(const QString &cod, QString &codigo, QString &nome);
// Splits a product label: name, product code, brand code, brand name.
SUP036CORE_EXPORT void separaProduto(const QString &cod, QString &nome, QString &cdProduto, QString &cdMarca,
                                     QString &nmMarca);
SUP036CORE_EXPORT bool ehPseudoProduto(const QString &cocProduto);
// The analysis grid's order of its product rows: every real product in pt-BR collation (accented
// letters beside their plain ones, whatever locale the machine runs), then "Escolhido do
// Fornecedor¤¤", then "TOTAL¤¤". Negative, 0 or positive, as for the cube's dimension order.
SUP036CORE_EXPORT int ordemProdutos(const QString &a, const QString &b);

// IDCOTALTER: "S" when the compared price (by IDTIPOAPUR) is not above MENORPRECO, "N" when it
// is; empty for an unknown basis.
SUP036CORE_EXPORT QString idCotAlter(const QString &idTipoApur, double precoUnit, double precoEcon,
                                     double precoEconPI, double menorPreco);

// --- Datasets -------------------------------------------------------------------------------------

// cdsStringList: every field of the analysis row and the calculated IDCOTALTER, index "Indice1".
SUP036CORE_EXPORT void defineCdsStringList(sup::ClientDataSet &ds);
// cdsAuxiliar: the same without CONTA, PRECANTERIOR, ANTERIORDIME and QTDMAIOR.
SUP036CORE_EXPORT void defineCdsAuxiliar(sup::ClientDataSet &ds);
// cdsAltAnalise: the cube's source.
SUP036CORE_EXPORT void defineCdsAltAnalise(sup::ClientDataSet &ds);
// Loads the analysis packet into cdsAltAnalise: a single record is doubled and the doubled one
// belongs to the merged base; index "IndCube" added when missing and made current.
SUP036CORE_EXPORT void carregaAltAnalise(sup::ClientDataSet &ds, const sup::DataPacket &pacote);

// --- Quotation list -------------------------------------------------------------------------------

// One line per record of the dataset (cdsAuxiliar) in its index order.
SUP036CORE_EXPORT QStringList montaCotacao(const sup::ClientDataSet &ds);

// One line: key + "øø" + unit, economic and economic PI prices ("#,##0.00000", "øø" between) +
// "øø" + quantity ("#,##0.000") + "¿¿" + unit + "««" + discount ("#0.00 %") + "««" + flag + "££"
// + product tree code.
struct LinhaCotacao
{
    QString chave;
    double precoUnit = 0, precoEcon = 0, precoEconPI = 0, quantidade = 0;
    QString unidade;
    double desconto = 0;
    QString flag, cdArvProd;
};
SUP036CORE_EXPORT QString linhaCotacao(const LinhaCotacao &l);
// The product tree code of a line: its text after the first "££" ("" when it has none).
SUP036CORE_EXPORT QString arvoreDaLinha(const QString &linha);
// The first line whose key (its text before the first "øø") is chave, letter case aside; -1.
SUP036CORE_EXPORT int linhaDaChave(const QStringList &lista, const QString &chave);

// The first line, from 0, that holds the text anywhere; -1 when none.
SUP036CORE_EXPORT int FindString(const QStringList &lista, const QString &texto);
// The quotation list's one order, for its sort and its halving alike: code points with letter
// case folded, whatever the machine's locale. The halving compares line prefixes, which needs an
// order in which a prefix sorts as its whole text does; a locale's collation is not one (it
// weighs accents after letters and may skip punctuation), and the list is never shown.
SUP036CORE_EXPORT int comparaCotacao(QStringView a, QStringView b);
SUP036CORE_EXPORT void OrdenaCotacao(QStringList &lista);
// Halving on line prefixes compared by comparaCotacao; the first equal line the halving meets.
SUP036CORE_EXPORT int PesqBinaria(const QStringList &lista, const QString &chave);

struct ValoresCotacao
{
    QString precoUnit, precoEcon, precoEconPI, quantidade, unidade, desconto, flag, cdArvProd;
};
// PesqBinaria, then the found line's values after its key (each cut to 25 characters).
SUP036CORE_EXPORT int LocateCotacao(const QStringList &lista, const QString &chave, ValoresCotacao &valores);

// --- Analysis tables ------------------------------------------------------------------------------

enum class CorCelula { Normal, Cinza, Vermelho, Amarelo, Verde };

// What a data cell shows, and the buffers its detail panel reads.
struct Celula
{
    QString texto;
    CorCelula cor = CorCelula::Normal;
    bool achou = false; // a row of the analysis has the cell's four values
    QString precoUnit, precoEcon, precoEconPI, quantidade, unidade, desconto, cdArvProd;
};

// The analysis load refused past the limit; the rows before it stay.
class SUP036CORE_EXPORT MuitosRegistros : public sup::Error
{
public:
    MuitosRegistros() : sup::Error(sup::ErrorKind::Rule, "Muitos_Registros") {}
};

class SUP036CORE_EXPORT TabelasAnalise
{
public:
    // Reads the analysis rows of the dataset (cdsStringList) in its view order, at most limite of
    // them; raises MuitosRegistros, with those rows kept, when the dataset has limite or more.
    void carrega(const sup::ClientDataSet &ds, int limite = kLimiteRegistrosPadrao);
    void limpa(); // LimpaGlobal
    int linhas() const { return int(m_linhas.size()); }

    // A data cell by its dimension values (region, supplier, product, type).
    Celula celula(const QString &regiao, const QString &fornecedor, const QString &produto,
                  const QString &tipo) const;

    // Label texts.
    static QString rotuloColuna(const QString &valor);
    QString rotuloProduto(const QString &produto) const;
    // The previous-price label of a product row (" - " for the chosen-supplier row, the total of
    // previous prices for "TOTAL¤¤") and its colour.
    QString rotuloPrecoAnterior(const QString &produto, CorCelula *cor = nullptr) const;

    // Figures.
    // By the product's encoded value (its grid row), letter case ignored.
    double quantidadeProduto(const QString &produto) const;
    double quantidadeRegiao(const QString &regiao, const QString &produto) const;
    double precoAnterior(const QString &produto) const;
    double totalEscolhido(const QString &regiao, const QString &fornecedor) const;
    double totalGeral(const QString &regiao, const QString &fornecedor) const;
    double totalPrecoAnterior() const { return m_totalPrecAnt; }
    // The suppliers (encoded values) of the region's columns, in the order they were read.
    QStringList fornecedoresDaRegiao(const QString &regiao) const;
    // The unit price of a cell's price row (after the buyer's changes); 0 when there is none.
    double precoUnitario(const QString &regiao, const QString &fornecedor, const QString &produto) const;

    // After a price change of a row (CONTA), the totals follow.
    void alteraConta(const QString &regiao, const QString &fornecedor, const QString &produto, double conta);
    // A price the buyer set for a cell: the cell's rows (price and variation) take it as their
    // price and current price, the price row is marked changed (red), and the totals follow.
    // False when the analysis has no such cell.
    bool alteraPreco(const QString &regiao, const QString &fornecedor, const QString &produto, double preco);

private:
    struct Linha
    {
        QString cocRegiao, cocForneced, cocProduto, tipo;
        double precoUnit = 0, precoEcon = 0, precoEconPI = 0, conta = 0, precAnterior = 0, qtdMaior = 0;
        double vrPerDesItm = 0;
        QString un, cdArvProd, cdRegiao, cdProduto, cdMarca, idCotAlter, idItemAlt;
    };
    static QString chave(const QString &a, const QString &b = QString(), const QString &c = QString(),
                         const QString &d = QString());
    const Linha *linha(const QString &regiao, const QString &fornecedor, const QString &produto,
                       const QString &tipo) const;
    void somaTotais();

    std::vector<Linha> m_linhas;
    QHash<QString, int> m_porCelula;                    // region+supplier+product+type -> row
    QHash<QString, int> m_primeiraProduto;              // product -> first row
    QHash<QString, double> m_qtdRegiao;                 // region+product -> QTDMAIOR
    QHash<QString, double> m_qtdProduto;                // product -> sum over its regions
    QHash<QString, double> m_precAnterior;              // product -> previous price
    QHash<QString, QStringList> m_produtosRegiao;       // region -> its real products (first spelling)
    QHash<QString, double> m_escolhido;                 // region+supplier -> chosen total
    QHash<QString, double> m_geral;                     // region+supplier -> grand total
    std::vector<std::pair<QString, QString>> m_colunas; // region, supplier of every column
    double m_totalPrecAnt = 0;
};

} // namespace Cli_sup03601
