// GetAtualizaMercadum: the marked orders brought up to date with the marketplace. Rules in
// docs/server-rules.md; the marketplace's protocol in docs/marketplace.md.
//
// The marketplace may take seconds per order, so the call holds no transaction while it waits:
// a short read finds the orders to ask, the marketplace is asked outside any transaction, and
// one short write-path transaction writes every answer (checking again that each order still
// exists and has no quotation, since other buyers may have written meanwhile).
#include "rdm/locks.h"
#include "rdm/methods/common.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"

#include "db/sql.h"
#include "marketplace/marketplace.h"

#include <QDateTime>

namespace sup::rdm {

namespace {

const QString kWhere =
    QStringLiteral(" WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R");

struct Pedido
{
    SqlParams key;
    QString numero, leilao;
};

void requireOrder(QSqlDatabase &db, const Pedido &p)
{
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM PEDCOLETA") + kWhere, p.key).toLongLong() == 0)
        throw RuleError(QStringLiteral("Pedido de coleta %1 não encontrado.").arg(p.numero));
}

bool quoted(QSqlDatabase &db, const Pedido &p)
{
    return orderHasQuotation(db, p.key);
}

void writeAnswer(QSqlDatabase &db, const Pedido &p, const marketplace::OrderAnswer &a, const QDateTime &now)
{
    SqlParams u = p.key;
    u.append({QStringLiteral(":S"), a.situacao});
    u.append({QStringLiteral(":NOW"), now});
    exec(db,
         QStringLiteral(
             "UPDATE PEDCOLETA SET IDSITUPEDCOLETA = :S, IDSITUENVPEDMCD = 'S', DTULTALTPEDCOL = :NOW") +
             kWhere,
         u);
    if (a.expira.isValid()) {
        SqlParams e = p.key;
        e.append({QStringLiteral(":EX"), a.expira});
        exec(db, QStringLiteral("UPDATE PEDCOLETA SET DTEXPIRAPEDCOL = :EX") + kWhere, e);
    }
    for (const marketplace::ItemAnswer &i : a.itens) {
        SqlParams q = p.key;
        q.append({QStringLiteral(":PR"), i.produto});
        q.append({QStringLiteral(":M"), i.marca});
        q.append({QStringLiteral(":V"), i.preco});
        q.append({QStringLiteral(":Q"), i.disponivel});
        exec(db,
             QStringLiteral("UPDATE ITPEDCOLETA SET VRITEMPEDCOL = :V, QTDISPPRODMARC = :Q") + kWhere +
                 QStringLiteral(" AND CDPRODUTO = :PR AND CDMARCA = :M"),
             q);
    }
}

Variant getAtualizaMercadum(CallContext &ctx)
{
    const DataPacket &req = ctx.arg(0).toPacket();
    if (req.rowCount() == 0)
        return Variant();
    const int fF = requiredField(req, "CDFILIAL"), fR = requiredField(req, "CDREGIAO"),
              fFo = requiredField(req, "CDFORNECED"), fN = requiredField(req, "NRPEDCOLETA"),
              fL = requiredField(req, "CDLEILAO");

    QList<Pedido> pedidos;
    QSet<QString> seen;
    for (const auto &row : req.rows) {
        Pedido p;
        p.numero = row.at(fN).toString().trimmed();
        p.leilao = row.at(fL).toString().trimmed();
        const QString filial = row.at(fF).toString().trimmed(), forn = row.at(fFo).toString().trimmed(),
                      regiao = row.at(fR).toString().trimmed();
        // An order that is not in the marketplace (no auction code) has nothing to bring up to
        // date: it is left out, and the others are updated.
        if (p.leilao.isEmpty() || !firstSeen(seen, {filial, p.numero, forn, regiao}))
            continue;
        p.key = {{QStringLiteral(":F"), filial},
                 {QStringLiteral(":N"), p.numero},
                 {QStringLiteral(":FO"), forn},
                 {QStringLiteral(":R"), regiao}};
        pedidos << p;
    }
    if (pedidos.isEmpty())
        return Variant();
    const marketplace::Settings mkt = marketplace::current();
    if (mkt.url.trimmed().isEmpty())
        return QStringLiteral("Endereço do Mercadum não configurado no servidor.");

    // Which orders to ask: those that exist and have no quotation yet.
    bool quotedSeen = false;
    QList<Pedido> toAsk;
    ctx.read([&] {
        for (const Pedido &p : pedidos) {
            requireOrder(ctx.db, p);
            if (quoted(ctx.db, p))
                quotedSeen = true;
            else
                toAsk << p;
        }
    });

    // Every order is asked for before anything is written, so that a failing marketplace leaves
    // the store as it was and its text is the result.
    QList<marketplace::OrderAnswer> answers;
    for (const Pedido &p : toAsk) {
        try {
            answers << marketplace::fetchOrder(mkt, p.leilao);
        } catch (const marketplace::MarketplaceError &e) {
            return QStringLiteral("Erro ao atualizar o pedido de coleta %1 (leilão %2) no Mercadum: %3.")
                .arg(p.numero, p.leilao, e.reason());
        }
    }

    return ctx.write([&] {
        bool anyQuoted = quotedSeen;
        const QDateTime now = QDateTime::currentDateTime();
        // A quotation begun meanwhile waits for this write, or this write sees it.
        QList<QStringList> keys;
        for (const Pedido &p : toAsk) {
            QStringList k;
            for (const auto &kv : p.key)
                k << kv.second.toString();
            keys << k;
        }
        lockOrders(ctx.db, ctx.dialect, keys);
        // A price written or taken away changes the request's totals per region, order by order.
        lockOrderTotals(ctx.db, ctx.dialect, keys);
        for (qsizetype i = 0; i < toAsk.size(); ++i) {
            const Pedido &p = toAsk.at(i);
            requireOrder(ctx.db, p);
            // Quoted by another buyer while the marketplace was asked: left as it is.
            if (quoted(ctx.db, p)) {
                anyQuoted = true;
                continue;
            }
            writeAnswer(ctx.db, p, answers.at(i), now);
        }
        return anyQuoted ? Variant(qint64(200)) : Variant(qint64(0));
    });
}

} // namespace

void registerGetAtualizaMercadum(MethodRegistry &r)
{
    r.add(QStringLiteral("GetAtualizaMercadum"), Access::Steps, getAtualizaMercadum);
}

} // namespace sup::rdm
