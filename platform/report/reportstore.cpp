/*
 * Finds and writes report definitions in two folder trees, one shipped and one of the user.
 * Nothing is cached: each listing reads both folders of a code and opens the definitions for their
 * titles, and find and the title check in saveCopy go through that same listing. Both ways of
 * saving write into the user's folder of the code through writeFile.
 */
#include "report/reportstore.h"

#include "report/reportdefinition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace sup {

namespace {

// Text that is not JSON gives an empty document, so a broken file ends at the file name just as a
// missing or blank title does.
QString readTitle(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
        const QString title = doc.object().value(QLatin1String("title")).toString().trimmed();
        if (!title.isEmpty())
            return title;
    }
    return QFileInfo(path).completeBaseName();
}

// A folder that does not exist gives an empty list, so a user who has saved nothing needs no
// special case.
QStringList definitionFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file that commit() puts in place of the target, so a failure
    // part way leaves the earlier definition as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, f.errorString()));
}

} // namespace

ReportStore::ReportStore(QString shippedRoot, QString userRoot)
    : m_shipped(std::move(shippedRoot)), m_user(std::move(userRoot))
{
}

QString ReportStore::shippedFolder(const QString &code) const
{
    return QDir(m_shipped).filePath(code);
}

QString ReportStore::userFolder(const QString &code) const
{
    return QDir(m_user).filePath(code);
}

QList<StoredReport> ReportStore::reports(const QString &code) const
{
    QList<StoredReport> out;
    if (code.isEmpty())
        return out;
    const QString shipped = shippedFolder(code), user = userFolder(code);
    QStringList userFiles = definitionFiles(user);
    for (const QString &name : definitionFiles(shipped)) {
        // Taking the name out of userFiles leaves only the user's own reports for the second loop.
        // With a and b shipped and b and c in the user's folder, the list is a (shipped), b
        // (user's), c (user's).
        const bool edited = userFiles.removeOne(name);
        const QString path = QDir(edited ? user : shipped).filePath(name);
        out.append({readTitle(path), path, edited});
    }
    for (const QString &name : std::as_const(userFiles)) {
        const QString path = QDir(user).filePath(name);
        out.append({readTitle(path), path, true});
    }
    return out;
}

StoredReport ReportStore::find(const QString &code, const QString &title) const
{
    for (const StoredReport &r : reports(code))
        if (r.title == title)
            return r;
    return {};
}

QByteArray ReportStore::withTitle(const QByteArray &definition, const QString &title)
{
    QJsonDocument doc = QJsonDocument::fromJson(definition);
    QJsonObject o = doc.object();
    o.insert(QStringLiteral("title"), title);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QString ReportStore::saveCopy(const QString &code, const QByteArray &definition, const QString &title) const
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        throw ReportError(QStringLiteral("O título do relatório deve ser informado."));
    if (!find(code, t).title.isEmpty())
        throw ReportError(QStringLiteral("Já existe um relatório com o título \"%1\".").arg(t));
    QString base;
    // Form D splits an accented letter into its base letter and a mark, and the marks are dropped;
    // each run of other characters becomes one "-". "Cotação / Março" gives "cotacao-marco".
    for (const QChar c : t.normalized(QString::NormalizationForm_D)) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber() && c.unicode() < 128)
            base += c.toLower();
        else if (!base.isEmpty() && !base.endsWith(QLatin1Char('-')))
            base += QLatin1Char('-');
    }
    while (base.endsWith(QLatin1Char('-')))
        base.chop(1);
    base = base.left(60);
    // A title without ASCII letters or digits, such as "***", leaves nothing to name the file by.
    if (base.isEmpty())
        base = QStringLiteral("relatorio");
    // A copy never takes a shipped file's name, which would make it that report's edited form.
    const QDir user(userFolder(code));
    QString name = QStringLiteral("%1.json").arg(base);
    // With x.json and x-2.json taken, the copy becomes x-3.json.
    for (int n = 2; QFileInfo::exists(user.filePath(name)) ||
                    QFileInfo::exists(QDir(shippedFolder(code)).filePath(name));
         ++n)
        name = QStringLiteral("%1-%2.json").arg(base).arg(n);
    const QString path = user.filePath(name);
    writeFile(path, withTitle(definition, t));
    return path;
}

QString ReportStore::saveEdited(const QString &code, const StoredReport &report,
                                const QByteArray &definition) const
{
    // Parsed only as a check, before writing, so a bad text leaves the stored file untouched.
    ReportDefinition::fromJson(definition); // raises with every problem
    // Only the file name of the report's path is used, so the code must be the one it was listed
    // under.
    const QString path = QDir(userFolder(code)).filePath(QFileInfo(report.path).fileName());
    writeFile(path, definition);
    return path;
}

} // namespace sup
