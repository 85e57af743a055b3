#pragma once
// Lays a definition out over its data into pages of placed items (millimetres from the page's
// top left corner), ready to paint on any device. No window and no painting: the result can be
// compared as text (goldenText) and rendered by reportrender.h.
//
// Order on a page: the page header at the top margin; on the first page the title band under it;
// then group headers, details and group footers while they fit above the page footer, which sits
// on the bottom margin of every page; the summary after the last footer.
#include "core/datetime.h"
#include "report/report_export.h"
#include "report/reportdefinition.h"
#include "report/reportparams.h"

#include <QHash>
#include <QRectF>

namespace sup {

class ClientDataSet;

struct ReportInput
{
    const ClientDataSet *data = nullptr;           // the main rows, in their view order
    QHash<QString, const ClientDataSet *> lookups; // other queries by upper-case name
    ReportParams params;                           // {param:X}
    QHash<QString, QString> vars;                  // {var:X}, upper-case names
    DateTime issued;                               // {date} {time}
};

struct PlacedItem
{
    ReportItem::Kind kind = ReportItem::Kind::Text;
    QRectF rect;  // millimetres on the page
    QString text; // text and field items: the final text, cut to the width (lines joined by "\n")
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    double pen = 0;
    QColor fill;
};

struct ReportPage
{
    QList<PlacedItem> items;
};

struct SUP_REPORT_EXPORT LaidOutReport
{
    QString title;
    QSizeF pageSize; // millimetres
    QList<ReportPage> pages;
    // One line per page and per item, with positions to a tenth of a millimetre.
    QString goldenText() const;
};

// Raises ReportError for a field or marker the data does not have.
SUP_REPORT_EXPORT LaidOutReport layoutReport(const ReportDefinition &definition, const ReportInput &input);

// The text of a value as a report shows it: numbers and dates by the pt-BR pattern (empty: the
// general forms, dates as dd/mm/yyyy with the time when it has one), null as nothing.
QString reportValueText(const Variant &value, const QString &pattern);

} // namespace sup
