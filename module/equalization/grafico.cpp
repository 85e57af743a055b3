// The equalization's price chart beside the history panel: for the product and region of the
// selected cell, a line per supplier of the region through its last quotations (GetHistoricoPreco,
// one call for all of them) to its price on screen, and the target price when an order of the
// region already read holds one. Off by default; while it is off nothing is asked of the server.
#include "core/nucleo.h"
#include "equalization/Cli_sup03601.h"
#include "framework/handlers.h"
#include "framework/messages.h"
#include "framework/progressanimation.h"
#include "net/checkresult.h"
#include "shell/graficopreco.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "wire/catalog.h"

#include <QAction>
#include <QBoxLayout>
#include <QChartView>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace Cli_sup03601 {

void TfrmEqualizacaoForn::criaGrafico()
{
    sbtGrafico = panBotoes->addButton("sbtGrafico", "Gráfico de Preços", QStyle::SP_FileDialogDetailedView,
                                      [this] { sbtGraficoClick(); });
    sbtGrafico->setCheckable(true);
    QMenu *operacoes = mnuPrincipal->findChild<QMenu *>(QStringLiteral("mnuOperacoes"));
    mnuGrafico = new QAction(QStringLiteral("&Gráfico de Preços"), operacoes);
    mnuGrafico->setObjectName(QStringLiteral("mnuGrafico"));
    mnuGrafico->setCheckable(true);
    operacoes->insertAction(operacoes->actions().value(operacoes->actions().indexOf(mnuHistorico) + 1),
                            mnuGrafico);
    sup::connectHandler(mnuGrafico, &QAction::triggered, this, [this](bool ligado) {
        sbtGrafico->setChecked(ligado);
        sbtGraficoClick();
    });

    panGrafico = new QFrame(panClient);
    panGrafico->setObjectName(QStringLiteral("panGrafico"));
    auto *lg = new QVBoxLayout(panGrafico);
    lg->setContentsMargins(0, 0, 0, 0);
    chtPreco = novoGraficoPreco(panGrafico, "chtPreco");
    lg->addWidget(chtPreco);
    panGrafico->hide();

    // Beside the history panel, under the grid.
    auto *linha = new QWidget(panClient);
    linha->setObjectName(QStringLiteral("panHistoricoGrafico"));
    auto *lh = new QHBoxLayout(linha);
    lh->setContentsMargins(0, 0, 0, 0);
    if (QLayoutItem *antigo = panClient->layout()->replaceWidget(panVisual, linha))
        delete antigo;
    panVisual->setParent(linha);
    // The panel keeps the width its figures need; the chart takes the rest.
    lh->addWidget(panVisual, 0);
    lh->addWidget(panGrafico, 1);
    panVisual->hide();
}

void TfrmEqualizacaoForn::Grafico()
{
    sup036::TelaPrincipal *principal = sup036::telaPrincipal();
    auto *ctrl = sup036::nucleoPrincipal();
    const int col = degAnalise->col(), row = degAnalise->row();
    QList<CotacoesFornecedor> fornecedores;
    std::optional<double> objetivo;
    QString titulo = QStringLiteral("Preços");
    sup::DateTime quando = sup::DateTime::today();
    if (ctrl && cdsStringList->active() && col >= 0 && row >= 0) {
        const QString regiao = desAnalise->columnValue(0, col);
        const QString produto = desAnalise->rowValue(0, row);
        quando = principal->dataDosPrecos();
        if (!ehPseudoProduto(produto)) {
            titulo = atual.nmProduto.trimmed() + QStringLiteral(" – ") + atual.nmRegiao.trimmed();
            // Everything is read before the chart changes: a failed call leaves it as it was.
            sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                                  msgPadrao->Msg(QStringLiteral("Get_Historico")));
            const QStringList colunas = tabelas.fornecedoresDaRegiao(regiao);
            QStringList codigos;
            for (const QString &f : colunas) {
                QString cd, nome;
                separaCodNome(f, cd, nome);
                codigos.append(cd.trimmed());
            }
            const CotacoesPorFornecedor cotacoes = m_cotacoesGrafico.cotacoes(
                ctrl->netControlPedColInt, atual.cdRegiao, atual.cdProduto, atual.cdMarca, codigos);
            for (const QString &f : colunas) {
                QString cd, nome;
                separaCodNome(f, cd, nome);
                fornecedores.append({nome.trimmed().isEmpty() ? cd.trimmed() : nome.trimmed(),
                                     cotacoes.value(cd.trimmed()),
                                     tabelas.precoUnitario(regiao, f, produto)});
            }
            objetivo = precoObjetivoDosItens(ctrl->vCacheItens, atual.cdRegiao, atual.cdProduto);
        }
    }
    desenhaGraficoPreco(chtPreco, montaGraficoPreco(fornecedores, quando, objetivo), titulo);
}

void TfrmEqualizacaoForn::sbtGraficoClick()
{
    const bool ligado = sbtGrafico->isChecked();
    if (ligado) {
        try {
            Grafico();
        } catch (...) {
            sbtGrafico->setChecked(false);
            mnuGrafico->setChecked(false);
            throw;
        }
    }
    panGrafico->setVisible(ligado);
    mnuGrafico->setChecked(ligado);
}

} // namespace Cli_sup03601
