// The decision grid over the small analysis cube, driven offscreen with keys and clicks; the
// drawing hook records what every painted cell receives.
#include "cube/decisioncube.h"
#include "cube/decisionsource.h"
#include "framework/newdecisiongrid.h"
#include "support/cubefixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace sup;
using namespace sup::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct Painted
{
    QString text;
    DecisionCellKind kind;
    DecisionCellStates state;
    bool fixedPitch;
};

// The analysis grid: columns region, supplier, type; rows product, previous price.
struct Analysis
{
    ClientDataSet ds;
    cube::DecisionCube cube;
    cube::DecisionSource source;
    QWidget window;
    TNewDecisionGrid *grid = new TNewDecisionGrid;
    QLineEdit *edit = new QLineEdit;
    std::map<std::pair<int, int>, Painted> painted;

    explicit Analysis(QSize size = {1650, 200})
    {
        ds.setData(cubeFixture());
        defineAnalysisCube(ds, cube, source);
        cube.open();
        grid->setSource(&source);
        grid->setDimensionDisplayName("cocproduto", "Produto/Marca/Qtde.");
        grid->setDimensionDisplayName("ANTERIORDIME", "Preço Anterior");
        grid->onDecisionDrawCell = [this](DecisionDrawCell &c) {
            painted[{c.col, c.row}] = {c.text, c.kind, c.state, QFontInfo(c.font).fixedPitch()};
        };
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        layout->addWidget(edit);
        window.resize(size);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }
    // Paints the grid now and returns what the hook saw.
    const std::map<std::pair<int, int>, Painted> &paint()
    {
        painted.clear();
        grid->viewport()->repaint();
        return painted;
    }
    QPoint center(int col, int row) const { return grid->cellRect(col, row).center(); }
};

TEST(TNewDecisionGrid, HasTheHostsDefaults)
{
    Analysis a;
    TNewDecisionGrid &g = *a.grid;
    EXPECT_EQ(g.defaultColumnWidth(), 130);
    EXPECT_EQ(g.labelColumnWidth(0), 335);
    EXPECT_EQ(g.labelColumnWidth(1), 335);
    EXPECT_EQ(g.rowHeight(), 17);
    EXPECT_EQ(g.dataColor(), QColor(255, 255, 225));
    EXPECT_EQ(g.labelColor(), QColor(240, 240, 240));
    EXPECT_TRUE(QFontInfo(g.labelFont()).fixedPitch());
    EXPECT_EQ(g.fixedRows(), 3);
    EXPECT_EQ(g.fixedCols(), 2);
    EXPECT_EQ(g.columnCount(), 7);
    EXPECT_EQ(g.rowCount(), 3);
    // Three label rows above the data, two label columns left of it.
    EXPECT_EQ(g.cellRect(0, 0), QRect(670, 51, 130, 17));
    EXPECT_EQ(g.cellRect(-2, -3), QRect(0, 0, 335, 17));
    EXPECT_EQ(g.cellRect(-1, 2), QRect(335, 85, 335, 17));
    EXPECT_EQ(g.cellRect(3, -1), QRect(670 + 3 * 130, 34, 130, 17));
    g.setLabelColumnWidth(1, 100);
    g.setDefaultColumnWidth(90);
    g.setRowHeight(20);
    EXPECT_EQ(g.cellRect(1, 1), QRect(335 + 100 + 90, 80, 90, 20));
}

