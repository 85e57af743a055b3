// The data-aware grid, the list and record searches and the grid base screen, driven with
// real keys and clicks on a small dataset.
#include "core/format.h"
#include "framework/dbtext.h"
#include "framework/handlers.h"
#include "framework/kavrel.h"
#include "framework/padraogrid.h"
#include "framework/promptscript.h"
#include "framework/search.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace sup;

namespace {

// Regions: CDREGIAO, NMREGIAO, IDMARCADO.
struct Regions
{
    ClientDataSet cds;
    DataSource dts{&cds};
    // IDMARCADO is hidden, so a grid with no columns of its own shows two fields. The cursor ends
    // on "001", the starting point the tests count from.
    Regions()
    {
        cds.addField("CDREGIAO", FieldType::String, 3).setDisplayLabel("Código");
        cds.addField("NMREGIAO", FieldType::String, 30).setDisplayLabel("Nome");
        cds.addField("IDMARCADO", FieldType::FixedString, 1).setVisible(false);
        cds.createDataSet();
        const char *rows[][2] = {{"001", "Sul"}, {"002", "Sudeste"}, {"003", "Norte"}, {"004", "Nordeste"}};
        for (const auto &r : rows) {
            cds.append();
            cds.fieldByName("CDREGIAO").setAsString(r[0]);
            cds.fieldByName("NMREGIAO").setAsString(r[1]);
            cds.fieldByName("IDMARCADO").setAsString("N");
            cds.post();
        }
        cds.first();
    }
};

// Keyboard focus and QApplication::focusWidget() depend on an active window, so the tests call
// this before they send keys. It also gives the widget its size and layout, without which cell
// positions mean nothing.
void showActive(QWidget *w)
{
    w->resize(500, 300);
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// The point is in the coordinates of the viewport, so clicks must be sent to g.viewport() and not
// to the grid. Row and column are model indexes counted from 0.
QPoint cellCenter(DBGrid &g, int row, int column)
{
    return g.visualRect(g.model()->index(row, column)).center();
}

} // namespace

TEST(DBGrid, FollowsTheCursorBothWays)
{
    Regions r;
    DBGrid grid;
    grid.setRowSelect(true);
    grid.setDataSource(&r.dts);
    showActive(&grid);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 2); // the visible fields
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Nome");
    // Dataset to grid: the grid's row counts from 0 and recNo() from 1, so the fourth record is
    // row 3.
    r.cds.last();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    grid.setFocus();
    // Grid to dataset: two steps up from row 3 reach row 1, which is record 2. One key goes to the
    // viewport and one to the grid itself, and both have to move the cursor.
    QTest::keyClick(grid.viewport(), Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(r.cds.recNo(), 2);
    // A click sets both the record and the column: row 0 makes "Sul" current, and column 1 becomes
    // the selected field.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 1));
    EXPECT_EQ(r.cds.fieldByName("NMREGIAO").asString(), "Sul");
    EXPECT_EQ(grid.selectedIndex(), 1);
    EXPECT_EQ(grid.selectedField()->fieldName(), "NMREGIAO");
}

TEST(DBGrid, KeyHandlerCanSwallowAKey)
{
    Regions r;
    DBGrid grid;
    grid.setDataSource(&r.dts);
    QList<int> seen;
    // The key comes by reference, and setting it to 0 stops the grid from handling it. The handler
    // runs before the grid moves the cursor, so a swallowed key is still recorded in seen.
    grid.onKeyDown = [&](int &key, Qt::KeyboardModifiers shift) {
        // QTest presses the Alt key itself before Alt+Down; without this filter that press would
        // be in the list too.
        if (key != Qt::Key_Alt)
            seen << key;
        if (key == Qt::Key_Down && shift.testFlag(Qt::AltModifier))
            key = 0; // swallowed: the cursor stays
    };
    showActive(&grid);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(r.cds.recNo(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(r.cds.recNo(), 2);
    EXPECT_EQ(seen, QList<int>({Qt::Key_Down, Qt::Key_Down}));
}

TEST(DBGrid, TitleClickAndDoubleClick)
{
    Regions r;
    DBGrid grid;
    grid.setRowSelect(true);
    grid.setDataSource(&r.dts);
    // Columns added by hand take the place of the ones made from the visible fields, and they can
    // show a hidden field such as IDMARCADO.
    grid.addColumn("IDMARCADO", "4").titleFont = QFont("Monotype Sorts");
    grid.addColumn("NMREGIAO", "Região");
    QStringList titles;
    grid.onTitleClick = [&](const DBGridColumn &c, int index) {
        titles << QString("%1:%2").arg(index).arg(c.fieldName);
    };
    int doubles = 0;
    // The handler edits whatever record is current, so it works only because the click has moved
    // the cursor to the clicked row before the handler runs.
    grid.onDblClick = [&] {
        ++doubles;
        r.cds.edit();
        r.cds.fieldByName("IDMARCADO")
            .setAsString(r.cds.fieldByName("IDMARCADO").asString() == "S" ? "N" : "S");
        r.cds.post();
    };
    showActive(&grid);
    // The field name is matched without regard to case. CDREGIAO exists in the dataset but has no
    // column here, so the answer is -1.
    EXPECT_EQ(IndiceCol(&grid, "nmregiao"), 1);
    EXPECT_EQ(IndiceCol(&grid, "CDREGIAO"), -1);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "4");
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().family(),
              "Monotype Sorts");

    QHeaderView *h = grid.horizontalHeader();
    // sectionViewportPosition gives the left edge of a title, so 5 pixels further lies inside it.
    // The titles are clicked in the order 1, 0 to show that the reported index is that of the
    // clicked one.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
    EXPECT_EQ(titles, QStringList({"1:NMREGIAO", "0:IDMARCADO"}));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 1));
    // The mark starts as "N", so one run of the handler leaves "S". A second run would turn it
    // back to "N", which is why the count is checked as well.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 1));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(r.cds.recNo(), 3);
    EXPECT_EQ(r.cds.fieldByName("IDMARCADO").asString(), "S");
    EXPECT_EQ(grid.model()->index(2, 0).data().toString(), "S");
}

