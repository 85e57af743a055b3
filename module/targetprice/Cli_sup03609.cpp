/*
 * Runs the modal grid screen where target prices are edited per product and brand. The first
 * activation loads the rows from the server; edited prices then gather in the dataset's change log
 * until confirming sends the delta with UpdItem and merges the log. The negotiation flag takes
 * another path: alternaNegociacao sends it at once with SetObsItmPedCol and rebuilds the log so
 * that pending prices survive. CriaPrecoObjetivo opens the screen on a given core, and closing it
 * makes the main screen read its list again.
 */
#include "targetprice/Cli_sup03609.h"

#include "core/listapedidos.h"
#include "core/nucleo.h"
#include "core/operacoes.h"
#include "data/abort.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/messages.h"
#include "framework/progressanimation.h"
#include "framework/prompts.h"
#include "operations/Cli_sup03612.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "targetprice/Cli_sup03610.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <cmath>
#include <exception>

namespace {

const QString kPreco = QStringLiteral("VRPRECOOBJETIVO");
const QString kNegociacao = QStringLiteral("IDITPEDPRIONEG");

QString texto(const sup::ClientDataSet &ds, const char *campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

// Only an explicit Yes gives true; any other result of the prompt counts as a refusal.
bool confirmaSimNao(const QString &t)
{
    return sup::Prompts::message(sup::DialogType::Confirmation, t,
                                 sup::DialogButton::Yes | sup::DialogButton::No) == sup::ModalResult::Yes;
}

// A target-price change still pending: the row's key, its loaded price and its price now.
struct Pendente
{
    QString produto, marca;
    sup::Variant antes, depois;
};

// Reads the change log as pairs, an Original row directly followed by its Modified row, and keeps
// the pairs whose price differs. A price changed from 5.00 to 6.50 comes out with antes 5.00 and
// depois 6.50.
QList<Pendente> pendentes(const sup::ClientDataSet &ds)
{
    QList<Pendente> out;
    const sup::DataPacket d = ds.delta();
    const int fProd = d.fieldIndex(QStringLiteral("CDPRODUTO")),
              fMarca = d.fieldIndex(QStringLiteral("CDMARCA")), fPreco = d.fieldIndex(kPreco);
    // The bound leaves room for the row after r, so a delta of no rows or one row gives an empty
    // list.
    for (int r = 0; r + 1 < d.rowCount(); ++r) {
        if (d.kind(r) != sup::RowKind::Original || d.kind(r + 1) != sup::RowKind::Modified)
            continue;
        const sup::Variant antes = d.rows.at(r).at(fPreco), depois = d.rows.at(r + 1).at(fPreco);
        // Null equals only null: null to null is no change, null to 4.00 is one. Two present
        // prices are compared as numbers.
        const bool igual = antes.isNull() || depois.isNull() ? antes.isNull() == depois.isNull()
                                                             : antes.toDouble() == depois.toDouble();
        if (!igual)
            out << Pendente{d.rows.at(r).at(fProd).toString(), d.rows.at(r).at(fMarca).toString(), antes,
                            depois};
        // Steps over the Modified row just used; the loop's own increment then reaches the next
        // pair.
        ++r;
    }
    return out;
}

// The flag and observation the dialog (or the unflagging) wrote into the first record go to
// every brand's record of the product.
void estendeAsMarcas(sup::ClientDataSet &obs)
{
    obs.first();
    // Both values are copied out before the loop, because fieldByName reads the current record and
    // that moves with next().
    const QString flag = obs.fieldByName(kNegociacao).asString();
    const sup::Variant observacao = obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).value();
    // Starts at the second record, since the first is the source. With a single record nothing is
    // written.
    for (obs.next(); !obs.eof(); obs.next()) {
        obs.edit();
        obs.fieldByName(kNegociacao).setAsString(flag);
        obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).setValue(observacao);
        obs.post();
    }
    obs.first();
}

} // namespace

QString TfrmPrecoObjetivo::textoConf()
{
    return QStringLiteral(
        "Caso um ou mais itens estejam sem o preço objetivo, esta operação pode recalculá-los "
        "conforme os pedidos marcados. Deseja prosseguir?");
}

