/*
 * Lists and loads the collection orders of one supplier and stores the supplier's answer. Every
 * read of an order filters by supplier and gives it one lock state, worked out by lockOf from the
 * moment the caller passes in. writeAnswer locks the order, reads it again through the same
 * readOrder, refuses it unless it is still open, and then hands the write path pairs of rows: the
 * values the page was loaded with and the new ones. Callers must therefore keep the loaded values
 * and send them back with the answer.
 */
#include "portal/orders.h"

#include "core/datetime.h"
#include "core/format.h"
#include "core/packet.h"
#include "db/sql.h"
#include "rdm/locks.h"
#include "rdm/methods/quotation.h"
#include "rdm/ruleerror.h"
#include "rdm/writepath.h"

#include <QSqlQuery>
#include <QVariant>

namespace sup::portal {

namespace {

// A NULL column becomes an invalid QDateTime, which lockOf treats as having no deadline.
QDateTime storedDateTime(const QVariant &v)
{
    return v.isNull() ? QDateTime() : dateTimeFromSql(v);
}

// The order of the tests decides which reason the supplier sees: a quotation wins over a passed
// deadline, and that over an answer already given. An expiry equal to now has already passed. The
// second letter of the situation holds the answer, so "SA" and "NR" are Answered, while "NN" and
// "SS" stay Open; a code that is not two letters long counts as unanswered.
OrderLock lockOf(const QString &situation, const QDateTime &expiry, bool quoted, const QDateTime &now)
{
    if (quoted)
        return OrderLock::Quoted;
    if (expiry.isValid() && expiry <= now)
        return OrderLock::Expired;
    const QChar answer = situation.size() == 2 ? situation.at(1) : QLatin1Char('N');
    if (answer == QLatin1Char('A') || answer == QLatin1Char('R'))
        return OrderLock::Answered;
    return OrderLock::Open;
}

// The columns of an order's summary, read by every query below in this order.
const QString kSummaryColumns = QStringLiteral(
    "P.CDFILIAL, P.NRPEDCOLETA, P.CDREGIAO, P.NRPEDIDOCOL, F.NMFILIAL, R.NMREGIAO, P.DTINIVALPEDCOL, "
    "P.DTFINVALPEDCOL, P.DTEXPIRAPEDCOL, P.IDSITUPEDCOLETA, ");

const QString kSummaryFrom =
    QStringLiteral(" FROM PEDCOLETA P LEFT JOIN FILIAL F ON F.CDFILIAL = P.CDFILIAL "
                   "LEFT JOIN REGIAO R ON R.CDREGIAO = P.CDREGIAO WHERE P.CDFORNECED = :FO");

// Positions 0 to 9 follow kSummaryColumns and 10 is quotedColumn, which the queries put right
// after it. A column added to the list shifts that last one.
OrderSummary summaryOf(const QSqlQuery &q, const QDateTime &now)
{
    OrderSummary s;
    s.key = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    s.request = q.value(3).toString();
    s.central = q.value(4).toString();
    s.region = q.value(5).toString();
    s.validFrom = dateFromSql(q.value(6));
    s.validTo = dateFromSql(q.value(7));
    s.expiry = storedDateTime(q.value(8));
    s.situation = q.value(9).toString();
    s.lock = lockOf(s.situation, s.expiry, q.value(10).toLongLong() > 0, now);
    return s;
}

// Uses the alias P of kSummaryFrom. CASE turns the condition into 1 or 0, so that it reads as a
// number in either database.
QString quotedColumn()
{
    return QStringLiteral("CASE WHEN ") + rdm::orderHasQuotation(QStringLiteral("P")) +
           QStringLiteral(" THEN 1 ELSE 0 END");
}

// Gives nullopt when the key matches no order of this supplier; another supplier's order looks the
// same as one that does not exist.
std::optional<Order> readOrder(QSqlDatabase &db, const QString &forneced, const OrderKey &key,
                               const QDateTime &now)
{
    // The three queries below share these four parameters, so each of them has to use the same
    // names.
    const SqlParams params{{QStringLiteral(":FO"), forneced},
                           {QStringLiteral(":F"), key.filial},
                           {QStringLiteral(":N"), key.numero},
                           {QStringLiteral(":R"), key.regiao}};
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT ") + kSummaryColumns + quotedColumn() + kSummaryFrom +
                           QStringLiteral(" AND P.CDFILIAL = :F AND P.NRPEDCOLETA = :N AND P.CDREGIAO = :R"),
                       params);
    if (!q.next())
        return std::nullopt;
    Order o;
    o.summary = summaryOf(q, now);
    // Kept as ISO text to the second, a form storedExpiry can turn back into a date; empty means
    // the order has no expiry.
    o.expiryStored = o.summary.expiry.isValid()
                         ? DateTime::fromQDateTime(o.summary.expiry).toIso(DateTime::IsoForm::Seconds)
                         : QString();
    // The left joins keep an item whose product or brand row is missing; its names then come out
    // empty.
    QSqlQuery items =
        exec(db,
             QStringLiteral(
                 "SELECT I.CDPRODUTO, I.CDMARCA, PR.CDARVPROD, PR.NMPRODUTO, M.NMMARCA, PR.SGUNIDADE, "
                 "I.QTPRODPEDCOL, I.VRITEMPEDCOL, I.QTDISPPRODMARC, I.IDITPEDPRIONEG FROM ITPEDCOLETA I "
                 "LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO LEFT JOIN MARCA M ON M.CDMARCA = "
                 "I.CDMARCA WHERE I.CDFILIAL = :F AND I.NRPEDCOLETA = :N AND I.CDFORNECED = :FO AND "
                 "I.CDREGIAO = :R ORDER BY PR.CDARVPROD, I.CDPRODUTO, I.CDMARCA"),
             params);
    while (items.next()) {
        OrderItem it;
        it.produto = items.value(0).toString();
        it.marca = items.value(1).toString();
        it.arvore = items.value(2).toString();
        it.nomeProduto = items.value(3).toString();
        it.nomeMarca = items.value(4).toString();
        it.unidade = items.value(5).toString();
        it.qtdPedida = items.value(6).toDouble();
        it.preco = items.value(7).toDouble();
        it.qtdDisponivel = items.value(8).toDouble();
        it.negociacao = items.value(9).toString();
        o.items.append(it);
    }
    // The buyer's last observation of each item in negotiation.
    QSqlQuery obs = exec(db,
                         QStringLiteral("SELECT CDPRODUTO, CDMARCA, DSOBSRENEGOCIA FROM OBSITPEDCOL WHERE "
                                        "CDFILIAL = :F AND NRPEDCOLETA = :N AND CDFORNECED = :FO AND "
                                        "CDREGIAO = :R ORDER BY NRSEQOBS"),
                         params);
    // Rows come in NRSEQOBS order, so each match overwrites the one before it and the latest text
    // remains.
    while (obs.next())
        for (OrderItem &it : o.items)
            if (it.produto == obs.value(0).toString() && it.marca == obs.value(1).toString() &&
                it.negociacao == QLatin1String("S"))
                it.observacao = obs.value(2).toString();
    return o;
}

// Rows must come in pairs, old values then new: two items give four rows, marked Original,
// Modified, Original, Modified. Each row holds its values in the order of names. All fields are
// declared String, whatever type the values themselves have.
DataPacket deltaOf(const QStringList &names, const QList<QList<Variant>> &rows)
{
    DataPacket p;
    for (const QString &n : names)
        p.fields.append({n, FieldType::String, 0, false});
    for (int i = 0; i < rows.size(); ++i) {
        p.rows.append(rows.at(i));
        p.kinds.append(i % 2 == 0 ? RowKind::Original : RowKind::Modified);
    }
    return p;
}

// Empty or unreadable text becomes a null value, which stands for an order without expiry.
Variant storedExpiry(const QString &iso)
{
    DateTime dt;
    if (iso.isEmpty() || DateTime::readIsoPrefix(iso, dt) == 0)
        return Variant();
    return Variant(dt);
}

} // namespace