TEST(DBGrid, DrawingHookSeesTheDrawnRowAndCopiesATransparentPicture)
{
    Regions r;
    DBGrid grid;
    grid.setDataSource(&r.dts);
    grid.addColumn("IDMARCADO", "X", 40);
    grid.addColumn("NMREGIAO");
    const QColor olive(128, 128, 0);
    QPixmap check(16, 16);
    // A 16 x 16 picture, olive all over, with a red square from 4 to 11 in both directions. Olive
    // is the colour to be made transparent, so only the red should reach the cell.
    check.fill(olive);
    {
        QPainter p(&check);
        p.fillRect(4, 4, 8, 8, Qt::red);
    }
    QStringList drawn;
    // CDREGIAO has no column in this grid. Reading it from the dataset inside the hook shows that,
    // while a cell is drawn, the dataset stands on the drawn row: "004" turns up although the
    // cursor is on "001".
    grid.onDrawColumnCell = [&](DrawCellArgs &a) {
        if (a.field && a.field->fieldName() == "IDMARCADO") {
            drawn << r.cds.fieldByName("CDREGIAO").asString();
            a.fillCell();
            a.drawTransparent(a.rect.left() + 2, a.rect.top(), check, olive);
        }
    };
    showActive(&grid);
    const QImage shot = grid.viewport()->grab().toImage();
    EXPECT_TRUE(drawn.contains("001"));
    EXPECT_TRUE(drawn.contains("004"));
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    // The grabbed image is in device pixels and the cell rectangles are not. At a ratio of 2, the
    // point (10, 5) is read from pixel (20, 10).
    const qreal dpr = shot.devicePixelRatio();
    auto px = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
    // The picture starts 2 pixels into the cell, so this is its own pixel (8, 8), inside the red
    // square.
    EXPECT_EQ(px(cell.left() + 2 + 8, cell.top() + 8), QColor(Qt::red));
    // The olive border of the picture is transparent: the cell's own fill shows.
    EXPECT_NE(px(cell.left() + 2 + 1, cell.top() + 1), olive);
    EXPECT_EQ(transparentPixmap(check, olive).toImage().pixelColor(0, 0).alpha(), 0);
}