TfrmPrecoObjetivo::TfrmPrecoObjetivo(Cli_sup03600::NucleoCtrlPedColeta &nucleo, QWidget *parent)
    : sup::TfrmPadraoGrid(parent), m_nucleo(nucleo)
{
    setObjectName(QStringLiteral("frmPrecoObjetivo"));
    setWindowTitle(QStringLiteral("Preço Objetivo do Pedido de Coleta"));
    setScreenCode(QStringLiteral("SUP03609"));
    resize(640, 460);
    msgPadrao =
        new sup::TMessages({{"GetPrecoObjetivo", "Recebendo preço objetivo do servidor..."},
                            {"CONF", textoConf()},
                            {"SetUpdate", "Alterando preço objetivo no servidor..."},
                            {"Canc", "Cancelar operação?"},
                            {"Preco_Maior_Zero", "Preço Objetivo deve ser maior que zero."},
                            {"Descarta_Alt", "Existem alterações não confirmadas. Deseja descartá-las?"}},
                           this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));

    cdsPrecoObjetivo = new sup::ClientDataSet(this);
    cdsPrecoObjetivo->setObjectName(QStringLiteral("cdsPrecoObjetivo"));
    cdsPrecoObjetivo->addField(QStringLiteral("CDARVPROD"), sup::FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Produto"));
    cdsPrecoObjetivo->addField(QStringLiteral("NMPRODUTO"), sup::FieldType::String, 50)
        .setDisplayLabel(QStringLiteral("Nome do Produto"));
    // The product and brand codes stay hidden, yet the screen depends on them: pendentes and
    // alternaNegociacao identify a row by this pair.
    cdsPrecoObjetivo->addField(QStringLiteral("CDPRODUTO"), sup::FieldType::String, 10).setVisible(false);
    sup::Field &marca = cdsPrecoObjetivo->addField(QStringLiteral("CDMARCA"), sup::FieldType::String, 5);
    marca.setDisplayLabel(QStringLiteral("Marca"));
    marca.setVisible(false);
    cdsPrecoObjetivo->addField(QStringLiteral("NMMARCA"), sup::FieldType::String, 20)
        .setDisplayLabel(QStringLiteral("Marca"));
    sup::Field &preco = cdsPrecoObjetivo->addField(kPreco, sup::FieldType::Float);
    preco.setDisplayLabel(QStringLiteral("Preço Objetivo"));
    preco.setDisplayFormat(QStringLiteral("#,##0.00000"));
    cdsPrecoObjetivo->addField(kNegociacao, sup::FieldType::String, 1)
        .setDisplayLabel(QStringLiteral("Negociação"));

    dtsPadrao->setDataSet(cdsPrecoObjetivo);
    // Cells are selected rather than whole rows, because both price editing and the flag toggle
    // depend on which column is current.
    dbgPadrao->setRowSelect(false);
    dbgPadrao->clearColumns();
    dbgPadrao->addColumn(QStringLiteral("CDARVPROD"), QStringLiteral("Produto"), 123).readOnly = true;
    dbgPadrao->addColumn(QStringLiteral("NMPRODUTO"), QStringLiteral("Nome do Produto"), 202).readOnly = true;
    dbgPadrao->addColumn(QStringLiteral("NMMARCA"), QStringLiteral("Marca"), 116).readOnly = true;
    // The editor shows five decimals without the grouping of the display format, so 1234.5 is
    // edited as 1234 and five decimals, with no thousands mark.
    dbgPadrao->addColumn(kPreco, QStringLiteral("Preço Objetivo"), 89).editFormat =
        QStringLiteral("#0.00000");
    dbgPadrao->addColumn(kNegociacao, QStringLiteral("Negociação")).readOnly = true;
    dbgPadrao->applyColumns();
    connect(dbgPadrao->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { sup::runHandler([this] { dbgPadraoColEnter(); }); });
    // A price being typed is a change too: the automatic adjustment would reload over it.
    connect(dbgPadrao, &sup::DBGrid::editorOpenChanged, this,
            [this] { sup::runHandler([this] { dtsPadraoStateChange(); }); });

    sbtAutomatico = panBotoes->addButton("sbtAutomatico", "Cadastramento Automático",
                                         QStyle::SP_MediaSeekForward, [this] { sbtAutomaticoClick(); });
    sbtAutomatico->setEnabled(false);
    mnuAltAut = mnuManutencao->addAction(QStringLiteral("Alteração Automática"));
    mnuAltAut->setObjectName(QStringLiteral("mnuAltAut"));
    mnuAltAut->setEnabled(false);
    // The menu item goes through the button, so both share one handler and one enabled state.
    connect(mnuAltAut, &QAction::triggered, sbtAutomatico, [this] {
        if (sbtAutomatico->isEnabled())
            sbtAutomatico->click();
    });

    // Rows are never added or removed here.
    cdsPrecoObjetivo->beforeInsert = [](sup::ClientDataSet &) { sup::Abort(); };
    cdsPrecoObjetivo->beforeDelete = [](sup::ClientDataSet &) { sup::Abort(); };
    // An edit begun on the price cell puts the focus there. Edits made by alternaNegociacao start
    // with the negotiation column selected and so leave the selection alone.
    cdsPrecoObjetivo->afterEdit = [this](sup::ClientDataSet &) {
        if (dbgPadrao->selectedField() && dbgPadrao->selectedField()->fieldName() == kPreco)
            focaPreco();
    };
    cdsPrecoObjetivo->beforePost = [this](sup::ClientDataSet &) { Valida_Preco_Objetivo(); };
    // Gives the buttons their starting state, now that the dataset exists and before rows are
    // loaded.
    dtsPadraoStateChange();
}

