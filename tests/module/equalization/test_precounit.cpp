// The equalization's price change as a buyer makes it: the hand-made analysis on the screen, a
// double click or a digit typed on a cell, the unit-price dialog typed into key by key, the
// justification written and confirmed (or cancelled), and what the grid, the datasets, the
// quotation list and the toolbar show afterwards.
#include "core/format.h"
#include "equalization/Cli_sup03601.h"
#include "equalization/Cli_sup03602.h"
#include "equalization/Cli_sup03604.h"
#include "framework/numberedit.h"
#include "support/analise.h"
#include "support/telafixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using Cli_sup03601::TfrmEqualizacaoForn;
using namespace analise;

namespace {

const QString kPreco = Cli_sup03601::kTipoPreco;
const QString kVariacao = Cli_sup03601::kTipoVariacao;

struct Dados
{
    int alteracoes;
    QStringList cotacao;
    QList<sup::VariantList> linhas;
};

class PrecoUnit : public tela::Tela
{
protected:
    void SetUp() override
    {
        tela::Tela::SetUp();
        abre();
        // The analysis the opening read: the screen takes it from the main screen's copy.
        tela->cdsAuxiliarPed->setData(analise::pacote());
    }
    void TearDown() override
    {
        Cli_sup03601::LiberaEqualizacaoForn();
        tela::Tela::TearDown();
    }

    // Shows the screen and runs olha on it once it is loaded; closes it after.
    void naTela(const std::function<void(TfrmEqualizacaoForn *)> &olha)
    {
        bool viu = false;
        script.modal(QStringLiteral("frmEqualizacaoForn"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmEqualizacaoForn *>(w);
            ASSERT_NE(f, nullptr);
            QTRY_VERIFY(!f->primeiraAtivacao);
            QTRY_VERIFY(f->desAnalise->active());
            eq = f;
            olha(f);
            viu = true;
            // Changes left pending are dropped at the close, as the buyer answers.
            if (f->cdsAltAnalise->changeCount() > 0)
                script.yes(QStringLiteral("Existem alterações não confirmadas. Deseja descartá-las?"));
            f->closeScreen();
        });
        Cli_sup03601::CriaEqualizacaoForn();
        EXPECT_TRUE(viu);
        EXPECT_TRUE(script.done());
    }

    int coluna(const QString &regiao, const QString &fornecedor, const QString &tipo = kPreco) const
    {
        for (int c = 0; c < eq->desAnalise->columnCount(); ++c)
            if (eq->desAnalise->columnValue(0, c) == regiao &&
                eq->desAnalise->columnValue(1, c) == fornecedor && eq->desAnalise->columnValue(2, c) == tipo)
                return c;
        ADD_FAILURE() << "no column " << regiao.toStdString() << " " << fornecedor.toStdString();
        return -1;
    }
    int linha(const QString &produto) const
    {
        for (int r = 0; r < eq->desAnalise->rowCount(); ++r)
            if (eq->desAnalise->rowValue(0, r) == produto)
                return r;
        ADD_FAILURE() << "no row " << produto.toStdString();
        return -1;
    }
    QPoint centro(int c, int r) const
    {
        eq->degAnalise->GotoCell(c, r);
        return eq->degAnalise->cellRect(c, r).center();
    }
    void duploClique(int c, int r)
    {
        QTest::mouseDClick(eq->degAnalise->viewport(), Qt::LeftButton, {}, centro(c, r));
    }
    void digitaNaCelula(int c, int r, char tecla)
    {
        QTest::mouseClick(eq->degAnalise->viewport(), Qt::LeftButton, {}, centro(c, r));
        QTest::keyClick(eq->degAnalise, tecla);
    }
    sup::DecisionDrawCell celula(int c, int r) const { return eq->degAnalise->drawnCell(c, r); }

