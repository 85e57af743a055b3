// The report screens' filters as a buyer uses them: the control report's week spins beside its
// dates, its list groups, the order of its checks per button, the progress animation around
// GetColeta (over the scripted transport); the internet report's checks, each with its message
// and focus. The product look-ups read a real company store.
#include "core/weeks.h"
#include "framework/dateeditplus.h"
#include "framework/maskedit.h"
#include "framework/progressanimation.h"
#include "framework/search.h"
#include "framework/spinedit.h"
#include "reports/Cli_sup03606.h"
#include "support/exportacao.h"
#include "telarelctrl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <functional>

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using sup::Variant;

// Records, for every call, whether the progress animation was up while the call waited.
class TransporteVigiado : public sup::ScriptedTransport
{
public:
    sup::CallReply call(const QString &token, const sup::CallRequest &request) override
    {
        aviNaChamada += QLatin1Char(sup::ShowAviActive() ? 'S' : 'N');
        return ScriptedTransport::call(token, request);
    }
    QString aviNaChamada; // "S" or "N" per call
};

void clica(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
}

// Replaces an edit's text by typing, as a person does after selecting it.
void digita(QWidget *w, const QString &texto)
{
    w->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, texto);
}

// Types over the whole text of a spin: the first key replaces it.
void digitaSobre(QWidget *w, const QString &texto)
{
    w->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
}

QString data(const sup::TDateEditPlus *d)
{
    return d->text();
}

class RelCtrl : public testes::TelaRelCtrl
{
protected:
    void SetUp() override
    {
        vigiado = std::make_shared<TransporteVigiado>();
        transporte = vigiado;
        Tela::SetUp();
        instalaEngine({QStringLiteral("Pedidos do período"), QStringLiteral("Preços por região"),
                       QStringLiteral("Preços por comprador")},
                      {QStringLiteral("L_CDOPERADOR"), QStringLiteral("P_DTINI")});
        sup::KavrelSession k = sup::session();
        k.filiProc = QStringLiteral("0001");
        k.productPicture = QStringLiteral("99999;1;_");
        sup::setSession(k);
        sql(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Central')"));
        sql(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '10001', "
                           "'Arroz'), ('P2', '20002', 'Feijao')"));
        sql(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, IDOPERATIVO) VALUES ('ANA', 'Ana', "
                           "'A'), ('BIA', 'Bia', 'A')"));
        sql(QStringLiteral("INSERT INTO COMPRADOR (CDOPERADOR) VALUES ('ANA'), ('BIA')"));
        abre();
        QTest::mouseClick(tela->sbtImprimir, Qt::LeftButton);
        rel = Cli_sup03608::frmRelCtrlPedColeta;
        ASSERT_NE(rel, nullptr);
        QApplication::setActiveWindow(rel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(rel));
    }
    // Every filter valid: last week of November 2026, everything, every situation.
    void valido()
    {
        for (QRadioButton *t : {rel->rbtTodosComp, rel->rbtTodosForn, rel->rbtTodasReg})
            clica(t);
        rel->depDataInicial->SetDate(sup::DateTime::fromDate(2026, 11, 22));
        rel->depDataFinal->SetDate(sup::DateTime::fromDate(2026, 11, 28));
        rel->cbbReportNames->setCurrentIndex(0);
    }
    QString foco() const { return focado(); }

    std::shared_ptr<TransporteVigiado> vigiado;
    TfrmRelCtrlPedColeta *rel = nullptr;
};