// A code not in the table is returned as it is, so the user still sees something.
QString situationText(const QString &code)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("NA"), QStringLiteral("Aceito")},
        {QStringLiteral("NR"), QStringLiteral("Recusado")},
        {QStringLiteral("NN"), QStringLiteral("Não Recebido")},
        {QStringLiteral("SN"), QStringLiteral("Não Recebido e Em Negociação")},
        {QStringLiteral("SS"), QStringLiteral("Em Negociação")},
        {QStringLiteral("SA"), QStringLiteral("Aceito e Em Negociação")},
        {QStringLiteral("SR"), QStringLiteral("Recusado e Em Negociação")},
    };
    return texts.value(code, code);
}

// One moment serves the whole list, so two orders with the same expiry cannot get different lock
// states.
QList<OrderSummary> listOrders(store::Store &st, const QString &forneced, const QDateTime &now)
{
    QList<OrderSummary> list = st.inTransaction([&](QSqlDatabase &db) {
        QSqlQuery q = exec(db,
                           QStringLiteral("SELECT ") + kSummaryColumns + quotedColumn() + kSummaryFrom +
                               QStringLiteral(" ORDER BY P.DTEXPIRAPEDCOL DESC, P.NRPEDCOLETA DESC"),
                           {{QStringLiteral(":FO"), forneced}});
        QList<OrderSummary> out;
        while (q.next())
            out.append(summaryOf(q, now));
        return out;
    });
    // Open ones first, the nearest expiry first among them; the others as they came.
    std::stable_sort(list.begin(), list.end(), [](const OrderSummary &a, const OrderSummary &b) {
        const bool ao = a.lock == OrderLock::Open, bo = b.lock == OrderLock::Open;
        if (ao != bo)
            return ao;
        // Among open orders, one without expiry goes after those that have one. Two without expiry
        // compare equal and skip this line, which keeps the comparison consistent for the sort.
        if (ao && a.expiry != b.expiry)
            return !a.expiry.isValid() ? false : !b.expiry.isValid() ? true : a.expiry < b.expiry;
        // Equal in the sort's eyes, and being stable it leaves such orders as the query gave them.
        return false;
    });
    return list;
}

