// The equalization screen's price change: a double click or a digit typed on a cell opens the
// unit-price dialog with the cell's price (or the typed key); what the buyer confirmed goes once
// to every place that keeps the price (aplicaAlteracaoPreco, core/alteracaopreco.h):
// cdsAltAnalise and cdsStringList (their change logs are what the confirmation sends), the
// analysis tables (the cell turns red, the totals follow) and the cell's quotation line. A
// different price enables confirm and cancel and moves the cursor one row down.
#include "equalization/Cli_sup03601.h"

#include "core/format.h"
#include "core/formatsettings.h"
#include "equalization/Cli_sup03602.h"
#include "framework/handlers.h"
#include "framework/numberedit.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace Cli_sup03601 {

namespace {

const QString kCamposCelula = QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO");

// A figure of the detail panel as its text shows it ("2,50 %" gives 2.5); 0 when it reads as none.
double numeroDoPainel(const QString &t)
{
    double v = 0;
    return sup::TryFormattedToFloat(t.section(QStringLiteral(" %"), 0, 0).trimmed(), v) ? v : 0.0;
}

} // namespace

void TfrmEqualizacaoForn::ligaPrecoUnit()
{
    cdsAltAnalise->afterPost = [this](sup::ClientDataSet &ds) { cdsAltAnaliseAfterPost(ds); };
    degAnalise->onKeyPress = [this](QChar &k) { degAnaliseKeyPress(k); };
    sup::connectHandler(degAnalise, &sup::TNewDecisionGrid::cellDoubleClicked, this,
                        [this] { degAnaliseDblClick(); });
}

void TfrmEqualizacaoForn::degAnaliseKeyPress(QChar &key)
{
    const bool numero =
        (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == sup::ptBR().decimalSeparator;
    if (!numero || !decAnalise->active())
        return;
    const QChar tecla = key;
    key = QChar();
    alteraPrecoDaCelula(tecla);
}

void TfrmEqualizacaoForn::degAnaliseDblClick()
{
    alteraPrecoDaCelula(QChar());
}

void TfrmEqualizacaoForn::alteraPrecoDaCelula(QChar tecla)
{
    const int col = degAnalise->col(), row = degAnalise->row();
    if (!desAnalise->active() || !cdsStringList->active() || col < 0 || row < 0)
        return;
    const QStringList v = CalcIndexVA(col, row);
    // The chosen-supplier and grand total rows are no supplier's price.
    if (ehPseudoProduto(v.at(2)))
        return;
    std::optional<PrecoConfirmado> confirmado;
    if (cdsStringList->locate(kCamposCelula, sup::VariantList{v.at(0), v.at(1), v.at(2)},
                              sup::LocateOption::CaseInsensitive)) {
        const double preco =
            precoDaCelula(*cdsAltAnalise, RetornaVlr(QStringLiteral("R"), false),
                          RetornaVlr(QStringLiteral("F"), false), RetornaVlr(QStringLiteral("P"), false));
        confirmado = Cli_sup03602::CriaPrecoUnit(*this, preco, tecla);
    }
    update();
    if (!confirmado || !UpDatePrecoUnit(*confirmado))
        return;
    BarraFerramenta();
    degAnalise->GotoCell(col, row + 1);
    degAnalise->viewport()->update();
}

bool TfrmEqualizacaoForn::UpDatePrecoUnit(const PrecoConfirmado &confirmado)
{
    const int col = degAnalise->col(), row = degAnalise->row();
    AlteracaoPreco a;
    a.regiao = RetornaVlr(QStringLiteral("R"), false);
    a.fornecedor = RetornaVlr(QStringLiteral("F"), false);
    a.produto = RetornaVlr(QStringLiteral("P"), false);
    a.confirmado = confirmado;
    // The cell's figures as its detail panel shows them, for its quotation line.
    a.precoEcon = nedPrecoEcon->GetNumber();
    a.precoEconPI = nedPrecoEconPI->GetNumber();
    a.quantidade = nedQtde->GetNumber();
    a.unidade = edtUN->text();
    a.desconto = numeroDoPainel(edtDesconto->text());
    bool alterou = false;
    {
        // The cube is rebuilt around the edits; the grid's passing trip through an empty layout
        // must not move the selected cell, whose values the rest of the change reads.
        const QSignalBlocker semSelecao(degAnalise);
        ActiveDecision(false);
        try {
            alterou = aplicaAlteracaoPreco({*cdsAltAnalise, *cdsStringList, tabelas, stlCotacao}, a,
                                           [this](const QString &cd) { return BuscaCdArvProd(cd); });
        } catch (...) {
            ActiveDecision(true);
            throw;
        }
        ActiveDecision(true);
    }
    degAnalise->GotoCell(col, row);
    atualizaPainel();
    degAnalise->viewport()->update();
    return alterou;
}

void TfrmEqualizacaoForn::atualizaPainel()
{
    const int c = degAnalise->col(), r = degAnalise->row();
    if (cdsStringList->active() && desAnalise->active() && c >= 0 && r >= 0)
        preenchePainel(tabelas.celula(desAnalise->columnValue(0, c), desAnalise->columnValue(1, c),
                                      desAnalise->rowValue(0, r), desAnalise->columnValue(2, c)));
}

void TfrmEqualizacaoForn::cdsAltAnaliseAfterPost(sup::ClientDataSet &ds)
{
    gravaLinhaDoPost(stlCotacao, ds, [this](const QString &cd) { return BuscaCdArvProd(cd); });
    degAnalise->viewport()->update();
}

} // namespace Cli_sup03601
