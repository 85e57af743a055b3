// The control report's server call and query parameters as a buyer sets the filters: the main
// screen's connection over the scripted transport records GetColeta, and an engine that stands
// for the report definitions records the parameters the designer hands over.
#include "framework/maskedit.h"
#include "reports/Cli_sup03608.h"
#include "telarelctrl.h"

#include <QComboBox>
#include <QRadioButton>

// Each row of a case table drives the report screen as a user would: filters set by mouse and
// keyboard, codes typed, a report picked, the view button clicked. The fixture first installs a
// recording engine, a session and the branch and product rows, because the screen opened by the
// test body depends on them. One click then feeds two checks: the arguments of the server call,
// and the parameters the engine was given. Report 0 must reach the engine without any new server
// call, while the other two must make exactly one. The printers here only make failure messages
// readable.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using sup::Variant;

// The expected list at the end of the test follows this same order, and the two are compared as
// one joined text, so a name added or moved here has to change there too.
const QStringList kParametros{"P_CDFILIAL",    "L_CDOPERADOR", "L_CDREGIAO",   "L_CDFORNECED",
                              "P_DTINI",       "P_DTFIN",      "P_CDPRODINI",  "P_CDPRODFIN",
                              "P_TEXTPRODFIN", "P_TPROD",      "P_TCDPRODUTO", "L_SITUACAO"};

// The members up to the four flags are what the test enters; the strings after them are what it
// expects back.
struct Caso
{
    const char *nome;
    // Index chosen in the report combo, and also the last argument of GetColeta; 0 means no call
    // is expected.
    int posicao;
    const char *picture;              // the product-code picture of the session
    const char *prodIni, *prodFin;    // digits typed
    const char *comp, *regiao, *forn; // null: "Todos"; otherwise the list the search wrote
    // Wanted state of the four status boxes. In this order they give the letters A, R, N and S, so
    // recusado and negociacao alone yield "_R_S".
    bool aceito, recusado, nRecebido, negociacao;
    // GetColeta's arguments 7 to 10, then the product parameters of the queries
    const char *todosProdutos, *prodInicial, *prodFinal, *situacoes;
    // "T" when no product code is typed, a single space when a range is given.
    const char *pTprod, *pTcdproduto;
};

// GoogleTest finds this overload through the argument's namespace; without it a failed case would
// show the struct as raw bytes.
void PrintTo(const Caso &c, std::ostream *os)
{
    *os << c.nome;
}

const char *const k5 = "99999;1;_";
const char *const k20 = "99999999999999999999;1;_";
const char *const kCod20a = "10000000000000000001";
const char *const kCod20b = "20000000000000000002";

// With the five-digit picture, 10001 to 20002 is expected as 10001 and 20002 plus 15 Z, 20
// characters in all. In text order that end lies above every longer digit code starting with
// 20002. A 20-digit code is already full length and stays as typed, and the start is never padded.
const Caso kCasos[] = {
    {"tudo, por região", 1, k5, "", "", nullptr, nullptr, nullptr, true, true, true, true, "T", "", "",
     "_A_R_N_S", "T", "T"},
    {"código de 5 completado com 15 Z, por comprador", 2, k5, "10001", "20002", "'C1','C2'", nullptr, nullptr,
     false, true, false, true, "", "10001", "20002ZZZZZZZZZZZZZZZ", "_R_S", " ", " "},
    {"código de 20 sem Z", 1, k20, kCod20a, kCod20b, nullptr, "'R1'", "'F1'", false, false, true, false, "",
     kCod20a, kCod20b, "_N", " ", " "},
    {"um só produto, aceitos", 2, k5, "10001", "10001", nullptr, nullptr, "'F1','F2'", true, false, false,
     false, "", "10001", "10001ZZZZZZZZZZZZZZZ", "_A", " ", " "},
    {"pedidos do período: sem servidor", 0, k5, "10001", "20002", "'C1'", "'R1'", nullptr, true, true, false,
     false, "", "10001", "20002ZZZZZZZZZZZZZZZ", "_A_R", " ", " "},
};

