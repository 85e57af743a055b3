// The host's search screen "SUP01717" over the small analysis grid, opened through LoadBPL as a
// module opens it and used with the keyboard: typing finds, Enter/F3 and Shift+F3 walk the
// matches, Escape closes; the grid's cursor follows.
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "framework/kavrel.h"
#include "framework/newdecisiongrid.h"
#include "framework/pesquisagrade.h"
#include "framework/promptscript.h"
#include "support/cubefixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace sup;
using namespace sup::testing;

namespace {

// Columns: 0 NORTE/ALFA/PREÇO, 1 NORTE/ALFA/VAR, 2 NORTE/BETA/PREÇO, 3 NORTE/BETA/VAR,
// 4 SUL/BETA/PREÇO, 5 SUL/GAMA/PREÇO, 6 SUL/GAMA/VAR. Rows: 0 ARROZ, 1 FEIJAO, 2 SAL.
struct Grade
{
    ClientDataSet ds;
    cube::DecisionCube cube;
    cube::DecisionSource source;
    QWidget window;
    TNewDecisionGrid *grid = new TNewDecisionGrid;

    Grade()
    {
        ds.setData(cubeFixture());
        defineAnalysisCube(ds, cube, source);
        cube.open();
        grid->setSource(&source);
        grid->setDimensionDisplayName("COCPRODUTO", "Produto/Marca/Qtde.");
        // Region labels show the name only, as the equalization paints them.
        grid->onDecisionDrawCell = [](DecisionDrawCell &c) {
            if (c.kind == DecisionCellKind::Label && c.row < 0 && c.text.contains(QStringLiteral("¤¤")))
                c.text = c.text.section(QStringLiteral("¤¤"), 1);
        };
        auto *l = new QVBoxLayout(&window);
        l->addWidget(grid);
        window.resize(1200, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }
    qint64 referencia() const { return qint64(reinterpret_cast<quintptr>(grid)); }
    QPair<int, int> cursor() const { return {grid->col(), grid->row()}; }
};

TfrmPesquisaGrade *tela(QWidget *w)
{
    auto *f = qobject_cast<TfrmPesquisaGrade *>(w);
    EXPECT_NE(f, nullptr);
    return f;
}

struct Passo
{
    enum Acao { Digita, Enter, F3, ShiftF3, Anterior, Proximo } acao;
    const char *texto; // Digita: the text typed after clearing the edit
    int col, row;      // the grid's cursor after the step
    const char *situacao;
};

struct Caso
{
    const char *nome;
    int dimensao; // the third parameter
    QList<Passo> passos;
};

// The cursor starts on column 3, row 1 (NORTE/BETA/VAR, FEIJAO); typing finds at every key.
const Caso kCasos[] = {
    {"fornecedor por parte do nome, nos duas regiões",
     -1,
     {{Passo::Digita, "bet", 2, 1, "Ocorrência 1 de 2."},
      {Passo::Enter, "", 4, 1, "Ocorrência 2 de 2."},
      {Passo::F3, "", 2, 1, "Ocorrência 1 de 2."},
      {Passo::ShiftF3, "", 4, 1, "Ocorrência 2 de 2."},
      {Passo::Proximo, "", 2, 1, "Ocorrência 1 de 2."},
      {Passo::Anterior, "", 4, 1, "Ocorrência 2 de 2."}}},
    {"região pelo código e pelo nome",
     -1,
     {{Passo::Digita, "002", 4, 1, "Ocorrência 1 de 1."},
      {Passo::Digita, "norte", 0, 1, "Ocorrência 1 de 1."}}},
    // Each key finds again: "s" finds the region SUL (column 4), "sal" then the product's row.
    {"produto pelo nome e pelo código, na coluna em que está",
     -1,
     {{Passo::Digita, "sal", 4, 2, "Ocorrência 1 de 1."},
      // "2" finds the type "2% VAR." first (column 1), "2¥¥" the product code of FEIJAO.
      {Passo::Digita, "2¥¥", 1, 1, "Ocorrência 1 de 1."}}},
    {"nada encontrado deixa o cursor",
     -1,
     {{Passo::Digita, "xyz", 3, 1, "Nenhuma ocorrência de \"xyz\"."},
      {Passo::Enter, "", 3, 1, "Nenhuma ocorrência de \"xyz\"."}}},
    // "a" in the supplier dimension only: ALFA, BETA (twice), GAMA; not the products or types.
    {"só na dimensão dada",
     1,
     {{Passo::Digita, "a", 0, 1, "Ocorrência 1 de 4."},
      {Passo::Enter, "", 2, 1, "Ocorrência 2 de 4."},
      {Passo::Enter, "", 4, 1, "Ocorrência 3 de 4."},
      {Passo::Enter, "", 5, 1, "Ocorrência 4 de 4."},
      {Passo::Enter, "", 0, 1, "Ocorrência 1 de 4."}}},
};

void executa(TfrmPesquisaGrade *f, const Passo &p)
{
    switch (p.acao) {
    case Passo::Digita:
        f->edtTexto->selectAll();
        QTest::keyClick(f->edtTexto, Qt::Key_Backspace);
        QTest::keyClicks(f->edtTexto, QString::fromUtf8(p.texto));
        break;
    case Passo::Enter:
        QTest::keyClick(f->edtTexto, Qt::Key_Return);
        break;
    case Passo::F3:
        QTest::keyClick(f->edtTexto, Qt::Key_F3);
        break;
    case Passo::ShiftF3:
        QTest::keyClick(f->edtTexto, Qt::Key_F3, Qt::ShiftModifier);
        break;
    case Passo::Anterior:
        QTest::mouseClick(f->sbtAnterior, Qt::LeftButton);
        break;
    case Passo::Proximo:
        QTest::mouseClick(f->sbtProximo, Qt::LeftButton);
        break;
    }
}

} // namespace

TEST(PesquisaGrade, AchaPorParteDoNomeOuDoCodigoEAndaPelasOcorrencias)
{
    for (const Caso &c : kCasos) {
        SCOPED_TRACE(c.nome);
        Grade g;
        ASSERT_TRUE(g.grid->GotoCell(3, 1));
        bool viu = false;
        PromptScript script;
        script.modal(QStringLiteral("frmPesquisaGrade"), [&](QWidget *w) {
            TfrmPesquisaGrade *f = tela(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
            EXPECT_EQ(f->screenCode(), QStringLiteral("SUP01717"));
            EXPECT_EQ(f->cbbDimensao->currentData().toInt(), c.dimensao);
            EXPECT_EQ(QApplication::focusWidget(), f->edtTexto);
            for (const Passo &p : c.passos) {
                SCOPED_TRACE(
                    QStringLiteral("%1 %2").arg(int(p.acao)).arg(QString::fromUtf8(p.texto)).toStdString());
                executa(f, p);
                EXPECT_EQ(g.cursor(), qMakePair(p.col, p.row));
                EXPECT_EQ(f->lblSituacao->text(), QString::fromUtf8(p.situacao));
            }
            QTest::keyClick(f->edtTexto, Qt::Key_Escape);
            EXPECT_FALSE(f->isVisible());
            viu = true;
        });
        EXPECT_TRUE(
            LoadBPL(QStringLiteral("SUP01717"), {QStringLiteral("P"), g.referencia(), c.dimensao, true}));
        EXPECT_TRUE(viu);
        EXPECT_TRUE(script.done());
        flushDeferredDeletes();
    }
}

TEST(PesquisaGrade, OfereceAsDimensoesDaGradePeloNomeQueElaMostra)
{
    Grade g;
    PromptScript script;
    QStringList nomes;
    script.modal(QStringLiteral("frmPesquisaGrade"), [&](QWidget *w) {
        TfrmPesquisaGrade *f = tela(w);
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < f->cbbDimensao->count(); ++i)
            nomes << f->cbbDimensao->itemText(i);
        // A dimension picked with the keyboard narrows the search: "a" in the products only.
        f->cbbDimensao->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f->cbbDimensao, Qt::Key_End);
        f->edtTexto->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f->edtTexto, QStringLiteral("a"));
        EXPECT_EQ(f->cbbDimensao->currentText(), QStringLiteral("Preço Anterior"));
        EXPECT_EQ(f->matches().size(), 3u); // the previous-price label "A" of each product row
        QTest::keyClick(f->edtTexto, Qt::Key_Escape);
    });
    EXPECT_TRUE(LoadBPL(QStringLiteral("SUP01717"), {QStringLiteral("P"), g.referencia(), -1, true}));
    EXPECT_EQ(nomes, (QStringList{"Todas", "Região", "Fornecedor", "Tipo", "Produto/Marca/Qtde.",
                                  "Preço Anterior"}));
    flushDeferredDeletes();
}

