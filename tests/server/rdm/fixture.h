#pragma once
// A small store for the server tests, on SQLite (a temporary file) or on a database of the
// throwaway PostgreSQL cluster. Content (dates in November 2026):
//
//   order  branch  number    supplier region request   validity       situation buyer  operator
//   O1     0001    00000001  F1 ALFA  001 NORTE 00000010  02/11-08/11   NA        COMP1  OP1
//   O2     0001    00000002  F2 BETA  001 NORTE 00000010  02/11-08/11   NR        COMP1  OP1
//   O3     0001    00000003  F1 ALFA  002 SUL   00000010  02/11-08/11   NN        COMP2  OP2
//   O4     0001    00000004  F3 GAMA  002 SUL   00000011  09/11-15/11   SS        COMP2  OP2
//   O5     0002    00000005  F2 BETA  003 LESTE 00000020  09/11-15/11   SA        COMP1  OP1
//   O6     0001    00000006  F1 ALFA  001 NORTE 00000009  26/10-01/11   NA        COMP1  OP1
//   O7     0002    00000007  F2 BETA  003 LESTE 9         01/09-07/09   NA        COMP1  OP1
//
//   items: O1 P1/M1 10 (negotiation), P2/M1 0, P3/M2 5; O2 P1/M1 12; O3 P1/M2 0; O4 P2/M1 3;
//          O5 P3/M1 7; O6 P1/M1 9, P2/M1 4; O7 P3/M1 6
//   products: P1 01.001.0001 ARROZ, P2 01.002.0001 FEIJAO, P3 02.001.0001 SABAO
//   quotations: O1 P1/M1 (00000100), O5 P3/M1 (00000101)
//   operators OP1 and OP2 log in with "senha-op1" and "senha-op2"
#include "support/pgtest.h"

#include "db/sql.h"
#include "store/store.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sup::test {

enum class Engine { SQLite, PostgreSQL };