TEST_F(RelCtrl, AbreComOsFiltrosIniciais)
{
    EXPECT_EQ(rel->windowTitle(), QStringLiteral("Controle de Pedido de Coleta Via Internet"));
    EXPECT_EQ(rel->screenCode(), QStringLiteral("SUP03608"));
    EXPECT_EQ(rel->lblCodRel->text(), QStringLiteral("LIB037"));
    for (QRadioButton *r : {rel->rbtTodosComp, rel->rbtTodosForn, rel->rbtTodasReg})
        EXPECT_TRUE(r->isChecked()) << r->objectName().toStdString();
    for (QWidget *b : {static_cast<QWidget *>(rel->btnPesqComp), static_cast<QWidget *>(rel->btnPesqForn),
                       static_cast<QWidget *>(rel->btnPesqRegiao)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QCheckBox *c : {rel->chbAceito, rel->chbRecusado, rel->chbNRecebido, rel->chbNegociacao})
        EXPECT_TRUE(c->isChecked()) << c->objectName().toStdString();
    for (sup::SpinEdit *s : {rel->speSemIni, rel->speSemFim}) {
        EXPECT_EQ(s->text(), QStringLiteral("1"));
        EXPECT_EQ(s->minValue(), 1);
        EXPECT_EQ(s->maxValue(), 53);
    }
    EXPECT_TRUE(data(rel->depDataInicial).isEmpty());
    EXPECT_TRUE(data(rel->depDataFinal).isEmpty());
    EXPECT_TRUE(rel->edtNmProdutoIni->isReadOnly());
    // A fixed border: the screen keeps the size of its controls.
    EXPECT_EQ(rel->minimumSize(), rel->maximumSize());
    EXPECT_GE(rel->width(), rel->grbDadosRel->sizeHint().width());
}

// A week typed in a spin sets its date: the first day for the initial one, the last for the
// final one, in the year of the date already there. 2025 has 53 weeks (1 January a Wednesday),
// 2026 has 52.
struct CasoSemana
{
    const char *nome;
    bool final;
    QDate antes; // the date before typing (invalid: none)
    const char *digitado;
    const char *semana, *data, *diaDaSemana;
};

void PrintTo(const CasoSemana &c, std::ostream *os)
{
    *os << c.nome;
}

const CasoSemana kSemanas[] = {
    {"60 vira 53 num ano de 53 semanas", false, {2025, 6, 10}, "60", "53", "28/12/2025", "Domingo"},
    {"53 vira 52 num ano de 52 semanas", false, {2026, 6, 10}, "53", "52", "27/12/2026", "Domingo"},
    {"60 num ano de 52 semanas", true, {2026, 6, 10}, "60", "52", "31/12/2026", "Quinta-feira"},
    {"semana inicial: o domingo", false, {2026, 6, 10}, "10", "10", "08/03/2026", "Domingo"},
    {"semana final: o sábado", true, {2026, 6, 10}, "10", "10", "14/03/2026", "Sábado"},
    {"o sinal de menos não entra", false, {2026, 6, 10}, "-5", "5", "01/02/2026", "Domingo"},
    {"dois algarismos no máximo", false, {2026, 6, 10}, "123", "12", "22/03/2026", "Domingo"},
    {"a semana 1 começa em 1º de janeiro", false, {2026, 6, 10}, "1", "1", "01/01/2026", "Quinta-feira"},
};

class Semanas : public RelCtrl, public testing::WithParamInterface<CasoSemana>
{
};

TEST_P(Semanas, ASemanaDigitadaDaAData)
{
    const CasoSemana &c = GetParam();
    sup::SpinEdit *spe = c.final ? rel->speSemFim : rel->speSemIni;
    sup::TDateEditPlus *dep = c.final ? rel->depDataFinal : rel->depDataInicial;
    QLineEdit *dia = c.final ? rel->edtDataFinal : rel->edtDataInicial;
    dep->SetDate(sup::DateTime::fromQDate(c.antes));
    digitaSobre(spe, QString::fromUtf8(c.digitado));
    EXPECT_EQ(spe->text(), QString::fromLatin1(c.semana));
    EXPECT_EQ(data(dep), QString::fromLatin1(c.data));
    EXPECT_EQ(dia->text(), QString::fromUtf8(c.diaDaSemana));
    // Leaving the spin keeps both.
    QTest::keyClick(spe, Qt::Key_Tab);
    EXPECT_EQ(spe->text(), QString::fromLatin1(c.semana));
    EXPECT_EQ(data(dep), QString::fromLatin1(c.data));
}

INSTANTIATE_TEST_SUITE_P(Digitadas, Semanas, testing::ValuesIn(kSemanas),
                         [](const testing::TestParamInfo<CasoSemana> &i) {
                             return "caso" + std::to_string(i.index);
                         });

// The screen's help topic, named by its help button.
TEST_F(RelCtrl, AjudaNomeiaOTopicoDaTela)
{
    EXPECT_EQ(rel->helpContext(), 12803400);
    script.expectInformation(
        QStringLiteral("Não há ajuda disponível para esta tela (tópico de ajuda 12803400)."));
    QTest::mouseClick(rel->sbtAjuda, Qt::LeftButton);
    EXPECT_TRUE(script.done());
}

TEST_F(RelCtrl, SemDataASemanaContaNoAnoDeHoje)
{
    ASSERT_TRUE(data(rel->depDataInicial).isEmpty());
    digitaSobre(rel->speSemIni, QStringLiteral("10"));
    const int ano = QDate::currentDate().year();
    // Week 10 of any year starts on a Sunday.
    const QDate d = rel->depDataInicial->GetDate().date();
    EXPECT_EQ(d.year(), ano);
    EXPECT_EQ(d.dayOfWeek(), Qt::Sunday);
    EXPECT_EQ(sup::NumeroSemana(rel->depDataInicial->GetDate()), 10);
    EXPECT_EQ(rel->speSemIni->text(), QStringLiteral("10"));
    // Emptying the spin empties the date and its weekday.
    QTest::keyClick(rel->speSemIni, Qt::Key_Backspace);
    QTest::keyClick(rel->speSemIni, Qt::Key_Backspace);
    EXPECT_TRUE(rel->speSemIni->text().isEmpty());
    EXPECT_TRUE(data(rel->depDataInicial).isEmpty());
    EXPECT_TRUE(rel->edtDataInicial->text().isEmpty());
}

// A date sets its spin to its week, except while the date is being typed (the spin is blank
// then) and the spin is filled on leaving the date.
TEST_F(RelCtrl, ADataDaASemanaAoSair)
{
    rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
    rel->depDataInicial->SetDate(sup::DateTime::fromDate(2026, 11, 2));
    EXPECT_EQ(rel->speSemIni->text(), QStringLiteral("44"));
    EXPECT_EQ(rel->edtDataInicial->text(), QStringLiteral("Segunda-feira"));

    rel->depDataFinal->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(rel->depDataFinal, Qt::Key_Home);
    QTest::keyClicks(rel->depDataFinal, QStringLiteral("15122026"));
    EXPECT_EQ(data(rel->depDataFinal), QStringLiteral("15/12/2026"));
    EXPECT_TRUE(rel->speSemFim->text().isEmpty()) << "blank while the date is typed";
    EXPECT_EQ(rel->edtDataFinal->text(), QStringLiteral("Terça-feira"));
    QTest::keyClick(rel->depDataFinal, Qt::Key_Tab);
    EXPECT_EQ(rel->speSemFim->text(), QStringLiteral("50"));

    // An emptied date empties its spin.
    rel->depDataInicial->clear();
    EXPECT_TRUE(rel->speSemIni->text().isEmpty());
    EXPECT_TRUE(rel->edtDataInicial->text().isEmpty());
    // An invalid date is refused on leaving, the spin stays blank.
    rel->depDataInicial->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(rel->depDataInicial, Qt::Key_Home);
    QTest::keyClicks(rel->depDataInicial, QStringLiteral("31022026"));
    ASSERT_TRUE(script.done());
    script.expectError(sup::TDateEditPlus::invalidDateText());
    QTest::keyClick(rel->depDataInicial, Qt::Key_Tab);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(foco(), QStringLiteral("depDataInicial"));
    EXPECT_TRUE(rel->speSemIni->text().isEmpty());
    // Closed with the invalid date still typed in the focused edit: no box, the screen closes.
    const QPointer<QWidget> aberta(rel);
    EXPECT_TRUE(rel->closeScreen());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(Cli_sup03608::frmRelCtrlPedColeta, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aberta.isNull(); }));
}

