/*
 * Shows a non-modal report screen for collection orders, filtered by buyer, supplier, region,
 * validity dates, products and state, and feeds its reports. The buttons go through executa, which
 * validates, fetches rows into cdsDadosRel for the reports grouped by region or buyer, and then
 * runs the base class's action. The first report reads its own queries instead, with the values of
 * parametros. Both routes start from the Filtros that filtros takes from the edits. The picked
 * lists live in globals, not in the form, and the window registers itself in a flag and a pointer
 * that closing resets.
 */
#include "reports/Cli_sup03608.h"

#include "core/argumentos.h"
#include "core/editmask.h"
#include "core/nucleo.h"
#include "core/strings.h"
#include "core/weeks.h"
#include "data/clientdataset.h"
#include "data/datasource.h"
#include "framework/adoibquery.h"
#include "framework/consiste.h"
#include "framework/dateeditplus.h"
#include "framework/focuswatch.h"
#include "framework/form.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/progressanimation.h"
#include "framework/search.h"
#include "framework/spinedit.h"
#include "reports/linhaproduto.h"
#include "shell/hostwindow.h"
#include "shell/principal.h"
#include "shell/semanas.h"
#include "wire/catalog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using sup036::codigo;
using sup036::falha;

namespace Cli_sup03608 {

TfrmRelCtrlPedColeta *frmRelCtrlPedColeta = nullptr;
bool boidCriado = false;
// The three picked lists, filled by the search and set to "T" by vd_Lista when all are wanted.
// Closing the form does not empty them; a click on either radio button of the group does.
QString stComp;
QString stRegiao;
QString stForn;

// The four flags are handed over by position, so their order here must follow what the main
// screen's function expects.
QString situacoes(const Filtros &f)
{
    return Cli_sup03600::situacoes({f.aceito, f.recusado, f.nRecebido, f.negociacao});
}

// Makes a final code usable as an upper bound by prefix: "12" gets eighteen Zs and so takes in
// "1205". An empty code becomes twenty Zs, an open upper end. A code of twenty characters or more
// is returned as it is, which also keeps the fill count from going negative.
QString completaZ(const QString &codigo)
{
    return codigo.size() >= 20 ? codigo : codigo + QString(20 - codigo.size(), QLatin1Char('Z'));
}

// Both ends are judged together: one filled end is enough to make a range.
bool faixaVazia(const Filtros &f)
{
    return sup::EmptyString(f.prodIni + f.prodFin);
}

// The server takes these by position, so the order is part of the call. The seventh value is "T"
// when there is no product range, and the two bounds after it are then empty; otherwise it is
// empty and the bounds carry the range, the upper one padded with Zs.
QList<sup::Variant> argumentosGetColeta(const Filtros &f)
{
    const bool vazia = faixaVazia(f);
    return {f.central,
            f.comp,
            f.regiao,
            f.forn,
            f.dataIni,
            f.dataFin,
            vazia ? QStringLiteral("T") : QString(),
            vazia ? QString() : f.prodIni,
            vazia ? QString() : completaZ(f.prodFin),
            situacoes(f),
            qint64(f.posicao)};
}

// The same filters as in argumentosGetColeta, but by name for the report queries, and here a
// product flag that is off is a space and not an empty text. For a final product "12", P_CDPRODFIN
// carries the padded bound and P_TEXTPRODFIN the plain "12".
QList<std::pair<QString, sup::Variant>> parametros(const Filtros &f)
{
    const bool vazia = faixaVazia(f);
    const bool semProdutos = sup::EmptyString(f.prodIni) && sup::EmptyString(f.prodFin);
    return {{QStringLiteral("P_CDFILIAL"), f.central},
            {QStringLiteral("L_CDOPERADOR"), f.comp},
            {QStringLiteral("L_CDREGIAO"), f.regiao},
            {QStringLiteral("L_CDFORNECED"), f.forn},
            {QStringLiteral("P_DTINI"), f.dataIni},
            {QStringLiteral("P_DTFIN"), f.dataFin},
            {QStringLiteral("P_CDPRODINI"), vazia ? QString() : f.prodIni},
            {QStringLiteral("P_CDPRODFIN"), vazia ? QString() : completaZ(f.prodFin)},
            {QStringLiteral("P_TEXTPRODFIN"), vazia ? QString() : f.prodFin},
            {QStringLiteral("P_TPROD"), vazia ? QStringLiteral("T") : QStringLiteral(" ")},
            {QStringLiteral("P_TCDPRODUTO"), semProdutos ? QStringLiteral("T") : QStringLiteral(" ")},
            {QStringLiteral("L_SITUACAO"), situacoes(f)}};
}

namespace {

void initialization()
{
    boidCriado = false;
}

void finalization()
{
    // Needed because the form's own closing leaves the lists filled.
    stComp.clear();
    stRegiao.clear();
    stForn.clear();
}

const sup036::UnitFlag kFlags[] = {
    {"boidCriado", &boidCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03608",
    &initialization,
    &finalization,
    kFlags,
};

void CriaRelCtrlPedColeta()
{
    sup::Hourglass hourglass;
    // The flag alone decides whether the pointer can be used, because creation and closeEvent
    // change the two together.
    if (!boidCriado) {
        frmRelCtrlPedColeta = sup::createForm<TfrmRelCtrlPedColeta>();
        boidCriado = true;
    }
    // An open window is shown again and not built twice. When the host has no MDI area, the form
    // appears as a window of its own.
    if (QMdiArea *area = sup036::MainMdiArea())
        frmRelCtrlPedColeta->showMdiChild(area);
    else
        frmRelCtrlPedColeta->showNonModal();
    // A window that was left minimized would otherwise come back minimized at the second call.
    frmRelCtrlPedColeta->setWindowStateNormal();
}

} // namespace Cli_sup03608

using namespace Cli_sup03608;

namespace {

// The weekday boxes show the whole name of the day.
constexpr int kNomeInteiro = 64;

struct Mensagem
{
    const char *chave, *texto;
};
constexpr Mensagem kMensagens[] = {
    {"Lista_Comp_Dv", "Comprador deve ser informado."},
    {"Lista_Forn_Dv", "Fornecedor deve ser informado."},
    {"Lista_Reg_Dv", "Região deve ser informada."},
    {"Situacao_DINF", "Situação deve ser informada."},
    {"DateIni_Dv", "Data de validade inicial deve ser informada."},
    {"DateFin_Dv", "Data de validade final deve ser informada."},
    {"Date_inv", "Data de validade inicial deve ser menor ou igual a data de validade final."},
    {"Prod_Ini_dv", "Produto inicial deve ser informado."},
    {"Prod_Ini_Maior", "Produto inicial deve ser menor ou igual ao produto final."},
    {"Prod_Fim_dv", "Produto final deve ser informado."},
    {"Comprador", "Comprador"},
    {"Comprador_N_Cad", "Não há comprador cadastrado."},
    {"Fornecedor", "Fornecedor"},
    {"Forn_N_Cad", "Não há fornecedor cadastrado."},
    {"Regiao", "Região"},
    {"Regiao_N_Cad", "Não há região cadastrada."},
    {"tpJuridica", "Inscr. Jurídica"},
    {"tpCPF", "Física"},
    {"tpCGC", "Jurídica"},
    {"tpOutros", "Outros"},
    {"NovoPrompt", "Informe o título do relatório:"},
    {"NovoCaption", "Título do relatório"},
    {"Arq_Rel_Err",
     "O arquivo contendo a definição do relatório de código '%s' não foi encontrado no diretório '%s'."},
};

} // namespace

// Builds the screen in code with local lambdas that fill the members passed by reference. The
// order counts: the product query and its source must exist before the product rows, which receive
// both, and the cdsDadosRel fields before its data source is attached.
TfrmRelCtrlPedColeta::TfrmRelCtrlPedColeta(QWidget *parent) : sup::TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("frmRelCtrlPedColeta"));
    setWindowTitle(QStringLiteral("Controle de Pedido de Coleta Via Internet"));
    setScreenCode(QStringLiteral("SUP03608"));
    setHelpContext(12803400);
    for (const Mensagem &m : kMensagens)
        msgPadrao->add(QString::fromLatin1(m.chave), QString::fromUtf8(m.texto));

