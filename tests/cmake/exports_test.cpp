// The shared libraries build with hidden symbols: only what a header marks with the library's
// export macro reaches the dynamic symbol table. Read with nm from the built files.
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Target name -> built file, one "target=file" a line, written by the build.
QHash<QString, QString> sharedLibraries()
{
    QHash<QString, QString> libs;
    QFile f(QStringLiteral(SUP_SHARED_LIBRARIES_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return libs;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            libs.insert(line.left(eq), line.mid(eq + 1));
    }
    return libs;
}

struct Symbol
{
    QChar type;
    QString name; // demangled
};

// The defined symbols of the file: the dynamic ones (what other objects can bind to) or all of
// them (the full symbol table, where hidden ones stay as local symbols).
QList<Symbol> definedSymbols(const QString &file, bool dynamic)
{
    QStringList args{QStringLiteral("--defined-only"), QStringLiteral("-C")};
    if (dynamic)
        args << QStringLiteral("-D");
    args << file;
    QProcess nm;
    nm.start(QStringLiteral(SUP_NM), args);
    if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0) {
        ADD_FAILURE() << "nm failed on " << file.toStdString() << ": "
                      << nm.readAllStandardError().toStdString();
        return {};
    }
    QList<Symbol> out;
    const QStringList lines = QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // "<address> <type> <name>"
        const qsizetype a = line.indexOf(QLatin1Char(' '));
        if (a < 0 || a + 3 > line.size())
            continue;
        out.append({line.at(a + 1), line.mid(a + 3)});
    }
    return out;
}

bool hasName(const QList<Symbol> &symbols, const QString &name)
{
    return std::any_of(symbols.begin(), symbols.end(), [&](const Symbol &s) { return s.name == name; });
}

struct Case
{
    const char *target;
    const char *exported; // marked: other libraries bind to it
    const char *internal; // a helper the library keeps to itself
    // The helper is an inline function: an optimised build may inline every use of it away, so
    // it is looked for only in a build without optimisation (where every one is emitted).
    bool inlineHelper = false;
};

// Out-of-line helpers where the library has one (declared without the export macro, defined in
// a source file), so that the check holds whatever the optimisation; core and wire declare none.
const Case kCases[] = {
    {"sup_core", "typeinfo for sup::ConversionError", "sup::Variant::isNumber() const", true},
    {"sup_data", "sup::ClientDataSet::staticMetaObject",
     "sup::ClientDataSet::Private::calcRecord(unsigned int)"},
    {"sup_db", "typeinfo for sup::DbError", "sup::registerSqliteFunctions(QSqlDatabase&)"},
    {"sup_wire", "typeinfo for sup::WireError", "sup::MethodDecl::argCount() const", true},
    {"sup_net", "typeinfo for sup::HttpTransport", "sup::ReadWhileArriving::start(sup::AnswerBytes&)"},
    {"sup_cube", "sup::cube::GetMemoryCapacity()", "sup::cube::capacityErrorText(long long, long long)"},
    {"sup_report", "sup::ReportDesigner::staticMetaObject",
     "sup::reportValueText(sup::Variant const&, QString const&)"},
    {"sup_mail", "sup::mail::SmtpClient::send(sup::mail::MailMessage const&) const",
     "sup::mail::rfc5322Date(QDateTime const&)"},
    {"sup_framework", "sup::Form::staticMetaObject", "sup::listOfKeys(QList<QString> const&)"},
    {"sup_modulecore",
     "Cli_sup03600::NucleoCtrlPedColeta::carregaPedidos(Cli_sup03600::FiltroPedColeta const&)",
     "Cli_sup03600::acrescentaLista(QString&, QString const&)"},
};

TEST(Exports, MarkedDeclarationsAreExportedAndInternalHelpersAreNot)
{
    const QHash<QString, QString> libs = sharedLibraries();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.target);
        const QString file = libs.value(QString::fromLatin1(c.target));
        ASSERT_FALSE(file.isEmpty()) << "not a shared library of the build";
        const QList<Symbol> dynamic = definedSymbols(file, true);
        const QList<Symbol> all = definedSymbols(file, false);
        EXPECT_TRUE(hasName(dynamic, QString::fromLatin1(c.exported))) << c.exported;
        // The helper must be in the library at all, or not finding it among the exports says nothing.
        if (!c.inlineHelper || !SUP_OPTIMISED_BUILD) {
            EXPECT_TRUE(hasName(all, QString::fromLatin1(c.internal))) << c.internal;
        }
        EXPECT_FALSE(hasName(dynamic, QString::fromLatin1(c.internal))) << c.internal;
    }
}

// Inline functions are compiled into each user, so no library exports one of ours; without the
// hidden-inlines policy every emitted inline member would be a weak dynamic symbol.
TEST(Exports, NoSharedLibraryExportsInlineFunctionsOfOurNamespaces)
{
    const QHash<QString, QString> libs = sharedLibraries();
    for (const Case &c : kCases)
        EXPECT_TRUE(libs.contains(QString::fromLatin1(c.target))) << c.target;
    for (auto it = libs.cbegin(); it != libs.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QList<Symbol> dynamic = definedSymbols(it.value(), true);
        EXPECT_FALSE(dynamic.isEmpty());
        QStringList leaked;
        for (const Symbol &s : dynamic) {
            const bool ours =
                s.name.startsWith(QLatin1String("sup::")) || s.name.startsWith(QLatin1String("Cli_sup036"));
            // Template instantiations follow their arguments' visibility and may stay exported.
            if (s.type == QLatin1Char('W') && ours && !s.name.contains(QLatin1Char('<')))
                leaked << s.name;
        }
        EXPECT_TRUE(leaked.isEmpty()) << leaked.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
