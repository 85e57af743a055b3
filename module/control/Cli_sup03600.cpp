/*
 * Drives the screen that lists collection orders for a filter panel and shows the current order's
 * items. CriaCtrlPedColeta makes or reuses the one instance; the constructor wires datasets,
 * queries, grids and focus watches, then FormCreate connects and loads the general parameters.
 * Leaving the panel validates the filter, has nucleo load the orders and sets the buttons;
 * entering it empties the list. Scrolling the orders brings their items and totals, and scrolling
 * the items refreshes the quotation. Unit flags shared by these steps tell whether the screen can
 * be reused and whether scrolling may fetch.
 */
#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"
#include "reports/Cli_sup03608.h"

#include "control/imagens.h"
#include "core/argumentos.h"
#include "core/consultas.h"
#include "core/dados.h"
#include "core/format.h"
#include "core/listapedidos.h"
#include "core/mensagens.h"
#include "core/regras.h"
#include "framework/adoibquery.h"
#include "framework/columnwidths.h"
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/progressanimation.h"
#include "framework/search.h"
#include "framework/userfocus.h"
#include "net/checkresult.h"
#include "net/httptransport.h"
#include "shell/hostwindow.h"
#include "shell/semanas.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace Cli_sup03600 {

// Set by CriaCtrlPedColeta and nulled by the destructor, not by the close, so between the two it
// still points to a closed screen. boStCriado tells whether that screen may be shown again.
TfrmCtrlPedColeta *frmCtrlPedColeta = nullptr;
// True while frmCtrlPedColeta may be reused. FormClose clears it before the object is gone, so the
// next CriaCtrlPedColeta builds a new screen.
bool boStCriado = false;
// Gate of cdsPedColetaAfterScroll: while it is false, moving through the orders fetches no items.
// It starts false and is opened by initialization().
bool boCtrlAftScroll = false;
// Set by FormCreate and cleared by the first FormActivate, so that work meant for the first
// activation runs once per created screen.
bool boPrimVez = false;

namespace {

// Alternates the marker-title click between unmark all and mark all; private to the unit.
bool boMarcaTodos = false;

// Must have run before the screen lists orders: with boCtrlAftScroll still at its static false,
// the scroll handler would return at once and the items grid would stay empty.
void initialization()
{
    boStCriado = false;
    boCtrlAftScroll = true;
}

// Holds addresses, not copies, so whoever reads the table through sections sees the present
// values, including boMarcaTodos, which has no linkage outside this unit.
const sup036::UnitFlag kFlags[] = {
    {"boStCriado", &boStCriado},
    {"boCtrlAftScroll", &boCtrlAftScroll},
    {"boPrimVez", &boPrimVez},
    {"boMarcaTodos", &boMarcaTodos},
};

// Returns a reference so that setPreparaConexao can replace the function in place.
TfrmCtrlPedColeta::PreparaConexao &preparaConexao()
{
    // A function-local static is built on first use, so it is ready even for a caller that runs
    // during static initialisation. By default each prepared connection gets an HttpTransport of
    // its own.
    static TfrmCtrlPedColeta::PreparaConexao prepara = [](sup::TNetConnection &net) {
        net.setTransport(std::make_shared<sup::HttpTransport>());
    };
    return prepara;
}

// Window over which the wait animation is shown: the host's main window when there is one, else
// the top-level window that holds the screen.
QWidget *janelaPrincipal(QWidget *tela)
{
    if (QMainWindow *w = sup036::MainForm())
        return w;
    return tela->window();
}

} // namespace

bool MarcaTodosAtual()
{
    return boMarcaTodos;
}

const sup036::UnitSections sections{
    "Cli_sup03600",
    &initialization,
    nullptr,
    kFlags,
};

// --- Screen ------------------------------------------------------------------------------------

void TfrmCtrlPedColeta::setPreparaConexao(PreparaConexao prepara)
{
    // Counts for connections prepared from now on; the connection of a screen that already exists
    // was prepared in its constructor. An empty function turns the step off, since both users test
    // it before the call.
    preparaConexao() = std::move(prepara);
}

void TfrmCtrlPedColeta::preparaNovaConexao(sup::TNetConnection &net)
{
    if (preparaConexao())
        preparaConexao()(net);
}

void TfrmCtrlPedColeta::recarregaLista()
{
    // A disabled button means that no reload is possible now, so the request is dropped, not kept
    // for later.
    if (sbtVerificar->isEnabled())
        sbtVerificarClick();
}

// The reference is to a member of the screen and is valid only as long as the screen lives.
const QPixmap &TfrmCtrlPedColeta::imagemMarca(bool marcado) const
{
    return marcado ? imgChecked : imgUnChecked;
}

} // namespace Cli_sup03600

namespace sup036 {

TelaPrincipal *telaPrincipal()
{
    // Null before the first screen is created and after the last one is destroyed, so callers have
    // to test the result.
    return Cli_sup03600::frmCtrlPedColeta;
}

void preparaConexao(sup::TNetConnection &net)
{
    Cli_sup03600::TfrmCtrlPedColeta::preparaNovaConexao(net);
}

} // namespace sup036