void TfrmPrecoObjetivo::FormCreate()
{
    sup::TfrmPadraoGrid::FormCreate();
    cdsPrecoObjetivo->fieldByName(QStringLiteral("CDARVPROD")).setEditMask(sup::DBPict(sup::PictProduto));
}

// Replaces the whole dataset with the server's answer for the orders in cdsPedColeta, so edits not
// yet confirmed do not survive a load. The rows are replaced only after the result check has
// returned; if the call or the check throws, the old ones stay.
void TfrmPrecoObjetivo::carrega()
{
    sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo,
                          msgPadrao->Msg(QStringLiteral("GetPrecoObjetivo")));
    const sup::Variant r = sup::CheckResultServ(
        m_nucleo.netControlPedColInt.call(QStringLiteral("GetPrecoObjetivo"),
                                          {sup::Variant(m_nucleo.cdsPedColeta->data()),
                                           sup::VarRef(sup::Variant(m_nucleo.sConsideraMarca))}),
        true, 0);
    cdsPrecoObjetivo->setData(r);
}

void TfrmPrecoObjetivo::FormActivate()
{
    sup::TfrmPadraoGrid::FormActivate();
    // A window can be activated many times, for instance when a dialog above it closes, and only
    // the first activation may load. The flag is lowered after carrega, so a load that throws is
    // tried again at the next activation.
    if (!boPrimeiraAtivacao)
        return;
    carrega();
    boPrimeiraAtivacao = false;
}

void TfrmPrecoObjetivo::sbtVerificarClick()
{
    if (!confirmaSimNao(msgPadrao->Msg(QStringLiteral("CONF"))))
        return;
    carrega();
}

// Lets the base class set the buttons first and then overrides what this screen treats
// differently; in the other order the base class could undo these settings.
void TfrmPrecoObjetivo::dtsPadraoStateChange()
{
    sup::TfrmPadraoGrid::dtsPadraoStateChange();
    // Print has nothing to print here: kept off with insert and delete.
    enableCommand(sbtIncluir, mnuIncluir, false);
    enableCommand(sbtExcluir, mnuExcluir, false);
    enableCommand(sbtImprimir, mnuImprimir, false);
    if (!cdsPrecoObjetivo)
        return; // still being built
    // Confirm and cancel need something pending; the automatic run needs nothing pending and no
    // open cell editor. With one price posted but not confirmed, changeCount is 1, so the first
    // two are on and the automatic one is off.
    const bool ocupado = alteracaoPendente();
    enableCommand(sbtConfirmar, mnuConfirmar, ocupado);
    enableCommand(sbtCancelar, mnuCancelar, ocupado);
    enableCommand(sbtAutomatico, mnuAltAut, !ocupado && !dbgPadrao->editorOpen());
}

