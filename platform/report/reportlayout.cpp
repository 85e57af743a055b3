/*
 * Places a report's bands on pages and gives each item its final rectangle and text, in
 * millimetres from the page's top left corner. run() walks the rows once, closing and opening
 * groups as their values change, while m_y moves down the page; place() starts a new page when a
 * band would pass m_bottom, and put() does the actual placing. Field values and markers are
 * resolved as a band is placed, except the page count, so texts are completed and cut to width in
 * a last pass. goldenText writes the result out as plain text.
 */
#include "report/reportlayout.h"

#include "core/format.h"
#include "data/clientdataset.h"
#include "data/field.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>

namespace sup {

namespace {

// A FormatDateTime pattern, not a FormatFloat one: date or time letters, no digit placeholder.
bool isDatePattern(const QString &pattern)
{
    // "#" and "0" are digit placeholders, so "#,##0.00" is a number pattern, while "dd/mm/yyyy"
    // has neither and is a date pattern by its letters.
    if (pattern.isEmpty() || pattern.contains(QLatin1Char('#')) || pattern.contains(QLatin1Char('0')))
        return false;
    for (const QChar c : pattern)
        if (QStringLiteral("dmyhnsDMYHNS").contains(c))
            return true;
    return false;
}

} // namespace

// Turns a value into text by its type, with the pattern if there is one. Null is an empty text, so
// a missing number prints as blank and not as 0; booleans ignore the pattern.
QString reportValueText(const Variant &value, const QString &pattern)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return {};
    case Variant::Type::Integer:
        return pattern.isEmpty() ? QString::number(value.toInt()) : FormatFloat(pattern, value.toDouble());
    case Variant::Type::Double:
        return pattern.isEmpty() ? FloatToStr(value.toDouble()) : FormatFloat(pattern, value.toDouble());
    case Variant::Type::DateTime: {
        const DateTime d = value.toDateTime();
        if (!pattern.isEmpty())
            return FormatDateTime(pattern, d);
        // Without a pattern a time of exactly midnight counts as no time and prints the date
        // alone.
        return FormatDateTime(d.timePart() == DateTime() ? QStringLiteral("dd/mm/yyyy")
                                                         : QStringLiteral("dd/mm/yyyy hh:nn"),
                              d);
    }
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    default: {
        // A store that keeps dates as text (SQLite) hands them over as text: a date pattern
        // formats a text that reads as an ISO date, or date and time, as it does a date.
        const QString text = value.toString();
        DateTime d;
        // Both tests are needed: an ISO-looking text under a number pattern, or a text that is no
        // date under a date pattern, is printed as it stands.
        if (isDatePattern(pattern) && DateTime::fromIso(text.trimmed(), d))
            return FormatDateTime(pattern, d);
        return text;
    }
    }
}

namespace {

// Left in the texts by expand() and replaced in finishTexts(), so the two must use the same
// marker.
const QString kPagesMarker = QStringLiteral("{pages}");

// Good for one run(): the pages gather in m_out and are not cleared. It keeps references to the
// definition and the input, so both must outlive it.
class Layout
{
public:
    Layout(const ReportDefinition &d, const ReportInput &in) : m_def(d), m_in(in)
    {
        m_out.title = d.title;
        m_out.pageSize = d.pageSize;
        // The lowest point a band may reach, and also where the page footer starts: on A4 with a
        // bottom margin of 10 and a footer of 10 it is 277.
        m_bottom = d.pageSize.height() - d.marginBottom - (d.pageFooter ? d.pageFooter->height : 0);
        m_rows = in.data ? in.data->recordCount() : 0;
    }