TEST(PesquisaGrade, SemModalFicaAbertaAoLadoDaTela)
{
    Grade g;
    ASSERT_TRUE(LoadBPL(QStringLiteral("SUP01717"), {QStringLiteral("P"), g.referencia(), -1, false}));
    TfrmPesquisaGrade *f = g.window.findChild<TfrmPesquisaGrade *>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    QTest::keyClicks(f->edtTexto, QStringLiteral("gama"));
    EXPECT_EQ(g.cursor(), qMakePair(5, 0));
    QTest::keyClick(f->edtTexto, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    flushDeferredDeletes();
    EXPECT_EQ(g.window.findChild<TfrmPesquisaGrade *>(), nullptr);
}

// Only a grid that exists is searched: any other number, or another mode, is refused.
TEST(PesquisaGrade, RecusaReferenciaQueNaoEGradeEModoDesconhecido)
{
    Grade g;
    QLabel outro;
    const struct
    {
        VariantList params;
        const char *erro;
    } casos[] = {
        {{QStringLiteral("P"), qint64(reinterpret_cast<quintptr>(&outro)), -1, true},
         "Tela SUP01717: a grade a pesquisar não foi encontrada."},
        {{QStringLiteral("P"), g.referencia() + 8, -1, true},
         "Tela SUP01717: a grade a pesquisar não foi encontrada."},
        {{QStringLiteral("P"), QStringLiteral("grade"), -1, true},
         "Tela SUP01717: a grade a pesquisar não foi encontrada."},
        {{QStringLiteral("X"), g.referencia(), -1, true}, "Tela SUP01717: modo de pesquisa não reconhecido."},
        {{}, "Tela SUP01717: modo de pesquisa não reconhecido."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.erro);
        PromptScript script;
        script.expectError(QString::fromUtf8(c.erro));
        EXPECT_TRUE(LoadBPL(QStringLiteral("SUP01717"), c.params));
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(g.cursor(), qMakePair(0, 0));
}