TEST(DBGrid, DisplayHeldWhileControlsAreDisabled)
{
    Regions r;
    DBGrid grid;
    grid.setDataSource(&r.dts);
    showActive(&grid);
    // From here to enableControls() the grid keeps its old rows: the dataset has five records
    // while the model still reports four. Enabling brings the new row and the cursor over
    // together.
    r.cds.disableControls();
    r.cds.last();
    r.cds.append();
    r.cds.fieldByName("CDREGIAO").setAsString("005");
    r.cds.post();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    r.cds.enableControls();
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), r.cds.currentRow());
}

TEST(DBGrid, InPlaceEditingWhereTheColumnAllows)
{
    Regions r;
    DBGrid grid;
    grid.setDataSource(&r.dts);
    grid.addColumn("CDREGIAO").readOnly = true;
    grid.addColumn("NMREGIAO");
    grid.setEditing(true);
    showActive(&grid);
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 1)).testFlag(Qt::ItemIsEditable));
    // The click makes the second record current, so the editor opened by F2 belongs to "Sudeste".
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    // An open editor takes the focus, and that is how the test finds it. If the focus is still on
    // the grid, no editor opened and the keys below would go to the wrong widget.
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid);
    // Selecting everything first makes the typed name replace "Sudeste" instead of being added to
    // it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Centro-Oeste");
    QTest::keyClick(editor, Qt::Key_Return); // the view commits from its event loop
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.cds.fieldByName("NMREGIAO").asString() != "Sudeste"; }));
    EXPECT_EQ(r.cds.recNo(), 2);
    EXPECT_EQ(r.cds.fieldByName("NMREGIAO").asString(), "Centro-Oeste");
    // Return has to post the record as well as write the field; otherwise the dataset would still
    // be in Edit.
    EXPECT_EQ(r.cds.state(), DataSetState::Browse);
}

// A number column with an edit format opens its editor on the formatted value (an empty value
// on an empty text), shows the display format in the cell, and a text typed in that form reads
// back as the number.
struct EditFormatCase
{
    const char *name;
    const char *editFormat; // empty: the field's plain text
    // No value means that the field is never set and stays null, which is not the same as 0.
    std::optional<double> value;
    const char *editorText;
    const char *cellText; // the display format's
};

// GoogleTest prints a failing parameter through this function; without it the struct would appear
// as raw bytes.
void PrintTo(const EditFormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class DBGridEditFormat : public testing::TestWithParam<EditFormatCase>
{
};

TEST_P(DBGridEditFormat, EditorStartsFromTheFormatAndReadsBack)
{
    const EditFormatCase &k = GetParam();
    ClientDataSet cds;
    cds.addField("CDPRODUTO", FieldType::String, 10);
    cds.addField("VRPRECO", FieldType::Float).setDisplayFormat("#,##0.00000");
    cds.createDataSet();
    cds.append();
    cds.fieldByName("CDPRODUTO").setAsString("P1");
    if (k.value)
        cds.fieldByName("VRPRECO").setValue(*k.value);
    cds.post();
    DataSource dts(&cds);
    DBGrid grid;
    grid.setDataSource(&dts);
    grid.addColumn("CDPRODUTO").readOnly = true;
    grid.addColumn("VRPRECO").editFormat = QString::fromLatin1(k.editFormat);
    grid.applyColumns();
    grid.setEditing(true);
    showActive(&grid);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QString::fromLatin1(k.cellText));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QString::fromLatin1(k.editorText));
    // The text as the editor shows it, with one more digit typed at its end, goes back in.
    QTest::keyClick(editor, Qt::Key_End);
    // The digit goes after the formatted text, so "12,50000" becomes "12,500007", more decimals
    // than the format shows. The value read back must be 12.500007, not rounded again; on an empty
    // text the 7 alone gives 7.
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    const double esperado = FormattedToFloat(QString::fromLatin1(k.editorText) + "7");
    // Taken before the event loop runs and commits the text. In each case the new number differs
    // from it, so the wait ends when the commit has arrived and not before.
    const Variant antes = cds.fieldByName("VRPRECO").value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cds.fieldByName("VRPRECO").value() != antes; }));
    EXPECT_DOUBLE_EQ(cds.fieldByName("VRPRECO").asFloat(), esperado);
    EXPECT_EQ(cds.state(), DataSetState::Browse);
}

