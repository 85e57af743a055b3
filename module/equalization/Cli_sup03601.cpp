/*
 * Shows the quotations of the listed orders as a decision grid, with products down the side and
 * region, supplier and type across the top, plus a detail panel for the current cell.
 * CriaEqualizacaoForn opens the form; its first activation runs MontaDecisionCube, which loads one
 * packet into three datasets, opens the cube and fills tabelas. The cube gives the grid its
 * layout, while the texts and colours of the cells come from tabelas at drawing time. Moving to
 * another cell goes through preenchePainel, which also refreshes the history and chart when they
 * are open.
 */
#include "equalization/Cli_sup03601.h"

#include "core/nucleo.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/messages.h"
#include "framework/numberedit.h"
#include "framework/progressanimation.h"
#include "net/checkresult.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "wire/catalog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace Cli_sup03601 {

// The one instance of the form, null when there is none. CriaEqualizacaoForn makes it and
// LiberaEqualizacaoForn gives it up.
TfrmEqualizacaoForn *frmEqualizacaoForn = nullptr;
// Raised when the form is created and lowered by FormDestroy, LiberaEqualizacaoForn and the unit's
// initialization.
bool boIdCriado = false;
// Asks the next load to call the server even when cdsAuxiliarPed already holds data.
// PreencheAltCotacao lowers it once the answer has been read.
bool boAtualiza = false;
QString stQtd[kLinhasTabela][3];
QString nmColuna[kLinhasTabela][3];

namespace {

const QColor kCinza(191, 205, 219); // clInactiveCaption
const QColor kVermelho(255, 0, 0);
const QColor kAmarelo(255, 255, 0);
const QColor kVerde(0, 255, 0);
constexpr int kLarguraRotulo = 335; // the label columns' least width
// Used both as the display name of the dimension and as the text the drawing code compares to
// recognise its caption, so the two cannot drift apart.
const QString kRotuloPrecoAnterior = QStringLiteral("Preço Anterior");

QColor corDe(CorCelula c)
{
    switch (c) {
    case CorCelula::Cinza:
        return kCinza;
    case CorCelula::Vermelho:
        return kVermelho;
    case CorCelula::Amarelo:
        return kAmarelo;
    case CorCelula::Verde:
        return kVerde;
    case CorCelula::Normal:
        break;
    }
    // Normal cells take the same colour the constructor sets as the grid's data colour.
    return sup::TNewDecisionGrid::clInfoBk;
}

// Takes two grid columns, the label in coluna and the field in the next one, which is why the
// callers pass 0 and 2.
QLineEdit *campoPainel(QWidget *pai, QGridLayout *g, const char *nome, const char *rotulo, int linha,
                       int coluna)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    g->addWidget(new QLabel(QString::fromUtf8(rotulo), pai), linha, coluna);
    g->addWidget(e, linha, coluna + 1);
    return e;
}

sup::TNumberEdit *numeroPainel(QWidget *pai, QGridLayout *g, const char *nome, const char *rotulo, int linha,
                               int coluna)
{
    auto *e = new sup::TNumberEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setDecimals(5);
    // Negative values are expected: preenchePainel shows a Preço Econômico PI below zero in red.
    e->setAllowNegative(true);
    e->setReadOnly(true);
    g->addWidget(new QLabel(QString::fromUtf8(rotulo), pai), linha, coluna);
    g->addWidget(e, linha, coluna + 1);
    return e;
}

// Taking the array by reference keeps both dimensions in its type, so the loops cover the whole
// table and a table of another size does not compile.
void releaseTable(QString (&table)[kLinhasTabela][3])
{
    for (auto &row : table) {
        for (QString &s : row)
            s = QString();
    }
}

void initialization()
{
    boIdCriado = false;
    boAtualiza = false;
}

void finalization()
{
    releaseTable(stQtd);
    releaseTable(nmColuna);
}

// Holds the addresses of the flags, so whoever reads them through this table sees their current
// values.
const sup036::UnitFlag kFlags[] = {
    {"boIdCriado", &boIdCriado},
    {"boAtualiza", &boAtualiza},
};

} // namespace

