#pragma once
// Test support: an exported spreadsheet read back by Python (openpyxl for XLSX, the csv module
// for CSV) through tests/support/planilha.py, as JSON.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace sup::test {

inline QJsonObject lePlanilha(const QString &kind, const QString &path)
{
    QProcess p;
    // The system Python, where the Debian openpyxl is.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(SUP_TEST_SOURCE_DIR "/tests/support/planilha.py"), kind, path});
    const bool finished = p.waitForFinished(60000);
    EXPECT_TRUE(finished);
    if (!finished)
        p.kill();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QJsonObject leXlsx(const QString &path)
{
    return lePlanilha(QStringLiteral("xlsx"), path);
}
inline QJsonObject leCsv(const QString &path)
{
    return lePlanilha(QStringLiteral("csv"), path);
}

// A cell of the XLSX's rows (0-based row and column).
inline QJsonObject celula(const QJsonObject &xlsx, int row, int col)
{
    return xlsx.value(QStringLiteral("rows")).toArray().at(row).toArray().at(col).toObject();
}
// A text of the CSV's rows.
inline QString textoCsv(const QJsonObject &csv, int row, int col)
{
    return csv.value(QStringLiteral("rows")).toArray().at(row).toArray().at(col).toString();
}

} // namespace sup::test
