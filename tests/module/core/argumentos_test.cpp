// Encodings of the GetPedColeta filter arguments.
#include "core/argumentos.h"

#include <gtest/gtest.h>

using namespace Cli_sup03600;

namespace {

// One row of the table: the four flags of the filter and the two texts they must give. The flags
// are filled by position, so the order noted above the table matters when a row is added.
struct CasoSituacao
{
    FiltroSituacao f;
    const char *situacoes;
    const char *codigos;
};

class Situacoes : public testing::TestWithParam<CasoSituacao>
{
};

// Both texts are built from the same flags but in different orders. With accepted, not received
// and negotiation checked, the letters are "_A_N_S", while the codes start with negotiation's
// "_SA_SR_SN" and go on with "_NA_SA" and "_NN_SN". A code shared by two flags is repeated, as
// "_SA" is here, and no flag gives two empty texts.
TEST_P(Situacoes, LetrasECodigos)
{
    const CasoSituacao &c = GetParam();
    EXPECT_EQ(situacoes(c.f), QString::fromLatin1(c.situacoes));
    EXPECT_EQ(codSituacoes(c.f), QString::fromLatin1(c.codigos));
}

// aceito, recusado, nRecebido, negociacao
INSTANTIATE_TEST_SUITE_P(
    Caixas, Situacoes,
    testing::Values(CasoSituacao{{true, true, true, true}, "_A_R_N_S", "_SA_SR_SN_NA_SA_NR_SR_NN_SN"},
                    CasoSituacao{{false, false, false, true}, "_S", "_SA_SR_SN"},
                    CasoSituacao{{true, false, false, false}, "_A", "_NA_SA"},
                    CasoSituacao{{false, true, false, false}, "_R", "_NR_SR"},
                    CasoSituacao{{false, false, true, false}, "_N", "_NN_SN"},
                    CasoSituacao{{true, false, true, true}, "_A_N_S", "_SA_SR_SN_NA_SA_NN_SN"},
                    CasoSituacao{{false, false, false, false}, "", ""}));

TEST(Gerados, PorBotao)
{
    struct
    {
        // The filter to encode, then the value held before it and the one expected after it.
        FiltroCotacao f;
        const char *anterior;
        const char *esperado;
    } casos[] = {
        {FiltroCotacao::Todos, "N", "GN"},
        {FiltroCotacao::Gerados, "N", "G"},
        {FiltroCotacao::NaoGerados, "GN", "N"},
        {FiltroCotacao::Nenhum, "G", "G"}, // nothing checked keeps the last value
        {FiltroCotacao::Nenhum, "", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(gerados(c.f, QString::fromLatin1(c.anterior)), QString::fromLatin1(c.esperado))
            << c.esperado;
}

// The comparison is exact: a list, an empty text and a lower-case "t" all give one blank, not an
// empty text.
TEST(FlagTodos, SomenteTParaTodos)
{
    EXPECT_EQ(flagTodos(QStringLiteral("T")), QStringLiteral("T"));
    EXPECT_EQ(flagTodos(QStringLiteral("_001")), QStringLiteral(" "));
    EXPECT_EQ(flagTodos(QString()), QStringLiteral(" "));
    EXPECT_EQ(flagTodos(QStringLiteral("t")), QStringLiteral(" "));
}

TEST(ArgumentosGetPedColeta, OrdemFormaEValores)
{
    FiltroPedColeta f;
    f.listaFornecedor = QStringLiteral("T");
    f.listaRegiao = QStringLiteral("_001_002");
    f.listaComprador = QStringLiteral("T");
    f.listaOperador = QStringLiteral("_ANA");
    f.dataIni = sup::DateTime::fromDate(2026, 12, 6);
    f.dataFin = sup::DateTime::fromDate(2026, 12, 12);
    f.produtoIni = QStringLiteral("01.001");
    f.produtoFin = QStringLiteral("01.999");
    f.situacao = {true, false, false, false};
    f.cotacao = FiltroCotacao::Todos;
    // The previous value is "N", so the "GN" expected as the seventh argument can only come from
    // the filter itself.
    const CodigosFiltro c = codigosFiltro(f, QStringLiteral("N"));
    const sup::ArgList a = argumentosGetPedColeta(f, c);
    // This must stop the test on a wrong size, because the loop below indexes fourteen places.
    ASSERT_EQ(a.size(), 14);

    // The region list is followed by the blank that stands for "not all". The lists that are "T"
    // are followed by another "T", and the operator's list has no such flag after it.
    const sup::Variant esperado[14] = {
        "T",  "T", "_001_002", " ",    f.dataIni, f.dataFin, "GN",
        "_A", "T", "T",        "_ANA", "01.001",  "01.999",  "_NA_SA",
    };
    // Everything goes by reference but the two dates and the two product texts.
    const bool porReferencia[14] = {true, true, true, true, false, false, true,
                                    true, true, true, true, false, false, true};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(a[i].value(), esperado[i]) << "argumento " << i + 1;
        EXPECT_EQ(a[i].byRef(), porReferencia[i]) << "argumento " << i + 1;
    }
}

} // namespace
