// The expiry dialog of the return to "Não Recebido" as a user fills it: the date and time typed,
// the confirm button clicked, the error boxes and the focus they leave, and what the action
// reads once the dialog has closed.
#include "core/datetime.h"
#include "core/format.h"
#include "framework/dateeditplus.h"
#include "framework/maskedit.h"
#include "framework/promptscript.h"
#include "operations/Cli_sup03605.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>

namespace {

struct Caso
{
    const char *nome;
    int dias;         // the date typed, days from today; -1000: none
    const char *hora; // typed into medHora after clearing it
    bool smtp;
    const char *erro;      // the error box of the first confirm; null: confirmed
    const char *foco;      // object that has the focus after the error
    const char *horaFinal; // medHora's text once confirmed
};

void digita(QWidget *w, const QString &texto)
{
    w->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClicks(w, texto);
}

TEST(DialogoExpiracao, HoraDataEMensagens)
{
    const QString antes =
        sup::FormatDateTime(QStringLiteral("hh:nn"), sup::DateTime::now().addDays(-2.0 / 24));
    const bool madrugada = QTime::currentTime().hour() < 2;
    const Caso casos[] = {
        {"9 e 05", 1, "9 05", false, nullptr, nullptr, "09:05"},
        {"hora em branco", 1, "", true, nullptr, nullptr, " 0:00"},
        {"25:70", 1, "2570", false, "'25:70' não é uma hora válida.", "medHora", nullptr},
        {"sem data", -1000, "1000", false, "Data/hora de expiração do pedido de coleta deve ser informada.",
         "depExpiracao", nullptr},
        {"hoje antes de agora", madrugada ? -1 : 0, nullptr, false,
         "Data/hora de expiração do pedido de coleta deve ser maior que a data/hora atual.", "medHora",
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString hora = c.hora ? QString::fromUtf8(c.hora) : QString(antes).remove(QLatin1Char(':'));
        sup::PromptScript script;
        QString focado;
        QString horaFinal;
        script.modal(QStringLiteral("frmDtExpiracao"), [&](QWidget *w) {
            auto *f = qobject_cast<TfrmDtExpiracao *>(w);
            ASSERT_NE(f, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Informe Nova Data de Expiração"));
            EXPECT_EQ(f->medHora->text(), QStringLiteral("  :  "));
            EXPECT_FALSE(f->chbSMTP->isChecked());
            if (c.dias != -1000)
                digita(f->depExpiracao,
                       sup::FormatDateTime(QStringLiteral("ddmmyyyy"),
                                           sup::DateTime::fromQDate(QDate::currentDate().addDays(c.dias))));
            digita(f->medHora, hora);
            if (c.smtp)
                QTest::mouseClick(f->chbSMTP, Qt::LeftButton);
            QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
            if (c.erro) {
                // The dialog stays open with the focus on the control to correct; then cancelled.
                ASSERT_TRUE(f->isVisible());
                focado = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                QTest::mouseClick(f->sbtCancel, Qt::LeftButton);
            } else {
                horaFinal = f->medHora->text();
            }
        });
        if (c.erro)
            script.expectError(QString::fromUtf8(c.erro));
        const Cli_sup03605::DadosExpiracao &d = Cli_sup03605::CriaDtExpiracao();
        if (c.erro) {
            EXPECT_FALSE(d.confirmado);
            EXPECT_EQ(focado, QString::fromLatin1(c.foco));
        } else {
            EXPECT_TRUE(d.confirmado);
            EXPECT_EQ(horaFinal, QString::fromUtf8(c.horaFinal));
            EXPECT_EQ(d.hora, QString::fromUtf8(c.horaFinal));
            EXPECT_EQ(d.smtp, c.smtp);
            EXPECT_EQ(d.data,
                      sup::FormatDateTime(QStringLiteral("dd/mm/yyyy"),
                                          sup::DateTime::fromQDate(QDate::currentDate().addDays(c.dias))));
        }
        EXPECT_EQ(Cli_sup03605::frmDtExpiracao, nullptr);
    }
}

} // namespace
