// The main screen's message table.
#include "core/mensagens.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Cli_sup03600;

namespace {

// Lookup ignores case, as the "n_dados" check below shows, so two keys differing only in case
// would compete for one message. Lowering each key before storing it exposes such a pair.
TEST(Mensagens, ChavesUnicasSemDiferencaDeCaixa)
{
    QSet<QString> vistas;
    for (const Mensagem &m : mensagensCtrlPedColeta()) {
        const QString k = QString::fromUtf8(m.chave).toLower();
        EXPECT_FALSE(vistas.contains(k)) << m.chave;
        vistas.insert(k);
        // No entry may have an empty text, because an empty string is what textoMensagem returns
        // for a key that is not in the table.
        EXPECT_FALSE(QString::fromUtf8(m.texto).isEmpty()) << m.chave;
    }
    // The table's own keys and Ja_Possui_Cotacao, the end of a quotation run that passed over
    // orders quoted already.
    EXPECT_EQ(vistas.size(), 93);
}

TEST(Mensagens, Textos)
{
    struct
    {
        const char *chave;
        const char *texto;
    } casos[] = {
        {"Email_Ncad", "Não há e-mail cadastrado para o operador do sistema."}, // looked up so
        {"forn_deve", "Fornecedor deve ser informado."},
        {"Ret_NRecebido", "Retornando situação dos pedidos de coleta para \"Não Recebido\""},
        {"Mensagem",
         "Sr. Fornecedor,\r\n favor alterar os preços dos pedidos de coleta abaixo (através do site) "
         "conforme as negociações realizadas:\r\n "},
        {"Qtde_Total_1", " Total Região/Preço Inf. Região.: "},
        {"GetPedColeta", "Recebendo dados do servidor..."},
        {"Regiao", "Regiao"},
        {"21", "A recipient matched more than one of the recipient descriptor structures and "
               "MAPI_DIALOG was not set. No message was sent."},
        {"Ja_Possui_Cotacao",
         "Os pedidos de coleta abaixo já possuíam cotação de preços e não foram cotados novamente:"},
        {"N_Comp_Cad", ""}, // the table lacks it
    };
    // Keys and texts are decoded as UTF-8 because of the accents, and compared exactly, including
    // line breaks and leading or trailing blanks.
    for (const auto &c : casos)
        EXPECT_EQ(textoMensagem(QString::fromUtf8(c.chave)), QString::fromUtf8(c.texto)) << c.chave;
    // An empty text alone does not say whether a key exists, so existeMensagem is checked
    // separately.
    EXPECT_FALSE(existeMensagem(QStringLiteral("N_Comp_Cad")));
    EXPECT_TRUE(existeMensagem(QStringLiteral("n_dados")));
}

} // namespace