    // The unit-price dialog, typed into as fill says.
    void noDialogo(const std::function<void(TfrmPrecoUnit *)> &fill)
    {
        script.modal(QStringLiteral("frmPrecoUnit"), [fill](QWidget *w) {
            auto *d = qobject_cast<TfrmPrecoUnit *>(w);
            ASSERT_NE(d, nullptr);
            QTRY_VERIFY(d->nedPrecoUnit->hasFocus());
            fill(d);
        });
    }
    // The justification: typed, then confirmed with Ctrl+Enter.
    void justifica(const QString &texto)
    {
        script.modal(QStringLiteral("frmObservJust"), [texto](QWidget *w) {
            auto *j = qobject_cast<TfrmObservJust *>(w);
            ASSERT_NE(j, nullptr);
            QTRY_VERIFY(j->memObserv->hasFocus());
            QTest::keyClicks(j->memObserv, texto);
            QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
        });
    }
    // The price typed over the edit's text, then confirm clicked.
    static void digitaEConfirma(TfrmPrecoUnit *d, const QString &preco)
    {
        d->nedPrecoUnit->selectAll();
        QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
        QTest::keyClicks(d->nedPrecoUnit, preco);
        QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
    }
    // Changes the cell's price as a person does: double click, price, justification.
    void alteraPreco(int c, int r, const QString &preco, const QString &justificativa)
    {
        noDialogo([preco](TfrmPrecoUnit *d) { digitaEConfirma(d, preco); });
        justifica(justificativa);
        duploClique(c, r);
    }

    Dados dados() const
    {
        Dados d{eq->cdsAltAnalise->changeCount() + eq->cdsStringList->changeCount(), eq->stlCotacao, {}};
        for (sup::ClientDataSet *ds : {eq->cdsAltAnalise, eq->cdsStringList})
            for (int i = 0; i < ds->recordCount(); ++i) {
                sup::VariantList v;
                for (int f = 0; f < int(ds->fieldDefs().size()); ++f)
                    v << ds->valueAt(i, f);
                d.linhas << v;
            }
        return d;
    }
    // A field of a cell's cdsStringList record.
    sup::Variant valor(const QString &regiao, const QString &fornecedor, const QString &produto,
                       const char *nome, const QString &tipo = kPreco) const
    {
        const int r = eq->cdsStringList->findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                                 sup::VariantList{regiao, fornecedor, produto, tipo});
        EXPECT_GE(r, 0);
        return r < 0 ? sup::Variant()
                     : eq->cdsStringList->valueAt(
                           r, eq->cdsStringList->fieldByName(QString::fromLatin1(nome)).index());
    }
    QString campo(const QString &regiao, const QString &fornecedor, const QString &produto,
                  const char *nome) const
    {
        return valor(regiao, fornecedor, produto, nome).toString().trimmed();
    }
    double preco(const QString &regiao, const QString &fornecedor, const QString &produto,
                 const QString &tipo = kPreco) const
    {
        return valor(regiao, fornecedor, produto, "PRECOUNIT", tipo).toDouble();
    }

    TfrmEqualizacaoForn *eq = nullptr;
};

// How the dialog comes up: the cell's price all selected, or the typed key as the price's first
// character with the cursor after it.
TEST_F(PrecoUnit, ODialogoAbreComOPrecoDaCelulaOuComATeclaDigitada)
{
    const struct
    {
        char tecla; // 0: double click
        const char *texto;
        bool selecionado;
        int cursor;
    } casos[] = {
        {0, "11,00000", true, 8},
        {'7', "7", false, 1},
        {'0', "0", false, 1},
        {',', ",", false, 1},
        // A key typed before does not stay for the next double click.
        {0, "11,00000", true, 8},
    };
    naTela([&](TfrmEqualizacaoForn *f) {
        const int c = coluna(R1, F1), r = linha(PA);
        // The screen opens on that cell, its detail panel filled (economic price 90 % of 11).
        ASSERT_EQ(f->degAnalise->col(), c);
        ASSERT_EQ(f->degAnalise->row(), r);
        EXPECT_DOUBLE_EQ(f->nedPrecoEcon->GetNumber(), 9.9);
        EXPECT_EQ(f->edtUN->text(), QStringLiteral("KG"));
        for (const auto &k : casos) {
            SCOPED_TRACE(k.tecla ? std::string(1, k.tecla) : std::string("duplo clique"));
            noDialogo([&](TfrmPrecoUnit *d) {
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Alteração no Preço Unitário"));
                EXPECT_EQ(d->screenCode(), QStringLiteral("SUP03602"));
                EXPECT_EQ(d->precoInicial, 11.0);
                EXPECT_EQ(d->nedPrecoUnit->text(), QString::fromLatin1(k.texto));
                EXPECT_EQ(d->nedPrecoUnit->hasSelectedText(), k.selecionado);
                EXPECT_EQ(d->nedPrecoUnit->cursorPosition(), k.cursor);
                QTest::keyClick(d, Qt::Key_Escape);
            });
            if (k.tecla)
                digitaNaCelula(c, r, k.tecla);
            else
                duploClique(c, r);
            // Cancelled: nothing changed, the cursor where it was, the dialog kept for the next.
            EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
            EXPECT_EQ(f->degAnalise->row(), r);
            ASSERT_NE(Cli_sup03602::frmPrecoUnit, nullptr);
            EXPECT_TRUE(Cli_sup03602::frmPrecoUnit->isHidden());
        }
        // A letter typed on the grid opens nothing (any dialog would fail the test).
        QTest::keyClick(f->degAnalise, 'a');
        EXPECT_TRUE(script.done());
    });
}

