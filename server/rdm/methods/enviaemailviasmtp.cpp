// EnviaEmailviaSMTP: the return notice sent by the server through the processing branch's SMTP
// server and account. Rules in docs/server-rules.md.
#include "rdm/methods/branchsmtp.h"
#include "rdm/methods/mailaddresses.h"
#include "rdm/methods/methods.h"
#include "rdm/packets.h"

#include "db/sql.h"

namespace sup::rdm {

namespace {

// The first packet of the answer, giving a supplier's name with an error text.
DataPacket failureList()
{
    DataPacket p;
    p.fields = {textField("COCFORNECED", 63), textField("ERRO", 200)};
    return p;
}

// The second packet of the answer, with one row per failed mail. It carries all the fields that
// ErroEnvioEmail requires, under the same names.
DataPacket failedMails()
{
    DataPacket p;
    p.fields = {textField("CDFILIAL", 4),          textField("NRPEDIDOCOL", 10),
                textField("CDFORNECED", 21),       fixedField("IDTIPOEMAILPCOL", 1),
                textField("DSASSUNTOPEDCOL", 500), textField("DSMENSPEDCOL", 2000),
                textField("DSEMAILPEDCOL", 50),    textField("DSRETORNOEMAIL", 200)};
    return p;
}

// Answer for a failure that stops the call before any mail is tried: a single row with no supplier
// name, and the second packet present but empty, so the result has two packets in either case.
Variant generalFailure(const QString &keyOrText)
{
    DataPacket list = failureList();
    list.rows << QList<Variant>{QString(), keyOrText.left(200)};
    return VariantList{list, failedMails()};
}

// A missing field reads as empty text instead of raising an error as requiredField does; the
// caller then handles it like a blank value.
QString field(const DataPacket &p, int row, const char *name)
{
    const int i = p.fieldIndex(QString::fromLatin1(name));
    return i < 0 ? QString() : p.rows.at(row).at(i).toString().trimmed();
}

// Sends one mail per current row of the order packet. A failed mail is recorded and the loop goes
// on, so one supplier's bad address does not hold back the others; two packets without rows mean
// that no failure was recorded.
Variant enviaEmailviaSMTP(CallContext &ctx)
{
    const DataPacket &orders = ctx.arg(0).toPacket();
    const QString subject = ctx.text(1), head = ctx.text(2), dateLine = ctx.text(3);

    // Only a branch of the operator's own central sends with its account; then the branch's server
    // and account, then the sender: the first one missing ends the call.
    requireOwnBranch(ctx.db, ctx.text(5).trimmed(), centralOf(ctx.db, ctx.operador));
    const BranchSmtp channel = branchSmtp(ctx, ctx.text(5), ctx.text(6));
    // This must stay ahead of the dereference of channel.client below.
    if (!channel.failure.isEmpty())
        return generalFailure(channel.failure);
    const mail::SmtpClient &client = *channel.client;
    const QString &sender = channel.sender, &senderName = channel.senderName;

    DataPacket list = failureList();
    DataPacket failed = failedMails();
    // Records one failure in both packets. A name already listed, whatever its letter case, keeps
    // its first error text, while the second packet gets every failure: two failed orders of one
    // supplier give one row in list and two in failed.
    auto fail = [&](const QString &name, const QString &text, const QString &branch, const QString &request,
                    const QString &supplier, const QString &body, const QString &to) {
        bool listed = false;
        for (const auto &row : list.rows)
            listed = listed || row.at(0).toString().compare(name, Qt::CaseInsensitive) == 0;
        if (!listed)
            list.rows << QList<Variant>{name.left(63), text.left(200)};
        failed.rows << QList<Variant>{branch.left(4),      request.left(10),  supplier.left(21),
                                      QStringLiteral("R"), subject.left(500), body.left(2000),
                                      to.left(50),         text.left(200)};
    };

    for (int r = 0; r < orders.rowCount(); ++r) {
        // Original and deleted rows of a delta do not hold current values, so no mail goes out for
        // them.
        if (orders.kind(r) == RowKind::Original || orders.kind(r) == RowKind::Deleted)
            continue;
        const QString branch = field(orders, r, "CDFILIAL");
        const QString request = field(orders, r, "NRPEDIDOCOL");
        const QString supplier = field(orders, r, "CDFORNECED");
        const OrderAddresses a = orderAddresses(ctx.db, branch, request, supplier);
        // Falls back from the registered name to the supplier's code and then to a fixed text, so
        // that a failure row names something; an empty name is what generalFailure uses.
        QString name = a.supplierName.isEmpty() ? supplier : a.supplierName;
        if (name.isEmpty())
            name = QStringLiteral("(fornecedor não informado)");
        // No blank is put before dateLine, so it has to bring its own: "Pedido", "15" and " de
        // hoje" give "Pedido 15 de hoje".
        const QString body = head + QLatin1Char(' ') + request + dateLine;
        mail::MailMessage m;
        m.from = sender;
        m.fromName = senderName;
        m.to = splitAddresses(a.to);
        m.cc = splitAddresses(a.cc);
        m.subject = subject;
        m.body = body;
        // Only the main recipients count: an order with copy addresses alone is recorded as failed
        // and not sent.
        if (m.to.isEmpty()) {
            fail(name, QStringLiteral("ERRO_DADOS_FORNECEDOR"), branch, request, supplier, body, QString());
            continue;
        }
        const mail::SendResult sent = client.send(m);
        if (!sent.ok())
            fail(name, sent.error, branch, request, supplier, body, a.to);
    }
    return VariantList{list, failed};
}

} // namespace

void registerEnviaEmailviaSMTP(MethodRegistry &r)
{
    r.add(QStringLiteral("EnviaEmailviaSMTP"), Access::Read, enviaEmailviaSMTP);
}

} // namespace sup::rdm