// Covers both stages of a change: posted records still in the log, and a record in edit that is
// not posted yet. A closed dataset has nothing pending.
bool TfrmPrecoObjetivo::alteracaoPendente() const
{
    return cdsPrecoObjetivo->active() &&
           (cdsPrecoObjetivo->changeCount() > 0 || cdsPrecoObjetivo->state() == sup::DataSetState::Edit);
}

void TfrmPrecoObjetivo::FormCloseQuery(bool &canClose)
{
    sup::TfrmPadraoGrid::FormCloseQuery(canClose);
    // A refusal by the base class stands without a question. Otherwise Yes closes the screen and
    // the pending changes go with it, while any other answer keeps it open.
    if (canClose && alteracaoPendente())
        canClose = confirmaSimNao(msgPadrao->Msg(QStringLiteral("Descarta_Alt")));
}

void TfrmPrecoObjetivo::dbgPadraoColEnter()
{
    const sup::Field *f = dbgPadrao->selectedField();
    // Editing is on for the price column alone; with no selected field it is off.
    dbgPadrao->setEditing(f && f->fieldName() == kPreco);
}

void TfrmPrecoObjetivo::focaPreco()
{
    dbgPadrao->setSelectedIndex(dbgPadrao->columnOf(kPreco));
    dbgPadrao->setFocus(Qt::OtherFocusReason);
}

void TfrmPrecoObjetivo::sbtAlterarClick()
{
    sup::TfrmPadraoGrid::sbtAlterarClick();
    focaPreco();
}

// Runs before each post of the dataset. A null price passes as "no target price", while 0 and
// negative values bring the message. The check applies only while the price column is selected, so
// the posts alternaNegociacao makes from the negotiation column go through without it.
void TfrmPrecoObjetivo::Valida_Preco_Objetivo()
{
    const sup::Field *sel = dbgPadrao->selectedField();
    if (!sel || sel->fieldName() != kPreco)
        return;
    const sup::Field &preco = cdsPrecoObjetivo->fieldByName(kPreco);
    if (preco.isNull() || preco.asFloat() > 0)
        return;
    focaPreco();
    sup::MensErro(msgPadrao->Msg(QStringLiteral("Preco_Maior_Zero")), true);
}

void TfrmPrecoObjetivo::sbtConfirmarClick()
{
    // An open edit is posted first, so that its price enters the change log and thereby the delta.
    if (cdsPrecoObjetivo->state() == sup::DataSetState::Edit)
        cdsPrecoObjetivo->post();
    if (cdsPrecoObjetivo->changeCount() > 0) {
        const sup::DataPacket delta = cdsPrecoObjetivo->delta();
        sup::VarRef alteracoes{sup::Variant(delta)};
        {
            sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando,
                                  msgPadrao->Msg(QStringLiteral("SetUpdate")));
            sup::CheckResultServ(
                m_nucleo.netControlPedColInt.call(QStringLiteral("UpdItem"),
                                                  {sup::Variant(m_nucleo.cdsPedColeta->data()), alteracoes}),
                true, 0);
        }
        // Merged only after the checked call: if that throws, the changes stay pending and can be
        // confirmed again. Once merged, changeCount is 0 and the call below turns confirm and
        // cancel off.
        cdsPrecoObjetivo->mergeChangeLog();
    }
    dtsPadraoStateChange();
}

void TfrmPrecoObjetivo::sbtCancelarClick()
{
    if (!confirmaSimNao(msgPadrao->Msg(QStringLiteral("Canc"))))
        return;
    // One cancel undoes one stage. With two posted prices and a third record in edit, the first
    // cancel drops only the open edit, and a second one discards the two posted changes.
    if (cdsPrecoObjetivo->state() == sup::DataSetState::Edit)
        cdsPrecoObjetivo->cancel();
    else if (cdsPrecoObjetivo->changeCount() > 0)
        cdsPrecoObjetivo->cancelUpdates();
    dtsPadraoStateChange();
}

void TfrmPrecoObjetivo::sbtAutomaticoClick()
{
    Cli_sup03610::CriaAutomaticoPrecoObj(*this);
}

