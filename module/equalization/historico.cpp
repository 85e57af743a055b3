// The equalization's history panel: for the supplier, product and region of the selected cell,
// the supplier's last quotation with its validity and the variation of the current price against
// it, what would be bought from this supplier and its total, and the product's last purchase.
// While the panel is off nothing is asked of the server.
#include "core/format.h"
#include "core/graficopreco.h"
#include "core/nucleo.h"
#include "core/weeks.h"
#include "equalization/Cli_sup03601.h"
#include "framework/exportgrids.h"
#include "framework/handlers.h"
#include "framework/messages.h"
#include "framework/numberedit.h"
#include "framework/progressanimation.h"
#include "net/checkresult.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "wire/catalog.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>

namespace Cli_sup03601 {

namespace {

// A read-only text box for the panel. A width of 0 sets no limit and leaves the size to the
// layout.
QLineEdit *campo(QWidget *pai, const char *nome, int largura = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    if (largura > 0)
        e->setMaximumWidth(largura);
    return e;
}

// A read-only number box with a fixed count of decimals. Negative numbers are allowed because the
// variation falls below zero when the current price is lower than the last quotation.
sup::TNumberEdit *numero(QWidget *pai, const char *nome, int decimais)
{
    auto *e = new sup::TNumberEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setDecimals(decimais);
    e->setThousandSeparator(true);
    e->setAllowNegative(true);
    e->setReadOnly(true);
    return e;
}

// The captions hold accented letters and are decoded as UTF-8, while the object names elsewhere
// are plain ASCII and go through fromLatin1.
void rotulo(QGridLayout *g, QWidget *pai, const char *texto, int linha, int coluna)
{
    g->addWidget(new QLabel(QString::fromUtf8(texto), pai), linha, coluna);
}

// A figure that may be missing (the variation, the supplier totals): empty while null.
void mostra(sup::TNumberEdit *e, const sup::Field &f)
{
    // Null and 0 are different answers here: an empty box says there is nothing to compare or add
    // up, a 0 is a real result.
    if (f.isNull())
        e->clear();
    else
        e->SetNumber(f.asFloat());
}

// The supplier's rows of cdsAuxiliar for the scope; the filter the dataset had comes back after.
class FiltroFornecedor
{
public:
    // The old filter and its state are saved in the initializer list, before the body replaces
    // them. The supplier code passes through quoteFilterText, since it becomes part of a filter
    // expression.
    FiltroFornecedor(sup::ClientDataSet &ds, const QString &fornecedor)
        : m_ds(ds), m_filtro(ds.filter()), m_filtrado(ds.filtered())
    {
        ds.setFilter(QStringLiteral("[CDFORNITMAP]= ") + sup::ClientDataSet::quoteFilterText(fornecedor));
        ds.setFiltered(true);
    }
    ~FiltroFornecedor()
    {
        // Filtering is switched off while the text is swapped, so the old expression takes effect
        // again only if it was active before.
        m_ds.setFiltered(false);
        m_ds.setFilter(m_filtro);
        m_ds.setFiltered(m_filtrado);
    }
    // A copy would restore the filter a second time, possibly over one set in the meantime.
    FiltroFornecedor(const FiltroFornecedor &) = delete;
    FiltroFornecedor &operator=(const FiltroFornecedor &) = delete;

private:
    sup::ClientDataSet &m_ds;
    QString m_filtro;
    bool m_filtrado;
};

} // namespace

// Builds the datasets, the menu and the hidden panel. It has to run before criaGrafico, which
// inserts its action after mnuHistorico in mnuOperacoes and moves panVisual into a row shared with
// the chart.
void TfrmEqualizacaoForn::criaHistorico()
{
    msgPadrao->add({{QStringLiteral("Get_Historico"), QStringLiteral("Carregando dados do histórico...")},
                    {QStringLiteral("DES_HIST"), QStringLiteral("Desabilitar Histórico")},
                    {QStringLiteral("HAB_HIST"), QStringLiteral("Habilitar Histórico")}});

    const auto novo = [this](const char *nome) {
        auto *ds = new sup::ClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        return ds;
    };
    cdsHistorico = novo("cdsHistorico");
    cdsHistorico->addField(QStringLiteral("P_VRULTCOT_PRUN"), sup::FieldType::Float);
    cdsHistorico->addField(QStringLiteral("P_VRULTCOT_ECO"), sup::FieldType::Float);
    cdsHistorico->addField(QStringLiteral("P_DTINIVAL_ULTCOT"), sup::FieldType::DateTime);
    cdsHistorico->addField(QStringLiteral("P_DTFINVAL_ULTCOT"), sup::FieldType::DateTime);
    // The variation doesn't come from the server: it is calculated on the client by
    // cdsHistoricoCalcFields from the last quoted price and m_precoHistorico.
    cdsHistorico->addCalcField(QStringLiteral("P_PERVARIACAO"), sup::FieldType::Float);
    cdsHistorico->onCalcFields = [this](sup::ClientDataSet &ds) { cdsHistoricoCalcFields(ds); };
    cdsUltCompra = novo("cdsUltCompra");
    cdsUltCompra->addField(QStringLiteral("CDMARCA"), sup::FieldType::String, 5);
    cdsUltCompra->addField(QStringLiteral("CDFORNECED"), sup::FieldType::String, 21);
    cdsUltCompra->addField(QStringLiteral("VRPREUNIAF"), sup::FieldType::Float);
    cdsUltCompra->addField(QStringLiteral("NMFANTFORN"), sup::FieldType::String, 40);
    cdsUltCompra->addField(QStringLiteral("NMMARCA"), sup::FieldType::String, 20);
    // This dataset and the next are filled locally by Historico with at most one row each: the
    // first sums what was chosen from the supplier, the second all that the supplier quoted.
    cdsDadosHistForn = novo("cdsDadosHistForn");
    cdsDadosHistForn->addField(QStringLiteral("QTTOTFORNESC"), sup::FieldType::Float);
    cdsDadosHistTotForn = novo("cdsDadosHistTotForn");
    cdsDadosHistTotForn->addField(QStringLiteral("QTTOTFORN"), sup::FieldType::Float);

    mnuPrincipal = new QMenuBar(this);
    mnuPrincipal->setObjectName(QStringLiteral("mnuPrincipal"));
    QMenu *operacoes = mnuPrincipal->addMenu(QStringLiteral("&Operações"));
    operacoes->setObjectName(QStringLiteral("mnuOperacoes"));
    mnuHistorico = operacoes->addAction(QStringLiteral("&Histórico"));
    mnuHistorico->setObjectName(QStringLiteral("mnuHistorico"));
    mnuHistorico->setEnabled(false);
    sup::connectHandler(mnuHistorico, &QAction::triggered, this, [this] { mnuHistoricoClick(); });
    // The analysis grid as laid out, to a spreadsheet (also Ctrl+E on the grid).
    QAction *exportar = operacoes->addAction(sup::exportMenuText());
    exportar->setObjectName(QStringLiteral("mnuExportar"));
    sup::connectHandler(exportar, &QAction::triggered, this, [this] { sup::ExportarGrade(degAnalise); });
    // The menu bar is given to the layout, which keeps it above the content and out of the area of
    // the other widgets.
    layout()->setMenuBar(mnuPrincipal);
    sbtHistorico->setEnabled(false);

    panVisual = new QFrame(panClient);
    panVisual->setObjectName(QStringLiteral("panVisual"));
    auto *linha = new QHBoxLayout(panVisual);
    linha->setContentsMargins(0, 0, 0, 0);

    auto *gbUltCot = new QGroupBox(QStringLiteral("Última Cotação do Fornecedor"), panVisual);
    gbUltCot->setObjectName(QStringLiteral("gbUltCotacao"));
    auto *g1 = new QGridLayout(gbUltCot);
    edtSemIni_UltCot = campo(gbUltCot, "edtSemIni_UltCot", 40);
    edtValIni_UltCot = campo(gbUltCot, "edtValIni_UltCot", 90);
    edtSemFin_UltCot = campo(gbUltCot, "edtSemFin_UltCot", 40);
    edtValFin_UltCot = campo(gbUltCot, "edtValFin_UltCot", 90);
    rotulo(g1, gbUltCot, "Validade", 0, 0);
    g1->addWidget(edtSemIni_UltCot, 0, 1);
    g1->addWidget(edtValIni_UltCot, 0, 2);
    rotulo(g1, gbUltCot, "a", 0, 3);
    g1->addWidget(edtSemFin_UltCot, 0, 4);
    g1->addWidget(edtValFin_UltCot, 0, 5);
    nedPrUn_UltCot = numero(gbUltCot, "nedPrUn_UltCot", 5);
    nedPrEco_UltCot = numero(gbUltCot, "nedPrEco_UltCot", 5);
    nedVariacao = numero(gbUltCot, "nedVariacao", 2);
    rotulo(g1, gbUltCot, "Preço Unitário", 1, 0);
    g1->addWidget(nedPrUn_UltCot, 1, 1, 1, 2);
    rotulo(g1, gbUltCot, "Preço Econômico", 1, 3);
    g1->addWidget(nedPrEco_UltCot, 1, 4, 1, 2);
    rotulo(g1, gbUltCot, "Var.(%)", 2, 0);
    g1->addWidget(nedVariacao, 2, 1, 1, 2);

    auto *gbForn = new QGroupBox(QStringLiteral("Informações do Fornecedor"), panVisual);
    gbForn->setObjectName(QStringLiteral("gbInfFornecedor"));
    auto *g2 = new QGridLayout(gbForn);
    nedEscolhidoForn = numero(gbForn, "nedEscolhidoForn", 5);
    nedTotEscolForn = numero(gbForn, "nedTotEscolForn", 5);
    rotulo(g2, gbForn, "Escolhido do Fornecedor", 0, 0);
    g2->addWidget(nedEscolhidoForn, 0, 1);
    rotulo(g2, gbForn, "Total do Fornecedor", 1, 0);
    g2->addWidget(nedTotEscolForn, 1, 1);

    auto *gbCompra = new QGroupBox(QStringLiteral("Última Compra"), panVisual);
    gbCompra->setObjectName(QStringLiteral("gbUltCompra"));
    auto *g3 = new QGridLayout(gbCompra);
    edtMarcaUltCompra = campo(gbCompra, "edtMarcaUltCompra");
    edtFornUltCompra = campo(gbCompra, "edtFornUltCompra");
    nedPrUnitCompra = numero(gbCompra, "nedPrUnitCompra", 5);
    rotulo(g3, gbCompra, "Marca", 0, 0);
    g3->addWidget(edtMarcaUltCompra, 0, 1);
    rotulo(g3, gbCompra, "Fornecedor", 1, 0);
    g3->addWidget(edtFornUltCompra, 1, 1);
    rotulo(g3, gbCompra, "Pr. Unitário", 2, 0);
    g3->addWidget(nedPrUnitCompra, 2, 1);

    linha->addWidget(gbUltCot, 3);
    linha->addWidget(gbForn, 2);
    linha->addWidget(gbCompra, 2);
    // The panel goes to the end of the client area's layout; criaGrafico later puts its shared row
    // in this same place.
    if (auto *lay = qobject_cast<QVBoxLayout *>(panClient->layout()))
        lay->addWidget(panVisual);
    // Hidden is also the "off" state: sbtCancelarClick and sbtConfirmarClick test isHidden to
    // decide whether to call Historico.
    panVisual->hide();
    // The panel's figures to a spreadsheet: one row under their captions (Ctrl+E in the panel).
    sup::installExportAction(panVisual, [this] {
        using sup::ExportKind;
        // The boxes are read when the export is asked for, so it carries the figures of the cell
        // shown at that moment. The weeks and dates sit in plain text boxes and therefore state
        // their kind; the number boxes need none.
        return sup::exportTableOf({
            {QStringLiteral("Validade Inicial (Semana)"), edtSemIni_UltCot, ExportKind::Number},
            {QStringLiteral("Validade Inicial"), edtValIni_UltCot, ExportKind::Date},
            {QStringLiteral("Validade Final (Semana)"), edtSemFin_UltCot, ExportKind::Number},
            {QStringLiteral("Validade Final"), edtValFin_UltCot, ExportKind::Date},
            {QStringLiteral("Preço Unitário"), nedPrUn_UltCot},
            {QStringLiteral("Preço Econômico"), nedPrEco_UltCot},
            {QStringLiteral("Var.(%)"), nedVariacao},
            {QStringLiteral("Escolhido do Fornecedor"), nedEscolhidoForn},
            {QStringLiteral("Total do Fornecedor"), nedTotEscolForn},
            {QStringLiteral("Marca da Última Compra"), edtMarcaUltCompra},
            {QStringLiteral("Fornecedor da Última Compra"), edtFornUltCompra},
            {QStringLiteral("Pr. Unitário da Última Compra"), nedPrUnitCompra},
        });
    });
}

// Gives the change in percent relative to the last quotation: from 8.00 to 10.00 is (10 - 8) / 8 *
// 100 = 25, from 8.00 to 6.00 is -25. If either price is zero or below, the field isn't set; this
// avoids a division by zero and leaves the box empty.
void TfrmEqualizacaoForn::cdsHistoricoCalcFields(sup::ClientDataSet &ds)
{
    // Against the price of the selected cell's row (m_precoHistorico, read before the load).
    const double ultima = ds.fieldByName(QStringLiteral("P_VRULTCOT_PRUN")).asFloat();
    if (ultima > 0 && m_precoHistorico > 0)
        ds.fieldByName(QStringLiteral("P_PERVARIACAO"))
            .setAsFloat((m_precoHistorico - ultima) / ultima * 100);
}

// Reads everything for the selected cell into the datasets first and touches the boxes only
// afterwards, so a failed call leaves the previous figures on the panel. The inner block ends the
// animation and restores the filter of cdsAuxiliar before anything is shown. Exceptions go on to
// the caller after a repaint.
void TfrmEqualizacaoForn::Historico()
{
    auto *ctrl = sup036::nucleoPrincipal();
    if (!ctrl)
        return;
    try {
        {
            sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                                  msgPadrao->Msg(QStringLiteral("Get_Historico")));
            // The selected cell's row of cdsStringList, whose unit price the variation compares.
            m_precoHistorico = 0;
            // If the row isn't found the price stays 0, and the variation is then left empty
            // instead of using the previous cell's price. A successful locate also moves the
            // current row of cdsStringList.
            if (cdsStringList->active() &&
                cdsStringList->locate(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO"),
                                      sup::VariantList{RetornaVlr(QStringLiteral("R"), false),
                                                       RetornaVlr(QStringLiteral("F"), false),
                                                       RetornaVlr(QStringLiteral("P"), false)},
                                      sup::LocateOption::CaseInsensitive))
                m_precoHistorico = cdsStringList->fieldByName(QStringLiteral("PRECOUNIT")).asFloat();

            const sup::VariantList r =
                leHistorico(ctrl->netControlPedColInt, atual.cdRegiao, atual.cdForneced, atual.cdProduto);
            // Must come after m_precoHistorico is set, because the calculated variation of the
            // loaded row uses it.
            cdsHistorico->setData(r.at(0).toPacket());
            cdsUltCompra->setData(r.at(1).toPacket());

            // Closing and creating again empties both totals, so nothing of the previous cell's
            // supplier is added in. If the supplier has no rows, they stay without a row and both
            // boxes are empty.
            cdsDadosHistForn->close();
            cdsDadosHistForn->createDataSet();
            cdsDadosHistTotForn->close();
            cdsDadosHistTotForn->createDataSet();
            sup::Field &escolhido = cdsDadosHistForn->fieldByName(QStringLiteral("QTTOTFORNESC"));
            sup::Field &total = cdsDadosHistTotForn->fieldByName(QStringLiteral("QTTOTFORN"));
            // With "T" every product counts; otherwise only those found in cdsPrSubGrProd, and a
            // closed or empty list there means that none does.
            const bool todos = ctrl->sListaSubGrupo == QLatin1String("T");
            sup::ClientDataSet *produtos = ctrl->cdsPrSubGrProd;
            // Must be a named variable that lives to the end of the block: the loop sees only this
            // supplier's rows while it exists.
            FiltroFornecedor filtro(*cdsAuxiliar, atual.cdForneced);
            for (cdsAuxiliar->first(); !cdsAuxiliar->eof(); cdsAuxiliar->next()) {
                for (sup::ClientDataSet *ds : {cdsDadosHistForn, cdsDadosHistTotForn}) {
                    // The first pass creates the single row and later passes edit it. That happens
                    // even for a row that isn't counted, so a supplier with nothing to count ends
                    // with a row whose sum is null and shows as empty.
                    if (ds->isEmpty())
                        ds->append();
                    else
                        ds->edit();
                }
                // Each item comes as a price row and a variation row with the same figures: it is
                // counted once, on its price row.
                const bool conta =
                    cdsAuxiliar->fieldByName(QStringLiteral("TIPO")).asString() == kTipoPreco &&
                    !ehPseudoProduto(cdsAuxiliar->fieldByName(QStringLiteral("COCPRODUTO")).asString()) &&
                    (todos ||
                     (produtos->active() && !produtos->isEmpty() &&
                      produtos->locate(QStringLiteral("CDPRODUTO"),
                                       cdsAuxiliar->fieldByName(QStringLiteral("CDPRODITMAP")).value(),
                                       sup::LocateOption::CaseInsensitive)));
                if (conta) {
                    // The value of a counted item always enters the total, and enters the chosen
                    // sum only when marked "S". For example, 10 units at 2.50 marked "S" and 4
                    // units at 5.00 unmarked give 25 chosen and 45 in total. If no item is marked,
                    // the chosen sum stays null and its box is empty, not 0.
                    const double valor = cdsAuxiliar->fieldByName(QStringLiteral("QTDE")).asFloat() *
                                         cdsAuxiliar->fieldByName(QStringLiteral("PRECOUNIT")).asFloat();
                    if (cdsAuxiliar->fieldByName(QStringLiteral("IDCOTALTER")).asString() ==
                        QLatin1String("S"))
                        escolhido.setAsFloat(escolhido.asFloat() + valor);
                    total.setAsFloat(total.asFloat() + valor);
                }
                // Both datasets were put into append or edit above, so both are posted on every
                // pass, counted or not.
                cdsDadosHistForn->post();
                cdsDadosHistTotForn->post();
            }
        }

        const sup::Field &prUn = cdsHistorico->fieldByName(QStringLiteral("P_VRULTCOT_PRUN"));
        // No last quotation or purchase shows the price 0.
        nedPrUn_UltCot->SetNumber(prUn.asFloat());
        nedPrEco_UltCot->SetNumber(cdsHistorico->fieldByName(QStringLiteral("P_VRULTCOT_ECO")).asFloat());
        // A price of 0 stands for no last quotation. The validity boxes are then cleared,
        // otherwise they would still show the dates of the cell selected before.
        if (prUn.asFloat() != 0) {
            const sup::DateTime ini =
                cdsHistorico->fieldByName(QStringLiteral("P_DTINIVAL_ULTCOT")).asDateTime();
            const sup::DateTime fin =
                cdsHistorico->fieldByName(QStringLiteral("P_DTFINVAL_ULTCOT")).asDateTime();
            // "ddddd" is the short date format; the week numbers beside it are derived from the
            // same two dates.
            edtValIni_UltCot->setText(sup::FormatDateTime(QStringLiteral("ddddd"), ini));
            edtValFin_UltCot->setText(sup::FormatDateTime(QStringLiteral("ddddd"), fin));
            edtSemIni_UltCot->setText(QString::number(sup::NumeroSemana(ini)));
            edtSemFin_UltCot->setText(QString::number(sup::NumeroSemana(fin)));
        } else {
            for (QLineEdit *e : {edtValIni_UltCot, edtValFin_UltCot, edtSemIni_UltCot, edtSemFin_UltCot})
                e->clear();
        }
        mostra(nedVariacao, cdsHistorico->fieldByName(QStringLiteral("P_PERVARIACAO")));
        mostra(nedEscolhidoForn, cdsDadosHistForn->fieldByName(QStringLiteral("QTTOTFORNESC")));
        mostra(nedTotEscolForn, cdsDadosHistTotForn->fieldByName(QStringLiteral("QTTOTFORN")));
        edtMarcaUltCompra->setText(cdsUltCompra->fieldByName(QStringLiteral("NMMARCA")).asString().trimmed());
        edtFornUltCompra->setText(
            cdsUltCompra->fieldByName(QStringLiteral("NMFANTFORN")).asString().trimmed());
        nedPrUnitCompra->SetNumber(cdsUltCompra->fieldByName(QStringLiteral("VRPREUNIAF")).asFloat());
        // Applied after every load to all line edits inside the panel, and then to the boxes of
        // the selected cell outside it.
        for (QLineEdit *e : panVisual->findChildren<QLineEdit *>())
            e->setReadOnly(true);
        for (QLineEdit *e :
             std::initializer_list<QLineEdit *>{edtProduto, edtUN, edtNMMarca, edtDesconto, nedPrecoEcon,
                                                nedPrecoEconPI, nedQtde, nedDiferenca})
            e->setReadOnly(true);
        update();
    } catch (...) {
        update();
        throw;
    }
}