// The result is a string literal, so the pointer stays valid for the whole run.
inline const char *engineName(Engine e)
{
    return e == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The fixture owns the store and cannot be copied; a reference taken from store() is good only
// while the fixture lives.
class FixtureStore
{
public:
    // tweak, when given, adjusts the settings before the store opens (a short busy timeout).
    explicit FixtureStore(Engine e, const std::string &name = "rdm",
                          const std::function<void(store::StoreSettings &)> &tweak = {})
    {
#ifdef SUP_TEST_BINARY_DIR
        // ctest may not hand the environment of the test target down; the cluster's folder is
        // known at build time.
        if (qEnvironmentVariableIsEmpty("SUP_BINARY_DIR"))
            qputenv("SUP_BINARY_DIR", SUP_TEST_BINARY_DIR);
#endif
        store::StoreSettings settings;
        if (e == Engine::SQLite) {
            // The file lies in this object's own temporary folder, so two SQLite fixtures never
            // share rows. The name argument matters to PostgreSQL only.
            settings = store::StoreSettings::from(m_dir.filePath(QStringLiteral("store.sqlite")), {});
        } else {
            m_pg = std::make_unique<PgDatabase>(name);
            // Returning here leaves m_store null, which is what ok() reports. fill() must not be
            // reached in that state, since it dereferences m_store.
            if (!m_pg->ok()) {
                m_skip = m_pg->skipReason();
                return;
            }
            settings = store::StoreSettings::from({}, QString::fromStdString(m_pg->connInfo()));
        }
        // Calling an empty std::function would throw, hence the test. The settings are handed over
        // when the store opens, so a later change to them would come too late.
        if (tweak)
            tweak(settings);
        // fill() only inserts and creates no table, so the schema has to be in place once open()
        // returns.
        m_store = store::Store::open(settings);
        fill();
    }
    bool ok() const
    {
        return m_store != nullptr;
    }
    // Stays empty unless the PostgreSQL database could not be had.
    const std::string &skipReason() const
    {
        return m_skip;
    }
    // Dereferences without a check, so ok() must be true first.
    store::Store &store()
    {
        return *m_store;
    }

private:
    void fill()
    {
        // Rows and passwords are all written through the connection passed in, which keeps them in
        // the same transaction.
        m_store->inTransaction([](QSqlDatabase &db) {
            auto run = [&](const char *sql) { execDirect(db, QString::fromUtf8(sql)); };
            run("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDCENTCMP) VALUES ('0001', 'CENTRAL A', 'S'), "
                "('0002', 'CENTRAL B', 'S')");
            run("INSERT INTO REGIAO (CDREGIAO, NMREGIAO) VALUES ('001', 'NORTE'), ('002', 'SUL'), ('003', "
                "'LESTE')");
            // The three suppliers differ in IDTPIJURFORN (J, F, O) and in the length of
            // NRINSJURFORN: 14, 11 and 3 digits.
            run("INSERT INTO FORNECEDOR (CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN) "
                "VALUES "
                "('F1', 'J', '11222333000181', 'ALFA', 'ALFA LTDA'), ('F2', 'F', '12345678909', 'BETA', "
                "'BETA ME'), "
                "('F3', 'O', '999', 'GAMA', 'GAMA SA')");
            // Buyers are operators too: COMP1 and COMP2 need a row here as well as one in
            // COMPRADOR.
            run("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR) VALUES ('OP1', 'OPERADOR UM'), ('OP2', "
                "'OPERADOR DOIS'), "
                "('COMP1', 'COMPRADOR UM'), ('COMP2', 'COMPRADOR DOIS')");
            // Both buyers belong to branch 0001, yet COMP1 also appears on the orders of branch
            // 0002.
            run("INSERT INTO COMPRADOR (CDOPERADOR, CDFILIAL) VALUES ('COMP1', '0001'), ('COMP2', '0001')");
            run("INSERT INTO MARCA (CDMARCA, NMMARCA) VALUES ('M1', 'MARCA UM'), ('M2', 'MARCA DOIS')");
            run("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE) VALUES "
                "('P1', '01.001.0001', 'ARROZ', 'KG'), ('P2', '01.002.0001', 'FEIJAO', 'KG'), "
                "('P3', '02.001.0001', 'SABAO', 'UN')");
            run("INSERT INTO PARAMGERAL (NRPARAMGERAL, IDUTINTMERCADUM) VALUES (1, 'S')");
            struct O
            {
                const char *fil, *nr, *forn, *reg, *ped, *ini, *fin, *sit, *comp, *op;
            };
            // Keep the second column unique across branches, since items and quotations find their
            // order by it alone. O6 and O7 carry requests "00000009" and "9", equal as numbers but
            // different as text.
            const O orders[] = {
                {"0001", "00000001", "F1", "001", "00000010", "2026-11-02", "2026-11-08", "NA", "COMP1",
                 "OP1"},
                {"0001", "00000002", "F2", "001", "00000010", "2026-11-02", "2026-11-08", "NR", "COMP1",
                 "OP1"},
                {"0001", "00000003", "F1", "002", "00000010", "2026-11-02", "2026-11-08", "NN", "COMP2",
                 "OP2"},
                {"0001", "00000004", "F3", "002", "00000011", "2026-11-09", "2026-11-15", "SS", "COMP2",
                 "OP2"},
                {"0002", "00000005", "F2", "003", "00000020", "2026-11-09", "2026-11-15", "SA", "COMP1",
                 "OP1"},
                {"0001", "00000006", "F1", "001", "00000009", "2026-10-26", "2026-11-01", "NA", "COMP1",
                 "OP1"},
                {"0002", "00000007", "F2", "003", "9", "2026-09-01", "2026-09-07", "NA", "COMP1", "OP1"},
            };
            // Two times are derived from the first day of validity. For O1, 2026-11-02 gives an
            // order time of 30 October 08:30, three days earlier, and an expiry of 2 November
            // 18:00.
            for (const O &o : orders)
                exec(db,
                     QStringLiteral(
                         "INSERT INTO PEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, NRPEDIDOCOL, "
                         "DTPEDCOLETA, DTINIVALPEDCOL, DTFINVALPEDCOL, DTEXPIRAPEDCOL, IDSITUPEDCOLETA, "
                         "CDCOMPRADOR, CDOPERADOR, CDLEILAO, IDSITUENVPEDMCD) VALUES (:F, :N, :FO, :R, :P, "
                         ":DT, :I, :FI, :EX, :S, :C, :O, 'L1', 'N')"),
                     {{":F", o.fil},
                      {":N", o.nr},
                      {":FO", o.forn},
                      {":R", o.reg},
                      {":P", o.ped},
                      {":DT", QDateTime(QDate::fromString(o.ini, Qt::ISODate).addDays(-3), QTime(8, 30))},
                      {":I", QDate::fromString(o.ini, Qt::ISODate)},
                      {":FI", QDate::fromString(o.fin, Qt::ISODate)},
                      {":EX", QDateTime(QDate::fromString(o.ini, Qt::ISODate), QTime(18, 0))},
                      {":S", o.sit},
                      {":C", o.comp},
                      {":O", o.op}});
            struct I
            {
                const char *nr, *prod, *marca;
                double price;
                const char *neg;
            };
            // A price of 0 appears twice: on one of O1's three items and on the only item of O3,
            // which leaves O3 with no priced item.
            const I items[] = {{"00000001", "P1", "M1", 10, "S"}, {"00000001", "P2", "M1", 0, "N"},
                               {"00000001", "P3", "M2", 5, "N"},  {"00000002", "P1", "M1", 12, "N"},
                               {"00000003", "P1", "M2", 0, "N"},  {"00000004", "P2", "M1", 3, "N"},
                               {"00000005", "P3", "M1", 7, "N"},  {"00000006", "P1", "M1", 9, "N"},
                               {"00000006", "P2", "M1", 4, "N"},  {"00000007", "P3", "M1", 6, "N"}};
            // Branch, supplier, region and request come from the order: "00000005" brings 0002,
            // F2, 003 and 00000020. A number that matches no order inserts nothing and raises no
            // SQL error.
            for (const I &i : items)
                exec(db,
                     QStringLiteral(
                         "INSERT INTO ITPEDCOLETA (CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, CDPRODUTO, "
                         "CDMARCA, NRPEDIDOCOL, QTPRODPEDCOL, QTDISPPRODMARC, VRITEMPEDCOL, IDITPEDPRIONEG, "
                         "VRPRECOOBJETIVO) SELECT CDFILIAL, NRPEDCOLETA, CDFORNECED, CDREGIAO, :PR, :M, "
                         "NRPEDIDOCOL, 5, 50, :V, :NEG, NULL FROM PEDCOLETA WHERE NRPEDCOLETA = :N"),
                     {{":PR", i.prod}, {":M", i.marca}, {":V", i.price}, {":NEG", i.neg}, {":N", i.nr}});
            // Matches one row, O1's P1, whose target of 9.5 lies below its price of 10. The other
            // nine items keep NULL.
            execDirect(db, QStringLiteral(
                               "UPDATE ITPEDCOLETA SET VRPRECOOBJETIVO = 9.5 WHERE NRPEDCOLETA = '00000001' "
                               "AND CDPRODUTO = 'P1'"));
            // Each row holds quotation number, order number, product and brand, in the order the
            // indexes below rely on.
            const char *quotes[][4] = {{"00000100", "00000001", "P1", "M1"},
                                       {"00000101", "00000005", "P3", "M1"}};
            // The SELECT reads only PEDCOLETA, so nothing here checks that the product and brand
            // exist as an item of that order; keep them in step with the items above.
            for (const auto &q : quotes)
                exec(
                    db,
                    QStringLiteral(
                        "INSERT INTO COLEPRECO (CDFILIAL, NRCOLEPRECO, NRPEDIDOCOL, NRPEDCOLETA, CDFORNECED, "
                        "CDREGIAO, CDPRODUTO, CDMARCA, DTCOLEPRECO) SELECT CDFILIAL, :Q, NRPEDIDOCOL, "
                        "NRPEDCOLETA, CDFORNECED, CDREGIAO, :PR, :M, :DT FROM PEDCOLETA WHERE NRPEDCOLETA = "
                        ":N"),
                    {{":Q", q[0]},
                     {":N", q[1]},
                     {":PR", q[2]},
                     {":M", q[3]},
                     {":DT", QDateTime(QDate(2026, 11, 3), QTime(9, 0))}});
            // Only OP1 and OP2 are given a password here; the two buyers are not.
            store::setOperatorPassword(db, QStringLiteral("OP1"), QStringLiteral("senha-op1"));
            store::setOperatorPassword(db, QStringLiteral("OP2"), QStringLiteral("senha-op2"));
        });
    }

    // Members are destroyed in reverse order, so the store goes before the PostgreSQL database and
    // the temporary folder it may be using. Keep m_store declared after both.
    QTemporaryDir m_dir;
    // Stays null when the engine is SQLite.
    std::unique_ptr<PgDatabase> m_pg;
    std::unique_ptr<store::Store> m_store;
    std::string m_skip;
};

// Another connection holds the store for as long as the object lives: SQLite's write lock
// (BEGIN IMMEDIATE), or on PostgreSQL the rows of order 00000001's items.
class LockHolder
{
public:
    explicit LockHolder(store::Store &s)
    {
        const ConnectionSettings &c = s.settings().connection;
        if (c.engine == ConnectionSettings::Engine::SQLite) {
            m_name = QStringLiteral("holder-%1").arg(reinterpret_cast<quintptr>(this));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(c.sqlitePath);
            if (!db.open())
                throw DbError("holder: cannot open the store");
            execDirect(db, QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            m_pg = PQconnectdb(c.pgConnInfo.toUtf8().constData());
            bool ok = PQstatus(m_pg) == CONNECTION_OK;
            for (const char *s :
                 {"BEGIN", "SELECT * FROM ITPEDCOLETA WHERE NRPEDCOLETA = '00000001' FOR UPDATE"}) {
                PGresult *r = ok ? PQexec(m_pg, s) : nullptr;
                ok = ok && PQresultStatus(r) != PGRES_FATAL_ERROR;
                PQclear(r);
            }
            if (!ok) {
                const std::string why = PQerrorMessage(m_pg);
                PQfinish(m_pg);
                throw DbError("holder: " + why);
            }
        }
    }
    ~LockHolder()
    {
        if (m_pg) {
            PQclear(PQexec(m_pg, "ROLLBACK"));
            PQfinish(m_pg);
        } else {
            {
                QSqlDatabase db = QSqlDatabase::database(m_name);
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(m_name);
        }
    }

private:
    QString m_name;
    PGconn *m_pg = nullptr;
};

// True while a writer of the store waits for its turn (SQLite's write queue) or for a lock
// another transaction holds (PostgreSQL): lets a test line writers up without waiting on time.
inline bool aWriterWaits(store::Store &s)
{
    if (s.dialect() == Dialect::SQLite)
        return s.writeQueue().waiting() > 0;
    return scalar(s.connection(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND wait_event_type = 'Lock'"))
               .toInt() > 0;
}

// Starts call on a thread of its own and comes back once a writer of the store waits (for its
// turn or a lock), or the call has ended without waiting. The caller then frees what it holds
// and joins the thread; the call's answer is in out, and *waited says whether it was seen waiting.
template <class Reply>
std::thread startUntilAWriterWaits(store::Store &s, std::function<Reply()> call, Reply &out,
                                   bool *waited = nullptr)
{
    struct State
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread t([state, call = std::move(call), &out] {
        Reply r = call();
        std::lock_guard lock(state->m);
        out = std::move(r);
        state->done = true;
        state->cv.notify_all();
    });
    std::unique_lock lock(state->m);
    while (!state->done) {
        lock.unlock();
        const bool waits = aWriterWaits(s);
        lock.lock();
        if (waited)
            *waited = waits && !state->done;
        if (waits || state->done)
            break;
        state->cv.wait_for(lock, std::chrono::milliseconds(1));
    }
    return t;
}

} // namespace sup::test