TEST(TNewDecisionGrid, TheDrawingHookGetsEachCellsTextKindAndState)
{
    Analysis a;
    using K = DecisionCellKind;
    const DecisionCellStates fixed = DecisionCellState::Fixed;
    const DecisionCellStates none;
    const DecisionCellStates current = DecisionCellState::Selected | DecisionCellState::Focused;
    struct Case
    {
        int col, row;
        QString text;
        K kind;
        DecisionCellStates state;
    };
    const Case cases[] = {
        // The corner: row dimension names in its last row, column dimension names in its last column.
        {-2, -1, "Produto/Marca/Qtde.", K::Caption, fixed},
        {-1, -1, "Preço Anterior", K::Caption, fixed},
        {-1, -3, "Região", K::Caption, fixed},
        {-1, -2, "Fornecedor", K::Caption, fixed},
        {-2, -3, "", K::Caption, fixed},
        // Column labels: a label in the first cell it spans only.
        {0, -3, kNorte, K::Label, fixed},
        {1, -3, "", K::Label, fixed},
        {4, -3, kSul, K::Label, fixed},
        {0, -2, kAlfa, K::Label, fixed},
        {3, -2, "", K::Label, fixed},
        {4, -2, kBeta, K::Label, fixed},
        {5, -1, kPreco, K::Label, fixed},
        {6, -1, kVar, K::Label, fixed},
        // Row labels.
        {-2, 0, kArroz, K::Label, fixed},
        {-2, 1, kFeijao, K::Label, fixed},
        {-2, 2, kSal, K::Label, fixed},
        {-1, 2, "A", K::Label, fixed},
        // Data: the sums, the selected cell, the 0 quote and the empty cells.
        {0, 0, "10,50", K::Data, current},
        {4, 0, "12,40", K::Data, none},
        {6, 0, "", K::Data, none},
        {0, 1, "0,00", K::Data, none},
        {1, 0, "-5,00", K::Data, none},
        {6, 2, "-1,50", K::Data, none},
        {4, 2, "", K::Data, none},
    };
    const auto &p = a.paint();
    // Every cell of the grid is painted once: (2 + 7) x (3 + 3).
    EXPECT_EQ(p.size(), 54u);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "cell " << c.col << "," << c.row);
        const auto it = p.find({c.col, c.row});
        ASSERT_NE(it, p.end());
        EXPECT_EQ(it->second.text, c.text);
        EXPECT_EQ(it->second.kind, c.kind);
        EXPECT_EQ(int(it->second.state), int(c.state));
        EXPECT_EQ(it->second.fixedPitch, c.kind != K::Data);
        EXPECT_EQ(a.grid->cellText(c.col, c.row), c.text);
        EXPECT_EQ(a.grid->cellKind(c.col, c.row), c.kind);
    }

    // Without the focus the selected cell is selected but not focused.
    a.edit->setFocus();
    QTRY_VERIFY(a.edit->hasFocus());
    EXPECT_EQ(int(a.paint().at({0, 0}).state), int(DecisionCellStates(DecisionCellState::Selected)));
}