// Builds the datasets, the cube, the grid, the panel and the menu entries, but loads nothing: the
// data comes with the first activation. The cube stays without a dataset until
// ActiveDecision(true).
TfrmEqualizacaoForn::TfrmEqualizacaoForn(QWidget *parent) : sup::TfrmPadraoSimples(parent)
{
    setObjectName(QStringLiteral("frmEqualizacaoForn"));
    setWindowTitle(QStringLiteral("Equalização de Fornecedores"));
    setScreenCode(QStringLiteral("SUP03601"));
    msgPadrao->add(
        {{QStringLiteral("Get_Analise"), QStringLiteral("Carregando Análise de Dados...")},
         {QStringLiteral("Muitos_Registros"),
          QStringLiteral("Número muito grande de registros. Remova alguns fornecedores ou produtos e "
                         "tente novamente.")},
         {QStringLiteral("Exibindo_Parcial"), QStringLiteral("Exibindo as primeiras %1 linhas")},
         {QStringLiteral("Descarta_Alt"),
          QStringLiteral("Existem alterações não confirmadas. Deseja descartá-las?")},
         // Empty: the corner keeps the dimension names.
         {QStringLiteral("captionFR"), QString()}});

    const auto novo = [this](const char *nome, void (*define)(sup::ClientDataSet &)) {
        auto *ds = new sup::ClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(nome));
        define(*ds);
        return ds;
    };
    cdsAltAnalise = novo("cdsAltAnalise", defineCdsAltAnalise);
    cdsStringList = novo("cdsStringList", defineCdsStringList);
    cdsAuxiliar = novo("cdsAuxiliar", defineCdsAuxiliar);

    decAnalise = new sup::cube::DecisionCube(this);
    decAnalise->setObjectName(QStringLiteral("decAnalise"));
    decAnalise->addDimension(QStringLiteral("COCREGIAO"), QStringLiteral("Região"));
    decAnalise->addDimension(QStringLiteral("COCFORNECED"), QStringLiteral("Fornecedor"));
    // Products are ordered by ordemProdutos; the other dimensions get no order of their own here.
    decAnalise->setValueOrder(
        decAnalise->addDimension(QStringLiteral("COCPRODUTO"), QStringLiteral("Produto")), ordemProdutos);
    decAnalise->addDimension(QStringLiteral("ANTERIORDIME"), QStringLiteral("Preço Anterior"));
    decAnalise->addDimension(QStringLiteral("TIPO"), QStringLiteral("Tipo"));
    decAnalise->addSummary(QStringLiteral("CONTA"), QStringLiteral("CONTA"));
    desAnalise = new sup::cube::DecisionSource(this);
    desAnalise->setObjectName(QStringLiteral("desAnalise"));
    desAnalise->setCube(decAnalise);
    // The positions in these lists are the level numbers used throughout the form: columns 0
    // region, 1 supplier, 2 type; rows 0 product, 1 previous price. Changing the layout means
    // changing each columnValue and rowValue call.
    desAnalise->setLayout(QStringList{"COCREGIAO", "COCFORNECED", "TIPO"},
                          QStringList{"COCPRODUTO", "ANTERIORDIME"});

    qryVerProduto = new sup::TADOIBQuery(this);
    qryVerProduto->setObjectName(QStringLiteral("qryVerProduto"));
    qryVerProduto->SQL = QStringLiteral(
        "SELECT CDPRODUTO, CDARVPROD, NMPRODUTO, CDNVPRODUTO FROM PRODUTO WHERE CDPRODUTO = :P_CDPRODUTO");

    msgMensagensPadroes = sup::newStandardMessages(this);
    sbtProcurar = panBotoes->addButton("sbtProcurar", "Procurar", QStyle::SP_FileDialogContentsView,
                                       [this] { sbtProcurarClick(); });
    sbtImprimir = panBotoes->addButton("sbtImprimir", "Imprimir", QStyle::SP_DialogSaveButton,
                                       [this] { sbtImprimirClick(); });
    sbtHistorico = panBotoes->addButton("sbtHistorico", "Habilitar Histórico", QStyle::SP_FileDialogInfoView,
                                        [this] { sbtHistoricoClick(); });
    sbtHistorico->setCheckable(true);

    // Null when the client panel has another kind of layout. The widgets are still created then,
    // as children of the panel, but are not placed in it.
    auto *lay = qobject_cast<QVBoxLayout *>(panClient->layout());
    lblParcial = new QLabel(panClient);
    lblParcial->setObjectName(QStringLiteral("lblParcial"));
    QFont negrito = lblParcial->font();
    negrito.setBold(true);
    lblParcial->setFont(negrito);
    QPalette vermelho = lblParcial->palette();
    vermelho.setColor(QPalette::WindowText, QColor(255, 0, 0));
    lblParcial->setPalette(vermelho);
    lblParcial->hide();
    degAnalise = new sup::TNewDecisionGrid(panClient);
    degAnalise->setObjectName(QStringLiteral("degAnalise"));
    degAnalise->setDefaultColumnWidth(130);
    degAnalise->setFixedColumnWidth(kLarguraRotulo);
    degAnalise->setRowHeight(17);
    degAnalise->setDataColor(sup::TNewDecisionGrid::clInfoBk);
    degAnalise->setLabelColor(sup::TNewDecisionGrid::clBtnFace);
    degAnalise->setLabelFont(QFont(QStringLiteral("Courier New"), 9));
    degAnalise->setDimensionDisplayName(QStringLiteral("COCPRODUTO"), QStringLiteral("Produto/Marca/Qtde."));
    degAnalise->setDimensionDisplayName(QStringLiteral("ANTERIORDIME"), kRotuloPrecoAnterior);
    ligaPrecoUnit();
    // Before the tables are loaded, or when the grid has no current cell (a negative index), the
    // panel is left alone. The lookup takes region, supplier, product and type, in that order.
    connect(degAnalise, &sup::TNewDecisionGrid::currentCellChanged, this, [this](int c, int r) {
        if (cdsStringList->active() && c >= 0 && r >= 0)
            preenchePainel(tabelas.celula(desAnalise->columnValue(0, c), desAnalise->columnValue(1, c),
                                          desAnalise->rowValue(0, r), desAnalise->columnValue(2, c)));
    });

    auto *painel = new QFrame(panClient);
    painel->setObjectName(QStringLiteral("panDetalhe"));
    auto *g = new QGridLayout(painel);
    edtProduto = campoPainel(painel, g, "edtProduto", "Produto", 0, 0);
    edtUN = campoPainel(painel, g, "edtUN", "Unidade", 0, 2);
    edtNMMarca = campoPainel(painel, g, "edtNMMarca", "Marca", 1, 0);
    edtDesconto = campoPainel(painel, g, "edtDesconto", "Desconto", 1, 2);
    nedPrecoEcon = numeroPainel(painel, g, "nedPrecoEcon", "Preço Econômico", 2, 0);
    nedPrecoEconPI = numeroPainel(painel, g, "nedPrecoEconPI", "Preço Econômico PI", 2, 2);
    nedQtde = numeroPainel(painel, g, "nedQtde", "Quantidade", 3, 0);
    nedDiferenca = numeroPainel(painel, g, "nedDiferenca", "Preço com Desconto", 3, 2);
    if (lay) {
        lay->addWidget(lblParcial);
        lay->addWidget(degAnalise, 1);
        lay->addWidget(painel);
    }
    criaHistorico();
    criaGrafico();
    // Confirm and cancel are also menu entries, ahead of the history's.
    QMenu *operacoes = mnuPrincipal->findChild<QMenu *>(QStringLiteral("mnuOperacoes"));
    // mnuHistorico is the entry the new ones are put in front of, so it must exist by now.
    // Confirm, cancel and the separator each go right before it and so end up in that order.
    mnuConfirmar = sup::addButtonEntry(operacoes, "mnuConfirmar", QStringLiteral("&Confirmar"), sbtConfirmar,
                                       mnuHistorico);
    mnuCancelar =
        sup::addButtonEntry(operacoes, "mnuCancelar", QStringLiteral("C&ancelar"), sbtCancelar, mnuHistorico);
    operacoes->insertSeparator(mnuHistorico);
    resize(1100, 600);
    criaConfirmacao();
}

