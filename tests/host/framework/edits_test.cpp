// Edits as a person uses them: real focus, real keys.
#include "framework/dateeditplus.h"
#include "framework/focuswatch.h"
#include "framework/form.h"
#include "framework/kavrel.h"
#include "framework/maskedit.h"
#include "framework/numberedit.h"
#include "framework/promptscript.h"
#include "framework/spinedit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace sup;

namespace {

// A window with the edit under test and a plain edit to move the focus to.
template <class Edit> struct EditWindow
{
    // The window owns both edits as their parent, so they go with it and are never deleted by
    // hand. It has to be declared first, because the two initialisers below pass its address.
    QWidget window;
    Edit *edit = new Edit(&window);
    QLineEdit *other = new QLineEdit(&window);

    EditWindow()
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(edit);
        l->addWidget(other);
        window.show();
        // Qt gives keyboard focus only within the active window, so hasFocus() in the methods
        // below depends on this wait having succeeded.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Tabs into the edit from the other one, as a person would.
    void focusEdit()
    {
        // Going through the other edit first makes the next line a real focus change. If the edit
        // under test already had the focus, setFocus() on it would send no focus-in event.
        other->setFocus(Qt::TabFocusReason);
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    }
    void leave()
    {
        other->setFocus(Qt::TabFocusReason);
        // Lets anything queued by the focus change run before the caller looks at the edit.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(MaskEdit, TimeMaskStartsBlankAndKeepsItsLiterals)
{
    EditWindow<MaskEdit> w;
    // The part after the first semicolon decides whether text() carries the literals: 1 keeps the
    // colon, 0 drops it, as the next test shows. The last part is the character that marks an
    // unfilled place.
    w.edit->setEditMask("99:99;1; ");
    EXPECT_EQ(w.edit->text(), "  :  ");
    // Blank means that no place is filled; the colon that text() returns does not count as
    // content.
    EXPECT_TRUE(w.edit->isEmptyText());
    w.focusEdit();
    // Puts the cursor on the first place without selecting anything, so the first digit typed
    // lands there wherever focusing left the cursor.
    w.edit->home(false);
    QTest::keyClicks(w.edit, "1230");
    EXPECT_EQ(w.edit->text(), "12:30");
    EXPECT_FALSE(w.edit->isEmptyText());
}

TEST(MaskEdit, MaskWithoutLiteralsGivesTheTypedCharacters)
{
    EditWindow<MaskEdit> w;
    w.edit->setEditMask("99:99;0;_");
    // editText() is what the user sees, blanks and literals included, whatever the middle part of
    // the mask says. text() below returns 0815 for the same content.
    EXPECT_EQ(w.edit->editText(), "__:__");
    w.focusEdit();
    w.edit->home(false);
    QTest::keyClicks(w.edit, "0815");
    EXPECT_EQ(w.edit->text(), "0815");
    EXPECT_EQ(w.edit->editText(), "08:15");
}

TEST(MaskEdit, SettingTextThroughTheMask)
{
    struct Case
    {
        const char *mask, *set, *text;
    };
    // A value may come with or without its literals: both 07:45 and 0745 fill the four places.
    // Setting an empty string leaves the slashes with spaces in text(), although the mask draws
    // its blanks as underscores. With no mask the text passes through unchanged.
    const Case cases[] = {
        {"99:99;1; ", "07:45", "07:45"},       {"99:99;1; ", "0745", "07:45"}, {"99:99;0; ", "07:45", "0745"},
        {"!99/99/9999;1;_", "", "  /  /    "}, {"", "livre", "livre"},
    };
    for (const Case &c : cases) {
        MaskEdit e;
        e.setEditMask(c.mask);
        e.setText(c.set);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.text)) << c.mask << " <- " << c.set;
    }
}

TEST(MaskEdit, ProductPictureIsASetting)
{
    // The session is shared state that outlives this test, so it is put back on the last line. The
    // checks in between are EXPECT and not ASSERT, since an ASSERT that failed would return before
    // the restore.
    const KavrelSession saved = session();
    EXPECT_EQ(DBPict(PictProduto), KavrelSession::defaultProductPicture());
    EXPECT_EQ(DBPict(1), QString());
    {
        EditWindow<MaskEdit> w;
        w.edit->setEditMask(DBPict(PictProduto));
        EXPECT_EQ(w.edit->editText(), "__.___.____");
        w.focusEdit();
        w.edit->home(false);
        // Nine digits fill the 2 + 3 + 4 places exactly, and the cursor steps over the dots by
        // itself.
        QTest::keyClicks(w.edit, "123456789");
        EXPECT_EQ(w.edit->text(), "12.345.6789");
        // Letters have no place in the picture.
        w.edit->setText(QString());
        w.edit->home(false);
        // The refused letters do not use up a place, so the 1 still lands in the first one.
        QTest::keyClicks(w.edit, "ab1");
        EXPECT_EQ(w.edit->text(), "1 .   .    ");
    }
    KavrelSession other = saved;
    other.productPicture = "999-999;1;_";
    setSession(other);
    {
        // A new edit is used because the picture is read when DBPict() is called, here after
        // setSession().
        EditWindow<MaskEdit> w;
        w.edit->setEditMask(DBPict(PictProduto));
        w.focusEdit();
        w.edit->home(false);
        QTest::keyClicks(w.edit, "123456");
        EXPECT_EQ(w.edit->text(), "123-456");
    }
    // An empty picture in the session means the default one, not an edit without a mask.
    other.productPicture.clear();
    setSession(other);
    EXPECT_EQ(DBPict(PictProduto), KavrelSession::defaultProductPicture());
    setSession(saved);
}

TEST(NumberEdit, DigitLimitsWhileTyping)
{
    struct Case
    {
        int intDigits, decDigits, decimals;
        const char *typed;
        double number;
        const char *shownAfterLeaving;
    };
    // Digits over the limit are refused as they are typed, not rounded: with 3 and 2 digits,
    // 12,345 stays 12,34. The integer part works the same way, so twelve digits against a limit of
    // ten keep the first ten. The comma is the decimal separator, and the thousands dots are
    // checked only after leaving.
    const Case cases[] = {
        {10, 5, 5, "123456789012", 1234567890.0, "1.234.567.890,00000"},
        {10, 5, 5, "98765,1234567", 98765.12345, "98.765,12345"},
        {3, 2, 2, "12345", 123.0, "123,00"},
        {3, 2, 2, "12,345", 12.34, "12,34"},
        {3, 2, 3, "1,2345", 1.23, "1,230"}, // shows 3 decimals, only 2 typed
    };
    for (const Case &c : cases) {
        EditWindow<TNumberEdit> w;
        w.edit->setDecimals(c.decimals);
        w.edit->setMaxDigits(c.intDigits, c.decDigits);
        w.focusEdit();
        QTest::keyClicks(w.edit, c.typed);
        EXPECT_DOUBLE_EQ(w.edit->GetNumber(), c.number) << c.typed;
        w.leave();
        // The qualified call reads the line's own characters, so grouping and padding are compared
        // as displayed.
        EXPECT_EQ(w.edit->QLineEdit::text(), QString::fromLatin1(c.shownAfterLeaving)) << c.typed;
    }
}

TEST(NumberEdit, MinusRefusedWhereAsked)
{
    EditWindow<TNumberEdit> w;
    w.edit->setAllowNegative(false);
    w.focusEdit();
    QTest::keyClicks(w.edit, "-12,5");
    // Only the minus key is dropped; the keys after it still count and give 12,5.
    EXPECT_DOUBLE_EQ(w.edit->GetNumber(), 12.5);
    // A negative number set from code becomes 0, not its absolute value 4.
    w.edit->SetNumber(-4);
    EXPECT_DOUBLE_EQ(w.edit->GetNumber(), 0.0);

    w.edit->setAllowNegative(true);
    // With the old content selected, the minus replaces it and so stands at the start of the
    // number.
    w.edit->selectAll();
    QTest::keyClicks(w.edit, "-7");
    EXPECT_DOUBLE_EQ(w.edit->GetNumber(), -7.0);
}

TEST(NumberEdit, KeyPressHookCanRefuseAKey)
{
    EditWindow<TNumberEdit> w;
    // The hook gets the key by reference and refuses it by setting it to a null character. Both
    // fives of 1525 go this way, which leaves 12.
    w.edit->onKeyPress = [](QChar &key) {
        if (key == QLatin1Char('5'))
            key = QChar();
    };
    w.focusEdit();
    QTest::keyClicks(w.edit, "1525");
    EXPECT_DOUBLE_EQ(w.edit->GetNumber(), 12.0);
}

TEST(DateEditPlus, TypedDateIsValidBlueAndHasItsWeekday)
{
    EditWindow<TDateEditPlus> w;
    int changes = 0;
    QObject::connect(w.edit, &TDateEditPlus::dateChanged, [&] { ++changes; });
    EXPECT_EQ(w.edit->text(), "");
    EXPECT_FALSE(w.edit->IsDateValid());
    w.focusEdit();
    w.edit->home(false);
    QTest::keyClicks(w.edit, "25122026");
    EXPECT_TRUE(w.edit->IsDateValid());
    EXPECT_EQ(w.edit->GetDate(), DateTime::fromDate(2026, 12, 25));
    EXPECT_EQ(w.edit->weekDayName(), "Sexta");
    EXPECT_EQ(w.edit->palette().color(QPalette::Text), QColor(Qt::blue));
    // Eight keys give one signal: the incomplete dates on the way to the full one are not reported
    // as changes.
    EXPECT_EQ(changes, 1);

    w.edit->SetDate(DateTime::fromDate(2026, 12, 27).addDays(0.75)); // the time part is dropped
    EXPECT_EQ(w.edit->text(), "27/12/2026");
    EXPECT_EQ(w.edit->GetDate().days(), DateTime::fromDate(2026, 12, 27).days());
    EXPECT_EQ(w.edit->weekDayName(), "Domingo");
    EXPECT_EQ(changes, 2);
    // A default DateTime stands for no date: it empties the text and takes the blue away.
    w.edit->SetDate(DateTime());
    EXPECT_EQ(w.edit->text(), "");
    EXPECT_NE(w.edit->palette().color(QPalette::Text), QColor(Qt::blue));
}

namespace {

// A screen with a date edit and a plain edit after it, shown on its own or as an MDI child.
struct DateScreen
{
    QMainWindow main;
    QMdiArea *area = new QMdiArea(&main);
    // A closed form is freed by the event loop, and the QPointer then turns null. The date and
    // other pointers belong to the form and do not, so they must not be used after a close.
    QPointer<Form> form = new Form;
    TDateEditPlus *date = new TDateEditPlus(form);
    QLineEdit *other = new QLineEdit(form);
    int exits = 0;

