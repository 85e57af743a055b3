// The target prices of the marked orders as a buyer uses them, against the scripted server: the
// opener on the main screen, prices typed into the grid, confirm and the two-step cancel, the
// negotiation toggle where it must do nothing and through an observation dialog closed without
// its marker, the main screen's list read again after a confirm and the close, and the automatic
// adjustment dialog's checks.
#include "support/telafixture.h"

#include "framework/maskedit.h"
#include "framework/numberedit.h"
#include "framework/progressanimation.h"
#include "operations/Cli_sup03612.h"
#include "support/exportacao.h"
#include "targetprice/Cli_sup03609.h"
#include "targetprice/Cli_sup03610.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <optional>

using namespace tela;

namespace {

// Row numbers used by the tests follow the order these are listed in: 0 is kA, 1 is kB, 2 is kC.
// The reload at close answers with the same three, even in the toggle cases that put another order
// in row 0.
const Pedido kA{"0001", "00000061", "F1", "001", "R1", "NA"};
const Pedido kB{"0001", "00000062", "F2", "002", "R1", "SA"};
const Pedido kC{"0001", "00000063", "F3", "003", "R1", "NA"};
// Both the Return in the grid and the confirm button must raise this same text, so the refused
// cases queue it once for each attempt.
const QString kErroPreco = QStringLiteral("Preço Objetivo deve ser maior que zero.");

// The point is in viewport coordinates, as visualRect gives them, so mouse events that use it have
// to go to the grid's viewport and not to the grid itself. Columns are found by field name, which
// keeps the tests independent of their position.
QPoint celula(sup::DBGrid *g, int linha, const QString &campo)
{
    return g->visualRect(g->model()->index(linha, g->columnOf(campo))).center();
}

// Target-price rows: CDARVPROD, NMPRODUTO, CDPRODUTO, CDMARCA, NMMARCA, VRPRECOOBJETIVO,
// IDITPEDPRIONEG.
DataPacket precos(const QList<VariantList> &linhas)
{
    DataPacket p;
    p.fields = {{QStringLiteral("CDARVPROD"), sup::FieldType::String, 20},
                {QStringLiteral("NMPRODUTO"), sup::FieldType::String, 50},
                {QStringLiteral("CDPRODUTO"), sup::FieldType::String, 10},
                {QStringLiteral("CDMARCA"), sup::FieldType::String, 5},
                {QStringLiteral("NMMARCA"), sup::FieldType::String, 20},
                {QStringLiteral("VRPRECOOBJETIVO"), sup::FieldType::Float, 0},
                {QStringLiteral("IDITPEDPRIONEG"), sup::FieldType::String, 1}};
    // Values are matched to the fields by position, so every row passed in must hold its seven
    // values in the order declared above.
    p.rows = linhas;
    return p;
}

// The server's answer to UpdItem and AutomaticoPrecoObj: the count of items written.
DataPacket itensGravados(int n)
{
    DataPacket p;
    p.fields = {{QStringLiteral("QTITENS"), sup::FieldType::Integer, 0}};
    p.rows = {{Variant(n)}};
    return p;
}

// Row 0 is P1 at 10.0 and row 1 is P2 at 20.0. The cancel checks compare against these prices to
// prove that an undo brought the original back, so changing them means changing those checks too.
DataPacket doisPrecos()
{
    return precos({{"01.001.0001", "Arroz", "P1", "M1", "Marca 1", 10.0, "N"},
                   {"01.001.0002", "Feijao", "P2", "M2", "Marca 2", 20.0, "N"}});
}

class PrecoObjetivo : public Tela
{
protected:
    // The list loaded; the orders of the rows given marked by a double click, the list ending on
    // the last row clicked.
    void listaMarcada(const QList<Pedido> &lista, const QList<int> &marcadas)
    {
        abre();
        periodo();
        carrega(resultado(pedidos(lista)));
        // An order's items come from the server the first time the list moves to it, then
        // from the item cache.
        QList<int> vistas{0};
        // Row 0 starts as already seen because loading the list has fetched its items. With {2, 0}
        // only row 2 needs a reply; with {1, 2} both rows do.
        for (int linha : marcadas) {
            if (!vistas.contains(linha))
                transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
            vistas << linha;
            // The marks follow the order of the clicks, so the list's current row afterwards is
            // the last entry and not necessarily the first marked one.
            QTest::mouseDClick(tela->dbgPadrao->viewport(), Qt::LeftButton, {},
                               celula(tela->dbgPadrao, linha, QStringLiteral("NMREGIAO")));
        }
    }

    // The button on the main screen, the two questions answered, the screen loaded with the
    // rows, the buyer's steps, then the close (which reloads the list and the items).
    void usaTela(const DataPacket &linhas, const std::function<void(TfrmPrecoObjetivo *)> &passos,
                 bool consideraMarca = true)
    {
        // The two answers are queued in the order the questions appear: first the warning about
        // items without a price, then the brand question.
        script.yes(QStringLiteral("Caso um ou mais itens estejam sem o preço objetivo"));
        script.answer(consideraMarca ? sup::ModalResult::Yes : sup::ModalResult::No,
                      QStringLiteral("Considerar marca dos produtos?"));
        transporte->expect(QStringLiteral("GetPrecoObjetivo"), linhas);
        // The callback runs while the screen is open, inside the click at the end of this method.
        // That is why the steps can capture a test's locals by reference and the test can read
        // them as soon as usaTela returns.
        script.modal(QStringLiteral("frmPrecoObjetivo"), [this, passos](QWidget *w) {
            auto *f = qobject_cast<TfrmPrecoObjetivo *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            // Being active is not enough: the steps wait until the form has cleared its
            // first-activation flag, so they don't act on a screen that is still setting itself
            // up.
            ASSERT_TRUE(QTest::qWaitFor([f] { return !f->boPrimeiraAtivacao; }));
            // A failed ASSERT inside the steps leaves only the steps, and so does a plain return.
            // The close below still runs, which lets the modal screen end and the test go on to
            // its final checks.
            passos(f);
            // The reload replies are queued after the steps, so they stand behind any replies the
            // steps queued for their own requests.
            recargaAoFechar();
            QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
        });
        QTest::mouseClick(tela->sbtPrecoObjetivo, Qt::LeftButton);
    }

