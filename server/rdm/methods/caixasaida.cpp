// The e-mail outbox: the failed supplier notices that ErroEnvioEmail kept, listed per central
// branch (GetErroEnvioEmail), sent again through the server's SMTP (SetReenviaEmail) or recorded
// as sent again by the workstation's simple mail (SetTentativaEmail), and marked resolved
// (SetResolvidoEmail). Rules in docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/branchsmtp.h"
#include "rdm/methods/common.h"
#include "rdm/methods/mailaddresses.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

// The same text the screens record for a supplier without address.
const char *const kNoAddress = "E-mail não cadastrado para o fornecedor.";

struct Notice
{
    qint64 seq = 0;
    QString branch, request, supplier, kind, subject, body, state;
};

// The notice of the operator's central, locked until the transaction ends when lock is set (on
// PostgreSQL; SQLite's writer holds the store). A notice of another central is not found, so
// that its number tells nothing about it.
Notice loadNotice(CallContext &ctx, qint64 seq, bool lock)
{
    QSqlQuery q =
        exec(ctx.db,
             QStringLiteral("SELECT E.CDFILIAL, E.NRPEDIDOCOL, E.CDFORNECED, E.IDTIPOEMAILPCOL, "
                            "E.DSASSUNTOPEDCOL, E.DSMENSPEDCOL, E.IDSITUERROEMAIL FROM ERROEMAILPEDCOL E "
                            "WHERE E.NRSEQERRO = :S AND E.CDFILIAL = :C%1")
                 .arg(lock ? lockClause(ctx.dialect, QStringLiteral("E")) : QString()),
             {{QStringLiteral(":S"), seq}, {QStringLiteral(":C"), centralOf(ctx.db, ctx.operador)}});
    if (!q.next())
        throw RuleError(
            QStringLiteral("A notificação %1 não está na caixa de saída da central de compras do operador.")
                .arg(seq));
    Notice n;
    n.seq = seq;
    n.branch = q.value(0).toString().trimmed();
    n.request = q.value(1).toString().trimmed();
    n.supplier = q.value(2).toString().trimmed();
    n.kind = q.value(3).toString().trimmed();
    n.subject = q.value(4).toString();
    n.body = q.value(5).toString();
    n.state = q.value(6).toString().trimmed();
    return n;
}

// Only a pending notice is sent again or resolved.
void requirePending(const Notice &n)
{
    if (n.state == QLatin1String("E"))
        throw RuleError(QStringLiteral("A notificação %1 já foi reenviada.").arg(n.seq));
    if (n.state == QLatin1String("R"))
        throw RuleError(QStringLiteral("A notificação %1 já está marcada como resolvida.").arg(n.seq));
}

// One attempt, numbered after the notice's last one, and the notice's state and failure text
// after it. The caller holds the notice's lock.
void recordAttempt(CallContext &ctx, const Notice &n, const QString &channel, bool sent, const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 next =
        scalar(ctx.db,
               QStringLiteral("SELECT COALESCE(MAX(NRTENTATIVA), 0) + 1 FROM ERROEMAILTENT WHERE "
                              "NRSEQERRO = :S"),
               {{QStringLiteral(":S"), n.seq}})
            .toLongLong();
    exec(ctx.db,
         QStringLiteral(
             "INSERT INTO ERROEMAILTENT (NRSEQERRO, NRTENTATIVA, DTTENTATIVA, CDOPERADOR, IDCANALEMAIL, "
             "IDRESULTEMAIL, DSRETORNOEMAIL) VALUES (:S, :N, :D, :O, :C, :R, :T)"),
         {{QStringLiteral(":S"), n.seq},
          {QStringLiteral(":N"), next},
          {QStringLiteral(":D"), now},
          {QStringLiteral(":O"), ctx.operador},
          {QStringLiteral(":C"), channel},
          {QStringLiteral(":R"), sent ? QStringLiteral("E") : QStringLiteral("F")},
          {QStringLiteral(":T"), text.left(200)}});
    if (sent)
        exec(ctx.db,
             QStringLiteral("UPDATE ERROEMAILPEDCOL SET IDSITUERROEMAIL = 'E' WHERE NRSEQERRO = :S AND "
                            "IDSITUERROEMAIL = 'P'"),
             {{QStringLiteral(":S"), n.seq}});
    else
        exec(ctx.db, QStringLiteral("UPDATE ERROEMAILPEDCOL SET DSRETORNOEMAIL = :T WHERE NRSEQERRO = :S"),
             {{QStringLiteral(":T"), text.left(200)}, {QStringLiteral(":S"), n.seq}});
}