// The dialog over any window, as its opener uses it: loaded with a price or a typed key, it answers
// the price and the reason confirmed, or nothing when either is cancelled.
TEST_F(PrecoUnit, ODialogoRespondeOPrecoEAJustificativaComoValor)
{
    enum Fim { Confirma, CancelaPreco, CancelaJustificativa };
    const struct
    {
        const char *nome;
        char tecla; // 0: opened with the price
        const char *mostra, *digita;
        Fim fim;
        std::optional<Cli_sup03601::PrecoConfirmado> esperado;
    } casos[] = {
        {"preço mantido", 0, "3,25000", "", Confirma, Cli_sup03601::PrecoConfirmado{3.25, "Mantido"}},
        {"tecla digitada", '4', "4", ",5", Confirma, Cli_sup03601::PrecoConfirmado{4.5, "Negociado"}},
        {"preço cancelado", 0, "3,25000", "9", CancelaPreco, std::nullopt},
        {"justificativa cancelada", '7', "7", "", CancelaJustificativa, std::nullopt},
    };
    QWidget janela;
    janela.show();
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        noDialogo([&](TfrmPrecoUnit *d) {
            EXPECT_EQ(d->nedPrecoUnit->text(), QString::fromLatin1(k.mostra));
            if (d->nedPrecoUnit->hasSelectedText() && *k.digita)
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
            QTest::keyClicks(d->nedPrecoUnit, QString::fromLatin1(k.digita));
            if (k.fim == CancelaPreco)
                QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
            else
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Return);
        });
        if (k.fim == CancelaJustificativa)
            script.modal(QStringLiteral("frmObservJust"), [](QWidget *w) {
                auto *j = qobject_cast<TfrmObservJust *>(w);
                ASSERT_NE(j, nullptr);
                QTest::mouseClick(j->sbtCancel, Qt::LeftButton);
            });
        else if (k.fim == Confirma)
            justifica(k.esperado->justificativa);
        const std::optional<Cli_sup03601::PrecoConfirmado> r =
            Cli_sup03602::CriaPrecoUnit(janela, 3.25, k.tecla ? QChar(QLatin1Char(k.tecla)) : QChar());
        EXPECT_TRUE(script.done());
        ASSERT_EQ(r.has_value(), k.esperado.has_value());
        if (r) {
            EXPECT_EQ(r->preco, k.esperado->preco);
            EXPECT_EQ(r->justificativa, k.esperado->justificativa);
        }
        ASSERT_NE(Cli_sup03602::frmPrecoUnit, nullptr);
        EXPECT_EQ(Cli_sup03602::frmPrecoUnit->parentWidget(), &janela);
        EXPECT_TRUE(Cli_sup03602::frmPrecoUnit->isHidden());
    }
    Cli_sup03602::LiberaPrecoUnit();
    EXPECT_EQ(Cli_sup03602::frmPrecoUnit, nullptr);
}

