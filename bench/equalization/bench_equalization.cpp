// The equalization's analysis of 999 and of 50 000 rows: load (the datasets, the cube over
// cdsAltAnalise and the analysis tables) and one paint of every data cell and label, as the grid
// asks for them. "Tabelas" is the screen's keyed tables sized by the analysis; "Antigo" is the
// former algorithm written out here as it was (tables fixed at 2001 x 2001, cleared on every
// load, and linear searches per cell), so both run on the same data in the same process.
//
// Before timing, both paints are compared: every data cell's text and colour outside the two
// total rows must be the same (the totals and the product-label quantities are where the former
// algorithm was wrong, so they are left out of the comparison).
#include "core/equalizacao.h"
#include "core/format.h"
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "data/clientdataset.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

using namespace Cli_sup03601;
using sup::ClientDataSet;
using sup::Variant;

namespace {

// --- The analysis ---------------------------------------------------------------------------------

struct Forma
{
    int regioes, fornecedores, produtos;
};

// The limit of 1000 separates the two registered sizes: 999 gets 3 x 8 x 24 and 50000 gets 5 x 40
// x 170 combinations, before the gaps are taken out.
Forma formaPara(int linhas)
{
    return linhas < 1000 ? Forma{3, 8, 24} : Forma{5, 40, 170};
}

// At most `alvo` rows as the server sends them: a "1PREÇO" and a "2% VAR." row per offer (one
// supplier in four leaves each product out, one offer in 17 is quoted 0, one in 23 has a changed
// price), then the two pseudo-products per region and supplier.
sup::DataPacket analise(int alvo)
{
    const Forma f = formaPara(alvo);
    ClientDataSet def;
    defineCdsStringList(def);
    sup::DataPacket p;
    p.fields = def.fieldDefs();
    const auto idx = [&](const char *n) { return p.fieldIndex(QString::fromLatin1(n)); };
    const int cols = f.regioes * f.fornecedores;
    // Holds back four rows per region and supplier pair (two pseudo-products in two types) and
    // halves the rest, as an offer takes two rows. For 999: (999 - 96) / 2 = 451, more than the
    // 432 offers that exist, so 960 rows result. For 50000: (50000 - 800) / 2 = 24600, which cuts
    // the 25500 possible offers and gives exactly 50000 rows.
    const int ofertasMax = (alvo - 4 * cols) / 2;
    struct Oferta
    {
        int r, f, i;
        double preco;
    };
    std::vector<Oferta> ofertas;
    for (int r = 0; r < f.regioes; ++r)
        for (int fo = 0; fo < f.fornecedores; ++fo)
            for (int i = 0; i < f.produtos && int(ofertas.size()) < ofertasMax; ++i) {
                // The gap moves with the supplier: supplier 0 lacks products 3, 7, 11 and supplier
                // 1 lacks 2, 6, 10. A product therefore still has offers from other suppliers,
                // while its row in the cube has holes.
                if ((fo + i) % 4 == 3)
                    continue;
                // The running offer number decides the zero quotes: offers 5, 22, 39 and so on
                // cost 0. The others lie between 5.0 and 14.6, since the remainder of 97 adds at
                // most 9.6.
                const int n = int(ofertas.size());
                ofertas.push_back(
                    {r, fo, i, n % 17 == 5 ? 0.0 : 5.0 + double((r * 7 + fo * 13 + i * 3) % 97) / 10.0});
            }
    const auto regiao = [](int r) { return QStringLiteral("%1¤¤REGIAO %1").arg(r + 1, 3, 10, QChar('0')); };
    const auto forn = [](int fo) {
        return QStringLiteral("%1¤¤FORNECEDOR %1 LTDA").arg(fo + 1, 6, 10, QChar('0'));
    };
    // Both "%1" places take the product number and "%2" takes the brand, which cycles from 1 to 5.
    // Product 0 becomes "PRODUTO 000001¤¤000001¥¥1¤¤MARCA 1". The codes in CDPRODITMAP and
    // CDMARCITMAP below must match these parts.
    const auto prod = [](int i) {
        return QStringLiteral("PRODUTO %1¤¤%1¥¥%2¤¤MARCA %2").arg(i + 1, 6, 10, QChar('0')).arg(i % 5 + 1);
    };
    QHash<QPair<int, int>, double> menor;
    for (const Oferta &o : ofertas) {
        // A missing entry is created as 0, which here means "no price yet". Zero quotes are passed
        // over, so a product quoted only at 0 in a region keeps 0 as its lowest price.
        double &m = menor[qMakePair(o.r, o.i)];
        if (o.preco > 0 && (m == 0 || o.preco < m))
            m = o.preco;
    }
    // Gives a row with one unset value per field. The positions from idx are used without a check,
    // so the names written below must exist in the definition made by defineCdsStringList.
    const auto linha = [&]() { return QList<Variant>(p.fields.size()); };
    int n = 0;
    for (const Oferta &o : ofertas) {
        // The previous price depends on the product alone and runs from 6.0 to 11.0, so it is the
        // same in whichever record of the product it is read.
        const double anterior = 6.0 + double(o.i % 11) / 2.0;
        // The quantity depends on region and product but not on the supplier: product 3 in region
        // 1 gives 10 * 2 + 3 = 23 for each supplier that offers it.
        const double qtd = 10.0 * (o.r + 1) + o.i;
        for (const QString &tipo : {kTipoPreco, kTipoVariacao}) {
            QList<Variant> l = linha();
            l[idx("COCREGIAO")] = regiao(o.r);
            l[idx("COCFORNECED")] = forn(o.f);
            l[idx("COCPRODUTO")] = prod(o.i);
            l[idx("PRECOUNIT")] = o.preco;
            l[idx("PRECOECON")] = o.preco * 0.9;
            l[idx("PRECOECONPI")] = o.preco * 0.8;
            l[idx("MENORPRECO")] = menor.value(qMakePair(o.r, o.i));
            l[idx("QTDE")] = qtd;
            l[idx("UN")] = QStringLiteral("CX");
            l[idx("CONTA")] = o.preco;
            l[idx("VRPERDESITM")] = 2.5;
            l[idx("CDARVPROD")] = QStringLiteral("01.001.%1").arg(o.i + 1, 6, 10, QChar('0'));
            l[idx("CDREGITMAP")] = QStringLiteral("%1").arg(o.r + 1, 3, 10, QChar('0'));
            l[idx("CDFORNITMAP")] = QStringLiteral("%1").arg(o.f + 1, 6, 10, QChar('0'));
            l[idx("CDPRODITMAP")] = QStringLiteral("%1").arg(o.i + 1, 6, 10, QChar('0'));
            l[idx("CDMARCITMAP")] = QString::number(o.i % 5 + 1);
            l[idx("CDFILIAL")] = QStringLiteral("0001");
            l[idx("NRPEDCOLETA")] = QStringLiteral("77");
            l[idx("IDTIPOAPUR")] = QString();
            // Offers 7, 30, 53 and so on count as changed. The number advances after the inner
            // loop, so the two rows of an offer carry the same flag.
            l[idx("IDITEMPEDCOLALT")] = n % 23 == 7 ? QStringLiteral("S") : QStringLiteral("N");
            l[idx("DSJUSTITPEDCOL")] = QString();
            l[idx("TIPO")] = tipo;
            l[idx("PRECANTERIOR")] = anterior;
            l[idx("ANTERIORDIME")] = QStringLiteral("A");
            l[idx("QTDMAIOR")] = qtd;
            p.rows.append(l);
        }
        ++n;
    }
    for (int r = 0; r < f.regioes; ++r)
        for (int fo = 0; fo < f.fornecedores; ++fo)
            for (const QString &pp : {kEscolhido, kTotal})
                for (const QString &tipo : {kTipoPreco, kTipoVariacao}) {
                    QList<Variant> l = linha();
                    // Pseudo-product rows start with zeros and empty texts in place of unset
                    // values, and the key fields are then written over them. They exist for each
                    // region and supplier, even where the cap above left a supplier without
                    // offers.
                    for (int c = 0; c < p.fields.size(); ++c)
                        l[c] = p.fields[c].type == sup::FieldType::Float ? Variant(0.0) : Variant(QString());
                    l[idx("COCREGIAO")] = regiao(r);
                    l[idx("COCFORNECED")] = forn(fo);
                    l[idx("COCPRODUTO")] = pp;
                    l[idx("TIPO")] = tipo;
                    l[idx("ANTERIORDIME")] = QStringLiteral("A");
                    l[idx("IDITEMPEDCOLALT")] = QStringLiteral("N");
                    p.rows.append(l);
                }
    // A fixed scramble, so that the datasets and the cube have to sort.
    for (int i = int(p.rows.size()) - 1; i > 0; --i)
        std::swap(p.rows[i], p.rows[(i * 7919) % (i + 1)]);
    return p;
}

// The screen's three datasets and its cube, as PreencheAltCotacao leaves them.
struct Tela
{
    // cdsAltAnalise feeds the cube, while cdsStringList feeds the per-cell tables of both
    // algorithms. The source keeps a pointer to the cube, and the cube one to its dataset, so a
    // Tela must stay at one address. The declaration order lets the source be destroyed first and
    // the datasets last.
    ClientDataSet cdsAltAnalise, cdsStringList;
    sup::cube::DecisionCube cube;
    sup::cube::DecisionSource source;
    Tela()
    {
        defineCdsAltAnalise(cdsAltAnalise);
        defineCdsStringList(cdsStringList);
        cube.addDimension(QStringLiteral("COCREGIAO"), QStringLiteral("Região"));
        cube.addDimension(QStringLiteral("COCFORNECED"), QStringLiteral("Fornecedor"));
        cube.addDimension(QStringLiteral("COCPRODUTO"), QStringLiteral("Produto"));
        cube.addDimension(QStringLiteral("ANTERIORDIME"), QStringLiteral("Preço Anterior"));
        cube.addDimension(QStringLiteral("TIPO"), QStringLiteral("Tipo"));
        cube.addSummary(QStringLiteral("CONTA"), QStringLiteral("CONTA"));
        source.setCube(&cube);
        // The paints read these dimensions by level number: columns 0, 1 and 2 are region,
        // supplier and type, and row level 0 is the product. Changing the order here means
        // changing those reads as well.
        source.setLayout(QStringList{"COCREGIAO", "COCFORNECED", "TIPO"},
                         QStringList{"COCPRODUTO", "ANTERIORDIME"});
    }
    void carrega(const sup::DataPacket &p)
    {
        // The cube is closed and detached before its dataset is refilled, so it does not follow
        // the records while they are being replaced. It is attached and opened again once both
        // datasets are loaded.
        cube.close();
        cube.setDataSet(nullptr);
        carregaAltAnalise(cdsAltAnalise, p);
        cdsStringList.setData(p);
        cdsStringList.setIndexFieldNames(QStringLiteral("COCPRODUTO;COCFORNECED;COCREGIAO;TIPO"));
        cube.setDataSet(&cdsAltAnalise);
        cube.open();
        source.setSparseColumns(true);
        source.setSparseRows(true);
    }
};

// What one paint produced: the data cells' texts and colours, and a checksum of the labels.
struct Pintura
{
    // Cells are stored row after row, at r * columns + c, and both paints use this layout so that
    // they can be compared index by index.
    std::vector<QString> textos;
    std::vector<CorCelula> cores;
    qsizetype rotulos = 0;
    void inicia(int celulas)
    {
        // Refills the vectors in full, so a Pintura reused between passes keeps no text or colour
        // from the previous paint.
        textos.assign(size_t(celulas), QString());
        cores.assign(size_t(celulas), CorCelula::Normal);
        rotulos = 0;
    }
};

// --- The screen's tables --------------------------------------------------------------------------

void pintaTabelas(const Tela &t, const TabelasAnalise &tab, Pintura &out)
{
    // Reads the layout from the cube source and the contents from the tables, with no dataset
    // access. tab must have been loaded from the same analysis as t, since the cells are looked up
    // by the dimension values that the source returns.
    const sup::cube::DecisionSource &s = t.source;
    const int nc = s.columnCount(), nr = s.rowCount();
    out.inicia(nc * nr);
    for (int c = 0; c < nc; ++c)
        for (int l = 0; l < s.columnLevels(); ++l) {
            const QString v = s.columnLabel(l, c);
            if (!v.isEmpty())
                out.rotulos += TabelasAnalise::rotuloColuna(v).size();
        }
    for (int r = 0; r < nr; ++r) {
        const QString &produto = s.rowValue(0, r);
        // The product label is requested just where the grid has one, whereas the previous price
        // is requested on each row.
        if (!s.rowLabel(0, r).isEmpty())
            out.rotulos += tab.rotuloProduto(produto).size();
        out.rotulos += tab.rotuloPrecoAnterior(produto).size();
        for (int c = 0; c < nc; ++c) {
            // The arguments are region, supplier, product and type; the product comes from the row
            // and sits between values taken from column levels 1 and 2.
            const Celula cel =
                tab.celula(s.columnValue(0, c), s.columnValue(1, c), produto, s.columnValue(2, c));
            out.textos[size_t(r * nc + c)] = cel.texto;
            out.cores[size_t(r * nc + c)] = cel.cor;
        }
    }
}

// --- The former algorithm, as it was ----------------------------------------------------------------

constexpr int kCap = 2001;

// The two tables of doubles take about 32 MB each (2001 x 2001 x 8 bytes), far too much for a
// usual stack, so an Antigo has to be created on the heap.
struct Antigo
{
    // For real products, column 0 holds product code plus brand code, column 1 the previous price
    // as formatted text and column 2 the type. Entries are filled from slot 0, and r is the next
    // free one.
    QString nmColuna[kCap][3];
    // Column 0 holds product, brand and type joined, column 1 the region stored last and column 2
    // the summed quantity as text. Filling starts at slot 1, which leaves 0 free to mean "not
    // found" in the searches.
    QString stQtd[kCap][3];
    // Price times quantity per grid column and row. It is written while product cells are painted
    // and added up by the total rows further down.
    double ftSomaForn[kCap][kCap];
    // Same layout as ftSomaForn, but the previous price takes the place of a zero or absent quote.
    double totalGeral[kCap][kCap];
    std::vector<double> totalPrecAnt; // 2001 then; grows past it here only so 50 000 rows can run
    int r = 0, s = 1;