TEST(TNewDecisionGrid, PaintsWhatTheHookDecides)
{
    Analysis a;
    a.grid->onDecisionDrawCell = [](DecisionDrawCell &c) {
        if (c.kind == DecisionCellKind::Data && c.col == 2 && c.row == 1) {
            c.color = QColor(255, 0, 0);
            c.text.clear();
        }
        if (c.kind == DecisionCellKind::Label && c.col == -1)
            c.color = QColor(255, 255, 0);
    };
    const QImage img = a.grid->viewport()->grab().toImage();
    // Away from the text: data is right-aligned, labels left-aligned.
    auto inside = [&](int col, int row) {
        const QRect r = a.grid->cellRect(col, row);
        return col >= 0 ? r.topLeft() + QPoint(5, 5) : r.topRight() + QPoint(-5, 5);
    };
    EXPECT_EQ(img.pixelColor(inside(2, 1)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(inside(3, 1)), QColor(255, 255, 225));
    EXPECT_EQ(img.pixelColor(inside(-1, 1)), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(inside(-2, 1)), QColor(240, 240, 240));
    EXPECT_EQ(img.pixelColor(inside(-2, -1)), QColor(240, 240, 240));
}

// A label column grows to the widest text the hook gives its labels and captions, and keeps
// its least width when every text is shorter; the data columns move right with it.
TEST(TNewDecisionGrid, LabelColumnFitsTheWidestHookText)
{
    Analysis a;
    TNewDecisionGrid &g = *a.grid;
    const QString longo = QString(60, QLatin1Char('M')) + QStringLiteral(" 1.950,00");
    g.onDecisionDrawCell = [&](DecisionDrawCell &c) {
        if (c.kind == DecisionCellKind::Label && c.col == -2 && c.row == 1)
            c.text = longo;
    };
    const QFontMetrics fm(g.labelFont());
    const int precisa = fm.horizontalAdvance(longo) + 2 * TNewDecisionGrid::kTextMargin;
    ASSERT_GT(precisa, 335);
    EXPECT_EQ(g.drawnCell(-2, 1).text, longo);
    struct Case
    {
        int level, minimum, width;
    } cases[] = {
        {0, 335, precisa},
        {0, precisa + 10, precisa + 10},
        {1, 120, 120}, // "Preço Anterior" and the letters fit
        {1, 10, fm.horizontalAdvance(QStringLiteral("Preço Anterior")) + 2 * TNewDecisionGrid::kTextMargin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", minimum " << c.minimum);
        g.fitLabelColumnWidth(c.level, c.minimum);
        EXPECT_EQ(g.labelColumnWidth(c.level), c.width);
    }
    g.fitLabelColumnWidth(0, 335);
    EXPECT_EQ(g.cellRect(0, 0).left(), precisa + g.labelColumnWidth(1));
}

TEST(TNewDecisionGrid, KeysAndClicksMoveTheSelection)
{
    Analysis a;
    TNewDecisionGrid &g = *a.grid;
    QSignalSpy moved(&g, &TNewDecisionGrid::currentCellChanged);
    ASSERT_EQ(g.col(), 0);
    ASSERT_EQ(g.row(), 0);
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int col, row;
    };
    const Step steps[] = {
        {Qt::Key_Up, {}, 0, 0},
        {Qt::Key_Left, {}, 0, 0}, // stays at the edge
        {Qt::Key_Right, {}, 1, 0},
        {Qt::Key_Down, {}, 1, 1},
        {Qt::Key_End, {}, 6, 1},
        {Qt::Key_Right, {}, 6, 1},
        {Qt::Key_End, Qt::ControlModifier, 6, 2},
        {Qt::Key_Home, {}, 0, 2},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {Qt::Key_PageDown, {}, 0, 2},
        {Qt::Key_PageUp, {}, 0, 0},
    };
    int changes = 0, lastCol = 0, lastRow = 0;
    for (const Step &s : steps) {
        QTest::keyClick(&g, s.key, s.mods);
        EXPECT_EQ(g.col(), s.col) << "key " << s.key;
        EXPECT_EQ(g.row(), s.row) << "key " << s.key;
        changes += (s.col != lastCol || s.row != lastRow);
        lastCol = s.col;
        lastRow = s.row;
    }
    EXPECT_EQ(moved.count(), changes);

    // A click selects a data cell; a click on a label or caption leaves the selection.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, a.center(5, 2));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(5, 2));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, a.center(3, -2));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, a.center(-2, 1));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(5, 2));
    EXPECT_EQ(moved.last(), (QList<QVariant>{5, 2}));

    QSignalSpy doubled(&g, &TNewDecisionGrid::cellDoubleClicked);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, a.center(3, 1));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.first(), (QList<QVariant>{3, 1}));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(3, 1));
    // The painted selection follows.
    EXPECT_TRUE(a.paint().at({3, 1}).state.testFlag(DecisionCellState::Selected));
    EXPECT_FALSE(a.painted.at({5, 2}).state.testFlag(DecisionCellState::Selected));
}