// What the price edit lets through, typed key by key into an empty edit.
TEST_F(PrecoUnit, OEditDoPrecoMapeiaODecimalRecusaOMenosELimitaOsDigitos)
{
    const struct
    {
        const char *nome;
        std::function<void(QWidget *)> digita;
        const char *texto;
    } casos[] = {
        {"ponto vira vírgula", [](QWidget *e) { QTest::keyClicks(e, "12.5"); }, "12,5"},
        {"decimal do teclado numérico",
         [](QWidget *e) {
             QTest::keyClick(e, '3');
             QTest::keyClick(e, Qt::Key_Period, Qt::KeypadModifier);
             QTest::keyClick(e, '2');
         },
         "3,2"},
        {"separador do teclado numérico",
         [](QWidget *e) {
             QTest::keyClick(e, '4');
             QTest::keyClick(e, Qt::Key_Comma, Qt::KeypadModifier);
             QTest::keyClick(e, '1');
         },
         "4,1"},
        {"menos recusado", [](QWidget *e) { QTest::keyClicks(e, "-5-"); }, "5"},
        {"dez dígitos inteiros", [](QWidget *e) { QTest::keyClicks(e, "123456789012"); }, "1234567890"},
        {"cinco decimais", [](QWidget *e) { QTest::keyClicks(e, "1,1234567"); }, "1,12345"},
        {"uma só vírgula", [](QWidget *e) { QTest::keyClicks(e, "1,2.3"); }, "1,23"},
    };
    naTela([&](TfrmEqualizacaoForn *) {
        noDialogo([&](TfrmPrecoUnit *d) {
            for (const auto &k : casos) {
                d->nedPrecoUnit->selectAll();
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Backspace);
                ASSERT_TRUE(d->nedPrecoUnit->text().isEmpty());
                k.digita(d->nedPrecoUnit);
                EXPECT_EQ(d->nedPrecoUnit->text(), QString::fromUtf8(k.texto)) << k.nome;
            }
            QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
        });
        duploClique(coluna(R1, F2), linha(PU));
        // Cancel puts the starting price back for the next opening.
        EXPECT_EQ(Cli_sup03602::frmPrecoUnit->nedPrecoUnit->GetNumber(), 8.0);
    });
}

TEST_F(PrecoUnit, PrecoVazioAvisaEDeixaOFocoNoEdit)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        noDialogo([&](TfrmPrecoUnit *d) {
            script.expectError(QStringLiteral("Preço unitário deve ser informado."));
            d->nedPrecoUnit->selectAll();
            QTest::keyClick(d->nedPrecoUnit, Qt::Key_Delete);
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->nedPrecoUnit->hasFocus());
            QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
        });
        duploClique(coluna(R1, F1), linha(PF));
        EXPECT_EQ(f->cdsAltAnalise->changeCount(), 0);
    });
}

TEST_F(PrecoUnit, JustificativaVaziaAvisaEFicaAberta)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        noDialogo([](TfrmPrecoUnit *d) { digitaEConfirma(d, QStringLiteral("3")); });
        script.modal(QStringLiteral("frmObservJust"), [&](QWidget *w) {
            auto *j = qobject_cast<TfrmObservJust *>(w);
            ASSERT_NE(j, nullptr);
            EXPECT_EQ(j->windowTitle(), QStringLiteral("Justificativa"));
            EXPECT_EQ(j->screenCode(), QStringLiteral("SUP03604"));
            script.expectError(QStringLiteral("Justificativa deve ser informada."));
            QTest::keyClicks(j->memObserv, QStringLiteral("   "));
            QTest::keyClick(j->memObserv, Qt::Key_Return, Qt::ControlModifier);
            EXPECT_TRUE(j->isVisible());
            // At most 100 characters, whatever is typed.
            QTest::keyClicks(j->memObserv, QString(120, QLatin1Char('x')));
            EXPECT_EQ(j->memObserv->toPlainText().size(), TfrmObservJust::kTamanhoJustificativa);
            QTest::mouseClick(j->sbtConfirma, Qt::LeftButton);
        });
        duploClique(coluna(R1, F1), linha(PF));
        EXPECT_EQ(campo(R1, F1, PF, "DSJUSTITPEDCOL"), QString(97, QLatin1Char('x')));
        EXPECT_EQ(preco(R1, F1, PF), 3.0);
    });
}