TfrmEqualizacaoForn::~TfrmEqualizacaoForn()
{
    // The drawing handler captures this form, and the grid, a child widget, outlives this body.
    // Without the hook and the source it cannot call back into a form that is half destroyed.
    degAnalise->onDecisionDrawCell = nullptr;
    degAnalise->setSource(nullptr);
}

void TfrmEqualizacaoForn::FormActivate()
{
    sup::TfrmPadraoSimples::FormActivate();
    update();
    // The base class runs on every activation, the rest just once per opening: CriaEqualizacaoForn
    // raises the flag each time it shows the form.
    if (!primeiraAtivacao)
        return;
    stlCotacao.clear();
    stlOldCotacao.clear();
    // Lowered before the load, so another activation during the load, or after a failed one, does
    // not start it again.
    primeiraAtivacao = false;
    for (QAction *a : {mnuConfirmar, mnuCancelar})
        a->setEnabled(false);
    sbtConfirmar->setEnabled(false);
    sbtCancelar->setEnabled(false);
    panVisual->setVisible(sbtHistorico->isChecked());
    try {
        MontaDecisionCube();
        mnuHistorico->setEnabled(true);
        sbtHistorico->setEnabled(mnuHistorico->isEnabled());
    } catch (...) {
        // A failed load still leaves a usable window: the animation is closed, the focus returns
        // to the grid and the buttons are set, then the error goes on to the caller.
        sup::DeactiveShowAvi();
        if (degAnalise->isEnabled())
            degAnalise->setFocus(Qt::OtherFocusReason);
        BarraFerramenta();
        throw;
    }
    degAnalise->viewport()->update();
    degAnalise->setFocus(Qt::OtherFocusReason);
    // Needs the loaded cube, since it searches the row labels for the product.
    LocalizaCelula();
    BarraFerramenta();
}