    void limpaGlobal()
    {
        for (int i = 0; i < kCap; ++i) {
            nmColuna[i][0].clear();
            nmColuna[i][1].clear();
            for (QString &x : stQtd[i])
                x.clear();
            // Touches about four million entries in each of the two tables on a load, whatever the
            // size of the analysis, so this is a fixed part of the load time.
            for (int j = 0; j < kCap; ++j) {
                ftSomaForn[i][j] = 0;
                totalGeral[i][j] = 0;
            }
        }
        totalPrecAnt.assign(kCap, 0.0);
    }

    // Works on its own copy of the text and drops the thousands points before parsing: "1.234,50"
    // becomes "1234,50". The stored sums and prices are formatted text, so arithmetic on them has
    // to come through here.
    static double numero(QString t) { return sup::FormattedToFloat(t.remove(QLatin1Char('.'))); }

    // Works in two passes. The first collects the previous prices in nmColuna and the quantities
    // in stQtd; the second multiplies them into totalPrecAnt and so needs both tables finished.
    // pinta depends on all three.
    void carrega(const ClientDataSet &ds)
    {
        limpaGlobal();
        // Field positions are found once, so the loops below read values by number and do no name
        // search per record.
        const auto col = [&](const char *n) { return ds.fieldByName(QString::fromLatin1(n)).index(); };
        const int prod = col("COCPRODUTO"), cdProd = col("CDPRODITMAP"), cdMarca = col("CDMARCITMAP");
        const int tipo = col("TIPO"), ant = col("PRECANTERIOR"), cdReg = col("CDREGITMAP"),
                  qm = col("QTDMAIOR");
        r = 0;
        s = 1;
        const int n = ds.recordCount();
        for (int i = 0; i < n; ++i) {
            const QString produto = ds.valueAt(i, prod).toString();
            // Rows past the capacity write nowhere (the load stopped at 1000 then).
            if (produto == kEscolhido) {
                if (i < kCap) {
                    nmColuna[i][0] = kEscolhido;
                    nmColuna[i][1] = QStringLiteral(" - ");
                }
                continue;
            }
            if (produto == kTotal) {
                if (i < kCap)
                    nmColuna[i][0] = QStringLiteral("total");
                continue;
            }
            const QString par = ds.valueAt(i, cdProd).toString() + ds.valueAt(i, cdMarca).toString();
            const QString tp = ds.valueAt(i, tipo).toString();
            bool existe = false;
            // A linear search per record is part of what is being measured. The larger shape has
            // 170 products, each with one brand and two types, so at most 340 entries are added
            // here, well under the capacity.
            for (int k = 0; k <= r; ++k)
                if (nmColuna[k][0] == par && nmColuna[k][2] == tp)
                    existe = true;
            if (!existe) {
                nmColuna[r][0] = par;
                nmColuna[r][1] =
                    sup::FormatFloat(QStringLiteral("#,##0.00000"), ds.valueAt(i, ant).toDouble());
                nmColuna[r][2] = tp;
                ++r;
            }
            const QString chave = par + tp, regiao = ds.valueAt(i, cdReg).toString();
            int j = 0;
            // Starts at slot 1, so j stays 0 when the key is new.
            for (int k = 1; k < s; ++k)
                if (stQtd[k][0] == chave)
                    j = k;
            if (j == 0) {
                stQtd[s][0] = chave;
                stQtd[s][1] = regiao;
                stQtd[s][2] = sup::FormatFloat(QStringLiteral("#,##0.00"), ds.valueAt(i, qm).toDouble());
                ++s;
            } else {
                // An entry remembers one region, the last one added. The quantity is added when
                // the record's region differs from it, and the sum goes back to text with two
                // decimals, to be parsed again on the next addition.
                bool mesma = false;
                for (int k = 1; k < s; ++k)
                    if (stQtd[k][0] == chave && stQtd[k][1] == regiao)
                        mesma = true;
                if (!mesma) {
                    stQtd[j][2] = sup::FormatFloat(QStringLiteral("#,##0.00"),
                                                   numero(stQtd[j][2]) + ds.valueAt(i, qm).toDouble());
                    stQtd[j][1] = regiao;
                }
            }
        }
        int l = 0;
        for (int i = 0; i < n; ++i) {
            const QString produto = ds.valueAt(i, prod).toString();
            if (ehPseudoProduto(produto))
                continue;
            const QString par = ds.valueAt(i, cdProd).toString() + ds.valueAt(i, cdMarca).toString();
            const QString tp = ds.valueAt(i, tipo).toString(), regiao = ds.valueAt(i, cdReg).toString();
            int j = 0;
            for (int k = 0; k <= s && k < kCap; ++k)
                if (stQtd[k][0] == par + tp && stQtd[k][1] == regiao)
                    j = k;
            // A record counts when its key was found with its own region still stored in the
            // entry. Its previous price times the summed quantity is then appended in record
            // order, with l as the next position.
            if (j > 0)
                for (int k = 0; k <= r; ++k)
                    if (nmColuna[k][0] == par && nmColuna[k][2] == tp) {
                        // Doubles the size when full, 2001 to 4002 to 8004. limpaGlobal brings it
                        // back to 2001 on the next load.
                        if (l >= int(totalPrecAnt.size()))
                            totalPrecAnt.resize(totalPrecAnt.size() * 2);
                        totalPrecAnt[size_t(l++)] = numero(nmColuna[k][1]) * numero(stQtd[j][2]);
                    }
        }
    }