    explicit DateScreen(bool mdi = false)
    {
        auto *l = new QVBoxLayout(form);
        l->addWidget(date);
        l->addWidget(other);
        QObject::connect(date, &TDateEditPlus::exited, [this] { ++exits; });
        // An MDI child is not a window of its own to the system, so in that case the main window
        // is the one to activate and wait for.
        QWidget *window = form;
        if (mdi) {
            main.menuBar()->addMenu(QStringLiteral("&Operações"))->addAction(QStringLiteral("Sair"));
            main.setCentralWidget(area);
            main.resize(600, 400);
            main.show();
            form->showMdiChild(area);
            window = &main;
        } else {
            form->showNonModal();
        }
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Runs before the members go, so an MDI form is deleted while its area still exists. After a
    // close the pointer is null and the delete does nothing.
    ~DateScreen() { delete form.data(); }
    // Clicks into the date edit and types a 31st of February.
    void typeInvalidDate()
    {
        QTest::mouseClick(date, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return date->hasFocus(); }));
        // The click leaves the cursor wherever it hit, so it is moved to the first place before
        // typing.
        date->home(false);
        QTest::keyClicks(date, "31022026");
        EXPECT_FALSE(date->IsDateValid());
    }
};

// The ways a person moves from the date edit to the other control of the screen.
struct Leave
{
    const char *how;
    std::function<void(DateScreen &)> leave;
};
// The form has only two controls, so Shift+Tab wraps round from the date edit to the same
// neighbour that Tab reaches.
const Leave kLeaves[] = {
    {"Tab", [](DateScreen &s) { QTest::keyClick(s.date, Qt::Key_Tab); }},
    {"Shift+Tab", [](DateScreen &s) { QTest::keyClick(s.date, Qt::Key_Backtab); }},
    {"click", [](DateScreen &s) { QTest::mouseClick(s.other, Qt::LeftButton); }},
};

} // namespace

