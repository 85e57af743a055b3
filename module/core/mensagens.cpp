/*
 * Holds the message texts of the main screen in one constant table and serves them by key. The
 * table is the single source: mensagensCtrlPedColeta exposes it whole, textoMensagem looks a text
 * up through a hash built from it, and existeMensagem scans it directly. Both lookups ignore
 * letter case, so two entries whose keys differ in case alone would count as the same key. A new
 * message needs one new table row and no other change here.
 */
#include "core/mensagens.h"

#include <QHash>

namespace Cli_sup03600 {

namespace {

// msgPadrao of the main screen.
constexpr Mensagem kMensagens[] = {
    {"Excl", "Confirma exclusão?"},
    {"Existe_Inconsistencia", "Não foi gerada cotação para um ou mais itens. Deseja visualizar relatório "
                              "contendo as inconsistências?"},
    {"Dt_Expiracao_DINF", "Data/hora de expiração deveria ser informada."},
    {"Assunto", "Pedido de Coleta - Nova Data de Expiração"},
    {"SubGrupo", "Subgrupo de Produtos"},
    {"Numero", "Número: "},
    {"Data_Expiracao", "Data de Expiração: "},
    {"Email_NCad", "Não há e-mail cadastrado para o operador do sistema."},
    {"Email_Forn_NCad", "E-mail não cadastrado para o fornecedor."},
    {"1", "The user canceled the process; no message was sent."},
    {"2", "One or more unspecified errors occurred; no message was sent."},
    {"3", "There was no default logon, and the user failed to log on successfully when the logon dialog box "
          "was displayed. No message was sent."},
    {"5", "There was insufficient memory to proceed. No message was sent."},
    {"9", "There were too many file attachments; no message was sent."},
    {"10", "There were too many recipients; no message was sent."},
    {"11", "The specified attachment was not found; no message was sent."},
    {"12", "The specified attachment could not be open; no message was sent."},
    {"14", "A recipient did not appear in the address list; no message was sent."},
    {"15", "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent."},
    {"18", "The text in the message was too large to sent; the message was not sent."},
    {"21", "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not "
           "set. No message was sent."},
    {"Mensagem", "Sr. Fornecedor,\r\n favor alterar os preços dos pedidos de coleta abaixo (através do site) "
                 "conforme as negociações realizadas:\r\n "},
    {"SMTP_NCad", "Servidor de mensagens enviadas(SMTP) não cadastrado para a filial de processamento."},
    {"Forn_deve", "Fornecedor deve ser informado."},
    {"Comprador_deve", "Comprador deve ser informado."},
    {"Titulo_Comprador", "Comprador"},
    {"Cotacao_Entra_Lista", "Cotação entra na lista de preços?"},
    {"Considera_Marca", "Considerar marca dos produtos?"},
    {"Regiao_deve", "Região deve ser informada."},
    {"DtIni_deve", "Data inicial deve ser informada."},
    {"DtFin_deve", "Data final deve ser informada."},
    {"N_Ha_Dados", "Não há dados a serem listados."},
    {"Ret_NRecebido", "Retornando situação dos pedidos de coleta para \"Não Recebido\""},
    {"Dt_Inv", "Data de validade inicial deve ser menor ou igual a data de validade final."},
    {"Regiao_NCad", "Não há região cadastrada."},
    {"Regiao", "Regiao"},
    {"Fornec", "Fornecedor"},
    {"Fornec_NCad", "Não há fornecedor cadastrado."},
    {"Cot_ja_Ger", "Cotação já gerada."},
    {"N_Dados", "Não há dados a serem listados."},
    {"tpJuridica", "Inscr. Jurídica"},
    {"tpCPF", "Física"},
    {"tpCGC", "Jurídica"},
    {"tpOutros", "Outros"},
    {"CONF", "Deseja gerar as cotações de preços conforme os pedidos marcados?"},
    {"CONF_Equalizacao", "Deseja realizar a equalização de fornecedores conforme os pedidos marcados?"},
    {"N_ha_PedCol_GCot", "Nenhum pedido de coleta aceito foi selecionado."},
    {"N_ha_PedCol", "Nenhum pedido de coleta foi selecionado."},
    {"N_ha_PedCol_Ret", "Nenhum pedido de coleta aceito foi selecionado."},
    {"Qtde_Total", "Total/Total Preço Inf.: "},
    {"Qtde_Total_1", " Total Região/Preço Inf. Região.: "},
    {"Situacao_DINF", "Situação deve ser informada."},
    {"Considera_GrupProd",
     "Deseja considerar um ou mais subgrupos de produtos para a exibição das informações do fornecedor?"},
    {"Recusado", "Recusado"},
    {"Aceito", "Aceito"},
    {"Naoenviado", "Não Recebido"},
    {"Ped_N_Aceito", "Pedido de Coleta não recebido."},
    {"GetPedColeta", "Recebendo dados do servidor..."},
    {"error_cot", "Ocorreram erros durante a operação, pois um ou mais pedidos já possuem uma cotação de "
                  "preços. São eles:"},
    {"Atualiza_Ped_Mercadum", "Deseja atualizar os pedidos de coleta correspondentes?"},
    {"Receb_Atualiza_Mercadum", "Recebendo dados do Mercadum."},
    {"N_AtualizaMercadum", "Não há dados de pedido selecionados para serem atualizados."},
    {"Suces_Mercadum", "Os dados foram atualizados com sucesso."},
    {"Ja_Atualizado", "Já Atualizado"},
    {"N_Atualizado", "Ainda não atualizado"},
    {"error_cot_atualiza",
     "Ocorreram erros durante a operação, pois um ou mais pedidos já possuem uma cotação de preços."},
    {"erro_atu_mercadum_pedido", "Ocorreram erros ao atualizar os pedidos selecionados."},
    {"Somente_Oracle", "Opção disponível apenas para banco de dados ORACLE."},
    {"Atu_Recente_Mercadum", "Deseja atualizar os pedidos de coleta no Mercadum?"},
    {"Ja_Possui_Cotacao", "Os pedidos de coleta abaixo já possuíam cotação de preços e não foram cotados "
                          "novamente:"},
    {"N_Gera_List_Definitiva",
     "Não foi gerada cotação para um ou mais pedidos de coleta pois estes possuem uma data de validade para "
     "a qual já existe uma lista de preços cujo status é ou já foi \"Definitiva\"."},
    {"Negociacao", "Em Negociação"},
    {"A_Negociacao", "Aceito e Em Negociação"},
    {"R_Negociacao", "Recusado e Em Negociação"},
    {"N_Negociacao", "Não Recebido e Em Negociação"},
    {"N_Operador_Cad", "Não há operador cadastrado."},
    {"Operador", "Operador"},
    {"Operador_deve", "Operador deve ser informado."},
    {"Erro_Delete", "Não existe pedido de coleta selecionado para exclusão."},
    {"Conf_Delete", "Confirma exclusão do(s) pedido(s) de coleta selecionado(s)."},
    {"Prod_N_Cad", "Produto não cadastrado."},
    {"Prod_Fin_Inf", "Produto final deve ser informado."},
    {"Prod_Ini_Inf", "Produto inicial deve ser informado."},
    {"Prod_Maior", "Produto inicial deve ser menor ou igual ao produto final."},
    {"Qtd_Comprar", "Deseja calcular a Quantidade a Comprar para os produtos dos pedidos selecionados?"},
    {"Qtd_Comp_Concluido", "Cálculo de quantidade a comprar concluído."},
    {"Duplica", "Deseja duplicar os pedidos selecionados?"},
    {"ERRO_DADOS_FILIAL_SMTP",
     "Servidor de mensagens enviadas(SMTP) não cadastrado para a filial de processamento."},
    {"ERRO_DADOS_FILIAL_LOGIN",
     "Login de servidor de mensagens enviadas(SMTP) não cadastrado para a filial de processamento."},
    {"ERRO_DADOS_FILIAL_SENHA",
     "Senha de servidor de mensagens enviadas(SMTP) não cadastrada para a filial de processamento."},
    {"ERRO_DADOS_OPERADOR_LOGIN", "Login não cadastrado para o operador do sistema."},
    {"ERRO_DADOS_OPERADOR_SENHA", "Senha não cadastrada para o operador do sistema."},
    {"ERRO_DADOS_FORNECEDOR", "E-mail não cadastrado para o fornecedor."},
};

} // namespace

// Gives a view of the table in its written order, with the keys in their original case. Nothing is
// copied: the array has static storage, so the span stays valid for the whole run and the caller
// has nothing to release.
std::span<const Mensagem> mensagensCtrlPedColeta()
{
    return kMensagens;
}

// Returns the text as it stands in the table, including trailing blanks and line breaks; "Numero",
// for instance, ends in a blank, so a value can follow it directly. An unknown key raises nothing
// and gives an empty string. The key is not trimmed, so a blank around it makes the lookup fail.
QString textoMensagem(const QString &chave)
{
    // Keys compare without regard to letter case, as the host's message tables do.
    static const QHash<QString, QString> porChave = [] {
        // Built once, on the first call, and shared by all later ones. The language guarantees
        // that concurrent first calls wait for a single initialization, and after it the hash is
        // only read.
        QHash<QString, QString> h;
        // Keys are stored in lower case to match the lowered key of the lookup; changing one side
        // alone would break it. "Excl" is stored as "excl", so "EXCL" finds "Confirma exclusão?".
        // A repeated key would replace the earlier text, so the last row would win. The conversion
        // from UTF-8 keeps the accents, provided that the literals are compiled as UTF-8.
        for (const Mensagem &m : kMensagens)
            h.insert(QString::fromUtf8(m.chave).toLower(), QString::fromUtf8(m.texto));
        return h;
    }();
    // A missing key yields a default QString, which looks the same as an entry with an empty text;
    // existeMensagem tells the two apart. Key "4", for example, has no row between "3" and "5" and
    // gives an empty string.
    return porChave.value(chave.toLower());
}

// Answers whether the table has the key, whatever its text is. It walks the array instead of the
// hash in textoMensagem, so the cost grows with the table, and a call here does not trigger the
// building of that hash.
bool existeMensagem(const QString &chave)
{
    for (const Mensagem &m : kMensagens) {
        // The comparison must accept the same keys as the lowering in textoMensagem, or a key
        // reported here could come back without a text. The keys are plain ASCII, for which both
        // ways agree: "conf" matches "CONF" but not "CONF_Equalizacao", since the whole key is
        // compared.
        if (chave.compare(QString::fromUtf8(m.chave), Qt::CaseInsensitive) == 0)
            return true;
    }
    // Reached after the full table was scanned without a match, as happens for an empty key.
    return false;
}

} // namespace Cli_sup03600