// The third case shows that the editor's text decides: 0.000014 opens as "0,00001", so adding 7
// gives 0.000017 and the lost 4 does not return. The names become part of the test names, so they
// must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DBGridEditFormat,
    testing::Values(EditFormatCase{"fiveDecimals", "#0.00000", 12.5, "12,50000", "12,50000"},
                    EditFormatCase{"noGroupingWhileEditing", "#0.00000", 1234.5, "1234,50000", "1.234,50000"},
                    EditFormatCase{"roundsToTheFormat", "#0.00000", 0.000014, "0,00001", "0,00001"},
                    EditFormatCase{"emptyValueEmptyText", "#0.00000", std::nullopt, "", ""},
                    EditFormatCase{"withoutFormatPlainText", "", 12.5, "12,5", "12,50000"}),
    [](const testing::TestParamInfo<EditFormatCase> &i) { return std::string(i.param.name); });

// Hovering over a cell or a title that its column cuts shows the whole text; one that fits
// shows nothing.
struct CutCase
{
    const char *name;
    // Both widths are given in each case, so that only the hovered column's own width can decide.
    int codeWidth, nameWidth;
    bool title; // hover over the title row, else over the fourth row ("Nordeste")
    int column;
    const char *tip; // empty: no tooltip
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.name;
}

class DBGridTips : public testing::TestWithParam<CutCase>
{
};

TEST_P(DBGridTips, ACutTextShowsWholeAsTheTooltip)
{
    const CutCase &c = GetParam();
    Regions r;
    DBGrid grid;
    grid.setDataSource(&r.dts);
    grid.addColumn("CDREGIAO", QString(), c.codeWidth);
    grid.addColumn("NMREGIAO", "Nome da Região", c.nameWidth);
    showActive(&grid);
    // Header and cells have separate viewports, each with its own coordinates; the point and the
    // event must belong to the same one.
    QWidget *target = c.title ? grid.horizontalHeader()->viewport() : grid.viewport();
    const QPoint at = c.title ? QPoint(grid.horizontalHeader()->sectionViewportPosition(c.column) + 3,
                                       grid.horizontalHeader()->height() / 2)
                              : cellCenter(grid, 3, c.column);
    // The event is built and sent directly, so the test does not depend on the mouse resting or on
    // the tooltip's delay.
    QHelpEvent hover(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &hover);
    if (*c.tip) {
        EXPECT_TRUE(hover.isAccepted());
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.tip));
    } else {
        // An event starts out accepted, so false means that it was ignored along the way. On
        // failure the text of the tooltip is printed.
        EXPECT_FALSE(hover.isAccepted()) << QToolTip::text().toStdString();
    }
    // QToolTip is shared by the whole application, so a tip opened here is not left to the next
    // case.
    QToolTip::hideText();
}

