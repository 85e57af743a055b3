// Percentage, totals, coded texts, marks, week spins and delete enabling of the main screen.
#include "core/mensagens.h"
#include "core/regras.h"

#include <gtest/gtest.h>

using namespace Cli_sup03600;

namespace {

TEST(Percentual, TresCasos)
{
    struct
    {
        sup::Variant anterior, unitario;
        double esperado;
        Tendencia seta;
    } casos[] = {
        {0.0, 12.5, 100.0, Tendencia::Sobe},
        {10.0, 9.0, -10.0, Tendencia::Desce},
        {0.0, 0.0, 0.0, Tendencia::Mantem},
        {sup::Variant(), sup::Variant(), 0.0, Tendencia::Mantem}, // null counts as 0
        {sup::Variant(), -3.0, 0.0, Tendencia::Mantem},
        {8.0, 10.0, 25.0, Tendencia::Sobe},
        {5.0, 5.0, 0.0, Tendencia::Mantem},
        {4.0, sup::Variant(), -100.0, Tendencia::Desce},
    };
    for (const auto &c : casos) {
        const double p = percentual(c.anterior, c.unitario);
        EXPECT_DOUBLE_EQ(p, c.esperado)
            << c.anterior.toString().toStdString() << " " << c.unitario.toString().toStdString();
        EXPECT_EQ(tendencia(p), c.seta) << c.esperado;
    }
}

TEST(Totais, TextoComZeroParaLinhaAusente)
{
    const QString c = valorTotal(true, sup::Variant(qint64(12)));
    const QString d = valorTotal(true, sup::Variant(qint64(7)));
    const QString a = valorTotal(false, sup::Variant());
    const QString b = valorTotal(true, sup::Variant("3"));
    EXPECT_EQ(a, QStringLiteral("0"));
    EXPECT_EQ(textoTotais(textoMensagem(QStringLiteral("Qtde_Total")),
                          textoMensagem(QStringLiteral("Qtde_Total_1")), c, d, a, b),
              QStringLiteral("Total/Total Preço Inf.: 12/7 Total Região/Preço Inf. Região.: 0/3"));
}

TEST(TextosCodificados, Situacao)
{
    struct
    {
        const char *codigo;
        const char *texto;
    } casos[] = {
        {"NA", "Aceito"},
        {"NR", "Recusado"},
        {"NN", "Não Recebido"},
        {"SN", "Não Recebido e Em Negociação"},
        {"SS", "Em Negociação"},
        {"SA", "Aceito e Em Negociação"},
        {"SR", "Recusado e Em Negociação"},
        {"XX", ""},
        {"", ""},
        {"na", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(textoMensagem(chaveSituacao(QString::fromLatin1(c.codigo))), QString::fromUtf8(c.texto))
            << c.codigo;
}

TEST(TextosCodificados, TipoJuridicoEMercadum)
{
    struct
    {
        QString (*chave)(const QString &);
        const char *codigo;
        const char *texto;
    } casos[] = {
        {chaveTipoJuridico, "F", "Física"},
        {chaveTipoJuridico, "I", "Inscr. Jurídica"},
        {chaveTipoJuridico, "J", "Jurídica"},
        {chaveTipoJuridico, "O", "Outros"},
        {chaveTipoJuridico, "JX", "Jurídica"}, // only the first character counts
        {chaveTipoJuridico, "X", ""},
        {chaveTipoJuridico, "", ""},
        {chaveMercadum, "N", "Ainda não atualizado"},
        {chaveMercadum, "S", "Já Atualizado"},
        {chaveMercadum, "", ""},
        {chaveMercadum, "X", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(textoMensagem(c.chave(QString::fromLatin1(c.codigo))), QString::fromUtf8(c.texto))
            << c.codigo;
}

TEST(Marcas, AlternaEMarcaTodos)
{
    EXPECT_EQ(alternaMarca(QStringLiteral("S")), QStringLiteral("N"));
    EXPECT_EQ(alternaMarca(QStringLiteral("N")), QStringLiteral("S"));
    EXPECT_EQ(alternaMarca(QString()), QStringLiteral("S"));
    EXPECT_EQ(alternaMarca(QStringLiteral("s")), QStringLiteral("S"));
    EXPECT_TRUE(marcado(QStringLiteral("S")));
    EXPECT_FALSE(marcado(QStringLiteral("s")));
    EXPECT_EQ(marcaTodos(true), QStringLiteral("S"));
    EXPECT_EQ(marcaTodos(false), QStringLiteral("N"));
}

TEST(Semanas, Ajuste)
{
    struct
    {
        int valor, semana31Dez, esperado;
    } casos[] = {
        {60, 53, 53}, {60, 52, 52}, {53, 52, 52}, {53, 53, 53}, {52, 52, 52}, {1, 52, 1}, {54, 53, 53},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ajustaSemana(c.valor, c.semana31Dez), c.esperado) << c.valor << " " << c.semana31Dez;
}

TEST(Exclusao, Habilitacao)
{
    EXPECT_FALSE(excluirHabilitado(false, QStringLiteral("NA")));
    EXPECT_TRUE(excluirHabilitado(false, QStringLiteral("SA")));
    EXPECT_TRUE(excluirHabilitado(false, QStringLiteral("NN")));
    EXPECT_FALSE(excluirHabilitado(true, QStringLiteral("SA")));
}

} // namespace
