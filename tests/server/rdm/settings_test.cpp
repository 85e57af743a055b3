// Settings of sup036-server from the command line and an INI file.
#include "server/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using sup::server::ServerSettings;
using sup::server::SettingsError;

namespace {

// Puts a program name in front of the options, since ServerSettings::parse takes the full argument
// list with the program first, as argv has it. The tests can then list options alone. The list is
// taken by value, so prepend changes only this copy, and a SettingsError passes through to the
// caller.
ServerSettings parse(QStringList args)
{
    args.prepend(QStringLiteral("sup036-server"));
    return ServerSettings::parse(args);
}

TEST(ServerSettings, DefaultsAndCommandLine)
{
    // Even a check of the defaults has to name a store, because an empty command line is refused
    // (see Refusals).
    const ServerSettings d = parse({"--sqlite", "s.db"});
    EXPECT_EQ(d.address, "127.0.0.1");
    EXPECT_EQ(d.port, 8036);
    EXPECT_EQ(d.sqlitePath, "s.db");
    // These two are only held to a lower bound, so their defaults can be tuned without touching
    // this test.
    EXPECT_GT(d.sessionLifetimeSeconds, 0);
    EXPECT_GT(d.maxRequestBytes, 1024);
    // Both spellings of an option are covered: "--port=9000" in one argument, the others with the
    // value in the next. The connection string holds a space but is a single argument.
    const ServerSettings s = parse({"--pg", "host=127.0.0.1 dbname=x", "--port=9000", "--address", "0.0.0.0",
                                    "--session-lifetime", "60", "--max-request", "2048", "--threads", "4"});
    EXPECT_EQ(s.pgConnInfo, "host=127.0.0.1 dbname=x");
    EXPECT_EQ(s.port, 9000);
    EXPECT_EQ(s.address, "0.0.0.0");
    EXPECT_EQ(s.sessionLifetimeSeconds, 60);
    EXPECT_EQ(s.maxRequestBytes, 2048);
    EXPECT_EQ(s.threads, 4);
    // --demo is accepted here because --init-store comes with it; Refusals has the same option
    // without it.
    const ServerSettings i = parse({"--init-store", "--demo", "--size", "large", "--sqlite", "x"});
    EXPECT_TRUE(i.initStore && i.demo);
    EXPECT_EQ(i.demoSize, "large");
}

TEST(ServerSettings, LimitsOfTheFront)
{
    const ServerSettings d = parse({"--sqlite", "s.db"});
    EXPECT_EQ(d.headerSeconds, 5);
    EXPECT_EQ(d.idleSeconds, 10);
    EXPECT_EQ(d.maxPerAddress, 64);
    EXPECT_EQ(d.loginThreads, 4);
    EXPECT_TRUE(d.logFile.isEmpty());
    // Where a default is checked above, the value given here differs from it (5 to 2, 10 to 3, 64
    // to 7, 4 to 2), so an ignored option can't pass unnoticed.
    const ServerSettings s = parse({"--sqlite",
                                    "s.db",
                                    "--header-timeout",
                                    "2",
                                    "--idle-timeout",
                                    "3",
                                    "--min-body-rate",
                                    "500",
                                    "--max-connections",
                                    "100",
                                    "--max-per-address",
                                    "7",
                                    "--max-buffered",
                                    "100000",
                                    "--login-threads",
                                    "2",
                                    "--login-queue",
                                    "9",
                                    "--login-failures-per-address",
                                    "11",
                                    "--log",
                                    "/tmp/l.log"});
    EXPECT_EQ(s.headerSeconds, 2);
    EXPECT_EQ(s.idleSeconds, 3);
    EXPECT_EQ(s.minBodyRate, 500);
    EXPECT_EQ(s.maxConnections, 100);
    EXPECT_EQ(s.maxPerAddress, 7);
    EXPECT_EQ(s.maxBufferedBytes, 100000);
    EXPECT_EQ(s.loginThreads, 2);
    EXPECT_EQ(s.loginQueue, 9);
    EXPECT_EQ(s.loginFailuresPerAddress, 11);
    EXPECT_EQ(s.logFile, "/tmp/l.log");
    // Zero does not mean "no limit" for these options: it is refused just as a negative number is.
    // The valid --sqlite beside the key leaves its value as the only reason to refuse.
    for (const char *key :
         {"--header-timeout", "--idle-timeout", "--min-body-rate", "--max-connections", "--max-per-address",
          "--max-buffered", "--login-threads", "--login-queue", "--login-failures-per-address"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(parse({"--sqlite", "a", key, "0"}), SettingsError);
        EXPECT_THROW(parse({"--sqlite", "a", key, "-3"}), SettingsError);
    }
}

TEST(ServerSettings, Refusals)
{
    // Rows about another option carry a valid "--sqlite a", so that a missing store is not what
    // refuses them. Port 70000 is a well-formed number but above 65535, the highest TCP port,
    // while "x" is no number at all.
    const QList<QStringList> bad = {
        {},                             // no store
        {"--sqlite", "a", "--pg", "b"}, // two stores
        {"--sqlite", "a", "--port", "70000"},
        {"--sqlite", "a", "--port", "x"},
        {"--sqlite", "a", "--session-lifetime", "0"},
        {"--sqlite", "a", "--unknown", "1"},
        {"--sqlite"},                // value missing
        {"--sqlite", "a", "--demo"}, // demo without init
        {"--sqlite", "a", "--init-store", "--demo", "--size", "huge"},
        {"stray"},
        {"--config", "/nonexistent/server.ini", "--sqlite", "a"},
    };
    for (const QStringList &args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_THROW(parse(args), SettingsError);
    }
}

// The file fills in what the command line leaves out. Port is in both, 9100 in the file and 9200
// as an option, and the option wins; the path and the lifetime come from the file alone. Keys are
// the option names without their dashes, in the group [server].
TEST(ServerSettings, IniFileUnderTheCommandLine)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[server]\nport=9100\nsqlite=/tmp/x.sqlite\nsession-lifetime=120\n");
    // Closing writes out QFile's buffer. parse opens the path by itself, and would otherwise run
    // while the text may still be in memory.
    f.close();
    const ServerSettings s = parse({"--config", ini, "--port", "9200"});
    EXPECT_EQ(s.port, 9200);
    EXPECT_EQ(s.sqlitePath, "/tmp/x.sqlite");
    EXPECT_EQ(s.sessionLifetimeSeconds, 120);
    QFile g(ini);
    // WriteOnly truncates the file, so nothing of the first content remains. The valid sqlite key
    // leaves the unknown one as the only ground for refusal.
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("[server]\nbogus=1\nsqlite=a\n");
    g.close();
    EXPECT_THROW(parse({"--config", ini}), SettingsError);
}

// Proxies are numeric addresses, kept in inet_ntop's spelling; none by default; commas in the
// INI file read as a list.
TEST(ServerSettings, TrustedProxies)
{
    EXPECT_TRUE(parse({"--sqlite", "a"}).trustedProxies.isEmpty());
    // Entries may be parted by a comma, a space or both, and the order is kept. 0:0::1 comes back
    // as ::1, so the same address written in two ways compares equal as text.
    EXPECT_EQ(parse({"--sqlite", "a", "--trusted-proxies", "127.0.0.1, 0:0::1 10.0.0.2"}).trustedProxies,
              QStringList({"127.0.0.1", "::1", "10.0.0.2"}));
    // A host name, a list whose second entry has an octet above 255, and a network with a prefix
    // length. One bad entry refuses the whole list, even after a good one.
    for (const char *bad : {"proxy.local", "127.0.0.1,300.1.1.1", "10.0.0.0/8"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse({"--sqlite", "a", "--trusted-proxies", bad}), SettingsError);
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[server]\nsqlite=a\ntrusted-proxies=10.0.0.1, 10.0.0.2\n");
    f.close();
    EXPECT_EQ(parse({"--config", ini}).trustedProxies, QStringList({"10.0.0.1", "10.0.0.2"}));
}

// A password on the command line is readable by every local user (/proc/PID/cmdline): --pg with
// one is refused with a text that names the safe places; the same string in the INI file, and
// strings without a password, are taken.
TEST(ServerSettings, PasswordInPgOnTheCommandLineIsRefused)
{
    // The spellings cover a plain pair, a quoted value with a space in first place, spaces around
    // the equals sign, and a tab before an empty password. A plain search for " password=" would
    // miss the last three.
    for (const char *conninfo : {"host=127.0.0.1 dbname=x password=segredo", "password='a b' host=h",
                                 "host=h password = segredo", "host=h\tpassword=''"}) {
        SCOPED_TRACE(conninfo);
        // EXPECT_THROW would drop the exception, and its text is what matters here.
        try {
            parse({"--pg", QString::fromLatin1(conninfo)});
            ADD_FAILURE() << "taken";
        } catch (const SettingsError &e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("PGPASSWORD"), std::string::npos) << text;
            EXPECT_NE(text.find("password file"), std::string::npos) << text;
            EXPECT_NE(text.find("service file"), std::string::npos) << text;
            // The refusal must not repeat the password, or it would spread to the terminal and to
            // logs. This check bites for the strings that hold "segredo".
            EXPECT_EQ(text.find("segredo"), std::string::npos) << text;
        }
    }
    // passfile begins like a password keyword but only names a file, so the keyword has to be
    // compared whole.
    for (const char *conninfo :
         {"host=127.0.0.1 dbname=x user=sup036", "service=compras", "host=h passfile=/p"}) {
        SCOPED_TRACE(conninfo);
        EXPECT_EQ(parse({"--pg", conninfo}).pgConnInfo, QString::fromLatin1(conninfo));
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The double quotes belong to the INI syntax and are gone from the value that parse returns.
    f.write("[server]\npg=\"host=h password=segredo\"\n");
    f.close();
    EXPECT_EQ(parse({"--config", ini}).pgConnInfo, QStringLiteral("host=h password=segredo"));
}

} // namespace