void TfrmPrecoObjetivo::dbgPadraoDrawColumnCell(sup::DrawCellArgs &a)
{
    sup::TfrmPadraoGrid::dbgPadraoDrawColumnCell(a);
    if (!a.field || a.field->fieldName() != kNegociacao || !cdsPrecoObjetivo->active() ||
        cdsPrecoObjetivo->isEmpty())
        return;
    // The pictures belong to the main screen; without it the cell keeps what the base class drew.
    const sup036::TelaPrincipal *principal = sup036::telaPrincipal();
    if (!principal)
        return;
    const QPixmap &img = principal->imagemMarca(a.field->asString() == QLatin1String("S"));
    a.fillCell();
    // Centres the picture in the cell: width 60 with a picture of 15 gives 30 - 7.5 = 22.5, cut to
    // 22 pixels from the left edge.
    const int x = a.rect.left() + static_cast<int>(std::trunc(a.rect.width() / 2.0 - img.width() / 2.0));
    a.drawTransparent(x, a.rect.top(), img, QColor(128, 128, 0));
}

void TfrmPrecoObjetivo::dbgPadraoDblClick()
{
    alternaNegociacao();
}

void TfrmPrecoObjetivo::dbgPadraoKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The key is passed by reference, so the base class may change it; the toggle tests what it
    // left.
    sup::TfrmPadraoGrid::dbgPadraoKeyDown(key, shift);
    if (key == Qt::Key_Space)
        alternaNegociacao();
}