// Acts on the state the button already has. When switching on, the figures are read before the
// panel appears, so it isn't shown with old or empty boxes; when switching off, nothing is read
// and the panel is only hidden.
void TfrmEqualizacaoForn::sbtHistoricoClick()
{
    const bool ligado = sbtHistorico->isChecked();
    if (ligado) {
        // Lets pending repaints through before the server call blocks the screen. User input is
        // held back so that a second click can't enter this handler again.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            Historico();
        } catch (...) {
            // The panel stays off, and so does the toggle.
            sbtHistorico->setChecked(false);
            throw;
        }
        sbtHistorico->update();
    }
    panVisual->setVisible(ligado);
    // The hint and the menu text name the action the next click will do. mnuHistoricoClick reads
    // the state back from this text, so both must be set on each change.
    const QString texto = msgPadrao->Msg(ligado ? QStringLiteral("DES_HIST") : QStringLiteral("HAB_HIST"));
    sbtHistorico->setHint(texto);
    mnuHistorico->setText(texto);
}

void TfrmEqualizacaoForn::mnuHistoricoClick()
{
    // The menu item has no check mark and its text tells the state. At first it reads
    // "&Histórico", which differs from the DES_HIST text, so the first click switches the panel
    // on; once it shows that text, the next click switches it off.
    sbtHistorico->setChecked(mnuHistorico->text() != msgPadrao->Msg(QStringLiteral("DES_HIST")));
    // Called directly because setChecked changes the button without emitting its clicked signal.
    sbtHistoricoClick();
}

} // namespace Cli_sup03601
