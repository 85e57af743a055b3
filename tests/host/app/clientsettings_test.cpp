/*
 * Checks how the client's settings come together from built-in defaults, an INI file and the
 * command line, each overriding the one before. Most tests write a small INI file into a temporary
 * directory, pass its path through a helper that calls fromArguments, and compare the resulting
 * fields. Input that can't be used must give no settings at all and a Portuguese error text, of
 * which the tests look for a telling part. One test calls readIni directly to see the file's own
 * checks without a command line.
 */
#include "app/clientsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using sup::app::ClientSettings;

namespace {

// Uses the same file name each time, so a second call with the same directory replaces the earlier
// text; parse the first file before writing the next. The file is closed when f goes out of scope,
// before the caller reads it. EXPECT is used since ASSERT can't stand in a function that returns a
// value.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString name = dir.filePath("client.ini");
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return name;
}

// Puts the program name in front, as in a real argument list, so the tests give only the options.
// Callers that don't want the error text still hand fromArguments a valid pointer.
std::optional<ClientSettings> parse(QStringList args, QString *error = nullptr)
{
    args.prepend("erp-client");
    QString ignored;
    return ClientSettings::fromArguments(args, error ? error : &ignored);
}

} // namespace

TEST(ClientSettings, DefaultsWithoutArguments)
{
    const auto s = parse({});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->serverHost, "127.0.0.1");
    EXPECT_EQ(s->serverPort, 8036);
    EXPECT_TRUE(s->sqlitePath.isEmpty());
    EXPECT_FALSE(s->demoLogin);
    EXPECT_FALSE(s->openMain);
    // Only the file name is compared, not the folder it is looked for in.
    EXPECT_TRUE(s->moduleFile.endsWith("/libsup036.so"));
}

TEST(ClientSettings, IniFileThenCommandLineWins)
{
    QTemporaryDir dir;
    const QString ini = writeIni(dir, "[Server]\nHost=10.0.0.5\nPort=9100\n"
                                      "[Database]\nSQLite=store.sqlite\n"
                                      "[Pictures]\nProduct=99.999.999-9\n"
                                      "[Demo]\nOperator=COMPRADOR\nBranch=0001\nOpenMain=true\n");
    const auto fromIni = parse({"--config", ini});
    ASSERT_TRUE(fromIni);
    EXPECT_EQ(fromIni->serverHost, "10.0.0.5");
    EXPECT_EQ(fromIni->serverPort, 9100);
    EXPECT_EQ(fromIni->sqlitePath, dir.filePath("store.sqlite")); // relative to the INI file
    EXPECT_EQ(fromIni->productPicture, "99.999.999-9");
    EXPECT_EQ(fromIni->demoOperator, "COMPRADOR");
    EXPECT_EQ(fromIni->demoBranch, "0001");
    EXPECT_TRUE(fromIni->openMain);
    EXPECT_FALSE(fromIni->demoLogin);

    // The --pg option has to clear the SQLite path that came from the INI file, although both
    // databases given at the same level are an error. --demo is accepted here because the INI file
    // names the operator.
    const auto overridden = parse({"--config", ini, "--server", "127.0.0.1", "--port", "4321", "--pg",
                                   "host=127.0.0.1 dbname=erp", "--demo"});
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->serverHost, "127.0.0.1");
    EXPECT_EQ(overridden->serverPort, 4321);
    EXPECT_EQ(overridden->pgConnInfo, "host=127.0.0.1 dbname=erp");
    EXPECT_TRUE(overridden->sqlitePath.isEmpty());
    EXPECT_TRUE(overridden->demoLogin);
}

// Plain HTTP unless the settings say https; the CA file is relative to the INI file.
TEST(ClientSettings, SchemeAndAuthoritiesOfTheServer)
{
    const auto plain = parse({});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->serverHttps);
    EXPECT_TRUE(plain->serverCaFile.isEmpty());
    QTemporaryDir dir;
    // The scheme is written in capitals on purpose: its case must not matter.
    const QString ini = writeIni(dir, "[Server]\nHost=erp.example\nScheme=HTTPS\nCAFile=ac.pem\n");
    const auto fromIni = parse({"--config", ini});
    ASSERT_TRUE(fromIni);
    EXPECT_TRUE(fromIni->serverHttps);
    EXPECT_EQ(fromIni->serverCaFile, dir.filePath("ac.pem"));
    const auto overridden = parse({"--config", ini, "--scheme", "http"});
    ASSERT_TRUE(overridden);
    EXPECT_FALSE(overridden->serverHttps);
    QString error;
    EXPECT_FALSE(parse({"--config", writeIni(dir, "[Server]\nScheme=tls\n")}, &error));
    EXPECT_TRUE(error.contains("Protocolo do servidor inválido")) << error.toStdString();
}

