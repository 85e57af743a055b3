// SetGravaCotWeb: the price quotation of one accepted order. Rules in docs/server-rules.md.
#include "rdm/locks.h"
#include "rdm/methods/methods.h"
#include "rdm/methods/quotation.h"
#include "rdm/packets.h"

#include "db/sql.h"
#include "store/store.h"

#include <QDateTime>
#include <algorithm>

namespace sup::rdm {

namespace {

// Why an item gets no quotation. The code goes to IDMOTIVOINCONS and the text to DSMOTIVOINCONS of
// the item's INCONSCOTPED row; a null pointer to this type means the item can be quoted.
struct LeftOut
{
    const char *code;
    const char *text;
};
constexpr LeftOut kBlocked{"B", "Produto bloqueado"};
constexpr LeftOut kNoPrice{"P", "Item sem preço unitário"};
constexpr LeftOut kNoQuantity{"Q", "Item sem quantidade disponível"};

// Answers "N" when no item was left out or the order was already quoted, "S" when at least one
// item was left out, and "?" when the validity has a definitive price list. The refusals and the
// "?" come before the first delete or insert. After them the order of writing matters: header,
// then price list, then items, then the item counts back into the header.
Variant setGravaCotWeb(CallContext &ctx)
{
    // The arguments bring the region before the supplier, while the order key used below
    // (lockOrders, the SQL conditions) has the supplier before the region.
    const QString filial = ctx.text(0).trimmed(), pedido = ctx.text(1).trimmed(),
                  regiao = ctx.text(2).trimmed(), fornecedor = ctx.text(3).trimmed();
    const qint64 semIni = ctx.arg(4).toInt(), semFin = ctx.arg(5).toInt();
    // The price-list answer is a yes or a no; anything else is a wrong argument, not a "no".
    const QString resposta = ctx.text(6).trimmed().toUpper();
    // Blanks and case are forgiven, so " s " counts as "S"; an empty text or "SIM" is refused.
    if (resposta != QLatin1String("S") && resposta != QLatin1String("N"))
        throw ConversionError(
            QStringLiteral("o argumento 7 (entra na lista de preços) deve ser \"S\" ou \"N\"; "
                           "recebido \"%1\".")
                .arg(ctx.text(6).left(20))
                .toStdString());
    const bool entraLista = resposta == QLatin1String("S");
    // Only the first character is kept, with "P" when nothing is given. It is used just when this
    // call creates the price list; a list that already exists keeps its own status.
    QString status = ctx.text(7).trimmed().left(1);
    if (status.isEmpty())
        status = QStringLiteral("P");

    // The base parameters of the order. Later statements copy this list and append their own
    // placeholders, so it must stay unchanged.
    const SqlParams key{{QStringLiteral(":F"), filial},
                        {QStringLiteral(":N"), pedido},
                        {QStringLiteral(":FO"), fornecedor},
                        {QStringLiteral(":R"), regiao}};
    // The lock comes before the order is read, because its situation and the existence of a
    // quotation decide what is written below.
    lockOrders(ctx.db, ctx.dialect, {{filial, pedido, fornecedor, regiao}});
    QSqlQuery o = exec(ctx.db,
                       QStringLiteral("SELECT NRPEDIDOCOL, DTINIVALPEDCOL, DTFINVALPEDCOL, IDSITUPEDCOLETA "
                                      "FROM PEDCOLETA WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND "
                                      "CDFORNECED = :FO AND CDREGIAO = :R"),
                       key);
    if (!o.next())
        throw RuleError(QStringLiteral("Pedido de coleta %1/%2 (fornecedor %3, região %4) não encontrado.")
                            .arg(filial, pedido, fornecedor, regiao));
    // The request number is taken from the stored order, not from the caller, and is repeated in
    // the header, quotation and left-out rows.
    const QString request = o.value(0).toString();
    const QVariant ini = o.value(1), fin = o.value(2);
    if (o.value(3).toString().trimmed() != QLatin1String("NA"))
        throw RuleError(
            QStringLiteral("O pedido de coleta %1 não está aceito pelo fornecedor; não foi gerada cotação.")
                .arg(pedido));

    // An order quoted already is passed over with the answer of an order quoted without
    // inconsistencies, so that the screen's run goes on with the next one.
    if (orderHasQuotation(ctx.db, key))
        return QStringLiteral("N");

    // The price list of the validity, and whether it is or has ever been definitive.
    const SqlParams val{
        {QStringLiteral(":F"), filial}, {QStringLiteral(":I"), ini}, {QStringLiteral(":E"), fin}};
    // What the lists of one validity say together: whether one of them is or was definitive, and
    // the number of the first, which receives the items.
    struct Lists
    {
        bool definitive = false;
        QString first;
    };
    // Kept as a lambda because the same reading is done again after the wait for the lock below.
    const auto readLists = [&] {
        Lists out;
        QSqlQuery l =
            exec(ctx.db,
                 QStringLiteral("SELECT NRLISTAPRECO, IDSTATUSLISPR, IDJAFOIDEFIN FROM LISTAPRECO WHERE "
                                "CDFILIAL = :F AND DTINIVALLISPR = :I AND DTFINVALLISPR = :E "
                                "ORDER BY NRLISTAPRECO"),
                 val);
        while (l.next() && !out.definitive) {
            const QString nr = l.value(0).toString();
            // A list counts as definitive by its present status, by its flag or by a "D" in its
            // history. The history is queried only when the first two say no.
            out.definitive =
                l.value(1).toString() == QLatin1String("D") || l.value(2).toString() == QLatin1String("S") ||
                scalar(ctx.db,
                       QStringLiteral(
                           "SELECT COUNT(*) FROM HISTLISTAPRECO WHERE CDFILIAL = :F AND NRLISTAPRECO = :L "
                           "AND IDSTATUSLISPR = 'D'"),
                       {{QStringLiteral(":F"), filial}, {QStringLiteral(":L"), nr}})
                        .toLongLong() > 0;
            // Later lists never replace the first one; they are still read because a definitive
            // one among them stops the quotation.
            if (out.first.isEmpty())
                out.first = nr;
        }
        return out;
    };
    Lists lists = readLists();
    if (entraLista && lists.first.isEmpty()) {
        // No list yet: quotations of other orders of the validity that go into it wait here, so
        // that only one of them creates it. Once it exists they find it without waiting; a
        // quotation that goes into no list creates none and does not wait.
        lockName(ctx.db, ctx.dialect,
                 QStringLiteral("LISTAPRECO %1 %2 %3").arg(filial, ini.toString(), fin.toString()));
        // Another run may have created the list during the wait. Without this second reading, a
        // second list would be created for the same validity.
        lists = readLists();
    }
    // This holds for quotations that go into no list too. An order already quoted never gets here:
    // it has answered "N" above.
    if (lists.definitive)
        return QStringLiteral("?");
    QString lista = lists.first;

    // A header left by a run that quoted none of the items is no quotation: this run replaces it
    // and the reasons it recorded.
    exec(ctx.db,
         QStringLiteral("DELETE FROM INCONSCOTPED WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND "
                        "CDFORNECED = :FO AND CDREGIAO = :R"),
         key);
    exec(ctx.db,
         QStringLiteral("DELETE FROM COTPEDCOLETA WHERE CDFILIAL = :F AND NRPEDCOLETA = :N AND "
                        "CDFORNECED = :FO AND CDREGIAO = :R"),
         key);

    // The header first: its key refuses a second quotation of the order.
    const QDateTime now = QDateTime::currentDateTime();
    SqlParams h = key;
    h.append({QStringLiteral(":P"), request});
    h.append({QStringLiteral(":NOW"), now});
    h.append({QStringLiteral(":EL"), entraLista ? QStringLiteral("S") : QStringLiteral("N")});
    h.append({QStringLiteral(":OP"), ctx.operador});
    // Another buyer's run that quoted the order meanwhile holds the key: passed over as above.
    if (exec(ctx.db,
             QStringLiteral("INSERT INTO COTPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, "
                            "NRPEDIDOCOL, DTCOTPEDCOL, IDENTRALISPR, CDOPERADOR) VALUES (:F, :N, :FO, :R, "
                            ":P, :NOW, :EL, :OP) ON CONFLICT (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO) "
                            "DO NOTHING"),
             h)
            .numRowsAffected() == 0)
        return QStringLiteral("N");

    // Done after the header insert, so a run that finds the header key taken uses up no list
    // number. An empty number here also means that the lock on the validity was taken above.
    if (entraLista && lista.isEmpty()) {
        lista = ctx.store.takeNumber(ctx.db, QStringLiteral("NRLISTAPRECO"));
        SqlParams c = val;
        c.append({QStringLiteral(":L"), lista});
        c.append({QStringLiteral(":S"), status});
        c.append({QStringLiteral(":NOW"), now});
        exec(ctx.db,
             QStringLiteral("INSERT INTO LISTAPRECO (CDFILIAL, NRLISTAPRECO, DTINIVALLISPR, DTFINVALLISPR, "
                            "IDSTATUSLISPR, DTCRIALISPR) VALUES (:F, :L, :I, :E, :S, :NOW)"),
             c);
    }

    // A product with no PRODUTO row, or with a null IDATIVO, counts as active. The sort fixes the
    // order in which quotation numbers are given out.
    QSqlQuery it =
        exec(ctx.db,
             QStringLiteral("SELECT i.CDPRODUTO, i.CDMARCA, i.VRITEMPEDCOL, i.QTDISPPRODMARC, "
                            "COALESCE(p.IDATIVO, 'S') FROM ITPEDCOLETA i LEFT JOIN PRODUTO p ON "
                            "p.CDPRODUTO = i.CDPRODUTO WHERE i.CDFILIAL = :F AND i.NRPEDCOLETA = :N "
                            "AND i.CDFORNECED = :FO AND i.CDREGIAO = :R ORDER BY i.CDPRODUTO, i.CDMARCA"),
             key);
    struct Item
    {
        QString produto, marca;
        double preco, disponivel;
        bool ativo;
    };
    // All items are read before the first is written, since the size of the number block must be
    // known first.
    QList<Item> items;
    while (it.next())
        items << Item{it.value(0).toString(), it.value(1).toString(), it.value(2).toDouble(),
                      it.value(3).toDouble(), it.value(4).toString().trimmed() != QLatin1String("N")};

    // The first reason that applies wins, so each item has at most one: a blocked product with
    // price 0 is recorded as "B", not "P". A null price or quantity reads as 0 and leaves the item
    // out as well.
    const auto leftOut = [](const Item &i) -> const LeftOut * {
        return !i.ativo ? &kBlocked : i.preco <= 0 ? &kNoPrice : i.disponivel <= 0 ? &kNoQuantity : nullptr;
    };
    // The quotation numbers as one block, in item order.
    const qint64 toQuote =
        std::count_if(items.cbegin(), items.cend(), [&](const Item &i) { return !leftOut(i); });
    // With five items of which two are left out, a block of three is taken; if it starts at 101,
    // the quotations get 101, 102 and 103. With nothing to quote no number is taken, and the 0 is
    // never used.
    qint64 nextQuotation =
        toQuote ? ctx.store.takeNumbers(ctx.db, QStringLiteral("NRCOLEPRECO"), toQuote) : 0;
    int quoted = 0, left = 0;
    for (const Item &i : items) {
        SqlParams p = key;
        p.append({QStringLiteral(":PR"), i.produto});
        p.append({QStringLiteral(":M"), i.marca});
        p.append({QStringLiteral(":P"), request});
        // The same test that sized the block; if the two differed, the loop could run past the
        // numbers reserved.
        const LeftOut *reason = leftOut(i);
        if (reason) {
            p.append({QStringLiteral(":C"), QString::fromLatin1(reason->code)});
            p.append({QStringLiteral(":T"), QString::fromUtf8(reason->text)});
            exec(ctx.db,
                 QStringLiteral(
                     "INSERT INTO INCONSCOTPED (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                     "CDMARCA, NRPEDIDOCOL, IDMOTIVOINCONS, DSMOTIVOINCONS) "
                     "VALUES (:F, :N, :FO, :R, :PR, :M, :P, :C, :T)"),
                 p);
            ++left;
            continue;
        }
        // Only quoted items advance the number, so items left out make no gaps.
        const QString nr = store::numberText(nextQuotation++);
        SqlParams c = p;
        c.append({QStringLiteral(":NR"), nr});
        c.append({QStringLiteral(":V"), i.preco});
        c.append({QStringLiteral(":NOW"), now});
        c.append({QStringLiteral(":I"), ini});
        c.append({QStringLiteral(":E"), fin});
        c.append({QStringLiteral(":SI"), semIni});
        c.append({QStringLiteral(":SF"), semFin});
        c.append({QStringLiteral(":EL"), entraLista ? QStringLiteral("S") : QStringLiteral("N")});
        c.append({QStringLiteral(":OP"), ctx.operador});
        exec(ctx.db,
             QStringLiteral(
                 "INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, "
                 "CDREGIAO, CDPRODUTO, CDMARCA, VRCOLEPRECO, DTCOLEPRECO, DTINIVALCOLE, DTFINVALCOLE, "
                 "NRSEMINICOLE, NRSEMFINCOLE, IDENTRALISPR, CDOPERADOR) VALUES (:F, :NR, :P, :N, :FO, "
                 ":R, :PR, :M, :V, :NOW, :I, :E, :SI, :SF, :EL, :OP)"),
             c);
        if (entraLista) {
            SqlParams t{{QStringLiteral(":F"), filial},  {QStringLiteral(":L"), lista},
                        {QStringLiteral(":R"), regiao},  {QStringLiteral(":PR"), i.produto},
                        {QStringLiteral(":M"), i.marca}, {QStringLiteral(":FO"), fornecedor},
                        {QStringLiteral(":NR"), nr},     {QStringLiteral(":V"), i.preco}};
            // The list holds one price per region, product, brand and supplier. When another order
            // of the supplier has already put the item there, this quotation's number and price
            // replace it.
            exec(ctx.db,
                 QStringLiteral(
                     "INSERT INTO ITLISTAPRECO (CDFILIAL, NRLISTAPRECO, CDREGIAO, CDPRODUTO, CDMARCA, "
                     "CDFORNECED, NRCOLEPRECO, VRITLISTAPRECO) VALUES (:F, :L, :R, :PR, :M, :FO, :NR, :V) "
                     "ON CONFLICT (CDFILIAL, NRLISTAPRECO, CDREGIAO, CDPRODUTO, CDMARCA, CDFORNECED) "
                     "DO UPDATE SET NRCOLEPRECO = excluded.NRCOLEPRECO, "
                     "VRITLISTAPRECO = excluded.VRITLISTAPRECO"),
                 t);
        }
        ++quoted;
    }
    // The counts are known only now, while the header had to exist before the items. If every item
    // was left out, the header stays with 0 quoted, and a later run may replace it because no
    // COLEPRECO row exists.
    SqlParams n = key;
    n.append({QStringLiteral(":Q"), quoted});
    n.append({QStringLiteral(":X"), left});
    exec(ctx.db,
         QStringLiteral("UPDATE COTPEDCOLETA SET QTITENSCOT = :Q, QTITENSINCONS = :X WHERE CDFILIAL = :F AND "
                        "NRPEDCOLETA = :N AND CDFORNECED = :FO AND CDREGIAO = :R"),
         n);
    // Three quoted and two left out answer "S"; an order without items has nothing left out and
    // answers "N".
    return left > 0 ? QStringLiteral("S") : QStringLiteral("N");
}

} // namespace

// The handler is local to this file, so callers reach it through the name registered here, under
// write access.
void registerSetGravaCotWeb(MethodRegistry &r)
{
    r.add(QStringLiteral("SetGravaCotWeb"), Access::Write, setGravaCotWeb);
}

} // namespace sup::rdm