namespace Cli_sup03600 {

// nucleo gets a lookup that asks msgPadrao only when a text is wanted, so the texts added in the
// body are found by later lookups although the core is built before them.
TfrmCtrlPedColeta::TfrmCtrlPedColeta(QWidget *parent)
    : sup::TfrmPadraoGrid(parent),
      nucleo(*new NucleoCtrlPedColeta([this](const QString &k) { return msgPadrao->Msg(k); },
                                      sup::DBPict(sup::PictProduto), this))
{
    setObjectName(QStringLiteral("frmCtrlPedColeta"));
    setWindowTitle(QStringLiteral("Controle de Pedido de Coleta Via Internet"));
    setScreenCode(QStringLiteral("SUP03600"));
    resize(1000, 700);
    for (const Mensagem &m : mensagensCtrlPedColeta())
        msgPadrao->add(QString::fromUtf8(m.chave), QString::fromUtf8(m.texto));

    // Only stored here: host, port and token are read when the hook runs, so they are the values
    // in force at connection time and not those at the creation of the screen.
    netControlPedColInt.beforeConnect = [](sup::TNetConnection &net) {
        net.setHost(sup::WebURL());
        net.setPort(sup::WebPort());
        // The session of the host's login, unless this connection logged in on its own.
        if (net.sessionToken().isEmpty())
            net.setSessionToken(sup::session().sessionToken);
    };
    // Comes after the hook is set, so a replaced preparation can still change the hook as well as
    // the transport.
    if (preparaConexao())
        preparaConexao()(netControlPedColInt);

    imgChecked = Cli_sup03600::imgChecked();
    imgUnChecked = Cli_sup03600::imgUnChecked();
    imgMelhor = Cli_sup03600::imgMelhor();
    imgSobe = Cli_sup03600::imgSobe();
    imgDesce = Cli_sup03600::imgDesce();
    imgMantem = Cli_sup03600::imgMantem();

    // The steps build on each other: the focus watches at the end need the product edits and
    // panFilial, and aplicaMascaraProduto, called from FormCreate, needs both the queries and the
    // item dataset.
    criaDados();
    criaConsultas();
    criaBarra();
    criaPainelFiltro();
    criaGrades();
    ligaOperacoes();
    ligaRetorno();
    ligaCotacao();
    ligaPrecoObjetivo();

    mnuListagem->setEnabled(false);
    mnuConfigImpressora->setEnabled(false);
    // Only the user's own focus moves enter and leave the panel (not a window-state change, a
    // menu or a dialog closing); so too the product code edits' own check on leaving them,
    // which runs before the panel's exit.
    for (sup::MaskEdit *m : {medCdProdIni, medCdProdFin})
        new sup::UserFocusWatch(this, m, nullptr, [this, m] { Vd_Produtos(false, m); });
    // Has to be created after the two product watches. All of them listen to focusChanged, and Qt
    // calls slots in order of connection, so leaving a product edit for the grid runs Vd_Produtos
    // first. If that check puts the focus back on the edit, this watch finds that the announced
    // widget no longer has the focus and does not run panFilialExit.
    new sup::UserFocusWatch(
        this, panFilial, [this] { panFilialEnter(); }, [this] { panFilialExit(); });
}

TfrmCtrlPedColeta::~TfrmCtrlPedColeta()
{
    // The children outlive this part of the screen (QWidget deletes them later): nothing they
    // or the application signal may reach its handlers any more.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    // findChildren descends through the whole tree by default, so controls nested in panels are
    // covered too, not just the direct children.
    const QList<QObject *> filhos = findChildren<QObject *>();
    for (QObject *o : filhos)
        QObject::disconnect(o, nullptr, this, nullptr);
    // These hooks are function members and not signals, so the disconnect above does not reach
    // them. Their lambdas hold this and would run on a half-destroyed screen if a dataset scrolled
    // during its own teardown.
    for (sup::ClientDataSet *ds : findChildren<sup::ClientDataSet *>()) {
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
    }
    // A closed screen may be destroyed after CriaCtrlPedColeta has already made its successor. The
    // test keeps the old object from clearing the pointer and flag that now belong to the new one.
    if (frmCtrlPedColeta == this) {
        frmCtrlPedColeta = nullptr;
        boStCriado = false;
    }
}

void TfrmCtrlPedColeta::criaDados()
{
    // The datasets are the core's; the screen shows them and waits for the server with its
    // progress animation.
    nucleo.espera = [this](const QString &texto, const std::function<void()> &trabalho) {
        // The guard is tied to the scope, so the animation ends when trabalho returns and also
        // when it throws.
        sup::ShowAviGuard avi(janelaPrincipal(this), 6, texto);
        trabalho();
    };
    dtsPadrao->setDataSet(cdsPedColeta);

    // Dataset events run as handlers: an error is shown and ends only the handler.
    cdsPedColeta->afterScroll = [this](sup::ClientDataSet &) {
        sup::runHandler([this] { cdsPedColetaAfterScroll(); });
    };
    cdsItemPedCol->afterScroll = [this](sup::ClientDataSet &) {
        sup::runHandler([this] { cdsItemPedColAfterScroll(); });
    };
}

void TfrmCtrlPedColeta::criaConsultas()
{
    // Captured by value in the onGetText handler below, which outlives this function; a reference
    // to this local would dangle there.
    const TextoChave msg = [this](const QString &k) { return msgPadrao->Msg(k); };
    // Turns one description into a query owned by the screen and hands its data source back
    // through fonte. Optional parts are applied only when given: a null sqlOracle, sqlMssql or
    // rotulo and a zero larguraExibicao leave the query's or field's own setting alone. Every
    // field is created as a String, whatever the column holds.
    const auto cria = [this](const ConsultaSql &c, sup::DataSource *&fonte, const char *nomeFonte) {
        auto *q = new sup::TADOIBQuery(this);
        q->setObjectName(QString::fromLatin1(c.nome));
        q->SQL = QString::fromUtf8(c.sql);
        if (c.sqlOracle)
            q->SQL_ORACLE = QString::fromUtf8(c.sqlOracle);
        if (c.sqlMssql)
            q->SQL_MSSQL = QString::fromUtf8(c.sqlMssql);
        for (const CampoConsulta &f : c.campos) {
            sup::Field &campo = q->addField(QString::fromLatin1(f.nome), sup::FieldType::String, f.tamanho);
            if (f.rotulo)
                campo.setDisplayLabel(QString::fromUtf8(f.rotulo));
            if (f.larguraExibicao)
                campo.setDisplayWidth(f.larguraExibicao);
            campo.setVisible(f.visivel);
        }
        fonte = q->dataSource();
        fonte->setObjectName(QString::fromLatin1(nomeFonte));
        return q;
    };
    qryPesqFornecedor = cria(Cli_sup03600::qryPesqFornecedor(), dtsPesqFornecedor, "dtsPesqFornecedor");
    qryPesqRegiao = cria(Cli_sup03600::qryPesqRegiao(), dtsPesqRegiao, "dtsPesqRegiao");
    qryPesqComp = cria(Cli_sup03600::qryPesqComp(), dtsPesqComp, "dtsPesqComp");
    qryPesqOperador = cria(Cli_sup03600::qryPesqOperador(), dtsPesqOperador, "dtsPesqOperador");
    // cria needs a place to put the source; unlike the other sources this one is not kept in a
    // member.
    sup::DataSource *dtsCentCmp = nullptr;
    qryCentCmp = cria(Cli_sup03600::qryCentCmp(), dtsCentCmp, "dtsCentCmp");
    qrySubGrupo = cria(Cli_sup03600::qrySubGrupo(), dtsSubGrupo, "dtsSubGrupo");
    qryProdIni = cria(Cli_sup03600::qryProdIni(), dtsProdIni, "dtsProdIni");
    qryProdFin = cria(Cli_sup03600::qryProdFin(), dtsProdFin, "dtsProdFin");

    // qryPesqFornecedorIDTPIJURFORNGetText, qryPesqFornecedorNRINSJURFORNGetText
    qryPesqFornecedor->FieldByName(QStringLiteral("IDTPIJURFORN")).onGetText = [msg](const sup::Field &f) {
        return textoTipoJuridico(f.asString(), msg);
    };
    // The layout of the number depends on the person type in the same row, so the handler reads
    // IDTPIJURFORN from the field's own dataset at the moment of display.
    qryPesqFornecedor->FieldByName(QStringLiteral("NRINSJURFORN")).onGetText = [](const sup::Field &f) {
        return textoInscricao(f.dataSet()->fieldByName(QStringLiteral("IDTPIJURFORN")).asString(), f.value());
    };
}

// --- Creation, activation, close ---------------------------------------------------------------

void TfrmCtrlPedColeta::FormCreate()
{
    sup::TfrmPadraoGrid::FormCreate();
    boPrimVez = true;
    // Done before the connection is opened: if connect() or the call below throws, the operations
    // are already off and the menus agree with them.
    habilitaOperacoes(false);
    copiaEstadoMenus();
    netControlPedColInt.connect();
    aplicaMascaraProduto();
    // The answer is checked before it is stored, so a result that CheckResultServ rejects with an
    // error does not get into cdsParamGeral.
    const sup::Variant r =
        sup::CheckResultServ(netControlPedColInt.call(QStringLiteral("GetParamGeral")), true, 0);
    nucleo.cdsParamGeral->setData(r);
    aplicaParamGeral();
}

void TfrmCtrlPedColeta::FormActivate()
{
    sup::TfrmPadraoGrid::FormActivate();
    update();
    // Activation happens each time the user returns to the screen; the query is bound to the
    // branch given by FiliProc() and opened on the first activation only.
    if (boPrimVez) {
        boPrimVez = false;
        qryCentCmp->Close();
        qryCentCmp->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(sup::FiliProc());
        qryCentCmp->Open();
    }
    sup036::dataMudou(depDataIni, speDataIni, edtDataIni, kLetrasDia, m_ajustandoSemana);
    sup036::dataMudou(depDataFin, speDataFin, edtDataFin, kLetrasDia, m_ajustandoSemana);
    // Repeated on each activation so that a mask changed meanwhile is taken up; with the same mask
    // the typed codes are not touched.
    aplicaMascaraProduto();
    update();
}

void TfrmCtrlPedColeta::FormClose(sup::CloseAction &action)
{
    // Cleared first, so that even if a later step of the close throws, the next CriaCtrlPedColeta
    // builds a new screen instead of showing this one.
    boStCriado = false;
    if (netControlPedColInt.connected())
        netControlPedColInt.disconnect();
    Cli_sup03601::LiberaEqualizacaoForn();
    sup::TfrmPadraoGrid::FormClose(action);
}

void TfrmCtrlPedColeta::aplicaParamGeral()
{
    if (!nucleo.cdsParamGeral->active() || nucleo.cdsParamGeral->isEmpty())
        return;
    // The column is switched on here and not switched off again, so a screen whose parameters say
    // otherwise keeps the visibility the grid was built with.
    if (usaMercadum())
        dbgPadrao->setColumnVisible(dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD")), true);
}

bool TfrmCtrlPedColeta::usaMercadum() const
{
    // Parameters that are not loaded, or loaded without a row, count as no; only a capital S
    // counts as yes.
    return nucleo.cdsParamGeral->active() && !nucleo.cdsParamGeral->isEmpty() &&
           nucleo.cdsParamGeral->fieldByName(QStringLiteral("IDUTINTMERCADUM")).asString() ==
               QLatin1String("S");
}

void TfrmCtrlPedColeta::aplicaMascaraProduto()
{
    const QString pict = sup::DBPict(sup::PictProduto);
    for (sup::Field *f : {&qryProdFin->FieldByName(QStringLiteral("CDARVPROD")),
                          &qryProdIni->FieldByName(QStringLiteral("CDARVPROD")),
                          &cdsItemPedCol->fieldByName(QStringLiteral("CDPRODUTO"))})
        f->setEditMask(pict);
    // A new mask re-lays the typed text out; the same mask leaves it alone.
    for (sup::MaskEdit *m : {medCdProdIni, medCdProdFin}) {
        if (m->editMask() != pict)
            m->setEditMask(pict);
    }
}

// Touches the buttons only. Callers follow it with copiaEstadoMenus(), without which the menu
// entries would keep the former state.
void TfrmCtrlPedColeta::habilitaOperacoes(bool habilita)
{
    for (sup::TButtonFlat *b : {btnGeraCot, btnEqualizacaoForn, sbtDuplicar, sbtQtComprar, sbtRetPedNaoRec,
                                sbtPrecoObjetivo, sbtAtualizaMercadum})
        b->setEnabled(habilita);
}

// The buttons are the source and the menus the copy, so call this after every change to the
// buttons. sbtDuplicar and sbtQtComprar have no entry here.
void TfrmCtrlPedColeta::copiaEstadoMenus()
{
    mnuGeraCot->setEnabled(btnGeraCot->isEnabled());
    mnuEqualForn->setEnabled(btnEqualizacaoForn->isEnabled());
    mnuRetPedNRec->setEnabled(sbtRetPedNaoRec->isEnabled());
    mnuPrecoObjetivo->setEnabled(sbtPrecoObjetivo->isEnabled());
    mnuAtualizaMercadum->setEnabled(sbtAtualizaMercadum->isEnabled());
}

void TfrmCtrlPedColeta::limpaDataSet(sup::ClientDataSet *ds)
{
    NucleoCtrlPedColeta::limpa(*ds);
}

// --- Filter panel -------------------------------------------------------------------------------

bool TfrmCtrlPedColeta::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_F9) {
        // rbtListFornKeyDown and its twins: F9 runs the group's search.
        const std::pair<QObject *, std::function<void()>> f9[] = {
            {rbtListForn, [this] { sbtPesqFornClick(); }},
            {rbtListRegiao, [this] { sbtPesqRegiaoClick(); }},
            {rbtListaComp, [this] { sbtPesqCompClick(); }},
            {rbtListaOperador, [this] { sbtPesqOperadorClick(); }},
            // On the product edits F9 opens the product search, as their "Lista" buttons do.
            {medCdProdIni, [this] { sbtProdIni->pesquisa(); }},
            {medCdProdFin, [this] { sbtProdFin->pesquisa(); }},
        };
        for (const auto &k : f9) {
            if (obj == k.first) {
                // The search runs as a handler, so its errors are shown there and do not escape
                // into Qt's event delivery, which must not be left by an exception.
                sup::runHandler(k.second);
                // Consumes the key, so neither the control nor the base screen acts on the same
                // F9.
                return true;
            }
        }
    }
    return sup::TfrmPadraoGrid::eventFilter(obj, ev);
}