TEST(TNewDecisionGrid, TypedCharactersReachTheKeyHookFirst)
{
    Analysis a;
    TNewDecisionGrid &g = *a.grid;
    QString typed;
    g.onKeyPress = [&](QChar &key) {
        typed += key;
        if (key.isDigit() || key == ',')
            key = QChar(); // swallowed
    };
    QTest::keyClicks(&g, "5,x");
    EXPECT_EQ(typed, "5,x");
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(typed, "5,x"); // arrows type nothing
    EXPECT_EQ(g.col(), 1);
}

TEST(TNewDecisionGrid, GotoCellScrollsTheDataUnderFixedLabels)
{
    // Room for two data columns and one data row beside and under the labels.
    Analysis a(QSize(670 + 2 * 130 + 40, 3 * 17 + 17 + 60));
    TNewDecisionGrid &g = *a.grid;
    ASSERT_LT(g.viewport()->height(), 3 * 17 + 3 * 17) << "the window must be too small for every row";
    EXPECT_FALSE(g.GotoCell(7, 0));
    EXPECT_FALSE(g.GotoCell(0, 3));
    EXPECT_FALSE(g.GotoCell(-1, 0));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(0, 0));

    ASSERT_TRUE(g.GotoCell(6, 2));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(6, 2));
    EXPECT_GT(g.horizontalScrollBar()->value(), 0);
    EXPECT_GT(g.verticalScrollBar()->value(), 0);
    const QRect r = g.cellRect(6, 2);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(g.viewport()->rect().contains(r));
    EXPECT_TRUE(g.cellRect(0, 0).isEmpty()); // scrolled away
    // Labels stay in place and follow the scrolled data.
    EXPECT_EQ(g.cellRect(-2, 2).x(), 0);
    EXPECT_EQ(g.cellRect(6, -3).y(), 0);
    const auto &p = a.paint();
    EXPECT_EQ(p.at({-2, 2}).text, kSal);
    EXPECT_EQ(p.at({6, -1}).text, kVar);
    EXPECT_TRUE(p.at({6, 2}).state.testFlag(DecisionCellState::Selected));
    EXPECT_EQ(p.count({0, 0}), 0u);
    // A click lands on the cell drawn there, not on the one scrolled away.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, a.center(5, 2));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(5, 2));
    ASSERT_TRUE(g.GotoCell(0, 0));
    EXPECT_EQ(g.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(g.verticalScrollBar()->value(), 0);
}

// The selected cell stays whole in view when the grid gets smaller (a panel shown under it, a
// scroll bar appearing, the window resized), if it was in view before; a cell the user scrolled
// away from stays away.
TEST(TNewDecisionGrid, SelectedCellStaysInViewWhenTheGridShrinks)
{
    // Every row fits, with a row to spare.
    Analysis a(QSize(1650, 3 * 17 + 4 * 17 + 40));
    TNewDecisionGrid &g = *a.grid;
    ASSERT_TRUE(g.GotoCell(0, 2));
    ASSERT_EQ(g.verticalScrollBar()->value(), 0);
    const auto inteira = [&g](int col, int row) {
        const QRect r = g.cellRect(col, row);
        return !r.isEmpty() && g.viewport()->rect().contains(r);
    };
    ASSERT_TRUE(inteira(0, 2));
    // Smaller by two rows: the last row would be cut.
    a.window.resize(a.window.width(), a.window.height() - 2 * 17);
    QTRY_VERIFY(g.viewport()->height() < 3 * 17 + 3 * 17);
    EXPECT_TRUE(inteira(0, 2)) << "scroll " << g.verticalScrollBar()->value() << ", viewport "
                               << g.viewport()->height();
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(0, 2));
    // Scrolled away by the user, the cell is left out of view when the grid shrinks again.
    g.verticalScrollBar()->setValue(0);
    ASSERT_FALSE(inteira(0, 2));
    const int altura = g.viewport()->height();
    a.window.resize(a.window.width(), a.window.height() - 10);
    QTRY_VERIFY(g.viewport()->height() < altura);
    EXPECT_EQ(g.verticalScrollBar()->value(), 0);
}

