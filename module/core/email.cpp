/*
 * Builds the notice that tells suppliers the new expiry date of their orders, sends it and keeps
 * what failed. confirEmailRetornoPed drives the run: it empties both failure datasets, composes
 * the text once, then either hands all orders to the server in one SMTP call or fetches the
 * addresses and sends order by order through the simple-mail function. Failures end up in a list
 * for display and in a set of full records, which entregaErroEnvioEmail passes to the server
 * afterwards. The hour functions turn typed text into the expiry time.
 */
#include "core/email.h"

#include "core/format.h"
#include "core/nucleo.h"
#include "core/strings.h"
#include "net/checkresult.h"
#include "wire/catalog.h"

#include <exception>

namespace Cli_sup03600 {

using sup::ClientDataSet;

namespace {

const QString kCocForneced = QStringLiteral("COCFORNECED");
const QString kErro = QStringLiteral("ERRO");
const QString kCrLf = QStringLiteral("\r\n");

QString campo(const ClientDataSet &ds, const char *nome)
{
    return ds.fieldByName(QString::fromLatin1(nome)).asString();
}

// The dataset must already be in append or edit; the callers here open the row first and post it
// after the last field.
void poe(ClientDataSet &ds, const char *nome, const QString &valor)
{
    ds.fieldByName(QString::fromLatin1(nome)).setAsString(valor);
}

} // namespace

// Name "Forn" with the list "a;b" gives "Forn<a,b>" when the replacement is asked for, and
// "Forn<a;b>" otherwise.
QString destinatarioEmail(const QString &nome, const QString &enderecos, bool trocaPontoVirgula)
{
    QString lista = enderecos;
    if (trocaPontoVirgula)
        lista.replace(QLatin1Char(';'), QLatin1Char(','));
    return nome + QLatin1Char('<') + lista + QLatin1Char('>');
}

// The opposite direction to the recipient: copies are separated by ";" for the simple-mail call,
// so "a,b" becomes "a;b".
QString copiaEmail(const QString &copias)
{
    QString lista = copias;
    return lista.replace(QLatin1Char(','), QLatin1Char(';'));
}

// The decimal code is itself the message key: code 2 looks up "2".
QString textoCodigoEmail(unsigned codigo, const TextoChave &msg)
{
    return msg(QString::number(codigo));
}

void limpaFalhasEmail(ClientDataSet &cdsErroEmailForn, ClientDataSet &cdsErroEnvioEmail)
{
    // The server's packets replace the field definitions; a new run starts from the stored ones.
    cdsErroEmailForn.close();
    cdsErroEmailForn.clearFields();
    defineCdsErroEmailForn(cdsErroEmailForn);
    cdsErroEmailForn.createDataSet();
    cdsErroEnvioEmail.close();
    cdsErroEnvioEmail.clearFields();
    defineCdsErroEnvioEmail(cdsErroEnvioEmail);
    cdsErroEnvioEmail.createDataSet();
}

// Writes to two datasets with different rules. A supplier whose three orders fail shows once in
// cdsErroEmailForn, with the first error, but leaves three records in cdsErroEnvioEmail, one per
// message. Texts are cut to fixed lengths before they are stored.
void registraFalhaEmail(ClientDataSet &cdsErroEmailForn, ClientDataSet &cdsErroEnvioEmail,
                        const FalhaEmail &f)
{
    if (!cdsErroEmailForn.active())
        cdsErroEmailForn.createDataSet();
    // The name is compared without regard to case; a match keeps the row that is there and its
    // error.
    if (cdsErroEmailForn.findRow(kCocForneced, {f.nome}, sup::LocateOption::CaseInsensitive) < 0) {
        cdsErroEmailForn.append();
        poe(cdsErroEmailForn, "COCFORNECED", f.nome.left(63));
        poe(cdsErroEmailForn, "ERRO", f.erro.left(200));
        cdsErroEmailForn.post();
    }
    if (!cdsErroEnvioEmail.active())
        cdsErroEnvioEmail.createDataSet();
    cdsErroEnvioEmail.append();
    poe(cdsErroEnvioEmail, "CDFILIAL", f.cdFilial);
    poe(cdsErroEnvioEmail, "NRPEDIDOCOL", f.nrPedidoCol);
    poe(cdsErroEnvioEmail, "CDFORNECED", f.cdForneced);
    poe(cdsErroEnvioEmail, "IDTIPOEMAILPCOL", f.tipo);
    poe(cdsErroEnvioEmail, "DSASSUNTOPEDCOL", f.assunto.left(500));
    poe(cdsErroEnvioEmail, "DSMENSPEDCOL", f.corpo.left(2000));
    poe(cdsErroEnvioEmail, "DSEMAILPEDCOL", f.endereco.left(50));
    // This field is optional in the dataset, so it is looked up with findField first; the fields
    // above are taken as present.
    if (cdsErroEnvioEmail.findField(QStringLiteral("DSRETORNOEMAIL")))
        poe(cdsErroEnvioEmail, "DSRETORNOEMAIL", f.erro.left(200));
    cdsErroEnvioEmail.post();
}

// A general failure is recognised by its shape: exactly one row, with no supplier in it. An empty
// result means that the rows, if any, belong to suppliers; a result holding an empty text is still
// a general failure, and the caller decides what to do with it.
std::optional<QString> falhaGeralEmail(ClientDataSet &ds)
{
    if (!ds.active() || ds.recordCount() != 1)
        return std::nullopt;
    ds.first();
    if (!campo(ds, "COCFORNECED").isEmpty())
        return std::nullopt;
    return campo(ds, "ERRO");
}

// Replaces message keys by their texts in the given field, row by row. A value that is no known
// key stays as it is, so plain error texts from the server survive. The cursor is back on the
// first row at the end.
void traduzFalhasEmail(ClientDataSet &ds, const TextoChave &msg,
                       const std::function<bool(const QString &)> &existe, const char *nomeCampo)
{
    if (!ds.active())
        return;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString erro = campo(ds, nomeCampo);
        if (erro.isEmpty() || !existe(erro))
            continue;
        ds.edit();
        poe(ds, nomeCampo, msg(erro));
        ds.post();
    }
    ds.first();
}

