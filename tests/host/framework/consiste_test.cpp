// The host's validation routines: MensErro in a real handler, registration masks, digit limits.
#include "framework/consiste.h"
#include "framework/handlers.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace sup;

namespace {

// A screen with two edits and a button whose handler puts the focus on the second edit, calls
// MensErro, then goes on: it marks that it went on and moves the focus to the first edit.
struct ValidatingScreen
{
    QWidget window;
    QLineEdit *edtA = new QLineEdit(&window);
    QLineEdit *edtB = new QLineEdit(&window);
    QPushButton *btn = new QPushButton(QStringLiteral("Verificar"), &window);
    bool wentOn = false;

    explicit ValidatingScreen(bool stop)
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(edtA);
        l->addWidget(edtB);
        l->addWidget(btn);
        connectHandler(btn, &QPushButton::clicked, &window, [this, stop] {
            edtB->setFocus();
            MensErro(QStringLiteral("Região deve ser informada."), stop);
            wentOn = true;
            edtA->setFocus();
        });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edtA->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edtA->hasFocus(); }));
    }
};

} // namespace

TEST(MensErro, WithStopEndsTheHandlerSilentlyAndKeepsTheFocus)
{
    ValidatingScreen s(true);
    PromptScript script;
    script.expectError("Região deve ser informada.");
    QTest::mouseClick(s.btn, Qt::LeftButton);
    EXPECT_FALSE(s.wentOn);
    EXPECT_TRUE(s.edtB->hasFocus());
    // One box, and nothing else reported.
    EXPECT_EQ(script.shown().size(), 1);
}

TEST(MensErro, WithoutStopTheHandlerGoesOn)
{
    ValidatingScreen s(false);
    PromptScript script;
    script.expectError("Região deve ser informada.");
    QTest::mouseClick(s.btn, Qt::LeftButton);
    EXPECT_TRUE(s.wentOn);
    EXPECT_TRUE(s.edtA->hasFocus());
    EXPECT_EQ(script.shown().size(), 1);
}

TEST(Handlers, OtherErrorsReachTheErrorDisplay)
{
    PromptScript script;
    script.expectError("Servidor fora do ar.");
    EXPECT_FALSE(runHandler([] { throw std::runtime_error("Servidor fora do ar."); }));
    EXPECT_FALSE(runHandler([] { Abort(); }));
    EXPECT_TRUE(runHandler([] {}));
}

TEST(PictPess, RegistrationMasksByLegalType)
{
    struct Case
    {
        const char *type;
        const char *number;
        const char *shown;
    };
    const Case cases[] = {
        {"F", "12345678901", "123.456.789-01"},
        {"f", "12345678901", "123.456.789-01"},
        {"J", "12345678000199", "12.345.678/0001-99"},
        {"Jur", "12345678000199", "12.345.678/0001-99"},
        {"I", "98765432000110", "98.765.432/0001-10"},
        {"O", "AB-77", "AB-77"},
        {"", "AB-77", "AB-77"},
        {"X", "123", "123"},
        {"F", "98765432000110", "98765432000110"}, // a CNPJ under the CPF mask: not cut
        {"F", "123456789", "123.456.789-  "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatMaskText(PictPess(c.type), c.number), QString::fromLatin1(c.shown)) << c.type;
}

TEST(MaxNumber, DigitLimits)
{
    struct Case
    {
        char key;
        const char *text;
        int selStart, selLength, intDigits, decDigits;
        bool accepted;
    };
    const Case cases[] = {
        {'9', "99", 2, 0, 3, 2, true},
        {'9', "999", 3, 0, 3, 2, false}, // a fourth integer digit
        {',', "999", 3, 0, 3, 2, true},
        {'1', "999,9", 5, 0, 3, 2, true},
        {'1', "999,99", 6, 0, 3, 2, false}, // a third decimal digit
        {'1', "999,99", 0, 3, 3, 2, true},  // replacing the selection
        {'1', "1.234", 5, 0, 4, 0, false},  // separators are not counted, digits are
        {',', "12,5", 4, 0, 3, 2, false},   // a second decimal separator
        {',', "12", 2, 0, 3, 0, false},     // no decimals allowed
        {'-', "12", 0, 0, 3, 2, true},
        {'-', "12", 1, 0, 3, 2, false},
        {'a', "12", 2, 0, 3, 2, false},
        {'\b', "999,99", 6, 0, 3, 2, true}, // control keys pass
        {'1', "123456789", 9, 0, 10, 5, true},
        {'1', "1234567890", 10, 0, 10, 5, false},
        {'5', "1234567890,1234", 15, 0, 10, 5, true},
        {'6', "1234567890,12345", 16, 0, 10, 5, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaxNumber(QLatin1Char(c.key), c.text, c.selStart, c.selLength, c.intDigits, c.decDigits),
                  c.accepted)
            << c.key << " into " << c.text;
    EXPECT_DOUBLE_EQ(MaxNumberValue(3, 2), 999.99);
}

TEST(FloatMaskOut, ReadsShownNumbers)
{
    EXPECT_DOUBLE_EQ(FloatMaskOut("1.234,56789"), 1234.56789);
    EXPECT_DOUBLE_EQ(FloatMaskOut("12,50 %"), 12.5);
    EXPECT_DOUBLE_EQ(FloatMaskOut("-3"), -3.0);
    EXPECT_DOUBLE_EQ(FloatMaskOut("  "), 0.0);
    EXPECT_THROW(FloatMaskOut("doze"), ConversionError);
}