class ArgumentosRelCtrl : public testes::TelaRelCtrl, public testing::WithParamInterface<Caso>
{
protected:
    void SetUp() override
    {
        TelaRelCtrl::SetUp();
        // The position of a name here is the posicao of the cases. The fixture keeps its own
        // pointer so that the test can read what the engine recorded.
        engine = std::make_shared<testes::EngineGravador>(QStringList{QStringLiteral("Pedidos do período"),
                                                                      QStringLiteral("Preços por região"),
                                                                      QStringLiteral("Preços por comprador")},
                                                          kParametros);
        sup::ReportDesigner::setDefaultEngine(engine);
        // The processing branch 0002 buys through the central branch 0001.
        sup::KavrelSession k = sup::session();
        k.filiProc = QStringLiteral("0002");
        k.productPicture = QString::fromLatin1(GetParam().picture);
        sup::setSession(k);
        // The central branch goes in first, since the next row refers to it. That link is why the
        // test expects 0001 although the session says 0002.
        sql(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Central')"));
        sql(QStringLiteral(
            "INSERT INTO FILIAL (CDFILIAL, NMFILIAL, CDFILCENTCMP) VALUES ('0002', 'Loja', '0001')"));
        // Codes typed in the cases match CDARVPROD, not CDPRODUTO, so each of the four needs a row
        // here.
        sql(QStringLiteral(
                "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '10001', 'Arroz'), "
                "('P2', '20002', 'Feijao'), ('P3', '%1', 'Milho'), ('P4', '%2', 'Trigo')")
                .arg(QLatin1String(kCod20a), QLatin1String(kCod20b)));
    }
    static void digita(sup::MaskEdit *m, const char *digitos)
    {
        // Home puts the caret on the first mask position before typing. An empty string sends no
        // digits and leaves the field blank, though it still takes the focus.
        m->setFocus();
        QTest::keyClick(m, Qt::Key_Home);
        QTest::keyClicks(m, QString::fromLatin1(digitos));
    }
    // "Lista" clicked, then the list the search dialog wrote.
    static void lista(QRadioButton *todos, QRadioButton *rLista, QString &campo, const char *valor)
    {
        QTest::mouseClick(valor ? rLista : todos, Qt::LeftButton, {}, QPoint(8, rLista->height() / 2));
        if (valor)
            campo = QString::fromLatin1(valor);
    }
};

TEST_P(ArgumentosRelCtrl, GetColetaEParametrosDasConsultas)
{
    const Caso &c = GetParam();
    abre();
    QTest::mouseClick(tela->sbtImprimir, Qt::LeftButton);
    TfrmRelCtrlPedColeta *rel = Cli_sup03608::frmRelCtrlPedColeta;
    ASSERT_NE(rel, nullptr);
    // Focus changes, and the exit handlers that hang on them, need an active window.
    QApplication::setActiveWindow(rel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(rel));
    ASSERT_EQ(rel->cbbReportNames->count(), 3);

    rel->depDataInicial->SetDate(sup::DateTime::fromDate(2026, 11, 2));
    rel->depDataFinal->SetDate(sup::DateTime::fromDate(2026, 11, 8));
    lista(rel->rbtTodosComp, rel->rbtListaComp, Cli_sup03608::stComp, c.comp);
    lista(rel->rbtTodasReg, rel->rbtListaReg, Cli_sup03608::stRegiao, c.regiao);
    lista(rel->rbtTodosForn, rel->rbtListaForn, Cli_sup03608::stForn, c.forn);
    const std::pair<QCheckBox *, bool> situacoes[] = {{rel->chbAceito, c.aceito},
                                                      {rel->chbRecusado, c.recusado},
                                                      {rel->chbNRecebido, c.nRecebido},
                                                      {rel->chbNegociacao, c.negociacao}};
    // A click toggles, so a box already in the wanted state is left alone.
    for (const auto &[caixa, marcada] : situacoes)
        if (caixa->isChecked() != marcada)
            QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(8, caixa->height() / 2));
    // Typing the second code takes the focus from the first field, so the first code's exit runs
    // before the second is entered.
    digita(rel->medCdProdutoIni, c.prodIni);
    digita(rel->medCdProdutoFin, c.prodFin);
    rel->cbbReportNames->setFocus(Qt::TabFocusReason); // the exits check the codes
    rel->cbbReportNames->setCurrentIndex(c.posicao);