    // The close runs the main screen's verify: the list and its first order's items from the
    // server; the opener's item load afterwards finds them in the item cache.
    void recargaAoFechar()
    {
        transporte->expect(QStringLiteral("GetPedColeta"), resultado(pedidos(listaRecarregada)));
        transporte->expect(QStringLiteral("GetItemPedCol"), umItem());
    }
    // What the server lists when the close reloads the main screen.
    QList<Pedido> listaRecarregada{kA, kB, kC};

    // Types a price into a row's price cell as a person does, and Return.
    static void digitaPreco(TfrmPrecoObjetivo *f, int linha, const QString &texto)
    {
        sup::DBGrid *g = f->dbgPadrao;
        // The click makes the cell current, so that F2 opens the editor on the price of this row.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          celula(g, linha, QStringLiteral("VRPRECOOBJETIVO")));
        QTest::keyClick(g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        // If no editor opened, focus would still be on the grid and the keys below would act on
        // the grid instead of on the price.
        ASSERT_NE(editor, g);
        // The old text is selected and deleted first; otherwise the new digits would be mixed with
        // the price already in the cell. With an empty text the cell stays blank, and Return then
        // clears the price.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        if (!texto.isEmpty())
            QTest::keyClicks(editor, texto);
        // The row may be posted only once events have been processed, so callers wait with
        // qWaitFor for a change or an error before they look at the dataset.
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

// --- The opener -------------------------------------------------------------------------------

TEST_F(PrecoObjetivo, SemPedidoMarcadoSoAvisaERecarregaOsItens)
{
    abre();
    periodo();
    carrega(resultado(pedidos({kA, kB})));
    script.expectMessage(sup::DialogType::Warning,
                         QStringLiteral("Nenhum pedido de coleta foi selecionado."));
    // The items are emptied on purpose: a count of 1 after the click can then only come from the
    // screen filling them again, not from rows left over from the first load.
    tela->cdsItemPedCol->emptyDataSet();
    QTest::mouseClick(tela->sbtPrecoObjetivo, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("GetPrecoObjetivo")), 0);
    EXPECT_EQ(Cli_sup03609::frmPrecoObjetivo, nullptr);
    // The current order's items shown again (from the item cache).
    EXPECT_EQ(tela->cdsItemPedCol->recordCount(), 1);
    // Still the single request made when the list was loaded, which shows that the refill did not
    // go to the server.
    EXPECT_EQ(chamadas(QStringLiteral("GetItemPedCol")), 1);
}

// Which orders are marked and how the brand question is answered: the screen opens on the first
// marked order in list order and sends the brand choice.
struct CasoAbertura
{
    const char *nome;
    // Rows in the order they are double-clicked, which may differ from list order.
    QList<int> marcadas;
    bool consideraMarca;
    int primeira; // row of the first marked order
};

class Abertura : public PrecoObjetivo, public testing::WithParamInterface<CasoAbertura>
{
};

// The order number is read while the screen is open, because closing it reloads the list and could
// move the current row.
TEST_P(Abertura, PrimeiroMarcadoAtualEEscolhaDaMarca)
{
    const CasoAbertura &k = GetParam();
    listaMarcada({kA, kB, kC}, k.marcadas);
    // Must repeat the order of the list loaded above, since k.primeira indexes it to find the
    // expected number.
    const QList<Pedido> lista{kA, kB, kC};
    QString atualNaTela;
    usaTela(
        doisPrecos(),
        [&](TfrmPrecoObjetivo *f) {
            atualNaTela = tela->cdsPedColeta->fieldByName(QStringLiteral("NRPEDCOLETA")).asString();
            EXPECT_EQ(f->cdsPrecoObjetivo->recordCount(), 2);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Preço Objetivo do Pedido de Coleta"));
        },
        k.consideraMarca);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(atualNaTela, lista.at(k.primeira).numero);
    const auto &c = ultima(QStringLiteral("GetPrecoObjetivo"));
    ASSERT_EQ(c.args.size(), 2);
    EXPECT_EQ(c.args.at(1).toString(), k.consideraMarca ? QStringLiteral("S") : QStringLiteral("N"));
    // The brand choice travels as a by-reference argument, and this checks that the call keeps it
    // so.
    EXPECT_TRUE(c.byRef.at(1));
    const DataPacket enviado = c.args.at(0).toPacket();
    // The whole list is sent, not just the marked orders; the server tells them apart by
    // IDMARCADO. Clicking {2, 0} gives S, N, S for rows 0, 1 and 2.
    ASSERT_EQ(enviado.rowCount(), 3);
    const int fMarca = enviado.fieldIndex(QStringLiteral("IDMARCADO"));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(enviado.rows.at(r).at(fMarca).toString(),
                  k.marcadas.contains(r) ? QStringLiteral("S") : QStringLiteral("N"))
            << "linha " << r;
}

// In the {1, 2} case the clicks leave the list on row 2 while row 1 is expected, so it fails if
// the opener merely keeps the current row. {2, 0} checks that click order does not decide which
// order comes first.
INSTANTIATE_TEST_SUITE_P(Casos, Abertura,
                         testing::Values(CasoAbertura{"umMarcadoComMarca", {1}, true, 1},
                                         CasoAbertura{"doisMarcadosAbreNoPrimeiro", {1, 2}, true, 1},
                                         CasoAbertura{"marcadosDeTrasParaFrente", {2, 0}, true, 0},
                                         CasoAbertura{"semMarcaEnviaN", {0}, false, 0}),
                         [](const testing::TestParamInfo<CasoAbertura> &i) {
                             // The name becomes part of the test's name, so it has to be unique
                             // within the suite and made of letters and digits.
                             return std::string(i.param.nome);
                         });

// --- Prices typed and confirmed ------------------------------------------------------------------

struct CasoPreco
{
    const char *nome;
    // Typed as the user would, with a comma as the decimal separator.
    const char *digitado;
    bool aceito;
    // An accepted case without a value expects a null price in the delta. Refused cases never read
    // this, as the test returns before looking at what was sent.
    std::optional<double> enviado; // the price UpdItem receives (empty: cleared)
};

class Preco : public PrecoObjetivo, public testing::WithParamInterface<CasoPreco>
{
};

// Each case edits row 1, product P2 at 20.0. An accepted price is posted to the local dataset by
// Return and reaches the server only on confirm; a refused one leaves the row in edit until it is
// cancelled.
TEST_P(Preco, ValidaEEnvia)
{
    const CasoPreco &k = GetParam();
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        // Queued before typing, because the Return inside digitaPreco is what triggers the check.
        if (!k.aceito)
            script.expectError(kErroPreco);
        digitaPreco(f, 1, QString::fromUtf8(k.digitado));
        if (!k.aceito) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
            EXPECT_EQ(ds->state(), sup::DataSetState::Edit);
            // The selection has to remain on the price, both for the buyer to correct it and
            // because the check depends on the selected column.
            EXPECT_EQ(f->dbgPadrao->selectedField()->fieldName(), QStringLiteral("VRPRECOOBJETIVO"));
            EXPECT_TRUE(f->sbtConfirmar->isEnabled());
            EXPECT_FALSE(f->sbtAutomatico->isEnabled());
            // Confirm posts again: refused again, nothing sent.
            script.expectError(kErroPreco);
            QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
            EXPECT_TRUE(script.done());
            EXPECT_EQ(chamadas(QStringLiteral("UpdItem")), 0);
            // Nothing was posted, so one cancel is enough: it leaves the edit and the price reads
            // 20.0 again.
            script.yes(QStringLiteral("Cancelar operação?"));
            QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
            EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
            EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 20.0);
            return;
        }
        // A posted row counts as a pending change. Until it is confirmed or cancelled the
        // automatic adjustment stays disabled.
        ASSERT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
        EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        transporte->expect(QStringLiteral("UpdItem"), itensGravados(1));
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        // A successful send leaves no pending change, and the buttons go back to their initial
        // state: automatic enabled, confirm disabled.
        EXPECT_EQ(ds->changeCount(), 0);
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        // The progress animation must have been taken down by the time the confirm returns.
        EXPECT_FALSE(sup::ShowAviActive());
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("UpdItem")), k.aceito ? 1 : 0);
    if (!k.aceito)
        return;
    const auto &c = ultima(QStringLiteral("UpdItem"));
    ASSERT_EQ(c.args.size(), 2);
    const DataPacket delta = c.args.at(1).toPacket();
    // The changed row: its original and its new version.
    ASSERT_EQ(delta.rowCount(), 2);
    const int fProd = delta.fieldIndex(QStringLiteral("CDPRODUTO")),
              fPreco = delta.fieldIndex(QStringLiteral("VRPRECOOBJETIVO"));
    // The new version of a row may leave unchanged fields empty. The product was not edited, so
    // its code is taken from the original row when the new one doesn't carry it.
    EXPECT_EQ(delta.rows.at(1).at(fProd).toString().isEmpty() ? delta.rows.at(0).at(fProd).toString()
                                                              : delta.rows.at(1).at(fProd).toString(),
              QStringLiteral("P2"));
    const sup::Variant novo = delta.rows.at(1).at(fPreco);
    // Clearing a price has to be sent as null, not as 0, which the screen would refuse.
    if (k.enviado)
        EXPECT_DOUBLE_EQ(novo.toDouble(), *k.enviado);
    else
        EXPECT_TRUE(novo.isNull());
}