// A double click on a cell that shows only in part, as a window system delivers it (press,
// release, press, double click, release): its first press selects the cell and scrolls it into
// view, and the double click still acts on it, not on the cell that slid under the pointer.
TEST(TNewDecisionGrid, DoubleClickOnAPartlyShownCellActsOnIt)
{
    // Room for two and a half data columns beside the labels.
    Analysis a(QSize(670 + 2 * 130 + 65 + 20, 200));
    TNewDecisionGrid &g = *a.grid;
    const auto doubleClick = [&](QPoint p) {
        QTest::mousePress(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mousePress(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, p);
    };
    const QRect part = g.cellRect(2, 1).intersected(g.viewport()->rect());
    ASSERT_FALSE(part.isEmpty());
    ASSERT_LT(part.width(), 130) << "column 2 must show only in part";
    QSignalSpy doubled(&g, &TNewDecisionGrid::cellDoubleClicked);
    doubleClick(part.center());
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.first(), (QList<QVariant>{2, 1}));
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(2, 1));
    EXPECT_TRUE(g.viewport()->rect().contains(g.cellRect(2, 1)));
    // A later double click is a new one, on the cell now under the pointer.
    doubled.clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect other = g.cellRect(3, 0);
    ASSERT_TRUE(g.viewport()->rect().contains(other.center()));
    doubleClick(other.center());
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.first(), (QList<QVariant>{3, 0}));
}

TEST(TNewDecisionGrid, FollowsTheCube)
{
    Analysis a;
    TNewDecisionGrid &g = *a.grid;
    ASSERT_TRUE(g.GotoCell(6, 2));
    a.cube.close();
    EXPECT_EQ(g.columnCount(), 0);
    EXPECT_EQ(g.col(), -1);
    EXPECT_TRUE(a.paint().empty());
    QTest::keyClick(&g, Qt::Key_Right); // nothing to move
    EXPECT_EQ(g.col(), -1);
    // Only SUL: three columns and no FEIJAO row; the selection comes back to the first cell.
    a.ds.setFilter("[COCREGIAO] = " + ClientDataSet::quoteFilterText(kSul));
    a.ds.setFiltered(true);
    a.cube.open();
    EXPECT_EQ(g.columnCount(), 3);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(std::pair(g.col(), g.row()), std::pair(0, 0));
    EXPECT_EQ(a.paint().at({0, -3}).text, kSul);
    EXPECT_EQ(a.painted.at({-2, 1}).text, kSal);
    EXPECT_EQ(a.painted.at({1, 1}).text, "3,30");
}

} // namespace