// No --demo or OpenMain is given: asking for a picture is enough to open the main screen. The bare
// file name must come back with a folder in front.
TEST(ClientSettings, ScreenshotOpensTheMainScreen)
{
    const auto s = parse({"--screenshot", "shot.png"});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->openMain);
    EXPECT_TRUE(s->screenshotFile.endsWith("/shot.png"));
}

// One refused command line; name becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct BadCase
{
    const char *name;
    QStringList args;
    const char *errorPart;
};

// Found by GoogleTest through the argument's type, so it must stay in the same namespace as
// BadCase. Reports then show the case's name.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClientSettingsBad : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(ClientSettingsBad, RefusedWithAClearText)
{
    QString error;
    EXPECT_FALSE(parse(GetParam().args, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().errorPart))) << error.toStdString();
}

// The port cases lie on both sides of the valid range: 0 is too low and 70000 is above 65535, the
// highest port. For the unknown option the text need only repeat the option's name.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientSettingsBad,
    ::testing::Values(
        BadCase{"PortNotANumber", {"--port", "x"}, "Porta do servidor inválida"},
        BadCase{"PortZero", {"--port", "0"}, "Porta do servidor inválida"},
        BadCase{"PortTooLarge", {"--port", "70000"}, "Porta do servidor inválida"},
        BadCase{"TwoDatabases", {"--sqlite", "a", "--pg", "b"}, "não ambos"},
        BadCase{"MissingIni", {"--config", "/nonexistent/x.ini"}, "não encontrado"},
        BadCase{"DemoWithoutOperator", {"--demo"}, "Operador da demonstração"},
        BadCase{"UnknownOption", {"--password", "x"}, "password"},
        BadCase{"Positional", {"extra"}, "Argumento desconhecido"},
        BadCase{"SchemeNeitherHttpNorHttps", {"--scheme", "ftp"}, "Protocolo do servidor inválido"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each file is read into a fresh object, so nothing left by the first failed read can influence
// the second.
TEST(ClientSettings, IniWithBadPortOrTwoDatabases)
{
    QTemporaryDir dir;
    QString error;
    ClientSettings s;
    EXPECT_FALSE(s.readIni(writeIni(dir, "[Server]\nPort=abc\n"), &error));
    EXPECT_TRUE(error.contains("Porta")) << error.toStdString();
    ClientSettings t;
    EXPECT_FALSE(t.readIni(writeIni(dir, "[Database]\nSQLite=a\nPostgreSQL=b\n"), &error));
    EXPECT_TRUE(error.contains("único banco")) << error.toStdString();
}

TEST(ClientSettings, UserSettingsFileInTheConfigurationFolderOrWhereTheSettingsSay)
{
    const auto plain = parse({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->userSettingsFile, ClientSettings::defaultUserSettingsFile());
    EXPECT_EQ(QFileInfo(plain->userSettingsFile).absolutePath(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).absolutePath());
    EXPECT_EQ(QFileInfo(plain->userSettingsFile).fileName(), "usuarios.ini");

    QTemporaryDir dir;
    // The prefs folder doesn't exist: the path is worked out from the INI file's place without
    // needing the file to be there.
    const QString ini = writeIni(dir, "[User]\nSettings=prefs/usuarios.ini\n");
    const auto fromIni = parse({"--config", ini});
    ASSERT_TRUE(fromIni);
    EXPECT_EQ(fromIni->userSettingsFile, dir.filePath("prefs/usuarios.ini")); // relative to the INI file
    const auto overridden = parse({"--config", ini, "--user-settings", dir.filePath("outro.ini")});
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->userSettingsFile, dir.filePath("outro.ini"));
}

// The supplier portal's address for the notices: off unless the INI file gives it.
TEST(ClientSettings, PortalLinkOffByDefault)
{
    // A [Mail] section without the key must leave the link empty. In the second file the address
    // has spaces around it, which must be gone from the result.
    QTemporaryDir dir;
    const auto none = parse({"--config", writeIni(dir, "[Mail]\nSendMail=/bin/true\n")});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->portalLink.isEmpty());
    const auto set =
        parse({"--config", writeIni(dir, "[Mail]\nPortalLink= https://portal.exemplo.test/ \n")});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->portalLink, "https://portal.exemplo.test/");
}