// Toggles the negotiation flag of the current row. It gathers the product's items from the marked
// orders, fills the core's cdsObsItmPedCol with them, lets the dialog or the unflagging decide,
// sends the outcome and finally rebuilds the change log. The row is not touched until the items
// are gathered, so an exception from those server calls leaves it as it was.
void TfrmPrecoObjetivo::alternaNegociacao()
{
    sup::ClientDataSet &ds = *cdsPrecoObjetivo;
    sup::ClientDataSet &pedidos = *m_nucleo.cdsPedColeta;
    const sup::Field *sel = dbgPadrao->selectedField();
    // The situation tested here is that of the main list's current order; the loop below tests
    // each marked order on its own.
    if (!ds.active() || ds.isEmpty() || !pedidos.active() || pedidos.isEmpty() || !sel ||
        sel->fieldName() != kNegociacao ||
        !Cli_sup03600::podeAlternarNegociacao(texto(pedidos, "IDSITUPEDCOLETA")))
        return;
    const QString produto = texto(ds, "CDPRODUTO"), marca = texto(ds, "CDMARCA");
    // The row stands for the product (and brand) in every marked order: the observation is
    // written to its items in each marked order that holds it and may be negotiated, the brand's
    // or, when the row has none (brands not considered), every brand's. Each item brings its own
    // order and value.
    struct ItemDaLinha
    {
        Cli_sup03600::ChavePedido pedido;
        sup::Variant marca, valor;
    };
    QList<ItemDaLinha> itens;
    {
        sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo);
        // Walking a packet of the list instead of the dataset leaves the main screen's current
        // record where it is.
        const sup::DataPacket lista = pedidos.data();
        const auto col = [&lista](const char *n) { return lista.fieldIndex(QString::fromLatin1(n)); };
        const int fMarcado = col("IDMARCADO"), fSitu = col("IDSITUPEDCOLETA");
        for (const sup::VariantList &l : lista.rows) {
            // The mark is compared without regard to case or surrounding blanks, so "s " counts as
            // marked and an empty value does not.
            if (l.at(fMarcado).toString().trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0 ||
                !Cli_sup03600::podeAlternarNegociacao(l.at(fSitu).toString()))
                continue;
            const Cli_sup03600::ChavePedido k{
                l.at(col("CDFILIAL")).toString(), l.at(col("NRPEDCOLETA")).toString(),
                l.at(col("CDFORNECED")).toString(), l.at(col("CDREGIAO")).toString(),
                l.at(col("NRPEDIDOCOL")).toString()};
            // One server call for each order that passes both tests, so the wait grows with the
            // number of marked orders. An answer without rows adds no item.
            const sup::DataPacket doPedido =
                sup::CheckResultServ(m_nucleo.netControlPedColInt.call(
                                         QStringLiteral("GetObsItmPedCol"),
                                         Cli_sup03600::argumentosGetObsItmPedCol(k, produto, marca)),
                                     true, 0)
                    .toPacket();
            const int fM = doPedido.fieldIndex(QStringLiteral("CDMARCA")),
                      fV = doPedido.fieldIndex(QStringLiteral("VRITEMPEDCOL"));
            for (const sup::VariantList &i : doPedido.rows)
                itens << ItemDaLinha{k, i.at(fM), i.at(fV)};
        }
    }
    if (itens.isEmpty())
        return;

    // Prices still pending stay pending: the toggle takes only its own flag out of the log.
    const QList<Pendente> pendente = pendentes(ds);
    // The row number is kept because the locate calls further down move the cursor. The pending
    // list above is likewise taken before the edit, so that it holds only earlier price changes.
    const int linha = ds.recNo();
    ds.edit();
    // CriaObservProd receives only the core, so the items reach it through this dataset. Closing
    // and creating it anew drops the records of an earlier toggle.
    sup::ClientDataSet &obs = *m_nucleo.cdsObsItmPedCol;
    if (obs.active())
        obs.close();
    obs.createDataSet();
    // One record per item: two orders that each return three brands give six records, all with the
    // price of the current row.
    for (const ItemDaLinha &i : itens) {
        obs.append();
        obs.fieldByName(QStringLiteral("CDFILIAL")).setAsString(i.pedido.cdFilial);
        obs.fieldByName(QStringLiteral("NRPEDIDOCOL")).setAsString(i.pedido.nrPedidoCol);
        obs.fieldByName(QStringLiteral("NRPEDCOLETA")).setAsString(i.pedido.nrPedColeta);
        obs.fieldByName(QStringLiteral("CDFORNECED")).setAsString(i.pedido.cdForneced);
        obs.fieldByName(QStringLiteral("CDREGIAO")).setAsString(i.pedido.cdRegiao);
        obs.fieldByName(QStringLiteral("CDPRODUTO")).setAsString(produto);
        obs.fieldByName(QStringLiteral("CDMARCA")).setValue(i.marca);
        obs.fieldByName(QStringLiteral("DSOBSRENEGOCIA")).setAsString(QString());
        obs.fieldByName(QStringLiteral("VRITEMPEDCOL")).setValue(i.valor);
        obs.fieldByName(kPreco).setValue(ds.fieldByName(kPreco).value());
        obs.post();
    }
    obs.first();
    // The tag carries the decision: kObsEnviar means send. It is reset here so that a value left
    // by an earlier toggle is not taken for a new go-ahead.
    obs.setTag(0);

    sup::Field &flag = ds.fieldByName(kNegociacao);
    // Kept for a failed send, which has to put this value back.
    const QString anterior = flag.asString();
    // Anything but "S", an empty flag included, counts as not flagged and leads to the observation
    // dialog.
    if (flag.asString() != QLatin1String("S")) {
        flag.setAsString(QStringLiteral("S"));
        m_nucleo.sMarcaObs = marca;
        Cli_sup03612::CriaObservProd(m_nucleo);
    } else {
        // Removing the flag needs no dialog, so this branch marks the records and sets the tag
        // itself.
        flag.setAsString(QStringLiteral("N"));
        obs.first();
        Cli_sup03600::marcaObsItmPedCol(obs, QStringLiteral("N"));
        obs.setTag(Cli_sup03600::kObsEnviar);
    }
    if (obs.tag() == Cli_sup03600::kObsEnviar)
        estendeAsMarcas(obs);
    // A failure of the send is held here instead of leaving at once, because the row and the
    // change log must be put in order first.
    std::exception_ptr falha;
    if (obs.tag() == Cli_sup03600::kObsEnviar) {
        ds.post();
        try {
            sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviEnviando);
            sup::CheckResultServ(m_nucleo.netControlPedColInt.call(
                                     QStringLiteral("SetObsItmPedCol"),
                                     Cli_sup03600::argumentosSetObsItmPedCol(obs, sup::Operador())),
                                 true, 1);
        } catch (...) {
            falha = std::current_exception();
        }
    } else {
        // Reached only from the dialog, when it ended without the go-ahead: the "S" set above is
        // taken back and nothing is sent.
        ds.fieldByName(kNegociacao).setAsString(QStringLiteral("N"));
        ds.post();
    }
    if (falha) {
        // Not saved: the row shows the flag the store still holds, and no confirm can carry the
        // other one (the flag travels by SetObsItmPedCol alone).
        ds.setRecNo(linha);
        ds.edit();
        ds.fieldByName(kNegociacao).setAsString(anterior);
        ds.post();
    }
    {
        // The flag is the server's; the prices pending before stay pending.
        ds.disableControls();
        // Rebuilds the log around the merge: pending prices go back to their loaded value, the
        // merge makes that state the base, and the new prices are entered again. For a change from
        // 5.00 to 6.50 the row reads 5.00 at the merge and 6.50 after it, so the next delta again
        // holds 5.00 as original and 6.50 as modified.
        for (const Pendente &p : pendente)
            if (ds.locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{p.produto, p.marca})) {
                ds.edit();
                ds.fieldByName(kPreco).setValue(p.antes);
                ds.post();
            }
        // Takes the flag out of the log; left there, it would travel with the next UpdItem and
        // keep the screen marked as changed.
        ds.mergeChangeLog();
        for (const Pendente &p : pendente)
            if (ds.locate(QStringLiteral("CDPRODUTO;CDMARCA"), sup::VariantList{p.produto, p.marca})) {
                ds.edit();
                ds.fieldByName(kPreco).setValue(p.depois);
                ds.post();
            }
        // The cursor returns to the toggled row before the controls are enabled, so the grid does
        // not follow the moves in between.
        ds.setRecNo(linha);
        ds.enableControls();
    }
    dtsPadraoStateChange();
    // Thrown again only now, with the flag, the pending prices, the cursor and the buttons
    // restored.
    if (falha)
        std::rethrow_exception(falha);
}