namespace {

// How a span of labels shows in a scrolled grid: not at all, from its first cell, or only by
// cells after its first.
enum class Seen { Off, First, Rest };

struct SpanSeen
{
    int level, first;
    Seen seen;
};

// A scroll the person makes, the scroll bar's value it leads to and how some spans show then.
struct ScrollStep
{
    const char *what;
    std::function<void(TNewDecisionGrid &)> scroll;
    int value;
    std::vector<SpanSeen> spans;
};

// The labels the screen would give: a supplier's name too long for its columns, another one
// blank, the rest as they come.
const QString kLongo = QStringLiteral("ALFA COMERCIO E DISTRIBUICAO DE ALIMENTOS LTDA");
QString rotulo(const QString &value)
{
    return value == kAlfa ? kLongo : value == kBeta ? QString() : value;
}

bool hasInk(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

// The part of a span of labels in sight: its cells' rectangles within the viewport.
QRect shownPart(TNewDecisionGrid &g, bool columnLabels, int level, int first, int last)
{
    QRect r;
    for (int i = first; i <= last; ++i)
        r |= columnLabels ? g.cellRect(i, level - g.fixedRows()) : g.cellRect(level - g.fixedCols(), i);
    return r & g.viewport()->rect();
}

// Scrolls `scrolled` step by step; after each step every span of labels along the data (the
// label rows with columnLabels, else the label columns) must look, over its part in sight,
// as the same span does from its first cell on in `whole`, where every cell shows.
void expectSpansFollowTheScroll(Analysis &scrolled, Analysis &whole, bool columnLabels,
                                const std::vector<ScrollStep> &steps)
{
    for (Analysis *a : {&scrolled, &whole})
        a->grid->onDecisionDrawCell = [](DecisionDrawCell &c) {
            if (c.kind == DecisionCellKind::Label)
                c.text = rotulo(c.text);
        };
    TNewDecisionGrid &g = *scrolled.grid;
    TNewDecisionGrid &w = *whole.grid;
    cube::DecisionSource &s = scrolled.source;
    QScrollBar *bar = columnLabels ? g.horizontalScrollBar() : g.verticalScrollBar();
    const int levels = columnLabels ? s.columnLevels() : s.rowLevels();
    const int count = columnLabels ? s.columnCount() : s.rowCount();
    ASSERT_EQ((columnLabels ? w.horizontalScrollBar() : w.verticalScrollBar())->maximum(), 0)
        << "every cell must show in the whole grid";
    const auto spanStart = [&](int level, int i) {
        return columnLabels ? s.columnSpanStart(level, i) : s.rowSpanStart(level, i);
    };
    const auto value = [&](int level, int i) {
        return columnLabels ? s.columnValue(level, i) : s.rowValue(level, i);
    };
    const QImage all = w.viewport()->grab().toImage();
    for (const ScrollStep &step : steps) {
        SCOPED_TRACE(step.what);
        step.scroll(g);
        ASSERT_EQ(bar->value(), step.value);
        const QImage img = g.viewport()->grab().toImage();
        std::map<std::pair<int, int>, Seen> seen;
        for (int level = 0; level < levels; ++level)
            for (int first = 0; first < count; ++first) {
                if (spanStart(level, first) != first)
                    continue;
                int last = first;
                while (last + 1 < count && spanStart(level, last + 1) == first)
                    ++last;
                SCOPED_TRACE(::testing::Message() << "level " << level << ", span " << first << ".." << last);
                const QRect part = shownPart(g, columnLabels, level, first, last);
                const QRect head = shownPart(g, columnLabels, level, first, first);
                seen[{level, first}] = part.isEmpty() ? Seen::Off : head.isEmpty() ? Seen::Rest : Seen::First;
                if (part.isEmpty())
                    continue;
                // The far edge is left out: a span cut there clips its label earlier, and its
                // grid line is there only where the span ends.
                const QSize size = columnLabels ? QSize(part.width() - 2, part.height())
                                                : QSize(part.width(), part.height() - 1);
                const QRect ref(shownPart(w, columnLabels, level, first, last).topLeft(), size);
                const QImage here = img.copy(QRect(part.topLeft(), size));
                EXPECT_EQ(hasInk(here), !rotulo(value(level, first)).isEmpty());
                EXPECT_TRUE(here == all.copy(ref)) << "painted at " << part.x() << "," << part.y();
            }
        for (const SpanSeen &e : step.spans)
            EXPECT_EQ(int(seen.at({e.level, e.first})), int(e.seen))
                << "span " << e.level << "/" << e.first << " is not seen as the step means";
    }
}

// Presses a key on the grid as often as asked.
std::function<void(TNewDecisionGrid &)> press(Qt::Key key, int times = 1, Qt::KeyboardModifiers mods = {})
{
    return [=](TNewDecisionGrid &g) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&g, key, mods);
    };
}

// Clicks the scroll bar's arrow that scrolls on, as often as asked.
void clickScrollArrow(QScrollBar *bar, int times)
{
    const QPoint arrow = bar->orientation() == Qt::Horizontal ? QPoint(bar->width() - 4, bar->height() / 2)
                                                              : QPoint(bar->width() / 2, bar->height() - 4);
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
}

} // namespace