// "codeCellThatFits" hovers over the code while the name column beside it is cut: a neighbour's
// cut text must not bring up a tip.
INSTANTIATE_TEST_SUITE_P(Cases, DBGridTips,
                         testing::Values(CutCase{"narrowNameCell", 60, 30, false, 1, "Nordeste"},
                                         CutCase{"wideNameCell", 60, 200, false, 1, ""},
                                         CutCase{"codeCellThatFits", 60, 30, false, 0, ""},
                                         CutCase{"narrowCodeCell", 14, 200, false, 0, "004"},
                                         CutCase{"narrowTitle", 60, 40, true, 1, "Nome da Região"},
                                         CutCase{"wideTitle", 60, 200, true, 1, ""}),
                         [](const testing::TestParamInfo<CutCase> &i) { return std::string(i.param.name); });

TEST(PesquisaLista, PicksRowsIntoTheListFormat)
{
    Regions r;
    QString list = "_002_"; // already picked rows start marked
    PromptScript script;
    // PesquisaLista returns only when its dialog closes, so the clicks are handed over beforehand
    // and run while the dialog is open.
    script.modal("frmPesquisaLista", [](QWidget *w) {
        auto *f = static_cast<TfrmPesquisaLista *>(w);
        EXPECT_EQ(f->windowTitle(), "Regiao");
        EXPECT_TRUE(f->isMarked(1));
        DBGrid *g = f->dbgPesquisa;
        g->setFocus();
        // Space marks the current row, so a click first takes the cursor to the fourth one.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(*g, 3, 1));
        QTest::keyClick(g, Qt::Key_Space);                                           // marks Nordeste
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCenter(*g, 0, 2)); // marks Sul
        QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
    });
    // The part of the title before the bar becomes the window's title; the part after it is the
    // message for a dataset with no rows.
    EXPECT_TRUE(PesquisaLista(&r.dts, "CDREGIAO", "Regiao|Não há região cadastrada.", false, list));
    // "004" was marked before "001", yet the result follows the order of the rows. "002" was
    // marked from the start and stays in.
    EXPECT_EQ(list, "_001_002_004_");
    // Deletions still pending run here, while the objects declared above are alive.
    flushDeferredDeletes();
}

