#pragma once
// Paints laid-out pages with QPainter on any paint device whose origin is the paper's corner:
// a QPdfWriter without margins, a QPrinter in full-page mode, a QImage.
#include "report/report_export.h"
#include "report/reportlayout.h"

#include <QImage>

class QPainter;
class QPagedPaintDevice;

namespace sup {

// Paints one page; dpi is the device's resolution (millimetres and points are turned into dots).
void paintReportPage(QPainter &painter, const LaidOutReport &report, int page, double dpi);
// Paints every page on a paged device (a PDF writer or a printer), one page after the other, with
// the definition's paper size and orientation.
SUP_REPORT_EXPORT void paintReport(QPagedPaintDevice &device, const LaidOutReport &report, double dpi);
// Writes the report as a PDF file; raises ReportError when the file cannot be written.
SUP_REPORT_EXPORT void writeReportPdf(const LaidOutReport &report, const QString &fileName);
// One page as a white image at the resolution (the editor's preview).
SUP_REPORT_EXPORT QImage renderReportPage(const LaidOutReport &report, int page, double dpi);

} // namespace sup