// A confirmed change: the datasets, the red cell, the totals, the quotation list, the toolbar and
// the cursor one row down.
TEST_F(PrecoUnit, PrecoAlteradoFicaVermelhoOsTotaisSeguemEOCursorDesce)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        const int c = coluna(R1, F1), cv = coluna(R1, F1, kVariacao), r = linha(PA);
        const int escolhido = linha(Cli_sup03601::kEscolhido), total = linha(Cli_sup03601::kTotal);
        const double escolhidoAntes = sup::FormattedToFloat(celula(c, escolhido).text);
        const double totalAntes = sup::FormattedToFloat(celula(c, total).text);
        const QString outra = celula(coluna(R1, F2), r).text;
        EXPECT_EQ(celula(c, r).text, QStringLiteral("11,00000"));
        ASSERT_FALSE(f->sbtConfirmar->isEnabled());

        alteraPreco(c, r, QStringLiteral("8.5"), QStringLiteral("Negociado por telefone"));

        // The datasets: CONTA in the cube's source, the price, the mark and the reason in the list.
        EXPECT_GT(f->cdsAltAnalise->changeCount(), 0);
        EXPECT_GT(f->cdsStringList->changeCount(), 0);
        const int a = f->cdsAltAnalise->findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                                sup::VariantList{R1, F1, PA, kPreco});
        EXPECT_EQ(f->cdsAltAnalise->valueAt(a, f->cdsAltAnalise->fieldByName("CONTA").index()).toDouble(),
                  8.5);
        EXPECT_EQ(preco(R1, F1, PA), 8.5);
        EXPECT_EQ(valor(R1, F1, PA, "CONTA").toDouble(), 8.5);
        EXPECT_EQ(campo(R1, F1, PA, "IDITEMPEDCOLALT"), QStringLiteral("S"));
        EXPECT_EQ(campo(R1, F1, PA, "DSJUSTITPEDCOL"), QStringLiteral("Negociado por telefone"));
        // The variation record keeps what the server sent: only the price row is a change.
        EXPECT_EQ(preco(R1, F1, PA, kVariacao), 11.0);

        // The grid: red price, the variation against the previous price 10, the totals 2,5 x 100
        // lower, the other suppliers as they were.
        const sup::DecisionDrawCell pintada = celula(c, r);
        EXPECT_EQ(pintada.text, QStringLiteral("8,50000"));
        EXPECT_EQ(pintada.color, QColor(255, 0, 0));
        EXPECT_EQ(celula(cv, r).text, QStringLiteral("15,00"));
        EXPECT_EQ(celula(cv, r).color, QColor(0, 255, 0));
        EXPECT_DOUBLE_EQ(sup::FormattedToFloat(celula(c, escolhido).text), escolhidoAntes - 2.5 * 100);
        EXPECT_DOUBLE_EQ(sup::FormattedToFloat(celula(c, total).text), totalAntes - 2.5 * 100);
        EXPECT_EQ(celula(coluna(R1, F2), r).text, outra);

        // The cursor one row down in the same column; confirm and cancel on, print off.
        EXPECT_EQ(f->degAnalise->col(), c);
        EXPECT_EQ(f->degAnalise->row(), r + 1);
        EXPECT_TRUE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtCancelar->isEnabled());
        EXPECT_FALSE(f->sbtImprimir->isEnabled());

        // The quotation list: one line under the cell's key with the new price, the panel's
        // figures (economic prices 90 % and 80 % of the quoted 11, the region's quantity, the
        // unit and discount) and the tree code of the cell's old line; the variation line stays.
        const QString chave = R1 + F1 + PA;
        int sob = 0;
        for (const QString &l : f->stlCotacao)
            sob += l.startsWith(chave + Cli_sup03601::kSepPreco);
        EXPECT_EQ(sob, 1);
        const int i = Cli_sup03601::linhaDaChave(f->stlCotacao, chave);
        ASSERT_GE(i, 0);
        EXPECT_EQ(f->stlCotacao.at(i).toStdString(),
                  (chave + QStringLiteral("øø8,50000øø9,90000øø8,80000øø100,000¿¿KG««2,50 %««S££01.001.P1"))
                      .toStdString());
        EXPECT_GE(Cli_sup03601::linhaDaChave(f->stlCotacao, chave + kVariacao), 0);
        EXPECT_LT(Cli_sup03601::linhaDaChave(f->stlCotacao, chave + kPreco), 0);
        EXPECT_TRUE(std::is_sorted(
            f->stlCotacao.cbegin(), f->stlCotacao.cend(),
            [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; }));

        // The same dialog comes up for the next change, loaded for the new cell.
        TfrmPrecoUnit *primeiro = Cli_sup03602::frmPrecoUnit;
        ASSERT_NE(primeiro, nullptr);
        EXPECT_TRUE(primeiro->isHidden());
        // This time confirmed with Enter in the edit.
        noDialogo([](TfrmPrecoUnit *d) {
            d->nedPrecoUnit->selectAll();
            QTest::keyClicks(d->nedPrecoUnit, QStringLiteral("7,25"));
            QTest::keyClick(d->nedPrecoUnit, Qt::Key_Enter, Qt::KeypadModifier);
        });
        justifica(QStringLiteral("Segunda"));
        duploClique(c, linha(PU));
        EXPECT_EQ(Cli_sup03602::frmPrecoUnit, primeiro);
        EXPECT_EQ(celula(c, linha(PU)).color, QColor(255, 0, 0));
        EXPECT_DOUBLE_EQ(sup::FormattedToFloat(celula(c, escolhido).text),
                         escolhidoAntes - 2.5 * 100 - (9 - 7.25) * 20);
    });
}