    // Makes one query with text fields only. Each entry gives a field, its size and its label; a
    // null label hides the field, and a null source name leaves the data source unnamed.
    const auto consulta = [this](const char *nome, const char *sql, sup::DataSource *&fonte,
                                 const char *nomeFonte,
                                 std::initializer_list<std::tuple<const char *, int, const char *>> campos) {
        auto *q = new sup::TADOIBQuery(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->SQL = QString::fromUtf8(sql);
        for (const auto &[campo, tamanho, rotulo] : campos) {
            sup::Field &f = q->addField(QString::fromLatin1(campo), sup::FieldType::String, tamanho);
            if (rotulo)
                f.setDisplayLabel(QString::fromUtf8(rotulo));
            else
                f.setVisible(false);
        }
        fonte = q->dataSource();
        if (nomeFonte)
            fonte->setObjectName(QString::fromLatin1(nomeFonte));
        return q;
    };
    qryComp = consulta("qryComp",
                       "SELECT COMP.CDOPERADOR, OPER.NMOPERADOR FROM OPERADOR OPER, COMPRADOR COMP WHERE "
                       "COMP.CDOPERADOR = OPER.CDOPERADOR ORDER BY COMP.CDOPERADOR",
                       dtsComp, "dtsComp", {{"CDOPERADOR", 12, "Código"}, {"NMOPERADOR", 40, "Nome"}});
    qryRegiao = consulta("qryRegiao", "SELECT REGIAO.CDREGIAO, REGIAO.NMREGIAO FROM REGIAO ORDER BY CDREGIAO",
                         dtsRegiao, "dtsRegiao", {{"CDREGIAO", 3, "Código"}, {"NMREGIAO", 30, "Nome"}});
    qryFornecedor =
        consulta("qryFornecedor",
                 "SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMRAZSOCFORN FROM FORNECEDOR ORDER BY "
                 "IDTPIJURFORN, NRINSJURFORN",
                 dtsFornecedor, "dtsFornecedor",
                 {{"CDFORNECED", 21, nullptr},
                  {"IDTPIJURFORN", 1, "Tipo"},
                  {"NRINSJURFORN", 20, "Inscrição"},
                  {"NMRAZSOCFORN", 40, "Razão Social"}});
    qryProduto = consulta(
        "qryProduto", "SELECT CDPRODUTO, CDARVPROD, NMPRODUTO FROM PRODUTO ORDER BY CDARVPROD", dtsProdutos,
        "dtsProdutos", {{"CDPRODUTO", 10, nullptr}, {"CDARVPROD", 20, "Código"}, {"NMPRODUTO", 50, "Nome"}});
    sup::DataSource *semNome = nullptr;
    // Finds the central branch of a branch, which is the branch itself when CDFILCENTCMP is null:
    // with "0001" there, branch "0012" gives "0001", and without it "0012". The join adds the
    // central's name, so no row comes back when the central is not in FILIAL. The Oracle and SQL
    // Server texts below must keep the same meaning and column names.
    qryCentCmp =
        consulta("qryCentCmp",
                 "SELECT CAST(NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
                 "FILCENT.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FILCENT, FILIAL WHERE FILIAL.CDFILIAL = "
                 ":P_CDFILIAL AND NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FILCENT.CDFILIAL",
                 semNome, nullptr, {{"CDFILIAL", 4, "Central"}, {"NMFILIAL_CENTRAL", 30, nullptr}});
    qryCentCmp->SQL_ORACLE = QStringLiteral("SELECT NVL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS CDFILIAL, "
                                            "FILCENT.NMFILIAL AS NMFILIAL_CENTRAL FROM "
                                            "FILIAL FILCENT, FILIAL WHERE FILIAL.CDFILIAL = :P_CDFILIAL AND "
                                            "NVL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = "
                                            "FILCENT.CDFILIAL");
    qryCentCmp->SQL_MSSQL = QStringLiteral("SELECT ISNULL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS CDFILIAL, "
                                           "FILCENT.NMFILIAL AS NMFILIAL_CENTRAL FROM "
                                           "FILIAL FILCENT, FILIAL WHERE FILIAL.CDFILIAL = :P_CDFILIAL AND "
                                           "ISNULL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) "
                                           "= FILCENT.CDFILIAL");
    // The same lookup without the join, so the code comes back even when the central has no row of
    // its own. MontaRel uses this query, the report parameters the one above.
    qryCentComp =
        consulta("qryCentComp",
                 "SELECT CAST(NVLSTR(CDFILCENTCMP, CDFILIAL) AS VARCHAR(4)) AS CDFILIAL FROM FILIAL WHERE "
                 "(CDFILIAL = :P_CDFILIAL)",
                 semNome, nullptr, {{"CDFILIAL", 4, "Central"}});
    qryCentComp->SQL_ORACLE = QStringLiteral(
        "SELECT NVL(CDFILCENTCMP, CDFILIAL) AS CDFILIAL FROM FILIAL WHERE (CDFILIAL = :P_CDFILIAL)");
    qryCentComp->SQL_MSSQL = QStringLiteral(
        "SELECT ISNULL(CDFILCENTCMP, CDFILIAL) AS CDFILIAL FROM FILIAL WHERE (CDFILIAL = :P_CDFILIAL)");
    const auto msg = [this](const QString &k) { return msgPadrao->Msg(k); };
    // Changes only what is displayed. The stored letter stays as it is, and the registration
    // number's handler below reads it to choose a mask.
    qryFornecedor->FieldByName(QStringLiteral("IDTPIJURFORN")).onGetText = [msg](const sup::Field &f) {
        const QString t = f.asString();
        const QString chave = t == QLatin1String("I")   ? QStringLiteral("tpJuridica")
                              : t == QLatin1String("F") ? QStringLiteral("tpCPF")
                              : t == QLatin1String("J") ? QStringLiteral("tpCGC")
                              : t == QLatin1String("O") ? QStringLiteral("tpOutros")
                                                        : QString();
        return chave.isEmpty() ? QString() : msg(chave);
    };
    qryFornecedor->FieldByName(QStringLiteral("NRINSJURFORN")).onGetText = [](const sup::Field &f) {
        const QString tipo = f.dataSet()->fieldByName(QStringLiteral("IDTPIJURFORN")).asString().left(1);
        // A null number shows as empty, and a number with an unknown type shows unformatted. The
        // isEmpty test is needed because contains answers true for an empty text, which would send
        // an empty type to PictPess.
        if (f.value().isNull() || !QStringLiteral("FIJO").contains(tipo) || tipo.isEmpty())
            return f.value().isNull() ? QString() : f.asString();
        return sup::FormatMaskText(sup::PictPess(tipo), f.asString());
    };

    cdsDadosRel = new sup::ClientDataSet(this);
    cdsDadosRel->setObjectName(QStringLiteral("cdsDadosRel"));
    defineDadosRel();
    auto *dtsDadosRel = new sup::DataSource(this);
    dtsDadosRel->setObjectName(QStringLiteral("dtsDadosRel"));
    dtsDadosRel->setDataSet(cdsDadosRel);

    // --- filters ---
    grbDadosRel = new QGroupBox(panClient);
    grbDadosRel->setObjectName(QStringLiteral("grbDadosRel"));
    auto *grade = new QGridLayout(grbDadosRel);
    const auto grupo = [this](const char *titulo) {
        auto *g = new QGroupBox(QString::fromUtf8(titulo), grbDadosRel);
        return g;
    };
    // Makes one all-or-list group. It starts on all, so the search button starts disabled. The
    // list option is watched by eventFilter, which answers F9 on it.
    const auto todosOuLista = [this](QGroupBox *g, QRadioButton *&todos, const char *nTodos,
                                     const char *tTodos, QRadioButton *&lista, const char *nLista,
                                     sup::SpeedButton *&botao, const char *nBotao, QString *campo) {
        todos = new QRadioButton(QString::fromUtf8(tTodos), g);
        todos->setObjectName(QString::fromLatin1(nTodos));
        todos->setChecked(true);
        lista = new QRadioButton(QStringLiteral("Lista"), g);
        lista->setObjectName(QString::fromLatin1(nLista));
        botao = new sup::SpeedButton(QString::fromLatin1(nBotao), QStringLiteral("Pesquisar"), g);
        botao->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        botao->setEnabled(false);
        auto *l = new QGridLayout(g);
        l->addWidget(todos, 0, 0);
        l->addWidget(lista, 1, 0);
        l->addWidget(botao, 1, 1);
        lista->installEventFilter(this);
        for (QRadioButton *r : {todos, lista})
            sup::connectHandler(r, &QRadioButton::clicked, this, [lista, botao, campo] {
                // The search button follows the list option.
                botao->setEnabled(lista->isChecked());
                // Cleared on a click on either option. This also removes the "T" that vd_Lista may
                // have stored; left there, it would pass the test for a picked list.
                campo->clear();
            });
    };
    QGroupBox *gComp = grupo("Comprador");
    todosOuLista(gComp, rbtTodosComp, "rbtTodosComp", "Todos", rbtListaComp, "rbtListaComp", btnPesqComp,
                 "btnPesqComp", &stComp);
    QGroupBox *gForn = grupo("Fornecedor");
    todosOuLista(gForn, rbtTodosForn, "rbtTodosForn", "Todos", rbtListaForn, "rbtListaForn", btnPesqForn,
                 "btnPesqForn", &stForn);
    QGroupBox *gReg = grupo("Região");
    todosOuLista(gReg, rbtTodasReg, "rbtTodasReg", "Todas", rbtListaReg, "rbtListaReg", btnPesqRegiao,
                 "btnPesqRegiao", &stRegiao);
    const auto pesquisaLista = [this](sup::TADOIBQuery *q, sup::DataSource *d, const char *chave,
                                      const char *titulo, const char *vazio, QString *lista) {
        // Closed and opened at each search, so the rows are read again and not taken from an
        // earlier search.
        q->Close();
        q->Open();
        // Title and no-records text travel in one string joined by a bar, as in "Região|Não há
        // região cadastrada.". The choice ends up in the global that filtros and vd_Lista read.
        sup::PesquisaLista(d, QString::fromLatin1(chave),
                           msgPadrao->Msg(QString::fromLatin1(titulo)) + QLatin1Char('|') +
                               msgPadrao->Msg(QString::fromLatin1(vazio)),
                           false, *lista);
    };
    sup::connectHandler(btnPesqComp, &QToolButton::clicked, this, [=, this] {
        pesquisaLista(qryComp, dtsComp, "CDOPERADOR", "Comprador", "Comprador_N_Cad", &stComp);
    });
    sup::connectHandler(btnPesqForn, &QToolButton::clicked, this, [=, this] {
        pesquisaLista(qryFornecedor, dtsFornecedor, "CDFORNECED", "Fornecedor", "Forn_N_Cad", &stForn);
    });
    sup::connectHandler(btnPesqRegiao, &QToolButton::clicked, this, [=, this] {
        pesquisaLista(qryRegiao, dtsRegiao, "CDREGIAO", "Regiao", "Regiao_N_Cad", &stRegiao);
    });

    QGroupBox *gData = grupo("Data de Validade");
    auto *dl = new QGridLayout(gData);
    // Makes one date row: week number, date and weekday name. tipo tells ligaData which row it is,
    // "I" for the initial and "F" for the final one.
    const auto data = [&](int linha, const char *rotulo, sup::SpinEdit *&spe, const char *nSpe,
                          sup::TDateEditPlus *&dep, const char *nDep, QLineEdit *&edt, const char *nEdt,
                          const char *tipo) {
        dl->addWidget(new QLabel(QString::fromUtf8(rotulo), gData), linha, 0);
        spe = new sup::SpinEdit(gData);
        spe->setObjectName(QString::fromLatin1(nSpe));
        spe->setMinValue(1);
        spe->setMaxValue(53);
        spe->setValue(1);
        // The limit goes on the line edit inside the spin box; two digits are enough for 53.
        spe->findChild<QLineEdit *>()->setMaxLength(2);
        spe->setMaximumWidth(64);
        // Lets eventFilter drop the minus key before the spin box sees it.
        spe->installEventFilter(this);
        dep = new sup::TDateEditPlus(gData);
        dep->setObjectName(QString::fromLatin1(nDep));
        edt = new QLineEdit(gData);
        edt->setObjectName(QString::fromLatin1(nEdt));
        edt->setReadOnly(true);
        edt->setFocusPolicy(Qt::NoFocus);
        sup036::dimensionaData(dep, edt);
        dl->addWidget(spe, linha, 1);
        dl->addWidget(dep, linha, 2);
        dl->addWidget(edt, linha, 3);
        // Both rows hand over the same m_ajustandoSemana, so the flag is shared between them.
        sup036::ligaData(this, dep, spe, edt, kNomeInteiro, QString::fromLatin1(tipo), m_ajustandoSemana);
    };
    data(0, "Inicial", speSemIni, "speSemIni", depDataInicial, "depDataInicial", edtDataInicial,
         "edtDataInicial", "I");
    data(1, "Final", speSemFim, "speSemFim", depDataFinal, "depDataFinal", edtDataFinal, "edtDataFinal", "F");

    QGroupBox *gProd = grupo("Produto");
    auto *pl = new QGridLayout(gProd);
    // The same mask goes to the query's field and to both edits, so a code looks alike in the
    // search and in the filter.
    const QString pict = sup::DBPict(sup::PictProduto);
    qryProduto->FieldByName(QStringLiteral("CDARVPROD")).setEditMask(pict);
    const auto produto = [&](int linha, const char *rotulo, sup::MaskEdit *&med, const char *nMed,
                             sup::TBtnPesquisa *&sbt, const char *nSbt, QLineEdit *&edt, const char *nEdt) {
        const sup036::LinhaProduto l = sup036::criaLinhaProduto(
            gProd, pl, linha, QString::fromUtf8(rotulo), QString::fromLatin1(nMed), QString::fromLatin1(nSbt),
            QString::fromLatin1(nEdt), dtsProdutos, qryProduto, this);
        med = l.med;
        sbt = l.sbt;
        edt = l.edt;
        med->setEditMask(pict);
    };
    produto(0, "Inicial", medCdProdutoIni, "medCdProdutoIni", sbtProdIni, "sbtProdIni", edtNmProdutoIni,
            "edtNmProdutoIni");
    produto(1, "Final", medCdProdutoFin, "medCdProdutoFin", sbtProdFin, "sbtProdFin", edtNmProdutoFin,
            "edtNmProdutoFin");

    QGroupBox *gSit = grupo("Situação");
    auto *sl = new QGridLayout(gSit);
    const auto caixa = [gSit](const char *nome, const char *texto) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), gSit);
        c->setObjectName(QString::fromLatin1(nome));
        // The boxes start checked, so an untouched group passes vd_Situacao.
        c->setChecked(true);
        return c;
    };
    chbAceito = caixa("chbAceito", "Aceito");
    chbRecusado = caixa("chbRecusado", "Recusado");
    chbNRecebido = caixa("chbNRecebido", "Não Recebido");
    chbNegociacao = caixa("chbNegociacao", "Item Em Negociação");
    sl->addWidget(chbAceito, 0, 0);
    sl->addWidget(chbRecusado, 1, 0);
    sl->addWidget(chbNRecebido, 0, 1);
    sl->addWidget(chbNegociacao, 1, 1);

    grade->addWidget(gComp, 0, 0);
    grade->addWidget(gForn, 0, 1);
    grade->addWidget(gReg, 0, 2);
    grade->addWidget(gData, 1, 0);
    grade->addWidget(gProd, 1, 1, 1, 2);
    grade->addWidget(gSit, 2, 0, 1, 3);
    panClient->layout()->addWidget(grbDadosRel);

    rpddPadrao->BeforeGetQueryParams = [this](sup::ReportParams &p) { rpddPadraoBeforeGetQueryParams(p); };
    loadReports(QStringLiteral("LIB037"));
    sup036::tamanhoFixo(this);
}

