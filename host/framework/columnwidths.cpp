#include "framework/columnwidths.h"

#include "data/datasource.h"
#include "framework/dbgrid.h"
#include "framework/usersettings.h"

#include <QEvent>
#include <QHeaderView>

namespace sup {

ColumnWidths::ColumnWidths(DBGrid *grid, const QString &key, const QString &fillField,
                           const QStringList &fitFields)
    : QObject(grid), m_grid(grid), m_key(key)
{
    for (int i = 0; i < grid->columns().size(); ++i) {
        DBGridColumn &c = grid->columns()[i];
        bool ok = false;
        const int w = userSetting(m_key + QLatin1Char('/') + c.fieldName).toInt(&ok);
        if (ok && w > 0) {
            // The column's own width, so that the grid's re-application of its columns on new
            // data keeps it too.
            c.width = w;
            grid->setColumnWidth(i, w);
            m_userSet.insert(i);
        }
    }
    if (!fillField.isEmpty())
        m_fill = grid->columnOf(fillField);
    for (const QString &f : fitFields) {
        const int i = grid->columnOf(f);
        if (i >= 0)
            m_fit.insert(i);
    }
    QHeaderView *h = grid->horizontalHeader();
    m_titles = h->viewport();
    m_rows = grid->viewport();
    m_titles->installEventFilter(this);
    m_rows->installEventFilter(this);
    connect(h, &QHeaderView::sectionResized, this, &ColumnWidths::sectionResized);
    // After the grid's own handlers, which put the columns' widths back on new data.
    if (DataSource *s = grid->dataSource()) {
        connect(s, &DataSource::dataChanged, this, &ColumnWidths::measure);
        connect(s, &DataSource::dataSetChanged, this, &ColumnWidths::measure);
    }
    measure();
}

bool ColumnWidths::eventFilter(QObject *watched, QEvent *event)
{
    // The grid itself is touched only for the events that matter: these filters also see the
    // viewports' last events while the grid is being destroyed.
    if (watched == m_titles) {
        // Only the user's drags of a title border are saved, not the screen's own sizing.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_userDrag = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_userDrag = false;
    } else if (watched == m_rows && event->type() == QEvent::Resize) {
        layout();
    }
    return false;
}

void ColumnWidths::sectionResized(int column, int, int newSize)
{
    if (!m_grid || m_laying || column < 0 || column >= m_grid->columns().size())
        return;
    if (m_userDrag) {
        m_userSet.insert(column);
        m_grid->columns()[column].width = newSize;
        setUserSetting(m_key + QLatin1Char('/') + m_grid->columns().at(column).fieldName, newSize);
    }
    // A column shown, hidden or resized changes what is left over.
    layout();
}

void ColumnWidths::measure()
{
    if (!m_grid)
        return;
    m_content.clear();
    const ClientDataSet *ds = m_grid->dataSet();
    if (ds && ds->active() && !ds->isEmpty()) {
        // The grid's own measure of its cells (the one a double click on a title border uses).
        const QAbstractItemView *v = m_grid;
        for (int i : std::as_const(m_fit))
            m_content.insert(i, v->sizeHintForColumn(i));
    }
    layout();
}

void ColumnWidths::layout()
{
    if (!m_grid || m_laying)
        return;
    const QList<DBGridColumn> &cols = m_grid->columns();
    QHeaderView *h = m_grid->horizontalHeader();
    struct Plan
    {
        int want = 0;
        int least = 0; // a fitting column gives back down to this
    };
    QHash<int, Plan> plan;
    int total = 0;
    for (int i = 0; i < cols.size(); ++i) {
        if (m_grid->isColumnHidden(i))
            continue;
        Plan p;
        // The title row gives no column less than its minimum; the grid gives no column less
        // than its whole title, unless the user did.
        p.want = p.least =
            qMax(h->minimumSectionSize(), cols.at(i).width > 0 ? cols.at(i).width : m_grid->columnWidth(i));
        if (!m_userSet.contains(i)) {
            const int title = qMax(h->minimumSectionSize(), h->sectionSizeHint(i));
            if (m_fit.contains(i)) {
                if (m_content.contains(i))
                    p.want = m_content.value(i);
                p.least = title;
            }
            p.want = qMax(p.want, title);
            p.least = m_fit.contains(i) ? p.least : p.want;
        }
        plan.insert(i, p);
        total += p.want;
    }
    const int room = m_grid->viewport()->width();
    if (total > room) {
        // Too narrow: the fitting columns give back in proportion to what they can give.
        int spare = 0;
        for (auto it = plan.cbegin(); it != plan.cend(); ++it)
            spare += it->want - it->least;
        const int over = qMin(total - room, spare);
        int given = 0;
        int left = spare;
        for (auto it = plan.begin(); it != plan.end() && left > 0; ++it) {
            const int can = it->want - it->least;
            if (can <= 0)
                continue;
            // The last one takes the rounding.
            const int give = left == can ? over - given : static_cast<int>(qint64(over) * can / spare);
            it->want -= give;
            given += give;
            left -= can;
        }
    } else if (m_fill >= 0 && plan.contains(m_fill) && !m_userSet.contains(m_fill)) {
        plan[m_fill].want += room - total;
    }
    m_laying = true;
    for (auto it = plan.cbegin(); it != plan.cend(); ++it)
        if (m_grid->columnWidth(it.key()) != it->want)
            m_grid->setColumnWidth(it.key(), it->want);
    m_laying = false;
}

} // namespace sup