    // One page of the server's rows, whose page number the report receives.
    const sup::DataPacket linhas = testes::pacote(rel->cdsDadosRel->fieldDefs(), {"NRPAGINA", "CDPRODUTO"},
                                                  {{Variant(qint64(1)), Variant(QStringLiteral("P1"))}});
    if (c.posicao != 0)
        transporte->expect(QStringLiteral("GetColeta"), Variant(linhas));
    // Counted just before the click, so that earlier calls do not matter.
    const int antes = chamadas(QStringLiteral("GetColeta"));
    QTest::mouseClick(rel->sbtVisualizar, Qt::LeftButton);
    ASSERT_EQ(engine->execucoes, 1);

    const QString todos = QStringLiteral("T");
    const auto ouTodos = [&](const char *v) { return v ? QString::fromLatin1(v) : todos; };
    if (c.posicao == 0) {
        EXPECT_EQ(chamadas(QStringLiteral("GetColeta")), antes);
        EXPECT_EQ(engine->linhas, 0) << "report 0 reads its own queries";
    } else {
        ASSERT_EQ(chamadas(QStringLiteral("GetColeta")), antes + 1);
        const auto &chamada = ultima(QStringLiteral("GetColeta"));
        const QList<Variant> esperados{QStringLiteral("0001"),
                                       ouTodos(c.comp),
                                       ouTodos(c.regiao),
                                       ouTodos(c.forn),
                                       sup::DateTime::fromDate(2026, 11, 2),
                                       sup::DateTime::fromDate(2026, 11, 8),
                                       QString::fromLatin1(c.todosProdutos),
                                       QString::fromLatin1(c.prodInicial),
                                       QString::fromLatin1(c.prodFinal),
                                       QString::fromLatin1(c.situacoes),
                                       qint64(c.posicao)};
        // Stops here on a size mismatch, which keeps at(i) in range below.
        ASSERT_EQ(chamada.args.size(), esperados.size());
        for (int i = 0; i < esperados.size(); ++i)
            EXPECT_EQ(chamada.args.at(i).toString(), esperados.at(i).toString()) << "argument " << i + 1;
        // The loop compares text only, so the types of a date and of the report number are checked
        // separately.
        EXPECT_EQ(chamada.args.at(4).type(), Variant::Type::DateTime);
        EXPECT_EQ(chamada.args.at(10).type(), Variant::Type::Integer);
        // Arguments 2, 3, 4, 7, 9 and 10 must go by reference.
        const QList<bool> porReferencia{false, true,  true, true, false, false,
                                        true,  false, true, true, false};
        EXPECT_EQ(chamada.byRef, porReferencia);
        EXPECT_EQ(engine->linhas, 1);
    }

    const QString fin = QString::fromLatin1(c.prodFinal);
    // P_TEXTPRODFIN carries the end code as typed, 20002, while P_CDPRODFIN carries the padded
    // one.
    const QStringList esperados{
        QStringLiteral("P_CDFILIAL=[0001]"),
        QStringLiteral("L_CDOPERADOR=[%1]").arg(ouTodos(c.comp)),
        QStringLiteral("L_CDREGIAO=[%1]").arg(ouTodos(c.regiao)),
        QStringLiteral("L_CDFORNECED=[%1]").arg(ouTodos(c.forn)),
        QStringLiteral("P_DTINI=2026-11-02"),
        QStringLiteral("P_DTFIN=2026-11-08"),
        QStringLiteral("P_CDPRODINI=[%1]").arg(QString::fromLatin1(c.prodInicial)),
        QStringLiteral("P_CDPRODFIN=[%1]").arg(fin),
        QStringLiteral("P_TEXTPRODFIN=[%1]").arg(QString::fromLatin1(*c.prodFinal ? c.prodFin : "")),
        QStringLiteral("P_TPROD=[%1]").arg(QString::fromLatin1(c.pTprod)),
        QStringLiteral("P_TCDPRODUTO=[%1]").arg(QString::fromLatin1(c.pTcdproduto)),
        QStringLiteral("L_SITUACAO=[%1]").arg(QString::fromLatin1(c.situacoes)),
    };
    EXPECT_EQ(engine->parametros.join(QLatin1Char('\n')), esperados.join(QLatin1Char('\n')));
}

INSTANTIATE_TEST_SUITE_P(Filtros, ArgumentosRelCtrl, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso> &i) {
                             // Test names accept only letters, digits and underscores, and nome
                             // has spaces and accents, so the index is used: caso0, caso1 and so
                             // on.
                             return "caso" + std::to_string(i.index);
                         });

} // namespace