// F9 on a group's "Lista" opens its search; the rows picked are the list GetColeta receives.
TEST_F(RelCtrl, F9NaListaDeCompradoresPesquisaEAListaVaiAoServidor)
{
    valido();
    rel->cbbReportNames->setCurrentIndex(1);
    clica(rel->rbtListaComp);
    EXPECT_TRUE(rel->btnPesqComp->isEnabled());
    EXPECT_EQ(foco(), QStringLiteral("rbtListaComp"));
    script.modal(QStringLiteral("frmPesquisaLista"), [](QWidget *w) {
        auto *d = qobject_cast<sup::TfrmPesquisaLista *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Comprador"));
        d->dbgPesquisa->setFocus();
        QTest::keyClick(d->dbgPesquisa, Qt::Key_Space);
        clica(d->sbtConfirma);
    });
    QTest::keyClick(rel->rbtListaComp, Qt::Key_F9);
    ASSERT_TRUE(script.done());
    const QString lista = Cli_sup03608::stComp;
    EXPECT_TRUE(lista.contains(QStringLiteral("ANA"))) << lista.toStdString();
    EXPECT_FALSE(lista.contains(QStringLiteral("BIA"))) << lista.toStdString();

    transporte->expect(
        QStringLiteral("GetColeta"),
        Variant(testes::pacote(rel->cdsDadosRel->fieldDefs(), {"NRPAGINA"}, {{Variant(qint64(1))}})));
    QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
    EXPECT_EQ(ultima(QStringLiteral("GetColeta")).args.at(1).toString(), lista);
    EXPECT_TRUE(engine->parametros.contains(QStringLiteral("L_CDOPERADOR=[%1]").arg(lista)));
    // "Todos" again empties the list and disables the search.
    clica(rel->rbtTodosComp);
    EXPECT_FALSE(rel->btnPesqComp->isEnabled());
    EXPECT_TRUE(Cli_sup03608::stComp.isEmpty());
}

