// The main screen as the client opens it in a 1280 x 800 host window, in the client's UI face,
// with the demo data behind the real server methods: it takes the host's area, and both grids
// show every column whole; in a narrower host the names give back and show whole on hover.
#include "control/Cli_sup03600.h"
#include "framework/adoibquery.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"
#include "framework/uifont.h"
#include "framework/usersettings.h"
#include "package/sup036.h"
#include "rdm/inprocesstransport.h"
#include "support/lojademo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using Cli_sup03600::TfrmCtrlPedColeta;

namespace {

struct CasoTamanho
{
    const char *nome;
    const char *mercadum; // the branch works with the marketplace: its column shows
    int larguraHost;
    // The names (Central, Região, Fornecedor) are whole; else they share what the other
    // columns leave, each at least as wide as its title.
    bool nomesInteiros;
};

void PrintTo(const CasoTamanho &c, std::ostream *os)
{
    *os << c.nome;
}

class TamanhoDaTela : public testing::TestWithParam<CasoTamanho>
{
protected:
    void SetUp() override
    {
        fonteAnterior = QApplication::font();
        // As the client starts: its UI face (fonts-liberation) before the first window.
        ASSERT_TRUE(sup::applyUiFont()) << "the face " << sup::uiFontFamily().toStdString() << " is missing";
        SupModuleInitialize();
        ASSERT_TRUE(dir.isValid());
        store = testes::lojaDemo(dir, hoje);
        sql(QStringLiteral("UPDATE PARAMGERAL SET IDUTINTMERCADUM = '%1'")
                .arg(QString::fromLatin1(GetParam().mercadum)));
        servidor = std::make_unique<sup::rdm::InProcessServer>(*store);
        sup::dtmDBGeral()->setDatabase(&store->database());
        sup::setUserSettingsFile(dir.filePath(QStringLiteral("usuario.ini")));
        sessaoAnterior = sup::session();
        sup::KavrelSession k = sessaoAnterior;
        k.operador = QStringLiteral("DEMO");
        k.filiProc = QStringLiteral("0001");
        k.productPicture = QStringLiteral("99.999.9999;1;_");
        sup::setSession(k);
        auto t = servidor->transport();
        TfrmCtrlPedColeta::setPreparaConexao([t](sup::TNetConnection &net) {
            net.setTransport(t);
            net.login(QStringLiteral("DEMO"), testes::kSenhaDemo);
        });
        host = new QMainWindow;
        area = new QMdiArea;
        host->setCentralWidget(area);
        host->resize(GetParam().larguraHost, 800);
        host->show();
        QApplication::setActiveWindow(host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    }
    void TearDown() override
    {
        delete host;
        sup::flushDeferredDeletes();
        TfrmCtrlPedColeta::setPreparaConexao(nullptr);
        sup::dtmDBGeral()->setDatabase(nullptr);
        sup::setUserSettingsFile(QString());
        sup::setSession(sessaoAnterior);
        servidor.reset();
        store.reset();
        SupModuleFinalize();
        QApplication::setFont(fonteAnterior);
    }
    void sql(const QString &texto)
    {
        QSqlQuery q(store->connection());
        ASSERT_TRUE(q.exec(texto)) << texto.toStdString();
    }

    // The demo's reference week and every product, typed in the panel; a click on the list
    // leaves the panel and loads it.
    TfrmCtrlPedColeta *abreECarrega()
    {
        Cli_sup03600::CriaCtrlPedColeta();
        TfrmCtrlPedColeta *t = Cli_sup03600::frmCtrlPedColeta;
        if (!t)
            return nullptr;
        QApplication::processEvents();
        const QDate segunda = hoje.addDays(1 - hoje.dayOfWeek());
        t->depDataIni->SetDate(sup::DateTime::fromQDate(segunda));
        t->depDataFin->SetDate(sup::DateTime::fromQDate(segunda.addDays(6)));
        QSqlQuery q(store->connection());
        q.exec(QStringLiteral("SELECT MIN(CDARVPROD), MAX(CDARVPROD) FROM PRODUTO"));
        q.next();
        const auto digita = [](sup::MaskEdit *m, QString codigo) {
            QTest::mouseClick(m, Qt::LeftButton);
            QTest::keyClick(m, Qt::Key_Home);
            QTest::keyClicks(m, codigo.remove(QLatin1Char('.')));
        };
        digita(t->medCdProdIni, q.value(0).toString());
        digita(t->medCdProdFin, q.value(1).toString());
        QTest::mouseClick(t->dbgPadrao->viewport(), Qt::LeftButton, {}, QPoint(8, 10));
        QApplication::processEvents();
        return t;
    }

    const QDate hoje{2026, 12, 1};
    QFont fonteAnterior;
    QTemporaryDir dir;
    std::unique_ptr<sup::store::Store> store;
    std::unique_ptr<sup::rdm::InProcessServer> servidor;
    sup::KavrelSession sessaoAnterior;
    sup::PromptScript script; // no box may show
    QMainWindow *host = nullptr;
    QMdiArea *area = nullptr;
};

// Every visible column of a grid lies inside it, with its title and its widest text whole (by
// the grid's own measure of its cells, the one a double click on a title border fits to).
void colunasLegiveis(sup::DBGrid *g, const QStringList &nomesQueCedem = {})
{
    QHeaderView *h = g->horizontalHeader();
    const QAbstractItemView *v = g;
    int total = 0;
    bool cortado = false;
    for (int i = 0; i < g->columns().size(); ++i) {
        if (g->isColumnHidden(i))
            continue;
        const QString campo = g->columns().at(i).fieldName;
        EXPECT_GE(h->sectionSize(i), h->sectionSizeHint(i)) << campo.toStdString() << ": title cut";
        if (!nomesQueCedem.contains(campo)) {
            EXPECT_GE(h->sectionSize(i), v->sizeHintForColumn(i)) << campo.toStdString() << ": text cut";
        } else {
            cortado = cortado || h->sectionSize(i) < v->sizeHintForColumn(i);
        }
        total += h->sectionSize(i);
    }
    EXPECT_LE(total, g->viewport()->width()) << g->objectName().toStdString();
    // Names cut only where the grid has no pixel left for them.
    if (cortado) {
        EXPECT_EQ(total, g->viewport()->width()) << g->objectName().toStdString();
    }
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << g->objectName().toStdString();
}

TEST_P(TamanhoDaTela, AbreNaAreaDoHostComTodasAsColunasLegiveis)
{
    TfrmCtrlPedColeta *t = abreECarrega();
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->cdsPedColeta->recordCount(), 0);
    ASSERT_GT(t->cdsItemPedCol->recordCount(), 0);
    EXPECT_EQ(t->dbgPadrao->isColumnHidden(t->dbgPadrao->columnOf(QStringLiteral("IDSITUENVPEDMCD"))),
              QLatin1String(GetParam().mercadum) != QLatin1String("S"));
    // Inside the host's area and as high as it, in the normal window state; as wide as the area
    // when the names have to give back.
    QMdiSubWindow *j = t->mdiSubWindow();
    EXPECT_FALSE(j->isMaximized());
    EXPECT_TRUE(area->viewport()->rect().contains(j->frameGeometry())) << j->frameGeometry().width();
    EXPECT_EQ(j->frameGeometry().height(), area->viewport()->height());
    if (!GetParam().nomesInteiros) {
        EXPECT_EQ(j->frameGeometry().width(), area->viewport()->width());
    }
    colunasLegiveis(t->dbgPadrao, GetParam().nomesInteiros
                                      ? QStringList()
                                      : QStringList{QStringLiteral("NMFILIAL"), QStringLiteral("NMREGIAO"),
                                                    QStringLiteral("NMFANTFORN")});
    colunasLegiveis(t->dbgItemPedCol);
    EXPECT_TRUE(script.done());
}

// Where the names have to give back, hovering over a cut name shows it whole.
TEST_P(TamanhoDaTela, NomeCortadoApareceInteiroAoPassarOMouse)
{
    TfrmCtrlPedColeta *t = abreECarrega();
    ASSERT_NE(t, nullptr);
    sup::DBGrid *g = t->dbgPadrao;
    ASSERT_GT(t->cdsPedColeta->recordCount(), 0);
    int cortados = 0;
    for (const char *campo : {"NMFILIAL", "NMREGIAO", "NMFANTFORN"}) {
        const int c = g->columnOf(QString::fromLatin1(campo));
        ASSERT_GE(c, 0);
        // The row whose name is the widest: the one the column cuts first.
        const QAbstractItemView *v = g;
        const QModelIndex celula = [&] {
            QModelIndex maior = g->model()->index(0, c);
            for (int r = 1; r < g->model()->rowCount(); ++r) {
                const QModelIndex i = g->model()->index(r, c);
                if (v->sizeHintForIndex(i).width() > v->sizeHintForIndex(maior).width())
                    maior = i;
            }
            return maior;
        }();
        g->scrollTo(celula);
        const bool cortado = g->columnWidth(c) < v->sizeHintForIndex(celula).width();
        cortados += cortado;
        const QPoint em = g->visualRect(celula).center();
        QHelpEvent passa(QEvent::ToolTip, em, g->viewport()->mapToGlobal(em));
        QApplication::sendEvent(g->viewport(), &passa);
        EXPECT_EQ(passa.isAccepted(), cortado) << campo;
        if (cortado) {
            EXPECT_TRUE(QToolTip::isVisible()) << campo;
            EXPECT_EQ(QToolTip::text(), celula.data().toString()) << campo;
        }
        QToolTip::hideText();
    }
    // At 1280 pixels every name is whole; in a narrower host the names give back.
    EXPECT_EQ(cortados > 0, !GetParam().nomesInteiros) << cortados;
    EXPECT_TRUE(script.done());
}

INSTANTIATE_TEST_SUITE_P(Parametros, TamanhoDaTela,
                         testing::Values(CasoTamanho{"semMercadum", "N", 1280, true},
                                         CasoTamanho{"comMercadum", "S", 1280, true},
                                         CasoTamanho{"comMercadumEstreito", "S", 1024, false}),
                         [](const testing::TestParamInfo<CasoTamanho> &i) {
                             return std::string(i.param.nome);
                         });

} // namespace
