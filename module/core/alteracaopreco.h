#pragma once
// A buyer's confirmed price change of one analysis cell, applied once to every place the
// equalization keeps the cell's price, with no window: the cube's source (cdsAltAnalise), the
// analysis rows (cdsStringList), the tables behind the grid's cells and the quotation list.
//
// The unit-price dialog only returns what the buyer confirmed (PrecoConfirmado); the screen
// gathers the cell and its detail panel's figures and calls aplicaAlteracaoPreco, which writes
// each place once, the cell's quotation line included.
#include "core/equalizacao.h"
#include "core/sup036core_export.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace Cli_sup03601 {

// What the buyer confirmed in the unit-price dialog.
struct PrecoConfirmado
{
    double preco = 0;
    QString justificativa;
};

// Where the equalization keeps a cell's price, each for a reader of its own.
struct PrecosAnalise
{
    sup::ClientDataSet &altAnalise; // the cube's source; its change count gates confirm and cancel
    sup::ClientDataSet &stringList; // its delta is what the confirmation sends the server
    TabelasAnalise &tabelas;        // what every painted cell reads
    QStringList &cotacao;           // the quotation list the searches read and cancel restores
};

// A confirmed change of a cell: the cell's encoded region, supplier and product (RetornaVlr "R",
// "F", "P"), the price and its reason, and the cell's figures as its detail panel shows them,
// which its quotation line carries beside the new price.
struct AlteracaoPreco
{
    QString regiao, fornecedor, produto;
    PrecoConfirmado confirmado;
    double precoEcon = 0, precoEconPI = 0, quantidade = 0, desconto = 0;
    QString unidade;
};

// The product tree code of a product code (the screen's BuscaCdArvProd).
using BuscaArvore = std::function<QString(const QString &cdProduto)>;

// Prices are the same when they show the same with the price's 5 decimals.
SUP036CORE_EXPORT bool mesmoPreco(double a, double b);

// The current price (CONTA) of the cell's first row in cdsAltAnalise, letter case aside; 0 when
// the dataset is closed or has no such row. Moves the dataset's cursor to the row.
SUP036CORE_EXPORT double precoDaCelula(sup::ClientDataSet &altAnalise, const QString &regiao,
                                       const QString &fornecedor, const QString &produto);

// Writes a changed row's line into the quotation list once, and sorts the list. The line
// replaces the row's own line: the one under the same key (an earlier change of the row), else
// the first that holds the key (the row's price line as loaded, which sorts before its
// variation line), keeping that line's product tree code. With no such line it is added, with no
// quantity and the tree code that arvore gives for cdProduto. Returns the line's index in the
// sorted list.
SUP036CORE_EXPORT int gravaLinhaCotacao(QStringList &cotacao, LinhaCotacao linha, const QString &cdProduto,
                                        const BuscaArvore &arvore);
// The line of cdsAltAnalise's current row after a post (its after-post handler): under the row's
// region, supplier and product, its CONTA as unit and both economic prices, no quantity, unit or
// discount, flagged "S"; written by gravaLinhaCotacao.
SUP036CORE_EXPORT int gravaLinhaDoPost(QStringList &cotacao, const sup::ClientDataSet &altAnalise,
                                       const BuscaArvore &arvore);

// Applies a confirmed change to every place once: cdsAltAnalise's row takes the price as CONTA; the "1PREÇO"
// row of cdsStringList takes it as CONTA and PRECOUNIT, with IDITEMPEDCOLALT "S" and the justification (its
// delta is what the confirmation sends); the tables take it (the cell turns red, the totals follow); the
// quotation list gets the cell's line once: with the detail panel's figures when the price differs from the
// row's CONTA before (gravaLinhaCotacao), as a post's line when it is the same (gravaLinhaDoPost).
// cdsAltAnalise's after-post handler is held while its row is posted, since this writes the line itself. True
// when the price differs. The cube over cdsAltAnalise is the caller's to detach.
SUP036CORE_EXPORT bool aplicaAlteracaoPreco(const PrecosAnalise &p, const AlteracaoPreco &a,
                                            const BuscaArvore &arvore);

} // namespace Cli_sup03601
