#include "control/Cli_sup03600.h"
#include "equalization/Cli_sup03601.h"
#include "operations/Cli_sup03614.h"
#include "reports/Cli_sup03608.h"

#include "control/imagens.h"
#include "control/semanas.h"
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

TfrmCtrlPedColeta *frmCtrlPedColeta = nullptr;
bool boStCriado = false;
bool boCtrlAftScroll = false;
bool boPrimVez = false;

namespace {

// Alternates the marker-title click between unmark all and mark all; private to the unit.
bool boMarcaTodos = false;

void initialization()
{
    boStCriado = false;
    boCtrlAftScroll = true;
}

const sup036::UnitFlag kFlags[] = {
    {"boStCriado", &boStCriado},
    {"boCtrlAftScroll", &boCtrlAftScroll},
    {"boPrimVez", &boPrimVez},
    {"boMarcaTodos", &boMarcaTodos},
};

TfrmCtrlPedColeta::PreparaConexao &preparaConexao()
{
    static TfrmCtrlPedColeta::PreparaConexao prepara = [](sup::TNetConnection &net) {
        net.setTransport(std::make_shared<sup::HttpTransport>());
    };
    return prepara;
}

QWidget *janelaPrincipal(QWidget *tela)
{
    if (QMainWindow *w = sup036::MainForm())
        return w;
    return tela->window();
}

const QString kMarcado = QStringLiteral("IDMARCADO");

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
    preparaConexao() = std::move(prepara);
}

void TfrmCtrlPedColeta::preparaNovaConexao(sup::TNetConnection &net)
{
    if (preparaConexao())
        preparaConexao()(net);
}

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

    netControlPedColInt.beforeConnect = [](sup::TNetConnection &net) {
        net.setHost(sup::WebURL());
        net.setPort(sup::WebPort());
        // The session of the host's login, unless this connection logged in on its own.
        if (net.sessionToken().isEmpty())
            net.setSessionToken(sup::session().sessionToken);
    };
    if (preparaConexao())
        preparaConexao()(netControlPedColInt);

    imgChecked = Cli_sup03600::imgChecked();
    imgUnChecked = Cli_sup03600::imgUnChecked();
    imgMelhor = Cli_sup03600::imgMelhor();
    imgSobe = Cli_sup03600::imgSobe();
    imgDesce = Cli_sup03600::imgDesce();
    imgMantem = Cli_sup03600::imgMantem();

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
    new sup::UserFocusWatch(
        this, panFilial, [this] { panFilialEnter(); }, [this] { panFilialExit(); });
}

TfrmCtrlPedColeta::~TfrmCtrlPedColeta()
{
    // The children outlive this part of the screen (QWidget deletes them later): nothing they
    // or the application signal may reach its handlers any more.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    const QList<QObject *> filhos = findChildren<QObject *>();
    for (QObject *o : filhos)
        QObject::disconnect(o, nullptr, this, nullptr);
    for (sup::ClientDataSet *ds : findChildren<sup::ClientDataSet *>()) {
        ds->afterScroll = nullptr;
        ds->onCalcFields = nullptr;
    }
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
    const TextoChave msg = [this](const QString &k) { return msgPadrao->Msg(k); };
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
    sup::DataSource *dtsCentCmp = nullptr;
    qryCentCmp = cria(Cli_sup03600::qryCentCmp(), dtsCentCmp, "dtsCentCmp");
    qrySubGrupo = cria(Cli_sup03600::qrySubGrupo(), dtsSubGrupo, "dtsSubGrupo");
    qryProdIni = cria(Cli_sup03600::qryProdIni(), dtsProdIni, "dtsProdIni");
    qryProdFin = cria(Cli_sup03600::qryProdFin(), dtsProdFin, "dtsProdFin");

    // qryPesqFornecedorIDTPIJURFORNGetText, qryPesqFornecedorNRINSJURFORNGetText
    qryPesqFornecedor->FieldByName(QStringLiteral("IDTPIJURFORN")).onGetText = [msg](const sup::Field &f) {
        return textoTipoJuridico(f.asString(), msg);
    };
    qryPesqFornecedor->FieldByName(QStringLiteral("NRINSJURFORN")).onGetText = [](const sup::Field &f) {
        return textoInscricao(f.dataSet()->fieldByName(QStringLiteral("IDTPIJURFORN")).asString(), f.value());
    };
}