// The limit is strict: 0 and -1 are refused, while 0,00001 passes and must arrive unrounded, since
// rounding to fewer decimals would turn it into 0.
INSTANTIATE_TEST_SUITE_P(Casos, Preco,
                         testing::Values(CasoPreco{"vazioLimpa", "", true, std::nullopt},
                                         CasoPreco{"zeroRecusado", "0", false, std::nullopt},
                                         CasoPreco{"negativoRecusado", "-1", false, std::nullopt},
                                         CasoPreco{"cincoDecimaisAceito", "0,00001", true, 0.00001},
                                         CasoPreco{"decimalAceito", "12,5", true, 12.5}),
                         [](const testing::TestParamInfo<CasoPreco> &i) {
                             return std::string(i.param.nome);
                         });

// A zero typed in the price, then another column picked before the row is posted: no check.
TEST_F(PrecoObjetivo, ValidaSoComAColunaDoPrecoSelecionada)
{
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        // Row in edit with 0 while the price column is selected: confirm refuses.
        QTest::mouseClick(f->sbtAlterar, Qt::LeftButton);
        ASSERT_EQ(ds->state(), sup::DataSetState::Edit);
        // Set on the field directly rather than through the cell editor, so nothing posts the row
        // before confirm does.
        ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setValue(0.0);
        script.expectError(kErroPreco);
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(ds->state(), sup::DataSetState::Edit);
        // The product column selected: the same row posts and goes.
        f->dbgPadrao->setSelectedIndex(f->dbgPadrao->columnOf(QStringLiteral("NMPRODUTO")));
        // This time the zero gets through, so a reply is needed. Only the selected column differs
        // from the refused attempt: the value and the row are the same.
        transporte->expect(QStringLiteral("UpdItem"), itensGravados(1));
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
        EXPECT_EQ(ds->changeCount(), 0);
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("UpdItem")), 1);
}

// Cancel leaves the row's edit first (earlier posts stay pending), then undoes the rest; the
// automatic button follows.
TEST_F(PrecoObjetivo, CancelaEmDoisPassos)
{
    // Row 0 goes from 10 to 11 and is posted, then row 1 goes from 20 to 22 and stays in edit.
    // This gives cancel one pending post and one open edit to treat separately.
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
        digitaPreco(f, 0, QStringLiteral("11"));
        ASSERT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        EXPECT_FALSE(f->mnuAltAut->isEnabled());
        // The second row in edit by the alter button.
        QTest::mouseClick(f->dbgPadrao->viewport(), Qt::LeftButton, {},
                          celula(f->dbgPadrao, 1, QStringLiteral("VRPRECOOBJETIVO")));
        QTest::mouseClick(f->sbtAlterar, Qt::LeftButton);
        ASSERT_EQ(ds->state(), sup::DataSetState::Edit);
        ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setValue(22.0);
        // No to the question: nothing changes.
        script.no(QStringLiteral("Cancelar operação?"));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(ds->state(), sup::DataSetState::Edit);
        script.yes(QStringLiteral("Cancelar operação?"));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
        // The first confirmed cancel drops only the 22. The change count of 1 is the posted 11 of
        // row 0, which also keeps the automatic button disabled.
        EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 20.0);
        EXPECT_EQ(ds->changeCount(), 1);
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        script.yes(QStringLiteral("Cancelar operação?"));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_EQ(ds->changeCount(), 0);
        // The cursor was left on the second row, so P1 is looked up before its price is compared
        // with the original 10.0.
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P1"))));
        EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 10.0);
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
        EXPECT_TRUE(f->mnuAltAut->isEnabled());
        EXPECT_FALSE(f->sbtConfirmar->isEnabled());
        EXPECT_FALSE(f->sbtCancelar->isEnabled());
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("UpdItem")), 0);
}

