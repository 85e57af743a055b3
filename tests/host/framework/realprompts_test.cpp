// The prompt service without a script: real message boxes and real modal runs, answered by a
// person's clicks on the offscreen platform.
#include "framework/basescreens.h"
#include "framework/prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sup;

namespace {
// Clicks the button with the text in the message box that opens next.
void clickInNextBox(const QString &buttonText, QStringList *seen)
{
    // Must be called before the box opens: the prompt blocks its caller, and the timer then fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [buttonText, seen] {
        QMessageBox *box = nullptr;
        // qWaitFor keeps events running until a message box is the active modal widget, and the
        // lambda leaves it in box.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box != nullptr;
        }));
        if (!box)
            return;
        *seen << box->windowTitle() << box->text();
        // Title and text take places 0 and 1, so the labels start at 2.
        for (QAbstractButton *b : box->buttons())
            *seen << b->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == buttonText) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << buttonText.toStdString();
        // Without this the box would stay open and the blocked prompt would never return.
        box->reject();
    });
}
} // namespace

TEST(RealPrompts, MessageBoxButtonsInPortugueseAndTheirResults)
{
    // A handler left installed would answer in place of the real box.
    ASSERT_EQ(Prompts::handler(), nullptr);
    struct Case
    {
        DialogButtons buttons;
        const char *click;
        int result;
    };
    // The & marks the shortcut letter and is part of the button's text, so it has to be given.
    const Case cases[] = {
        {DialogButton::Yes | DialogButton::No, "&Sim", ModalResult::Yes},
        {DialogButton::Yes | DialogButton::No, "&Não", ModalResult::No},
        {DialogButton::Ok, "OK", ModalResult::Ok},
        {DialogButton::Ok | DialogButton::Cancel, "Cancelar", ModalResult::Cancel},
    };
    for (const Case &c : cases) {
        QStringList seen;
        clickInNextBox(QString::fromUtf8(c.click), &seen);
        EXPECT_EQ(Prompts::message(DialogType::Confirmation, "Deseja gerar as cotações?", c.buttons),
                  c.result)
            << c.click;
        ASSERT_GE(seen.size(), 2);
        EXPECT_EQ(seen.at(0), "Confirmação");
        EXPECT_EQ(seen.at(1), "Deseja gerar as cotações?");
        EXPECT_TRUE(seen.contains(QString::fromUtf8(c.click)));
    }
    // The last case clicked "Cancelar".
    EXPECT_EQ(Prompts::history().last().result, ModalResult::Cancel);
}

TEST(RealPrompts, ModalScreenRunsUntilConfirmed)
{
    QPointer<TfrmRotiGeral> frm = createForm<TfrmRotiGeral>();
    frm->setWindowTitle("Dados");
    // The lambda holds its own QPointer, which turns null if the form is deleted while it waits.
    QTimer::singleShot(0, [frm] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return frm && frm->isVisible(); }));
        if (frm)
            QTest::mouseClick(frm->sbtConfirma, Qt::LeftButton);
    });
    EXPECT_EQ(frm->showModal(), ModalResult::Ok);
    EXPECT_EQ(Prompts::history().last().kind, Prompt::Kind::Modal);
    EXPECT_EQ(Prompts::history().last().title, "Dados");
    // The form deletes itself through a deferred delete. No event loop runs here to carry that
    // out, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm);
}
