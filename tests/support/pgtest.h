#pragma once
// PostgreSQL for tests: the throwaway cluster of the ctest fixture "pg" (tests/support/pg.cmake,
// scripts/pg-test-cluster) and one fresh database per test, so that tests run in parallel.
//
// In a test's CMakeLists.txt:
//   include(${PROJECT_SOURCE_DIR}/tests/support/pg.cmake)
//   sup_add_test(NAME my_test SOURCES ... DEPS ... PkgConfig::LIBPQ)
//   sup_use_pg(my_test)
// In the test:
//   sup::test::PgDatabase pg("my_suite");        // CREATE DATABASE, DROP DATABASE at the end
//   if (!pg.ok()) GTEST_SKIP() << pg.skipReason();
//   use pg.connInfo() ("host=127.0.0.1 port=... dbname=... user=postgres")
//
// The cluster's connection string is read from $SUP_PG_CONNINFO when set (a server of your
// own), otherwise from the file $SUP_PG_CONNINFO_FILE (set by sup_use_pg) or
// $SUP_BINARY_DIR/pg-test/conninfo, which the fixture writes. Without
// either (no PostgreSQL binaries, or a test binary run by hand) the test is skipped with the
// reason.
#include <libpq-fe.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sup::test {

// Connection string of the cluster's maintenance database, or empty with *why set.
inline std::string pgServerConnInfo(std::string *why = nullptr)
{
    if (const char *env = std::getenv("SUP_PG_CONNINFO"); env && *env)
        return env;
    std::string file;
    if (const char *f = std::getenv("SUP_PG_CONNINFO_FILE"); f && *f)
        file = f;
    else if (const char *bin = std::getenv("SUP_BINARY_DIR"); bin && *bin)
        file = std::string(bin) + "/pg-test/conninfo";
    if (file.empty()) {
        if (why)
            *why = "PostgreSQL tests run through ctest, whose pg fixture starts the cluster";
        return {};
    }
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || line.empty()) {
        if (why)
            *why = "no PostgreSQL test cluster (server binaries absent, or the pg fixture did not run)";
        return {};
    }
    return line;
}

// Runs one statement on the maintenance database; returns the error text, empty on success.
inline std::string pgAdminExec(const std::string &conninfo, const std::string &sql)
{
    PGconn *c = PQconnectdb(conninfo.c_str());
    std::string err;
    if (PQstatus(c) != CONNECTION_OK) {
        err = PQerrorMessage(c);
    } else {
        PGresult *r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            err = PQerrorMessage(c);
        PQclear(r);
    }
    PQfinish(c);
    return err;
}

class PgDatabase
{
public:
    explicit PgDatabase(const std::string &prefix)
    {
        m_server = pgServerConnInfo(&m_reason);
        if (m_server.empty())
            return;
        static std::atomic<int> counter{0};
        std::string clean;
        for (char ch : prefix)
            clean += std::isalnum(static_cast<unsigned char>(ch)) ? static_cast<char>(std::tolower(ch)) : '_';
        m_name =
            "t_" + clean.substr(0, 30) + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        const std::string err =
            pgAdminExec(m_server, "CREATE DATABASE " + m_name + " ENCODING 'UTF8' TEMPLATE template0");
        if (!err.empty()) {
            m_reason = "cannot create a test database: " + err;
            m_name.clear();
            return;
        }
        m_connInfo = replaceDbname(m_server, m_name);
    }
    ~PgDatabase()
    {
        if (!m_name.empty())
            pgAdminExec(m_server, "DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    }
    PgDatabase(const PgDatabase &) = delete;
    PgDatabase &operator=(const PgDatabase &) = delete;

    bool ok() const { return !m_connInfo.empty(); }
    const std::string &skipReason() const { return m_reason; }
    const std::string &connInfo() const { return m_connInfo; }
    const std::string &name() const { return m_name; }

private:
    static std::string replaceDbname(const std::string &conninfo, const std::string &db)
    {
        // The fixture's string is "key=value" words without quotes.
        std::string out;
        size_t i = 0;
        bool replaced = false;
        while (i < conninfo.size()) {
            size_t j = conninfo.find(' ', i);
            if (j == std::string::npos)
                j = conninfo.size();
            std::string word = conninfo.substr(i, j - i);
            if (word.rfind("dbname=", 0) == 0) {
                word = "dbname=" + db;
                replaced = true;
            }
            if (!word.empty())
                out += (out.empty() ? "" : " ") + word;
            i = j + 1;
        }
        if (!replaced)
            out += " dbname=" + db;
        return out;
    }

    std::string m_server, m_reason, m_name, m_connInfo;
};

} // namespace sup::test
