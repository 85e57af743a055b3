#pragma once
// Keeps the column widths that the user gives a grid from one session to the next: the widths
// saved under key in the operator's settings (usersettings.h) come back when the watch is made,
// and a width the user sets by dragging a title border is saved at once. A width the user set
// holds: the grid never changes it on its own.
//
// The other columns keep the width the screen gave them, except:
// - the fitting columns (texts such as names) take the width of their widest text each time the
//   data changes, and give it back, down to their title's width, when the grid is too narrow for
//   every column; the grid then shows every column rather than a scroll bar;
// - one column may take the width that the others leave over (never less than its own width),
//   so that a wide grid shows no empty strip on the right.
#include "framework/framework_export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace sup {

class DBGrid;

class SUP_FRAMEWORK_EXPORT ColumnWidths : public QObject
{
    Q_OBJECT
public:
    ColumnWidths(DBGrid *grid, const QString &key, const QString &fillField = QString(),
                 const QStringList &fitFields = {});

    // Whether the user set the width of a column (now or in an earlier session).
    bool userSet(int column) const { return m_userSet.contains(column); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sectionResized(int column, int oldSize, int newSize);
    void measure();
    void layout();

    QPointer<DBGrid> m_grid;
    QPointer<QWidget> m_titles; // the title row's viewport
    QPointer<QWidget> m_rows;   // the rows' viewport
    QString m_key;
    int m_fill = -1;
    QSet<int> m_fit;
    QHash<int, int> m_content; // widest text of a fitting column, from the last data
    QSet<int> m_userSet;
    bool m_userDrag = false;
    bool m_laying = false;
};

} // namespace sup