// Each button's checks in their order: a product edit with the focus has its entry checked
// first; the edit button checks no list and accepts empty dates and a one-sided range.
struct CasoBotao
{
    const char *nome;
    std::function<void(TfrmRelCtrlPedColeta *)> prepara; // after the valid filters
    const char *botao;                                   // "preview", "print", "saveAs", "edit"
    const char *focoAntes;                               // the control with the focus when clicked
    const char *mensagem;                                // null: the report runs
    const char *focoDepois;
};

void PrintTo(const CasoBotao &c, std::ostream *os)
{
    *os << c.nome << " (" << c.botao << ")";
}

void produtos(TfrmRelCtrlPedColeta *r, const char *ini, const char *fin)
{
    digita(r->medCdProdutoIni, QString::fromLatin1(ini));
    digita(r->medCdProdutoFin, QString::fromLatin1(fin));
}

const auto kListaVaziaEProdutosInvertidos = [](TfrmRelCtrlPedColeta *r) {
    clica(r->rbtListaComp);
    produtos(r, "20002", "10001");
};
const auto kFinalAntesDaInicial = [](TfrmRelCtrlPedColeta *r) {
    r->depDataFinal->SetDate(sup::DateTime::fromDate(2026, 11, 21));
};

const CasoBotao kBotoes[] = {
    {"fora do produto, a lista primeiro", kListaVaziaEProdutosInvertidos, "preview", "cbbReportNames",
     "Comprador deve ser informado.", "rbtListaComp"},
    {"no produto, o produto primeiro", kListaVaziaEProdutosInvertidos, "preview", "medCdProdutoFin",
     "Produto inicial deve ser menor ou igual ao produto final.", "medCdProdutoIni"},
    {"no produto, o produto primeiro", kListaVaziaEProdutosInvertidos, "print", "medCdProdutoFin",
     "Produto inicial deve ser menor ou igual ao produto final.", "medCdProdutoIni"},
    {"salvar como: a lista", kListaVaziaEProdutosInvertidos, "saveAs", "cbbReportNames",
     "Comprador deve ser informado.", "rbtListaComp"},
    {"editar: a lista não conta, o produto sim", kListaVaziaEProdutosInvertidos, "edit", "cbbReportNames",
     "Produto inicial deve ser menor ou igual ao produto final.", "medCdProdutoIni"},
    {"editar: lista vazia aceita", [](auto *r) { clica(r->rbtListaReg); }, "edit", "cbbReportNames", nullptr,
     nullptr},
    {"editar: datas vazias aceitas",
     [](auto *r) {
         r->depDataInicial->clear();
         r->depDataFinal->clear();
     },
     "edit", "cbbReportNames", nullptr, nullptr},
    {"editar: só o produto inicial", [](auto *r) { digita(r->medCdProdutoIni, QStringLiteral("10001")); },
     "edit", "cbbReportNames", nullptr, nullptr},
    {"visualizar: só o produto inicial", [](auto *r) { digita(r->medCdProdutoIni, QStringLiteral("10001")); },
     "preview", "cbbReportNames", "Produto final deve ser informado.", "medCdProdutoFin"},
    {"editar: nenhuma situação",
     [](auto *r) {
         for (QCheckBox *c : {r->chbAceito, r->chbRecusado, r->chbNRecebido, r->chbNegociacao})
             clica(c);
     },
     "edit", "cbbReportNames", "Situação deve ser informada.", "chbAceito"},
    {"final antes da inicial", kFinalAntesDaInicial, "preview", "cbbReportNames",
     "Data de validade inicial deve ser menor ou igual a data de validade final.", "depDataInicial"},
    {"final antes da inicial", kFinalAntesDaInicial, "print", "cbbReportNames",
     "Data de validade inicial deve ser menor ou igual a data de validade final.", "depDataInicial"},
    {"final antes da inicial", kFinalAntesDaInicial, "saveAs", "cbbReportNames",
     "Data de validade inicial deve ser menor ou igual a data de validade final.", "depDataInicial"},
    {"final antes da inicial", kFinalAntesDaInicial, "edit", "cbbReportNames",
     "Data de validade inicial deve ser menor ou igual a data de validade final.", "depDataInicial"},
    // The order is checked in every mode: an initial date without a final one is out of order (the
    // empty date is the earliest), a final date without an initial one is not.
    {"editar: só a data inicial", [](auto *r) { r->depDataFinal->clear(); }, "edit", "cbbReportNames",
     "Data de validade inicial deve ser menor ou igual a data de validade final.", "depDataInicial"},
    {"editar: só a data final", [](auto *r) { r->depDataInicial->clear(); }, "edit", "cbbReportNames",
     nullptr, nullptr},
    {"produto desconhecido", [](auto *r) { produtos(r, "10001", "99999"); }, "preview", "medCdProdutoFin",
     "Produto não cadastrado.", "medCdProdutoFin"},
    {"tudo certo", [](auto *) {}, "print", "cbbReportNames", nullptr, nullptr},
};