    LaidOutReport run()
    {
        m_groupStart.assign(m_def.groups.size(), 0);
        // put() writes to the last page, so one must exist before any band. Row -1 makes the page
        // header read row 0, and the title band then goes below that header.
        newPage(-1, 0, 0);
        if (m_def.titleBand)
            place(*m_def.titleBand, 0, 0, 0);
        // A group starts where its value differs from the row before, so the rows must come sorted
        // by the group fields; a value that returns later opens a second group.
        for (int row = 0; row < m_rows; ++row) {
            // The outermost group whose value changed closes every group inside it.
            qsizetype changed = m_def.groups.size();
            if (row == 0)
                changed = 0;
            else
                for (qsizetype g = 0; g < m_def.groups.size() && changed == m_def.groups.size(); ++g)
                    if (value(m_def.groups.at(g).field, row) != value(m_def.groups.at(g).field, row - 1))
                        changed = g;
            // Innermost first. With two groups and the outer one changing at row 5, both footers
            // show row 4 and total the rows from their own start up to, not including, 5.
            if (row > 0)
                for (qsizetype g = m_def.groups.size() - 1; g >= changed; --g) {
                    if (m_def.groups.at(g).footer)
                        place(*m_def.groups.at(g).footer, row - 1, m_groupStart[g], row);
                    // Lowered after the footer is placed: if the footer itself goes to a new page,
                    // its group is still open and its header may repeat there.
                    m_open = int(g);
                }
            for (qsizetype g = changed; g < m_def.groups.size(); ++g) {
                m_groupStart[g] = row;
                // Only the outermost changed group breaks the page, so nested groups that also ask
                // for it do not leave pages with nothing but headers. m_open now counts just the
                // groups outside this one, so its own header is not repeated before the one placed
                // next.
                if (row > 0 && m_def.groups.at(g).newPage && g == changed) {
                    newPage(row - 1, m_groupStart[g], row);
                    repeatHeaders();
                }
                if (m_def.groups.at(g).header)
                    place(*m_def.groups.at(g).header, row, row, row + 1);
                // Raised after the header is placed, or a header that itself causes the page break
                // would be printed twice.
                m_open = int(g) + 1;
            }
            place(*m_def.detail, row, row, row + 1);
        }
        // No later row closes the last groups, so they are closed here. Without rows no group was
        // opened and no footer is due.
        if (m_rows > 0)
            for (qsizetype g = m_def.groups.size() - 1; g >= 0; --g) {
                if (m_def.groups.at(g).footer)
                    place(*m_def.groups.at(g).footer, m_rows - 1, m_groupStart[g], m_rows);
                m_open = int(g);
            }
        // Covers all the rows. With no data the row is -1, for which value() gives null, so plain
        // fields come out blank and counts 0.
        if (m_def.summary)
            place(*m_def.summary, m_rows - 1, 0, m_rows);
        // newPage() finishes only the page before it, so the last one gets its footer here.
        // finishTexts() has to follow, when the footer's texts and the number of pages are final.
        finishPage(m_rows - 1, 0, m_rows);
        finishTexts();
        return m_out;
    }

private:
    // The value of a field at a row; "Q.FIELD" reads the first row of the query Q.
    Variant value(const QString &name, int row) const
    {
        const ClientDataSet *ds = m_in.data;
        QString field = name;
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            ds = m_in.lookups.value(name.left(dot).toUpper());
            if (!ds)
                throw ReportError(
                    QStringLiteral("Consulta \"%1\" não existe no relatório.").arg(name.left(dot)));
            field = name.mid(dot + 1);
            row = 0;
        }
        const Field *f = ds ? ds->findField(field) : nullptr;
        if (!f)
            throw ReportError(QStringLiteral("Campo \"%1\" não existe nos dados do relatório.").arg(name));
        // Tested after the field lookup, so a wrong name is an error even with no rows, while a
        // row outside the data is just null.
        if (row < 0 || row >= ds->recordCount())
            return {};
        return ds->valueAt(row, f->index());
    }

    QString fieldText(const ReportItem &it, int row, int from, int to) const
    {
        QString pattern = it.format;
        // The data set's own display format is used only for fields of the main data; a "Q.FIELD"
        // item has its own format or none.
        if (pattern.isEmpty() && it.field.indexOf(QLatin1Char('.')) < 0 && m_in.data)
            if (const Field *f = m_in.data->findField(it.field))
                pattern = f->displayFormat();
        // Counts rows, not values, so nulls are included: from 3 to 7 gives 4.
        if (it.aggregate == ReportItem::Aggregate::Count) {
            value(it.field, from); // an unknown field is still an error
            return reportValueText(Variant(qint64(to - from)), pattern);
        }
        if (it.aggregate == ReportItem::Aggregate::Sum) {
            double sum = 0;
            for (int r = from; r < to; ++r)
                sum += value(it.field, r).isNull() ? 0 : value(it.field, r).toDouble();
            // The loop reads nothing when the range is empty; this read makes an unknown field an
            // error there too.
            if (to <= from)
                value(it.field, 0);
            return reportValueText(Variant(sum), pattern);
        }
        return reportValueText(value(it.field, row), pattern);
    }