void TfrmCtrlPedColeta::panFilialEnter()
{
    // The list belongs to the filter that produced it. Once the user is back in the filter, orders
    // and operations are taken away, so nothing can be done on a list that no longer matches the
    // panel.
    nucleo.limpaLista();
    habilitaOperacoes(false);
    copiaEstadoMenus();
    panAnimacao->hide();
    amnTempo->setActive(false);
    lblQtdeTot->clear();
    update();
}

void TfrmCtrlPedColeta::panFilialExit()
{
    m_saindoPainel = true;
    // Resets the flag on each way out: a failed validation, the normal end, or an exception from a
    // check or from the loading. A plain assignment at the end would be skipped by the first and
    // the last.
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_saindoPainel};
    // The buttons stay off in this case, as FormCreate or panFilialEnter left them.
    if (!Vd_Validacao())
        return;
    Vd_Parametro();
    const bool vazia = !cdsPedColeta->active() || cdsPedColeta->isEmpty();
    // Set one by one and not through habilitaOperacoes, because sbtAtualizaMercadum needs a list
    // with rows and usaMercadum() as well.
    btnGeraCot->setEnabled(!vazia);
    sbtRetPedNaoRec->setEnabled(!vazia);
    for (sup::TButtonFlat *b : {btnEqualizacaoForn, sbtDuplicar, sbtQtComprar, sbtPrecoObjetivo})
        b->setEnabled(!vazia);
    sbtAtualizaMercadum->setEnabled(!vazia && usaMercadum());
    copiaEstadoMenus();
}

