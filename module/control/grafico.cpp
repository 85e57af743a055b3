// The item grid's price chart: another entry of the grid's actions (its context menu, beside
// "Exportar…"). For the current item's product and brand in the current order's region, a line per
// supplier of the request's orders in that region, through its last quotations (GetHistoricoPreco,
// one call for all of them) to its price in the order (dated by the start of the period the list was asked
// for) when that order's items were already read, and the item's target price. It opens in a window of its
// own; nothing is asked of the server until the buyer picks the entry.
#include "control/Cli_sup03600.h"
#include "framework/dateeditplus.h"
#include "framework/handlers.h"
#include "framework/messages.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "net/checkresult.h"
#include "shell/graficopreco.h"
#include "shell/hostwindow.h"
#include "wire/catalog.h"

#include <QAction>
#include <QChartView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace Cli_sup03600 {

namespace {

QString texto(const sup::ClientDataSet &ds, int linha, const char *campo)
{
    const int i = ds.fieldByName(QString::fromLatin1(campo)).index();
    return ds.valueAt(linha, i).toString().trimmed();
}

// The unit price of the product and brand in an item packet; 0 when the order does not hold it.
double precoNoPacote(const sup::Variant &itens, const QString &produto, const QString &marca)
{
    if (!itens.isPacket())
        return 0;
    const sup::DataPacket &p = itens.toPacket();
    const int ip = p.fieldIndex(QStringLiteral("CDPRODUTO")), im = p.fieldIndex(QStringLiteral("CDMARCA")),
              iv = p.fieldIndex(QStringLiteral("VRITEMPEDCOL"));
    if (ip < 0 || iv < 0)
        return 0;
    for (const QList<sup::Variant> &r : p.rows)
        if (r.value(ip).toString().trimmed() == produto &&
            (im < 0 || r.value(im).toString().trimmed() == marca))
            return r.value(iv).toDouble();
    return 0;
}

} // namespace

void TfrmCtrlPedColeta::criaGraficoPreco()
{
    actGraficoPreco = new QAction(QStringLiteral("Gráfico de Preços"), dbgItemPedCol);
    actGraficoPreco->setObjectName(QStringLiteral("actGraficoPreco"));
    dbgItemPedCol->addAction(actGraficoPreco);
    sup::connectHandler(actGraficoPreco, &QAction::triggered, this, [this] { actGraficoPrecoClick(); });
}

sup::DateTime TfrmCtrlPedColeta::dataDosPrecos() const
{
    const sup::DateTime ini = depDataIni->GetDate().datePart();
    return ini.days() > 0 ? ini : sup::DateTime::today();
}

void TfrmCtrlPedColeta::actGraficoPrecoClick()
{
    if (!cdsItemPedCol->active() || cdsItemPedCol->isEmpty() || !cdsPedColeta->active() ||
        cdsPedColeta->isEmpty())
        return;
    const QString produto = cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString().trimmed();
    const QString marca = cdsItemPedCol->fieldByName(QStringLiteral("CDMARCA")).asString().trimmed();
    const sup::Field &obj = cdsItemPedCol->fieldByName(QStringLiteral("VRPRECOOBJETIVO"));
    const std::optional<double> objetivo = obj.isNull() ? std::nullopt : std::optional<double>(obj.asFloat());
    const double precoItem = cdsItemPedCol->fieldByName(QStringLiteral("VRITEMPEDCOL")).asFloat();
    const QString titulo = cdsItemPedCol->fieldByName(QStringLiteral("NMPRODUTO")).asString().trimmed() +
                           QStringLiteral(" – ") +
                           cdsPedColeta->fieldByName(QStringLiteral("NMREGIAO")).asString().trimmed();
    const int atual = cdsPedColeta->recNo() - 1;
    const sup::ClientDataSet &ped = *cdsPedColeta;
    const QString regiao = texto(ped, atual, "CDREGIAO"), pedido = texto(ped, atual, "NRPEDIDOCOL");

    QList<Cli_sup03601::CotacoesFornecedor> fornecedores;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                              QStringLiteral("Carregando dados do histórico..."));
        QSet<QString> vistos;
        QStringList codigos;
        // The list's rows read in place: the cursor stays, so no item load starts.
        for (int i = 0; i < ped.recordCount(); ++i) {
            const QString forn = texto(ped, i, "CDFORNECED");
            if (texto(ped, i, "NRPEDIDOCOL") != pedido || texto(ped, i, "CDREGIAO") != regiao ||
                vistos.contains(forn))
                continue;
            vistos.insert(forn);
            codigos.append(forn);
            double preco = 0;
            if (i == atual) {
                preco = precoItem;
            } else {
                const ChavePedido chave{texto(ped, i, "CDFILIAL"), texto(ped, i, "NRPEDCOLETA"), forn, regiao,
                                        pedido};
                const int e = vCacheItens.indexOf(chave);
                if (e >= 0)
                    preco = precoNoPacote(vCacheItens.entrada(e).itens, produto, marca);
            }
            const QString nome = texto(ped, i, "NMFANTFORN");
            fornecedores.append({nome.isEmpty() ? forn : nome, {}, preco});
        }
        if (m_geracaoGrafico != vCacheItens.geracao()) {
            m_cotacoesGrafico.clear();
            m_geracaoGrafico = vCacheItens.geracao();
        }
        const Cli_sup03601::CotacoesPorFornecedor cotacoes =
            m_cotacoesGrafico.cotacoes(netControlPedColInt, regiao, produto, marca, codigos);
        for (int i = 0; i < codigos.size(); ++i)
            fornecedores[i].cotacoes = cotacoes.value(codigos.at(i));
    }

    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmGraficoPreco"));
    dlg.setWindowTitle(QStringLiteral("Gráfico de Preços"));
    auto *lay = new QVBoxLayout(&dlg);
    QChartView *grafico = Cli_sup03601::novoGraficoPreco(&dlg, "chtPreco");
    Cli_sup03601::desenhaGraficoPreco(
        grafico, Cli_sup03601::montaGraficoPreco(fornecedores, dataDosPrecos(), objetivo), titulo);
    lay->addWidget(grafico);
    auto *botoes = new QDialogButtonBox(&dlg);
    QPushButton *fechar = botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(botoes);
    dlg.resize(640, 400);
    sup::Prompts::modal(
        &dlg,
        [&] { return dlg.exec() == QDialog::Accepted ? sup::ModalResult::Ok : sup::ModalResult::Cancel; },
        [&](int r) {
            if (dlg.isVisible())
                dlg.done(r == sup::ModalResult::Ok ? QDialog::Accepted : QDialog::Rejected);
        });
}

} // namespace Cli_sup03600
