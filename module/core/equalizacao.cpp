/*
 * Turns the rows of a supplier price analysis into encoded labels, a searchable list of quotation
 * lines and the texts, colours and totals of a grid. Labels are joined and split with fixed
 * separators, so the builders and the splitters must agree on their order. The list goes from
 * montaCotacao through OrdenaCotacao to PesqBinaria and LocateCotacao, and the halving works only
 * on a list sorted by comparaCotacao. TabelasAnalise copies the dataset's rows once in carrega,
 * indexes them by upper-cased keys and answers the grid from those copies. A price change edits
 * the copies and reruns somaTotais, so totals and cells stay in step.
 */
#include "core/equalizacao.h"

#include "core/format.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Cli_sup03601 {

using sup::ClientDataSet;
using sup::FieldType;

namespace {

const QString kFmtPreco = QStringLiteral("#,##0.00000");
const QString kFmtQtde = QStringLiteral("#,##0.000");
const QString kFmtQtdeRotulo = QStringLiteral("#,##0.00");
const QString kFmtDesconto = QStringLiteral("#0.00 %");
// Two decimals also set what counts as no variation: celula takes the colour from the formatted
// text, not from the raw percentage.
const QString kFmtVariacao = QStringLiteral("#,##0.00");
// Region, supplier, product and type in this order; montaCotacao joins the same four fields in the
// same order to make a line's key.
const QString kIndice = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO");

void texto(ClientDataSet &ds, const char *nome, int tamanho, FieldType tipo = FieldType::String)
{
    ds.addField(QString::fromLatin1(nome), tipo, tamanho);
}
void numero(ClientDataSet &ds, const char *nome)
{
    ds.addField(QString::fromLatin1(nome), FieldType::Float);
}

// The fields every analysis dataset declares but cdsAltAnalise; `completo` adds CONTA and the
// three the auxiliary list leaves out.
void defineLinha(ClientDataSet &ds, bool completo)
{
    texto(ds, "COCREGIAO", 35);
    texto(ds, "COCFORNECED", 63);
    texto(ds, "COCPRODUTO", 91);
    for (const char *n : {"PRECOUNIT", "PRECOECON", "PRECOECONPI", "MENORPRECO", "QTDE"})
        numero(ds, n);
    texto(ds, "UN", 5);
    if (completo)
        numero(ds, "CONTA");
    numero(ds, "VRPERDESITM");
    texto(ds, "CDARVPROD", 20);
    texto(ds, "CDREGITMAP", 3);
    texto(ds, "CDFORNITMAP", 21);
    texto(ds, "CDPRODITMAP", 10);
    texto(ds, "CDMARCITMAP", 5);
    texto(ds, "CDFILIAL", 4);
    texto(ds, "NRPEDCOLETA", 10);
    texto(ds, "IDTIPOAPUR", 1);
    texto(ds, "IDITEMPEDCOLALT", 1, FieldType::FixedString);
    texto(ds, "DSJUSTITPEDCOL", 100, FieldType::FixedString);
    texto(ds, "TIPO", 7);
    // TabelasAnalise::carrega reads PRECANTERIOR and QTDMAIOR, and CONTA above, so it needs a
    // dataset defined with completo true.
    if (completo) {
        numero(ds, "PRECANTERIOR");
        texto(ds, "ANTERIORDIME", 1);
        numero(ds, "QTDMAIOR");
    }
    ds.addCalcField(QStringLiteral("IDCOTALTER"), FieldType::String, 1);
    // The rule lives in idCotAlter alone; montaCotacao and carrega call it on the stored prices
    // instead of reading this calculated field, so a change there reaches all three.
    ds.onCalcFields = [](ClientDataSet &d) {
        d.fieldByName(QStringLiteral("IDCOTALTER"))
            .setAsString(idCotAlter(d.fieldByName(QStringLiteral("IDTIPOAPUR")).asString(),
                                    d.fieldByName(QStringLiteral("PRECOUNIT")).asFloat(),
                                    d.fieldByName(QStringLiteral("PRECOECON")).asFloat(),
                                    d.fieldByName(QStringLiteral("PRECOECONPI")).asFloat(),
                                    d.fieldByName(QStringLiteral("MENORPRECO")).asFloat()));
    };
}

QString fmt(const QString &pattern, double v)
{
    return sup::FormatFloat(pattern, v);
}

// The result has exactly largura characters: longer text is cut, shorter text is filled with
// blanks, which keeps what follows in a label aligned.
QString cortaPad(const QString &s, int largura)
{
    return s.left(largura).leftJustified(largura, QLatin1Char(' '));
}

} // namespace

