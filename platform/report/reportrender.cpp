/*
 * Scales laid-out items from millimetres to dots and draws them with QPainter. The PDF path opens
 * a file and hands a writer to the paged path, which sets the paper once and then paints page
 * after page with one painter; the image path sizes a bitmap and calls the same page routine
 * directly. The dpi passed along sets the scale of positions, pens and text alike.
 */
#include "report/reportrender.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace sup {

void paintReportPage(QPainter &painter, const LaidOutReport &report, int page, double dpi)
{
    const double k = dpi / 25.4;
    auto dots = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    painter.save();
    for (const PlacedItem &p : report.pages.at(page).items) {
        const QRectF r = dots(p.rect);
        QPen pen(Qt::black);
        // At least one dot wide: at 300 dpi a 0.05 mm pen gives 0.59 dots and is drawn as 1.
        pen.setWidthF(qMax(p.pen * k, 1.0));
        switch (p.kind) {
        case ReportItem::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportItem::Kind::Box:
            painter.setPen(p.pen > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            break;
        case ReportItem::Kind::Text:
        case ReportItem::Kind::Field: {
            QFont font(p.font.family);
            // Qt turns points into dots with the device's logical dpi, so dividing by it here
            // cancels it: 10 points at dpi 300 come to 10 * 300 / 72, about 41.7 dots.
            font.setPointSizeF(p.font.size * dpi / painter.device()->logicalDpiY());
            font.setBold(p.font.bold);
            font.setItalic(p.font.italic);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(
                r, int(p.align | Qt::AlignVCenter | (p.wrap ? 0 : Qt::TextSingleLine) | Qt::TextDontClip),
                p.text);
            break;
        }
        }
    }
    painter.restore();
}

namespace {
QPageLayout pageLayoutOf(const LaidOutReport &report)
{
    const QSizeF s = report.pageSize;
    const bool landscape = s.width() > s.height();
    // QPageLayout swaps the sides itself for landscape, so a 297 x 210 page is passed as 210 x
    // 297.
    const QPageSize size(landscape ? s.transposed() : s, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
} // namespace

void paintReport(QPagedPaintDevice &device, const LaidOutReport &report, double dpi)
{
    // Set before the painter begins, since that starts the first page and a later layout would
    // miss it.
    device.setPageLayout(pageLayoutOf(report));
    QPainter painter(&device);
    for (int n = 0; n < report.pages.size(); ++n) {
        if (n > 0)
            device.newPage();
        paintReportPage(painter, report, n, dpi);
    }
}

void writeReportPdf(const LaidOutReport &report, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
    {
        // The inner block destroys the writer, and so finishes the PDF, while the file is still
        // open.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Pedido de Coleta"));
        paintReport(writer, report, writer.resolution());
    }
    file.close();
}

QImage renderReportPage(const LaidOutReport &report, int page, double dpi)
{
    const double k = dpi / 25.4;
    QImage image(qCeil(report.pageSize.width() * k), qCeil(report.pageSize.height() * k),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    // An index outside the report leaves the image blank and never reaches pages.at().
    if (page >= 0 && page < report.pages.size()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintReportPage(painter, report, page, dpi);
    }
    return image;
}

} // namespace sup
