#include "framework/columnwidths.h"

#include "framework/dbgrid.h"
#include "framework/usersettings.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace sup {

ColumnWidths::ColumnWidths(DBGrid *grid, const QString &key, const QString &fillField)
    : QObject(grid), m_grid(grid), m_key(key)
{
    for (int i = 0; i < grid->columns().size(); ++i) {
        const QString field = grid->columns().at(i).fieldName;
        bool ok = false;
        const int w = userSetting(m_key + QLatin1Char('/') + field).toInt(&ok);
        if (ok && w > 0)
            grid->setColumnWidth(i, w);
    }
    if (!fillField.isEmpty()) {
        m_fill = grid->columnOf(fillField);
        if (m_fill >= 0)
            m_fillBase = grid->columnWidth(m_fill);
    }
    QHeaderView *h = grid->horizontalHeader();
    m_titles = h->viewport();
    m_rows = grid->viewport();
    m_titles->installEventFilter(this);
    m_rows->installEventFilter(this);
    connect(h, &QHeaderView::sectionResized, this, &ColumnWidths::sectionResized);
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
        fill();
    }
    return false;
}

void ColumnWidths::sectionResized(int column, int, int newSize)
{
    if (!m_grid || m_filling || column < 0 || column >= m_grid->columns().size())
        return;
    if (m_userDrag) {
        if (column == m_fill)
            m_fillBase = newSize;
        setUserSetting(m_key + QLatin1Char('/') + m_grid->columns().at(column).fieldName, newSize);
    }
    // A column shown, hidden or resized changes what is left over.
    fill();
}

void ColumnWidths::fill()
{
    if (!m_grid || m_fill < 0 || m_grid->isColumnHidden(m_fill))
        return;
    int others = 0;
    for (int i = 0; i < m_grid->columns().size(); ++i)
        if (i != m_fill && !m_grid->isColumnHidden(i))
            others += m_grid->columnWidth(i);
    const int w = qMax(m_fillBase, m_grid->viewport()->width() - others);
    if (w != m_grid->columnWidth(m_fill)) {
        m_filling = true;
        m_grid->setColumnWidth(m_fill, w);
        m_filling = false;
    }
}

} // namespace sup