void TfrmCtrlPedColeta::criaBarra()
{
    auto *bl = static_cast<QHBoxLayout *>(panBotoes->layout());
    // Before the stretch that keeps the screen code on the right.
    int pos = bl->count() - 2;
    const auto botao = [&](const char *nome, const char *dica, QStyle::StandardPixmap icone) {
        auto *b = new sup::TButtonFlat(QString::fromLatin1(nome), QString::fromUtf8(dica), panBotoes);
        b->setIcon(style()->standardIcon(icone));
        b->setEnabled(false);
        bl->insertWidget(pos++, b);
        return b;
    };
    btnGeraCot = botao("btnGeraCot", "Gerar Cotação de Preços", QStyle::SP_FileDialogNewFolder);
    btnEqualizacaoForn =
        botao("btnEqualizacaoForn", "Equalização de Fornecedores", QStyle::SP_FileDialogDetailedView);
    sbtRetPedNaoRec = botao("sbtRetPedNaoRec", "Retornar Pedido para \"Não Recebido\"", QStyle::SP_ArrowBack);
    sbtDuplicar = botao("sbtDuplicar", "Duplicação de Pedido", QStyle::SP_DirLinkIcon);
    sbtPrecoObjetivo = botao("sbtPrecoObjetivo", "Preço Objetivo", QStyle::SP_DialogYesButton);
    sbtAtualizaMercadum = botao("sbtAtualizaMercadum", "Atualiza c/ Mercadum", QStyle::SP_DriveNetIcon);
    sbtQtComprar = botao("sbtQtComprar", "Carregar Quantidade a Comprar", QStyle::SP_FileDialogInfoView);

    N1 = mnuManutencao->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    const auto gemeo = [this](const char *nome, const char *titulo, sup::TButtonFlat *b) {
        return sup::addButtonEntry(mnuManutencao, nome, QString::fromUtf8(titulo), b);
    };
    mnuGeraCot = gemeo("mnuGeraCot", "&Gerar Cotação de Preços", btnGeraCot);
    mnuEqualForn = gemeo("mnuEqualForn", "Equalização de &Fornecedores", btnEqualizacaoForn);
    mnuRetPedNRec = gemeo("mnuRetPedNRec", "Retornar Pedido para \"Não Recebido\"", sbtRetPedNaoRec);
    mnuPrecoObjetivo = gemeo("mnuPrecoObjetivo", "Preço Objetivo", sbtPrecoObjetivo);
    mnuAtualizaMercadum = gemeo("mnuAtualizaMercadum", "Atualiza com Mercadum", sbtAtualizaMercadum);
    // The operations themselves (quotations, equalization, return, duplication, target price,
    // Mercadum, quantity to buy) are connected by the units that carry them out.
    sup::connectHandler(btnEqualizacaoForn, &QToolButton::clicked, this,
                        [this] { btnEqualizacaoFornClick(); });
    // Before the export entry; the outbox needs no list loaded.
    mnuCaixaSaidaEmail = new QAction(QStringLiteral("Cai&xa de Saída de E-mails"), mnuOperacoes);
    mnuCaixaSaidaEmail->setObjectName(QStringLiteral("mnuCaixaSaidaEmail"));
    mnuOperacoes->insertAction(mnuExportar, mnuCaixaSaidaEmail);
    sup::connectHandler(mnuCaixaSaidaEmail, &QAction::triggered, this,
                        [this] { Cli_sup03614::CriaCaixaSaidaEmail(nucleo); });
}