// --- The negotiation toggle where it does nothing ----------------------------------------------

struct CasoSemEfeito
{
    const char *nome;
    // Takes row 0 of the list and is the only marked order, so the screen opens on it.
    Pedido pedido;
    const char *coluna;
    // True presses the space bar on the cell; false double-clicks it.
    bool espaco;
};

class ToggleSemEfeito : public PrecoObjetivo, public testing::WithParamInterface<CasoSemEfeito>
{
};

TEST_P(ToggleSemEfeito, NadaMudaNadaEnvia)
{
    const CasoSemEfeito &k = GetParam();
    listaMarcada({k.pedido, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::DBGrid *g = f->dbgPadrao;
        const QPoint p = celula(g, 1, QString::fromLatin1(k.coluna));
        // Both gestures need this click: the space bar acts on the current cell, and the checks
        // below read the dataset's current row, which has to be row 1.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
        if (k.espaco)
            QTest::keyClick(g, Qt::Key_Space);
        else
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
        // Objects the gesture may have scheduled for deletion are destroyed here, so the checks
        // see the final state.
        sup::flushDeferredDeletes();
        EXPECT_EQ(f->cdsPrecoObjetivo->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(),
                  QStringLiteral("N"));
        EXPECT_EQ(f->cdsPrecoObjetivo->changeCount(), 0);
    });
    EXPECT_TRUE(script.done());
    // Neither the read nor the write of the observation may be requested, so the toggle has to
    // stop before its first server call.
    EXPECT_EQ(chamadas(QStringLiteral("GetObsItmPedCol")), 0);
    EXPECT_EQ(chamadas(QStringLiteral("SetObsItmPedCol")), 0);
}

// The first three cases use an order of kind NA on columns other than the toggle's. The last two
// act on IDITPEDPRIONEG itself, so there it is the order's NN that must stop the toggle.
INSTANTIATE_TEST_SUITE_P(
    Casos, ToggleSemEfeito,
    testing::Values(
        CasoSemEfeito{"duploCliqueNoProduto", kA, "NMPRODUTO", false},
        CasoSemEfeito{"espacoNaMarca", kA, "NMMARCA", true},
        CasoSemEfeito{"duploCliqueNoPreco", kA, "VRPRECOOBJETIVO", false},
        CasoSemEfeito{
            "pedidoNNDuploClique", {"0001", "00000064", "F4", "004", "R1", "NN"}, "IDITPEDPRIONEG", false},
        CasoSemEfeito{
            "pedidoNNEspaco", {"0001", "00000064", "F4", "004", "R1", "NN"}, "IDITPEDPRIONEG", true}),
    [](const testing::TestParamInfo<CasoSemEfeito> &i) { return std::string(i.param.nome); });

// --- The negotiation toggle through the observation dialog ----------------------------------------

// The toggle's own read of the row's item in the current order (its brand and item value).
DataPacket itemDaLinha(const QString &marca, double valor)
{
    return pacote(Cli_sup03600::defineCdsObsItmPedCol, {"CDMARCA", "VRITEMPEDCOL"}, {{marca, valor}});
}

// The dialog's read of the stored observation.
DataPacket observacaoGuardada(const QString &texto)
{
    return pacote(Cli_sup03600::defineCdsObsItmPedCol, {"DSOBSRENEGOCIA"}, {{texto}});
}