// The order, its items and the observations are read in one transaction.
std::optional<Order> loadOrder(store::Store &st, const QString &forneced, const OrderKey &key,
                               const QDateTime &now)
{
    return st.inTransaction([&](QSqlDatabase &db) { return readOrder(db, forneced, key, now); });
}

QString staleText()
{
    return QStringLiteral(
        "Este pedido foi alterado depois que a página foi aberta (em outra aba ou pelo "
        "comprador); nada foi gravado. Confira o pedido como está agora e responda de novo.");
}

// Gives an empty text for an open order. The Answered text quotes the situation and the Expired
// one the deadline, hence the summary argument.
QString lockText(OrderLock lock, const OrderSummary &order)
{
    switch (lock) {
    case OrderLock::Open:
        break;
    case OrderLock::Expired:
        return QStringLiteral(
                   "O prazo de resposta deste pedido terminou em %1; ele não pode mais ser alterado.")
            .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), DateTime::fromQDateTime(order.expiry)));
    case OrderLock::Quoted:
        return QStringLiteral("O comprador já gerou a cotação deste pedido; ele não pode mais ser alterado.");
    case OrderLock::Answered:
        return QStringLiteral(
                   "Este pedido já foi respondido (%1). Para mudar a resposta, peça ao comprador que "
                   "retorne o pedido.")
            .arg(situationText(order.situation));
    }
    return {};
}