// Region over its suppliers and supplier over its columns: scrolled by keys and by the scroll bar,
// a label stays over the part of its span still in sight.
TEST(TNewDecisionGrid, ColumnLabelsStayOverTheirSpanWhileItShows)
{
    Analysis whole;
    // Room for two and a half data columns beside the labels.
    Analysis scrolled(QSize(670 + 2 * 130 + 65 + 20, 200));
    ASSERT_EQ(scrolled.grid->horizontalScrollBar()->maximum(), 5);
    // Spans: NORTE 0..3 over ALFA 0..1 and BETA 2..3, SUL 4..6 over BETA 4 and GAMA 5..6.
    using S = Seen;
    const std::vector<ScrollStep> steps = {
        {"start", [](TNewDecisionGrid &) {}, 0, {{0, 0, S::First}, {0, 4, S::Off}, {1, 0, S::First}}},
        {"Right twice",
         press(Qt::Key_Right, 2),
         1,
         {{0, 0, S::Rest}, {1, 0, S::Rest}, {1, 2, S::First}, {0, 4, S::Off}}},
        {"scroll bar arrow twice",
         [](TNewDecisionGrid &g) { clickScrollArrow(g.horizontalScrollBar(), 2); },
         3,
         {{0, 0, S::Rest}, {1, 0, S::Off}, {1, 2, S::Rest}, {0, 4, S::First}, {1, 5, S::First}}},
        {"End", press(Qt::Key_End), 5, {{0, 0, S::Off}, {0, 4, S::Rest}, {1, 4, S::Off}, {1, 5, S::First}}},
        {"Home", press(Qt::Key_Home), 0, {{0, 0, S::First}, {1, 0, S::First}, {0, 4, S::Off}}},
    };
    expectSpansFollowTheScroll(scrolled, whole, true, steps);
    // The cells themselves are as before: the label in the first cell of its span only.
    EXPECT_EQ(scrolled.grid->cellText(1, -3), "");
    EXPECT_EQ(scrolled.grid->cellText(0, -3), kNorte);
}

// The same down the label columns: regions, suppliers and types in the rows.
TEST(TNewDecisionGrid, RowLabelsStayOverTheirSpanWhileItShows)
{
    Analysis whole(QSize(1650, 400));
    Analysis scrolled;
    for (Analysis *a : {&whole, &scrolled}) {
        a->source.setLayout(QStringList{"COCPRODUTO"}, QStringList{"COCREGIAO", "COCFORNECED", "TIPO"});
        a->grid->setFixedColumnWidth(150);
    }
    TNewDecisionGrid &g = *scrolled.grid;
    // Room for two and a half data rows under the label row.
    g.setFixedHeight(g.height() - g.viewport()->height() + 17 + 2 * 17 + 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.verticalScrollBar()->maximum() == 5; }));
    using S = Seen;
    const std::vector<ScrollStep> steps = {
        {"Down twice",
         press(Qt::Key_Down, 2),
         1,
         {{0, 0, S::Rest}, {1, 0, S::Rest}, {1, 2, S::First}, {0, 4, S::Off}}},
        {"Page Down", press(Qt::Key_PageDown), 3, {{0, 0, S::Rest}, {1, 2, S::Rest}, {0, 4, S::First}}},
        {"scroll bar arrow twice",
         [](TNewDecisionGrid &g) { clickScrollArrow(g.verticalScrollBar(), 2); },
         5,
         {{0, 0, S::Off}, {0, 4, S::Rest}, {1, 5, S::First}}},
        {"Ctrl+Home",
         press(Qt::Key_Home, 1, Qt::ControlModifier),
         0,
         {{0, 0, S::First}, {1, 0, S::First}, {0, 4, S::Off}}},
    };
    expectSpansFollowTheScroll(scrolled, whole, false, steps);
}
