#pragma once
// The report engine's contract with the report screens.
//
// The room platform/report holds what needs no window: the parameters (reportparams.h), this
// interface, the designer slot a screen carries (reportdesigner.h), and the engine that reads the
// stored definitions of reports/ (a folder per report code, a file per report), runs their queries
// with bound parameters, lays out bands and renders with QPainter onto QPdfWriter or QImage. The
// host implements preview, print and edit around that rendering with its windows (preview,
// printer and editor dialogs) and registers the result as the default engine.
#include "report/report_export.h"

#include <QStringList>

namespace sup {

class ReportDesigner;

class SUP_REPORT_EXPORT ReportEngine
{
public:
    virtual ~ReportEngine() = default;
    // The reports stored under a report code, in the order the screen lists them.
    virtual QStringList reportNames(const QString &reportCode) = 0;
    virtual void preview(ReportDesigner &designer, const QString &report) = 0;
    virtual void print(ReportDesigner &designer, const QString &report) = 0;
    // Save as and edit return the title of the report they wrote (empty when nothing was saved),
    // so that the screen lists it.
    virtual QString saveAs(ReportDesigner &designer, const QString &report) = 0;
    virtual QString edit(ReportDesigner &designer, const QString &report) = 0;
};

} // namespace sup