// Declares the columns of the rows that GetColeta returns. A row holds one product and brand with
// up to ten suppliers side by side, in columns numbered from 1 to 10 such as CDFORNECED1 to
// CDFORNECED10. The reports bind to these names, and MontaRel's createDataSet needs the fields to
// be declared already.
void TfrmRelCtrlPedColeta::defineDadosRel()
{
    using T = sup::FieldType;
    cdsDadosRel->addField(QStringLiteral("NRPAGINA"), T::Integer);
    for (int n = 1; n <= 10; ++n) {
        cdsDadosRel->addField(QStringLiteral("CDFORNECED%1").arg(n), T::String, 21);
        cdsDadosRel->addField(QStringLiteral("NMFANTFORN%1").arg(n), T::String, 40);
        cdsDadosRel->addField(QStringLiteral("VRPRECUNIITM%1").arg(n), T::Float);
    }
    const std::pair<const char *, int> textos[] = {{"CDREGIAO", 3},    {"CDOPERADOR", 12}, {"CDFORNECED", 21},
                                                   {"NMFANTFORN", 40}, {"CDPRODUTO", 10},  {"CDMARCA", 5},
                                                   {"SGUNIDADE", 10},  {"NMPRODUTO", 50},  {"NMMARCA", 20},
                                                   {"NMREGIAO", 30},   {"NMOPERADOR", 40}};
    for (const auto &[nome, tamanho] : textos)
        cdsDadosRel->addField(QString::fromLatin1(nome), T::String, tamanho);
    cdsDadosRel->addField(QStringLiteral("DTINI"), T::DateTime);
    cdsDadosRel->addField(QStringLiteral("DTFIN"), T::DateTime);
    cdsDadosRel->addField(QStringLiteral("CDARVPROD"), T::String, 20);
    for (int n = 1; n <= 10; ++n) {
        cdsDadosRel->addField(QStringLiteral("IDTPIJURFORN%1").arg(n), T::String, 1);
        cdsDadosRel->addField(QStringLiteral("NRINSJURFORN%1").arg(n), T::String, 20);
    }
    cdsDadosRel->addField(QStringLiteral("CDFILIAL"), T::String, 4);
    // The reports read the rows page by page (a page is one group's ten suppliers), then by
    // product and brand.
    cdsDadosRel->addIndex(QStringLiteral("PESQUISA"), QStringLiteral("NRPAGINA;CDPRODUTO;CDMARCA"));
    cdsDadosRel->setIndexName(QStringLiteral("PESQUISA"));
}