QString AvisoRetorno::corpo(const QString &nrPedidoCol) const
{
    return cabecalho + QLatin1Char(' ') + nrPedidoCol + linhaData;
}

// The text is kept in two halves around the order number, so one notice serves every order:
// corpo() joins them for the simple mail, while the SMTP call passes both halves to the server.
// linhaData begins with its own space, which is why corpo() adds none after the number.
AvisoRetorno avisoRetorno(const TextoChave &msg, sup::DateTime dt, const QString &linkPortal)
{
    AvisoRetorno a;
    a.assunto = msg(QStringLiteral("Assunto"));
    a.cabecalho = msg(QStringLiteral("Mensagem")) + kCrLf + msg(QStringLiteral("Numero"));
    a.linhaData = QLatin1Char(' ') + msg(QStringLiteral("Data_Expiracao")) + QLatin1Char(' ') +
                  sup::FormatDateTime(QStringLiteral("dddddd"), dt) + QLatin1Char(' ') +
                  sup::FormatDateTime(QStringLiteral("t"), dt);
    if (!linkPortal.isEmpty())
        a.linhaData += kCrLf + QStringLiteral("Responda pelo portal do fornecedor: ") + linkPortal;
    return a;
}

// Codes 12 and 34 give "_12_34_". With a separator on both sides, "_12_" cannot be found inside
// "_112_". Without rows the result is empty rather than a lone "_".
QString listaFornecedoresRetorno(ClientDataSet &ds)
{
    QString lista = QStringLiteral("_");
    if (ds.active())
        for (ds.first(); !ds.eof(); ds.next())
            lista += campo(ds, "CDFORNECED") + QLatin1Char('_');
    return lista == QLatin1String("_") ? QString() : lista;
}

// Orders 10 and 11 give the "error_cot" text followed by a line for each number; without rows the
// text is empty.
QString textoErroCot(ClientDataSet &ds, const TextoChave &msg)
{
    if (!ds.active() || ds.isEmpty())
        return QString();
    QString texto = msg(QStringLiteral("error_cot"));
    for (ds.first(); !ds.eof(); ds.next())
        texto += kCrLf + campo(ds, "NRPEDIDOCOL");
    return texto;
}

// An unfilled hour mask such as "  :  " trims down to ":" and counts as blank.
bool horaEmBranco(const QString &texto)
{
    return sup::EmptyString(texto) || sup::AllTrim(texto) == QLatin1String(":");
}

// The comparison is exact, blanks included: " 0:00" is the form montaHora gives a blank hour, and
// "0:00" without the leading blank does not match.
bool horaDispensaData(const QString &texto)
{
    return texto == QLatin1String("00:00") || texto == QLatin1String(" 0:00") ||
           texto == QLatin1String("  :  ");
}