// A click and a double click on the "Negociação" cell of the row, as a buyer toggles it; the
// dialogs it opened are gone afterwards.
void duploCliqueNaNegociacao(sup::DBGrid *g, int linha)
{
    const QPoint p = celula(g, linha, QStringLiteral("IDITPEDPRIONEG"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    sup::flushDeferredDeletes();
}

// The observation dialog, when it opens: once it has loaded, what it shows goes to *mostrada (when
// given) and the buyer's step runs in it.
void noDialogoDeObservacao(sup::PromptScript &script, QString *mostrada,
                           const std::function<void(TfrmObservProd *)> &passo)
{
    script.modal(QStringLiteral("frmObservProd"), [mostrada, passo](QWidget *w) {
        auto *d = qobject_cast<TfrmObservProd *>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QTRY_VERIFY(!d->boPrimeiraAtivacao);
        if (mostrada)
            *mostrada = d->memObserv->toPlainText();
        passo(d);
    });
}

struct CasoSemMarcador
{
    const char *nome;
    bool precoPendente; // a price typed and not confirmed before the toggle
};

class DialogoSemMarcador : public PrecoObjetivo, public testing::WithParamInterface<CasoSemMarcador>
{
};

// Flagging opens the observation dialog; closed by its close box it leaves no done-marker: the
// row's flag goes back to "N", nothing is sent, and a price pending before stays pending and goes
// with the next confirm.
TEST_P(DialogoSemMarcador, FlagVoltaANENadaEEnviado)
{
    const CasoSemMarcador &k = GetParam();
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        sup::DBGrid *g = f->dbgPadrao;
        if (k.precoPendente) {
            digitaPreco(f, 0, QStringLiteral("11"));
            ASSERT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
        }
        transporte->expect(QStringLiteral("GetObsItmPedCol"), itemDaLinha(QStringLiteral("M2"), 21.5));
        transporte->expect(QStringLiteral("GetObsItmPedCol"), observacaoGuardada(QStringLiteral("antiga")));
        QString mostrada;
        noDialogoDeObservacao(script, &mostrada, [](TfrmObservProd *d) { d->close(); });
        duploCliqueNaNegociacao(g, 1);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(mostrada, QStringLiteral("antiga"));
        EXPECT_EQ(Cli_sup03612::frmObservProd, nullptr);

        // The toggle read the row's product in the main screen's current order, the first marked.
        ASSERT_EQ(chamadas(QStringLiteral("GetObsItmPedCol")), 2);
        const auto &lida = transporte->calls().at(transporte->calls().size() - 2);
        ASSERT_EQ(lida.method, QStringLiteral("GetObsItmPedCol"));
        const QStringList chave{kA.filial, kA.numero, kA.fornecedor, kA.regiao, "P2", "M2"};
        ASSERT_EQ(lida.args.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(lida.args.at(i).toString(), chave.at(i)) << "argumento " << i + 1;

        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P2"))));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("N"));
        EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
        EXPECT_EQ(chamadas(QStringLiteral("SetObsItmPedCol")), 0);
        EXPECT_EQ(ds->changeCount(), k.precoPendente ? 1 : 0);
        EXPECT_EQ(f->sbtConfirmar->isEnabled(), k.precoPendente);
        EXPECT_EQ(f->sbtAutomatico->isEnabled(), !k.precoPendente);
        EXPECT_FALSE(sup::ShowAviActive());
        if (!k.precoPendente)
            return;
        // The pending price is the only change confirm sends.
        transporte->expect(QStringLiteral("UpdItem"), itensGravados(1));
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        ASSERT_EQ(chamadas(QStringLiteral("UpdItem")), 1);
        const DataPacket delta = ultima(QStringLiteral("UpdItem")).args.at(1).toPacket();
        ASSERT_EQ(delta.rowCount(), 2);
        const int fProd = delta.fieldIndex(QStringLiteral("CDPRODUTO")),
                  fPreco = delta.fieldIndex(QStringLiteral("VRPRECOOBJETIVO")),
                  fFlag = delta.fieldIndex(QStringLiteral("IDITPEDPRIONEG"));
        EXPECT_EQ(delta.rows.at(0).at(fProd).toString(), QStringLiteral("P1"));
        EXPECT_DOUBLE_EQ(delta.rows.at(0).at(fPreco).toDouble(), 10.0);
        EXPECT_DOUBLE_EQ(delta.rows.at(1).at(fPreco).toDouble(), 11.0);
        EXPECT_EQ(delta.rows.at(1).at(fFlag).toString(), QStringLiteral("N"));
        EXPECT_EQ(ds->changeCount(), 0);
    });
    EXPECT_TRUE(script.done());
}

INSTANTIATE_TEST_SUITE_P(Casos, DialogoSemMarcador,
                         testing::Values(CasoSemMarcador{"semPrecoPendente", false},
                                         CasoSemMarcador{"comPrecoPendenteQueFicaPendente", true}),
                         [](const testing::TestParamInfo<CasoSemMarcador> &i) {
                             return std::string(i.param.nome);
                         });

// The row stands for its product in every marked order: flagging it writes the observation to the
// product's items in each marked order that holds it, also when the first marked order does not
// (the toggle used to refuse that with a text of its own).
TEST_F(PrecoObjetivo, NegociacaoValeParaOsPedidosMarcadosQueTemOProduto)
{
    listaMarcada({kA, kB, kC}, {0, 1, 2});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        sup::DBGrid *g = f->dbgPadrao;
        transporte->expect(QStringLiteral("GetObsItmPedCol"),
                           pacote(Cli_sup03600::defineCdsObsItmPedCol, {}, {})); // not in A
        transporte->expect(QStringLiteral("GetObsItmPedCol"), itemDaLinha(QStringLiteral("M2"), 20.5));
        transporte->expect(QStringLiteral("GetObsItmPedCol"), itemDaLinha(QStringLiteral("M2"), 22.5));
        transporte->expect(QStringLiteral("GetObsItmPedCol"), observacaoGuardada(QStringLiteral("antiga")));
        transporte->expect(QStringLiteral("SetObsItmPedCol"), Variant(QStringLiteral("S")));
        QString mostrada;
        noDialogoDeObservacao(script, &mostrada, [](TfrmObservProd *d) {
            d->memObserv->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(d->memObserv, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->memObserv, QStringLiteral("baixar o valor"));
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
        });
        duploCliqueNaNegociacao(g, 1);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(mostrada, QStringLiteral("antiga"));
        ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P2"))));
        EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(), QStringLiteral("S"));
        EXPECT_EQ(ds->changeCount(), 0);
    });
    EXPECT_TRUE(script.done());
    // Read in every marked order, then the dialog's read in the first one that holds the product.
    QList<QStringList> lidas;
    for (const auto &c : transporte->calls())
        if (c.method == QLatin1String("GetObsItmPedCol"))
            lidas << QStringList{c.args.at(1).toString(), c.args.at(4).toString(), c.args.at(5).toString()};
    EXPECT_EQ(lidas, (QList<QStringList>{{kA.numero, "P2", "M2"},
                                         {kB.numero, "P2", "M2"},
                                         {kC.numero, "P2", "M2"},
                                         {kB.numero, "P2", "M2"}}));
    const DataPacket enviado = ultima(QStringLiteral("SetObsItmPedCol")).args.at(0).toPacket();
    ASSERT_EQ(enviado.rowCount(), 2);
    const auto campo = [&enviado](int r, const char *n) {
        return enviado.rows.at(r).at(enviado.fieldIndex(QString::fromLatin1(n))).toString();
    };
    for (int r = 0; r < 2; ++r) {
        const Pedido &esperado = r == 0 ? kB : kC;
        SCOPED_TRACE(esperado.numero.toStdString());
        EXPECT_EQ(campo(r, "CDFILIAL"), esperado.filial);
        EXPECT_EQ(campo(r, "NRPEDCOLETA"), esperado.numero);
        EXPECT_EQ(campo(r, "CDFORNECED"), esperado.fornecedor);
        EXPECT_EQ(campo(r, "CDREGIAO"), esperado.regiao);
        EXPECT_EQ(campo(r, "NRPEDIDOCOL"), esperado.pedido);
        EXPECT_EQ(campo(r, "CDPRODUTO"), QStringLiteral("P2"));
        EXPECT_EQ(campo(r, "CDMARCA"), QStringLiteral("M2"));
        EXPECT_EQ(campo(r, "IDITPEDPRIONEG"), QStringLiteral("S"));
        EXPECT_EQ(campo(r, "DSOBSRENEGOCIA"), QStringLiteral("baixar o valor"));
    }
    const int fValor = enviado.fieldIndex(QStringLiteral("VRITEMPEDCOL"));
    EXPECT_DOUBLE_EQ(enviado.rows.at(0).at(fValor).toDouble(), 20.5);
    EXPECT_DOUBLE_EQ(enviado.rows.at(1).at(fValor).toDouble(), 22.5);
}