    // Searches the quantity entries from slot 1, no further than the number of grid rows, and
    // gives 0 when the key is absent. It has no early exit, so each product price cell that calls
    // it pays for the whole range.
    double quantidade(const QString &chave, int linhasGrade) const
    {
        double q = 0;
        for (int i = 0; i < linhasGrade && i + 1 < kCap; ++i)
            if (stQtd[i + 1][0] == chave)
                q = numero(stQtd[i + 1][2]);
        return q;
    }

    // CalcIndexVA as it was: from the cell, back along the header until a label is not empty.
    static QString valorColuna(const sup::cube::DecisionSource &src, int nivel, int c)
    {
        while (c > 0 && src.columnLabel(nivel, c).isEmpty())
            --c;
        return src.columnValue(nivel, c);
    }
    // Does for rows what valorColuna does for columns: if a label stands on row 4 and rows 5 and 6
    // are blank, row 6 walks back to 4 and takes the value there. Row 0 ends the walk even if its
    // label is empty.
    static QString valorLinha(const sup::cube::DecisionSource &src, int nivel, int r)
    {
        while (r > 0 && src.rowLabel(nivel, r).isEmpty())
            --r;
        return src.rowValue(nivel, r);
    }

    // Needs carrega to have run on the same dataset. Rows must be painted from top to bottom,
    // because total rows add up what the product rows above them stored during this paint. It also
    // moves the dataset's cursor and changes its index, which is why the Tela is not const.
    void pinta(Tela &t, Pintura &out)
    {
        ClientDataSet &ds = t.cdsStringList;
        const sup::cube::DecisionSource &src = t.source;
        const int nc = src.columnCount(), nr = src.rowCount();
        out.inicia(nc * nr);
        const auto f = [&](const char *n) -> sup::Field & { return ds.fieldByName(QString::fromLatin1(n)); };
        // The index must list the fields in the order in which findKey gets its values below:
        // region, supplier, product, type.
        ds.setIndexFieldNames(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"));
        const QString fp = QStringLiteral("#,##0.00000"), fv = QStringLiteral("#,##0.00");
        for (int c = 0; c < nc; ++c)
            for (int l = 0; l < src.columnLevels(); ++l) {
                QString v = src.columnLabel(l, c);
                if (v.isEmpty())
                    continue;
                // A label with a separator shows what follows it. One without, such as a type,
                // loses its leading sort digit: "1PREÇO" is shown as "PREÇO".
                const qsizetype p = v.indexOf(kSepNome);
                out.rotulos += (p < 0 ? v.mid(1) : v.mid(p + kSepNome.size())).size();
            }
        for (int r0 = 0; r0 < nr; ++r0) {
            const QString produto = valorLinha(src, 0, r0);
            // Labels: the product with stQtd[r+1][2], the previous price nmColuna[r+1][1].
            if (!src.rowLabel(0, r0).isEmpty()) {
                QString nome, cdP, cdM, nmM;
                separaProduto(produto, nome, cdP, cdM, nmM);
                // Fixed-width text: the name is cut or padded to 30 characters, then the brand
                // pads the whole to 42 before the quantity is added.
                QString txt = nome.left(30).leftJustified(30, QLatin1Char(' '));
                if (!ehPseudoProduto(produto))
                    txt = (txt + nmM).leftJustified(42, QLatin1Char(' ')) + stQtd[(r0 + 1) % kCap][2];
                out.rotulos += txt.size();
            }
            if (produto == kTotal) {
                double soma = 0;
                for (int i = 0; i < r0; ++i)
                    soma += totalPrecAnt[size_t(i)];
                nmColuna[r0 % kCap][1] = sup::FormatFloat(fp, soma / 2);
                out.rotulos += nmColuna[r0 % kCap][1].size();
            } else if (produto == kEscolhido) {
                out.rotulos += 3;
            } else {
                out.rotulos += nmColuna[(r0 + 1) % kCap][1].size();
            }
            for (int c = 0; c < nc; ++c) {
                const QString regiao = valorColuna(src, 0, c), forn = valorColuna(src, 1, c);
                const QString tipo = valorColuna(src, 2, c);
                (void)valorLinha(src, 1, r0);
                QString texto;
                CorCelula cor = CorCelula::Normal;
                QString bPu, bPe, bPi, bQt, bUn, bDe, bArv;
                // A hit puts the cursor on the cell's record, and the f(...) reads in this branch
                // take their values from there. Nothing in between may move the cursor.
                if (ds.findKey({regiao, forn, produto, tipo})) {
                    const double pu = f("PRECOUNIT").asFloat(), conta = f("CONTA").asFloat();
                    const double ant = f("PRECANTERIOR").asFloat();
                    bPu = sup::FormatFloat(fp, pu);
                    bPe = sup::FormatFloat(fp, f("PRECOECON").asFloat());
                    bPi = sup::FormatFloat(fp, f("PRECOECONPI").asFloat());
                    bQt = sup::FormatFloat(QStringLiteral("#,##0.000"), f("QTDMAIOR").asFloat());
                    bUn = f("UN").asString();
                    bDe = sup::FormatFloat(QStringLiteral("#0.00 %"), f("VRPERDESITM").asFloat());
                    bArv = f("CDARVPROD").asString();
                    const QString par = f("CDPRODITMAP").asString() + f("CDMARCITMAP").asString();
                    const QString tipoReg = f("TIPO").asString();
                    double figura = 0;
                    if (tipo != kTipoVariacao) {
                        // With a quote of 0 the cell shows the previous price: quote 0 and
                        // previous price 8.5 give 8.5. The colour still turns grey further down,
                        // because that test looks at pu.
                        figura = pu != 0 ? conta : ant;
                        if (!ehPseudoProduto(produto) && tipoReg != kTipoVariacao) {
                            const double q = quantidade(par + tipoReg, nr);
                            ftSomaForn[c % kCap][r0 % kCap] = conta * q;
                            totalGeral[c % kCap][r0 % kCap] = (pu != 0 ? conta : ant) * q;
                        }
                        texto = sup::FormatFloat(fp, figura);
                    } else {
                        // The record's own previous price is the fallback; a matching entry in
                        // nmColuna replaces it, the last match winning. A price of 9.0 against 7.5
                        // gives (9.0 - 7.5) / 7.5 * 100 = 20. If either price is 0 the variation
                        // is 0, which also avoids a division by zero.
                        double anterior = ant;
                        for (int i = 0; i < nr && i + 1 < kCap; ++i)
                            if (nmColuna[i + 1][0] == par)
                                anterior = numero(nmColuna[i + 1][1]);
                        figura = anterior != 0 && conta != 0 ? (conta - anterior) / anterior * 100 : 0;
                        texto = sup::FormatFloat(fv, figura);
                    }
                    if (produto == kEscolhido || produto == kTotal) {
                        double soma = 0;
                        for (int i = 0; i < r0; ++i)
                            soma += produto == kEscolhido ? ftSomaForn[c % kCap][i % kCap]
                                                          : totalGeral[c % kCap][i % kCap];
                        texto = sup::FormatFloat(fp, soma / 2);
                    }
                    // The colour follows the rounded text and not the exact figure, so a variation
                    // of 0.004 is shown with two decimals as zero and treated as zero.
                    cor = sup::FormattedToFloat(texto) == 0 ? CorCelula::Cinza : CorCelula::Normal;
                    if (tipo == kTipoVariacao) {
                        const double v = sup::FormattedToFloat(texto);
                        if (v > 0) {
                            cor = CorCelula::Vermelho;
                        } else if (v < 0) {
                            // A fall is shown by colour alone: -12.5 becomes green text without
                            // its sign.
                            cor = CorCelula::Verde;
                            texto = sup::FormatFloat(fv, std::fabs(figura));
                        } else if (pu != 0) {
                            cor = CorCelula::Normal;
                        } else {
                            // No variation and no quote: the cell is left empty, unlike a real
                            // variation of zero, which keeps its text and the normal colour.
                            cor = CorCelula::Cinza;
                            texto.clear();
                        }
                    } else {
                        // Later tests win over earlier ones. A changed item is red and is not
                        // tested for yellow, a zero quote then turns either one grey, and
                        // pseudo-products end up grey whatever came before.
                        if (f("IDITEMPEDCOLALT").asString().trimmed() == QLatin1String("S"))
                            cor = CorCelula::Vermelho;
                        else if (f("IDCOTALTER").asString() == QLatin1String("S"))
                            cor = CorCelula::Amarelo;
                        if (pu == 0)
                            cor = CorCelula::Cinza;
                    }
                    if (ehPseudoProduto(produto))
                        cor = CorCelula::Cinza;
                } else {
                    // No offer for this cell, so any record of the same product supplies the class
                    // code and the previous price. Matching on the product alone is enough because
                    // the generated data gives a product the same values in those fields
                    // throughout.
                    const bool achou = ds.locate(QStringLiteral("COCPRODUTO"), Variant(produto),
                                                 sup::LocateOption::CaseInsensitive);
                    bArv = achou ? f("CDARVPROD").asString() : QString();
                    // The price column shows the previous price and stores its value for the total
                    // rows; a variation cell without an offer stays empty.
                    if (tipo == kTipoPreco) {
                        const double ant = f("PRECANTERIOR").asFloat();
                        texto = sup::FormatFloat(fp, ant);
                        if (!ehPseudoProduto(produto))
                            totalGeral[c % kCap][r0 % kCap] =
                                ant * quantidade(f("CDPRODITMAP").asString() + f("CDMARCITMAP").asString() +
                                                     f("TIPO").asString(),
                                                 nr);
                    }
                    cor = CorCelula::Cinza;
                }
                // Nothing else reads these texts. Using their lengths here keeps the compiler from
                // dropping the formatting, which belongs to the cost being measured.
                benchmark::DoNotOptimize(bPu.size() + bPe.size() + bPi.size() + bQt.size() + bUn.size() +
                                         bDe.size() + bArv.size());
                out.textos[size_t(r0 * nc + c)] = texto;
                out.cores[size_t(r0 * nc + c)] = cor;
            }
        }
        // Puts back the index that Tela::carrega had set, so the dataset is left as it was found
        // and a repeated paint starts from the same state.
        ds.setIndexFieldNames(QStringLiteral("COCPRODUTO;COCFORNECED;COCREGIAO;TIPO"));
    }
};

// --- Runs -----------------------------------------------------------------------------------------

struct Caso
{
    // The packet is generated once per size, and the datasets and tables are reloaded from it as
    // often as needed. antigo is held by pointer because of its size.
    sup::DataPacket pacote;
    Tela tela;
    TabelasAnalise tabelas;
    std::unique_ptr<Antigo> antigo = std::make_unique<Antigo>();
    explicit Caso(int linhas) : pacote(analise(linhas)) {}
};

// Builds a case on first request and hands out the same one afterwards, so the benchmarks of one
// size share their data. The unique_ptr keeps a Caso at a fixed address, which the pointers inside
// Tela need.
Caso &caso(int linhas)
{
    static std::map<int, std::unique_ptr<Caso>> casos;
    auto &c = casos[linhas];
    if (!c)
        c = std::make_unique<Caso>(linhas);
    return *c;
}

// The cells outside the two total rows that the two paints show differently; -1 when the layouts differ.
int diferencas(Caso &k)
{
    // The screen has to be loaded first, since both algorithms read its cdsStringList and its cube
    // layout.
    k.tela.carrega(k.pacote);
    // The largest int as the limit means that no row count reached here cuts the load short, so
    // both algorithms see the whole analysis.
    k.tabelas.carrega(k.tela.cdsStringList, std::numeric_limits<int>::max());
    Pintura novo, velho;
    pintaTabelas(k.tela, k.tabelas, novo);
    k.antigo->carrega(k.tela.cdsStringList);
    k.antigo->pinta(k.tela, velho);
    if (novo.textos.size() != velho.textos.size())
        return -1;
    const int nc = k.tela.source.columnCount();
    int d = 0;
    for (size_t i = 0; i < novo.textos.size(); ++i) {
        // Dividing the cell index by the column count gives its row: with 48 columns, cell 100 is
        // in row 2.
        if (ehPseudoProduto(k.tela.source.rowValue(0, int(i) / nc)))
            continue;
        if (novo.textos[i] != velho.textos[i] || novo.cores[i] != velho.cores[i])
            ++d;
    }
    return d;
}

void contadores(benchmark::State &state, Caso &k, int diff)
{
    state.counters["records"] = k.tela.cdsStringList.recordCount();
    state.counters["columns"] = k.tela.source.columnCount();
    state.counters["rows"] = k.tela.source.rowCount();
    state.counters["cells"] = double(k.tela.source.columnCount()) * k.tela.source.rowCount();
    state.counters["differing_cells"] = diff;
}

// The flag picks the algorithm at compile time, so the timed loop has no branch for it. The
// comparison runs before the loop, and any difference, including the -1 for unequal layouts, ends
// the run with an error and no timing.
template <bool antigo> void BM_CarregaEPinta(benchmark::State &state)
{
    Caso &k = caso(int(state.range(0)));
    const int diff = diferencas(k);
    if (diff != 0) {
        state.SkipWithError("the two paints differ outside the total rows");
        return;
    }
    Pintura p;
    for (auto _ : state) {
        // Reloading the datasets and the cube is timed for both variants, so this shared cost is
        // contained in both results and narrows the ratio between them.
        k.tela.carrega(k.pacote);
        if constexpr (antigo) {
            k.antigo->carrega(k.tela.cdsStringList);
            k.antigo->pinta(k.tela, p);
        } else {
            k.tabelas.carrega(k.tela.cdsStringList, std::numeric_limits<int>::max());
            pintaTabelas(k.tela, k.tabelas, p);
        }
        benchmark::DoNotOptimize(p.rotulos);
    }
    contadores(state, k, diff);
}

// The paint alone, over a loaded analysis (what every scroll and repaint costs).
template <bool antigo> void BM_Pinta(benchmark::State &state)
{
    Caso &k = caso(int(state.range(0)));
    // Both algorithms are loaded whichever one is timed; the loop then repeats the paint over
    // unchanged data.
    k.tela.carrega(k.pacote);
    k.tabelas.carrega(k.tela.cdsStringList, std::numeric_limits<int>::max());
    k.antigo->carrega(k.tela.cdsStringList);
    Pintura p;
    for (auto _ : state) {
        if constexpr (antigo)
            k.antigo->pinta(k.tela, p);
        else
            pintaTabelas(k.tela, k.tabelas, p);
        benchmark::DoNotOptimize(p.rotulos);
    }
    // No comparison runs in this benchmark, so the difference count is passed as a plain 0.
    contadores(state, k, 0);
}

// Plain functions around the template instances, so that the results are listed under readable
// names.
void BM_Tabelas_CarregaEPinta(benchmark::State &s)
{
    BM_CarregaEPinta<false>(s);
}
void BM_Antigo_CarregaEPinta(benchmark::State &s)
{
    BM_CarregaEPinta<true>(s);
}
void BM_Tabelas_Pinta(benchmark::State &s)
{
    BM_Pinta<false>(s);
}
void BM_Antigo_Pinta(benchmark::State &s)
{
    BM_Pinta<true>(s);
}

} // namespace

// 999 stays below the limit in formaPara and gets the small shape, while 50000 gets the large one.
BENCHMARK(BM_Tabelas_CarregaEPinta)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Antigo_CarregaEPinta)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tabelas_Pinta)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Antigo_Pinta)->Arg(999)->Arg(50000)->Unit(benchmark::kMillisecond);