void TfrmEqualizacaoForn::FormDestroy()
{
    boIdCriado = false;
    sup::TfrmPadraoSimples::FormDestroy();
}

// Loads the analysis with the repainting off and then refreshes the history and the chart once, if
// their panels are open.
void TfrmEqualizacaoForn::MontaDecisionCube()
{
    try {
        setUpdatesEnabled(false);
        // The load selects cells and refills the panel, and each of these would otherwise fetch
        // the history and the chart. While the flag is up, preenchePainel fills the fields only.
        m_historicoSuspenso = true;
        PreencheAltCotacao(true);
        m_historicoSuspenso = false;
        setUpdatesEnabled(true);
        if (!panVisual->isHidden()) {
            // Lets the window paint the new grid before the history is fetched. User input is held
            // back, so no click can start something else in between.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            Historico();
            update();
        }
        if (!panGrafico->isHidden())
            Grafico();
    } catch (...) {
        // Both settings must be undone on failure too, or the window would stay frozen and the
        // history would no longer follow the cell.
        m_historicoSuspenso = false;
        setUpdatesEnabled(true);
        sup::DeactiveShowAvi();
        throw;
    }
}

void TfrmEqualizacaoForn::LimpaGlobal()
{
    tabelas.limpa();
    // The chart's quotations belong to the analysis read with them.
    m_cotacoesGrafico.clear();
}

// Connects the cube to its data and the grid to the cube, or takes the data away again. When
// switching off, the drawing hook goes first, so no cell is drawn through it while the cube
// closes.
void TfrmEqualizacaoForn::ActiveDecision(bool liga)
{
    if (liga) {
        decAnalise->setDataSet(cdsAltAnalise);
        decAnalise->open();
        desAnalise->setSparseColumns(true);
        desAnalise->setSparseRows(true);
        degAnalise->setSource(desAnalise);
        degAnalise->onDecisionDrawCell = [this](sup::DecisionDrawCell &c) { degAnaliseDecisionDrawCell(c); };
    } else {
        degAnalise->onDecisionDrawCell = nullptr;
        decAnalise->close();
        decAnalise->setDataSet(nullptr);
    }
}