// Text without a colon is taken as hours alone, so "14" gives "14:". After a colon at most two
// characters count: "14:305" gives "14:30".
QString montaHora(const QString &texto)
{
    if (horaEmBranco(texto))
        return QStringLiteral(" 0:00");
    const qsizetype dois = texto.indexOf(QLatin1Char(':'));
    const QString horas = sup::PadL(sup::AllTrim(dois < 0 ? texto : texto.left(dois)), 2);
    const QString minutos = dois < 0 ? QString() : sup::Ajusta(sup::AllTrim(texto.mid(dois + 1, 2)), 2);
    return horas + QLatin1Char(':') + minutos;
}

// A filled hour goes through a time value and back, so "9:05" comes out as "09:05". A blank one
// skips that and stays " 0:00".
QString normalizaHora(const QString &texto)
{
    if (horaEmBranco(texto))
        return montaHora(texto);
    return sup::FormatDateTime(QStringLiteral("hh:nn"), sup::StrToTime(sup::AllTrim(montaHora(texto))));
}

// Only the day of data is used; its own time is dropped. 10 March 15:20 with the hour "08:30"
// gives 10 March 08:30. The hour is trimmed because montaHora may put a blank in front.
sup::DateTime expiracao(sup::DateTime data, const QString &hora)
{
    return sup::StrToDateTime(sup::FormatDateTime(QStringLiteral("ddddd"), data) + QLatin1Char(' ') +
                              sup::FormatDateTime(QStringLiteral("t"), sup::StrToTime(sup::AllTrim(hora))));
}

namespace {

// Guarantees that the caller may index the first quantos packets: an answer that is no array, or a
// shorter one, raises ServerError naming the method.
sup::Variant pacotes(const sup::Variant &r, const char *metodo, int quantos)
{
    const sup::Variant p = sup::CheckResultServ(r, true, 0);
    if (!p.isArray() || p.arraySize() < quantos)
        throw sup::ServerError(
            QString::fromLatin1(sup::errc::Internal),
            QStringLiteral("Resposta inesperada do servidor para %1.").arg(QString::fromLatin1(metodo)));
    return p;
}

// The core's wait (the screen's progress animation, kind 6) around a server call.
void aguarda(NucleoCtrlPedColeta &n, const std::function<void()> &trabalho)
{
    // The callers read their result right after this returns, so espera has to have run trabalho
    // by then.
    if (n.espera)
        n.espera(QString(), trabalho);
    else
        trabalho();
}

} // namespace

// Gives 0 for a message that went out, the function's own code otherwise, and 2 when no function
// was supplied. Turning exceptions into a code lets the loop over the orders go on.
unsigned enviaEmailSimples(const EnviaEmailSimples &envia, const QString &assunto, const QString &corpo,
                           const QString &destinatario, const QString &copias)
{
    // An exception inside the simple-mail call counts as code 1.
    try {
        return envia ? envia(assunto, corpo, destinatario, copias) : 2u;
    } catch (const std::exception &) {
        return 1u;
    }
}