bool TfrmCtrlPedColeta::Vd_Validacao()
{
    // The focus moves before the message, because MensErro may leave by an exception.
    // Qt::OtherFocusReason makes UserFocusWatch take it as the program's move: it notes that the
    // focus is inside the panel again without running panFilialEnter, and the next move out by the
    // user validates anew.
    const auto falha = [this](QWidget *foco, const char *chave) {
        foco->setFocus(Qt::OtherFocusReason);
        sup::MensErro(msgPadrao->Msg(QString::fromLatin1(chave)), true);
        return false;
    };
    const struct
    {
        QRadioButton *todos;
        QRadioButton *lista;
        QString *campo;
        const char *chave;
    } grupos[] = {
        {rbtTForn, rbtListForn, &sListaFornecedor, "Forn_deve"},
        {rbtTRegiao, rbtListRegiao, &nucleo.sListaRegiao, "Regiao_deve"},
        {rbtTodosComp, rbtListaComp, &nucleo.sListaComprador, "Comprador_deve"},
        {rbtTodosOperador, rbtListaOperador, &nucleo.sListaOperador, "Operador_deve"},
    };
    // With the "all" button checked the group's string becomes T; otherwise it has to hold a
    // chosen list already. With rbtTForn checked, sListaFornecedor is T; with rbtListForn checked
    // and nothing picked it is empty, and the check stops at that button with Forn_deve.
    for (const auto &g : grupos) {
        if (g.todos->isChecked())
            *g.campo = QStringLiteral("T");
        else if (g.campo->isEmpty())
            return falha(g.lista, g.chave);
    }
    if (depDataIni->text().isEmpty())
        return falha(depDataIni, "DtIni_deve");
    if (depDataFin->text().isEmpty())
        return falha(depDataFin, "DtFin_deve");
    // A date that is typed but no date would reach the server as the empty date.
    if (!depDataIni->CheckValidDate(true) || !depDataFin->CheckValidDate(true))
        return false;
    // Equal dates pass and give a period of one day.
    if (depDataFin->GetDate() < depDataIni->GetDate())
        return falha(depDataIni, "Dt_Inv");
    if (!chbAceito->isChecked() && !chbRecusado->isChecked() && !chbNRecebido->isChecked() &&
        !chbNegociacao->isChecked())
        return falha(chbAceito, "Situacao_DINF");
    // No result is read back: a code that ValidEx refuses leaves by an exception. The call with
    // true also applies the rules that concern both codes together.
    Vd_Produtos(true, medCdProdIni);
    Vd_Produtos(true, medCdProdFin);
    return true;
}