// With recarrega false it just empties the tables and sets the index. With true it reads the
// analysis again and replaces the datasets, the quotation list and the cube.
void TfrmEqualizacaoForn::PreencheAltCotacao(bool recarrega)
{
    LimpaGlobal();
    cdsStringList->setIndexFieldNames(QStringLiteral("COCPRODUTO;COCFORNECED;COCREGIAO;TIPO"));
    if (!recarrega)
        return;
    ActiveDecision(false);
    auto *ctrl = sup036::nucleoPrincipal();
    // Without a core there is nothing to read from, and the cube stays switched off.
    if (!ctrl)
        return;
    // Declared outside the block so that the message about too many records appears after the
    // block has ended and the progress animation is gone.
    bool excedeu = false;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                              msgPadrao->Msg(QStringLiteral("Get_Analise")));
        sup::DataPacket pacote;
        // Data already waiting in cdsAuxiliarPed is used without a server call, unless boAtualiza
        // asks for fresh data. Otherwise the whole order list is sent, together with the brand
        // setting.
        if (!ctrl->cdsAuxiliarPed->active() || ctrl->cdsAuxiliarPed->isEmpty() || boAtualiza) {
            const sup::Variant r = ctrl->netControlPedColInt.call(
                QStringLiteral("GetStringList"),
                sup::callArgs(u"GetStringList",
                              {sup::Variant(ctrl->cdsPedColeta->data()), ctrl->sConsideraMarca}));
            // A refusal must raise before toPacket, which expects a packet.
            if (sup::isServerErrorResult(r))
                sup::CheckResultServ(r, true, 0);
            pacote = r.toPacket();
            // Lowered after the answer was read: if the call fails, the request for fresh data
            // stands for the next load.
            boAtualiza = false;
        } else {
            pacote = ctrl->cdsAuxiliarPed->data();
        }
        // One packet feeds three datasets, each with its own cursor and changes: cdsAltAnalise for
        // the cube and the buyer's edits, cdsStringList for the tables, cdsAuxiliar for the
        // quotation list.
        carregaAltAnalise(*cdsAltAnalise, pacote);
        cdsStringList->setData(pacote);
        cdsAuxiliar->setData(pacote);
        stlCotacao = montaCotacao(*cdsAuxiliar);
        OrdenaCotacao(stlCotacao);
        // Copied after the sorting, so both lists start out equal, entry by entry, and the copy
        // keeps the state as read.
        stlOldCotacao = stlCotacao;
        ActiveDecision(true);
        try {
            tabelas.carrega(*cdsStringList, sup::session().maxLinhasEqualizacao);
        } catch (const MuitosRegistros &) {
            // Going over the line limit is not a failure here: the lines read so far stay in
            // tabelas and are shown, with a notice. Other errors leave the method.
            excedeu = true;
        }
        cdsStringList->first();
        // The cell selected while the tables were empty.
        atualizaPainel();
        // The product labels carry the brand and quantity after the name: no label is cut.
        for (int nivel = 0; nivel < degAnalise->fixedCols(); ++nivel)
            degAnalise->fitLabelColumnWidth(nivel, kLarguraRotulo);
    }
    // The number shown is that of the lines actually held in tabelas. The text is set on every
    // load but is visible only after an overflow.
    lblParcial->setText(msgPadrao->Msg(QStringLiteral("Exibindo_Parcial")).arg(tabelas.linhas()));
    lblParcial->setVisible(excedeu);
    if (excedeu) {
        // What was read is the base: nothing to confirm or cancel until the buyer changes a price.
        BarraFerramenta();
        sup::MensErro(msgPadrao->Msg(QStringLiteral("Muitos_Registros")), true);
    }
}

QString TfrmEqualizacaoForn::RetornaVlr(const QString &tipo, bool aspas) const
{
    // Qualified because the method hides the function of the same name. The values come from
    // atual, so they are those of the cell last shown in the panel.
    return Cli_sup03601::RetornaVlr(atual, tipo, aspas);
}

// Closes the query before setting the parameter, so that it runs again for the new product. A
// product that is not in the table gives an empty string.
QString TfrmEqualizacaoForn::BuscaCdArvProd(const QString &cdProduto)
{
    qryVerProduto->Close();
    qryVerProduto->ParamByName(QStringLiteral("P_CDPRODUTO")).setAsString(cdProduto);
    qryVerProduto->Open();
    return qryVerProduto->IsEmpty() ? QString()
                                    : qryVerProduto->FieldByName(QStringLiteral("CDARVPROD")).asString();
}

void TfrmEqualizacaoForn::BarraFerramenta()
{
    // The changes not yet confirmed in cdsAltAnalise decide the state of the toolbar. With one or
    // more, confirm and cancel are on and printing is off; with none, or with the dataset closed,
    // it is the other way round.
    const bool alterado = cdsAltAnalise->active() && cdsAltAnalise->changeCount() > 0;
    sbtConfirmar->setEnabled(alterado);
    sbtCancelar->setEnabled(alterado);
    mnuConfirmar->setEnabled(alterado);
    mnuCancelar->setEnabled(alterado);
    sbtImprimir->setEnabled(!alterado);
    sbtProcurar->setEnabled(true);
    mnuHistorico->setEnabled(true);
    sbtHistorico->setEnabled(mnuHistorico->isEnabled());
}