class Botoes : public RelCtrl, public testing::WithParamInterface<CasoBotao>
{
};

TEST_P(Botoes, ValidamNaOrdemEPoemOFoco)
{
    const CasoBotao &c = GetParam();
    valido();
    // The exits of the product edits check in light mode: a one-sided or reversed range passes.
    c.prepara(rel);
    ASSERT_TRUE(script.done());
    rel->findChild<QWidget *>(QString::fromLatin1(c.focoAntes))->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(foco(), QString::fromLatin1(c.focoAntes));
    const QString botao = QString::fromLatin1(c.botao);
    QWidget *b = botao == QLatin1String("preview")  ? static_cast<QWidget *>(rel->sbtVisualizar)
                 : botao == QLatin1String("print")  ? static_cast<QWidget *>(rel->sbtImprimir)
                 : botao == QLatin1String("saveAs") ? static_cast<QWidget *>(rel->sbtSalvarComo)
                                                    : static_cast<QWidget *>(rel->sbtEditar);
    if (c.mensagem)
        script.expectError(QString::fromUtf8(c.mensagem));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    if (c.mensagem) {
        EXPECT_TRUE(engine->acoes.isEmpty()) << engine->acoes.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(foco(), QString::fromLatin1(c.focoDepois));
    } else {
        EXPECT_EQ(engine->acoes, QStringList{botao});
    }
    EXPECT_EQ(chamadas(QStringLiteral("GetColeta")), 0) << "the first report reads its own queries";
}

