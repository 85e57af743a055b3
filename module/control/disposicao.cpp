// The main screen's layout, built by hand: the toolbar and its menu entries, the filter panel
// with its connections, and the two grids with the status strip and the progress animation.
#include "control/Cli_sup03600.h"
#include "operations/Cli_sup03614.h"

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

// Builds the screen's widgets in three steps: buttons with menu entries, the filter panel, then
// the grids with the strip below them. It relies on panBotoes, panClient, panNavegador, dbgPadrao,
// the menus and the data sources already existing, and fills the class's widget pointers as it
// goes. Small lambdas create a widget, name it and store it through a pointer reference, so a
// connection has to come after the call that creates its widget. The filter panel goes in at the
// top of panClient's layout and the splitter at its end, so the filter stays above the grids.
void TfrmCtrlPedColeta::criaBarra()
{
    // The cast is unchecked, so panBotoes must already have a QHBoxLayout. The position below is
    // counted back from its end: with five items present, pos starts at 3 and the last two items
    // stay to the right of the new buttons.
    auto *bl = static_cast<QHBoxLayout *>(panBotoes->layout());
    // Before the stretch that keeps the screen code on the right.
    int pos = bl->count() - 2;
    // Captures by reference because pos has to survive from one call to the next; the order of the
    // calls below is therefore the order of the buttons on the bar.
    const auto botao = [&](const char *nome, const char *dica, QStyle::StandardPixmap icone) {
        auto *b = new sup::TButtonFlat(QString::fromLatin1(nome), QString::fromUtf8(dica), panBotoes);
        b->setIcon(style()->standardIcon(icone));
        // Buttons start disabled, as no order has been loaded when the bar is built; whatever
        // enables them has to do so explicitly.
        b->setEnabled(false);
        // Advancing pos after the insertion puts the next button to the right of this one; with a
        // fixed pos the buttons would come out in reverse order.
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

    // Divides the entries already in the menu from the ones appended below, so it has to be added
    // before them.
    N1 = mnuManutencao->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    // Takes the button pointer by value, so the buttons must have been created first. Five of the
    // seven buttons get a menu entry here; sbtDuplicar and sbtQtComprar do not.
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
    // The action is a child of mnuOperacoes and is destroyed with that menu.
    mnuCaixaSaidaEmail->setObjectName(QStringLiteral("mnuCaixaSaidaEmail"));
    // Inserting relative to mnuExportar keeps the position right however many entries the menu
    // already holds; mnuExportar must be in the menu by now, or Qt appends the action at the end.
    mnuOperacoes->insertAction(mnuExportar, mnuCaixaSaidaEmail);
    // The lambda captures this, so nucleo is the screen's own object as it stands when the entry
    // is picked, not a copy taken here.
    sup::connectHandler(mnuCaixaSaidaEmail, &QAction::triggered, this,
                        [this] { Cli_sup03614::CriaCaixaSaidaEmail(nucleo); });
}

// Works in four stages: create the groups, place them in the grid, connect their signals, and
// insert the finished panel into panClient. The connections come late because they need the member
// pointers that the lambdas fill in.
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
    // Radio buttons exclude one another among siblings of the same parent, so pai decides which
    // buttons form one choice.
    const auto radio = [](QWidget *pai, const char *nome, const char *texto, bool marcado) {
        auto *r = new QRadioButton(QString::fromUtf8(texto), pai);
        r->setObjectName(QString::fromLatin1(nome));
        r->setChecked(marcado);
        return r;
    };
    const auto pesquisa = [](QWidget *pai, const char *nome) {
        auto *b = new sup::SpeedButton(QString::fromLatin1(nome), QStringLiteral("Pesquisar"), pai);
        b->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // Disabled to match the initial state, in which the "all" option is checked and there is
        // no list to pick.
        b->setEnabled(false);
        return b;
    };
    // One all-or-list group: "all" checked, the search button beside "Lista".
    const auto todosOuLista = [&](QGroupBox *g, QRadioButton *&todos, const char *nTodos, const char *tTodos,
                                  QRadioButton *&lista, const char *nLista, sup::SpeedButton *&botao,
                                  const char *nBotao) {
        // The three pointers are references to class members, so this call is what gives rbtTForn,
        // sbtPesqForn and their counterparts their values; using them earlier would read unset
        // pointers.
        todos = radio(g, nTodos, tTodos, true);
        lista = radio(g, nLista, "Lista", false);
        botao = pesquisa(g, nBotao);
        auto *l = new QGridLayout(g);
        l->setContentsMargins(6, 2, 6, 2);
        l->addWidget(todos, 0, 0);
        l->addWidget(lista, 1, 0);
        l->addWidget(botao, 1, 1);
        // Routes the events of "Lista" through this object's eventFilter. The product code fields
        // are routed there too, so the filter has to tell its sources apart by the watched object.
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
    // The four situations start checked, so a new screen begins with none of them left out.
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
    // Builds one row of the period, linha being its row in the grid. The widgets come back through
    // pointer references, ready for ligaData further down.
    const auto metade = [this, vl](int linha, QLabel *&rotulo, const char *nRotulo, const char *tRotulo,
                                   sup::SpinEdit *&spe, const char *nSpe, sup::TDateEditPlus *&dep,
                                   const char *nDep, QLineEdit *&edt, const char *nEdt) {
        rotulo = new QLabel(QString::fromUtf8(tRotulo), grbValidade);
        rotulo->setObjectName(QString::fromLatin1(nRotulo));
        spe = new sup::SpinEdit(grbValidade);
        spe->setObjectName(QString::fromLatin1(nSpe));
        // The limits are set before the value, so the starting 1 already lies within 1 to 53.
        spe->setMinValue(1);
        spe->setMaxValue(53);
        spe->setValue(1);
        spe->setMaximumWidth(64);
        dep = new sup::TDateEditPlus(grbValidade);
        dep->setObjectName(QString::fromLatin1(nDep));
        dep->setMaximumWidth(110);
        // The order of the names matters: the list begins with Sunday, so Domingo has index 0 and
        // Sábado index 6.
        dep->setWeekDayNames({QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                              QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                              QStringLiteral("Sábado")});
        edt = new QLineEdit(grbValidade);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        // Read-only alone would still let Tab stop here; without focus the field is display only,
        // and its text comes from code.
        edt->setFocusPolicy(Qt::NoFocus);
        edt->setMaximumWidth(48);
        vl->addWidget(rotulo, linha, 0);
        vl->addWidget(spe, linha, 1);
        vl->addWidget(dep, linha, 2);
        vl->addWidget(edt, linha, 3);
    };
    metade(0, lblValIni, "lblValIni", "Inicial", speDataIni, "speDataIni", depDataIni, "depDataIni",
           edtDataIni, "edtDataIni");
    // Column 4 holds no widget. Giving it the stretch makes it absorb the spare width, so the four
    // columns in use stay close together.
    vl->setColumnStretch(4, 1);
    metade(1, lblValFin, "lblValFin", "Final", speDataFin, "speDataFin", depDataFin, "depDataFin", edtDataFin,
           "edtDataFin");

    // A plain container without a frame or title; it gives the three quotation options a parent of
    // their own.
    auto *cotacao = new QWidget(panFilial);
    auto *cl = new QVBoxLayout(cotacao);
    cl->setContentsMargins(6, 2, 6, 2);
    // Created on panFilial, but adding the buttons to cl moves them to cotacao, the widget that
    // owns that layout. They end up as siblings there, and so exclude one another without touching
    // the options in the group boxes.
    rbtTodos = radio(panFilial, "rbtTodos", "Todos", false);
    rbtGerados = radio(panFilial, "rbtGerados", "Gerados (cotação)", false);
    rbtNaoGerados = radio(panFilial, "rbtNaoGerados", "Não Gerados (sem cotação)", true);
    cl->addWidget(rbtTodos);
    cl->addWidget(rbtGerados);
    cl->addWidget(rbtNaoGerados);

    panProduto = grupo("panProduto", "Produto");
    auto *pl = new QGridLayout(panProduto);
    pl->setContentsMargins(6, 2, 6, 2);
    // The product counterpart of metade: one row with label, code, search button and name, stored
    // through pointer references.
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
        // Both rows are given the same dtsProdFin, so the initial and final product searches share
        // one data source, and its current record belongs to whichever search ran last.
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
        // Lets eventFilter see the keys and focus changes of the code field before the field
        // itself handles them.
        med->installEventFilter(this);
    };
    produto(0, lblProdIni, "lblProdIni", "Inicial", medCdProdIni, "medCdProdIni", sbtProdIni, "sbtProdIni",
            edtNmProdIni, "edtNmProdIni");
    produto(1, lblProdfin, "lblProdfin", "Final", medCdProdFin, "medCdProdFin", sbtProdFin, "sbtProdFin",
            edtNmProdFin, "edtNmProdFin");
    // The name column takes the spare width, leaving the code and its button at their natural
    // size.
    pl->setColumnStretch(3, 1);

    // Five columns: the upper row has one group in each, while below the period spans columns 0
    // and 1, the quotation options take column 2 and the product spans 3 and 4.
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
        // Uses clicked rather than toggled: setChecked from code does not run listaClick and so
        // leaves the list alone, while clicking an option that is already selected runs it again.
        for (QRadioButton *r : {todos, lista})
            sup::connectHandler(r, &QRadioButton::clicked, this,
                                [this, lista, botao, campo] { listaClick(lista, botao, *campo); });
    };
    // The lambdas keep the address of the list text, so these strings must live as long as the
    // buttons. The supplier list belongs to the screen, the other three to nucleo.
    liga(rbtTForn, rbtListForn, sbtPesqForn, &sListaFornecedor);
    liga(rbtTRegiao, rbtListRegiao, sbtPesqRegiao, &nucleo.sListaRegiao);
    liga(rbtTodosComp, rbtListaComp, sbtPesqComp, &nucleo.sListaComprador);
    liga(rbtTodosOperador, rbtListaOperador, sbtPesqOperador, &nucleo.sListaOperador);
    sup::connectHandler(sbtPesqForn, &QToolButton::clicked, this, [this] { sbtPesqFornClick(); });
    sup::connectHandler(sbtPesqRegiao, &QToolButton::clicked, this, [this] { sbtPesqRegiaoClick(); });
    sup::connectHandler(sbtPesqComp, &QToolButton::clicked, this, [this] { sbtPesqCompClick(); });
    sup::connectHandler(sbtPesqOperador, &QToolButton::clicked, this, [this] { sbtPesqOperadorClick(); });

    // The two halves differ in their widgets and in the letter "I" or "F", but receive the same
    // m_ajustandoSemana, so an adjustment flagged for one half is flagged for the other.
    sup036::ligaData(this, depDataIni, speDataIni, edtDataIni, kLetrasDia, QStringLiteral("I"),
                     m_ajustandoSemana);
    sup036::ligaData(this, depDataFin, speDataFin, edtDataFin, kLetrasDia, QStringLiteral("F"),
                     m_ajustandoSemana);

    // The step before the search is common to both rows; the step after it gets the row's own code
    // and name fields, so the result lands beside the right code.
    sbtProdIni->beforePesquisa = [this] { produtoBeforePesq(); };
    sbtProdFin->beforePesquisa = [this] { produtoBeforePesq(); };
    sbtProdIni->afterPesquisa = [this] { produtoAfterPesq(medCdProdIni, edtNmProdIni); };
    sbtProdFin->afterPesquisa = [this] { produtoAfterPesq(medCdProdFin, edtNmProdFin); };
    // A changed code empties the name at once, so an old name cannot remain beside a new code.
    // textChanged also fires when code sets the text, so a name has to be written after its code,
    // or it is cleared again.
    connect(medCdProdIni, &QLineEdit::textChanged, edtNmProdIni, &QLineEdit::clear);
    connect(medCdProdFin, &QLineEdit::textChanged, edtNmProdFin, &QLineEdit::clear);

    // Index 0 puts the filter above whatever the layout already holds. The cast requires panClient
    // to have a QVBoxLayout.
    static_cast<QVBoxLayout *>(panClient->layout())->insertWidget(0, panFilial);
}