// A flag whose observation the server did not save is not kept: the row shows the flag the store
// holds and a later confirm carries only the prices (it used to keep "N" pending, sent by UpdItem,
// which never writes flags). Both ways: unflagging without the dialog, flagging through it.
TEST_F(PrecoObjetivo, FlagNaoGravadoVoltaAoQueOServidorTem)
{
    for (const bool flagado : {true, false}) {
        SCOPED_TRACE(flagado ? "tirando da negociação" : "pondo em negociação");
        transporte->clear();
        delete tela;
        tela = nullptr;
        sup::flushDeferredDeletes();
        listaMarcada({kA, kB, kC}, {0});
        const DataPacket linhas =
            precos({{"01.001.0001", "Arroz", "P1", "M1", "Marca 1", 10.0, "N"},
                    {"01.001.0002", "Feijao", "P2", "M2", "Marca 2", 20.0, flagado ? "S" : "N"}});
        usaTela(linhas, [&](TfrmPrecoObjetivo *f) {
            sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
            sup::DBGrid *g = f->dbgPadrao;
            digitaPreco(f, 0, QStringLiteral("11"));
            ASSERT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
            transporte->expect(QStringLiteral("GetObsItmPedCol"), itemDaLinha(QStringLiteral("M2"), 21.5));
            if (!flagado) {
                transporte->expect(QStringLiteral("GetObsItmPedCol"), observacaoGuardada(QString()));
                noDialogoDeObservacao(script, nullptr, [](TfrmObservProd *d) {
                    QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
                });
            }
            transporte->expectError(QStringLiteral("SetObsItmPedCol"),
                                    QStringLiteral("Servidor fora do ar."));
            script.expectError(QStringLiteral("Servidor fora do ar."));
            duploCliqueNaNegociacao(g, 1);
            EXPECT_TRUE(script.done());
            ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P2"))));
            EXPECT_EQ(ds->fieldByName(QStringLiteral("IDITPEDPRIONEG")).asString(),
                      flagado ? QStringLiteral("S") : QStringLiteral("N"));
            EXPECT_EQ(ds->state(), sup::DataSetState::Browse);
            // The typed price is the one change left; confirm sends it alone.
            EXPECT_EQ(ds->changeCount(), 1);
            transporte->expect(QStringLiteral("UpdItem"), itensGravados(1));
            QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
            ASSERT_EQ(chamadas(QStringLiteral("UpdItem")), 1);
            const DataPacket delta = ultima(QStringLiteral("UpdItem")).args.at(1).toPacket();
            ASSERT_EQ(delta.rowCount(), 2);
            EXPECT_EQ(delta.rows.at(1).at(delta.fieldIndex(QStringLiteral("CDPRODUTO"))).toString(),
                      QStringLiteral("P1"));
            EXPECT_DOUBLE_EQ(
                delta.rows.at(1).at(delta.fieldIndex(QStringLiteral("VRPRECOOBJETIVO"))).toDouble(), 11.0);
        });
        EXPECT_TRUE(script.done());
    }
}

// Confirmed prices, then the close: the main screen's list is read again (after UpdItem), shows
// what the server lists now and keeps no mark.
TEST_F(PrecoObjetivo, FecharDepoisDeConfirmarRecarregaAListaPrincipal)
{
    const Pedido kD{"0001", "00000065", "F5", "005", "R2", "NA"};
    listaMarcada({kA, kB, kC}, {0, 2});
    listaRecarregada = {kA, kB, kC, kD};
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        digitaPreco(f, 1, QStringLiteral("25"));
        ASSERT_TRUE(QTest::qWaitFor([f] { return f->cdsPrecoObjetivo->changeCount() > 0; }));
        transporte->expect(QStringLiteral("UpdItem"), itensGravados(2));
        QTest::mouseClick(f->sbtConfirmar, Qt::LeftButton);
        EXPECT_EQ(f->cdsPrecoObjetivo->changeCount(), 0);
        EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 1); // the list's first load only
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(Cli_sup03609::frmPrecoObjetivo, nullptr);
    // UpdItem went with both marks; the reload came after it.
    const auto &calls = transporte->calls();
    qsizetype upd = -1, recarga = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls.at(i).method == QLatin1String("UpdItem"))
            upd = i;
        else if (calls.at(i).method == QLatin1String("GetPedColeta"))
            recarga = i;
    }
    ASSERT_GE(upd, 0);
    EXPECT_GT(recarga, upd);
    EXPECT_EQ(chamadas(QStringLiteral("GetPedColeta")), 2);
    const DataPacket enviada = calls.at(upd).args.at(0).toPacket();
    const int fMarca = enviada.fieldIndex(QStringLiteral("IDMARCADO"));
    ASSERT_EQ(enviada.rowCount(), 3);
    EXPECT_EQ(enviada.rows.at(0).at(fMarca).toString(), QStringLiteral("S"));
    EXPECT_EQ(enviada.rows.at(2).at(fMarca).toString(), QStringLiteral("S"));
    // The main screen shows the list as read again.
    sup::ClientDataSet *lista = tela->cdsPedColeta;
    EXPECT_EQ(lista->recordCount(), 4);
    EXPECT_GE(lista->findRow(QStringLiteral("NRPEDCOLETA"), {kD.numero}), 0);
    EXPECT_LT(lista->findRow(QStringLiteral("IDMARCADO"), {QStringLiteral("S")}), 0);
    EXPECT_TRUE(Cli_sup03600::boCtrlAftScroll);
}

// --- The automatic adjustment dialog ---------------------------------------------------------------

struct CasoAutomatico
{
    const char *nome;
    const char *inicial, *final_; // typed into the product edits (empty: left empty)
    const char *erro;             // empty: the adjustment runs
    // Object name of the edit that must hold the focus once the error has been shown.
    const char *focoNoErro;
    const char *enviadoInicial, *enviadoFinal;
};

class Automatico : public PrecoObjetivo, public testing::WithParamInterface<CasoAutomatico>
{
};

