#pragma once
// Where report definitions are kept: the shipped folder beside the client (read only for the
// program) and the user's folder, each with a folder per report code and a ".json" file per
// report. A code lists the shipped files by file name, then the user's; a user's file with the
// name of a shipped one takes its place (an edited shipped report), so the shipped files are never
// written and keep their positions in the list.
#include "report/report_export.h"

#include <QList>
#include <QString>

namespace sup {

struct StoredReport
{
    QString title;     // the definition's title; the file name when the file cannot be read
    QString path;      // absolute file path
    bool user = false; // in the user's folder
};

class SUP_REPORT_EXPORT ReportStore
{
public:
    ReportStore(QString shippedRoot, QString userRoot);

    const QString &shippedRoot() const { return m_shipped; }
    const QString &userRoot() const { return m_user; }
    QString shippedFolder(const QString &code) const;
    QString userFolder(const QString &code) const;

    QList<StoredReport> reports(const QString &code) const;
    // The report of that title (the first one listed); title empty when none has it.
    StoredReport find(const QString &code, const QString &title) const;

    // Writes a copy of a definition text under a new title into the user's folder, in a new file
    // named after the title (letters, digits and "-" only, so a title never names another path).
    // Returns the file's path; raises ReportError when the title is taken or the file fails.
    QString saveCopy(const QString &code, const QByteArray &definition, const QString &title) const;
    // Writes an edited definition: a user's file in place, a shipped one as the user's file of the
    // same name. Returns the file's path; raises ReportError when the text is not a valid definition.
    QString saveEdited(const QString &code, const StoredReport &report, const QByteArray &definition) const;

    // The definition text with its title replaced (the rest of the text kept as it is).
    static QByteArray withTitle(const QByteArray &definition, const QString &title);

private:
    QString m_shipped, m_user;
};

} // namespace sup