DataPacket outboxPacket()
{
    DataPacket p;
    p.fields = {
        integerField("NRSEQERRO"),         textField("CDFILIAL", 4),         textField("NRPEDIDOCOL", 10),
        textField("CDFORNECED", 21),       textField("NMFANTFORN", 40),      fixedField("IDTIPOEMAILPCOL", 1),
        textField("DSEMAILPEDCOL", 400),   textField("DSRETORNOEMAIL", 200), dateTimeField("DTERROEMAIL"),
        fixedField("IDSITUERROEMAIL", 1),  integerField("QTTENTATIVAS"),     dateTimeField("DTULTTENTATIVA"),
        textField("DSASSUNTOPEDCOL", 500), textField("DSMENSPEDCOL", 2000),  textField("DSEMAILDEST", 400),
        textField("DSEMAILCOPIA", 400)};
    return p;
}

Variant getErroEnvioEmail(CallContext &ctx)
{
    DataPacket p = outboxPacket();
    const QString central = centralOf(ctx.db, ctx.operador);
    if (central.isEmpty())
        return p;
    QStringList where{QStringLiteral("E.CDFILIAL = :C")};
    SqlParams params{{QStringLiteral(":C"), central}};
    if (const QDate from = dayOf(ctx.arg(0)); from.isValid()) {
        where << QStringLiteral("E.DTERROEMAIL >= :D1");
        params.append({QStringLiteral(":D1"), QDateTime(from, QTime(0, 0))});
    }
    if (const QDate to = dayOf(ctx.arg(1)); to.isValid()) {
        where << QStringLiteral("E.DTERROEMAIL < :D2");
        params.append({QStringLiteral(":D2"), QDateTime(to.addDays(1), QTime(0, 0))});
    }
    if (const QString supplier = ctx.text(2).trimmed(); !supplier.isEmpty()) {
        where << QStringLiteral("E.CDFORNECED = :F");
        params.append({QStringLiteral(":F"), supplier});
    }
    const QString state = ctx.text(3).trimmed().toUpper();
    if (state != QLatin1String("T") && !state.isEmpty()) {
        if (state != QLatin1String("P") && state != QLatin1String("E") && state != QLatin1String("R"))
            throw RuleError(QStringLiteral("Situação de e-mail inválida: %1.").arg(state));
        where << QStringLiteral("E.IDSITUERROEMAIL = :S");
        params.append({QStringLiteral(":S"), state});
    }
    queryRows(ctx.db, ctx.dialect,
              QStringLiteral("SELECT E.NRSEQERRO, E.CDFILIAL, E.NRPEDIDOCOL, E.CDFORNECED, FO.NMFANTFORN, "
                             "E.IDTIPOEMAILPCOL, E.DSEMAILPEDCOL, E.DSRETORNOEMAIL, %1, E.IDSITUERROEMAIL, "
                             "(SELECT COUNT(*) FROM ERROEMAILTENT T WHERE T.NRSEQERRO = E.NRSEQERRO), "
                             "(SELECT %2 FROM ERROEMAILTENT T WHERE T.NRSEQERRO = E.NRSEQERRO), "
                             "E.DSASSUNTOPEDCOL, E.DSMENSPEDCOL, '', '' FROM ERROEMAILPEDCOL E LEFT JOIN "
                             "FORNECEDOR FO ON FO.CDFORNECED = E.CDFORNECED WHERE %3 ORDER BY E.DTERROEMAIL "
                             "DESC, E.NRSEQERRO DESC")
                  .arg(isoText(ctx.dialect, QStringLiteral("E.DTERROEMAIL")),
                       isoText(ctx.dialect, QStringLiteral("MAX(T.DTTENTATIVA)")),
                       where.join(QStringLiteral(" AND "))),
              params, p);
    // The addresses a resend goes to, read as the server's SMTP reads them: the order's own,
    // else the supplier's.
    const int branch = 1, request = 2, supplier = 3, to = p.fieldIndex(QStringLiteral("DSEMAILDEST"));
    for (auto &row : p.rows) {
        const OrderAddresses a = orderAddresses(ctx.db, row.at(branch).toString(), row.at(request).toString(),
                                                row.at(supplier).toString());
        row[to] = a.to.left(400);
        row[to + 1] = a.cc.left(400);
    }
    return p;
}