    // Markers other than {pages}, which waits for the last page.
    QString expand(const QString &text, int row) const
    {
        // Matches {name} or {name:arg} with a lower-case name. Braces that do not fit this form
        // stay as plain text, while a well-formed marker of an unknown kind throws below.
        static const QRegularExpression marker(QStringLiteral("\\{([a-z]+)(?::([A-Za-z0-9_.]+))?\\}"));
        QString out;
        qsizetype last = 0;
        auto it = marker.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += text.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            const QString kind = m.captured(1), arg = m.captured(2);
            if (kind == QLatin1String("page") && arg.isEmpty())
                out += QString::number(m_out.pages.size());
            else if (kind == QLatin1String("pages") && arg.isEmpty())
                out += kPagesMarker;
            else if (kind == QLatin1String("date") && arg.isEmpty())
                out += FormatDateTime(QStringLiteral("dd/mm/yyyy"), m_in.issued);
            else if (kind == QLatin1String("time") && arg.isEmpty())
                out += FormatDateTime(QStringLiteral("hh:nn"), m_in.issued);
            else if (kind == QLatin1String("title") && arg.isEmpty())
                out += m_def.title;
            else if (kind == QLatin1String("param") && !arg.isEmpty())
                out += reportValueText(m_in.params.value(arg), QString());
            else if (kind == QLatin1String("var") && !arg.isEmpty())
                out += m_in.vars.value(arg.toUpper());
            else if (kind == QLatin1String("field") && !arg.isEmpty())
                out += reportValueText(value(arg.toUpper(), row), QString());
            else
                throw ReportError(QStringLiteral("Marcador desconhecido \"%1\".").arg(m.captured(0)));
        }
        return out + text.mid(last);
    }

    // Places items without moving m_y or testing for room, which lets headers and footers be put
    // without starting another page. Item positions count from the band's corner: x 5 with a left
    // margin of 10 lies at 15.
    void put(const ReportBand &band, double top, int row, int from, int to)
    {
        ReportPage &page = m_out.pages.last();
        for (const ReportItem &it : band.items) {
            PlacedItem p;
            p.kind = it.kind;
            p.rect = QRectF(m_def.marginLeft + it.x, top + it.y, it.width, it.height);
            p.font = it.font;
            p.align = it.align;
            p.wrap = it.wrap;
            p.pen = it.pen;
            p.fill = it.fill;
            if (it.kind == ReportItem::Kind::Text)
                p.text = expand(it.text, row);
            else if (it.kind == ReportItem::Kind::Field)
                p.text = fieldText(it, row, from, to);
            page.items << p;
        }
    }

    void place(const ReportBand &band, int row, int from, int to)
    {
        // With m_y at 270, a band of 10 and a bottom of 277, the band goes to a new page. It is
        // not tested again there, so a band too tall cannot start pages without end.
        if (m_y + band.height > m_bottom + 1e-9) {
            newPage(row, from, to);
            repeatHeaders();
        }
        put(band, m_y, row, from, to);
        m_y += band.height;
    }

    // On a page that continues open groups, the headers of those that repeat them, outermost
    // first, with the values of each group's first row.
    void repeatHeaders()
    {
        for (int g = 0; g < m_open; ++g) {
            const ReportGroup &group = m_def.groups.at(g);
            if (!group.repeatHeader || !group.header)
                continue;
            // The same row and range as when the header was first placed, so the repeated one
            // shows the same values.
            const int first = m_groupStart[size_t(g)];
            put(*group.header, m_y, first, first, first + 1);
            m_y += group.header->height;
        }
    }

    void finishPage(int row, int from, int to)
    {
        if (m_def.pageFooter)
            put(*m_def.pageFooter, m_bottom, row, from, to);
    }

    void newPage(int row, int from, int to)
    {
        // The old page gets its footer before the new one is added; afterwards {page} would give
        // the wrong number and put() would write to the new page.
        if (!m_out.pages.isEmpty())
            finishPage(row, from, to);
        m_out.pages.append(ReportPage());
        m_y = m_def.marginTop;
        if (m_def.pageHeader) {
            put(*m_def.pageHeader, m_y, row + 1, from, to);
            m_y += m_def.pageHeader->height;
        }
    }

    // The text broken at blanks into the lines that fit the width, as many as the height holds
    // (at least one); what the last line cannot hold is cut with "…", as is a word wider than a line.
    static QString wrapped(const QFontMetricsF &fm, const QString &text, double width, double height)
    {
        // Whole lines only: 30 points with a spacing of 12 hold 2. The tiny addition keeps a
        // height of exactly 2 lines from rounding down to 1.
        const int most = std::max(1, int((height + 1e-6) / fm.lineSpacing()));
        QStringList lines;
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        qsizetype w = 0;
        // The first word of a line is taken whatever its width, so the loop always advances. The
        // last line takes all the words left, and eliding then cuts it and marks the cut.
        while (w < words.size() && lines.size() < most) {
            const bool last = lines.size() == most - 1;
            QString line = words.at(w++);
            while (w < words.size() &&
                   (last || fm.horizontalAdvance(line + QLatin1Char(' ') + words.at(w)) <= width))
                line += QLatin1Char(' ') + words.at(w++);
            lines << fm.elidedText(line, Qt::ElideRight, width);
        }
        return lines.join(QLatin1Char('\n'));
    }

    // The page count is known at the end; texts are cut to their width after it is in.
    void finishTexts()
    {
        // At 72 dots an inch one pixel is about one point, so texts are measured in points and
        // break alike whatever the screen's resolution.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(72 / 0.0254));
        device.setDotsPerMeterY(qRound(72 / 0.0254));
        const QString pages = QString::number(m_out.pages.size());
        for (ReportPage &page : m_out.pages)
            for (PlacedItem &p : page.items) {
                if (p.kind != ReportItem::Kind::Text && p.kind != ReportItem::Kind::Field)
                    continue;
                // Replaced before measuring, since "{pages}" is wider than "12" and could have a
                // text cut that fits.
                p.text.replace(kPagesMarker, pages);
                QFont font(p.font.family);
                font.setPointSizeF(p.font.size);
                font.setBold(p.font.bold);
                font.setItalic(p.font.italic);
                const QFontMetricsF fm(font, &device);
                // Millimetres to points, to match the metrics: 50.8 mm is 144 points.
                const double width = p.rect.width() * 72 / 25.4;
                p.text = p.wrap ? wrapped(fm, p.text.simplified(), width, p.rect.height() * 72 / 25.4)
                                : fm.elidedText(p.text, Qt::ElideRight, width);
            }
    }

    const ReportDefinition &m_def;
    const ReportInput &m_in;
    LaidOutReport m_out;
    double m_y = 0, m_bottom = 0;
    int m_rows = 0;
    int m_open = 0;                // groups whose header is placed and not yet closed
    std::vector<int> m_groupStart; // first row of each group
};