// Does three things: drops the minus key on the week edits, turns F9 on a list option into a click
// on its search button, and checks a product edit that loses the focus. The first two use up the
// key; a focus change still goes on to the base class.
bool TfrmRelCtrlPedColeta::eventFilter(QObject *watched, QEvent *event)
{
    // A week is never negative.
    if (event->type() == QEvent::KeyPress && (watched == speSemIni || watched == speSemFim) &&
        static_cast<QKeyEvent *>(event)->text() == QLatin1String("-"))
        return true;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F9) {
        const std::pair<QRadioButton *, sup::SpeedButton *> listas[] = {
            {rbtListaComp, btnPesqComp}, {rbtListaForn, btnPesqForn}, {rbtListaReg, btnPesqRegiao}};
        for (const auto &[r, b] : listas)
            if (watched == r) {
                // click does nothing on a disabled button, so with all selected F9 opens no
                // search, though the key is still used up.
                b->click();
                return true;
            }
    }
    // An exit's message puts the focus back, which is an exit of the other edit: not checked again.
    if (!m_naSaida && sup::leavesForAnotherControl(event, this) &&
        (watched == medCdProdutoIni || watched == medCdProdutoFin)) {
        m_naSaida = true;
        // On exit only the typed code is checked. A missing other end and the order of the range
        // wait for a button, so the user can fill the edits in either order.
        if (watched == medCdProdutoIni)
            sup::runHandler([this] { vd_ProdIni(false, false); });
        else
            sup::runHandler([this] { vd_ProdFim(false); });
        m_naSaida = false;
    }
    return sup::TfrmDadosGerRel::eventFilter(watched, event);
}