void TfrmCtrlPedColeta::criaPainelFiltro()
{
    panFilial = new QFrame(panClient);
    panFilial->setObjectName(QStringLiteral("panFilial"));
    panFilial->setFrameShape(QFrame::StyledPanel);
    auto *grade = new QGridLayout(panFilial);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(4);

    const auto grupo = [this](const char *nome, const char *titulo) {
        auto *g = new QGroupBox(QString::fromUtf8(titulo), panFilial);
        g->setObjectName(QString::fromLatin1(nome));
        return g;
    };
    const auto radio = [](QWidget *pai, const char *nome, const char *texto, bool marcado) {
        auto *r = new QRadioButton(QString::fromUtf8(texto), pai);
        r->setObjectName(QString::fromLatin1(nome));
        r->setChecked(marcado);
        return r;
    };
    const auto pesquisa = [](QWidget *pai, const char *nome) {
        auto *b = new sup::SpeedButton(QString::fromLatin1(nome), QStringLiteral("Pesquisar"), pai);
        b->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
        b->setEnabled(false);
        return b;
    };
    // One all-or-list group: "all" checked, the search button beside "Lista".
    const auto todosOuLista = [&](QGroupBox *g, QRadioButton *&todos, const char *nTodos, const char *tTodos,
                                  QRadioButton *&lista, const char *nLista, sup::SpeedButton *&botao,
                                  const char *nBotao) {
        todos = radio(g, nTodos, tTodos, true);
        lista = radio(g, nLista, "Lista", false);
        botao = pesquisa(g, nBotao);
        auto *l = new QGridLayout(g);
        l->setContentsMargins(6, 2, 6, 2);
        l->addWidget(todos, 0, 0);
        l->addWidget(lista, 1, 0);
        l->addWidget(botao, 1, 1);
        lista->installEventFilter(this);
    };
    grbForn = grupo("grbForn", "Fornecedor");
    todosOuLista(grbForn, rbtTForn, "rbtTForn", "Todos", rbtListForn, "rbtListForn", sbtPesqForn,
                 "sbtPesqForn");
    grbRegiao = grupo("grbRegiao", "Região");
    todosOuLista(grbRegiao, rbtTRegiao, "rbtTRegiao", "Todas", rbtListRegiao, "rbtListRegiao", sbtPesqRegiao,
                 "sbtPesqRegiao");
    grbComprador = grupo("grbComprador", "Comprador");
    todosOuLista(grbComprador, rbtTodosComp, "rbtTodosComp", "Todos", rbtListaComp, "rbtListaComp",
                 sbtPesqComp, "sbtPesqComp");
    grbOperador = grupo("grbOperador", "Operador Lanç.");
    todosOuLista(grbOperador, rbtTodosOperador, "rbtTodosOperador", "Todos", rbtListaOperador,
                 "rbtListaOperador", sbtPesqOperador, "sbtPesqOperador");

    grbLimite = grupo("grbLimite", "Situação");
    auto *ll = new QGridLayout(grbLimite);
    ll->setContentsMargins(6, 2, 6, 2);
    const auto caixa = [this](const char *nome, const char *texto) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), grbLimite);
        c->setObjectName(QString::fromLatin1(nome));
        c->setChecked(true);
        return c;
    };
    chbAceito = caixa("chbAceito", "Aceito");
    chbRecusado = caixa("chbRecusado", "Recusado");
    chbNRecebido = caixa("chbNRecebido", "Não Recebido");
    chbNegociacao = caixa("chbNegociacao", "Em Negociação");
    ll->addWidget(chbAceito, 0, 0);
    ll->addWidget(chbRecusado, 1, 0);
    ll->addWidget(chbNRecebido, 0, 1);
    ll->addWidget(chbNegociacao, 1, 1);

    grbValidade = grupo("grbValidade", "Validade");
    auto *vl = new QGridLayout(grbValidade);
    vl->setContentsMargins(6, 2, 6, 2);
    const auto metade = [this, vl](int linha, QLabel *&rotulo, const char *nRotulo, const char *tRotulo,
                                   sup::SpinEdit *&spe, const char *nSpe, sup::TDateEditPlus *&dep,
                                   const char *nDep, QLineEdit *&edt, const char *nEdt) {
        rotulo = new QLabel(QString::fromUtf8(tRotulo), grbValidade);
        rotulo->setObjectName(QString::fromLatin1(nRotulo));
        spe = new sup::SpinEdit(grbValidade);
        spe->setObjectName(QString::fromLatin1(nSpe));
        spe->setMinValue(1);
        spe->setMaxValue(53);
        spe->setValue(1);
        spe->setMaximumWidth(64);
        dep = new sup::TDateEditPlus(grbValidade);
        dep->setObjectName(QString::fromLatin1(nDep));
        dep->setMaximumWidth(110);
        dep->setWeekDayNames({QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                              QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                              QStringLiteral("Sábado")});
        edt = new QLineEdit(grbValidade);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        edt->setFocusPolicy(Qt::NoFocus);
        edt->setMaximumWidth(48);
        vl->addWidget(rotulo, linha, 0);
        vl->addWidget(spe, linha, 1);
        vl->addWidget(dep, linha, 2);
        vl->addWidget(edt, linha, 3);
    };
    metade(0, lblValIni, "lblValIni", "Inicial", speDataIni, "speDataIni", depDataIni, "depDataIni",
           edtDataIni, "edtDataIni");
    vl->setColumnStretch(4, 1);
    metade(1, lblValFin, "lblValFin", "Final", speDataFin, "speDataFin", depDataFin, "depDataFin", edtDataFin,
           "edtDataFin");

    auto *cotacao = new QWidget(panFilial);
    auto *cl = new QVBoxLayout(cotacao);
    cl->setContentsMargins(6, 2, 6, 2);
    rbtTodos = radio(panFilial, "rbtTodos", "Todos", false);
    rbtGerados = radio(panFilial, "rbtGerados", "Gerados (cotação)", false);
    rbtNaoGerados = radio(panFilial, "rbtNaoGerados", "Não Gerados (sem cotação)", true);
    cl->addWidget(rbtTodos);
    cl->addWidget(rbtGerados);
    cl->addWidget(rbtNaoGerados);

    panProduto = grupo("panProduto", "Produto");
    auto *pl = new QGridLayout(panProduto);
    pl->setContentsMargins(6, 2, 6, 2);
    const auto produto = [this, pl](int linha, QLabel *&rotulo, const char *nRotulo, const char *tRotulo,
                                    sup::MaskEdit *&med, const char *nMed, sup::TBtnPesquisa *&sbt,
                                    const char *nSbt, QLineEdit *&edt, const char *nEdt) {
        rotulo = new QLabel(QString::fromUtf8(tRotulo), panProduto);
        rotulo->setObjectName(QString::fromLatin1(nRotulo));
        med = new sup::MaskEdit(panProduto);
        med->setObjectName(QString::fromLatin1(nMed));
        sbt = new sup::TBtnPesquisa(panProduto);
        sbt->setObjectName(QString::fromLatin1(nSbt));
        sbt->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        sbt->setEdit(med);
        sbt->setDataSource(dtsProdFin);
        sbt->setTitle(QStringLiteral("Produto"));
        sbt->setEmptyText(QStringLiteral("Não há produto cadastrado."));
        edt = new QLineEdit(panProduto);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        edt->setFocusPolicy(Qt::NoFocus);
        pl->addWidget(rotulo, linha, 0);
        pl->addWidget(med, linha, 1);
        pl->addWidget(sbt, linha, 2);
        pl->addWidget(edt, linha, 3);
        med->installEventFilter(this);
    };
    produto(0, lblProdIni, "lblProdIni", "Inicial", medCdProdIni, "medCdProdIni", sbtProdIni, "sbtProdIni",
            edtNmProdIni, "edtNmProdIni");
    produto(1, lblProdfin, "lblProdfin", "Final", medCdProdFin, "medCdProdFin", sbtProdFin, "sbtProdFin",
            edtNmProdFin, "edtNmProdFin");
    pl->setColumnStretch(3, 1);

    grade->addWidget(grbForn, 0, 0);
    grade->addWidget(grbRegiao, 0, 1);
    grade->addWidget(grbComprador, 0, 2);
    grade->addWidget(grbOperador, 0, 3);
    grade->addWidget(grbLimite, 0, 4);
    grade->addWidget(grbValidade, 1, 0, 1, 2);
    grade->addWidget(cotacao, 1, 2);
    grade->addWidget(panProduto, 1, 3, 1, 2);

    // All-or-list groups: either button enables the search exactly with "Lista" and empties
    // the list, which then has to be picked again.
    const auto liga = [this](QRadioButton *todos, QRadioButton *lista, sup::SpeedButton *botao,
                             QString *campo) {
        for (QRadioButton *r : {todos, lista})
            sup::connectHandler(r, &QRadioButton::clicked, this,
                                [this, lista, botao, campo] { listaClick(lista, botao, *campo); });
    };
    liga(rbtTForn, rbtListForn, sbtPesqForn, &sListaFornecedor);
    liga(rbtTRegiao, rbtListRegiao, sbtPesqRegiao, &sListaRegiao);
    liga(rbtTodosComp, rbtListaComp, sbtPesqComp, &sListaComprador);
    liga(rbtTodosOperador, rbtListaOperador, sbtPesqOperador, &sListaOperador);
    sup::connectHandler(sbtPesqForn, &QToolButton::clicked, this, [this] { sbtPesqFornClick(); });
    sup::connectHandler(sbtPesqRegiao, &QToolButton::clicked, this, [this] { sbtPesqRegiaoClick(); });
    sup::connectHandler(sbtPesqComp, &QToolButton::clicked, this, [this] { sbtPesqCompClick(); });
    sup::connectHandler(sbtPesqOperador, &QToolButton::clicked, this, [this] { sbtPesqOperadorClick(); });

    sup::connectHandler(depDataIni, &sup::TDateEditPlus::dateChanged, this,
                        [this] { dataChange(depDataIni, speDataIni, edtDataIni); });
    sup::connectHandler(depDataFin, &sup::TDateEditPlus::dateChanged, this,
                        [this] { dataChange(depDataFin, speDataFin, edtDataFin); });
    sup::connectHandler(depDataIni, &sup::TDateEditPlus::exited, this,
                        [this] { dataExit(depDataIni, speDataIni); });
    sup::connectHandler(depDataFin, &sup::TDateEditPlus::exited, this,
                        [this] { dataExit(depDataFin, speDataFin); });
    sup::connectHandler(speDataIni, &sup::SpinEdit::changed, this,
                        [this] { semanaChange(speDataIni, depDataIni, QStringLiteral("I")); });
    sup::connectHandler(speDataFin, &sup::SpinEdit::changed, this,
                        [this] { semanaChange(speDataFin, depDataFin, QStringLiteral("F")); });

    sbtProdIni->beforePesquisa = [this] { produtoBeforePesq(); };
    sbtProdFin->beforePesquisa = [this] { produtoBeforePesq(); };
    sbtProdIni->afterPesquisa = [this] { produtoAfterPesq(medCdProdIni, edtNmProdIni); };
    sbtProdFin->afterPesquisa = [this] { produtoAfterPesq(medCdProdFin, edtNmProdFin); };
    connect(medCdProdIni, &QLineEdit::textChanged, edtNmProdIni, &QLineEdit::clear);
    connect(medCdProdFin, &QLineEdit::textChanged, edtNmProdFin, &QLineEdit::clear);

    static_cast<QVBoxLayout *>(panClient->layout())->insertWidget(0, panFilial);
}

