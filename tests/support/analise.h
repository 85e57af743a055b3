/*
 * Turns a short list of offers into the data packet of an analysis. Each offer gives two rows that
 * differ only in their type, and the lowest price on them is worked out from the same list. Every
 * region and supplier pair met on the way then gets its zero-valued pseudo-product rows. The field
 * definitions are taken from Cli_sup03601, so the packet follows the client's own dataset layout.
 * A test can pass its own list, while previous prices and quantities still come from the fixed
 * helpers here.
 */
#pragma once
// A hand-made analysis, laid out as the server sends it: 2 regions x 3 suppliers x 3 products,
// each with a "1PREÇO" and a "2% VAR." row, and the two pseudo-products per region and supplier.
// Supplier 20 quotes FEIJAO 0 in region 001; supplier 30 does not offer UVA in region 002; UVA
// sorts after "TOTAL" by code point (the grid lays it before the totals); supplier 10's ARROZ in
// region 002 is a changed price.
#include "core/equalizacao.h"
#include "support/pacotes.h"

namespace analise {

using sup::Variant;
using sup::VariantList;

inline const QString R1 = QStringLiteral("001¤¤NORTE"), R2 = QStringLiteral("002¤¤SUL");
inline const QString F1 = QStringLiteral("10¤¤ALFA"), F2 = QStringLiteral("20¤¤BETA"),
                     F3 = QStringLiteral("30¤¤GAMA");
inline const QString PA = QStringLiteral("ARROZ¤¤P1¥¥M1¤¤TIO"), PF = QStringLiteral("FEIJAO¤¤P2¥¥M2¤¤KI"),
                     PU = QStringLiteral("UVA¤¤P3¥¥M3¤¤VIN");

// One supplier's price for a product in a region. A price of 0 is still an offer and gets its
// rows, whereas a product that is not offered is simply left out of the list.
struct Oferta
{
    QString regiao, fornecedor, produto;
    double preco;
    bool alterado = false;
};

// 17 offers, one short of the full 18. With them pacote builds 34 offer rows and, for 6 region and
// supplier pairs, 24 pseudo-product rows: 58 in all.
inline const QList<Oferta> &ofertas()
{
    static const QList<Oferta> o = {
        {R1, F1, PA, 11}, {R1, F1, PF, 4},   {R1, F1, PU, 9},   {R1, F2, PA, 10.5}, {R1, F2, PF, 0},
        {R1, F2, PU, 8},  {R1, F3, PA, 12},  {R1, F3, PF, 5},   {R1, F3, PU, 7},    {R2, F1, PA, 9, true},
        {R2, F1, PF, 6},  {R2, F1, PU, 8.5}, {R2, F2, PA, 9.5}, {R2, F2, PF, 5.5},  {R2, F2, PU, 7.5},
        {R2, F3, PA, 10}, {R2, F3, PF, 5},
    };
    return o;
}

// Depends on the product alone; anything other than PA and PF gets 8.
inline double anterior(const QString &p)
{
    return p == PA ? 10 : p == PF ? 5 : 8;
}
inline double qtdMaior(const QString &r, const QString &p)
{
    if (r == R1)
        return p == PA ? 100 : p == PF ? 50 : 20;
    return p == PA ? 200 : p == PF ? 30 : 10;
}
// Keeps what stands before the first separator: "001¤¤NORTE" gives "001". Text without a separator
// comes back whole, because left() with -1 returns the entire string.
inline QString codigo(const QString &cod)
{
    return cod.left(cod.indexOf(QStringLiteral("¤¤")));
}

inline sup::DataPacket pacote(const QList<Oferta> &lista = ofertas())
{
    sup::ClientDataSet ds;
    Cli_sup03601::defineCdsStringList(ds);
    // The values of each row appended below follow this order, so a column added or moved here
    // must be changed in both append calls too.
    const QStringList colunas = {
        "COCREGIAO",      "COCFORNECED", "COCPRODUTO",   "PRECOUNIT",    "PRECOECON",
        "PRECOECONPI",    "MENORPRECO",  "QTDE",         "UN",           "CONTA",
        "VRPERDESITM",    "CDARVPROD",   "CDREGITMAP",   "CDFORNITMAP",  "CDPRODITMAP",
        "CDMARCITMAP",    "CDFILIAL",    "NRPEDCOLETA",  "IDTIPOAPUR",   "IDITEMPEDCOLALT",
        "DSJUSTITPEDCOL", "TIPO",        "PRECANTERIOR", "ANTERIORDIME", "QTDMAIOR"};
    QList<VariantList> linhas;
    // Lowest price above zero for a product in a region, or 0 when there is none. FEIJAO in region
    // 001 has 4, 0 and 5, and the result is 4 because the zero is skipped.
    const auto menor = [&](const QString &r, const QString &p) {
        double m = 0;
        for (const Oferta &o : lista) {
            if (o.regiao == r && o.produto == p && o.preco > 0 && (m == 0 || o.preco < m))
                m = o.preco;
        }
        return m;
    };
    // Pairs in order of first appearance, each kept once so that its pseudo-product rows are not
    // repeated.
    QList<QPair<QString, QString>> colunasVistas;
    for (const Oferta &o : lista) {
        if (!colunasVistas.contains(qMakePair(o.regiao, o.fornecedor)))
            colunasVistas.append(qMakePair(o.regiao, o.fornecedor));
        QString nome, cdProd, cdMarca, nmMarca;
        Cli_sup03601::separaProduto(o.produto, nome, cdProd, cdMarca, nmMarca);
        // The variation row carries the same figures as the price row, CONTA included; only TIPO
        // tells them apart.
        for (const QString &tipo : {Cli_sup03601::kTipoPreco, Cli_sup03601::kTipoVariacao})
            linhas.append({o.regiao,
                           o.fornecedor,
                           o.produto,
                           o.preco,
                           o.preco * 0.9,
                           o.preco * 0.8,
                           menor(o.regiao, o.produto),
                           qtdMaior(o.regiao, o.produto),
                           "KG",
                           o.preco,
                           2.5,
                           "01.001." + cdProd,
                           codigo(o.regiao),
                           codigo(o.fornecedor),
                           cdProd,
                           cdMarca,
                           "0001",
                           "77",
                           "",
                           o.alterado ? "S" : "N",
                           "",
                           tipo,
                           anterior(o.produto),
                           "A",
                           qtdMaior(o.regiao, o.produto)});
    }
    // These rows hold no product codes or amounts, but keep the region and supplier codes.
    for (const auto &[r, f] : colunasVistas) {
        for (const QString &p : {Cli_sup03601::kEscolhido, Cli_sup03601::kTotal})
            for (const QString &tipo : {Cli_sup03601::kTipoPreco, Cli_sup03601::kTipoVariacao})
                linhas.append({r,         f,  p,  0.0, 0.0, 0.0, 0.0, 0.0, "",   0.0, 0.0, "", codigo(r),
                               codigo(f), "", "", "",  "",  "",  "N", "",  tipo, 0.0, "A", 0.0});
    }
    return testes::pacote(ds.fieldDefs(), colunas, linhas);
}

} // namespace analise