// Returns the five labels that apply to a cell and, when posicoes is given, the grid position
// where each label's span starts. posicoes must have room for five numbers and may be null.
QStringList TfrmEqualizacaoForn::CalcIndexVA(int col, int row, int posicoes[5]) const
{
    // Region, supplier, product, previous price, type: the label of the span that holds the cell.
    QStringList v;
    const struct
    {
        bool coluna;
        int nivel;
    } dims[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}, {true, 2}};
    int i = 0;
    for (const auto &d : dims) {
        // A label can cover several columns or rows and is read at its first one: for a region
        // spanning columns 0 to 3, the cell in column 2 gives position 0.
        const int pos =
            d.coluna ? desAnalise->columnSpanStart(d.nivel, col) : desAnalise->rowSpanStart(d.nivel, row);
        v << (d.coluna ? desAnalise->columnValue(d.nivel, pos) : desAnalise->rowValue(d.nivel, pos));
        if (posicoes)
            posicoes[i] = pos;
        ++i;
    }
    return v;
}

// The key of the cell in stlCotacao: region, supplier and product labels joined. Previous price
// and type are left out, so the cells of one supplier and product share a key across types.
QString TfrmEqualizacaoForn::CalcIndex(int col, int row) const
{
    const QStringList v = CalcIndexVA(col, row);
    return v.at(0) + v.at(1) + v.at(2);
}

// Selects the row of the product that is current in the order's items. Without a core, items or an
// active cube, or when the product is not in the grid, the selection stays where it is.
void TfrmEqualizacaoForn::LocalizaCelula()
{
    auto *ctrl = sup036::nucleoPrincipal();
    if (!ctrl || !ctrl->cdsItemPedCol->active() || ctrl->cdsItemPedCol->isEmpty() || !desAnalise->active())
        return;
    // Product code and brand code together, because the same product can appear in one row per
    // brand.
    const QString alvo = ctrl->cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO")).asString() +
                         kSepMarca + ctrl->cdsItemPedCol->fieldByName(QStringLiteral("CDMARCA")).asString();
    for (int r = 0; r < desAnalise->rowCount(); ++r) {
        QString nome, cdProduto, cdMarca, nmMarca;
        // The row label holds name and codes in one text, so it is split before comparing; the
        // names play no part in the match.
        separaProduto(desAnalise->rowValue(0, r), nome, cdProduto, cdMarca, nmMarca);
        if (cdProduto + kSepMarca + cdMarca == alvo) {
            degAnalise->GotoCell(0, r);
            return;
        }
    }
}

// Called for each cell as it is painted, and replaces the text, colour and alignment the cube
// would give. Until cdsStringList is loaded the cells stay as the grid made them.
void TfrmEqualizacaoForn::degAnaliseDecisionDrawCell(sup::DecisionDrawCell &cell)
{
    if (!cdsStringList->active())
        return;
    switch (cell.kind) {
    case sup::DecisionCellKind::Caption: {
        const QString texto = msgPadrao->Msg(QStringLiteral("captionFR"));
        if (!texto.isEmpty())
            cell.text = texto;
        // The previous-price dimension's name, yellow and centred as its labels.
        if (cell.text == kRotuloPrecoAnterior) {
            cell.color = kAmarelo;
            cell.alignment = Qt::AlignCenter;
        }
        return;
    }
    case sup::DecisionCellKind::Label:
        // Label cells have a negative index on the side they belong to: row below 0 for the
        // headings on top, col below 0 for the labels on the left.
        if (cell.row < 0 && cell.col >= 0) {
            if (!cell.text.isEmpty())
                cell.text = TabelasAnalise::rotuloColuna(cell.text);
        } else if (cell.col < 0 && cell.row >= 0) {
            const QString produto = desAnalise->rowValue(0, cell.row);
            // The outermost label column has the lowest index. With the two row levels of the
            // layout, -2 is the product and -1 the previous price.
            if (cell.col == -desAnalise->rowLevels()) {
                if (!cell.text.isEmpty())
                    cell.text = tabelas.rotuloProduto(produto);
            } else {
                CorCelula cor{};
                cell.text = tabelas.rotuloPrecoAnterior(produto, &cor);
                cell.color = corDe(cor);
                cell.alignment = Qt::AlignCenter;
            }
        }
        return;
    case sup::DecisionCellKind::Data: {
        // The same lookup that fills the detail panel, so the grid and the panel show the same
        // values for a cell.
        const Celula c =
            tabelas.celula(desAnalise->columnValue(0, cell.col), desAnalise->columnValue(1, cell.col),
                           desAnalise->rowValue(0, cell.row), desAnalise->columnValue(2, cell.col));
        cell.text = c.texto;
        cell.color = corDe(c.cor);
        cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return;
    }
    }
}

