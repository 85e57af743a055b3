#pragma once
// Supplier e-mail without a window: the address forms of each channel, the result-code texts,
// the supplier failure list and the failed-e-mail records, and the return notice's texts. The
// main screen's return (sbtRetPedNaoRecClick) and the equalization's price-change notice walk
// their datasets through these functions; the return notice itself runs in the core
// (NucleoCtrlPedColeta::confirEmailRetornoPed).
#include "core/dados.h"
#include "core/datetime.h"
#include "core/sup036core_export.h"
#include "data/clientdataset.h"

#include <QString>
#include <functional>
#include <optional>

namespace Cli_sup03600 {

class NucleoCtrlPedColeta;

// Simple mail's recipient: the trade name, "<", the address list, ">" (no blank before "<").
// With trocaPontoVirgula (the return notice) every ";" of the list becomes ",".
SUP036CORE_EXPORT QString destinatarioEmail(const QString &nome, const QString &enderecos,
                                            bool trocaPontoVirgula);
// Simple mail's copy list: every "," becomes ";".
SUP036CORE_EXPORT QString copiaEmail(const QString &copias);
// The failure text of a simple-mail result code: the message under the code written in decimal.
SUP036CORE_EXPORT QString textoCodigoEmail(unsigned codigo, const TextoChave &msg);

// One message of one order for one supplier that did not go out.
struct FalhaEmail
{
    QString cdFilial;
    QString nrPedidoCol;
    QString cdForneced;
    QString tipo; // "R" return notice, "A" price-change notice
    QString nome; // supplier trade name, the failure list's row
    QString assunto;
    QString corpo;
    QString endereco; // the recipient list as read, empty when missing
    QString erro;     // failure text
};

// Both lists emptied: closed and recreated with their stored field definitions.
SUP036CORE_EXPORT void limpaFalhasEmail(sup::ClientDataSet &cdsErroEmailForn,
                                        sup::ClientDataSet &cdsErroEnvioEmail);
// A row in the failure list for a name not yet there (letter case ignored), and always one
// failed-e-mail record, subject and body cut to 500 and 2000 characters, the failure text in
// DSRETORNOEMAIL.
SUP036CORE_EXPORT void registraFalhaEmail(sup::ClientDataSet &cdsErroEmailForn,
                                          sup::ClientDataSet &cdsErroEnvioEmail, const FalhaEmail &falha);
// The server's general failure: exactly one row, with no supplier; its ERRO (a message key).
std::optional<QString> falhaGeralEmail(sup::ClientDataSet &cdsErroEmailForn);
// Every ERRO (or the field named) that is a key of the table becomes its text; texts already
// translated stay.
void traduzFalhasEmail(sup::ClientDataSet &cdsErroEmailForn, const TextoChave &msg,
                       const std::function<bool(const QString &)> &existe, const char *nomeCampo = "ERRO");

// The return notice's texts for one new expiry.
struct SUP036CORE_EXPORT AvisoRetorno
{
    QString assunto;   // Assunto
    QString cabecalho; // Mensagem, CR LF, Numero
    QString linhaData; // " ", Data_Expiracao, " ", long date, " ", short time; with the portal's
                       // link, CR LF and the line that gives it
    // The body of one request: head, a blank, the number, the date line.
    QString corpo(const QString &nrPedidoCol) const;
};
// linkPortal empty (the default): the notice's lines exactly as they are; otherwise one line with
// the supplier portal's address is added last.
SUP036CORE_EXPORT AvisoRetorno avisoRetorno(const TextoChave &msg, sup::DateTime dtNovaExpiracao,
                                            const QString &linkPortal = {});

// GetEmailFornecedor's supplier list: "_" and then every row's CDFORNECED and "_", in order
// (a supplier of two rows listed twice); empty when the dataset has no rows.
QString listaFornecedoresRetorno(sup::ClientDataSet &cdsFornEmailRetorna);
// RetornaErroCot's text: error_cot and, per row, CR LF and NRPEDIDOCOL; empty without rows.
SUP036CORE_EXPORT QString textoErroCot(sup::ClientDataSet &cdsVerifiCot, const TextoChave &msg);

// --- The expiry dialog's time (Vd_Hora) ---------------------------------------------------------
// A time text that is empty or ":" once trimmed.
SUP036CORE_EXPORT bool horaEmBranco(const QString &texto);
// A time text that needs no date: "00:00", " 0:00" and the empty mask "  :  ".
SUP036CORE_EXPORT bool horaDispensaData(const QString &texto);
// The time text put together before it is parsed: " 0:00" for a blank time, else the hours
// trimmed and padded on the left to two, ":", at most two minute characters brought to two.
SUP036CORE_EXPORT QString montaHora(const QString &texto);
// The time text normalised: a blank time is " 0:00"; otherwise hours trimmed and padded to two,
// at most two minute characters brought to two, and the whole parsed and formatted "hh:nn".
// Raises sup::ConversionError for a text that is no time ("25:70").
SUP036CORE_EXPORT QString normalizaHora(const QString &texto);
// The expiry from the date and the normalised time ("ddddd" and "t" joined by a blank, parsed).
SUP036CORE_EXPORT sup::DateTime expiracao(sup::DateTime data, const QString &hora);

// --- The return notice (ConfirEmailRetornoPed) --------------------------------------------------
// Simple mail: subject, body, recipient ("Name<a,b>"), copies ("c;d"); the result code (0 sent).
using EnviaEmailSimples = std::function<unsigned(const QString &assunto, const QString &corpo,
                                                 const QString &destinatario, const QString &copias)>;
// One simple mail through envia: its code, 1 when the call raised, 2 when there is no sender.
SUP036CORE_EXPORT unsigned enviaEmailSimples(const EnviaEmailSimples &envia, const QString &assunto,
                                             const QString &corpo, const QString &destinatario,
                                             const QString &copias);
// SendMail's option set of both senders: only the third of its options (ordinal 2).
inline constexpr unsigned kOpcoesSendMail = 1u << 2;
struct EnvioRetorno
{
    bool smtp = false; // "Utiliza SMTP para envio de e-mail": the server sends
    QString cdFilialCentral;
    QString filiProc;
    QString operador;
    QString linkPortal; // the supplier portal's address for the notice's last line; empty: none
    EnviaEmailSimples enviaSimples;
};
// The notice for every row of cdsFornEmailRetorna with the core's dtNovaExpiracao: both lists
// emptied, then EnviaEmailviaSMTP (smtp) or GetEmailFornecedor and one simple mail per row;
// failures recorded with kind "R", a missing supplier with its own code as name and its own
// body; the failure list's keys translated. The text that ends the run (the operator without
// address, the server's general failure), empty when it went through. Server errors raise.
SUP036CORE_EXPORT QString confirEmailRetornoPed(NucleoCtrlPedColeta &nucleo, const EnvioRetorno &envio);
// The closing step: cdsErroEnvioEmail handed to ErroEnvioEmail when it has rows; false when
// there was nothing to hand over. Raises the server's refusal.
SUP036CORE_EXPORT bool entregaErroEnvioEmail(NucleoCtrlPedColeta &nucleo);

} // namespace Cli_sup03600