TEST(DateEditPlus, LeavingAnInvalidDateForAnotherControlKeepsTheFocusAndStops)
{
    for (const Leave &l : kLeaves) {
        SCOPED_TRACE(l.how);
        DateScreen s;
        s.typeInvalidDate();
        {
            // The expected box has to be announced before leaving, since leaving is what brings it
            // up. The block ends the script before the second, valid departure.
            PromptScript script;
            script.expectError("Data inválida.");
            l.leave(s);
        }
        EXPECT_TRUE(s.date->hasFocus());
        EXPECT_EQ(s.exits, 0);

        // The same way out works once the date exists, and the count of 1 shows that the refused
        // attempt sent no exit signal, not even late.
        s.date->SetDate(DateTime::fromDate(2026, 2, 28));
        l.leave(s);
        EXPECT_EQ(s.exits, 1);
        EXPECT_TRUE(s.other->hasFocus());
    }
}

// Closing the screen, hiding it, going to another window or to the menu bar is no move to another
// control: an invalid date neither shows its box nor holds the screen, and the screen's exit
// handler waits.
TEST(DateEditPlus, ClosingOrLeavingTheWindowChecksNothing)
{
    struct Case
    {
        const char *how;
        bool mdi;
        std::function<void(DateScreen &)> act;
        bool closes;     // else the screen stays
        bool keepsFocus; // the date edit has the focus again when the window does
    };
    // Declared outside the cases because one of them captures it by reference, and shared by all
    // of them. It is hidden again before the screen is brought back.
    QWidget elsewhere;
    const Case cases[] = {
        {"close()", false, [](DateScreen &s) { EXPECT_TRUE(s.form->close()); }, true, false},
        {"closeScreen() of an MDI child", true, [](DateScreen &s) { EXPECT_TRUE(s.form->closeScreen()); },
         true, false},
        {"hide()", false, [](DateScreen &s) { s.form->hide(); }, false, false},
        {"another window activated", false,
         [&](DateScreen &) {
             elsewhere.show();
             elsewhere.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
         },
         false, true},
        {"the menu bar (Alt), left with Esc", true,
         [](DateScreen &s) {
             QTest::keyClick(s.date, Qt::Key_Alt);
             EXPECT_TRUE(s.main.menuBar()->hasFocus());
             QTest::keyClick(s.main.menuBar(), Qt::Key_Escape);
         },
         false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        DateScreen s(c.mdi);
        s.typeInvalidDate();
        // The count runs on across cases and tests, so only the difference from this point
        // matters.
        const qint64 shown = Prompts::shownCount();
        {
            PromptScript script; // no box expected
            c.act(s);
            // A check put off to the event loop would run here, while the script is still in place
            // and before the count is compared.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(Prompts::shownCount(), shown);
        EXPECT_EQ(s.exits, 0);
        if (c.closes) {
            // Freed once the events pass, as a closed screen is.
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.form.isNull(); }));
            // The form is gone, and the date edit with it, so nothing below may touch them.
            continue;
        }
        // Back on the screen, the date edit's check still holds.
        elsewhere.hide();
        s.form->show();
        QApplication::setActiveWindow(s.form);
        // A failed ASSERT ends the whole test, remaining cases included; the screen is still freed
        // by its destructor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(s.form));
        if (c.keepsFocus) {
            EXPECT_TRUE(s.date->hasFocus());
        } else {
            QTest::mouseClick(s.date, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.date->hasFocus(); }));
        }
        // The invalid text is still in the edit, so an ordinary Tab must now bring the box. This
        // shows that the check was only passed over by the action, not switched off.
        PromptScript script;
        script.expectError("Data inválida.");
        QTest::keyClick(s.date, Qt::Key_Tab);
        EXPECT_TRUE(s.date->hasFocus());
    }
}

