/*
 * Sends one price-change notice for each row of a supplier dataset and supplies the texts it uses.
 * carregaFornEmail fills and orders that dataset; confirEmailAlteracao then walks it, splitting
 * the encoded codes, choosing the addresses, looking the order up in the main list and composing
 * the body before sending by SMTP or by the simple sender. A row that fails is registered and the
 * walk goes on, while missing sender settings stop the run before the first message.
 */
#include "core/avisoalteracao.h"

#include "core/equalizacao.h"
#include "core/format.h"
#include "core/mensagens.h"

#include <exception>

namespace Cli_sup03601 {

using sup::ClientDataSet;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString campo(const ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// The order's number and date in the main screen's list, without moving its cursor (its
// after-scroll handling would read the items again); empty when the list does not hold it.
void localizaPedido(const ClientDataSet &pedidos, const QString &cdFilial, const QString &nrPedColeta,
                    const ItemAviso &item, QString &nrPedGrid, QString &data)
{
    // Cleared first, so that each early return hands back empty texts.
    nrPedGrid.clear();
    data.clear();
    if (!pedidos.active())
        return;
    // The values must follow the order of the field names. No locate option is passed here, unlike
    // the searches that ignore letter case.
    const int r = pedidos.findRow(QStringLiteral("CDFILIAL;NRPEDCOLETA;CDREGIAO;CDFORNECED"),
                                  {cdFilial, nrPedColeta, item.cdRegiao, item.cdForneced});
    if (r < 0)
        return;
    // fieldByName serves only to give the column's index; its own value would be that of the
    // current row, not of row r.
    nrPedGrid = pedidos.valueAt(r, pedidos.fieldByName(QStringLiteral("NRPEDGRID")).index()).toString();
    data = pedidos.valueAt(r, pedidos.fieldByName(QStringLiteral("DTPEDCOLETA")).index()).toString();
}

} // namespace

QList<QPair<QString, QString>> mensagensConfirmacao()
{
    QList<QPair<QString, QString>> m = {
        {QStringLiteral("Atualiza"), QStringLiteral("Atualizando dados no servidor...")},
        {QStringLiteral("AlteracaoPrec"), QStringLiteral("Alteração de preço: de %s para %s")},
        {QStringLiteral("CONF_ENVIO"),
         QStringLiteral("Deseja enviar e-mail aos fornecedores informando-os sobre alterações de preços?")},
        {QStringLiteral("Enviando_Email"), QStringLiteral("Enviando e-mail aos fornecedores...")},
        {QStringLiteral("Utiliza_SMTP"),
         QStringLiteral("Deseja utilizar SMTP da filial para enviar e-mail?")},
        {QStringLiteral("Assunto"), QStringLiteral("Pedido de Coleta - Confirmação de Alteração de Preços")},
        {QStringLiteral("Mensagem"),
         QStringLiteral(
             "Sr. Fornecedor,\r\n   segue abaixo os pedidos de Coleta e respectivos itens que sofreram "
             "alterações de preços após as negociações realizadas:") +
             QString(38, QLatin1Char(' '))},
        {QStringLiteral("Numero"), QStringLiteral("Número: ")},
        {QStringLiteral("Data"), QStringLiteral("Data do Pedido: ")},
        {QStringLiteral("Produto"), QStringLiteral("Produto: teste")},
        {QStringLiteral("Var_Preco"), QStringLiteral("Preço Antes/Preço Depois: ")},
    };
    // The failure texts are the main screen's, word for word.
    for (const Cli_sup03600::Mensagem &e : Cli_sup03600::mensagensCtrlPedColeta()) {
        const QString chave = QString::fromUtf8(e.chave);
        bool numero = false;
        chave.toUInt(&numero);
        // A key that reads as an unsigned number is taken over, as are the three named ones; the
        // other texts of the main screen stay out.
        if (numero || chave == QLatin1String("Email_NCad") || chave == QLatin1String("SMTP_NCad") ||
            chave == QLatin1String("Email_Forn_NCad"))
            m.append({chave, QString::fromUtf8(e.texto)});
    }
    return m;
}

// Only the names of product and brand are kept, as the notice shows no codes for them. The region
// code is the first 3 characters, or the whole text when it is shorter.
ItemAviso separaItemAviso(const QString &cocRegiao, const QString &cocForneced, const QString &cocProduto)
{
    ItemAviso i;
    separaCodNome(cocForneced, i.cdForneced, i.nmForneced);
    i.cdRegiao = cocRegiao.left(3);
    QString cdProduto, cdMarca;
    separaProduto(cocProduto, i.nmProduto, cdProduto, cdMarca, i.nmMarca);
    return i;
}

// The labels already end in a blank and b adds another: "Número: " with order 123 gives two blanks
// before 123. The prices follow their label directly, so 2.5 and 3 are joined by a slash with no
// blanks around it.
QString corpoAvisoAlteracao(const TextoChave &msg, const QString &nrPedGrid, const QString &dataPedido,
                            const ItemAviso &item, double precoAntes, double precoDepois)
{
    const QChar b = QLatin1Char(' ');
    return msg(QStringLiteral("Mensagem")) + kCrLf + msg(QStringLiteral("Numero")) + b + nrPedGrid + kCrLf +
           msg(QStringLiteral("Data")) + b + dataPedido + kCrLf + msg(QStringLiteral("Produto")) + b +
           item.nmProduto + QLatin1Char('-') + item.nmMarca + b + msg(QStringLiteral("Var_Preco")) +
           sup::FloatToStr(precoAntes) + QLatin1Char('/') + sup::FloatToStr(precoDepois);
}

ServidorSmtp separaServidorSmtp(const QString &dsSmtpEmailF)
{
    ServidorSmtp s;
    // The first colon divides host from port: "host:2525" gives port 2525, "host" alone keeps the
    // default of ServidorSmtp, and "host:" has an empty port text, which becomes 0.
    const qsizetype dois = dsSmtpEmailF.indexOf(QLatin1Char(':'));
    if (dois < 0) {
        s.host = dsSmtpEmailF.trimmed();
        return s;
    }
    s.host = dsSmtpEmailF.left(dois).trimmed();
    bool ok = false;
    const int porta = dsSmtpEmailF.mid(dois + 1).trimmed().toInt(&ok);
    // A port that is no number cannot be reached: 0 makes the SMTP client refuse the server.
    s.porta = ok ? porta : 0;
    return s;
}

// For the SMTP path only; the simple sender gets its copies through copiaEmail. The replacement is
// done on a local copy, so the caller's text keeps its semicolons.
QString copiaSmtp(const QString &copias)
{
    QString lista = copias;
    return lista.replace(QLatin1Char(';'), QLatin1Char(','));
}

// confirEmailAlteracao reads each of these columns by its name as text, so renaming one here means
// changing it there too.
void defineCdsFornEmail(ClientDataSet &ds)
{
    using sup::FieldType;
    const auto texto = [&ds](const char *nome, int tamanho) {
        ds.addField(QString::fromLatin1(nome), FieldType::String, tamanho);
    };
    texto("COCREGIAO", 35);
    texto("CDFILIAL", 4);
    texto("NRPEDCOLETA", 10);
    texto("COCFORNECED", 63);
    texto("COCPRODUTO", 91);
    ds.addField(QStringLiteral("PRECOANTES"), FieldType::Float);
    ds.addField(QStringLiteral("PRECODEPOIS"), FieldType::Float);
    texto("DSMAILPEDCOLCOP", 400);
    texto("DSEMAILPEDCOLFO", 100);
}

void carregaFornEmail(ClientDataSet &ds, const sup::DataPacket &pacote)
{
    ds.close();
    ds.setData(pacote);
    // The index is added only once, so the dataset can be loaded repeatedly. Ordering by supplier
    // makes the walk handle one supplier's rows together.
    if (!ds.hasIndex(QStringLiteral("cdsFornEmailIndex1")))
        ds.addIndex(QStringLiteral("cdsFornEmailIndex1"), QStringLiteral("COCFORNECED"));
    ds.setIndexName(QStringLiteral("cdsFornEmailIndex1"));
    ds.first();
}

QString confirEmailAlteracao(ClientDataSet &fornEmail, ClientDataSet &pedidos,
                             ClientDataSet &cdsErroEmailForn, ClientDataSet &cdsErroEnvioEmail,
                             const EnvioAlteracao &e, const TextoChave &msg)
{
    // Done ahead of the early returns, so that a run with nothing to send does not leave the
    // failures of an earlier one on view.
    Cli_sup03600::limpaFalhasEmail(cdsErroEmailForn, cdsErroEnvioEmail);
    if (!fornEmail.active() || fornEmail.isEmpty())
        return QString();
    // Required for both ways of sending, although only the SMTP message carries it as the sender
    // here.
    if (e.dsEmailOper.trimmed().isEmpty())
        return msg(QStringLiteral("Email_NCad"));
    if (e.smtp && e.dsSmtpEmailF.trimmed().isEmpty())
        return msg(QStringLiteral("SMTP_NCad"));
    const QString assunto = msg(QStringLiteral("Assunto"));
    const ServidorSmtp servidor = separaServidorSmtp(e.dsSmtpEmailF);
    for (fornEmail.first(); !fornEmail.eof(); fornEmail.next()) {
        const ItemAviso item = separaItemAviso(campo(fornEmail, "COCREGIAO"), campo(fornEmail, "COCFORNECED"),
                                               campo(fornEmail, "COCPRODUTO"));
        // The lookup is optional: without it the supplier's record is blank, and only the
        // addresses in the row itself can be used.
        const FornecedorAviso forn = e.fornecedor ? e.fornecedor(item.cdForneced) : FornecedorAviso{};
        // The row's own copies and recipient come first; the supplier's record fills in only what
        // is blank after trimming.
        QString copias = campo(fornEmail, "DSMAILPEDCOLCOP").trimmed();
        if (copias.isEmpty())
            copias = forn.dsMailCotCop.trimmed();
        QString para = campo(fornEmail, "DSEMAILPEDCOLFO").trimmed();
        if (para.isEmpty())
            para = forn.dsEmailCot.trimmed();

        // Filled in before the sending, because the same subject and body go into the message and,
        // if it fails, into the failure record.
        Cli_sup03600::FalhaEmail f;
        f.cdFilial = campo(fornEmail, "CDFILIAL");
        f.cdForneced = item.cdForneced;
        f.tipo = QStringLiteral("A");
        f.nome = item.nmForneced;
        f.assunto = assunto;
        QString data;
        // Fills the number and date by reference, so it must run before the body is composed. An
        // order missing from the list leaves both blank, and the notice still goes out.
        localizaPedido(pedidos, f.cdFilial, campo(fornEmail, "NRPEDCOLETA"), item, f.nrPedidoCol, data);
        f.corpo = corpoAvisoAlteracao(msg, f.nrPedidoCol, data, item,
                                      fornEmail.fieldByName(QStringLiteral("PRECOANTES")).asFloat(),
                                      fornEmail.fieldByName(QStringLiteral("PRECODEPOIS")).asFloat());
        f.endereco = para;
        // A supplier with no address does not end the run: the failure is registered and the loop
        // moves to the next row.
        if (para.isEmpty()) {
            f.erro = msg(QStringLiteral("Email_Forn_NCad"));
            Cli_sup03600::registraFalhaEmail(cdsErroEmailForn, cdsErroEnvioEmail, f);
            continue;
        }
        // Starts at 0, meaning sent, for each row. The simple sender returns a code, while the
        // SMTP sender reports failure only by throwing.
        unsigned codigo = 0;
        try {
            if (e.smtp) {
                MensagemSmtp m;
                m.host = servidor.host;
                m.porta = servidor.porta;
                m.usuario = e.dsEmailFili.trimmed();
                m.senhaCifrada = e.cdSenhaEmailF.trimmed();
                m.remetente = e.dsEmailOper.trimmed();
                m.destinatario = para;
                m.copias = copiaSmtp(copias);
                m.assunto = f.assunto;
                m.corpo = f.corpo;
                // Thrown inside the try, so a missing sender becomes an ordinary failure of this
                // row.
                if (!e.enviaSmtp)
                    throw std::runtime_error("no SMTP sender");
                e.enviaSmtp(m);
            } else {
                codigo = Cli_sup03600::enviaEmailSimples(e.enviaSimples, f.assunto, f.corpo,
                                                         Cli_sup03600::destinatarioEmail(f.nome, para, false),
                                                         Cli_sup03600::copiaEmail(copias));
            }
        } catch (const std::exception &) {
            // Every standard exception becomes code 2; its own text is not kept, and the recorded
            // one comes from textoCodigoEmail.
            codigo = 2;
        }
        if (codigo != 0) {
            f.erro = Cli_sup03600::textoCodigoEmail(codigo, msg);
            Cli_sup03600::registraFalhaEmail(cdsErroEmailForn, cdsErroEnvioEmail, f);
        }
    }
    // Reached even when rows have failed: an empty result means only that the walk was completed,
    // so the caller must look in the two error datasets.
    fornEmail.first();
    return QString();
}

} // namespace Cli_sup03601
