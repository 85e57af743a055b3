// sup036-store: creates or migrates a store and fills it with demo data.
//   sup036-store --init [--demo [--size small|large] [--seed N] [--today yyyy-mm-dd]]
//                (--sqlite FILE | --pg CONNINFO) [--hash]
//   sup036-store --fornecedor CDFORNECED --login LOGIN (--sqlite FILE | --pg CONNINFO)
//                the supplier's portal login; its password is read from standard input
//   sup036-store --convite --fornecedor CDFORNECED --login LOGIN [--validade-horas N] (...)
//                an invitation instead: prints the portal's path that lets the supplier set its
//                password once, within N hours (72)
// Settings from the environment: SUP_STORE_KEY (64 hex digits, key of the enciphered e-mail
// passwords), SUP_DEMO_PASSWORD (password of the demo buyer), SUP_DEMO_SMTP_PASSWORD.
#include "db/database.h"
#include "store/demo.h"
#include "store/init.h"
#include "store/passwordinput.h"
#include "store/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace sup;
using namespace sup::store;

namespace {

// Returns the exit code that main() hands on: 2 for a refused password, 1 for a failure while
// opening or writing the store, 0 once the login is recorded. The password is read and checked
// before the store is opened, so a refused one leaves the store untouched.
int setSupplierAccess(const StoreSettings &settings, const QString &supplier, const QString &login)
{
    const QString password = readPasswordLine(QStringLiteral("senha de %1: ").arg(login));
    // size() counts UTF-16 units: 7 are refused, 8 pass, and an empty line, with size 0, is
    // refused here too.
    if (password.size() < 8) {
        std::fprintf(stderr, "sup036-store: a senha deve ter ao menos 8 caracteres\n");
        return 2;
    }
    try {
        auto st = Store::open(settings);
        st->inTransaction([&](QSqlDatabase &db) { setSupplierLogin(db, supplier, login, password); });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sup036-store: %s\n", e.what());
        return 1;
    }
    // The confirmation goes to standard error like the failures; standard output is kept for
    // results a caller may capture, the invitation path and the hash.
    std::fprintf(stderr, "sup036-store: acesso do fornecedor %s ao portal gravado (login %s)\n",
                 supplier.toUtf8().constData(), login.toUtf8().constData());
    return 0;
}

} // namespace