TEST(SpinEdit, TypedValueStaysForTheHandlerAndCanBeBlank)
{
    EditWindow<SpinEdit> w;
    w.edit->setMinValue(1);
    w.edit->setMaxValue(53);
    w.edit->setValue(1);
    int changes = 0;
    QObject::connect(w.edit, &SpinEdit::changed, [&] { ++changes; });
    w.focusEdit();
    w.edit->selectAll();
    QTest::keyClicks(w.edit, "60");
    // The text keeps the 60 as typed while value() is already held to the maximum of 53, so the
    // two may differ until the value is set.
    EXPECT_EQ(w.edit->text(), "60");
    EXPECT_EQ(w.edit->value(), 53);
    EXPECT_GE(changes, 2);
    // value() returns 53 already, yet this call must still rewrite the text. Skipping it as no
    // change would leave 60 on show.
    w.edit->setValue(53);
    EXPECT_EQ(w.edit->text(), "53");
    w.edit->clear();
    EXPECT_TRUE(w.edit->isBlank());
    EXPECT_EQ(w.edit->text(), "");
    // Up from a blank edit counts from the minimum: 1 + 1 gives 2, and the earlier 53 plays no
    // part.
    QTest::keyClick(w.edit, Qt::Key_Up);
    EXPECT_EQ(w.edit->value(), 2);
}