// With completo false, as the focus watch calls it, only the given edit is checked and a blank one
// is accepted. With completo true the pair counts: both blank passes, while a filled start with a
// blank end is reported as Prod_Fin_Inf by the call for medCdProdFin.
void TfrmCtrlPedColeta::Vd_Produtos(bool completo, sup::MaskEdit *edit)
{
    const bool inicial = edit == medCdProdIni;
    QLineEdit *nome = inicial ? edtNmProdIni : edtNmProdFin;
    sup::MaskEdit *outro = inicial ? medCdProdFin : medCdProdIni;
    const auto para = [edit](const QString &texto) {
        edit->setFocus(Qt::OtherFocusReason);
        sup::MensErro(texto, true);
    };
    // A copy: ValidEx changes this string, and the lookup of the name below uses the changed form,
    // while the edit keeps what was typed.
    QString texto = edit->text();
    const bool vazio = edit->isEmptyText();
    if (vazio && completo && !outro->isEmptyText())
        para(msgPadrao->Msg(inicial ? QStringLiteral("Prod_Ini_Inf") : QStringLiteral("Prod_Fin_Inf")));
    if (vazio)
        return;
    // The check runs on the full product list, the one the search buttons show, and leaves the
    // code in the text as the list holds it (letters, case), which then finds the name. The
    // focus goes back to the edit only for a code that is not there, so that leaving with a
    // good code leaves for good.
    if (!qryProdFin->Active())
        produtoBeforePesq();
    try {
        sup::ValidEx(dtsProdFin, sup::PictProduto, texto, sup::ValidExOption::FormatText, QString(), false);
    } catch (...) {
        edit->setFocus(Qt::OtherFocusReason);
        throw;
    }
    // qryProdIni finds the name for either edit, in spite of its name, because qryProdFin has to
    // stay open on the whole list for the check above.
    qryProdIni->Close();
    qryProdIni->ParamByName(QStringLiteral("P_CDPRODUTO")).setAsString(texto);
    qryProdIni->Open();
    const QString nmProduto =
        qryProdIni->IsEmpty() ? QString() : qryProdIni->FieldByName(QStringLiteral("NMPRODUTO")).asString();
    // Without a matching row the string is empty, so the name of an earlier code does not stay
    // beside the new one.
    nome->setText(nmProduto);
    if (completo && !medCdProdIni->isEmptyText() && !medCdProdFin->isEmptyText() &&
        medCdProdIni->text() > medCdProdFin->text())
        para(msgPadrao->Msg(QStringLiteral("Prod_Maior")));
}

// Clears the choice whenever it runs. Without that, a T written by Vd_Validacao for "all" would
// pass as a chosen list after a switch to the list button.
void TfrmCtrlPedColeta::listaClick(QRadioButton *lista, sup::SpeedButton *pesquisa, QString &campo)
{
    pesquisa->setEnabled(lista->isChecked());
    campo.clear();
}

void TfrmCtrlPedColeta::sbtPesqFornClick()
{
    // Closed and opened again at each search, so the list offers the rows as they are now and not
    // those of the previous search.
    qryPesqFornecedor->Close();
    qryPesqFornecedor->Open();
    sup::PesquisaLista(dtsPesqFornecedor, QStringLiteral("CDFORNECED"),
                       msgPadrao->Msg(QStringLiteral("Fornec")) + QLatin1Char('|') +
                           msgPadrao->Msg(QStringLiteral("Fornec_NCad")),
                       false, sListaFornecedor);
}

void TfrmCtrlPedColeta::sbtPesqRegiaoClick()
{
    qryPesqRegiao->Close();
    qryPesqRegiao->Open();
    sup::PesquisaLista(dtsPesqRegiao, QStringLiteral("CDREGIAO"),
                       msgPadrao->Msg(QStringLiteral("Regiao")) + QLatin1Char('|') +
                           msgPadrao->Msg(QStringLiteral("Regiao_NCad")),
                       false, nucleo.sListaRegiao);
}

