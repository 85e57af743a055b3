// The login dialog as a person uses it: typing in the real edits, pressing "Entrar", reading
// the boxes it shows.
#include "app/logindialog.h"
#include "framework/promptscript.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using sup::PromptScript;
using sup::app::LoginDialog;

namespace {

// A stand-in for the server: accepts COMPRADOR with "s3nh@" and records what it was given.
struct FakeServer
{
    // One entry for each question asked, as in "COMPRADOR|0001", so its size tells how often the
    // dialog asked. The password is left out; only whether it was right is kept.
    QStringList calls;
    // An empty answer means the login is accepted; any other text is the message the dialog has to
    // show.
    QString check(const QString &operador, const QString &senha, const QString &filial)
    {
        calls.append(operador + "|" + filial);
        lastPasswordWasRight = senha == QStringLiteral("s3nh@");
        if (operador == QStringLiteral("COMPRADOR") && lastPasswordWasRight)
            return QString();
        return QStringLiteral("Operador ou senha inválidos.");
    }
    bool lastPasswordWasRight = false;

    // The dialog's callback holds a pointer to this object, so the FakeServer must outlive the
    // dialog. The tests declare the server first, and locals are destroyed in reverse order.
    std::unique_ptr<LoginDialog> dialog()
    {
        return std::make_unique<LoginDialog>(
            [this](const QString &o, const QString &s, const QString &f) { return check(o, s, f); });
    }
};

// The dialog as the active window, as it is for the person in front of it.
void activate(QWidget *w)
{
    // Activation is only asked for here and may come later. Without the wait, setFocus() and
    // focusWidget() could still see no active window.
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// Replaces what the edit holds, as the old text is selected first. An empty text sends no key and
// so leaves the edit as it was; the missing-field cases rely on a new dialog's edits being empty.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(LoginDialog, RightPasswordLogsInAndLeavesNoPasswordBehind)
{
    FakeServer server;
    const auto owned = server.dialog();
    LoginDialog &dialog = *owned;
    PromptScript script;
    // Set up before run(), which does not return until the dialog closes: the steps are carried
    // out while it is open.
    script.modal("frmLogin", [&](QWidget *w) {
        activate(w);
        type(dialog.edtOperador(), "COMPRADOR");
        type(dialog.edtSenha(), "s3nh@");
        type(dialog.edtFilial(), "0001");
        QTest::mouseClick(dialog.btnEntrar(), Qt::LeftButton);
    });
    EXPECT_TRUE(dialog.run());
    EXPECT_EQ(server.calls, QStringList{"COMPRADOR|0001"});
    EXPECT_TRUE(server.lastPasswordWasRight);
    EXPECT_EQ(dialog.operador(), "COMPRADOR");
    EXPECT_EQ(dialog.filial(), "0001");
    EXPECT_TRUE(dialog.edtSenha()->text().isEmpty());
    // An empty edit is not enough: with its undo history left, the password could be brought back.
    EXPECT_FALSE(dialog.edtSenha()->isUndoAvailable());
    EXPECT_EQ(dialog.edtSenha()->echoMode(), QLineEdit::Password);
}

TEST(LoginDialog, WrongPasswordShowsAClearMessageAndStaysOpen)
{
    FakeServer server;
    const auto owned = server.dialog();
    LoginDialog &dialog = *owned;
    PromptScript script;
    bool stillOpen = false;
    QWidget *focusAfter = nullptr;
    script.modal("frmLogin", [&](QWidget *w) {
        activate(w);
        type(dialog.edtOperador(), "COMPRADOR");
        type(dialog.edtSenha(), "errada");
        type(dialog.edtFilial(), "0001");
        QTest::mouseClick(dialog.btnEntrar(), Qt::LeftButton);
        // Read inside the callback, since the dialog is closed by the time run() returns.
        stillOpen = dialog.isVisible();
        focusAfter = QApplication::focusWidget();
        // The password edit is empty again and ready for the next try.
        EXPECT_TRUE(dialog.edtSenha()->text().isEmpty());
        EXPECT_FALSE(dialog.edtSenha()->isUndoAvailable());
    });
    script.expectError("Operador ou senha inválidos.");
    EXPECT_FALSE(dialog.run()); // the script cancels the dialog that stayed open
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focusAfter, dialog.edtSenha());
    EXPECT_FALSE(server.lastPasswordWasRight);
    // The wrong password was asked about once, and the cancel that followed asked nothing more.
    EXPECT_EQ(server.calls.size(), 1);
}

TEST(LoginDialog, SecondTryAfterAWrongPassword)
{
    FakeServer server;
    const auto owned = server.dialog();
    LoginDialog &dialog = *owned;
    PromptScript script;
    script.modal("frmLogin", [&](QWidget *w) {
        activate(w);
        type(dialog.edtOperador(), "COMPRADOR");
        type(dialog.edtSenha(), "errada");
        type(dialog.edtFilial(), "0001");
        // Return is pressed in the branch edit for the first try and in the password edit for the
        // second, so both must submit the dialog.
        QTest::keyClick(dialog.edtFilial(), Qt::Key_Return);
        // Operator and branch are not typed again: the refusal must leave them in place and empty
        // the password alone.
        type(dialog.edtSenha(), "s3nh@");
        QTest::keyClick(dialog.edtSenha(), Qt::Key_Return);
    });
    script.expectError("Operador ou senha inválidos.");
    EXPECT_TRUE(dialog.run());
    EXPECT_EQ(server.calls.size(), 2);
}

namespace {

// The first three texts after the name are typed into the dialog; message is the whole error text,
// and focus the object name of the edit that must have the focus afterwards.
struct MissingCase
{
    const char *name;
    const char *operador;
    const char *senha;
    const char *filial;
    const char *message;
    const char *focus;
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoginDialogMissing : public ::testing::TestWithParam<MissingCase>
{
};

} // namespace

TEST_P(LoginDialogMissing, SaysWhatIsMissingAndAsksNothingOfTheServer)
{
    const MissingCase &c = GetParam();
    FakeServer server;
    const auto owned = server.dialog();
    LoginDialog &dialog = *owned;
    PromptScript script;
    QString focused;
    script.modal("frmLogin", [&](QWidget *w) {
        activate(w);
        type(dialog.edtOperador(), c.operador);
        type(dialog.edtSenha(), c.senha);
        type(dialog.edtFilial(), c.filial);
        QTest::mouseClick(dialog.btnEntrar(), Qt::LeftButton);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    });
    script.expectError(QString::fromUtf8(c.message));
    EXPECT_FALSE(dialog.run());
    EXPECT_TRUE(server.calls.isEmpty());
    EXPECT_EQ(focused, c.focus);
}

// Each case lacks a single field, so the message and the focus can only be about that one.
// BlankOperator types three blanks, which have to count as nothing typed.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginDialogMissing,
    ::testing::Values(MissingCase{"Operator", "", "x", "0001", "Informe o operador.", "edtOperador"},
                      MissingCase{"Password", "COMPRADOR", "", "0001", "Informe a senha.", "edtSenha"},
                      MissingCase{"Branch", "COMPRADOR", "x", "", "Informe a filial de processamento.",
                                  "edtFilial"},
                      MissingCase{"BlankOperator", "   ", "x", "0001", "Informe o operador.", "edtOperador"}),
    [](const auto &info) { return std::string(info.param.name); });

// Password and branch are still empty when the dialog is cancelled, and no error is expected:
// cancelling must skip the checks for missing fields.
TEST(LoginDialog, CancelLogsNobodyIn)
{
    FakeServer server;
    const auto owned = server.dialog();
    LoginDialog &dialog = *owned;
    PromptScript script;
    script.modal("frmLogin", [&](QWidget *w) {
        activate(w);
        type(dialog.edtOperador(), "COMPRADOR");
        QTest::mouseClick(dialog.btnCancelar(), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.run());
    EXPECT_TRUE(server.calls.isEmpty());
}

TEST(Wipe, ZeroesAnOwnedTextInPlaceAndLeavesSharedCopiesAlone)
{
    QString owned = QStringLiteral("segredo");
    // The text of a QStringLiteral lies in static data; detach() gives this string a buffer of its
    // own that can be written to.
    owned.detach();
    // constData() never detaches, so the pointer can be compared before and after.
    const QChar *chars = owned.constData();
    EXPECT_TRUE(sup::app::zeroFill(owned));
    EXPECT_EQ(owned.constData(), chars) << "zeroed in place, not in a copy";
    // zeroFill() keeps the length: the 7 characters of "segredo" become 7 zero characters. It is
    // wipe() that then drops the text and leaves a null string.
    EXPECT_EQ(owned, QString(7, QChar(0)));
    sup::app::wipe(owned);
    EXPECT_TRUE(owned.isNull());

    QString first = QStringLiteral("segredo");
    first.detach();
    QString second = first; // shared: the other owner's characters stay as they are
    // The buffer has two owners, so zeroFill() returns false and writes nothing; zeroing it would
    // destroy the text of second as well.
    EXPECT_FALSE(sup::app::zeroFill(first));
    EXPECT_EQ(second, "segredo");
    // For a shared text, wipe() only lets go of this string's share.
    sup::app::wipe(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(second, "segredo");

    // The byte array versions keep the same rules, with 7 zero bytes in place of the characters.
    QByteArray bytes("segredo");
    bytes.detach();
    EXPECT_TRUE(sup::app::zeroFill(bytes));
    EXPECT_EQ(bytes, QByteArray(7, '\0'));
    sup::app::wipe(bytes);
    EXPECT_TRUE(bytes.isNull());
}