INSTANTIATE_TEST_SUITE_P(Casos, Botoes, testing::ValuesIn(kBotoes),
                         [](const testing::TestParamInfo<CasoBotao> &i) {
                             return "caso" + std::to_string(i.index);
                         });

// The server's rows are fetched once per button, behind the progress animation; a server error
// hides it and no report runs.
TEST_F(RelCtrl, GetColetaUmaVezAtrasDaAnimacao)
{
    valido();
    const sup::DataPacket linhas = testes::pacote(rel->cdsDadosRel->fieldDefs(), {"NRPAGINA", "CDPRODUTO"},
                                                  {{Variant(qint64(1)), Variant(QStringLiteral("P1"))},
                                                   {Variant(qint64(1)), Variant(QStringLiteral("P2"))}});
    const struct
    {
        int posicao;
        QWidget *botao;
        const char *acao;
        bool chamaServidor;
    } casos[] = {{1, rel->sbtVisualizar, "preview", true},
                 {2, rel->sbtImprimir, "print", true},
                 {2, rel->sbtEditar, "edit", true},
                 {1, rel->sbtSalvarComo, "saveAs", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.acao);
        engine->acoes.clear();
        vigiado->aviNaChamada.clear();
        rel->cbbReportNames->setCurrentIndex(c.posicao);
        rel->cbbReportNames->setFocus(Qt::MouseFocusReason);
        if (c.chamaServidor)
            transporte->expect(QStringLiteral("GetColeta"), Variant(linhas));
        QTest::mouseClick(c.botao, Qt::LeftButton);
        EXPECT_EQ(engine->acoes, QStringList{QString::fromLatin1(c.acao)});
        EXPECT_EQ(vigiado->aviNaChamada, c.chamaServidor ? QStringLiteral("S") : QString());
        EXPECT_FALSE(sup::ShowAviActive());
        if (c.chamaServidor) {
            EXPECT_EQ(engine->linhas, 2);
            EXPECT_EQ(ultima(QStringLiteral("GetColeta")).args.at(10).toInt(), c.posicao);
        }
    }
    EXPECT_EQ(chamadas(QStringLiteral("GetColeta")), 3);

    engine->acoes.clear();
    rel->cbbReportNames->setCurrentIndex(1);
    transporte->expectError(QStringLiteral("GetColeta"), QStringLiteral("Banco de dados indisponível."));
    script.answer(sup::ModalResult::Ok, QStringLiteral("Banco de dados indisponível."));
    QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(engine->acoes.isEmpty());
    EXPECT_FALSE(sup::ShowAviActive());
    EXPECT_EQ(rel->cdsDadosRel->recordCount(), 0);
}

// --- The internet collection-order report ------------------------------------------------------

class PedColInt : public testes::TelaRelCtrl
{
protected:
    void SetUp() override
    {
        Tela::SetUp();
        instalaEngine({QStringLiteral("Pedidos da lista")}, {QStringLiteral("P_NRLISTA")});
        sup::KavrelSession k = sup::session();
        k.productPicture = QStringLiteral("99999;1;_");
        sup::setSession(k);
        sql(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '10001', "
                           "'Arroz'), ('P2', '20002', 'Feijao')"));
    }
    // Opens the screen over list 7 and runs the steps inside its modal loop.
    void abreEFaz(const std::function<void(TfrmPedColInt *)> &passos)
    {
        script.modal(QStringLiteral("frmPedColInt"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmPedColInt *>(w);
            ASSERT_NE(f, nullptr);
            QApplication::setActiveWindow(f);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            passos(f);
            f->close();
        });
        Cli_sup03606::CriaPedColInt(QStringLiteral("7"));
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(Cli_sup03606::boStCriado);
    }
    static void digitaData(sup::TDateEditPlus *d, const char *digitos)
    {
        d->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d, Qt::Key_Backspace);
        QTest::keyClick(d, Qt::Key_Home);
        QTest::keyClicks(d, QString::fromLatin1(digitos));
    }
};

struct CasoPedColInt
{
    const char *nome;
    const char *dataIni, *dataFin; // digits typed, "" for none
    const char *prodIni, *prodFin;
    const char *naSaida; // the message of the edits' own exit checks, if any
    const char *botao;   // "preview", "print", "saveAs"
    const char *mensagem;
    const char *foco;
};