void TfrmCtrlPedColeta::sbtPesqCompClick()
{
    qryPesqComp->Close();
    // The parameter keeps its value between openings, so it is cleared to keep an earlier operator
    // from narrowing this search.
    qryPesqComp->ParamByName(QStringLiteral("P_CDOPERADOR")).clear();
    qryPesqComp->Open();
    if (qryPesqComp->IsEmpty()) {
        // The table has no N_Comp_Cad; its own text is used when a table carries one.
        const QString chave = QStringLiteral("N_Comp_Cad");
        sup::MensErro(msgPadrao->contains(chave) ? msgPadrao->Msg(chave)
                                                 : QStringLiteral("Não há comprador cadastrado."),
                      true);
    }
    sup::PesquisaLista(dtsPesqComp, QStringLiteral("CDOPERADOR"),
                       msgPadrao->Msg(QStringLiteral("Titulo_Comprador")), false, nucleo.sListaComprador);
}

void TfrmCtrlPedColeta::sbtPesqOperadorClick()
{
    qryPesqOperador->Close();
    qryPesqOperador->Open();
    if (qryPesqOperador->IsEmpty())
        sup::MensErro(msgPadrao->Msg(QStringLiteral("N_Operador_Cad")), true);
    sup::PesquisaLista(dtsPesqOperador, QStringLiteral("CDOPERADOR"),
                       msgPadrao->Msg(QStringLiteral("Operador")), false, nucleo.sListaOperador);
}

// Opens qryProdFin on the whole product list, with T and no code. Both product searches and the
// check in Vd_Produtos rely on it; the latter calls this only when the query is not open.
void TfrmCtrlPedColeta::produtoBeforePesq()
{
    qryProdFin->Close();
    qryProdFin->ParamByName(QStringLiteral("P_CDPRODUTO")).setAsString(QString());
    qryProdFin->ParamByName(QStringLiteral("P_TCDPRODUTO")).setAsString(QStringLiteral("T"));
    qryProdFin->Open();
}

// Reads the current row of qryProdFin for both edits, so the query must still stand on the row the
// user picked. The caller has to pass the name field that goes with the edit.
void TfrmCtrlPedColeta::produtoAfterPesq(sup::MaskEdit *edit, QLineEdit *nome)
{
    edit->setText(qryProdFin->FieldByName(QStringLiteral("CDARVPROD")).asString());
    nome->setText(qryProdFin->FieldByName(QStringLiteral("NMPRODUTO")).asString());
}

// --- Order list ---------------------------------------------------------------------------------

void TfrmCtrlPedColeta::sbtVerificarClick()
{
    // Disabling the controls can be nested, so a single enableControls() may not be enough; the
    // loop goes on until the grids follow their datasets again.
    for (sup::ClientDataSet *ds : {cdsPedColeta, cdsItemPedCol}) {
        while (ds->controlsDisabled())
            ds->enableControls();
    }
    // Emptied before the load, so nothing kept for the former list is carried over to the new one.
    vCacheItens.clear();
    Vd_Parametro();
}

void TfrmCtrlPedColeta::Vd_Parametro()
{
    // The panel is read here once into a plain structure. Items fetched later go by the filter of
    // this load, whatever the user has changed in the panel since.
    FiltroPedColeta f;
    f.listaFornecedor = sListaFornecedor;
    f.listaRegiao = nucleo.sListaRegiao;
    f.listaComprador = nucleo.sListaComprador;
    f.listaOperador = nucleo.sListaOperador;
    f.dataIni = depDataIni->GetDate();
    f.dataFin = depDataFin->GetDate();
    f.produtoIni = medCdProdIni->text();
    f.produtoFin = medCdProdFin->text();
    // Positional: accepted, refused, not received, in negotiation. The order has to match the
    // structure's members.
    f.situacao = {chbAceito->isChecked(), chbRecusado->isChecked(), chbNRecebido->isChecked(),
                  chbNegociacao->isChecked()};
    f.cotacao = rbtTodos->isChecked()        ? FiltroCotacao::Todos
                : rbtGerados->isChecked()    ? FiltroCotacao::Gerados
                : rbtNaoGerados->isChecked() ? FiltroCotacao::NaoGerados
                                             : FiltroCotacao::Nenhum;
    nucleo.carregaPedidos(f);
    if (cdsPedColeta->isEmpty()) {
        // Both grids are cleared before the message, so no items of an earlier order show behind
        // it.
        limpaDataSet(cdsPedColeta);
        limpaDataSet(cdsItemPedCol);
        sup::Prompts::message(sup::DialogType::Information, msgPadrao->Msg(QStringLiteral("N_Dados")),
                              sup::DialogButton::Ok);
    }
}

void TfrmCtrlPedColeta::dbgPadraoDblClick()
{
    sup::TfrmPadraoGrid::dbgPadraoDblClick();
    alternaMarcaAtual(*cdsPedColeta);
}

void TfrmCtrlPedColeta::dbgPadraoKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    sup::TfrmPadraoGrid::dbgPadraoKeyDown(key, shift);
    if (key == Qt::Key_PageDown && (shift & Qt::AltModifier)) {
        // The key is passed by reference; zeroing it tells the caller that it has been dealt with.
        key = 0;
        if (dbgItemPedCol->isEnabled())
            dbgItemPedCol->setFocus(Qt::OtherFocusReason);
    } else if (key == Qt::Key_Space) {
        key = 0;
        if (shift & Qt::ControlModifier)
            marcaTodos(true);
        else
            alternaMarcaAtual(*cdsPedColeta);
    }
}