DataPacket attemptPacket(bool sent, const QString &text)
{
    DataPacket p;
    p.fields = {fixedField("IDRESULTEMAIL", 1), textField("DSRETORNOEMAIL", 200)};
    p.rows << QList<Variant>{sent ? QStringLiteral("E") : QStringLiteral("F"), text.left(200)};
    return p;
}

Variant setReenviaEmail(CallContext &ctx)
{
    const qint64 seq = ctx.arg(0).toInt();
    Notice n;
    BranchSmtp channel;
    OrderAddresses a;
    ctx.read([&] {
        n = loadNotice(ctx, seq, false);
        requirePending(n);
        requireOwnBranch(ctx.db, ctx.text(1).trimmed(), n.branch);
        channel = branchSmtp(ctx, ctx.text(1).trimmed(), ctx.operador);
        a = orderAddresses(ctx.db, n.branch, n.request, n.supplier);
    });
    // The branch's settings missing: nothing was tried, so no attempt is recorded; the screen
    // shows the key's text as EnviaEmailviaSMTP's general failure.
    if (!channel.failure.isEmpty())
        return attemptPacket(false, channel.failure);

    // The message goes out between the transactions: no lock is held while the server talks.
    bool sent = false;
    QString text;
    mail::MailMessage m;
    m.from = channel.sender;
    m.fromName = channel.senderName;
    m.to = splitAddresses(a.to);
    m.cc = splitAddresses(a.cc);
    m.subject = n.subject;
    m.body = n.body;
    if (m.to.isEmpty()) {
        text = QString::fromUtf8(kNoAddress);
    } else {
        const mail::SendResult r = channel.client->send(m);
        sent = r.ok();
        text = sent ? QString() : r.error;
    }
    return ctx.write([&] {
        // Resolved or sent by another buyer meanwhile: this attempt is recorded all the same, and
        // the notice keeps the state the other one gave it.
        const Notice now = loadNotice(ctx, seq, true);
        recordAttempt(ctx, now, QStringLiteral("S"), sent, text);
        return Variant(attemptPacket(sent, text));
    });
}

Variant setTentativaEmail(CallContext &ctx)
{
    const qint64 seq = ctx.arg(0).toInt();
    const QString result = ctx.text(1).trimmed().toUpper();
    if (result != QLatin1String("E") && result != QLatin1String("F"))
        throw RuleError(QStringLiteral("Resultado de envio inválido: %1.").arg(result));
    const Notice n = loadNotice(ctx, seq, true);
    requirePending(n);
    recordAttempt(ctx, n, QStringLiteral("M"), result == QLatin1String("E"), ctx.text(2));
    return DataPacket();
}

Variant setResolvidoEmail(CallContext &ctx)
{
    const qint64 seq = ctx.arg(0).toInt();
    const Notice n = loadNotice(ctx, seq, true);
    requirePending(n);
    exec(
        ctx.db,
        QStringLiteral("UPDATE ERROEMAILPEDCOL SET IDSITUERROEMAIL = 'R', CDOPERRESOL = :O, DTRESOLERRO = :D "
                       "WHERE NRSEQERRO = :S"),
        {{QStringLiteral(":O"), ctx.operador},
         {QStringLiteral(":D"), QDateTime::currentDateTime()},
         {QStringLiteral(":S"), seq}});
    return DataPacket();
}

} // namespace

void registerCaixaSaidaEmail(MethodRegistry &r)
{
    r.add(QStringLiteral("GetErroEnvioEmail"), Access::Read, getErroEnvioEmail);
    r.add(QStringLiteral("SetReenviaEmail"), Access::Steps, setReenviaEmail);
    r.add(QStringLiteral("SetTentativaEmail"), Access::Write, setTentativaEmail);
    r.add(QStringLiteral("SetResolvidoEmail"), Access::Write, setResolvidoEmail);
}

} // namespace sup::rdm
