// The equalization screen's price change: a double click or a digit typed on a cell opens the
// unit-price dialog for the cell's supplier, product and region; the confirmed price goes into
// cdsAltAnalise and cdsStringList (their change logs are what the confirmation sends), the cell
// turns red, the totals follow, the quotation list keeps a line for the changed cell, and the
// cursor moves one row down.
#include "equalization/Cli_sup03601.h"

#include "core/format.h"
#include "core/formatsettings.h"
#include "equalization/Cli_sup03602.h"
#include "framework/handlers.h"
#include "framework/numberedit.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace Cli_sup03601 {

QChar chKeyNum;

namespace {

const QString kCamposCelula = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO");
// cdsAltAnalise's tag between an edit and its post.
constexpr int kEditado = 99;

QString texto(const sup::ClientDataSet &ds, const char *campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

// A figure of the detail panel as its text shows it ("2,50 %" gives 2.5); 0 when it reads as none.
double numeroDoPainel(const QString &t)
{
    double v = 0;
    return sup::TryFormattedToFloat(t.section(QStringLiteral(" %"), 0, 0).trimmed(), v) ? v : 0.0;
}

// Clears the typed key however the price change ends.
struct LimpaTecla
{
    ~LimpaTecla() { chKeyNum = QChar(); }
};

} // namespace

void TfrmEqualizacaoForn::ligaPrecoUnit()
{
    cdsAltAnalise->afterEdit = [this](sup::ClientDataSet &ds) { cdsAltAnaliseAfterEdit(ds); };
    cdsAltAnalise->afterPost = [this](sup::ClientDataSet &ds) { cdsAltAnaliseAfterPost(ds); };
    degAnalise->onKeyPress = [this](QChar &k) { degAnaliseKeyPress(k); };
    sup::connectHandler(degAnalise, &sup::TNewDecisionGrid::cellDoubleClicked, this,
                        [this] { degAnaliseDblClick(); });
}

void TfrmEqualizacaoForn::degAnaliseKeyPress(QChar &key)
{
    const bool numero =
        (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == sup::ptBR().decimalSeparator;
    if (!numero || !decAnalise->active()) {
        chKeyNum = QChar();
        return;
    }
    chKeyNum = key;
    key = QChar();
    const LimpaTecla limpa;
    degAnaliseDblClick();
}

void TfrmEqualizacaoForn::degAnaliseDblClick()
{
    const int col = degAnalise->col(), row = degAnalise->row();
    if (!desAnalise->active() || !cdsStringList->active() || col < 0 || row < 0)
        return;
    const QString chave = CalcIndex(col, row);
    chaveCelula = chave;
    indiceCotacao = PesqBinaria(stlCotacao, chave);
    const bool tinhaLinha = indiceCotacao >= 0;
    const QStringList v = CalcIndexVA(col, row);
    // The chosen-supplier and grand total rows are no supplier's price.
    if (ehPseudoProduto(v.at(2)))
        return;
    bool alterou = false;
    if (cdsStringList->locate(kCamposCelula, sup::VariantList{v.at(0), v.at(1), v.at(2)},
                              sup::LocateOption::CaseInsensitive))
        alterou = Cli_sup03602::CriaPrecoUnit(*this);
    update();
    if (!alterou)
        return;
    BarraFerramenta();

    // The cell's line with the new price and the detail panel's figures. The after-post handler
    // has already written a line under the cell's key and sorted the list, so the index found
    // above may name another line by now: the line is found again by its key.
    LinhaCotacao l;
    l.chave = chave;
    l.precoUnit = cdsAltAnalise->fieldByName(QStringLiteral("CONTA")).asFloat();
    l.precoEcon = nedPrecoEcon->GetNumber();
    l.precoEconPI = nedPrecoEconPI->GetNumber();
    l.unidade = edtUN->text();
    l.desconto = numeroDoPainel(edtDesconto->text());
    l.flag = QStringLiteral("S");
    int i = linhaDaChave(stlCotacao, chave);
    if (tinhaLinha) {
        if (i < 0)
            i = PesqBinaria(stlCotacao, chave);
        l.quantidade = nedQtde->GetNumber();
        l.cdArvProd = i >= 0 ? arvoreDaLinha(stlCotacao.at(i)) : QString();
    } else {
        l.cdArvProd = BuscaCdArvProd(atual.cdProduto);
    }
    if (i >= 0) {
        stlCotacao[i] = linhaCotacao(l);
    } else {
        stlCotacao.append(linhaCotacao(l));
        OrdenaCotacao(stlCotacao);
    }

    degAnalise->GotoCell(col, row + 1);
    degAnalise->viewport()->update();
}

void TfrmEqualizacaoForn::UpDatePrecoUnit(double preco, const QString &justificativa)
{
    const int col = degAnalise->col(), row = degAnalise->row();
    const sup::VariantList chave{RetornaVlr(QStringLiteral("R"), false),
                                 RetornaVlr(QStringLiteral("F"), false),
                                 RetornaVlr(QStringLiteral("P"), false)};
    {
        // The cube is rebuilt around the edits; the grid's passing trip through an empty layout
        // must not move the selected cell, whose values the rest of the change reads.
        const QSignalBlocker semSelecao(degAnalise);
        ActiveDecision(false);
        try {
            if (cdsAltAnalise->locate(kCamposCelula, chave, sup::LocateOption::CaseInsensitive)) {
                cdsAltAnalise->edit();
                cdsAltAnalise->fieldByName(QStringLiteral("CONTA")).setAsFloat(preco);
                cdsAltAnalise->post();
            }
            if (cdsStringList->locate(kCamposCelula, chave, sup::LocateOption::CaseInsensitive)) {
                sup::ClientDataSet &s = *cdsStringList;
                s.edit();
                s.fieldByName(QStringLiteral("CONTA")).setAsFloat(preco);
                s.fieldByName(QStringLiteral("PRECOUNIT")).setAsFloat(preco);
                s.fieldByName(QStringLiteral("IDITEMPEDCOLALT")).setAsString(QStringLiteral("S"));
                s.fieldByName(QStringLiteral("DSJUSTITPEDCOL")).setAsString(justificativa);
                s.post();
                tabelas.alteraPreco(texto(s, "COCREGIAO"), texto(s, "COCFORNECED"), texto(s, "COCPRODUTO"),
                                    preco);
            }
        } catch (...) {
            ActiveDecision(true);
            throw;
        }
        ActiveDecision(true);
    }
    degAnalise->GotoCell(col, row);
    atualizaPainel();
}

void TfrmEqualizacaoForn::atualizaPainel()
{
    const int c = degAnalise->col(), r = degAnalise->row();
    if (cdsStringList->active() && desAnalise->active() && c >= 0 && r >= 0)
        preenchePainel(tabelas.celula(desAnalise->columnValue(0, c), desAnalise->columnValue(1, c),
                                      desAnalise->rowValue(0, r), desAnalise->columnValue(2, c)));
}

void TfrmEqualizacaoForn::cdsAltAnaliseAfterEdit(sup::ClientDataSet &ds)
{
    ds.setTag(kEditado);
}

void TfrmEqualizacaoForn::cdsAltAnaliseAfterPost(sup::ClientDataSet &ds)
{
    const QString regiao = texto(ds, "COCREGIAO"), fornecedor = texto(ds, "COCFORNECED");
    const QString cocProduto = texto(ds, "COCPRODUTO");
    QString produto = cocProduto;
    if (ds.tag() == kEditado) {
        produto = RetornaVlr(QStringLiteral("P"), false);
        ds.setTag(0);
    }
    const int i = FindString(stlCotacao, regiao + fornecedor + produto);
    const double conta = ds.fieldByName(QStringLiteral("CONTA")).asFloat();
    LinhaCotacao l;
    l.chave = regiao + fornecedor + cocProduto;
    l.precoUnit = l.precoEcon = l.precoEconPI = conta;
    l.flag = QStringLiteral("S");
    if (i >= 0) {
        l.cdArvProd = arvoreDaLinha(stlCotacao.at(i));
        stlCotacao[i] = linhaCotacao(l);
    } else {
        // The product code follows the name, up to the brand (codes are at most 10 long).
        QString nome, cdProduto, cdMarca, nmMarca;
        separaProduto(cocProduto, nome, cdProduto, cdMarca, nmMarca);
        l.cdArvProd = BuscaCdArvProd(cdProduto.left(10));
        stlCotacao.append(linhaCotacao(l));
    }
    OrdenaCotacao(stlCotacao);
    degAnalise->viewport()->update();
}

} // namespace Cli_sup03601
