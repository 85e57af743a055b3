// The main screen's datasets: fields as the grids and the operations expect them, and the texts
// of the coded fields.
#include "core/dados.h"
#include "core/mensagens.h"
#include "support/pacotes.h"

#include "framework/consiste.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"

#include <gtest/gtest.h>

using namespace Cli_sup03600;
using sup::ClientDataSet;
using sup::DataPacket;
using sup::FieldType;
using sup::Variant;

namespace {

// The dataset definitions take the look-up of texts as a parameter. Handing them the program's own
// look-up makes the labels and coded texts below the real ones.
const TextoChave msg = [](const QString &k) { return textoMensagem(k); };

// Builds the packet from the dataset's own field definitions, so the dataset must be defined
// before this is called. The rows give their values in the order of the columns named.
DataPacket pacote(const ClientDataSet &ds, const QStringList &colunas, const QList<QList<Variant>> &linhas)
{
    return testes::pacote(ds.fieldDefs(), colunas, linhas);
}

// A sample of the fields is compared in full; the count and the names at both ends guard the rest
// against a field added or dropped.
TEST(CdsPedColeta, CamposDaLista)
{
    ClientDataSet ds;
    defineCdsPedColeta(ds, msg);
    struct
    {
        const char *nome;
        FieldType tipo;
        int tamanho;
        // Where the expected label equals the field's name, as for IDMARCADO, the field has no
        // caption of its own.
        const char *rotulo;
        bool visivel;
    } casos[] = {
        {"CDFILIAL", FieldType::String, 4, "Central", false},
        {"NMFILIAL", FieldType::String, 30, "Central de Compras", true},
        {"NRPEDGRID", FieldType::String, 10, "Número", true},
        {"IDMARCADO", FieldType::FixedString, 1, "IDMARCADO", false},
        {"NRINSJURFORN", FieldType::String, 20, "Inscrição", true},
        {"IDSITUPEDCOLETA", FieldType::FixedString, 2, "Situação", false},
        {"DTEXPIRAPEDCOL", FieldType::DateTime, 0, "Expiração", false},
        {"IDSITUENVPEDMCD", FieldType::String, 1, "IDSITUENVPEDMCD", false},
    };
    ASSERT_EQ(ds.fieldCount(), 17);
    EXPECT_EQ(ds.field(0).fieldName(), QStringLiteral("CDFILIAL"));
    EXPECT_EQ(ds.field(16).fieldName(), QStringLiteral("IDSITUENVPEDMCD"));
    // The field's name is added to each failure, since the loop would otherwise not show which row
    // failed.
    for (const auto &c : casos) {
        const sup::Field &f = ds.fieldByName(QString::fromLatin1(c.nome));
        EXPECT_EQ(f.dataType(), c.tipo) << c.nome;
        EXPECT_EQ(f.size(), c.tamanho) << c.nome;
        EXPECT_EQ(f.displayLabel(), QString::fromUtf8(c.rotulo)) << c.nome;
        EXPECT_EQ(f.visible(), c.visivel) << c.nome;
    }
    EXPECT_EQ(ds.fieldByName(QStringLiteral("IDSITUPEDCOLETA")).displayWidth(), 20);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("DTEXPIRAPEDCOL")).displayFormat(), QStringLiteral("c"));
}

