#pragma once
// Keeps the column widths that the user gives a grid from one session to the next: the widths
// saved under key in the operator's settings (usersettings.h) come back when the watch is made,
// and a width the user sets by dragging a title border is saved at once. One column may take
// the width that the others leave over in the grid (never less than its own width), so that a
// wide grid shows no empty strip on the right.
#include "framework/framework_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace sup {

class DBGrid;

class SUP_FRAMEWORK_EXPORT ColumnWidths : public QObject
{
    Q_OBJECT
public:
    ColumnWidths(DBGrid *grid, const QString &key, const QString &fillField = QString());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sectionResized(int column, int oldSize, int newSize);
    void fill();

    QPointer<DBGrid> m_grid;
    QPointer<QWidget> m_titles; // the title row's viewport
    QPointer<QWidget> m_rows;   // the rows' viewport
    QString m_key;
    int m_fill = -1;
    int m_fillBase = 0;
    bool m_userDrag = false;
    bool m_filling = false;
};

} // namespace sup