// Picks one of two modes. --fornecedor wins: its branch returns before --init, --demo or --hash
// are looked at. Bad arguments found here give exit code 2, an exception from the store gives 1,
// success gives 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sup036-store"));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Cria o banco do servidor de pedidos de coleta e gera dados de demonstração."));
    p.addHelpOption();
    const QCommandLineOption init(QStringLiteral("init"),
                                  QStringLiteral("Cria ou atualiza o esquema do banco."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Gera dados de demonstração (banco vazio)."));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Tamanho: small ou large."),
                                  QStringLiteral("size"), QStringLiteral("small"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Semente dos dados."),
                                  QStringLiteral("n"), QStringLiteral("3600"));
    const QCommandLineOption today(
        QStringLiteral("today"), QStringLiteral("Data de referência (aaaa-mm-dd)."), QStringLiteral("date"));
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Arquivo SQLite."),
                                    QStringLiteral("file"));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("Conexão PostgreSQL (host=... dbname=...)."),
                                QStringLiteral("conninfo"));
    const QCommandLineOption hash(QStringLiteral("hash"), QStringLiteral("Mostra o hash do conteúdo."));
    const QCommandLineOption supplier(
        QStringLiteral("fornecedor"),
        QStringLiteral("Fornecedor cujo acesso ao portal é criado ou alterado."),
        QStringLiteral("cdforneced"));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Login do fornecedor no portal."),
                                   QStringLiteral("login"));
    const QCommandLineOption invite(QStringLiteral("convite"),
                                    QStringLiteral("Cria um convite de uso único em vez de uma senha."));
    const QCommandLineOption hours(QStringLiteral("validade-horas"), QStringLiteral("Validade do convite."),
                                   QStringLiteral("horas"), QStringLiteral("72"));
    p.addOptions({init, demo, size, seed, today, sqlite, pg, hash, supplier, login, invite, hours});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only options declared above.
    p.process(app);

    if (p.isSet(supplier)) {
        // The two isSet() results are equal when both stores or neither were given, so this one
        // comparison demands exactly one of them.
        if (p.isSet(sqlite) == p.isSet(pg) || !p.isSet(login)) {
            std::fprintf(stderr,
                         "sup036-store: --fornecedor pede --login e --sqlite ARQUIVO ou --pg CONEXAO\n");
            return 2;
        }
        if (p.isSet(invite)) {
            bool ok = false;
            // Text that is not a whole number clears ok; without the option the default "72" is
            // parsed and passes. The upper bound is 24 * 30 = 720 hours.
            const int h = p.value(hours).toInt(&ok);
            if (!ok || h < 1 || h > 24 * 30) {
                std::fprintf(stderr, "sup036-store: --validade-horas deve ser de 1 a 720\n");
                return 2;
            }
            try {
                auto st = Store::open(StoreSettings::from(p.value(sqlite), p.value(pg)));
                // The expiry is counted from the local clock in seconds: 72 hours give 259200. The
                // token is printed only after inTransaction() has returned, so a call that throws
                // leaves standard output empty.
                const QString token = st->inTransaction([&](QSqlDatabase &db) {
                    return inviteSupplier(db, p.value(supplier), p.value(login),
                                          QDateTime::currentDateTime().addSecs(qint64(h) * 3600));
                });
                // The path goes to standard output alone, for the message to the supplier.
                std::printf("/convite?token=%s\n", token.toLatin1().constData());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "sup036-store: %s\n", e.what());
                return 1;
            }
            return 0;
        }
        return setSupplierAccess(StoreSettings::from(p.value(sqlite), p.value(pg)), p.value(supplier),
                                 p.value(login));
    }
    // --demo alone is refused, since it only qualifies --init. --hash alone is accepted and still
    // goes through initStore() below, with demo false.
    if (!p.isSet(init) && !p.isSet(hash)) {
        std::fprintf(stderr, "sup036-store: nada a fazer (use --init ou --hash)\n");
        return 2;
    }
    if (p.isSet(sqlite) == p.isSet(pg)) {
        std::fprintf(stderr, "sup036-store: informe --sqlite ARQUIVO ou --pg CONEXAO\n");
        return 2;
    }
    if (p.isSet(pg) && connInfoHoldsPassword(p.value(pg))) {
        std::fprintf(stderr,
                     "sup036-store: --pg: a senha não vai na linha de comando, que todo usuário local "
                     "lê; use PGPASSWORD, um arquivo de senhas (~/.pgpass ou PGPASSFILE) ou um arquivo "
                     "de serviço (PGSERVICEFILE com service=NOME em --pg)\n");
        return 2;
    }
    // Size and seed are checked even without --demo; their defaults "small" and "3600" pass. The
    // match is exact, so "Large" is refused, and "small" leaves the size DemoOptions starts with.
    DemoOptions o;
    if (p.value(size) == QLatin1String("large"))
        o.size = DemoOptions::Size::Large;
    else if (p.value(size) != QLatin1String("small")) {
        std::fprintf(stderr, "sup036-store: --size deve ser small ou large\n");
        return 2;
    }
    bool ok = false;
    // ok turns false for empty or non-numeric text and for a number beyond 64 bits; without this
    // test such a seed would silently become 0.
    o.seed = p.value(seed).toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "sup036-store: --seed inválida\n");
        return 2;
    }
    if (p.isSet(today)) {
        // MM is the month; mm would mean minutes. A well-formed but impossible day, such as
        // February 30, gives an invalid date and is refused. Without --today the value DemoOptions
        // starts with stays.
        o.today = QDate::fromString(p.value(today), QStringLiteral("yyyy-MM-dd"));
        if (!o.today.isValid()) {
            std::fprintf(stderr, "sup036-store: --today inválida\n");
            return 2;
        }
    }
    try {
        InitRequest r;
        // The option that was not given yields an empty string, and the check above ensures that
        // only one of the two was given.
        r.settings = StoreSettings::from(p.value(sqlite), p.value(pg));
        r.demo = p.isSet(demo);
        r.demoOptions = o;
        // Progress text goes to standard error, so with --hash standard output carries the hash
        // line alone.
        auto store = initStore(r, [](const QString &text) {
            std::fprintf(stderr, "sup036-store: %s\n", text.toUtf8().constData());
        });
        // Taken after initStore() has returned, so the hash covers any demo data just generated.
        if (p.isSet(hash))
            std::printf("%s\n", qPrintable(contentHash(*store)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sup036-store: %s\n", e.what());
        return 1;
    }
    return 0;
}