TEST(FocusWatch, EnterAndExitOfAPanelWithinItsWindow)
{
    QWidget window;
    auto *outside = new QLineEdit(&window);
    auto *panFilial = new QWidget(&window);
    auto *a = new QLineEdit(panFilial);
    auto *b = new QLineEdit(panFilial);
    auto *pl = new QVBoxLayout(panFilial);
    pl->addWidget(a);
    pl->addWidget(b);
    auto *l = new QVBoxLayout(&window);
    l->addWidget(outside);
    l->addWidget(panFilial);
    QStringList events;
    watchFocus(
        panFilial, [&] { events << "enter"; }, [&] { events << "exit"; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    outside->setFocus(Qt::TabFocusReason);
    // Activating the window may already have moved the focus about, so recording starts with the
    // focus known to be outside the panel.
    events.clear();

    a->setFocus(Qt::TabFocusReason);
    b->setFocus(Qt::TabFocusReason); // within the panel: nothing
    EXPECT_EQ(events, QStringList({"enter"}));
    // The first Backtab goes from b to a, inside the panel, and must record nothing; only the
    // second one leaves it. Hence one exit for two moves.
    QTest::keyClick(b, Qt::Key_Backtab);
    QTest::keyClick(a, Qt::Key_Backtab); // out of the panel, to the outside edit
    EXPECT_TRUE(outside->hasFocus());
    EXPECT_EQ(events, QStringList({"enter", "exit"}));

    // Another window taking the focus and giving it back is neither.
    a->setFocus(Qt::TabFocusReason);
    // Drops the enter that the line above has just caused, so the list stays empty only if the
    // window switch adds nothing.
    events.clear();
    QLineEdit box;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(a->hasFocus());
    EXPECT_TRUE(events.isEmpty());
}