// One dialog is opened from within another: the outer steps queue the inner callback and then
// click the automatic button. The adjustment is always 5, so the scripted reload answers 10.5 and
// 21.0 for the original 10.0 and 20.0.
TEST_P(Automatico, ValidaOIntervaloEEnvia)
{
    const CasoAutomatico &k = GetParam();
    sql(QStringLiteral(
        "INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO) VALUES ('P1', '01.001.0001', 'Arroz'), "
        "('P2', '01.001.0002', 'Feijao')"));
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        script.modal(QStringLiteral("frmAutomaticoPrecoObj"), [&](QWidget *w) {
            auto *d = qobject_cast<TfrmAutomaticoPrecoObj *>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Alteração Automática - Preço Objetivo"));
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(d->nedReajuste, QStringLiteral("5"));
            for (auto [edit, texto] :
                 {std::pair{d->medCdProdIni, k.inicial}, std::pair{d->medCdProdFin, k.final_}}) {
                // An empty text leaves the edit untouched, without even giving it focus, so the
                // missing-product cases see a field nobody entered.
                if (!*texto)
                    continue;
                edit->setFocus(Qt::MouseFocusReason);
                // The edit is masked, so typing has to begin at its first position. The digits
                // 010010001 then fill the mask as 01.001.0001.
                QTest::keyClick(edit, Qt::Key_Home);
                QTest::keyClicks(edit, QString::fromLatin1(texto));
            }
            // Leaving the last edit checks lightly: no message.
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            if (*k.erro) {
                script.expectError(QString::fromUtf8(k.erro));
            } else {
                // Two requests follow one confirm: the adjustment itself, then a new load of the
                // prices, because the server and not the grid computes them.
                transporte->expect(QStringLiteral("AutomaticoPrecoObj"), itensGravados(2));
                transporte->expect(QStringLiteral("GetPrecoObjetivo"),
                                   precos({{"01.001.0001", "Arroz", "P1", "M1", "Marca 1", 10.5, "N"},
                                           {"01.001.0002", "Feijao", "P2", "M2", "Marca 2", 21.0, "N"}}));
            }
            QTest::mouseClick(d->sbtConfirma, Qt::LeftButton);
            EXPECT_TRUE(script.done());
            if (*k.erro) {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(k.focoNoErro));
                EXPECT_TRUE(d->isVisible());
                // An error keeps the dialog open, so the test has to cancel it for the modal loop
                // to end. A successful confirm closes it without another click.
                QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
            }
        });
        QTest::mouseClick(f->sbtAutomatico, Qt::LeftButton);
        // The global pointer is checked only after pending deletions have run, as the dialog may
        // be destroyed later than its close.
        sup::flushDeferredDeletes();
        EXPECT_EQ(Cli_sup03610::frmAutomaticoPrecoObj, nullptr);
        if (!*k.erro) {
            // The grid shows the reloaded rows, with no pending change.
            sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
            ASSERT_TRUE(ds->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P2"))));
            EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 21.0);
            EXPECT_EQ(ds->changeCount(), 0);
        }
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("AutomaticoPrecoObj")), *k.erro ? 0 : 1);
    if (*k.erro)
        return;
    const auto &c = ultima(QStringLiteral("AutomaticoPrecoObj"));
    ASSERT_EQ(c.args.size(), 4);
    EXPECT_DOUBLE_EQ(c.args.at(0).toDouble(), 5.0);
    EXPECT_EQ(c.args.at(1).toString(), QString::fromLatin1(k.enviadoInicial));
    EXPECT_EQ(c.args.at(2).toString(), QString::fromLatin1(k.enviadoFinal));
    // As when the screen opens, the full list of three orders is sent, not just the marked one.
    EXPECT_EQ(c.args.at(3).toPacket().rowCount(), 3);
    // One load when the screen opened and one after the adjustment.
    EXPECT_EQ(chamadas(QStringLiteral("GetPrecoObjetivo")), 2);
}

// The final code is padded with Z to twenty characters, so the range also takes in longer codes
// that begin with it; that is how the same product at both ends still gives a usable range. With
// both ends empty, it runs from an empty text to twenty Z. An inverted range puts the focus on the
// final product, not the initial one.
INSTANTIATE_TEST_SUITE_P(
    Casos, Automatico,
    testing::Values(CasoAutomatico{"semProdutosVintaZ", "", "", "", "", "", "ZZZZZZZZZZZZZZZZZZZZ"},
                    CasoAutomatico{"intervaloPreenchido", "010010001", "010010002", "", "", "01.001.0001",
                                   "01.001.0002ZZZZZZZZZ"},
                    CasoAutomatico{"mesmoProduto", "010010002", "010010002", "", "", "01.001.0002",
                                   "01.001.0002ZZZZZZZZZ"},
                    CasoAutomatico{"faltaOFinal", "010010001", "", "Produto final deve ser informado.",
                                   "medCdProdFin", "", ""},
                    CasoAutomatico{"faltaOInicial", "", "010010002", "Produto inicial deve ser informado.",
                                   "medCdProdIni", "", ""},
                    CasoAutomatico{"intervaloInvertido", "010010002", "010010001",
                                   "Produto inicial deve ser menor ou igual a produto final.", "medCdProdFin",
                                   "", ""}),
    [](const testing::TestParamInfo<CasoAutomatico> &i) { return std::string(i.param.nome); });

// The percentage takes three integer and two decimal digits; a fourth integer or a third decimal
// digit is refused.
struct CasoReajuste
{
    const char *nome;
    const char *teclas;
    // What the edit must hold after all the keys, with the refused ones left out.
    double numero;
};

class Reajuste : public PrecoObjetivo, public testing::WithParamInterface<CasoReajuste>
{
};

TEST_P(Reajuste, LimiteDeDigitos)
{
    const CasoReajuste &k = GetParam();
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        script.modal(QStringLiteral("frmAutomaticoPrecoObj"), [&](QWidget *w) {
            auto *d = qobject_cast<TfrmAutomaticoPrecoObj *>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            d->nedReajuste->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(d->nedReajuste, QString::fromLatin1(k.teclas));
            // Read while the edit still has the focus, so the limit is shown to apply key by key
            // and not when the field is left.
            EXPECT_DOUBLE_EQ(d->nedReajuste->GetNumber(), k.numero);
            QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
        });
        QTest::mouseClick(f->sbtAutomatico, Qt::LeftButton);
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(chamadas(QStringLiteral("AutomaticoPrecoObj")), 0);
}

// An excess digit is dropped, not rounded in: 12,345 stays at 12.34, and 1234 stays at 123. A
// minus sign is accepted, so prices can also be adjusted downwards.
INSTANTIATE_TEST_SUITE_P(Casos, Reajuste,
                         testing::Values(CasoReajuste{"tresInteirosDoisDecimais", "123,45", 123.45},
                                         CasoReajuste{"quartoInteiroRecusado", "1234", 123},
                                         CasoReajuste{"terceiroDecimalRecusado", "12,345", 12.34},
                                         CasoReajuste{"negativo", "-5,5", -5.5}),
                         [](const testing::TestParamInfo<CasoReajuste> &i) {
                             return std::string(i.param.nome);
                         });

// --- A price being typed, and prices not confirmed at the close ---------------------------------

