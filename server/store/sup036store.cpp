// sup036-store: creates or migrates a store and fills it with demo data.
//   sup036-store --init [--demo [--size small|large] [--seed N] [--today yyyy-mm-dd]]
//                (--sqlite FILE | --pg CONNINFO) [--hash]
// Settings from the environment: SUP_STORE_KEY (64 hex digits, key of the enciphered e-mail
// passwords), SUP_DEMO_PASSWORD (password of the demo buyer), SUP_DEMO_SMTP_PASSWORD.
#include "db/database.h"
#include "store/demo.h"
#include "store/init.h"
#include "store/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace sup;
using namespace sup::store;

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
    p.addOptions({init, demo, size, seed, today, sqlite, pg, hash});
    p.process(app);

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
    DemoOptions o;
    if (p.value(size) == QLatin1String("large"))
        o.size = DemoOptions::Size::Large;
    else if (p.value(size) != QLatin1String("small")) {
        std::fprintf(stderr, "sup036-store: --size deve ser small ou large\n");
        return 2;
    }
    bool ok = false;
    o.seed = p.value(seed).toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "sup036-store: --seed inválida\n");
        return 2;
    }
    if (p.isSet(today)) {
        o.today = QDate::fromString(p.value(today), QStringLiteral("yyyy-MM-dd"));
        if (!o.today.isValid()) {
            std::fprintf(stderr, "sup036-store: --today inválida\n");
            return 2;
        }
    }
    try {
        InitRequest r;
        r.settings = StoreSettings::from(p.value(sqlite), p.value(pg));
        r.demo = p.isSet(demo);
        r.demoOptions = o;
        auto store = initStore(r, [](const QString &text) {
            std::fprintf(stderr, "sup036-store: %s\n", text.toUtf8().constData());
        });
        if (p.isSet(hash))
            std::printf("%s\n", qPrintable(contentHash(*store)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sup036-store: %s\n", e.what());
        return 1;
    }
    return 0;
}
