// Marks, the totals text and the quotation row, on the screen's own dataset definitions.
#include "core/dados.h"
#include "core/listapedidos.h"
#include "core/mensagens.h"
#include "support/pacotes.h"

#include <gtest/gtest.h>

using namespace Cli_sup03600;
using sup::ClientDataSet;
using sup::DataPacket;
using sup::FieldType;
using sup::Variant;

namespace {

// The labels come from the real message table, so the totals texts expected below also depend on
// the wording of its entries.
const TextoChave msg = [](const QString &k) { return textoMensagem(k); };

using testes::pacote;

struct Lista : testing::Test
{
    ClientDataSet ds;
    // Only the fields are defined here. The dataset stays closed until a test fills or creates it,
    // and ListaVaziaNaoMuda needs that for its first check.
    void SetUp() override { defineCdsPedColeta(ds, msg); }
    void carrega(const QList<QList<Variant>> &marcas)
    {
        ds.setData(pacote(ds.fieldDefs(), {"NRPEDCOLETA", "IDMARCADO"}, marcas));
    }
    QString marcas()
    {
        QString s;
        // One letter per row, "-" for no mark at all.
        for (int r = 0; r < ds.recordCount(); ++r) {
            // valueAt counts rows from 0, while setRecNo and recNo in the tests count from 1.
            // Reading by index needs no cursor movement here.
            const QString m = ds.valueAt(r, ds.fieldByName(QStringLiteral("IDMARCADO")).index()).toString();
            s += m.isEmpty() ? QStringLiteral("-") : m;
        }
        return s;
    }
};

TEST_F(Lista, AlternaAMarcaDaLinhaAtual)
{
    carrega({{"1", "N"}, {"2", "S"}, {"3", Variant()}});
    // The steps build on each other, starting from "NS-". Row 1 goes from N to S, row 2 from S to
    // N, row 3 has no mark and becomes S, and row 1 then returns to N, giving "NNS". A null mark
    // therefore toggles like N.
    struct
    {
        int linha;
        const char *depois;
    } passos[] = {{1, "SS-"}, {2, "SN-"}, {3, "SNS"}, {1, "NNS"}};
    for (const auto &p : passos) {
        ds.setRecNo(p.linha);
        EXPECT_TRUE(alternaMarcaAtual(ds));
        EXPECT_EQ(marcas(), QString::fromLatin1(p.depois)) << p.linha;
    }
}

TEST_F(Lista, ListaVaziaNaoMuda)
{
    EXPECT_FALSE(alternaMarcaAtual(ds)); // closed
    ds.createDataSet();
    EXPECT_FALSE(alternaMarcaAtual(ds));
    EXPECT_EQ(ds.recordCount(), 0);
    // No change may be logged either, so toggling on an open but empty dataset must not insert a
    // row to hold the mark.
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(Lista, MarcaTodasTerminaNaUltima)
{
    carrega({{"1", "N"}, {"2", "S"}, {"3", Variant()}});
    // The rows start as N, S and null, so a toggle would give a mixed result. Only setting the
    // same value on each row gives "SSS".
    marcaTodasLinhas(ds, QStringLiteral("S"));
    EXPECT_EQ(marcas(), QStringLiteral("SSS"));
    // The cursor is left on the last of the three rows and not put back where it was.
    EXPECT_EQ(ds.recNo(), 3);
    marcaTodasLinhas(ds, QStringLiteral("N"));
    EXPECT_EQ(marcas(), QStringLiteral("NNN"));
    EXPECT_FALSE(ds.controlsDisabled());
}

struct Totais : testing::Test
{
    ClientDataSet countRegiao, precoRegiao, count, preco;
    void SetUp() override
    {
        // The two region packets are keyed by branch, region and NRPEDIDOCOL, the two order
        // packets by branch and NRPEDIDOCOL alone.
        const QList<sup::FieldDef> regiao{{QStringLiteral("CDFILIAL"), FieldType::String, 4},
                                          {QStringLiteral("CDREGIAO"), FieldType::String, 3},
                                          {QStringLiteral("NRPEDIDOCOL"), FieldType::String, 10},
                                          {QStringLiteral("QTDETOTALREGIAO"), FieldType::Integer, 0}};
        const QList<sup::FieldDef> pedido{{QStringLiteral("CDFILIAL"), FieldType::String, 4},
                                          {QStringLiteral("NRPEDIDOCOL"), FieldType::String, 10},
                                          {QStringLiteral("QTDETOTAL"), FieldType::Integer, 0}};
        const QStringList cr{"CDFILIAL", "CDREGIAO", "NRPEDIDOCOL", "QTDETOTALREGIAO"};
        const QStringList cp{"CDFILIAL", "NRPEDIDOCOL", "QTDETOTAL"};
        countRegiao.setData(
            pacote(regiao, cr, {{"0001", "001", "R1", qint64(8)}, {"0001", "002", "R1", qint64(5)}}));
        // The lower-case "r1" must still be found for order R1, so the key comparison has to
        // ignore case.
        precoRegiao.setData(pacote(regiao, cr, {{"0001", "001", "r1", qint64(6)}}));
        count.setData(pacote(pedido, cp, {{"0001", "R1", qint64(13)}}));
        preco.setData(pacote(pedido, cp, {{"0001", "R2", qint64(4)}}));
    }
    // The members are filled by position and point at the fixture's own datasets. Swapping two of
    // them would still compile but would exchange the printed totals.
    PacotesTotais pacotes() { return {&countRegiao, &precoRegiao, &count, &preco}; }
};

TEST_F(Totais, TextoPorPedido)
{
    // In the first case 13 comes from count, 0 from preco, which knows only R2, then 8 and 6 from
    // region 001. The second finds 5 for region 002 and no price row, so 5/0. R9 is in no packet
    // and gives zeros throughout.
    struct
    {
        ChavePedido pedido;
        const char *texto;
    } casos[] = {
        {{"0001", "10", "F1", "001", "R1"},
         "Total/Total Preço Inf.: 13/0 Total Região/Preço Inf. Região.: 8/6"},
        {{"0001", "11", "F1", "002", "R1"},
         "Total/Total Preço Inf.: 13/0 Total Região/Preço Inf. Região.: 5/0"},
        {{"0001", "12", "F1", "001", "R9"},
         "Total/Total Preço Inf.: 0/0 Total Região/Preço Inf. Região.: 0/0"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(textoTotaisPedido(pacotes(), c.pedido, msg), QString::fromUtf8(c.texto))
            << c.pedido.nrPedColeta.toStdString();
}

TEST_F(Totais, PacoteAusenteOuSemCampoContaZero)
{
    ClientDataSet fechado;
    ClientDataSet semValor;
    DataPacket p;
    p.fields = {{QStringLiteral("CDFILIAL"), FieldType::String, 4},
                {QStringLiteral("NRPEDIDOCOL"), FieldType::String, 10}};
    p.rows = {{"0001", "R1"}};
    semValor.setData(p);
    // A closed dataset, a null pointer and a packet without QTDETOTAL each count as 0, and preco
    // still supplies its 4 for R2. One unusable packet must not spoil the other totals.
    const PacotesTotais t{&fechado, nullptr, &semValor, &preco};
    EXPECT_EQ(textoTotaisPedido(t, {"0001", "10", "F1", "001", "R2"}, msg),
              QStringLiteral("Total/Total Preço Inf.: 0/4 Total Região/Preço Inf. Região.: 0/0"));
}

TEST(Cotacao, LinhaAcrescentadaUmaVez)
{
    ClientDataSet cot;
    defineCdsCotacao(cot);
    cot.setData(
        pacote(cot.fieldDefs(),
               {"CDFILIAL", "NRPEDIDOCOL", "NRCOLEPRECO", "CDREGIAO", "CDFORNECED", "CDMARCA", "CDPRODUTO"},
               {{"0001", "R1", "C77", "001", "F1", "M1", "P1"}}));
    // The supplier is given as "f1" and the brand below as "m1", so the existing F1/M1 row is
    // found only if case is ignored. False means that no row was added, and C77 shows that the
    // cursor stands on the row found.
    const ChavePedido pedido{"0001", "10", "f1", "001", "R1"};
    EXPECT_FALSE(posicionaCotacao(cot, pedido, QStringLiteral("m1"), QStringLiteral("P1")));
    EXPECT_EQ(cot.fieldByName(QStringLiteral("NRCOLEPRECO")).asString(), QStringLiteral("C77"));

    // Brand M2 has no row yet, so one is appended with the key filled in and NRCOLEPRECO empty,
    // and the result is true.
    EXPECT_TRUE(posicionaCotacao(cot, pedido, QStringLiteral("M2"), QStringLiteral("P1")));
    EXPECT_EQ(cot.recordCount(), 2);
    EXPECT_EQ(cot.fieldByName(QStringLiteral("NRCOLEPRECO")).asString(), QString());
    EXPECT_EQ(cot.fieldByName(QStringLiteral("CDMARCA")).asString(), QStringLiteral("M2"));
    // The new row is already posted, so the caller does not inherit a pending insert.
    EXPECT_EQ(cot.state(), sup::DataSetState::Browse);

    // Moving away from the new row first makes the next call search for it, instead of succeeding
    // because the cursor was already there.
    cot.first();
    EXPECT_FALSE(posicionaCotacao(cot, pedido, QStringLiteral("M2"), QStringLiteral("P1")));
    EXPECT_EQ(cot.recordCount(), 2);
    EXPECT_EQ(cot.fieldByName(QStringLiteral("CDMARCA")).asString(), QStringLiteral("M2"));
}

} // namespace