// A key typed on a cell starts the new price. Cancelled at the price or at the justification,
// every place that keeps the price is as it was; confirmed, each takes it: the cube's row, the
// analysis row with its mark and reason, the painted cell and its column's total, and one line of
// the quotation list under the cell's key with the detail panel's figures. Typed again on the same
// cell, that line is replaced and the cell's variation line stays.
TEST_F(PrecoUnit, TeclaNaGradeAlteraCadaTabelaAoConfirmarENenhumaAoCancelar)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        const int c = coluna(R1, F3), r = linha(PU), escolhido = linha(Cli_sup03601::kEscolhido);
        const QString chave = R1 + F3 + PU;
        const auto linhasSob = [&] {
            QStringList l;
            for (const QString &x : f->stlCotacao)
                if (x.startsWith(chave + Cli_sup03601::kSepPreco))
                    l << x;
            return l;
        };
        const double escolhidoAntes = sup::FormattedToFloat(celula(c, escolhido).text);
        const Dados antes = dados();
        ASSERT_EQ(celula(c, r).text, QStringLiteral("7,00000"));

        for (const bool noPreco : {true, false}) {
            SCOPED_TRACE(noPreco ? "cancelado no preço" : "cancelado na justificativa");
            noDialogo([noPreco](TfrmPrecoUnit *d) {
                EXPECT_EQ(d->nedPrecoUnit->text(), QStringLiteral("6"));
                QTest::keyClicks(d->nedPrecoUnit, QStringLiteral(",5"));
                if (noPreco)
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    QTest::keyClick(d->nedPrecoUnit, Qt::Key_Return);
            });
            if (!noPreco)
                script.modal(QStringLiteral("frmObservJust"), [](QWidget *w) {
                    auto *j = qobject_cast<TfrmObservJust *>(w);
                    ASSERT_NE(j, nullptr);
                    QTest::keyClicks(j->memObserv, QStringLiteral("desisti"));
                    QTest::keyClick(j, Qt::Key_Escape);
                });
            digitaNaCelula(c, r, '6');
            EXPECT_TRUE(script.done());
            const Dados depois = dados();
            EXPECT_EQ(depois.alteracoes, 0);
            EXPECT_EQ(depois.linhas, antes.linhas);
            EXPECT_EQ(depois.cotacao, antes.cotacao);
            EXPECT_EQ(f->tabelas.precoUnitario(R1, F3, PU), 7.0);
            EXPECT_EQ(celula(c, r).text, QStringLiteral("7,00000"));
            EXPECT_EQ(celula(c, r).color, QColor(255, 255, 0));
            EXPECT_DOUBLE_EQ(sup::FormattedToFloat(celula(c, escolhido).text), escolhidoAntes);
            EXPECT_EQ(f->degAnalise->row(), r);
            EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        }

        const struct
        {
            char tecla;
            const char *resto, *justificativa;
            double preco;
            const char *texto;
        } vezes[] = {{'6', ",5", "Negociado", 6.5, "6,50000"}, {'5', "", "Renegociado", 5, "5,00000"}};
        for (const auto &v : vezes) {
            SCOPED_TRACE(v.texto);
            noDialogo([&](TfrmPrecoUnit *d) {
                EXPECT_EQ(d->nedPrecoUnit->text(), QString(QLatin1Char(v.tecla)));
                QTest::keyClicks(d->nedPrecoUnit, QString::fromLatin1(v.resto));
                QTest::keyClick(d->nedPrecoUnit, Qt::Key_Return);
            });
            justifica(QString::fromLatin1(v.justificativa));
            digitaNaCelula(c, r, v.tecla);
            EXPECT_TRUE(script.done());

            const int a = f->cdsAltAnalise->findRow(QStringLiteral("COCREGIAO;COCFORNECED;COCPRODUTO;TIPO"),
                                                    sup::VariantList{R1, F3, PU, kPreco});
            ASSERT_GE(a, 0);
            EXPECT_EQ(f->cdsAltAnalise->valueAt(a, f->cdsAltAnalise->fieldByName("CONTA").index()).toDouble(),
                      v.preco);
            EXPECT_EQ(f->cdsAltAnalise->changeCount(), 1);
            EXPECT_EQ(f->cdsStringList->changeCount(), 1);
            EXPECT_EQ(preco(R1, F3, PU), v.preco);
            EXPECT_EQ(valor(R1, F3, PU, "CONTA").toDouble(), v.preco);
            EXPECT_EQ(campo(R1, F3, PU, "IDITEMPEDCOLALT"), QStringLiteral("S"));
            EXPECT_EQ(campo(R1, F3, PU, "DSJUSTITPEDCOL"), QString::fromLatin1(v.justificativa));
            EXPECT_EQ(preco(R1, F3, PU, kVariacao), 7.0);

            EXPECT_EQ(f->tabelas.precoUnitario(R1, F3, PU), v.preco);
            EXPECT_EQ(celula(c, r).text, QString::fromLatin1(v.texto));
            EXPECT_EQ(celula(c, r).color, QColor(255, 0, 0));
            EXPECT_DOUBLE_EQ(sup::FormattedToFloat(celula(c, escolhido).text),
                             escolhidoAntes - (7 - v.preco) * 20);

            EXPECT_EQ(linhasSob(),
                      QStringList{chave + QStringLiteral("øø") + QString::fromLatin1(v.texto) +
                                  QStringLiteral("øø6,30000øø5,60000øø20,000¿¿KG««2,50 %««S££01.001.P3")});
            EXPECT_GE(Cli_sup03601::linhaDaChave(f->stlCotacao, chave + kVariacao), 0);
            EXPECT_TRUE(std::is_sorted(
                f->stlCotacao.cbegin(), f->stlCotacao.cend(),
                [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; }));
            EXPECT_EQ(f->degAnalise->row(), r + 1);
            EXPECT_TRUE(f->sbtConfirmar->isEnabled());
        }
    });
}

