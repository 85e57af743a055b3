// GetAtualizaMercadum: the marked orders brought up to date with the marketplace. Rules in
// docs/server-rules.md; the marketplace's protocol in docs/marketplace.md.
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"

#include "db/sql.h"
#include "marketplace/marketplace.h"

#include <QDateTime>

namespace sup::rdm {

namespace {

// Brings the orders listed in the request packet up to date from the marketplace's answers. A
// first pass checks that each order exists, skips those already quoted and collects the fetched
// answers as Update entries; a second pass turns these entries into UPDATE statements. An empty
// request gives an empty Variant, and a missing address or a marketplace error gives a text.
// Otherwise the result is a number, while an unknown order throws RuleError.
Variant getAtualizaMercadum(CallContext &ctx)
{
    const DataPacket &req = ctx.arg(0).toPacket();
    if (req.rowCount() == 0)
        return Variant();
    const marketplace::Settings mkt = marketplace::current();
    if (mkt.url.trimmed().isEmpty())
        return QStringLiteral("Endereço do Mercadum não configurado no servidor.");
    const int fF = requiredField(req, "CDFILIAL"), fR = requiredField(req, "CDREGIAO"),
              fFo = requiredField(req, "CDFORNECED"), fN = requiredField(req, "NRPEDCOLETA"),
              fL = requiredField(req, "CDLEILAO");

    // Every order is asked for before anything is written, so that a failing marketplace
    // leaves the store as it was and its text is the result.
    struct Update
    {
        // Holds the four values that the shared condition binds. Each statement copies it and
        // appends its own parameters, whose names must differ from :F, :N, :FO and :R.
        SqlParams key;
        marketplace::OrderAnswer answer;
    };
    QList<Update> updates;
    bool quotedSeen = false;
    // Starts with a space because it is glued straight onto the table name or the SET list; the
    // item update extends it with two more conditions.
    const QString where =
        QStringLiteral(" WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R");
    for (const auto &row : req.rows) {
        const QString pedido = row.at(fN).toString().trimmed(), leilao = row.at(fL).toString().trimmed();
        const SqlParams key{{QStringLiteral(":F"), row.at(fF).toString().trimmed()},
                            {QStringLiteral(":N"), pedido},
                            {QStringLiteral(":FO"), row.at(fFo).toString().trimmed()},
                            {QStringLiteral(":R"), row.at(fR).toString().trimmed()}};
        if (scalar(ctx.db, QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA") + where, key).toLongLong() == 0)
            throw RuleError(QStringLiteral("Pedido de coleta %1 não encontrado.").arg(pedido));
        // A row in either table makes the order count as quoted, and its stored data then stays
        // untouched.
        const bool quoted =
            scalar(ctx.db, QStringLiteral("SELECT COUNT(*) FROM COTPEDCOLETA") + where, key).toLongLong() >
                0 ||
            scalar(ctx.db, QStringLiteral("SELECT COUNT(*) FROM COLEPRECO") + where, key).toLongLong() > 0;
        if (quoted) {
            quotedSeen = true;
            continue;
        }
        try {
            // Thrown inside the try so that an order without this code ends in the same error text
            // as a failed fetch.
            if (leilao.isEmpty())
                throw marketplace::MarketplaceError(QStringLiteral("o pedido não tem código de leilão"));
            updates << Update{key, marketplace::fetchOrder(mkt, leilao)};
        } catch (const marketplace::MarketplaceError &e) {
            return QStringLiteral("Erro ao atualizar o pedido de coleta %1 (leilão %2) no Mercadum: %3.")
                .arg(pedido, leilao, e.reason());
        }
    }

    // Taken once, so all orders of one call carry the same change time.
    const QDateTime now = QDateTime::currentDateTime();
    for (const Update &up : updates) {
        const marketplace::OrderAnswer &a = up.answer;
        SqlParams u = up.key;
        u.append({QStringLiteral(":S"), a.situacao});
        u.append({QStringLiteral(":NOW"), now});
        exec(ctx.db,
             QStringLiteral(
                 "UPDATE PEDCOLETA SET IDSITUPEDCOLETA = :S, IDSITUENVPEDMCD = 'S', DTULTALTPEDCOL = :NOW") +
                 where,
             u);
        // Without a valid expiry in the answer, the stored one is kept.
        if (a.expira.isValid()) {
            SqlParams e = up.key;
            e.append({QStringLiteral(":EX"), a.expira});
            exec(ctx.db, QStringLiteral("UPDATE PEDCOLETA SET DTEXPIRAPEDCOL = :EX") + where, e);
        }
        for (const marketplace::ItemAnswer &i : a.itens) {
            SqlParams p = up.key;
            p.append({QStringLiteral(":PR"), i.produto});
            p.append({QStringLiteral(":M"), i.marca});
            p.append({QStringLiteral(":V"), i.preco});
            p.append({QStringLiteral(":Q"), i.disponivel});
            exec(ctx.db,
                 QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = :V, QTDISPPRODMARC = :Q") + where +
                     QStringLiteral(" AND CDPRODUTO = :PR AND CDMARCA = :M"),
                 p);
        }
    }
    // 200 reports that at least one order was skipped, not that nothing was done: with three
    // orders of which one is quoted, the other two are updated and the result is still 200.
    return quotedSeen ? Variant(qint64(200)) : Variant(qint64(0));
}

} // namespace

void registerGetAtualizaMercadum(MethodRegistry &r)
{
    r.add(QStringLiteral("GetAtualizaMercadum"), Access::Write, getAtualizaMercadum);
}

} // namespace sup::rdm