// Fills the panel from c and from the grid's current position, which must belong to the same cell.
// Also updates atual, the cell key and its place in stlCotacao.
void TfrmEqualizacaoForn::preenchePainel(const Celula &c)
{
    const int col = degAnalise->col(), row = degAnalise->row();
    // Compared before the last position is overwritten below. The position is remembered even
    // while the history is suspended, so after a load the same cell does not count as a new one.
    const bool outraCelula = !m_historicoSuspenso && (col != ultimaColuna || row != ultimaLinha);
    const bool refazHistorico = outraCelula && !panVisual->isHidden();
    const bool refazGrafico = outraCelula && !panGrafico->isHidden();
    ultimaColuna = col;
    ultimaLinha = row;
    separaCodNome(desAnalise->columnValue(1, col), atual.cdForneced, atual.nmForneced);
    separaCodNome(desAnalise->columnValue(0, col), atual.cdRegiao, atual.nmRegiao);
    separaProduto(desAnalise->rowValue(0, row), atual.nmProduto, atual.cdProduto, atual.cdMarca,
                  atual.nmMarca);
    atual.cdArvProd = c.cdArvProd;
    chaveCelula = CalcIndex(col, row);
    ValoresCotacao v;
    indiceCotacao = LocateCotacao(stlCotacao, chaveCelula, v);
    // An empty text counts as 0 and is not parsed.
    const auto numero = [](const QString &t) { return t.isEmpty() ? 0.0 : sup::FormattedToFloat(t); };
    edtProduto->setText(c.cdArvProd + QStringLiteral("  ") + atual.nmProduto);
    edtUN->setText(c.unidade);
    edtNMMarca->setText(atual.nmMarca);
    const QString desconto = c.desconto.isEmpty() ? QStringLiteral("0") : c.desconto;
    edtDesconto->setText(desconto);
    nedPrecoEcon->SetNumber(numero(c.precoEcon));
    nedPrecoEconPI->SetNumber(numero(c.precoEconPI));
    QPalette pal = nedPrecoEconPI->palette();
    pal.setColor(QPalette::Text, numero(c.precoEconPI) < 0 ? Qt::red : Qt::black);
    nedPrecoEconPI->setPalette(pal);
    nedQtde->SetNumber(numero(c.quantidade));
    if (desconto != QLatin1String("0")) {
        const double preco = numero(c.precoUnit);
        // The discount text is cut before " %" to get the number. With "10 %" and a unit price of
        // 50 the field shows 50 - (10 * 50 / 100) = 45.
        const double d = sup::FormattedToFloat(desconto.section(QStringLiteral(" %"), 0, 0));
        nedDiferenca->SetNumber(preco - (d * preco / 100));
    }
    // Reached from the grid's signal: a server error is shown here, the panel keeps its values.
    if (refazHistorico)
        sup::runHandler([this] { Historico(); });
    if (refazGrafico)
        sup::runHandler([this] { Grafico(); });
}

// Reuses the form if it exists and creates it otherwise, then shows it as a modal window.
void CriaEqualizacaoForn()
{
    {
        // While the screen is made ready; the buyer works on it with the normal cursor, and its
        // load runs behind the progress animation.
        sup::Hourglass h;
        if (!frmEqualizacaoForn) {
            frmEqualizacaoForn = sup::createForm<TfrmEqualizacaoForn>();
            boIdCriado = true;
        }
        // Raised for a reused form as well, so each opening loads the analysis again.
        frmEqualizacaoForn->primeiraAtivacao = true;
        frmEqualizacaoForn->update();
    }
    frmEqualizacaoForn->showModal();
}

void LiberaEqualizacaoForn()
{
    if (frmEqualizacaoForn) {
        TfrmEqualizacaoForn *f = frmEqualizacaoForn;
        // The global pointer is cleared before the form is freed, so code that runs during the
        // release does not find a form that is going away. Calling this with no form is harmless.
        frmEqualizacaoForn = nullptr;
        f->free();
    }
    boIdCriado = false;
}

// Hands the unit's start, end and flag table to whoever runs the units; both functions are private
// to this unit and are reached through these pointers.
const sup036::UnitSections sections{
    "Cli_sup03601",
    &initialization,
    &finalization,
    kFlags,
};

} // namespace Cli_sup03601