// Sets up dbgPadrao, which already exists, and creates the item grid, then joins both in a
// splitter. The status strip and the hidden animation panel follow; the item grid has to exist
// before criaGraficoPreco attaches its action to it.
void TfrmCtrlPedColeta::criaGrades()
{
    // Order grid: the marker column's title is the check mark of the symbol font; where that
    // font is missing the mark itself stands in for it.
    dbgPadrao->setRowSelect(true);
    dbgPadrao->setAlwaysShowSelection(true);
    dbgPadrao->setEditing(false);
    // Fixed sections keep the columns in the order in which they are added here, with the marker
    // first.
    dbgPadrao->horizontalHeader()->setSectionsMovable(false);
    // Drops the columns the grid may already have, so the ones added below are the complete set.
    dbgPadrao->clearColumns();
    QFont simbolos(QStringLiteral("Monotype Sorts"));
    // Qt silently substitutes a missing family. QFontInfo reports the font really used, so equal
    // names mean the symbol font is installed.
    const bool temSimbolos = QFontInfo(simbolos).family() == simbolos.family();
    sup::DBGridColumn &marca =
        dbgPadrao->addColumn(kMarcado, temSimbolos ? QStringLiteral("4") : QStringLiteral("✓"), 24);
    // The symbol font is set on this title alone; other titles would turn into symbols, and the
    // "✓" used as a substitute needs an ordinary font.
    if (temSimbolos)
        marca.titleFont = simbolos;
    // Widths from the longest text each column shows (and its title); the names take the width
    // of their longest text in each list, and the supplier's name what is left over.
    const auto largura = [](sup::DBGrid *g, const char *amostra, int extra = 0) {
        // Sample width plus 12 pixels of margin plus extra: a sample 80 pixels wide gives 92, or
        // 112 with an extra of 20. Measuring with the grid's own font lets the widths follow the
        // font size.
        return g->fontMetrics().horizontalAdvance(QString::fromUtf8(amostra)) + 12 + extra;
    };
    dbgPadrao->addColumn(QStringLiteral("NMFILIAL"), QStringLiteral("Central"),
                         largura(dbgPadrao, "Central de Compras Nome Longo"));
    // Pairs each field with a sample of the longest text expected in it. The rows are added in
    // this order, so moving one moves its column on the screen.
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
    // Defined with its title and width but hidden, so it can be shown later without rebuilding the
    // columns.
    dbgPadrao
        ->addColumn(QStringLiteral("IDSITUENVPEDMCD"), QStringLiteral("Atualiza c/ Mercadum"),
                    largura(dbgPadrao, "Atualiza c/ Mercadum"))
        .visible = false;
    // The loop takes references; with copies the flag would be lost. It runs after the last
    // addColumn so that the marker and the hidden column are included.
    for (sup::DBGridColumn &c : dbgPadrao->columns())
        c.readOnly = true;
    // Comes after the title font, visibility and read-only flags have been set, so that they are
    // in place when the columns are applied.
    dbgPadrao->applyColumns();
    // The key names the grid as well as the screen, which keeps these widths apart from those of
    // the item grid.
    new sup::ColumnWidths(
        dbgPadrao, QStringLiteral("SUP03600/dbgPadrao"), QStringLiteral("NMFANTFORN"),
        {QStringLiteral("NMFILIAL"), QStringLiteral("NMREGIAO"), QStringLiteral("NMFANTFORN")});

    dbgItemPedCol = new sup::DBGrid(panClient);
    dbgItemPedCol->setObjectName(QStringLiteral("dbgItemPedCol"));
    dbgItemPedCol->setDataSource(nucleo.dtsItemPedCol);
    dbgItemPedCol->setRowSelect(true);
    dbgItemPedCol->setEditing(false);
    QPalette pal = dbgItemPedCol->palette();
    // Takes the tooltip background of the current palette instead of a fixed colour, so the item
    // grid stands out from the order grid and still suits the desktop theme.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    dbgItemPedCol->setPalette(pal);
    // Prices and quantities up to 99.999,99999; the best-price and trend signs beside the number.
    const char *kNumero = "99.999,99999";
    sup::DBGrid *gi = dbgItemPedCol;
    gi->addColumn(QStringLiteral("NMPRODUTO"), QString(), largura(gi, "Produto de exemplo com nome longo"));
    gi->addColumn(QStringLiteral("NMMARCA"), QString(), largura(gi, "Marca de Exemplo"));
    // Takes the wider of the number and the title "Qtde. Disponível", so neither is cut off and
    // both quantity columns have the same width.
    const int quantidade = qMax(largura(gi, kNumero), largura(gi, "Qtde. Disponível"));
    gi->addColumn(QStringLiteral("QTDISPPRODMARC"), QString(), quantidade);
    gi->addColumn(QStringLiteral("QTPRODPEDCOL"), QStringLiteral("Qtde. a Comprar"), quantidade);
    // Leaves room for the sign beside the number: with an image 16 pixels wide the extra is 20,
    // making the column 32 pixels wider than the sample. The image must be loaded before this
    // runs, or its width counts as 0.
    gi->addColumn(QStringLiteral("VRITEMPEDCOL"), QStringLiteral("Pr. Unitário"),
                  largura(gi, kNumero, imgMelhor.width() + 4));
    gi->addColumn(QStringLiteral("VRANTITPEDCOL"), QStringLiteral("Pr. Anterior"), largura(gi, kNumero));
    // The sample carries a minus sign because the percentage can be a fall as well as a rise; the
    // extra is the trend sign's width plus 4.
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
    // The key arrives by reference and the same variable is passed on, not a copy.
    dbgItemPedCol->onKeyDown = [this](int &key, Qt::KeyboardModifiers shift) {
        dbgItemPedColKeyDown(key, shift);
    };
    dbgItemPedCol->onDblClick = [this] { dbgItemPedColDblClick(); };
    // Must follow the creation of dbgItemPedCol, which becomes both the parent of the chart action
    // and the widget it is added to.
    criaGraficoPreco();

    splItens = new QSplitter(Qt::Vertical, panClient);
    splItens->setObjectName(QStringLiteral("splItens"));
    // Adding a grid to the splitter makes the splitter its parent, so dbgPadrao leaves its former
    // place and the two grids share one movable divider.
    splItens->addWidget(dbgPadrao);
    splItens->addWidget(dbgItemPedCol);
    // When the window grows, the added height is shared about 3 to 2: of 100 more pixels, some 60
    // go to the orders and 40 to the items.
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
    // Reserves 90 pixels even when there is no number, so the totals to the right do not shift for
    // numbers that fit in that width.
    dbtNome->setMinimumWidth(90);
    lblQtdeTot = new QLabel(panNavegador);
    lblQtdeTot->setObjectName(QStringLiteral("lblQtdeTot"));
    lblQtdeTot->setFont(negrito);
    nl->addWidget(lblCotacao);
    nl->addWidget(dbtNome);
    nl->addSpacing(24);
    nl->addWidget(lblQtdeTot);
    nl->addStretch(1);
    // Shows the number only if the quotation set is open, has a record and contains the field, and
    // the item set is open with records; otherwise the label is emptied. The checks stop at the
    // first failure, so fieldByName is not reached without an open set and an existing field.
    const auto mostraCotacao = [this] {
        const bool tem = cdsCotacao->active() && !cdsCotacao->isEmpty() &&
                         cdsCotacao->findField(QStringLiteral("NRCOLEPRECO")) && cdsItemPedCol->active() &&
                         !cdsItemPedCol->isEmpty();
        dbtNome->setText(tem ? cdsCotacao->fieldByName(QStringLiteral("NRCOLEPRECO")).asString() : QString());
    };
    // Five signals lead to the same refresh, so the label follows edits, moves between records and
    // the opening or closing of the set. Nothing calls it here, so the label stays empty until the
    // first signal.
    connect(nucleo.dtsCotacao, &sup::DataSource::dataChanged, this, mostraCotacao);
    connect(nucleo.dtsCotacao, &sup::DataSource::scrolled, this, mostraCotacao);
    connect(nucleo.dtsCotacao, &sup::DataSource::recordChanged, this, mostraCotacao);
    connect(nucleo.dtsCotacao, &sup::DataSource::fieldChanged, this, mostraCotacao);
    connect(nucleo.dtsCotacao, &sup::DataSource::stateChanged, this, mostraCotacao);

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
    // Without the explicit hide, the panel would appear together with the screen when its parent
    // is first shown.
    panAnimacao->hide();
}

} // namespace Cli_sup03600