void TfrmRelCtrlPedColeta::FormActivate()
{
    sup::TfrmDadosGerRel::FormActivate();
    repaint();
    // Done at every activation. The separate isEmpty test keeps the weekday blank for an empty
    // edit, whatever IsDateValid answers for it.
    for (auto [d, e] : {std::pair{depDataInicial, edtDataInicial}, std::pair{depDataFinal, edtDataFinal}})
        e->setText(d->IsDateValid() && !d->text().isEmpty() ? sup::NomeSemana(d->GetDate()) : QString());
}

void TfrmRelCtrlPedColeta::closeEvent(QCloseEvent *event)
{
    sup::TfrmDadosGerRel::closeEvent(event);
    // The base class may refuse the close. Resetting the globals then would make the next
    // CriaRelCtrlPedColeta build a second window beside this one.
    if (event->isAccepted()) {
        boidCriado = false;
        frmRelCtrlPedColeta = nullptr;
    }
}

// Settles the three globals before a full action: "T" where all is chosen, otherwise the picked
// list, which must not be empty. The groups are taken in table order, so a missing buyer is
// reported before a missing supplier or region.
void TfrmRelCtrlPedColeta::vd_Lista()
{
    const struct
    {
        QRadioButton *todos, *lista;
        QString *campo;
        const char *chave;
    } grupos[] = {{rbtTodosComp, rbtListaComp, &stComp, "Lista_Comp_Dv"},
                  {rbtTodosForn, rbtListaForn, &stForn, "Lista_Forn_Dv"},
                  {rbtTodasReg, rbtListaReg, &stRegiao, "Lista_Reg_Dv"}};
    for (const auto &g : grupos) {
        if (g.todos->isChecked())
            *g.campo = QStringLiteral("T");
        else if (g.campo->isEmpty())
            falha(g.lista, msgPadrao->Msg(QString::fromLatin1(g.chave)));
    }
}