// A price typed into a cell and not yet entered: the automatic adjustment, which reloads the rows,
// is off until the editor closes; Return leaves the price pending (still off), Esc drops it (on
// again).
struct CasoDigitando
{
    const char *nome;
    Qt::Key fecha;
    int pendentes;
};

class Digitando : public PrecoObjetivo, public testing::WithParamInterface<CasoDigitando>
{
};

TEST_P(Digitando, AutomaticoDesligadoEnquantoOPrecoEDigitado)
{
    const CasoDigitando &k = GetParam();
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::DBGrid *g = f->dbgPadrao;
        ASSERT_TRUE(f->sbtAutomatico->isEnabled());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celula(g, 1, QStringLiteral("VRPRECOOBJETIVO")));
        QTest::keyClick(g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("99"));
        EXPECT_FALSE(f->sbtAutomatico->isEnabled());
        EXPECT_FALSE(f->mnuAltAut->isEnabled());
        // The click does nothing (no dialog is expected): the 99 stays in the editor.
        QTest::mouseClick(f->sbtAutomatico, Qt::LeftButton);
        EXPECT_EQ(chamadas(QStringLiteral("AutomaticoPrecoObj")), 0);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, k.fecha);
        ASSERT_TRUE(QTest::qWaitFor([g] { return !g->editorOpen(); }));
        EXPECT_EQ(f->cdsPrecoObjetivo->changeCount(), k.pendentes);
        EXPECT_EQ(f->sbtAutomatico->isEnabled(), k.pendentes == 0);
        EXPECT_EQ(f->mnuAltAut->isEnabled(), k.pendentes == 0);
        if (k.pendentes == 0)
            return;
        ASSERT_TRUE(
            f->cdsPrecoObjetivo->locate(QStringLiteral("CDPRODUTO"), sup::Variant(QStringLiteral("P2"))));
        EXPECT_DOUBLE_EQ(f->cdsPrecoObjetivo->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 99.0);
        script.yes(QStringLiteral("Cancelar operação?"));
        QTest::mouseClick(f->sbtCancelar, Qt::LeftButton);
        EXPECT_TRUE(f->sbtAutomatico->isEnabled());
    });
    EXPECT_TRUE(script.done());
}

INSTANTIATE_TEST_SUITE_P(Casos, Digitando,
                         testing::Values(CasoDigitando{"enterDeixaPendente", Qt::Key_Return, 1},
                                         CasoDigitando{"escDescarta", Qt::Key_Escape, 0}),
                         [](const testing::TestParamInfo<CasoDigitando> &i) {
                             return std::string(i.param.nome);
                         });

// Closing with a price posted and not confirmed, or a row in edit: the buyer is asked; No keeps
// the screen open with the change, Yes closes without sending it.
struct CasoFechaPendente
{
    const char *nome;
    bool emEdicao; // the row left in edit by the alter button, else a price entered
};

class FechaPendente : public PrecoObjetivo, public testing::WithParamInterface<CasoFechaPendente>
{
};

TEST_P(FechaPendente, PerguntaAntesDeDescartar)
{
    const CasoFechaPendente &k = GetParam();
    const QString pergunta = QStringLiteral("Existem alterações não confirmadas. Deseja descartá-las?");
    listaMarcada({kA, kB, kC}, {0});
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        sup::ClientDataSet *ds = f->cdsPrecoObjetivo;
        if (k.emEdicao) {
            QTest::mouseClick(f->sbtAlterar, Qt::LeftButton);
            ASSERT_EQ(ds->state(), sup::DataSetState::Edit);
            ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).setValue(33.0);
        } else {
            digitaPreco(f, 1, QStringLiteral("33"));
            ASSERT_TRUE(QTest::qWaitFor([ds] { return ds->changeCount() > 0; }));
        }
        script.expectMessage(sup::DialogType::Confirmation, pergunta, sup::ModalResult::No);
        QTest::mouseClick(f->sbtFechar, Qt::LeftButton);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(f->isVisible());
        EXPECT_DOUBLE_EQ(ds->fieldByName(QStringLiteral("VRPRECOOBJETIVO")).asFloat(), 33.0);
        EXPECT_TRUE(f->sbtConfirmar->isEnabled());
        // The close that follows is answered Yes.
        script.expectMessage(sup::DialogType::Confirmation, pergunta, sup::ModalResult::Yes);
    });
    EXPECT_TRUE(script.done());
    EXPECT_EQ(Cli_sup03609::frmPrecoObjetivo, nullptr);
    EXPECT_EQ(chamadas(QStringLiteral("UpdItem")), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, FechaPendente,
                         testing::Values(CasoFechaPendente{"precoLancado", false},
                                         CasoFechaPendente{"linhaEmEdicao", true}),
                         [](const testing::TestParamInfo<CasoFechaPendente> &i) {
                             return std::string(i.param.nome);
                         });

// --- Export -------------------------------------------------------------------------------------

// The grid to XLSX with Ctrl+E and to CSV with the menu entry, both read back: the products'
// texts and the prices as numbers with 5 decimals.
TEST_F(PrecoObjetivo, ExportaAGradeParaXlsxECsv)
{
    listaMarcada({kA, kB}, {0});
    QTemporaryDir saida;
    const QString xlsx = saida.filePath(QStringLiteral("precos.xlsx"));
    const QString csv = saida.filePath(QStringLiteral("precos.csv"));
    usaTela(doisPrecos(), [&](TfrmPrecoObjetivo *f) {
        f->dbgPadrao->setFocus(Qt::MouseFocusReason);
        sup::test::salvaExportacao(script, xlsx);
        QTest::keyClick(f->dbgPadrao, Qt::Key_E, Qt::ControlModifier);
        sup::test::salvaExportacao(script, csv);
        f->mnuExportar->trigger();
        const QJsonObject lido = sup::test::leXlsx(xlsx);
        EXPECT_EQ(sup::test::confereGradeExportada(f->dbgPadrao, lido, sup::test::leCsv(csv)), 2);
        const int preco = f->dbgPadrao->columnOf(QStringLiteral("VRPRECOOBJETIVO"));
        EXPECT_EQ(sup::test::celula(lido, 2, preco).value("f").toString(), QStringLiteral("#,##0.00000"));
        EXPECT_DOUBLE_EQ(sup::test::celula(lido, 2, preco).value("v").toDouble(), 20.0);
    });
    EXPECT_TRUE(script.done());
}

} // namespace
