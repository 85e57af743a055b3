#pragma once
// A report definition: page, data (the report's own queries or the screen's data set), groups and
// bands of text, field, line and box items. Read from the JSON text of docs/reports.md; every
// length is in millimetres from the band's top left corner.
#include "core/error.h"
#include "report/report_export.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace sup {

// A definition that cannot be read or laid out; the text is the user's (pt-BR).
class SUP_REPORT_EXPORT ReportError : public Error
{
public:
    explicit ReportError(const QString &text) : Error(ErrorKind::Failure, text) {}
};

struct ReportFont
{
    QString family = QStringLiteral("Liberation Sans");
    double size = 8; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont &) const = default;
};

struct ReportItem
{
    enum class Kind { Text, Field, Line, Box };
    enum class Aggregate { None, Sum, Count };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;   // text items: with {page} {pages} {date} {time} {title} {param:X} {var:X}
    QString field;  // field items: a field of the main data, or "query.FIELD" of another query
    QString format; // field items: FormatFloat or FormatDateTime pattern (empty: the field's own)
    Aggregate aggregate = Aggregate::None; // field items in group footers and the summary
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false; // text and field items: broken into the lines the height holds
    ReportFont font;
    double pen = 0.2; // lines and boxes
    QColor fill;      // boxes: invalid for none
};

struct ReportBand
{
    double height = 0;
    QList<ReportItem> items;
};

struct ReportGroup
{
    QString field;
    std::optional<ReportBand> header, footer;
    bool newPage = false;      // every group after the first starts a page
    bool repeatHeader = false; // a page the group continues on starts with its header again
};

struct ReportQuery
{
    QString name;
    QString sql, sqlOracle, sqlMssql, sqlIb;
};

struct SUP_REPORT_EXPORT ReportDefinition
{
    QString title;
    QSizeF pageSize{210, 297}; // millimetres, oriented
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // Data: the first query is the main data unless `dataset` names the screen's data set; the
    // other queries are read for their first row.
    QString dataset;
    // What the screen needs to know to build that data set ("options" of `data`, texts), handed
    // to its need-data hook; copies saved from a report keep them.
    QMap<QString, QString> datasetOptions;
    QList<ReportQuery> queries;
    QStringList parameters; // declared besides those the query texts use
    QList<ReportGroup> groups;
    std::optional<ReportBand> titleBand, pageHeader, detail, pageFooter, summary;

    double printableWidth() const { return pageSize.width() - marginLeft - marginRight; }

    // Reads a definition; every problem found is listed in the error's text, one a line.
    static ReportDefinition fromJson(const QByteArray &json);
    // The problems of a text, empty when it is a valid definition.
    static QStringList check(const QByteArray &json);
};

} // namespace sup