void TfrmRelCtrlPedColeta::vd_Situacao()
{
    if (!chbAceito->isChecked() && !chbRecusado->isChecked() && !chbNRecebido->isChecked() &&
        !chbNegociacao->isChecked())
        falha(chbAceito, msgPadrao->Msg(QStringLiteral("Situacao_DINF")));
}

// With completo both dates must be filled, so the comparison then has two real dates; equal dates
// pass.
void TfrmRelCtrlPedColeta::vd_TodasValidacoes(bool completo)
{
    if (completo && depDataInicial->text().isEmpty())
        falha(depDataInicial, msgPadrao->Msg(QStringLiteral("DateIni_Dv")));
    if (completo && depDataFinal->text().isEmpty())
        falha(depDataFinal, msgPadrao->Msg(QStringLiteral("DateFin_Dv")));
    // In every mode: an empty date counts as the empty date 0, so an initial date without a final
    // one is out of order, while a final date without an initial one is not.
    if (depDataFinal->GetDate() < depDataInicial->GetDate())
        falha(depDataInicial, msgPadrao->Msg(QStringLiteral("Date_inv")));
}

// completo refuses a final product without an initial one; ordem adds the test of the order, which
// the buttons ask for and the exit check does not. The codes are compared as text and without the
// Z padding, so "12" to "12" passes.
void TfrmRelCtrlPedColeta::vd_ProdIni(bool completo, bool ordem)
{
    const QString ini = codigo(medCdProdutoIni), fin = codigo(medCdProdutoFin);
    if (!sup::EmptyString(ini)) {
        sup036::validaProduto(dtsProdutos, qryProduto, medCdProdutoIni, edtNmProdutoIni, medCdProdutoIni);
        if (ordem && !sup::EmptyString(fin) && ini > fin)
            falha(medCdProdutoIni, msgPadrao->Msg(QStringLiteral("Prod_Ini_Maior")));
    } else if (completo && !sup::EmptyString(fin))
        falha(medCdProdutoIni, msgPadrao->Msg(QStringLiteral("Prod_Ini_dv")));
}