// A returned text means the run was ended by a general problem. An empty one means it ran through
// or had no orders, not that each message went out: single failures are found only in the two
// datasets.
QString confirEmailRetornoPed(NucleoCtrlPedColeta &n, const EnvioRetorno &e)
{
    limpaFalhasEmail(*n.cdsErroEmailForn, *n.cdsErroEnvioEmail);
    ClientDataSet &pedidos = *n.cdsFornEmailRetorna;
    if (!pedidos.active() || pedidos.isEmpty())
        return QString();
    const TextoChave msg = textoMensagem;
    const AvisoRetorno aviso = avisoRetorno(msg, n.dtNovaExpiracao, e.linkPortal);
    if (e.smtp) {
        sup::Variant p;
        aguarda(n, [&] {
            p = n.netControlPedColInt.call(
                QStringLiteral("EnviaEmailviaSMTP"),
                sup::callArgs(u"EnviaEmailviaSMTP",
                              {sup::Variant(pedidos.data()), aviso.assunto, aviso.cabecalho, aviso.linhaData,
                               e.cdFilialCentral, e.filiProc, e.operador}));
        });
        // The first packet is the failure list, the second the records; setData puts them in place
        // of the empty datasets prepared above.
        p = pacotes(p, "EnviaEmailviaSMTP", 2);
        n.cdsErroEmailForn->setData(p[0]);
        n.cdsErroEnvioEmail->setData(p[1]);
        // The records keep the failure's text, not the server's key, in the outbox.
        traduzFalhasEmail(*n.cdsErroEnvioEmail, msg, existeMensagem, "DSRETORNOEMAIL");
        // The server gives a general failure as one of its keys or, for what no key names (a
        // password it cannot open, a server setting it cannot read), as the text itself: either
        // ends the run.
        if (const std::optional<QString> geral = falhaGeralEmail(*n.cdsErroEmailForn))
            if (const QString texto = existeMensagem(*geral) ? msg(*geral) : *geral; !texto.isEmpty())
                return texto;
    } else {
        sup::Variant p;
        aguarda(n, [&] {
            p = n.netControlPedColInt.call(
                QStringLiteral("GetEmailFornecedor"),
                sup::callArgs(u"GetEmailFornecedor", {listaFornecedoresRetorno(pedidos), e.cdFilialCentral,
                                                      e.filiProc, e.operador}));
        });
        p = pacotes(p, "GetEmailFornecedor", 3);
        n.cdsDadosEmail->setData(p[0]);
        n.cdsOperador->setData(p[1]);
        n.cdsFornecedor->setData(p[2]);
        // Without an operator address nothing is sent, and both failure datasets are still empty
        // at this point.
        if (n.cdsOperador->isEmpty() || campo(*n.cdsOperador, "DSEMAILOPER").isEmpty())
            return msg(QStringLiteral("Email_NCad"));
        ClientDataSet &fornecedores = *n.cdsFornecedor;
        for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
            FalhaEmail f;
            f.cdFilial = campo(pedidos, "CDFILIAL");
            f.nrPedidoCol = campo(pedidos, "NRPEDIDOCOL");
            f.cdForneced = campo(pedidos, "CDFORNECED");
            f.tipo = QStringLiteral("R");
            f.assunto = aviso.assunto;
            // A supplier missing from the answer carries its own code and this row's body.
            f.nome = f.cdForneced;
            f.corpo = aviso.corpo(f.nrPedidoCol);
            // Must be emptied for each order: the test after the look-up uses it to catch both a
            // supplier that was not found and one without an address. A value left from the
            // previous order would hide that failure.
            n.sEmailFornecedor.clear();
            if (fornecedores.locate(QStringLiteral("CDFORNECED"), sup::Variant(f.cdForneced),
                                    sup::LocateOption::CaseInsensitive)) {
                f.nome = campo(fornecedores, "NMFANTFORN");
                n.sEmailFornecedor = campo(fornecedores, "DSEMAILCOT");
                n.sEmailCopia = campo(fornecedores, "DSMAILCOTCOP");
                if (!n.sEmailFornecedor.isEmpty()) {
                    const unsigned codigo = enviaEmailSimples(
                        e.enviaSimples, f.assunto, f.corpo,
                        destinatarioEmail(f.nome, n.sEmailFornecedor, true), copiaEmail(n.sEmailCopia));
                    // The address is recorded as it was read, before ";" was replaced, and the
                    // loop moves on to the next order.
                    if (codigo != 0) {
                        f.endereco = n.sEmailFornecedor;
                        f.erro = textoCodigoEmail(codigo, msg);
                        registraFalhaEmail(*n.cdsErroEmailForn, *n.cdsErroEnvioEmail, f);
                    }
                }
            }
            if (n.sEmailFornecedor.isEmpty()) {
                f.endereco.clear();
                f.erro = msg(QStringLiteral("Email_Forn_NCad"));
                registraFalhaEmail(*n.cdsErroEmailForn, *n.cdsErroEnvioEmail, f);
            }
        }
    }
    // Rows recorded by the simple-mail loop already hold message texts; the keys to translate come
    // from the server's SMTP answer.
    traduzFalhasEmail(*n.cdsErroEmailForn, msg, existeMensagem);
    return QString();
}

// Returns false without calling the server when there is nothing to hand over. The records are not
// removed here; the next run's limpaFalhasEmail empties them.
bool entregaErroEnvioEmail(NucleoCtrlPedColeta &n)
{
    ClientDataSet &erros = *n.cdsErroEnvioEmail;
    if (!erros.active() || erros.isEmpty())
        return false;
    sup::CheckResultServ(
        n.netControlPedColInt.call(QStringLiteral("ErroEnvioEmail"),
                                   sup::callArgs(u"ErroEnvioEmail", {sup::Variant(erros.data())})),
        true, 0);
    return true;
}

} // namespace Cli_sup03600