void TfrmCtrlPedColeta::dbgPadraoTitleClick(const sup::DBGridColumn &column, int index)
{
    sup::TfrmPadraoGrid::dbgPadraoTitleClick(column, index);
    marcaTodos(column.fieldName.compare(kMarcado, Qt::CaseInsensitive) == 0);
}

void TfrmCtrlPedColeta::marcaTodos(bool colunaMarcador)
{
    // The pass moves through the rows, and each move would otherwise fetch items and totals: 200
    // orders would mean up to 200 loads. It has to be opened again on both ways out, or the items
    // would stop following the orders.
    boCtrlAftScroll = false;
    try {
        sup::Hourglass ampulheta;
        if (colunaMarcador && cdsPedColeta->active()) {
            // The pass ends back on the order it started from, whose items and totals are shown
            // (on the last row the list would highlight one order over another's items).
            const int linha = cdsPedColeta->recNo();
            // Qualified because, inside this method, the plain name means the method itself and
            // not the namespace function that picks the mark for the present flag.
            marcaTodasLinhas(*cdsPedColeta, Cli_sup03600::marcaTodos(boMarcaTodos));
            // Done while the gate is still closed: starting on row 3, the pass ends elsewhere and
            // returns to row 3, whose items are still on display and need no second fetch. A recNo
            // of 0 means there was no row to return to.
            if (linha > 0)
                cdsPedColeta->setRecNo(linha);
        }
        boMarcaTodos = !boMarcaTodos;
    } catch (...) {
        boCtrlAftScroll = true;
        throw;
    }
    boCtrlAftScroll = true;
}

void TfrmCtrlPedColeta::dbgPadraoDrawColumnCell(sup::DrawCellArgs &a)
{
    sup::TfrmPadraoGrid::dbgPadraoDrawColumnCell(a);
    if (!cdsPedColeta->active() || cdsPedColeta->isEmpty() || !a.field || a.field->fieldName() != kMarcado)
        return;
    // The base has already drawn the cell's text; filling the cell wipes it before the picture
    // goes in.
    a.fillCell();
    a.drawTransparent(a.rect.left() + 2, a.rect.top(),
                      marcado(a.field->asString()) ? imgChecked : imgUnChecked, corTransparente);
}

void TfrmCtrlPedColeta::dtsPadraoStateChange()
{
    sup::TfrmPadraoGrid::dtsPadraoStateChange();
    if (!cdsPedColeta)
        return; // the base screen's own call, before this screen has its datasets
    // After the base's handler, so that whatever it decided for these two commands is overridden:
    // orders are neither added nor edited on this screen.
    enableCommand(sbtIncluir, mnuIncluir, false);
    enableCommand(sbtAlterar, mnuAlterar, false);
    const bool vazia = !cdsPedColeta->active() || cdsPedColeta->isEmpty();
    // The status is read only when there is a row; an empty list passes an empty string instead of
    // asking a dataset without a current record.
    enableCommand(
        sbtExcluir, mnuExcluir,
        excluirHabilitado(vazia,
                          vazia ? QString()
                                : cdsPedColeta->fieldByName(QStringLiteral("IDSITUPEDCOLETA")).asString()));
}

void TfrmCtrlPedColeta::sbtProcurarClick()
{
    // The grid with the focus decides what is searched. With the focus on the items and none
    // loaded, nothing happens, rather than a search in the other list.
    if (dbgItemPedCol->hasFocus()) {
        if (cdsItemPedCol->active())
            sup::Procura(cdsItemPedCol);
        return;
    }
    sup::TfrmPadraoGrid::sbtProcurarClick();
}

void TfrmCtrlPedColeta::sbtImprimirClick()
{
    Cli_sup03608::CriaRelCtrlPedColeta();
}

// --- Items of the current order -------------------------------------------------------------------

void TfrmCtrlPedColeta::cdsPedColetaAfterScroll()
{
    if (!boCtrlAftScroll)
        return;
    if (!cdsPedColeta->active() || cdsPedColeta->isEmpty()) {
        // No current order: nothing to fetch.
        if (cdsItemPedCol->active() && !cdsItemPedCol->isEmpty())
            limpaDataSet(cdsItemPedCol);
        lblQtdeTot->clear();
        dtsPadraoStateChange();
        return;
    }
    // The key is taken once, so the items and the totals below are for the same order.
    const ChavePedido k = chaveAtual(*cdsPedColeta);
    GetItemPedColeta(k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao, k.nrPedidoCol);
    lblQtdeTot->setText(nucleo.textoTotais(k));
    // Whether an order may be deleted depends on its own status, so the commands are worked out
    // again for each new current row.
    dtsPadraoStateChange();
}

void TfrmCtrlPedColeta::GetItemPedColeta(const QString &cdFilial, const QString &nrPedColeta,
                                         const QString &cdForneced, const QString &cdRegiao,
                                         const QString &nrPedidoCol)
{
    // The order's items with the filter that produced the list, not the panel's present state.
    nucleo.carregaItens({cdFilial, nrPedColeta, cdForneced, cdRegiao, nrPedidoCol});
}

void TfrmCtrlPedColeta::cdsItemPedColAfterScroll()
{
    atualizaCotacao();
}

void TfrmCtrlPedColeta::atualizaCotacao()
{
    // No current item: no quotation, not the one of the order seen before.
    if (!nucleo.atualizaCotacao())
        dbtNome->clear();
}