// Has no test of the order, because validaAcao calls vd_ProdIni with ordem first and that call
// compares both ends.
void TfrmRelCtrlPedColeta::vd_ProdFim(bool completo)
{
    if (!sup::EmptyString(codigo(medCdProdutoFin)))
        sup036::validaProduto(dtsProdutos, qryProduto, medCdProdutoFin, edtNmProdutoFin, medCdProdutoFin);
    else if (completo && !sup::EmptyString(codigo(medCdProdutoIni)))
        falha(medCdProdutoFin, msgPadrao->Msg(QStringLiteral("Prod_Fim_dv")));
}

// The buttons' validations: a pending product entry is checked first when a product edit has
// the focus.
void TfrmRelCtrlPedColeta::validaAcao(bool completo)
{
    // A failure moves the focus off a product edit: that exit is not checked again.
    const QScopedValueRollback<bool> semSaida(m_naSaida, true);
    // The form of the dates is checked ahead of everything else, because vd_TodasValidacoes
    // compares them through GetDate.
    depDataInicial->CheckValidDate(true);
    depDataFinal->CheckValidDate(true);
    // Taken before the checks run, because a failing check can move the focus.
    const bool focado = medCdProdutoIni->hasFocus() || medCdProdutoFin->hasFocus();
    const auto produtos = [&] {
        vd_ProdIni(completo, true);
        vd_ProdFim(completo);
    };
    const auto resto = [&] {
        if (completo)
            vd_Lista();
        vd_TodasValidacoes(completo);
    };
    if (focado) {
        produtos();
        resto();
    } else {
        resto();
        produtos();
    }
    // Has no lenient form: opening a report for editing also needs one state ticked.
    vd_Situacao();
}

// Works for both central-branch queries, since each has the parameter P_CDFILIAL and a result
// field CDFILIAL. The query is closed first so that the new parameter value takes effect on
// opening.
QString TfrmRelCtrlPedColeta::centralDe(sup::TADOIBQuery *q)
{
    q->Close();
    q->ParamByName(QStringLiteral("P_CDFILIAL")).setAsString(sup::FiliProc());
    q->Open();
    return q->FieldByName(QStringLiteral("CDFILIAL")).asString();
}

// Takes the edits as they stand, without checking them. central is left for the caller, because
// MontaRel and the parameter hook get it from different queries.
Filtros TfrmRelCtrlPedColeta::filtros() const
{
    Filtros f;
    // "T" is derived from the radio button and not read from the global, because editing a report
    // skips vd_Lista and the global may then still be empty.
    f.comp = rbtTodosComp->isChecked() ? QStringLiteral("T") : stComp;
    f.regiao = rbtTodasReg->isChecked() ? QStringLiteral("T") : stRegiao;
    f.forn = rbtTodosForn->isChecked() ? QStringLiteral("T") : stForn;
    f.dataIni = depDataInicial->GetDate();
    f.dataFin = depDataFinal->GetDate();
    f.prodIni = codigo(medCdProdutoIni);
    f.prodFin = codigo(medCdProdutoFin);
    f.aceito = chbAceito->isChecked();
    f.recusado = chbRecusado->isChecked();
    f.nRecebido = chbNRecebido->isChecked();
    f.negociacao = chbNegociacao->isChecked();
    // The position in the report list; MontaRel replaces it with the grouping before the server
    // call.
    f.posicao = cbbReportNames->currentIndex();
    return f;
}

// Builds ahead only for the two reports whose position is their grouping. For the first report and
// for saved copies it returns without work; a copy gets its rows later through rpddPadraoNeedData.
void TfrmRelCtrlPedColeta::MontaRel()
{
    const int posicao = cbbReportNames->currentIndex();
    if (posicao != 1 && posicao != 2)
        return;
    MontaRel(posicao);
}