QString mm(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

// run() uses the detail band without testing it, so a definition built other than by fromJson is
// checked here first.
LaidOutReport layoutReport(const ReportDefinition &definition, const ReportInput &input)
{
    if (!definition.detail)
        throw ReportError(QStringLiteral("falta a banda \"detail\""));
    return Layout(definition, input).run();
}

// Writes lengths with one decimal so that tiny rounding differences do not show. A text item reads
// like: text 10.0,12.0 190.0x5.0 left 8 "Total".
QString LaidOutReport::goldenText() const
{
    QString out;
    for (qsizetype n = 0; n < pages.size(); ++n) {
        out += QStringLiteral("page %1 of %2 (%3 x %4 mm)\n")
                   .arg(n + 1)
                   .arg(pages.size())
                   .arg(mm(pageSize.width()), mm(pageSize.height()));
        for (const PlacedItem &p : pages.at(n).items) {
            // Indexed by ReportItem::Kind, so the names must keep the order of the enum and a new
            // kind needs its name here.
            static const char *kinds[] = {"text", "field", "line", "box"};
            out += QStringLiteral("  %1 %2,%3 %4x%5")
                       .arg(QLatin1String(kinds[int(p.kind)]), mm(p.rect.x()), mm(p.rect.y()),
                            mm(p.rect.width()), mm(p.rect.height()));
            if (p.kind == ReportItem::Kind::Text || p.kind == ReportItem::Kind::Field) {
                const char *align = p.align & Qt::AlignRight     ? "right"
                                    : p.align & Qt::AlignHCenter ? "center"
                                                                 : "left";
                out += QStringLiteral(" %1 %2%3 \"%4\"")
                           .arg(QLatin1String(align), QString::number(p.font.size),
                                p.font.bold ? QStringLiteral(" bold") : QString(), p.text);
            } else {
                out += QStringLiteral(" pen %1").arg(p.pen);
                if (p.fill.isValid())
                    out += QStringLiteral(" fill %1").arg(p.fill.name());
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace sup