void TfrmPrecoObjetivo::FormClose(sup::CloseAction &action)
{
    sup::TfrmPadraoGrid::FormClose(action);
    // The main list is read again after each close, whether or not prices were confirmed; without
    // a main screen this is skipped.
    if (sup036::TelaPrincipal *principal = sup036::telaPrincipal())
        principal->recarregaLista();
}

void TfrmPrecoObjetivo::FormDestroy()
{
    // Makes the next CriaPrecoObjetivo build a new form instead of using the pointer to this one.
    Cli_sup03609::boIdCriado = false;
    sup::TfrmPadraoGrid::FormDestroy();
}

namespace Cli_sup03609 {

TfrmPrecoObjetivo *frmPrecoObjetivo = nullptr;
bool boIdCriado = false;

// Shows the screen modally and returns once it is closed. A form is created only when none exists,
// and raising boPrimeiraAtivacao makes its next activation load the prices.
void CriaPrecoObjetivo(Cli_sup03600::NucleoCtrlPedColeta &nucleo)
{
    {
        // The block ends the hourglass before showModal, which would otherwise keep it up for as
        // long as the screen is open.
        sup::Hourglass ampulheta;
        if (!boIdCriado || !frmPrecoObjetivo) {
            frmPrecoObjetivo = sup::createForm<TfrmPrecoObjetivo>(nucleo);
            boIdCriado = true;
        }
        frmPrecoObjetivo->boPrimeiraAtivacao = true;
        frmPrecoObjetivo->repaint();
    }
    QPointer<TfrmPrecoObjetivo> f = frmPrecoObjetivo;
    f->showModal();
    // Closed when the modal show returns, and freed by its close: the instance variable does not
    // outlive it.
    frmPrecoObjetivo = nullptr;
}

void CriaPrecoObjetivo()
{
    // Without a main screen there is no core to work on, so the call throws instead of opening an
    // empty screen.
    Cli_sup03600::NucleoCtrlPedColeta *principal = sup036::nucleoPrincipal();
    if (!principal)
        throw std::logic_error("CriaPrecoObjetivo without the main screen");
    CriaPrecoObjetivo(*principal);
}

namespace {

void initialization()
{
    boIdCriado = false;
}

// Holds the flag's address, so a reader of the table sees its current value and not the one at
// load.
const sup036::UnitFlag kFlags[] = {
    {"boIdCriado", &boIdCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03609",
    &initialization,
    nullptr,
    kFlags,
};

} // namespace Cli_sup03609