// --- Encoded values -------------------------------------------------------------------------------

QString RetornaVlr(const ValoresCelula &v, const QString &tipo, bool aspas)
{
    // The product label starts with the upper-cased name, not with a code as the other two do:
    // name "arroz", product 12, brand 7 "Sol" give "ARROZ¤¤12¥¥7¤¤Sol". separaProduto undoes it in
    // that order.
    QString r;
    if (tipo == QLatin1String("R"))
        r = v.cdRegiao + kSepNome + v.nmRegiao;
    else if (tipo == QLatin1String("F"))
        r = v.cdForneced + kSepNome + v.nmForneced;
    else if (tipo == QLatin1String("P"))
        r = v.nmProduto.toUpper() + kSepNome + v.cdProduto + kSepMarca + v.cdMarca + kSepNome + v.nmMarca;
    // Doubling comes after the parts are joined, so an apostrophe in any of them is covered. A
    // value built with aspas no longer equals the dataset's label when the label holds an
    // apostrophe, so it can't serve as a key of the tables.
    if (aspas)
        r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

// Text without the separator is taken whole as the code and leaves the name empty. Later
// separators stay in the name, which separaProduto relies on to pass the rest of a product label
// on.
void separaCodNome(const QString &cod, QString &codigo, QString &nome)
{
    const qsizetype p = cod.indexOf(kSepNome);
    codigo = p < 0 ? cod : cod.left(p);
    nome = p < 0 ? QString() : cod.mid(p + kSepNome.size());
}

// "ARROZ¤¤12¥¥7¤¤Sol" is first cut at "¤¤" into "ARROZ" and "12¥¥7¤¤Sol"; the rest is cut at "¥¥"
// into "12" and "7¤¤Sol", and the brand part at its own "¤¤". The name must come off first,
// because the label holds "¤¤" twice. Parts that are missing come back empty.
void separaProduto(const QString &cod, QString &nome, QString &cdProduto, QString &cdMarca, QString &nmMarca)
{
    QString resto;
    separaCodNome(cod, nome, resto);
    const qsizetype m = resto.indexOf(kSepMarca);
    cdProduto = m < 0 ? resto : resto.left(m);
    const QString marca = m < 0 ? QString() : resto.mid(m + kSepMarca.size());
    separaCodNome(marca, cdMarca, nmMarca);
}

bool ehPseudoProduto(const QString &cocProduto)
{
    // The whole value is compared, closing separator included, so a real product merely named
    // "TOTAL" with a code after the separator is not taken for the total row.
    return cocProduto.compare(kEscolhido, Qt::CaseInsensitive) == 0 ||
           cocProduto.compare(kTotal, Qt::CaseInsensitive) == 0;
}

int ordemProdutos(const QString &a, const QString &b)
{
    // Rank 0 for real products, 1 for the chosen-supplier row, 2 for the total; two different
    // ranks settle the order before any text is compared.
    const auto posicao = [](const QString &p) {
        if (p.compare(kEscolhido, Qt::CaseInsensitive) == 0)
            return 1;
        return p.compare(kTotal, Qt::CaseInsensitive) == 0 ? 2 : 0;
    };
    const int pa = posicao(a), pb = posicao(b);
    if (pa != pb)
        return pa - pb;
    // The name the buyer reads first, then its code and brand.
    static const QCollator ptBR(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Without a separator indexOf gives -1, and left(-1) on the view would break its precondition
    // only if QStringView checked it as QString does not; labels are therefore expected to carry
    // "¤¤".
    const qsizetype fa = a.indexOf(kSepNome), fb = b.indexOf(kSepNome);
    const int c = ptBR.compare(QStringView(a).left(fa), QStringView(b).left(fb));
    return c != 0 ? c : ptBR.compare(a, b);
}

QString idCotAlter(const QString &idTipoApur, double precoUnit, double precoEcon, double precoEconPI,
                   double menorPreco)
{
    // An empty basis compares the unit price, "1" the economic price and "2" the economic PI
    // price. Any other basis leaves before the comparison, so its flag is neither "S" nor "N".
    double comparado = 0;
    if (idTipoApur.isEmpty())
        comparado = precoUnit;
    else if (idTipoApur == QLatin1String("1"))
        comparado = precoEcon;
    else if (idTipoApur == QLatin1String("2"))
        comparado = precoEconPI;
    else
        return QString();
    // A tie counts as "S": 10 against a lowest price of 10 gives "S", 10.01 gives "N".
    return comparado > menorPreco ? QStringLiteral("N") : QStringLiteral("S");
}

// --- Datasets -------------------------------------------------------------------------------------

void defineCdsStringList(ClientDataSet &ds)
{
    defineLinha(ds, true);
    ds.addIndex(QStringLiteral("Indice1"), kIndice, sup::IndexOption::CaseInsensitive);
    ds.setIndexName(QStringLiteral("Indice1"));
}

void defineCdsAuxiliar(ClientDataSet &ds)
{
    defineLinha(ds, false);
    ds.setIndexFieldNames(kIndice);
}

void defineCdsAltAnalise(ClientDataSet &ds)
{
    texto(ds, "COCREGIAO", 35);
    texto(ds, "COCFORNECED", 63);
    texto(ds, "COCPRODUTO", 91);
    numero(ds, "CONTA");
    texto(ds, "ANTERIORDIME", 1);
    texto(ds, "TIPO", 7);
}

void carregaAltAnalise(ClientDataSet &ds, const sup::DataPacket &pacote)
{
    // The index is dropped before the packet is loaded and made current again at the end, so the
    // record appended below is not placed by an index while it is being built.
    ds.setIndexFieldNames(QString());
    ds.setData(pacote);
    if (ds.recordCount() == 1) {
        // The cube needs two records to lay a single one out; the copy is part of the base.
        ds.first();
        // The values are held in a list because append moves to a new, blank record, after which
        // the same field names no longer reach the original. ANTERIORDIME is not carried over to
        // the copy.
        const sup::VariantList v = {ds.fieldByName(QStringLiteral("COCREGIAO")).value(),
                                    ds.fieldByName(QStringLiteral("COCFORNECED")).value(),
                                    ds.fieldByName(QStringLiteral("COCPRODUTO")).value(),
                                    ds.fieldByName(QStringLiteral("CONTA")).value(),
                                    ds.fieldByName(QStringLiteral("TIPO")).value()};
        ds.append();
        ds.fieldByName(QStringLiteral("COCREGIAO")).setValue(v[0]);
        ds.fieldByName(QStringLiteral("COCFORNECED")).setValue(v[1]);
        ds.fieldByName(QStringLiteral("COCPRODUTO")).setValue(v[2]);
        ds.fieldByName(QStringLiteral("CONTA")).setValue(v[3]);
        ds.fieldByName(QStringLiteral("TIPO")).setValue(v[4]);
        ds.post();
    }
    // Merging turns the appended record into base data; otherwise it would stay in the change log
    // as a pending insert.
    ds.mergeChangeLog();
    // The dataset may be loaded again with the index already defined, so it is added only when
    // missing.
    if (!ds.hasIndex(QStringLiteral("IndCube")))
        ds.addIndex(QStringLiteral("IndCube"), kIndice, sup::IndexOption::CaseInsensitive);
    ds.setIndexName(QStringLiteral("IndCube"));
    ds.first();
}

// --- Quotation list -------------------------------------------------------------------------------

QStringList montaCotacao(const ClientDataSet &ds)
{
    // Lines come out in the dataset's order, which need not be that of comparaCotacao;
    // OrdenaCotacao has to run before PesqBinaria or LocateCotacao is used on them. Column
    // positions are looked up once, ahead of the loop.
    QStringList r;
    const auto col = [&](const char *n) { return ds.fieldByName(QString::fromLatin1(n)).index(); };
    const int reg = col("COCREGIAO"), forn = col("COCFORNECED"), prod = col("COCPRODUTO"), tipo = col("TIPO");
    const int pu = col("PRECOUNIT"), pe = col("PRECOECON"), pi = col("PRECOECONPI"), q = col("QTDE");
    const int un = col("UN"), desc = col("VRPERDESITM"), apur = col("IDTIPOAPUR"), arv = col("CDARVPROD");
    const int mp = col("MENORPRECO");
    r.reserve(ds.recordCount());
    for (int i = 0; i < ds.recordCount(); ++i) {
        const auto s = [&](int c) { return ds.valueAt(i, c).toString(); };
        const auto d = [&](int c) { return ds.valueAt(i, c).toDouble(); };
        // The four key parts are joined with nothing between them, so a search key must be built
        // the same way, without separators.
        r.append(linhaCotacao({s(reg) + s(forn) + s(prod) + s(tipo), d(pu), d(pe), d(pi), d(q), s(un),
                               d(desc), idCotAlter(s(apur), d(pu), d(pe), d(pi), d(mp)), s(arv)}));
    }
    return r;
}

// LocateCotacao takes the values off in exactly this order and by these separators; a change to
// one needs the same change in the other. The discount has "««" on both sides, the first closing
// the unit and the second opening the flag.
QString linhaCotacao(const LinhaCotacao &l)
{
    return l.chave + kSepPreco + fmt(kFmtPreco, l.precoUnit) + kSepPreco + fmt(kFmtPreco, l.precoEcon) +
           kSepPreco + fmt(kFmtPreco, l.precoEconPI) + kSepPreco + fmt(kFmtQtde, l.quantidade) + kSepUnidade +
           l.unidade + kSepDesconto + fmt(kFmtDesconto, l.desconto) + kSepDesconto + l.flag + kSepArvore +
           l.cdArvProd;
}

QString arvoreDaLinha(const QString &linha)
{
    const qsizetype p = linha.indexOf(kSepArvore);
    return p < 0 ? QString() : linha.mid(p + kSepArvore.size());
}

// The whole key must match here, unlike PesqBinaria, which accepts a prefix, and the list need not
// be sorted. A line without "øø" is compared in full.
int linhaDaChave(const QStringList &lista, const QString &chave)
{
    for (int i = 0; i < lista.size(); ++i) {
        const QString &l = lista.at(i);
        const qsizetype p = l.indexOf(kSepPreco);
        if (QStringView(l).left(p < 0 ? l.size() : p).compare(chave, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Letter case counts here, and the text may be found among the prices as well as in the key.
int FindString(const QStringList &lista, const QString &texto)
{
    for (int i = 0; i < lista.size(); ++i) {
        if (lista.at(i).contains(texto))
            return i;
    }
    return -1;
}

int comparaCotacao(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

void OrdenaCotacao(QStringList &lista)
{
    std::sort(lista.begin(), lista.end(),
              [](const QString &a, const QString &b) { return comparaCotacao(a, b) < 0; });
}

// Needs a list sorted by OrdenaCotacao. Each line is cut to the key's length before comparing, so
// a partial key also matches. With five lines the first one tried is index 2; if indexes 1 and 2
// both match, 2 is returned, not the first of them. An empty list gives -1.
int PesqBinaria(const QStringList &lista, const QString &chave)
{
    int lo = 0, hi = int(lista.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = comparaCotacao(QStringView(lista.at(mid)).left(chave.size()), chave);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                return mid;
        }
    }
    return -1;
}

// The output is reset before the search, so a key that is not found leaves blank values rather
// than those of an earlier call.
int LocateCotacao(const QStringList &lista, const QString &chave, ValoresCotacao &v)
{
    v = ValoresCotacao{};
    const int i = PesqBinaria(lista, chave);
    if (i < 0)
        return -1;
    QString resto = lista.at(i);
    // Each call takes the text up to the separator and leaves the remainder after it for the next,
    // so the calls below must keep the line's order. When the separator is absent the whole
    // remainder is taken and later values come out empty. The cut to 25 characters affects the
    // returned value only, not what remains.
    const auto toma = [&resto](const QString &sep) {
        const qsizetype p = sep.isEmpty() ? -1 : resto.indexOf(sep);
        const QString parte = p < 0 ? resto : resto.left(p);
        resto = p < 0 ? QString() : resto.mid(p + sep.size());
        return parte.left(25);
    };
    toma(kSepPreco); // the key
    v.precoUnit = toma(kSepPreco);
    v.precoEcon = toma(kSepPreco);
    v.precoEconPI = toma(kSepPreco);
    v.quantidade = toma(kSepUnidade);
    v.unidade = toma(kSepDesconto);
    v.desconto = toma(kSepDesconto);
    v.flag = toma(kSepArvore);
    // The empty separator means everything that is left, as the tree code closes the line.
    v.cdArvProd = toma(QString());
    return i;
}

// --- Analysis tables ------------------------------------------------------------------------------

QString TabelasAnalise::chave(const QString &a, const QString &b, const QString &c, const QString &d)
{
    // The control character between the parts keeps "AB" + "C" apart from "A" + "BC", and
    // upper-casing makes look-ups ignore letter case. Omitted parts still add their separators, so
    // each map must be filled and read with the same number of parts.
    return (a + QChar(0x1f) + b + QChar(0x1f) + c + QChar(0x1f) + d).toUpper();
}

void TabelasAnalise::limpa()
{
    m_linhas.clear();
    m_porCelula.clear();
    m_primeiraProduto.clear();
    m_qtdRegiao.clear();
    m_qtdProduto.clear();
    m_precAnterior.clear();
    m_produtosRegiao.clear();
    m_escolhido.clear();
    m_geral.clear();
    m_colunas.clear();
    m_totalPrecAnt = 0;
}

// With limite 1000, 999 rows load normally, while 1000 rows are all loaded and MuitosRegistros is
// raised afterwards. A limit of zero or less loads nothing and raises even for an empty dataset.
void TabelasAnalise::carrega(const ClientDataSet &ds, int limite)
{
    limpa();
    const auto col = [&](const char *n) { return ds.fieldByName(QString::fromLatin1(n)).index(); };
    const int reg = col("COCREGIAO"), forn = col("COCFORNECED"), prod = col("COCPRODUTO"), tipo = col("TIPO");
    const int pu = col("PRECOUNIT"), pe = col("PRECOECON"), pi = col("PRECOECONPI"), conta = col("CONTA");
    const int ant = col("PRECANTERIOR"), qm = col("QTDMAIOR"), desc = col("VRPERDESITM"), un = col("UN");
    const int arv = col("CDARVPROD"), cdReg = col("CDREGITMAP"), cdProd = col("CDPRODITMAP");
    const int cdMarca = col("CDMARCITMAP"), alt = col("IDITEMPEDCOLALT"), apur = col("IDTIPOAPUR");
    const int mp = col("MENORPRECO");
    const int total = ds.recordCount();
    const int n = std::min(total, std::max(limite, 0));
    m_linhas.reserve(n);
    QSet<QString> colunas;
    for (int i = 0; i < n; ++i) {
        const auto s = [&](int c) { return ds.valueAt(i, c).toString(); };
        const auto d = [&](int c) { return ds.valueAt(i, c).toDouble(); };
        Linha l;
        l.cocRegiao = s(reg);
        l.cocForneced = s(forn);
        l.cocProduto = s(prod);
        l.tipo = s(tipo);
        l.precoUnit = d(pu);
        l.precoEcon = d(pe);
        l.precoEconPI = d(pi);
        l.conta = d(conta);
        l.precAnterior = d(ant);
        l.qtdMaior = d(qm);
        l.vrPerDesItm = d(desc);
        l.un = s(un);
        l.cdArvProd = s(arv);
        l.cdRegiao = s(cdReg);
        l.cdProduto = s(cdProd);
        l.cdMarca = s(cdMarca);
        // Trimmed because the field is fixed-width text and celula compares it with exactly "S".
        l.idItemAlt = s(alt).trimmed();
        l.idCotAlter = idCotAlter(s(apur), l.precoUnit, l.precoEcon, l.precoEconPI, d(mp));
        // The row's position is taken before it is pushed at the end of the loop; the maps hold
        // positions rather than pointers, so growth of the vector does not upset them.
        const int indice = int(m_linhas.size());
        // When two rows share all four values the later one replaces the earlier in this map,
        // whereas the product's first row, below, is kept.
        m_porCelula.insert(chave(l.cocRegiao, l.cocForneced, l.cocProduto, l.tipo), indice);
        const QString kp = chave(l.cocProduto);
        if (!m_primeiraProduto.contains(kp))
            m_primeiraProduto.insert(kp, indice);
        const QString kc = chave(l.cocRegiao, l.cocForneced);
        // Columns are noted before pseudo-products are set aside, so a supplier with only such
        // rows still gets a column.
        if (!colunas.contains(kc)) {
            colunas.insert(kc);
            m_colunas.emplace_back(l.cocRegiao, l.cocForneced);
        }
        if (!ehPseudoProduto(l.cocProduto)) {
            // Each region counts once for the product, whichever supplier or type brings it.
            const QString kr = chave(l.cocRegiao, l.cocProduto);
            // A product with 10 in region 1 from two suppliers and 5 in region 2 totals 15, not
            // 25. The first row read for the region fixes its quantity.
            if (!m_qtdRegiao.contains(kr)) {
                m_qtdRegiao.insert(kr, l.qtdMaior);
                m_qtdProduto[kp] += l.qtdMaior;
                m_produtosRegiao[chave(l.cocRegiao)].append(l.cocProduto);
            }
            // The first row of the product sets its previous price, even when that is zero; later
            // rows do not change it.
            if (!m_precAnterior.contains(kp))
                m_precAnterior.insert(kp, l.precAnterior);
        }
        m_linhas.push_back(std::move(l));
    }
    // Totals are computed before the limit is checked, so a caller that catches the exception has
    // figures that match the rows kept.
    somaTotais();
    if (total >= limite)
        throw MuitosRegistros();
}

// Rebuilds every total from scratch, so it can be called after any edit of the rows. It needs the
// quantity, previous-price and column maps that carrega fills and does not alter them.
void TabelasAnalise::somaTotais()
{
    m_escolhido.clear();
    m_geral.clear();
    m_totalPrecAnt = 0;
    for (auto it = m_precAnterior.cbegin(); it != m_precAnterior.cend(); ++it)
        m_totalPrecAnt += it.value() * m_qtdProduto.value(it.key());
    for (const auto &[regiao, fornecedor] : m_colunas) {
        double escolhido = 0, geral = 0;
        for (const QString &produto : m_produtosRegiao.value(chave(regiao))) {
            const double qtd = quantidadeRegiao(regiao, produto);
            // For a quantity of 10 and a previous price of 2: a quoted row with CONTA 3 adds 30 to
            // both totals; a row with unit price 0 and CONTA 0 adds 0 to the chosen total and 20
            // to the grand total; no row at all adds 20 to the grand total only.
            if (const Linha *l = linha(regiao, fornecedor, produto, kTipoPreco)) {
                escolhido += l->conta * qtd;
                geral += (l->precoUnit != 0 ? l->conta : l->precAnterior) * qtd;
            } else {
                geral += precoAnterior(produto) * qtd;
            }
        }
        m_escolhido.insert(chave(regiao, fornecedor), escolhido);
        m_geral.insert(chave(regiao, fornecedor), geral);
    }
}

const TabelasAnalise::Linha *TabelasAnalise::linha(const QString &regiao, const QString &fornecedor,
                                                   const QString &produto, const QString &tipo) const
{
    // The pointer returned leads into m_linhas, so it must not be kept across carrega or limpa. It
    // is null when no row has the four values.
    const auto it = m_porCelula.constFind(chave(regiao, fornecedor, produto, tipo));
    return it == m_porCelula.cend() ? nullptr : &m_linhas[size_t(it.value())];
}

double TabelasAnalise::quantidadeProduto(const QString &produto) const
{
    // An unknown product gives 0, and so do the pseudo-products, which carrega leaves out of the
    // quantity and price maps.
    return m_qtdProduto.value(chave(produto));
}

double TabelasAnalise::quantidadeRegiao(const QString &regiao, const QString &produto) const
{
    return m_qtdRegiao.value(chave(regiao, produto));
}

double TabelasAnalise::precoAnterior(const QString &produto) const
{
    return m_precAnterior.value(chave(produto));
}

double TabelasAnalise::totalEscolhido(const QString &regiao, const QString &fornecedor) const
{
    return m_escolhido.value(chave(regiao, fornecedor));
}

double TabelasAnalise::totalGeral(const QString &regiao, const QString &fornecedor) const
{
    return m_geral.value(chave(regiao, fornecedor));
}

QStringList TabelasAnalise::fornecedoresDaRegiao(const QString &regiao) const
{
    QStringList r;
    const QString k = chave(regiao);
    for (const auto &[reg, fornecedor] : m_colunas)
        if (chave(reg) == k)
            r << fornecedor;
    return r;
}

double TabelasAnalise::precoUnitario(const QString &regiao, const QString &fornecedor,
                                     const QString &produto) const
{
    const Linha *l = linha(regiao, fornecedor, produto, kTipoPreco);
    // Zero can mean either no row or a row without a quotation; the caller can't tell them apart
    // from this value.
    return l ? l->precoUnit : 0;
}

void TabelasAnalise::alteraConta(const QString &regiao, const QString &fornecedor, const QString &produto,
                                 double conta)
{
    // Both rows of the cell carry their own copy of CONTA: the price row feeds the totals, and the
    // variation row feeds its percentage, so they must change together.
    for (const QString &tipo : {kTipoPreco, kTipoVariacao}) {
        const auto it = m_porCelula.constFind(chave(regiao, fornecedor, produto, tipo));
        if (it != m_porCelula.cend())
            m_linhas[size_t(it.value())].conta = conta;
    }
    somaTotais();
}

bool TabelasAnalise::alteraPreco(const QString &regiao, const QString &fornecedor, const QString &produto,
                                 double preco)
{
    bool achou = false;
    for (const QString &tipo : {kTipoPreco, kTipoVariacao}) {
        const auto it = m_porCelula.constFind(chave(regiao, fornecedor, produto, tipo));
        if (it == m_porCelula.cend())
            continue;
        Linha &l = m_linhas[size_t(it.value())];
        l.precoUnit = preco;
        // Only the price row gets the mark, since celula looks at it only for price cells; a
        // variation keeps the colour of its sign.
        if (tipo == kTipoPreco)
            l.idItemAlt = QStringLiteral("S");
        achou = true;
    }
    // alteraConta writes the same price to CONTA in both rows and recomputes the totals once. With
    // no matching row nothing is touched, totals included.
    if (achou)
        alteraConta(regiao, fornecedor, produto, preco);
    return achou;
}

Celula TabelasAnalise::celula(const QString &regiao, const QString &fornecedor, const QString &produto,
                              const QString &tipo) const
{
    Celula c;
    const bool variacao = tipo == kTipoVariacao;
    const Linha *l = linha(regiao, fornecedor, produto, tipo);
    if (!l) {
        // A supplier without a row for the product still shows the product's previous price in
        // grey, taken from its first row. Variation cells and pseudo-products stay without text,
        // and achou stays false.
        const auto p = m_primeiraProduto.constFind(chave(produto));
        const Linha *primeira = p == m_primeiraProduto.cend() ? nullptr : &m_linhas[size_t(p.value())];
        c.cdArvProd = primeira ? primeira->cdArvProd : QString();
        if (!variacao && !ehPseudoProduto(produto))
            c.texto = fmt(kFmtPreco, primeira ? primeira->precAnterior : 0);
        c.cor = CorCelula::Cinza;
        return c;
    }
    c.achou = true;
    c.precoUnit = fmt(kFmtPreco, l->precoUnit);
    c.precoEcon = fmt(kFmtPreco, l->precoEcon);
    c.precoEconPI = fmt(kFmtPreco, l->precoEconPI);
    c.quantidade = fmt(kFmtQtde, l->qtdMaior);
    c.unidade = l->un;
    c.desconto = fmt(kFmtDesconto, l->vrPerDesItm);
    c.cdArvProd = l->cdArvProd;

    double figura = 0;
    // Pseudo-product rows show the totals computed by somaTotais, not figures stored in the
    // dataset, and their variation cell has no text.
    if (ehPseudoProduto(produto)) {
        if (!variacao) {
            figura = produto.compare(kEscolhido, Qt::CaseInsensitive) == 0
                         ? totalEscolhido(regiao, fornecedor)
                         : totalGeral(regiao, fornecedor);
            c.texto = fmt(kFmtPreco, figura);
        }
        c.cor = CorCelula::Cinza;
        return c;
    }
    if (!variacao) {
        // A zero unit price means nothing was quoted, so the previous price stands in, as it does
        // in the grand total.
        figura = l->precoUnit != 0 ? l->conta : l->precAnterior;
        c.texto = fmt(kFmtPreco, figura);
    } else {
        const double anterior = l->precAnterior;
        // Previous 10 and current 12 give 20; previous 10 and current 9 give -10. A zero on either
        // side gives 0, which avoids dividing by zero and a false drop of 100 percent.
        figura = anterior != 0 && l->conta != 0 ? (l->conta - anterior) / anterior * 100 : 0;
        c.texto = fmt(kFmtVariacao, figura);
    }
    c.cor = sup::FormattedToFloat(c.texto) == 0 ? CorCelula::Cinza : CorCelula::Normal;
    if (variacao) {
        // The rounded figure decides: 0.004 is shown as zero and so is not red. A rise is red and
        // a fall green.
        const double shown = sup::FormattedToFloat(c.texto);
        if (shown > 0) {
            c.cor = CorCelula::Vermelho;
        } else if (shown < 0) {
            c.cor = CorCelula::Verde;
            // The sign is dropped because green already tells a fall, so -10 is shown as 10.
            c.texto = fmt(kFmtVariacao, std::fabs(figura));
        } else if (l->precoUnit != 0) {
            // A quoted price with no visible variation keeps its zero text; without a quotation
            // the cell is grey and blank.
            c.cor = CorCelula::Normal;
        } else {
            c.cor = CorCelula::Cinza;
            c.texto.clear();
        }
    } else {
        // A price the buyer changed goes before the lowest-price mark, and the unit price test
        // that follows overrides both with grey.
        if (l->idItemAlt == QLatin1String("S"))
            c.cor = CorCelula::Vermelho;
        else if (l->idCotAlter == QLatin1String("S"))
            c.cor = CorCelula::Amarelo;
        if (l->precoUnit == 0)
            c.cor = CorCelula::Cinza;
    }
    return c;
}

QString TabelasAnalise::rotuloColuna(const QString &valor)
{
    // Keeps the name after the separator; a value without one loses its first character instead.
    const qsizetype p = valor.indexOf(kSepNome);
    return p < 0 ? valor.mid(1) : valor.mid(p + kSepNome.size());
}

QString TabelasAnalise::rotuloProduto(const QString &produto) const
{
    QString nome, cdProduto, cdMarca, nmMarca;
    separaProduto(produto, nome, cdProduto, cdMarca, nmMarca);
    const QString cabeca = cortaPad(nome, 30);
    if (ehPseudoProduto(produto))
        return cabeca;
    // The name fills 30 characters and the brand the next 12. A longer brand is not cut, so it
    // pushes the quantity to the right.
    return (cabeca + nmMarca).leftJustified(42, QLatin1Char(' ')) +
           fmt(kFmtQtdeRotulo, quantidadeProduto(produto));
}

QString TabelasAnalise::rotuloPrecoAnterior(const QString &produto, CorCelula *cor) const
{
    CorCelula c = CorCelula::Amarelo;
    QString t;
    if (produto.compare(kEscolhido, Qt::CaseInsensitive) == 0) {
        t = QStringLiteral(" - ");
        c = CorCelula::Cinza;
    } else if (produto.compare(kTotal, Qt::CaseInsensitive) == 0) {
        t = fmt(kFmtPreco, m_totalPrecAnt);
        c = CorCelula::Cinza;
    } else {
        t = fmt(kFmtPreco, precoAnterior(produto));
    }
    // The colour is optional; callers that want only the text pass nothing.
    if (cor)
        *cor = c;
    return t;
}

} // namespace Cli_sup03601