// Tests the display texts, not the stored values: the rows hold codes such as "NA" and "S", and
// the grid must show words. The third row has unknown codes, the fourth has nulls and an unknown
// code; both must give empty texts rather than an error.
TEST(CdsPedColeta, TextosDosCampos)
{
    ClientDataSet ds;
    defineCdsPedColeta(ds, msg);
    ds.setData(pacote(
        ds, {"CDFILIAL", "NRPEDCOLETA", "IDTPIJURFORN", "NRINSJURFORN", "IDSITUPEDCOLETA", "IDSITUENVPEDMCD"},
        {
            {"0001", "1", "J", "12345678000195", "NA", "S"},
            {"0001", "2", "F", "12345678901", "SN", "N"},
            {"0001", "3", "X", "ABC", "XX", ""},
            {"0001", "4", Variant(), Variant(), Variant(), "X"},
        }));
    // The registration number goes through the person-type mask of the row's own legal type.
    struct
    {
        // By row: "J" turns 12345678000195 into 12.345.678/0001-95 and "F" turns 12345678901 into
        // 123.456.789-01. The unknown type "X" has no mask, so "ABC" is shown as stored, and a
        // null number shows nothing.
        const char *tipo, *inscricao, *situacao, *mercadum;
    } esperado[] = {
        {"Jurídica", "12.345.678/0001-95", "Aceito", "Já Atualizado"},
        {"Física", "123.456.789-01", "Não Recebido e Em Negociação", "Ainda não atualizado"},
        {"", "ABC", "", ""},
        {"", "", "", ""},
    };
    for (int i = 0; i < 4; ++i) {
        // Record numbers start at 1, and the display texts are those of the current record.
        ds.setRecNo(i + 1);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("IDTPIJURFORN")).displayText(),
                  QString::fromUtf8(esperado[i].tipo))
            << i;
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NRINSJURFORN")).displayText(),
                  QString::fromUtf8(esperado[i].inscricao))
            << i;
        EXPECT_EQ(ds.fieldByName(QStringLiteral("IDSITUPEDCOLETA")).displayText(),
                  QString::fromUtf8(esperado[i].situacao))
            << i;
        EXPECT_EQ(ds.fieldByName(QStringLiteral("IDSITUENVPEDMCD")).displayText(),
                  QString::fromUtf8(esperado[i].mercadum))
            << i;
    }
}

// The rows go in as C, A, B and are read as A, B, C, which shows that the dataset orders them by
// product name. PERCENTUAL is not among the loaded columns: it is worked out from the two prices
// of the row.
TEST(CdsItemPedCol, PercentualEOrdemPorProduto)
{
    ClientDataSet ds;
    defineCdsItemPedCol(ds, QStringLiteral("99.999.9999;1;_"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CDPRODUTO")).editMask(), QStringLiteral("99.999.9999;1;_"));
    ds.setData(pacote(ds, {"NMPRODUTO", "VRANTITPEDCOL", "VRITEMPEDCOL"},
                      {{"C", 10.0, 9.0}, {"A", 0.0, 12.5}, {"B", 0.0, 0.0}}));
    const char *produtos[] = {"A", "B", "C"};
    // C goes from 10 to 9, so (9 - 10) / 10 gives -10 %. A has no earlier price to divide by and
    // counts as a rise of 100 %. B is zero in both and gives 0 %.
    const char *textos[] = {"100,000", "0,000", "-10,000"};
    for (int i = 0; i < 3; ++i) {
        ds.setRecNo(i + 1);
        EXPECT_EQ(ds.fieldByName(QStringLiteral("NMPRODUTO")).asString(), QString::fromLatin1(produtos[i]));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("PERCENTUAL")).displayText(), QString::fromLatin1(textos[i]));
    }
    EXPECT_EQ(ds.fieldByName(QStringLiteral("VRITEMPEDCOL")).displayFormat(), QStringLiteral("#0.00000"));
}

// A known type takes its text from the look-up and its mask from PictPess. An unknown one has an
// empty text and leaves the number unmasked, and a null number gives an empty text even with a
// known type.
TEST(PesquisaFornecedor, TextosDaLista)
{
    EXPECT_EQ(textoTipoJuridico(QStringLiteral("I"), msg), QStringLiteral("Inscr. Jurídica"));
    EXPECT_EQ(textoTipoJuridico(QStringLiteral("Z"), msg), QString());
    // The expected value is computed with the framework's own mask, so this checks that the mask
    // is chosen by type, not what each mask looks like.
    for (const char *tipo : {"F", "I", "J", "O"})
        EXPECT_EQ(
            textoInscricao(QString::fromLatin1(tipo), Variant("12345678000195")),
            sup::FormatMaskText(sup::PictPess(QString::fromLatin1(tipo)), QStringLiteral("12345678000195")))
            << tipo;
    EXPECT_EQ(textoInscricao(QStringLiteral("Z"), Variant("123")), QStringLiteral("123"));
    EXPECT_EQ(textoInscricao(QStringLiteral("F"), Variant()), QString());
}

} // namespace