void TfrmCtrlPedColeta::dbgItemPedColDrawColumnCell(sup::DrawCellArgs &a)
{
    if (!cdsItemPedCol->active() || cdsItemPedCol->isEmpty() || !a.field)
        return;
    const QString nome = a.field->fieldName();
    // Right-aligns with a margin of 2 pixels: in a cell from 100 with width 80, a text 30 wide
    // starts at 100 + 80 - 30 - 2 = 148 and ends at 178.
    const auto direita = [&a](const QString &texto) {
        a.textOut(a.rect.left() + a.rect.width() - a.textWidth(texto) - 2, a.rect.top() + 2, texto);
    };
    if (nome == QLatin1String("VRITEMPEDCOL")) {
        a.fillCell();
        direita(sup::FormatFloat(QStringLiteral("#,##0.00000"), a.field->asFloat()));
        // The picture goes to the left edge and the number to the right, so the two share the
        // cell.
        if (cdsItemPedCol->fieldByName(QStringLiteral("IDSELELEILAO")).asString() == QLatin1String("S"))
            a.drawTransparent(a.rect.left() + 2, a.rect.top(), imgMelhor, corTransparente);
    } else if (nome == QLatin1String("PERCENTUAL")) {
        a.fillCell();
        const double v = a.field->asFloat();
        direita(sup::FormatFloat(QStringLiteral("#0.000"), v));
        const Tendencia t = tendencia(v);
        a.drawTransparent(a.rect.left() + 2, a.rect.top(),
                          t == Tendencia::Sobe    ? imgSobe
                          : t == Tendencia::Desce ? imgDesce
                                                  : imgMantem,
                          corTransparente);
    } else if (nome == QLatin1String("IDITPEDPRIONEG")) {
        a.fillCell();
        const QPixmap &img = a.field->asString() == QLatin1String("S") ? imgChecked : imgUnChecked;
        // Centres the picture: a cell 60 wide and a picture 13 wide give 30 - 6.5 = 23.5, cut to
        // 23 pixels from the left edge.
        a.drawTransparent(a.rect.left() +
                              static_cast<int>(std::trunc(a.rect.width() / 2.0 - img.width() / 2.0)),
                          a.rect.top(), img, corTransparente);
    }
}

void TfrmCtrlPedColeta::dbgItemPedColKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Counterpart of Alt+PageDown in dbgPadraoKeyDown; the two keys take the user back and forth
    // between the grids.
    if (key == Qt::Key_PageUp && (shift & Qt::AltModifier)) {
        key = 0;
        if (dbgPadrao->isEnabled())
            dbgPadrao->setFocus(Qt::OtherFocusReason);
    } else if (key == Qt::Key_Space) {
        key = 0;
        if (shift & Qt::ControlModifier)
            marcaTodos(true);
        else
            dbgItemPedColDblClick();
    }
}

int TfrmCtrlPedColeta::larguraNecessaria() const
{
    // Measured on the laid-out screen: what each grid lacks for its visible columns at their
    // own widths, its frame and its vertical scroll bar (counted before the rows need it).
    int falta = 0;
    // The cast gives both elements the same type, which a braced list in a range-for needs.
    for (sup::DBGrid *g : {static_cast<sup::DBGrid *>(dbgPadrao), dbgItemPedCol}) {
        int colunas = 0;
        for (int i = 0; i < g->columns().size(); ++i) {
            if (!g->isColumnHidden(i))
                colunas += g->columns().at(i).width > 0 ? g->columns().at(i).width : g->columnWidth(i);
        }
        // The difference already contains the scroll bar when it is showing; only a hidden one is
        // added from its size hint, so it is not counted twice.
        int moldura = g->width() - g->viewport()->width();
        if (!g->verticalScrollBar()->isVisibleTo(g))
            moldura += g->verticalScrollBar()->sizeHint().width();
        // With columns of 1100 in all, a frame of 30 and a grid 980 wide, 1100 + 30 - 980 = 150 is
        // lacking. The larger lack of the two grids wins, and since falta starts at 0, a grid with
        // room to spare does not narrow the screen.
        falta = qMax(falta, colunas + moldura - g->width());
    }
    return width() + falta;
}

// --- Creator -------------------------------------------------------------------------------------

void CriaCtrlPedColeta()
{
    sup::Hourglass hourglass;
    if (!boStCriado) {
        // A failure while the screen is built reaches the caller and leaves the flag false.
        frmCtrlPedColeta = sup::createForm<TfrmCtrlPedColeta>();
        boStCriado = true;
    }
    if (QMdiArea *area = sup036::MainMdiArea()) {
        // Asked before showMdiChild, which gives the screen its frame. Only a new frame is sized
        // below, so a screen that is already open keeps the size the user gave it.
        const bool nova = !frmCtrlPedColeta->mdiSubWindow();
        frmCtrlPedColeta->showMdiChild(area);
        if (nova) {
            // Once laid out as shown: wide enough for every column of both grids and as high as
            // the host's area, as far as the area allows.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QMdiSubWindow *sub = frmCtrlPedColeta->mdiSubWindow();
            // Adds the frame's own borders: a needed width of 1150, with a frame of 1010 around a
            // screen of 1000, gives 1160. In an area 1100 wide this is then cut to 1100.
            const int largura =
                frmCtrlPedColeta->larguraNecessaria() + sub->width() - frmCtrlPedColeta->width();
            sub->setGeometry(0, 0, qMin(largura, area->viewport()->width()), area->viewport()->height());
        }
    } else
        frmCtrlPedColeta->showNonModal();
    frmCtrlPedColeta->setWindowStateNormal();
}

} // namespace Cli_sup03600