// A cancelled justification, however it is cancelled, leaves every dataset, the list, the grid
// and the toolbar as they were, and both dialogs closed.
TEST_F(PrecoUnit, JustificativaCanceladaNaoMudaNada)
{
    const struct
    {
        const char *nome;
        std::function<void(TfrmObservJust *)> cancela;
    } casos[] = {
        {"botão cancelar", [](TfrmObservJust *j) { QTest::mouseClick(j->sbtCancel, Qt::LeftButton); }},
        {"Esc", [](TfrmObservJust *j) { QTest::keyClick(j, Qt::Key_Escape); }},
        {"fechar a janela", [](TfrmObservJust *j) { j->close(); }},
    };
    naTela([&](TfrmEqualizacaoForn *f) {
        const int c = coluna(R1, F3), r = linha(PF);
        const Dados antes = dados();
        const QString texto = celula(c, r).text;
        const QColor cor = celula(c, r).color;
        for (const auto &k : casos) {
            SCOPED_TRACE(k.nome);
            noDialogo([](TfrmPrecoUnit *d) { digitaEConfirma(d, QStringLiteral("1,5")); });
            script.modal(QStringLiteral("frmObservJust"), [&](QWidget *w) {
                auto *j = qobject_cast<TfrmObservJust *>(w);
                ASSERT_NE(j, nullptr);
                QTest::keyClicks(j->memObserv, QStringLiteral("desisti"));
                k.cancela(j);
            });
            duploClique(c, r);
            EXPECT_TRUE(script.done());
            const Dados depois = dados();
            EXPECT_EQ(depois.alteracoes, 0);
            EXPECT_EQ(depois.cotacao, antes.cotacao);
            EXPECT_EQ(depois.linhas, antes.linhas);
            EXPECT_EQ(celula(c, r).text, texto);
            EXPECT_EQ(celula(c, r).color, cor);
            EXPECT_EQ(f->degAnalise->row(), r);
            EXPECT_FALSE(f->sbtConfirmar->isEnabled());
            EXPECT_TRUE(f->sbtImprimir->isEnabled());
            ASSERT_NE(Cli_sup03602::frmPrecoUnit, nullptr);
            EXPECT_FALSE(Cli_sup03602::frmPrecoUnit->isVisible());
            EXPECT_EQ(Cli_sup03602::frmPrecoUnit->nedPrecoUnit->GetNumber(), 5.0);
            EXPECT_EQ(Cli_sup03604::frmObservJust, nullptr);
        }
    });
}