void TfrmCtrlPedColeta::criaGrades()
{
    // Order grid: the marker column's title is the check mark of the symbol font; where that
    // font is missing the mark itself stands in for it.
    dbgPadrao->setRowSelect(true);
    dbgPadrao->setAlwaysShowSelection(true);
    dbgPadrao->setEditing(false);
    dbgPadrao->horizontalHeader()->setSectionsMovable(false);
    dbgPadrao->clearColumns();
    QFont simbolos(QStringLiteral("Monotype Sorts"));
    const bool temSimbolos = QFontInfo(simbolos).family() == simbolos.family();
    sup::DBGridColumn &marca =
        dbgPadrao->addColumn(kMarcado, temSimbolos ? QStringLiteral("4") : QStringLiteral("✓"), 24);
    if (temSimbolos)
        marca.titleFont = simbolos;
    // Widths from the longest text each column shows (and its title); the names take the width
    // of their longest text in each list, and the supplier's name what is left over.
    const auto largura = [](sup::DBGrid *g, const char *amostra, int extra = 0) {
        return g->fontMetrics().horizontalAdvance(QString::fromUtf8(amostra)) + 12 + extra;
    };
    dbgPadrao->addColumn(QStringLiteral("NMFILIAL"), QStringLiteral("Central"),
                         largura(dbgPadrao, "Central de Compras Nome Longo"));
    const struct
    {
        const char *campo;
        const char *amostra;
    } colunasLista[] = {
        {"NRPEDGRID", "00000000"},
        {"DTPEDCOLETA", "99/99/9999 99:99:99"},
        {"NMREGIAO", "Região de Nome Longo"},
        {"NRINSJURFORN", "99.999.999/9999-99"},
        {"NMFANTFORN", "Fornecedor de Nome Longo"},
        {"IDSITUPEDCOLETA", "Não Recebido e Em Negociação"},
        {"DTEXPIRAPEDCOL", "99/99/9999 99:99:99"},
    };
    for (const auto &c : colunasLista)
        dbgPadrao->addColumn(QString::fromLatin1(c.campo), QString(), largura(dbgPadrao, c.amostra));
    dbgPadrao
        ->addColumn(QStringLiteral("IDSITUENVPEDMCD"), QStringLiteral("Atualiza c/ Mercadum"),
                    largura(dbgPadrao, "Atualiza c/ Mercadum"))
        .visible = false;
    for (sup::DBGridColumn &c : dbgPadrao->columns())
        c.readOnly = true;
    dbgPadrao->applyColumns();
    new sup::ColumnWidths(
        dbgPadrao, QStringLiteral("SUP03600/dbgPadrao"), QStringLiteral("NMFANTFORN"),
        {QStringLiteral("NMFILIAL"), QStringLiteral("NMREGIAO"), QStringLiteral("NMFANTFORN")});

    dbgItemPedCol = new sup::DBGrid(panClient);
    dbgItemPedCol->setObjectName(QStringLiteral("dbgItemPedCol"));
    dbgItemPedCol->setDataSource(dtsItemPedCol);
    dbgItemPedCol->setRowSelect(true);
    dbgItemPedCol->setEditing(false);
    QPalette pal = dbgItemPedCol->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    dbgItemPedCol->setPalette(pal);
    // Prices and quantities up to 99.999,99999; the best-price and trend signs beside the number.
    const char *kNumero = "99.999,99999";
    sup::DBGrid *gi = dbgItemPedCol;
    gi->addColumn(QStringLiteral("NMPRODUTO"), QString(), largura(gi, "Produto de exemplo com nome longo"));
    gi->addColumn(QStringLiteral("NMMARCA"), QString(), largura(gi, "Marca de Exemplo"));
    const int quantidade = qMax(largura(gi, kNumero), largura(gi, "Qtde. Disponível"));
    gi->addColumn(QStringLiteral("QTDISPPRODMARC"), QString(), quantidade);
    gi->addColumn(QStringLiteral("QTPRODPEDCOL"), QStringLiteral("Qtde. a Comprar"), quantidade);
    gi->addColumn(QStringLiteral("VRITEMPEDCOL"), QStringLiteral("Pr. Unitário"),
                  largura(gi, kNumero, imgMelhor.width() + 4));
    gi->addColumn(QStringLiteral("VRANTITPEDCOL"), QStringLiteral("Pr. Anterior"), largura(gi, kNumero));
    gi->addColumn(QStringLiteral("PERCENTUAL"), QString(), largura(gi, "-9999,999", imgSobe.width() + 4));
    gi->addColumn(QStringLiteral("VRPRECOOBJETIVO"), QStringLiteral("Pr. Objetivo"), largura(gi, kNumero));
    gi->addColumn(QStringLiteral("IDITPEDPRIONEG"), QString(), largura(gi, "Negociação")).alignment =
        Qt::AlignCenter;
    for (sup::DBGridColumn &c : gi->columns())
        c.readOnly = true;
    gi->applyColumns();
    new sup::ColumnWidths(gi, QStringLiteral("SUP03600/dbgItemPedCol"), QStringLiteral("NMPRODUTO"),
                          {QStringLiteral("NMPRODUTO"), QStringLiteral("NMMARCA")});
    dbgItemPedCol->onDrawColumnCell = [this](sup::DrawCellArgs &a) { dbgItemPedColDrawColumnCell(a); };
    dbgItemPedCol->onKeyDown = [this](int &key, Qt::KeyboardModifiers shift) {
        dbgItemPedColKeyDown(key, shift);
    };
    dbgItemPedCol->onDblClick = [this] { dbgItemPedColDblClick(); };
    criaGraficoPreco();

    splItens = new QSplitter(Qt::Vertical, panClient);
    splItens->setObjectName(QStringLiteral("splItens"));
    splItens->addWidget(dbgPadrao);
    splItens->addWidget(dbgItemPedCol);
    splItens->setStretchFactor(0, 3);
    splItens->setStretchFactor(1, 2);
    panClient->layout()->addWidget(splItens);

    // Status strip: "Cotação: " and the current item's quotation number, then the totals.
    auto *nl = static_cast<QHBoxLayout *>(panNavegador->layout());
    QFont negrito = font();
    negrito.setBold(true);
    lblCotacao = new QLabel(QStringLiteral("Cotação: "), panNavegador);
    lblCotacao->setObjectName(QStringLiteral("lblCotacao"));
    lblCotacao->setFont(negrito);
    dbtNome = new QLabel(panNavegador);
    dbtNome->setObjectName(QStringLiteral("dbtNome"));
    dbtNome->setMinimumWidth(90);
    lblQtdeTot = new QLabel(panNavegador);
    lblQtdeTot->setObjectName(QStringLiteral("lblQtdeTot"));
    lblQtdeTot->setFont(negrito);
    nl->addWidget(lblCotacao);
    nl->addWidget(dbtNome);
    nl->addSpacing(24);
    nl->addWidget(lblQtdeTot);
    nl->addStretch(1);
    const auto mostraCotacao = [this] {
        const bool tem = cdsCotacao->active() && !cdsCotacao->isEmpty() &&
                         cdsCotacao->findField(QStringLiteral("NRCOLEPRECO")) && cdsItemPedCol->active() &&
                         !cdsItemPedCol->isEmpty();
        dbtNome->setText(tem ? cdsCotacao->fieldByName(QStringLiteral("NRCOLEPRECO")).asString() : QString());
    };
    connect(dtsCotacao, &sup::DataSource::dataChanged, this, mostraCotacao);
    connect(dtsCotacao, &sup::DataSource::scrolled, this, mostraCotacao);
    connect(dtsCotacao, &sup::DataSource::recordChanged, this, mostraCotacao);
    connect(dtsCotacao, &sup::DataSource::fieldChanged, this, mostraCotacao);
    connect(dtsCotacao, &sup::DataSource::stateChanged, this, mostraCotacao);

    // The animation panel of the quotation generation, hidden until it runs.
    panAnimacao = new QFrame(this);
    panAnimacao->setObjectName(QStringLiteral("panAnimacao"));
    panAnimacao->setFrameShape(QFrame::Panel);
    panAnimacao->setFrameShadow(QFrame::Raised);
    auto *al = new QVBoxLayout(panAnimacao);
    lblInsert = new QLabel(QStringLiteral("Gerando Cotações de Preços..."), panAnimacao);
    lblInsert->setObjectName(QStringLiteral("lblInsert"));
    lblInsert->setFont(negrito);
    lblInsert->setAlignment(Qt::AlignCenter);
    amnTempo = new sup::AnimationFigure(sup::kAviProcurando, panAnimacao);
    amnTempo->setObjectName(QStringLiteral("amnTempo"));
    amnTempo->setFixedSize(48, 40);
    amnTempo->stopFrame = 23;
    al->addWidget(lblInsert);
    al->addWidget(amnTempo, 0, Qt::AlignHCenter);
    panAnimacao->resize(280, 90);
    panAnimacao->hide();
}

