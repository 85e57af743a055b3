#pragma once
// The equalization's price-change notice without a window (ConfirEmail): its message-table texts,
// the parts of a changed item, the message body, the branch's SMTP server and both channels'
// address forms, and the run over cdsFornEmail that records every failure. The screen
// (equalization/confirmacao.cpp) asks the questions, reads the operator, branch and supplier, and
// gives the two senders; the failure list and the failed-e-mail records are the ones of
// core/email.h.
#include "core/dados.h"
#include "core/email.h"
#include "core/sup036core_export.h"
#include "data/clientdataset.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace Cli_sup03601 {

using Cli_sup03600::TextoChave;

// The screen's texts of the confirmation and the notice, with the failure texts of the main
// screen's table (the simple-mail codes, Email_NCad, SMTP_NCad, Email_Forn_NCad).
SUP036CORE_EXPORT QList<QPair<QString, QString>> mensagensConfirmacao();

// The parts of one row of cdsFornEmail.
struct ItemAviso
{
    QString cdForneced, nmForneced; // COCFORNECED at "¤¤"
    QString cdRegiao;               // the first 3 characters of COCREGIAO
    QString nmProduto;              // COCPRODUTO before its first "¤¤"
    QString nmMarca;                // after "¥¥", after its "¤¤"
};
SUP036CORE_EXPORT ItemAviso separaItemAviso(const QString &cocRegiao, const QString &cocForneced,
                                            const QString &cocProduto);

// Mensagem, then "Número: ", "Data do Pedido: " and the product line, CR LF between the lines;
// both prices in the general float format.
SUP036CORE_EXPORT QString corpoAvisoAlteracao(const TextoChave &msg, const QString &nrPedGrid,
                                              const QString &dataPedido, const ItemAviso &item,
                                              double precoAntes, double precoDepois);

// DSSMTPEMAILF split at its first ":"; without one the whole text is the host and the port 25.
struct ServidorSmtp
{
    QString host;
    int porta = 25;
};
SUP036CORE_EXPORT ServidorSmtp separaServidorSmtp(const QString &dsSmtpEmailF);
// The SMTP client's copy list: every ";" becomes ",".
SUP036CORE_EXPORT QString copiaSmtp(const QString &copias);

// One message for the client SMTP path: the branch's server and account (the password as stored,
// enciphered), the operator as sender.
struct MensagemSmtp
{
    QString host;
    int porta = 25;
    QString usuario;
    QString senhaCifrada;
    QString remetente;
    QString destinatario; // as read
    QString copias;       // "," between the addresses
    QString assunto, corpo;
};

// The supplier as qryFornecedor reads it.
struct FornecedorAviso
{
    QString dsEmailCot, dsMailCotCop;
};

struct EnvioAlteracao
{
    bool smtp = false; // Utiliza_SMTP answered Yes
    QString dsEmailOper;
    QString dsEmailFili, cdSenhaEmailF, dsSmtpEmailF;
    std::function<FornecedorAviso(const QString &cdForneced)> fornecedor;
    // Raises when the message did not go out.
    std::function<void(const MensagemSmtp &)> enviaSmtp;
    Cli_sup03600::EnviaEmailSimples enviaSimples;
};

// The notice over cdsFornEmail in its index order, one message per row, with the order located in
// cdsPedColeta (number NRPEDGRID, date DTPEDCOLETA) by branch, order, region and supplier. Both
// lists are emptied first. A row without a recipient, a simple-mail code other than 0 or any
// exception while sending is recorded (kind "A") and the run goes on. Gives the text that ends the
// notice before any message (Email_NCad, SMTP_NCad with SMTP chosen), empty otherwise.
SUP036CORE_EXPORT QString confirEmailAlteracao(sup::ClientDataSet &cdsFornEmail,
                                               sup::ClientDataSet &cdsPedColeta,
                                               sup::ClientDataSet &cdsErroEmailForn,
                                               sup::ClientDataSet &cdsErroEnvioEmail,
                                               const EnvioAlteracao &envio, const TextoChave &msg);

// cdsFornEmail's fields and its index on the supplier.
SUP036CORE_EXPORT void defineCdsFornEmail(sup::ClientDataSet &ds);
// SetAltAnalise's packet into cdsFornEmail, grouped by supplier ("cdsFornEmailIndex1").
SUP036CORE_EXPORT void carregaFornEmail(sup::ClientDataSet &ds, const sup::DataPacket &pacote);

} // namespace Cli_sup03601
