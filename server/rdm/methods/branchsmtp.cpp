/*
 * Works out which central a branch or an operator belongs to, and builds the SMTP client for a
 * branch. Both central look-ups share one CASE expression, so they agree on what a central is.
 * requireOwnBranch throws its refusal, while branchSmtp returns a missing or bad setting in
 * failure and does not check the central itself, so a caller runs requireOwnBranch first.
 */
#include "rdm/methods/branchsmtp.h"

#include "db/sql.h"
#include "store/store.h"

namespace sup::rdm {

namespace {

// Needs FILIAL under the alias F. A branch 0002 with central 0001 gives 0001; with a null or empty
// central it gives 0002.
const char *const kCentralOfBranch = "CASE WHEN COALESCE(F.CDFILCENTCMP, '') = '' THEN F.CDFILIAL ELSE "
                                     "F.CDFILCENTCMP END";

} // namespace

QString centralOf(const QSqlDatabase &db, const QString &operador)
{
    const QVariant v =
        scalar(db,
               QStringLiteral("SELECT %1 FROM OPERADOR O JOIN FILIAL F ON F.CDFILIAL = O.CDFILIAL "
                              "WHERE O.CDOPERADOR = :O")
                   .arg(QLatin1String(kCentralOfBranch)),
               {{QStringLiteral(":O"), operador}});
    // Trimmed here and in requireOwnBranch, so that padding does not make equal codes differ.
    return v.toString().trimmed();
}

void requireOwnBranch(const QSqlDatabase &db, const QString &branch, const QString &central)
{
    const QVariant v = scalar(
        db,
        QStringLiteral("SELECT %1 FROM FILIAL F WHERE F.CDFILIAL = :F").arg(QLatin1String(kCentralOfBranch)),
        {{QStringLiteral(":F"), branch}});
    // The empty central is refused on its own: an unknown branch also yields an empty text, and
    // the two would otherwise compare equal.
    if (central.isEmpty() || v.toString().trimmed() != central)
        throw RuleError(
            QStringLiteral("A filial de processamento %1 não é da central de compras do operador.")
                .arg(branch));
}

BranchSmtp branchSmtp(CallContext &ctx, const QString &branch, const QString &operador)
{
    // The client stays unset until the last step, and each early return fills failure, so callers
    // test failure before they use the client.
    BranchSmtp out;
    QSqlQuery b = exec(
        ctx.db,
        QStringLiteral("SELECT DSSMTPEMAILF, DSEMAILFILI, CDSENHEMAILF FROM ENDEFILI WHERE CDFILIAL = :F "
                       "AND IDTPENDEFILI = 'P'"),
        {{QStringLiteral(":F"), branch}});
    // A branch without a 'P' address row is treated as one with a blank server, so it fails with
    // the first key below.
    const bool hasAddress = b.next();
    const QString server = hasAddress ? b.value(0).toString().trimmed() : QString();
    const QString account = hasAddress ? b.value(1).toString().trimmed() : QString();
    const QString sealed = hasAddress ? b.value(2).toString().trimmed() : QString();
    if (server.isEmpty()) {
        out.failure = QStringLiteral("ERRO_DADOS_FILIAL_SMTP");
        return out;
    }
    if (account.isEmpty()) {
        out.failure = QStringLiteral("ERRO_DADOS_FILIAL_LOGIN");
        return out;
    }
    if (sealed.isEmpty()) {
        out.failure = QStringLiteral("ERRO_DADOS_FILIAL_SENHA");
        return out;
    }
    QSqlQuery o =
        exec(ctx.db, QStringLiteral("SELECT DSEMAILOPER, NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :O"),
             {{QStringLiteral(":O"), operador}});
    const bool hasOperator = o.next();
    // An unknown operator and one without an address fail alike. The name may be empty, as only
    // the address is required.
    out.sender = hasOperator ? o.value(0).toString().trimmed() : QString();
    out.senderName = hasOperator ? o.value(1).toString().trimmed() : QString();
    if (out.sender.isEmpty()) {
        out.failure = QStringLiteral("ERRO_DADOS_OPERADOR_LOGIN");
        return out;
    }
    QString host;
    int port = 0;
    // Parsed only to refuse a malformed server here; the settings take the text itself, and host
    // and port are not used further.
    if (!mail::SmtpClient::parseServer(server, &host, &port)) {
        out.failure = QStringLiteral("Servidor de mensagens enviadas(SMTP) da filial de processamento "
                                     "inválido: %1.")
                          .arg(server);
        return out;
    }
    mail::SmtpSettings settings;
    settings.server = server;
    settings.user = account;
    // A password that cannot be opened becomes a failure text like any other bad setting, instead
    // of an exception that leaves the caller's transaction.
    try {
        settings.password = ctx.store.secrets().open(sealed);
    } catch (const store::SecretError &) {
        out.failure = QStringLiteral("A senha do servidor de mensagens enviadas(SMTP) da filial de "
                                     "processamento não pôde ser decifrada; cadastre-a novamente.");
        return out;
    }
    out.client.emplace(settings);
    return out;
}

} // namespace sup::rdm