// --- Creation, activation, close ---------------------------------------------------------------

void TfrmCtrlPedColeta::FormCreate()
{
    sup::TfrmPadraoGrid::FormCreate();
    boPrimVez = true;
    habilitaOperacoes(false);
    copiaEstadoMenus();
    netControlPedColInt.connect();
    aplicaMascaraProduto();
    const sup::Variant r =
        sup::CheckResultServ(netControlPedColInt.call(QStringLiteral("GetParamGeral")), true, 0);
    cdsParamGeral->setData(r);
    aplicaParamGeral();
}

void TfrmCtrlPedColeta::FormActivate()
{
    sup::TfrmPadraoGrid::FormActivate();
    update();
    if (boPrimVez) {
        boPrimVez = false;
        qryCentCmp->Close();
        qryCentCmp->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(sup::FiliProc());
        qryCentCmp->Open();
    }
    dataChange(depDataIni, speDataIni, edtDataIni);
    dataChange(depDataFin, speDataFin, edtDataFin);
    aplicaMascaraProduto();
    update();
}

void TfrmCtrlPedColeta::FormClose(sup::CloseAction &action)
{
    boStCriado = false;
    if (netControlPedColInt.connected())
        netControlPedColInt.disconnect();
    Cli_sup03601::LiberaEqualizacaoForn();
    sup::TfrmPadraoGrid::FormClose(action);
}