void PrintTo(const CasoPedColInt &c, std::ostream *os)
{
    *os << c.nome << " (" << c.botao << ")";
}

const char *const kInvertidos = "Produto inicial deve ser menor ou igual ao produto final.";
const char *const kNaoCadastrado = "Produto não cadastrado.";

const CasoPedColInt kPedColInt[] = {
    {"só a data final", "", "08112026", "", "", nullptr, "preview",
     "Data da operação inicial deve ser informada.", "depDataIni"},
    {"só a data inicial", "02112026", "", "", "", nullptr, "print",
     "Data da operação final deve ser informada.", "depDataFinal"},
    {"inicial depois da final", "09112026", "08112026", "", "", nullptr, "saveAs",
     "Data da operação inicial deve ser menor ou igual a data da operação final.", "depDataIni"},
    {"data inválida", "31022026", "", "", "", "Data inválida.", "preview", "Data inválida.", "depDataIni"},
    {"só o produto inicial", "", "", "10001", "", nullptr, "preview", "Produto Final deve ser informado.",
     "medCdProdFin"},
    {"só o produto final", "", "", "", "20002", nullptr, "print", "Produto inicial deve ser informado.",
     "medCdProdIni"},
    {"produtos invertidos", "", "", "20002", "10001", kInvertidos, "preview", kInvertidos, "medCdProdFin"},
    {"produto inicial desconhecido", "", "", "15555", "20002", kNaoCadastrado, "saveAs", kNaoCadastrado,
     "medCdProdFin"},
    {"produto final desconhecido", "", "", "10001", "25555", kNaoCadastrado, "preview", kNaoCadastrado,
     "medCdProdIni"},
    {"tudo certo", "02112026", "08112026", "10001", "20002", nullptr, "print", nullptr, nullptr},
    {"nada dado", "", "", "", "", nullptr, "preview", nullptr, nullptr},
};

TEST_F(PedColInt, AjudaNomeiaOTopicoDaTela)
{
    abreEFaz([&](TfrmPedColInt *f) {
        EXPECT_EQ(f->helpContext(), 10405700);
        script.expectInformation(
            QStringLiteral("Não há ajuda disponível para esta tela (tópico de ajuda 10405700)."));
        QTest::mouseClick(f->sbtAjuda, Qt::LeftButton);
    });
}

class ValidacoesPedColInt : public PedColInt, public testing::WithParamInterface<CasoPedColInt>
{
};

TEST_P(ValidacoesPedColInt, MensagemEFoco)
{
    const CasoPedColInt &c = GetParam();
    abreEFaz([&](TfrmPedColInt *f) {
        EXPECT_EQ(f->lblCodRel->text(), QStringLiteral("SUP036"));
        // Typed in order, then a click on the report list; an edit's exit check may stop first,
        // leaving the focus where its rule puts it.
        if (c.naSaida)
            script.expectError(QString::fromUtf8(c.naSaida));
        if (*c.dataIni)
            digitaData(f->depDataIni, c.dataIni);
        if (*c.dataFin)
            digitaData(f->depDataFinal, c.dataFin);
        if (*c.prodIni)
            digita(f->medCdProdIni, QString::fromLatin1(c.prodIni));
        if (*c.prodFin)
            digita(f->medCdProdFin, QString::fromLatin1(c.prodFin));
        f->cbbReportNames->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(script.done());
        const QString botao = QString::fromLatin1(c.botao);
        QWidget *b = botao == QLatin1String("preview") ? static_cast<QWidget *>(f->sbtVisualizar)
                     : botao == QLatin1String("print") ? static_cast<QWidget *>(f->sbtImprimir)
                                                       : static_cast<QWidget *>(f->sbtSalvarComo);
        if (c.mensagem)
            script.expectError(QString::fromUtf8(c.mensagem));
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        if (c.mensagem) {
            EXPECT_TRUE(engine->acoes.isEmpty());
            EXPECT_EQ(focado(), QString::fromLatin1(c.foco));
        } else {
            EXPECT_EQ(engine->acoes, QStringList{botao});
        }
        // The screen closes as it is, an invalid date in the focused edit included.
    });
}