// The same price confirmed is written (with its reason) but reported as no change: the toolbar
// and the cursor stay.
TEST_F(PrecoUnit, MesmoPrecoConfirmadoGravaSemRelatarAlteracao)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        const int c = coluna(R2, F2), r = linha(PF);
        noDialogo([](TfrmPrecoUnit *d) { QTest::mouseClick(d->sbtConfirma, Qt::LeftButton); });
        justifica(QStringLiteral("Mantido"));
        duploClique(c, r);
        // The dialog answered the price and reason; the screen found the price the same.
        const std::optional<Cli_sup03601::PrecoConfirmado> &dito = Cli_sup03602::frmPrecoUnit->resultado();
        ASSERT_TRUE(dito.has_value());
        EXPECT_EQ(dito->preco, 5.5);
        EXPECT_EQ(dito->justificativa, QStringLiteral("Mantido"));
        EXPECT_EQ(campo(R2, F2, PF, "IDITEMPEDCOLALT"), QStringLiteral("S"));
        EXPECT_EQ(campo(R2, F2, PF, "DSJUSTITPEDCOL"), QStringLiteral("Mantido"));
        EXPECT_EQ(preco(R2, F2, PF), 5.5);
        EXPECT_EQ(f->degAnalise->row(), r);
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_TRUE(f->sbtImprimir->isEnabled());
    });
}

// Cells with no supplier's price to change open nothing (any dialog would fail the test).
TEST_F(PrecoUnit, CelulaSemRegistroOuDeTotalNaoFazNada)
{
    naTela([&](TfrmEqualizacaoForn *f) {
        const Dados antes = dados();
        const struct
        {
            const char *nome;
            int c, r;
        } casos[] = {
            {"fornecedor sem o produto", coluna(R2, F3), linha(PU)},
            {"variação sem o produto", coluna(R2, F3, kVariacao), linha(PU)},
            {"escolhido do fornecedor", coluna(R1, F1), linha(Cli_sup03601::kEscolhido)},
            {"total", coluna(R1, F1), linha(Cli_sup03601::kTotal)},
        };
        for (const auto &k : casos) {
            duploClique(k.c, k.r);
            digitaNaCelula(k.c, k.r, '4');
            EXPECT_EQ(f->degAnalise->row(), k.r) << k.nome;
            EXPECT_EQ(dados().linhas, antes.linhas) << k.nome;
        }
        EXPECT_EQ(Cli_sup03602::frmPrecoUnit, nullptr);
    });
}

} // namespace