void TfrmCtrlPedColeta::aplicaParamGeral()
{
    if (!cdsParamGeral->active() || cdsParamGeral->isEmpty())
        return;
    if (usaMercadum())
        dbgPadrao->setColumnVisible(dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD")), true);
}

bool TfrmCtrlPedColeta::usaMercadum() const
{
    return cdsParamGeral->active() && !cdsParamGeral->isEmpty() &&
           cdsParamGeral->fieldByName(QStringLiteral("IDUTINTMERCADUM")).asString() == QLatin1String("S");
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

void TfrmCtrlPedColeta::habilitaOperacoes(bool habilita)
{
    for (sup::TButtonFlat *b : {btnGeraCot, btnEqualizacaoForn, sbtDuplicar, sbtQtComprar, sbtRetPedNaoRec,
                                sbtPrecoObjetivo, sbtAtualizaMercadum})
        b->setEnabled(habilita);
}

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
                sup::runHandler(k.second);
                return true;
            }
        }
    }
    return sup::TfrmPadraoGrid::eventFilter(obj, ev);
}

void TfrmCtrlPedColeta::panFilialEnter()
{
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
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_saindoPainel};
    if (!Vd_Validacao())
        return;
    Vd_Parametro();
    const bool vazia = !cdsPedColeta->active() || cdsPedColeta->isEmpty();
    btnGeraCot->setEnabled(!vazia);
    sbtRetPedNaoRec->setEnabled(!vazia);
    for (sup::TButtonFlat *b : {btnEqualizacaoForn, sbtDuplicar, sbtQtComprar, sbtPrecoObjetivo})
        b->setEnabled(!vazia);
    sbtAtualizaMercadum->setEnabled(!vazia && usaMercadum());
    copiaEstadoMenus();
}