TEST(PesquisaLista, CancelKeepsTheListAndAnEmptyListShowsItsText)
{
    Regions r;
    QString list;
    {
        PromptScript script;
        script.modal("frmPesquisaLista", [](QWidget *w) {
            auto *f = static_cast<TfrmPesquisaLista *>(w);
            // Everything is marked before the cancel, so an empty list afterwards shows that the
            // marks were dropped and not that there were none.
            QTest::mouseClick(f->sbtMarcarTodos, Qt::LeftButton);
            QTest::mouseClick(f->sbtCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(PesquisaLista(&r.dts, "CDREGIAO", "Regiao", false, list));
        EXPECT_EQ(list, "");
    }
    flushDeferredDeletes();
    // With no rows left, the call shows the text after the bar and returns false without opening
    // the dialog.
    r.cds.emptyDataSet();
    PromptScript script;
    script.expectInformation("Não há região cadastrada.");
    EXPECT_FALSE(PesquisaLista(&r.dts, "CDREGIAO", "Regiao|Não há região cadastrada.", false, list));
    // The underscores at both ends give no empty keys.
    EXPECT_EQ(keysOfList("_A_BC_"), QStringList({"A", "BC"}));
}

TEST(PesquisaLista, ScriptPicksKeys)
{
    Regions r;
    QString list = "_001_";
    {
        PromptScript script;
        // The scripted keys replace the marks that came in: "001" was in the list before and is
        // not in the result.
        script.pickKeys({"003", "002"});
        EXPECT_TRUE(PesquisaLista(&r.dts, "CDREGIAO", "Regiao", false, list));
    }
    EXPECT_EQ(list, "_002_003_"); // in the order of the list
    flushDeferredDeletes();
}

TEST(TBtnPesquisa, PicksOneRowForItsEdit)
{
    Regions r;
    QWidget w;
    auto *edt = new QLineEdit(&w);
    auto *btn = new TBtnPesquisa(&w);
    btn->setEdit(edt);
    btn->setDataSource(&r.dts);
    btn->setTitle("Região");
    btn->setKeyField("CDREGIAO");
    QStringList events;
    // The first hook runs before the search opens and the second after a row is chosen, with the
    // dataset already on that row; that is why it can read "Norte".
    btn->beforePesquisa = [&] { events << "before"; };
    btn->afterPesquisa = [&] { events << "after:" + r.cds.fieldByName("NMREGIAO").asString(); };
    showActive(&w);
    PromptScript script;
    script.modal("frmPesquisaLista", [](QWidget *d) {
        auto *f = static_cast<TfrmPesquisaLista *>(d);
        EXPECT_EQ(f->windowTitle(), "Região");
        // A double click on the third row both picks it and closes the dialog, with no confirm
        // button.
        QTest::mouseDClick(f->dbgPesquisa->viewport(), Qt::LeftButton, {}, cellCenter(*f->dbgPesquisa, 2, 0));
    });
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(edt->text(), "003");
    EXPECT_EQ(events, QStringList({"before", "after:Norte"}));
    flushDeferredDeletes();
    // The row counts from 0, so 3 is "004". The new key replaces the old text of the edit instead
    // of joining it.
    script.pickRow(3);
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(edt->text(), "004");
    flushDeferredDeletes();
}

TEST(ValidEx, KnownCodePassesUnknownStops)
{
    ClientDataSet cds;
    const QString pict = "99.99.999-9;1;_";
    KavrelSession s = session();
    // The session and the field use the same picture, and the stored codes carry its dots and
    // dash.
    s.productPicture = pict;
    setSession(s);
    cds.addField("CDARVPROD", FieldType::String, 20).setEditMask(pict);
    cds.addField("NMPRODUTO", FieldType::String, 50);
    cds.createDataSet();
    for (const char *c : {"01.01.001-1", "01.01.002-2"}) {
        cds.append();
        cds.fieldByName("CDARVPROD").setAsString(c);
        cds.fieldByName("NMPRODUTO").setAsString(QString("Produto ") + c);
        cds.post();
    }
    DataSource dts(&cds);
    QString text = "01.01.002-2";
    EXPECT_TRUE(ValidEx(&dts, PictProduto, text));
    EXPECT_EQ(cds.fieldByName("NMPRODUTO").asString(), "Produto 01.01.002-2");
    // The text is completed in place: the eight digits are spread over the picture, 01.01.001-1,
    // and the caller's variable holds that form afterwards.
    QString typed = "01010011"; // without the literals of the picture
    EXPECT_TRUE(ValidEx(&dts, PictProduto, typed));
    EXPECT_EQ(typed, "01.01.001-1");
    // Only the picture's literals and blanks: it counts as no code at all and passes without being
    // looked up as an unknown one.
    QString blank = "  .  .   - ";
    EXPECT_TRUE(ValidEx(&dts, PictProduto, blank));

    PromptScript script;
    script.expectError("Produto não cadastrado.").expectError("Código inexistente.");
    QString unknown = "09.09.009-9";
    bool wentOn = false;
    // With the last argument false, an unknown code shows the message and ends the handler, so the
    // line after the call never runs. With true, as below, the message is shown and the call
    // simply returns false.
    EXPECT_FALSE(runHandler([&] {
        ValidEx(&dts, PictProduto, unknown, ValidExOption::FormatText, QString(), false);
        wentOn = true;
    }));
    EXPECT_FALSE(wentOn);
    EXPECT_FALSE(ValidEx(&dts, PictProduto, unknown, {}, "Código inexistente.", true));
}

namespace {
class TfrmGrade : public TfrmPadraoGrid
{
public:
    QStringList calls;

protected:
    // The base runs first and the call is noted after it. A menu entry that skipped the button's
    // overridable method would leave the list empty.
    void sbtVerificarClick() override
    {
        TfrmPadraoGrid::sbtVerificarClick();
        calls << "verificar";
    }
};
} // namespace

TEST(TfrmPadraoGrid, CommandsFollowTheDatasetAndMenuEntriesRunTheButtons)
{
    Regions r;
    // A QPointer becomes null when the form is deleted, which the last check of this test relies
    // on.
    QPointer<TfrmGrade> frm = createForm<TfrmGrade>();
    frm->setScreenCode("SUP99902");
    frm->dtsPadrao->setDataSet(&r.cds);
    showActive(frm);
    EXPECT_EQ(frm->dbgPadrao->model()->rowCount(), 4);
    EXPECT_TRUE(frm->sbtExcluir->isEnabled());
    EXPECT_FALSE(frm->sbtConfirmar->isEnabled());
    // Entering Edit swaps the commands: confirm and cancel become available and delete does not,
    // on the buttons and in the menu alike.
    QTest::mouseClick(frm->sbtAlterar, Qt::LeftButton);
    EXPECT_EQ(r.cds.state(), DataSetState::Edit);
    EXPECT_TRUE(frm->sbtConfirmar->isEnabled());
    EXPECT_TRUE(frm->mnuCancelar->isEnabled());
    EXPECT_FALSE(frm->mnuExcluir->isEnabled());
    {
        PromptScript script;
        script.expectMessage(DialogType::Confirmation, "Confirma cancelamento das alterações?",
                             ModalResult::Yes);
        frm->mnuCancelar->trigger();
    }
    EXPECT_EQ(r.cds.state(), DataSetState::Browse);
    frm->mnuVerificar->trigger();
    EXPECT_EQ(frm->calls, QStringList({"verificar"}));
    {
        PromptScript script;
        // The answer is No, so the record count must still be 4.
        script.expectMessage(DialogType::Confirmation, "Confirma exclusão?", ModalResult::No);
        QTest::mouseClick(frm->sbtExcluir, Qt::LeftButton);
    }
    EXPECT_EQ(r.cds.recordCount(), 4);
    // One call sets the button and its menu entry together, so the two cannot drift apart.
    TfrmPadraoGrid::enableCommand(frm->sbtImprimir, frm->mnuImprimir, false);
    EXPECT_FALSE(frm->mnuImprimir->isEnabled());
    // Closing leaves the deletion for later; the flush carries it out, and only then is the
    // pointer null.
    frm->mnuFechar->trigger();
    flushDeferredDeletes();
    EXPECT_FALSE(frm);
}

TEST(TfrmDadosGerRel, WithoutAnEngineTheButtonsSaySo)
{
    QPointer<TfrmDadosGerRel> frm = createForm<TfrmDadosGerRel>();
    frm->loadReports("SUP03608");
    EXPECT_EQ(frm->cbbReportNames->count(), 0);
    showActive(frm);
    PromptScript script;
    script.expectError("Gerador de relatórios não disponível.");
    QTest::mouseClick(frm->sbtVisualizar, Qt::LeftButton);
    ReportParams params;
    params.add("L_PEDIDO");
    // Parameter names are compared without regard to case.
    EXPECT_TRUE(ExistParam(params, "l_pedido"));
    EXPECT_FALSE(ExistParam(params, "P_CDFILIAL"));
    frm->free();
}

namespace {
// Object names of the toolbar's controls from left to right (the stretch has none).
QStringList toolbarOrder(ToolbarPanel *panel)
{
    QStringList out;
    for (int i = 0; i < panel->layout()->count(); ++i)
        if (QWidget *w = panel->layout()->itemAt(i)->widget())
            out << w->objectName();
    return out;
}

struct ToolbarCase
{
    const char *name;
    // A function rather than a ready screen: each one is created in its own turn of the loop,
    // after the previous one is gone.
    std::function<ToolbarScreen *()> make;
    QStringList order;
};
} // namespace

// Both toolbar screens: their own commands, then help and close, then the screen code; help
// shows the no-help box and close frees the screen.
TEST(ToolbarScreen, CommandsThenHelpAndCloseThenTheScreenCode)
{
    const ToolbarCase cases[] = {
        {"TfrmPadraoSimples",
         [] { return createForm<TfrmPadraoSimples>(); },
         {"sbtConfirmar", "sbtCancelar", "sbtAjuda", "sbtFechar", "lblCodTela"}},
        {"TfrmDadosGerRel",
         [] { return createForm<TfrmDadosGerRel>(); },
         {"cbbReportNames", "lblCodRel", "sbtVisualizar", "sbtImprimir", "sbtSalvarComo", "sbtEditar",
          "sbtAjuda", "sbtFechar", "lblCodTela"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ToolbarScreen> frm = c.make();
        EXPECT_EQ(toolbarOrder(frm->panBotoes), c.order);
        // One call changes both the stored code and the label at the end of the toolbar.
        frm->setScreenCode("SUP99904");
        EXPECT_EQ(frm->screenCode(), "SUP99904");
        EXPECT_EQ(frm->lblCodTela->text(), "SUP99904");
        EXPECT_EQ(frm->panClient->objectName(), "panClient");
        EXPECT_EQ(frm->panClient->parentWidget(), frm.data());
        showActive(frm);
        {
            PromptScript script;
            script.expectInformation("Não há ajuda disponível para esta tela.");
            QTest::mouseClick(frm->sbtAjuda, Qt::LeftButton);
        }
        QTest::mouseClick(frm->sbtFechar, Qt::LeftButton);
        flushDeferredDeletes();
        EXPECT_FALSE(frm);
    }
}

TEST(ReportDesigner, TheScreensSlotTakesTheDefaultEngine)
{
    struct Engine : ReportEngine
    {
        QStringList reportNames(const QString &code) override
        {
            return {code + " - Pedidos", code + " - Itens"};
        }
        void preview(ReportDesigner &d, const QString &report) override
        {
            shown << d.reportCode + ":" + report;
        }
        void print(ReportDesigner &, const QString &) override {}
        QString saveAs(ReportDesigner &, const QString &) override { return {}; }
        QString edit(ReportDesigner &, const QString &) override { return {}; }
        QStringList shown;
    };
    auto engine = std::make_shared<Engine>();
    // The default is set only while the screen is created. The screen keeps the engine it took, so
    // it still works after the reset, and later tests start without one.
    ReportDesigner::setDefaultEngine(engine);
    QPointer<TfrmDadosGerRel> frm = createForm<TfrmDadosGerRel>();
    ReportDesigner::setDefaultEngine(nullptr);
    EXPECT_EQ(frm->rpddPadrao->objectName(), "rpddPadrao");
    EXPECT_EQ(frm->findChild<ReportDesigner *>("rpddPadrao"), frm->rpddPadrao);
    frm->loadReports("SUP03608");
    ASSERT_EQ(frm->cbbReportNames->count(), 2);
    frm->cbbReportNames->setCurrentIndex(1);
    showActive(frm);
    QTest::mouseClick(frm->sbtVisualizar, Qt::LeftButton);
    // Index 1 is the second name. The text before the colon is the code given to loadReports, so
    // the entry shows that both reached the engine.
    EXPECT_EQ(engine->shown, QStringList{"SUP03608:SUP03608 - Itens"});
    frm->free();
}

TEST(DBText, FollowsTheCurrentRow)
{
    Regions r;
    DBText dbtNome;
    dbtNome.setDataSource(&r.dts);
    dbtNome.setDataField("NMREGIAO");
    EXPECT_EQ(dbtNome.text(), "Sul");
    r.cds.next();
    EXPECT_EQ(dbtNome.text(), "Sudeste");
    // The label follows the field while the record is still being edited; it does not wait for the
    // post.
    r.cds.edit();
    r.cds.fieldByName("NMREGIAO").setAsString("Sudeste e Sul");
    EXPECT_EQ(dbtNome.text(), "Sudeste e Sul");
    r.cds.post();
    // With no current row left, the label must clear instead of keeping the last text.
    r.cds.emptyDataSet();
    EXPECT_EQ(dbtNome.text(), "");
}
