#pragma once
// The server's SMTP channel of a processing branch: its outgoing server and account, the
// operator as sender. EnviaEmailviaSMTP and the outbox's resend both send through it, so the
// checks and their failure keys are the same (docs/server-rules.md, EnviaEmailviaSMTP).
#include "rdm/dispatcher.h"

#include "mail/smtpclient.h"

#include <optional>

namespace sup::rdm {

struct BranchSmtp
{
    // Empty when the channel can send; else the general failure: a message key of the screens
    // (ERRO_DADOS_...) or, for what no key names, the text itself.
    QString failure;
    std::optional<mail::SmtpClient> client;
    QString sender, senderName; // the operator's address and name
};

// Reads the settings of branch and operador in ctx's transaction; the first one missing is the
// failure. The stored password is opened here and never leaves the client.
BranchSmtp branchSmtp(CallContext &ctx, const QString &branch, const QString &operador);

// The central purchasing branch of the operator's branch (a branch without one is its own);
// empty when the operator has no branch.
QString centralOf(const QSqlDatabase &db, const QString &operador);

// The branch whose account sends must be of the operator's own central (the central itself or a
// branch whose central it is): another central's account is not the operator's to use. Throws
// the rule's refusal otherwise.
void requireOwnBranch(const QSqlDatabase &db, const QString &branch, const QString &central);

} // namespace sup::rdm
