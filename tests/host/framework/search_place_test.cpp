// Where the search dialogs open and how wide: centred over the screen that asked, every column
// wide enough for its title and its texts and all of them in view.
#include "framework/basescreens.h"
#include "framework/promptscript.h"
#include "framework/search.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace sup;

namespace {

// Suppliers as the supplier search lists them: the type shown as its text.
struct Suppliers
{
    // Declared before dts, which takes its address: members are built in this order and destroyed
    // in reverse, so the source never outlives its dataset.
    ClientDataSet cds;
    DataSource dts{&cds};
    Suppliers()
    {
        // Hidden from the grid, yet it is the field the list search is asked to work on.
        cds.addField("CDFORNECED", FieldType::String, 21).setVisible(false);
        Field &tipo = cds.addField("IDTPIJURFORN", FieldType::FixedString, 1);
        tipo.setDisplayLabel("Tipo");
        // The stored "I" is displayed as "Inscr. Jurídica", so a column sized by the value or by
        // the field length of 1 would be too narrow.
        tipo.onGetText = [](const Field &f) {
            return f.asString() == "I" ? QStringLiteral("Inscr. Jurídica") : QStringLiteral("CPF");
        };
        cds.addField("NRINSJURFORN", FieldType::String, 18).setDisplayLabel("Inscrição");
        cds.addField("NMFANTFORN", FieldType::String, 60).setDisplayLabel("Nome Fantasia");
        cds.createDataSet();
        // One very long name and one shorter than its title, so both the texts and the titles put
        // the widths to the test.
        const char *rows[][4] = {
            {"1", "I", "12.345.678/0001-95",
             "Distribuidora Atacadista de Hortifrutigranjeiros Boa Vista do Norte"},
            {"2", "F", "123.456.789-09", "Ana"},
        };
        for (const auto &r : rows) {
            cds.append();
            cds.fieldByName("CDFORNECED").setAsString(r[0]);
            cds.fieldByName("IDTPIJURFORN").setAsString(r[1]);
            cds.fieldByName("NRINSJURFORN").setAsString(r[2]);
            cds.fieldByName("NMFANTFORN").setAsString(r[3]);
            cds.post();
        }
        // Appending leaves the cursor on the last row; the searches start from the first.
        cds.first();
    }
};

// A screen of the client: an MDI child away from the middle of the desktop, with an edit and
// the search button of the edit.
struct AskingScreen
{
    QMdiArea area;
    // From showMdiChild on, the area owns the screen through its sub window, so this raw pointer
    // needs no delete.
    TfrmRotiGeral *screen = createForm<TfrmRotiGeral>();
    QLineEdit *edit = new QLineEdit(screen->panClient);
    TBtnPesquisa *button = new TBtnPesquisa(screen->panClient);
    AskingScreen()
    {
        screen->panClient->layout()->addWidget(edit);
        screen->panClient->layout()->addWidget(button);
        area.setGeometry(0, 0, 780, 580);
        area.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        screen->showMdiChild(&area);
        // Centres the sub window near (380, 260) in an area whose own centre is near (390, 290). A
        // dialog centred over the area instead would miss by more than the 4 pixels allowed.
        screen->mdiSubWindow()->setGeometry(200, 110, 360, 300);
        QApplication::setActiveWindow(&area);
        edit->setFocus();
    }
    // Measures the screen itself, without the sub window's frame and title bar, in global
    // coordinates like the dialog's geometry.
    QPoint globalCentre() const { return QRect(screen->mapToGlobal(QPoint(0, 0)), screen->size()).center(); }
};

// What a person sees of the list: checked inside the open dialog.
void checkPlacedAndWide(QWidget *w, QPoint askingCentre)
{
    auto *f = qobject_cast<TfrmPesquisaLista *>(w);
    ASSERT_NE(f, nullptr);
    const QPoint centre = f->geometry().center();
    // The tolerance adds both directions: 2 pixels across and 2 down pass, 3 and 2 fail.
    EXPECT_LE((centre - askingCentre).manhattanLength(), 4)
        << "dialog at " << centre.x() << "," << centre.y() << ", screen at " << askingCentre.x() << ","
        << askingCentre.y();
    DBGrid *g = f->dbgPesquisa;
    const QFontMetrics fm = g->fontMetrics();
    for (int c = 0; c < g->model()->columnCount(); ++c) {
        const QString title = g->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)) << title.toStdString();
        for (int r = 0; r < g->model()->rowCount(); ++r) {
            const QString text = g->model()->index(r, c).data().toString();
            // Strictly more than the text plus 4 pixels: a text 100 wide needs a column of at
            // least 105.
            EXPECT_GT(g->columnWidth(c), fm.horizontalAdvance(text) + 4) << text.toStdString();
        }
    }
    // The header's length is the sum of its column widths, so fitting the viewport means nothing
    // has to be scrolled sideways.
    EXPECT_LE(g->horizontalHeader()->length(), g->viewport()->width()) << "a column out of view";
    // Ends the modal run, so the search that opened the dialog returns.
    QTest::mouseClick(f->sbtCancel, Qt::LeftButton);
}

} // namespace

TEST(SearchPlacement, ListSearchOpensOverTheAskingScreenWithEveryColumnReadable)
{
    Suppliers s;
    AskingScreen asking;
    // Taken before the dialog opens and captured by value in the script's callback.
    const QPoint centre = asking.globalCentre();
    PromptScript script;
    script.modal("frmPesquisaLista", [centre](QWidget *w) { checkPlacedAndWide(w, centre); });
    QString list;
    EXPECT_FALSE(PesquisaLista(&s.dts, "CDFORNECED", "Fornecedor", false, list));
    // Without this the test could pass with no dialog opened, as the placement checks live in the
    // callback.
    EXPECT_TRUE(script.done());
    flushDeferredDeletes();
}

TEST(SearchPlacement, SearchButtonOpensOverItsScreenWithEveryColumnReadable)
{
    Suppliers s;
    AskingScreen asking;
    asking.button->setDataSource(&s.dts);
    asking.button->setTitle("Fornecedor");
    const QPoint centre = asking.globalCentre();
    PromptScript script;
    script.modal("frmPesquisaLista", [centre](QWidget *w) { checkPlacedAndWide(w, centre); });
    // Returns only once the callback has cancelled the list that the click opened.
    QTest::mouseClick(asking.button, Qt::LeftButton);
    EXPECT_TRUE(script.done());
    flushDeferredDeletes();
}

TEST(SearchPlacement, RecordSearchOpensOverTheAskingScreen)
{
    Suppliers s;
    AskingScreen asking;
    const QPoint centre = asking.globalCentre();
    PromptScript script;
    // Only the position is checked here, with the same 4 pixel tolerance.
    script.modal("frmProcura", [centre](QWidget *w) {
        const QPoint at = w->geometry().center();
        EXPECT_LE((at - centre).manhattanLength(), 4)
            << "dialog at " << at.x() << "," << at.y() << ", screen at " << centre.x() << "," << centre.y();
        auto *f = qobject_cast<TfrmProcura *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->sbtCancel, Qt::LeftButton);
    });
    // Works on the dataset directly, not through a data source; a cancelled search returns false.
    EXPECT_FALSE(Procura(&s.cds));
    EXPECT_TRUE(script.done());
    flushDeferredDeletes();
}
