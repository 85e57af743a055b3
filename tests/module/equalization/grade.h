#pragma once
// The analysis grid as the buyer sees and walks it: every painted cell, and a move to a cell with
// the keys.
#include "equalization/Cli_sup03601.h"

#include <gtest/gtest.h>

#include <QTest>
#include <map>

namespace equalizacao {

struct Pintada
{
    QString texto;
    QColor cor;
    bool operator==(const Pintada &) const = default;
};
using Pintura = std::map<std::pair<int, int>, Pintada>;

// Every data cell and previous-price label as the grid paints it now.
inline Pintura pinta(Cli_sup03601::TfrmEqualizacaoForn *f)
{
    Pintura p;
    sup::TNewDecisionGrid *g = f->degAnalise;
    for (int r = 0; r < g->rowCount(); ++r) {
        const sup::DecisionDrawCell l = g->drawnCell(-1, r);
        p[{-1, r}] = {l.text, l.color};
        for (int c = 0; c < g->columnCount(); ++c) {
            const sup::DecisionDrawCell d = g->drawnCell(c, r);
            p[{c, r}] = {d.text, d.color};
        }
    }
    return p;
}

// Moves to a cell (column, row) with the keys, from the first cell, as the buyer does.
inline void vaiPara(Cli_sup03601::TfrmEqualizacaoForn *f, QPair<int, int> p)
{
    ASSERT_GE(p.first, 0);
    ASSERT_GE(p.second, 0);
    sup::TNewDecisionGrid *g = f->degAnalise;
    g->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < p.first; ++i)
        QTest::keyClick(g, Qt::Key_Right);
    for (int i = 0; i < p.second; ++i)
        QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(qMakePair(g->col(), g->row()), p);
}

} // namespace equalizacao