// Fetches the rows for one grouping, 1 by region or 2 by buyer, and replaces what cdsDadosRel
// held.
void TfrmRelCtrlPedColeta::MontaRel(int agrupamento)
{
    Filtros f = filtros();
    // The server must get the grouping and not the list position: a saved copy at position 4 that
    // groups by buyer is sent as 2.
    f.posicao = agrupamento;
    f.central = centralDe(qryCentComp);
    if (faixaVazia(f))
        medCdProdutoIni->clear();
    // The old rows go before the call, so a call that fails leaves no data of an earlier report
    // behind.
    cdsDadosRel->close();
    cdsDadosRel->createDataSet();
    // This screen has no connection of its own and borrows the main screen's, so the rows can be
    // fetched only while that screen is open.
    Cli_sup03600::NucleoCtrlPedColeta *principal = sup036::nucleoPrincipal();
    if (!principal)
        sup::MensErro(QStringLiteral("A tela de controle de pedidos de coleta não está aberta."), true);
    sup::TNetConnection &net = principal->netControlPedColInt;
    // The animation is tied to this scope and ends with it, on a failure too.
    sup::ShowAviGuard avi(sup036::JanelaAnimacao(this), sup::kAviRecebendo);
    cdsDadosRel->setData(sup::CheckResultServ(
        net.call(QStringLiteral("GetColeta"), sup::callArgs(u"GetColeta", argumentosGetColeta(f))), true, 0));
}

void TfrmRelCtrlPedColeta::rpddPadraoBeforeGetQueryParams(sup::ReportParams &p)
{
    Filtros f = filtros();
    // The central branch costs a database query, so it is looked up only when the report has the
    // parameter.
    if (sup::ExistParam(p, QStringLiteral("P_CDFILIAL")))
        f.central = centralDe(qryCentCmp);
    for (const auto &[nome, valor] : parametros(f))
        if (sup::ExistParam(p, nome))
            p.setValue(nome, valor);
}

sup::ClientDataSet *TfrmRelCtrlPedColeta::rpddPadraoNeedData()
{
    // Set by executa or by an earlier request of the same action, so a report that asks more than
    // once gets the same rows without another server call.
    if (m_dadosProntos)
        return cdsDadosRel;
    // A report of the list's first two positions groups as its position says; a copy the user
    // saved (later positions) says it in its options, which it keeps from the report it copies.
    const int posicao = cbbReportNames->currentIndex();
    // Also catches -1, which a combo box gives when nothing is selected.
    if (posicao < 1)
        return cdsDadosRel; // the first report reads its own queries
    int agrupamento = posicao;
    if (posicao > 2) {
        // Case and outer spaces do not count: " Comprador" gives 2. A missing or different text
        // gives 0 and ends in the error below.
        const QString a = rpddPadrao->dataOptions.value(QStringLiteral("agrupamento")).trimmed().toLower();
        agrupamento = a == QLatin1String("regiao") ? 1 : a == QLatin1String("comprador") ? 2 : 0;
    }
    if (agrupamento == 0)
        sup::MensErro(QStringLiteral("O relatório \"%1\" não informa o agrupamento dos seus dados "
                                     "(\"agrupamento\": \"regiao\" ou \"comprador\" nas opções de \"data\").")
                          .arg(cbbReportNames->currentText()),
                      true);
    MontaRel(agrupamento);
    // Set only once MontaRel has returned, so a failed fetch is not taken for finished data.
    m_dadosProntos = true;
    return cdsDadosRel;
}

// The common path of the four buttons: validate, build the rows if montaDados asks for it, then
// run the base class's action, passed in as base. completo chooses between the full checks and the
// lenient ones.
void TfrmRelCtrlPedColeta::executa(bool completo, bool montaDados, const std::function<void()> &base)
{
    validaAcao(completo);
    // Resets m_dadosProntos on every way out, exceptions included. Otherwise the next click could
    // print the rows of the previous filters.
    struct Fim
    {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_dadosProntos};
    if (montaDados) {
        MontaRel();
        // Positions 1 and 2 are built before the base runs; any other report that reads the
        // rows has them built when it asks.
        const int posicao = cbbReportNames->currentIndex();
        m_dadosProntos = posicao == 1 || posicao == 2;
    }
    // Has to be in place before base runs, because the report asks for its rows from inside that
    // call.
    rpddPadrao->onNeedData = [this](const QString &) { return rpddPadraoNeedData(); };
    base();
}

void TfrmRelCtrlPedColeta::sbtVisualizarClick()
{
    executa(true, true, [this] { sup::TfrmDadosGerRel::sbtVisualizarClick(); });
}

void TfrmRelCtrlPedColeta::sbtImprimirClick()
{
    executa(true, true, [this] { sup::TfrmDadosGerRel::sbtImprimirClick(); });
}

// Save as builds no data: the copy is only written.
void TfrmRelCtrlPedColeta::sbtSalvarComoClick()
{
    executa(true, false, [this] { sup::TfrmDadosGerRel::sbtSalvarComoClick(); });
}

// Editing works with rows but not with a complete filter: an empty list or a product range with
// one end is let through, while an initial date later than the final one or no ticked state is
// still refused.
void TfrmRelCtrlPedColeta::sbtEditarClick()
{
    executa(false, true, [this] { sup::TfrmDadosGerRel::sbtEditarClick(); });
}