bool TfrmCtrlPedColeta::Vd_Validacao()
{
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
        {rbtTRegiao, rbtListRegiao, &sListaRegiao, "Regiao_deve"},
        {rbtTodosComp, rbtListaComp, &sListaComprador, "Comprador_deve"},
        {rbtTodosOperador, rbtListaOperador, &sListaOperador, "Operador_deve"},
    };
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
    if (depDataFin->GetDate() < depDataIni->GetDate())
        return falha(depDataIni, "Dt_Inv");
    if (!chbAceito->isChecked() && !chbRecusado->isChecked() && !chbNRecebido->isChecked() &&
        !chbNegociacao->isChecked())
        return falha(chbAceito, "Situacao_DINF");
    Vd_Produtos(true, medCdProdIni);
    Vd_Produtos(true, medCdProdFin);
    return true;
}

void TfrmCtrlPedColeta::Vd_Produtos(bool completo, sup::MaskEdit *edit)
{
    const bool inicial = edit == medCdProdIni;
    QLineEdit *nome = inicial ? edtNmProdIni : edtNmProdFin;
    sup::MaskEdit *outro = inicial ? medCdProdFin : medCdProdIni;
    const auto para = [edit](const QString &texto) {
        edit->setFocus(Qt::OtherFocusReason);
        sup::MensErro(texto, true);
    };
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
    qryProdIni->Close();
    qryProdIni->ParamByName(QStringLiteral("P_CDPRODUTO")).setAsString(texto);
    qryProdIni->Open();
    const QString nmProduto =
        qryProdIni->IsEmpty() ? QString() : qryProdIni->FieldByName(QStringLiteral("NMPRODUTO")).asString();
    nome->setText(nmProduto);
    if (completo && !medCdProdIni->isEmptyText() && !medCdProdFin->isEmptyText() &&
        medCdProdIni->text() > medCdProdFin->text())
        para(msgPadrao->Msg(QStringLiteral("Prod_Maior")));
}

void TfrmCtrlPedColeta::listaClick(QRadioButton *lista, sup::SpeedButton *pesquisa, QString &campo)
{
    pesquisa->setEnabled(lista->isChecked());
    campo.clear();
}

void TfrmCtrlPedColeta::sbtPesqFornClick()
{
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
                       false, sListaRegiao);
}

void TfrmCtrlPedColeta::sbtPesqCompClick()
{
    qryPesqComp->Close();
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
                       msgPadrao->Msg(QStringLiteral("Titulo_Comprador")), false, sListaComprador);
}

void TfrmCtrlPedColeta::sbtPesqOperadorClick()
{
    qryPesqOperador->Close();
    qryPesqOperador->Open();
    if (qryPesqOperador->IsEmpty())
        sup::MensErro(msgPadrao->Msg(QStringLiteral("N_Operador_Cad")), true);
    sup::PesquisaLista(dtsPesqOperador, QStringLiteral("CDOPERADOR"),
                       msgPadrao->Msg(QStringLiteral("Operador")), false, sListaOperador);
}

void TfrmCtrlPedColeta::dataChange(sup::TDateEditPlus *dep, sup::SpinEdit *spe, QLineEdit *edt)
{
    dataMudou(dep, spe, edt, 3, m_ajustandoSemana);
}

void TfrmCtrlPedColeta::dataExit(sup::TDateEditPlus *dep, sup::SpinEdit *spe)
{
    dataSaiu(dep, spe);
}

void TfrmCtrlPedColeta::semanaChange(sup::SpinEdit *spe, sup::TDateEditPlus *dep, const QString &tipo)
{
    semanaMudou(spe, dep, tipo, m_ajustandoSemana);
}

void TfrmCtrlPedColeta::produtoBeforePesq()
{
    qryProdFin->Close();
    qryProdFin->ParamByName(QStringLiteral("P_CDPRODUTO")).setAsString(QString());
    qryProdFin->ParamByName(QStringLiteral("P_TCDPRODUTO")).setAsString(QStringLiteral("T"));
    qryProdFin->Open();
}

void TfrmCtrlPedColeta::produtoAfterPesq(sup::MaskEdit *edit, QLineEdit *nome)
{
    edit->setText(qryProdFin->FieldByName(QStringLiteral("CDARVPROD")).asString());
    nome->setText(qryProdFin->FieldByName(QStringLiteral("NMPRODUTO")).asString());
}