INSTANTIATE_TEST_SUITE_P(Casos, ValidacoesPedColInt, testing::ValuesIn(kPedColInt),
                         [](const testing::TestParamInfo<CasoPedColInt> &i) {
                             return "caso" + std::to_string(i.index);
                         });

// Leaving a product edit checks it lightly: a one-sided range passes, a reversed one stops with
// the focus on the other edit; the edit button keeps the base behaviour and checks nothing.
TEST_F(PedColInt, SaidaDoProdutoEEditarSemValidacao)
{
    abreEFaz([&](TfrmPedColInt *f) {
        EXPECT_EQ(f->minimumSize(), f->maximumSize());
        // An initial code without a final one passes the exit and shows its name.
        digita(f->medCdProdIni, QStringLiteral("20002"));
        f->cbbReportNames->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(f->edtNmProdIni->text(), QStringLiteral("Feijao"));
        // A final code below it: leaving the final edit stops and puts the focus on the initial one.
        digita(f->medCdProdFin, QStringLiteral("10001"));
        script.expectError(QString::fromUtf8(kInvertidos));
        f->cbbReportNames->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(focado(), QStringLiteral("medCdProdIni"));
        EXPECT_EQ(f->edtNmProdFin->text(), QStringLiteral("Arroz"));
        // And leaving the initial one, greater than the final, puts it on the final edit.
        script.expectError(QString::fromUtf8(kInvertidos));
        f->cbbReportNames->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(focado(), QStringLiteral("medCdProdFin"));
        // Typing empties the name until the code is checked again.
        f->medCdProdFin->clear();
        digita(f->medCdProdIni, QStringLiteral("1"));
        EXPECT_TRUE(f->edtNmProdIni->text().isEmpty());
        f->medCdProdIni->clear();
        // A part of a date shows no weekday; the whole date does.
        digitaData(f->depDataFinal, "0811");
        EXPECT_TRUE(f->edtDataFinal->text().isEmpty());
        QTest::keyClicks(f->depDataFinal, QStringLiteral("2026"));
        EXPECT_EQ(f->edtDataFinal->text(), QStringLiteral("Domingo"));
        // Only a final date: preview would stop; edit opens the definition all the same.
        f->cbbReportNames->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(f->sbtEditar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(engine->acoes, QStringList{QStringLiteral("edit")});
        EXPECT_EQ(engine->parametros, QStringList{QStringLiteral("P_NRLISTA=[7]")});
    });
}

// The search list of a group exported as the buyer sees it: Ctrl+E in the list, the file read
// back, the list then closed.
TEST_F(RelCtrl, ListaDeCompradoresExportada)
{
    valido();
    clica(rel->rbtListaComp);
    QTemporaryDir saida;
    const QString xlsx = saida.filePath(QStringLiteral("compradores.xlsx"));
    const QString csv = saida.filePath(QStringLiteral("compradores.csv"));
    script.modal(QStringLiteral("frmPesquisaLista"), [&](QWidget *w) {
        auto *d = qobject_cast<sup::TfrmPesquisaLista *>(w);
        ASSERT_NE(d, nullptr);
        for (const QString &arquivo : {xlsx, csv}) {
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            d->dbgPesquisa->setFocus();
            sup::test::salvaExportacao(script, arquivo);
            QTest::keyClick(d->dbgPesquisa, Qt::Key_E, Qt::ControlModifier);
        }
        EXPECT_EQ(
            sup::test::confereGradeExportada(d->dbgPesquisa, sup::test::leXlsx(xlsx), sup::test::leCsv(csv)),
            2);
        EXPECT_EQ(sup::test::textoCsv(sup::test::leCsv(csv), 1,
                                      d->dbgPesquisa->columnOf(QStringLiteral("NMOPERADOR"))),
                  QStringLiteral("Ana"));
    });
    QTest::keyClick(rel->rbtListaComp, Qt::Key_F9);
    EXPECT_TRUE(script.done());
}

} // namespace
