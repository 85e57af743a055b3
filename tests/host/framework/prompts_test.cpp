// The prompt service and its script, and message tables.
#include "framework/framework.h"
#include "framework/messages.h"
#include "framework/promptscript.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace sup;

// Checks that a PromptScript answers the prompts sent through Prompts in the scripted order and
// records them, and that a surprise, a different text or an unused step fails the test. The
// failure tests create the script inside the checked statement, because its destruction belongs to
// what is checked. The Messages tests look up texts in a TMessages table and show them through the
// same prompt service.
TEST(PromptScript, AnswersInOrderAndRecords)
{
    PromptScript script;
    // "gerar" is only a part of the question shown, so a step matches on a fragment of the text.
    script.yes("gerar").expectError("Fornecedor deve ser informado.");
    EXPECT_EQ(Prompts::message(DialogType::Confirmation, "Deseja gerar as cotações?",
                               DialogButton::Yes | DialogButton::No),
              ModalResult::Yes);
    Prompts::error("Fornecedor deve ser informado.");
    EXPECT_TRUE(script.done());
    const auto shown = script.shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].type, DialogType::Confirmation);
    EXPECT_EQ(shown[0].result, ModalResult::Yes);
    EXPECT_EQ(shown[1].text, "Fornecedor deve ser informado.");
    EXPECT_EQ(shown[1].title, "Erro");
}

TEST(PromptScript, UnexpectedPromptFailsTheTest)
{
    // The macro wants exactly one failure, so the inner EXPECT_EQ must hold: an unexpected prompt
    // is answered with Cancel.
    EXPECT_NONFATAL_FAILURE(
        {
            PromptScript script;
            EXPECT_EQ(Prompts::message(DialogType::Information, "Surpresa", DialogButton::Ok),
                      ModalResult::Cancel);
        },
        "Unexpected prompt: Informação box \"Surpresa\"");
}

TEST(PromptScript, PromptOfAnotherTextFailsTheTest)
{
    // A prompt that doesn't match must leave its step waiting. The second error then meets that
    // step; had it been used up, a second failure would break the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            PromptScript script;
            script.expectError("Data inválida.");
            Prompts::error("Região deve ser informada.");
            Prompts::error("Data inválida.");
        },
        "expected: Erro box \"Data inválida.\"");
}

TEST(PromptScript, StepNeverShownFailsTheTest)
{
    // Nothing asks the script for its state here; the failure arises when it goes out of scope.
    EXPECT_NONFATAL_FAILURE(
        {
            PromptScript script;
            script.ok("Nada");
        },
        "Prompt expected but never shown");
}

TEST(Messages, KeysIgnoreLetterCase)
{
    TMessages msg{{"Email_NCad", "Não há e-mail cadastrado para o operador do sistema."},
                  {"N_ha_PedCol", "Nenhum pedido de coleta foi selecionado."}};
    struct Case
    {
        const char *key;
        const char *text;
    };
    // The last key is not in the table, and the answer names it exactly as it was asked for.
    const Case cases[] = {
        {"Email_NCad", "Não há e-mail cadastrado para o operador do sistema."},
        {"Email_Ncad", "Não há e-mail cadastrado para o operador do sistema."},
        {"EMAIL_NCAD", "Não há e-mail cadastrado para o operador do sistema."},
        {"n_ha_pedcol", "Nenhum pedido de coleta foi selecionado."},
        {"N_Comp_Cad", "Mensagem não cadastrada: N_Comp_Cad"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(msg.Msg(c.key), QString::fromUtf8(c.text)) << c.key;
}

TEST(Messages, ShowMsgReturnsTheModalResult)
{
    TMessages msg{{"CONF", "Deseja gerar as cotações de preços conforme os pedidos marcados?"}};
    PromptScript script;
    script
        .expectMessage(DialogType::Confirmation,
                       "Deseja gerar as cotações de preços conforme os pedidos marcados?", ModalResult::Yes)
        .expectMessage(DialogType::Confirmation,
                       "Deseja gerar as cotações de preços conforme os pedidos marcados?", ModalResult::No);
    // The plain numbers pin the values of the results: Yes is 6 and No is 7.
    EXPECT_EQ(msg.ShowMsg("conf", DialogType::Confirmation, DialogButton::Yes | DialogButton::No), 6);
    EXPECT_EQ(msg.ShowMsg("Conf", DialogType::Confirmation, DialogButton::Yes | DialogButton::No), 7);
}

TEST(PromptScript, HistoryKeepsTheLatestPrompts)
{
    PromptScript script;
    // The count runs on across tests, so only its growth is compared.
    const qint64 before = Prompts::shownCount();
    for (int i = 0; i < Prompts::historyLimit + 20; ++i)
        script.ok(QString::number(i));
    for (int i = 0; i < Prompts::historyLimit + 20; ++i)
        Prompts::information(QString::number(i));
    EXPECT_EQ(Prompts::shownCount(), before + Prompts::historyLimit + 20);
    EXPECT_EQ(Prompts::history().size(), Prompts::historyLimit);
    // Numbering starts at 0, so the last of historyLimit + 20 prompts is historyLimit + 19. The 20
    // oldest have dropped out.
    EXPECT_EQ(Prompts::history().last().text, QString::number(Prompts::historyLimit + 19));
    EXPECT_EQ(Prompts::history().last().result, ModalResult::Ok);
    EXPECT_EQ(script.shown().size(), Prompts::historyLimit);
}