// Raises RuleError with a text for the supplier when the order can no longer be answered as shown,
// and StoreBusy when the write's turn does not come in time.
void writeAnswer(store::Store &st, const QString &forneced, const OrderAnswer &a, const QDateTime &now)
{
    QSqlDatabase db = st.connection();
    const Dialect d = st.dialect();
    auto body = [&]() -> Variant {
        // The lock comes before the read; otherwise another writer could change the order between
        // the checks and the update.
        rdm::lockOrders(db, d, {{a.key.filial, a.key.numero, forneced, a.key.regiao}});
        const std::optional<Order> current = readOrder(db, forneced, a.key, now);
        if (!current)
            throw rdm::RuleError(staleText());
        // The lock state is worked out afresh, so a deadline that passed or a quotation made while
        // the page was open is caught here.
        if (current->summary.lock != OrderLock::Open)
            throw rdm::RuleError(lockText(current->summary.lock, current->summary));
        // The page must have shown every item the order has now.
        if (current->items.size() != a.items.size())
            throw rdm::RuleError(staleText());
        // The supplier comes from the caller's argument and not from the answer, so the rows
        // written can only be that supplier's.
        const Variant f(a.key.filial), n(a.key.numero), fo(forneced), r(a.key.regiao);
        const Variant stamp(DateTime::fromQDateTime(now));
        // Covers only the two updates. The refusals above are raised outside it and keep their own
        // texts, such as the one about the deadline.
        try {
            // A refusal leaves prices and quantities as they are; Save and Accept both store them.
            if (a.action != AnswerAction::Refuse) {
                QList<QList<Variant>> rows;
                for (const ItemAnswer &it : a.items) {
                    const QList<Variant> key{f, n, fo, r, Variant(it.produto), Variant(it.marca)};
                    // Loaded values first, new ones second, as deltaOf expects. The negotiation
                    // flag is the same in both rows, so it takes part without being changed.
                    rows << key + QList<Variant>{it.loadedPreco, it.loadedQtd, Variant(it.loadedNegociacao)};
                    rows << key + QList<Variant>{it.preco, it.qtd, Variant(it.loadedNegociacao)};
                }
                rdm::applyDelta(
                    db,
                    deltaOf({"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA",
                             "VRITEMPEDCOL", "QTDISPPRODMARC", "IDITPEDPRIONEG"},
                            rows),
                    {QStringLiteral("ITPEDCOLETA"),
                     QStringLiteral("item do pedido de coleta"),
                     {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO", "CDPRODUTO", "CDMARCA"},
                     {"VRITEMPEDCOL", "QTDISPPRODMARC"},
                     {},
                     {"VRITEMPEDCOL", "QTDISPPRODMARC", "IDITPEDPRIONEG"}});
            }
            // The first letter (negotiation) stays; the second is the answer.
            QString situation = a.loadedSituation;
            Variant answered = Variant();
            // Save stores a draft: the situation stays as loaded and the order can still be
            // answered later.
            if (a.action != AnswerAction::Save) {
                // Accepting "SN" gives "SA", refusing "NN" gives "NR".
                situation = a.loadedSituation.left(1) +
                            (a.action == AnswerAction::Accept ? QLatin1Char('A') : QLatin1Char('R'));
                answered = stamp;
            }
            QStringList names{"CDFILIAL",        "NRPEDCOLETA",    "CDFORNECED",    "CDREGIAO",
                              "IDSITUPEDCOLETA", "DTEXPIRAPEDCOL", "DTULTALTPEDCOL"};
            QList<QList<Variant>> rows;
            const Variant expiry = storedExpiry(a.loadedExpiry);
            // The null at the end is not the stored DTULTALTPEDCOL, which the page does not send
            // back; that column is left out of the last list passed to applyDelta, which has only
            // the situation and the expiry.
            rows << QList<Variant>{f, n, fo, r, Variant(a.loadedSituation), expiry, Variant()};
            rows << QList<Variant>{f, n, fo, r, Variant(situation), expiry, stamp};
            // The answer date joins the delta only when there is an answer, so Save does not touch
            // that column. The name and a value in both rows must be added together to keep them
            // aligned.
            if (a.action != AnswerAction::Save) {
                names << QStringLiteral("DTRESPPEDCOL");
                rows[0] << Variant();
                rows[1] << answered;
            }
            rdm::applyDelta(db, deltaOf(names, rows),
                            {QStringLiteral("PEDCOLETA"),
                             QStringLiteral("pedido de coleta"),
                             {"CDFILIAL", "NRPEDCOLETA", "CDFORNECED", "CDREGIAO"},
                             {"IDSITUPEDCOLETA", "DTULTALTPEDCOL", "DTRESPPEDCOL"},
                             {},
                             {"IDSITUPEDCOLETA", "DTEXPIRAPEDCOL"}});
        } catch (const rdm::RuleError &) {
            // Found changed since loaded: the write path's refusal, in the supplier's words.
            throw rdm::RuleError(staleText());
        }
        // Nothing to report; body is declared to return a Variant, so it gives a null one.
        return Variant();
    };
    // Other databases go straight to the write, with lockOrders keeping writers of the same order
    // apart.
    if (d != Dialect::SQLite) {
        rdm::runWrite(db, d, body);
        return;
    }
    // One writer of the process at a time, as the application server's write path queues them.
    const store::WriteQueue::Turn turn(st.writeQueue(),
                                       std::chrono::milliseconds(st.settings().connection.busyTimeoutMs));
    // The wait lasts at most the connection's busy timeout. Without a turn body has not run, so
    // nothing was written and the supplier can try again.
    if (!turn.held())
        throw rdm::StoreBusy(rdm::storeBusyMessage());
    // The turn is a local object that lasts until the function returns, so it covers the whole
    // write.
    rdm::runWrite(db, d, body);
}

} // namespace sup::portal