// --- Order list ---------------------------------------------------------------------------------

void TfrmCtrlPedColeta::sbtVerificarClick()
{
    for (sup::ClientDataSet *ds : {cdsPedColeta, cdsItemPedCol}) {
        while (ds->controlsDisabled())
            ds->enableControls();
    }
    vCacheItens.clear();
    Vd_Parametro();
}

void TfrmCtrlPedColeta::Vd_Parametro()
{
    FiltroPedColeta f;
    f.listaFornecedor = sListaFornecedor;
    f.listaRegiao = sListaRegiao;
    f.listaComprador = sListaComprador;
    f.listaOperador = sListaOperador;
    f.dataIni = depDataIni->GetDate();
    f.dataFin = depDataFin->GetDate();
    f.produtoIni = medCdProdIni->text();
    f.produtoFin = medCdProdFin->text();
    f.situacao = {chbAceito->isChecked(), chbRecusado->isChecked(), chbNRecebido->isChecked(),
                  chbNegociacao->isChecked()};
    f.cotacao = rbtTodos->isChecked()        ? FiltroCotacao::Todos
                : rbtGerados->isChecked()    ? FiltroCotacao::Gerados
                : rbtNaoGerados->isChecked() ? FiltroCotacao::NaoGerados
                                             : FiltroCotacao::Nenhum;
    nucleo.carregaPedidos(f);
    if (cdsPedColeta->isEmpty()) {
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
    boCtrlAftScroll = false;
    try {
        sup::Hourglass ampulheta;
        if (colunaMarcador && cdsPedColeta->active()) {
            // The pass ends back on the order it started from, whose items and totals are shown
            // (on the last row the list would highlight one order over another's items).
            const int linha = cdsPedColeta->recNo();
            marcaTodasLinhas(*cdsPedColeta, Cli_sup03600::marcaTodos(boMarcaTodos));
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
    a.fillCell();
    a.drawTransparent(a.rect.left() + 2, a.rect.top(),
                      marcado(a.field->asString()) ? imgChecked : imgUnChecked, corTransparente);
}

void TfrmCtrlPedColeta::dtsPadraoStateChange()
{
    sup::TfrmPadraoGrid::dtsPadraoStateChange();
    if (!cdsPedColeta)
        return; // the base screen's own call, before this screen has its datasets
    enableCommand(sbtIncluir, mnuIncluir, false);
    enableCommand(sbtAlterar, mnuAlterar, false);
    const bool vazia = !cdsPedColeta->active() || cdsPedColeta->isEmpty();
    enableCommand(
        sbtExcluir, mnuExcluir,
        excluirHabilitado(vazia,
                          vazia ? QString()
                                : cdsPedColeta->fieldByName(QStringLiteral("IDSITUPEDCOLETA")).asString()));
}

void TfrmCtrlPedColeta::sbtProcurarClick()
{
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
    const ChavePedido k = chaveAtual(*cdsPedColeta);
    GetItemPedColeta(k.cdFilial, k.nrPedColeta, k.cdForneced, k.cdRegiao, k.nrPedidoCol);
    lblQtdeTot->setText(nucleo.textoTotais(k));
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
    const auto direita = [&a](const QString &texto) {
        a.textOut(a.rect.left() + a.rect.width() - a.textWidth(texto) - 2, a.rect.top() + 2, texto);
    };
    if (nome == QLatin1String("VRITEMPEDCOL")) {
        a.fillCell();
        direita(sup::FormatFloat(QStringLiteral("#,##0.00000"), a.field->asFloat()));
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
        a.drawTransparent(a.rect.left() +
                              static_cast<int>(std::trunc(a.rect.width() / 2.0 - img.width() / 2.0)),
                          a.rect.top(), img, corTransparente);
    }
}

void TfrmCtrlPedColeta::dbgItemPedColKeyDown(int &key, Qt::KeyboardModifiers shift)
{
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
    for (sup::DBGrid *g : {static_cast<sup::DBGrid *>(dbgPadrao), dbgItemPedCol}) {
        int colunas = 0;
        for (int i = 0; i < g->columns().size(); ++i) {
            if (!g->isColumnHidden(i))
                colunas += g->columns().at(i).width > 0 ? g->columns().at(i).width : g->columnWidth(i);
        }
        int moldura = g->width() - g->viewport()->width();
        if (!g->verticalScrollBar()->isVisibleTo(g))
            moldura += g->verticalScrollBar()->sizeHint().width();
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
        const bool nova = !frmCtrlPedColeta->mdiSubWindow();
        frmCtrlPedColeta->showMdiChild(area);
        if (nova) {
            // Once laid out as shown: wide enough for every column of both grids and as high as
            // the host's area, as far as the area allows.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QMdiSubWindow *sub = frmCtrlPedColeta->mdiSubWindow();
            const int largura =
                frmCtrlPedColeta->larguraNecessaria() + sub->width() - frmCtrlPedColeta->width();
            sub->setGeometry(0, 0, qMin(largura, area->viewport()->width()), area->viewport()->height());
        }
    } else
        frmCtrlPedColeta->showNonModal();
    frmCtrlPedColeta->setWindowStateNormal();
}

} // namespace Cli_sup03600
