#pragma once
// Test support: a script of the prompts a test expects, in order. While a PromptScript lives it
// answers every message box and runs every modal screen of the prompt service:
//
//   PromptScript script;
//   script.expectError("Fornecedor deve ser informado.")          // exact text, answered OK
//         .answer(ModalResult::Yes, "Deseja gerar")               // text containing, answered Yes
//         .modal("TfrmPesquisaLista", [](QWidget *w) { ... });    // fill the real dialog
//
// A modal step shows the real screen and calls the fill function inside its modal loop, so the
// test types and clicks in it as a person would; a screen still open afterwards is cancelled.
// A prompt that the script does not expect (none left, another kind, another text) fails the
// test and is answered Cancel; steps left over when the script ends fail it too.
// Header-only; include it from tests alone (it uses GoogleTest).
#include "framework/prompts.h"
#include "framework/search.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace sup {

class PromptScript : public PromptHandler
{
public:
    struct Step
    {
        Prompt::Kind kind = Prompt::Kind::Message;
        std::optional<DialogType> type;
        QString text;       // message boxes: the text expected
        bool exact = false; // exact text, or containing it (an empty text matches any)
        int answer = ModalResult::Ok;
        QString screen; // modal screens: the object or class name expected (empty: any)
        std::function<void(QWidget *)> fill;
    };

    PromptScript()
    {
        m_previous = Prompts::setHandler(this);
        m_firstSeq = Prompts::shownCount();
    }
    ~PromptScript() override
    {
        Prompts::setHandler(m_previous);
        for (qsizetype i = m_next; i < m_steps.size(); ++i)
            ADD_FAILURE() << "Prompt expected but never shown: " << describe(m_steps.at(i)).toStdString();
    }
    PromptScript(const PromptScript &) = delete;
    PromptScript &operator=(const PromptScript &) = delete;

    PromptScript &answer(int result, const QString &textContains = QString())
    {
        Step s;
        s.text = textContains;
        s.answer = result;
        return add(s);
    }
    PromptScript &expectMessage(DialogType type, const QString &text, int result = ModalResult::Ok)
    {
        Step s;
        s.type = type;
        s.text = text;
        s.exact = true;
        s.answer = result;
        return add(s);
    }
    PromptScript &expectError(const QString &text) { return expectMessage(DialogType::Error, text); }
    PromptScript &expectInformation(const QString &text)
    {
        return expectMessage(DialogType::Information, text);
    }
    PromptScript &yes(const QString &textContains = QString())
    {
        return answer(ModalResult::Yes, textContains);
    }
    PromptScript &no(const QString &textContains = QString())
    {
        return answer(ModalResult::No, textContains);
    }
    PromptScript &ok(const QString &textContains = QString())
    {
        return answer(ModalResult::Ok, textContains);
    }
    PromptScript &modal(const QString &screen, std::function<void(QWidget *)> fill)
    {
        Step s;
        s.kind = Prompt::Kind::Modal;
        s.screen = screen;
        s.fill = std::move(fill);
        s.answer = ModalResult::Cancel;
        return add(s);
    }

    // The list search (PesquisaLista): marks the rows of the keys by clicking their marks, after
    // unmarking every row, and confirms.
    PromptScript &pickKeys(const QStringList &keys)
    {
        return modal(QStringLiteral("frmPesquisaLista"), [keys](QWidget *w) {
            auto *f = qobject_cast<TfrmPesquisaLista *>(w);
            ASSERT_NE(f, nullptr);
            QTest::mouseClick(f->sbtDesmarcarTodos, Qt::LeftButton);
            DBGrid *g = f->dbgPesquisa;
            for (const QString &k : keys) {
                int row = -1;
                for (int r = 0; r < g->model()->rowCount() && row < 0; ++r)
                    if (f->keyAt(r) == k)
                        row = r;
                ASSERT_GE(row, 0) << "no row with the key " << k.toStdString();
                const QModelIndex mark = g->model()->index(row, 0);
                g->scrollTo(mark);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(mark).center());
            }
            QTest::mouseClick(f->sbtConfirma, Qt::LeftButton);
        });
    }
    // A one-row list (TBtnPesquisa): double-clicks the row.
    PromptScript &pickRow(int row)
    {
        return modal(QStringLiteral("frmPesquisaLista"), [row](QWidget *w) {
            auto *f = qobject_cast<TfrmPesquisaLista *>(w);
            ASSERT_NE(f, nullptr);
            DBGrid *g = f->dbgPesquisa;
            ASSERT_LT(row, g->model()->rowCount());
            const QModelIndex cell = g->model()->index(row, 0);
            g->scrollTo(cell);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
        });
    }

    // The prompts shown while the script lived.
    QList<Prompt> shown() const { return Prompts::historySince(m_firstSeq); }
    qsizetype remaining() const { return m_steps.size() - m_next; }
    bool done() const { return remaining() == 0; }

    int message(const Prompt &p) override
    {
        const Step *s = take(p);
        return s ? s->answer : ModalResult::Cancel;
    }

    int modal(const Prompt &p, const std::function<int()> &run,
              const std::function<void(int)> &finish) override
    {
        const Step *s = take(p);
        if (!s)
            return ModalResult::Cancel;
        QPointer<QWidget> w = p.widget;
        const auto fill = s->fill;
        QTimer::singleShot(0, [w, fill, finish] {
            if (w && fill)
                fill(w);
            if (w)
                finish(ModalResult::Cancel);
        });
        return run();
    }

    static QString describe(const Prompt &p)
    {
        if (p.kind == Prompt::Kind::Modal)
            return QStringLiteral("modal screen %1 \"%2\"").arg(p.screen, p.title);
        return QStringLiteral("%1 box \"%2\"").arg(dialogTypeName(p.type), p.text);
    }
    static QString describe(const Step &s)
    {
        if (s.kind == Prompt::Kind::Modal)
            return QStringLiteral("modal screen %1")
                .arg(s.screen.isEmpty() ? QStringLiteral("(any)") : s.screen);
        return QStringLiteral("%1 box \"%2\"")
            .arg(s.type ? dialogTypeName(*s.type) : QStringLiteral("any"), s.text);
    }

private:
    PromptScript &add(const Step &s)
    {
        m_steps.append(s);
        return *this;
    }

    const Step *take(const Prompt &p)
    {
        if (m_next >= m_steps.size()) {
            ADD_FAILURE() << "Unexpected prompt: " << describe(p).toStdString();
            return nullptr;
        }
        const Step &s = m_steps.at(m_next);
        bool match = s.kind == p.kind;
        if (match && p.kind == Prompt::Kind::Message) {
            if (s.type && *s.type != p.type)
                match = false;
            if (s.exact ? p.text != s.text : !p.text.contains(s.text))
                match = false;
        }
        if (match && p.kind == Prompt::Kind::Modal && !s.screen.isEmpty() && s.screen != p.screen)
            match = false;
        if (!match) {
            ADD_FAILURE() << "Unexpected prompt: " << describe(p).toStdString()
                          << "; expected: " << describe(s).toStdString();
            return nullptr;
        }
        ++m_next;
        return &s;
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    qint64 m_firstSeq = 0;
    PromptHandler *m_previous = nullptr;
};

// Outside a script a test answers nothing: any prompt fails the test and gets Cancel, so that no
// real box waits for a person who is not there. Installed as soon as a test includes this header.
class StrictPrompts : public PromptHandler
{
public:
    int message(const Prompt &p) override
    {
        ADD_FAILURE() << "Unexpected prompt (no script): " << PromptScript::describe(p).toStdString();
        return ModalResult::Cancel;
    }
    int modal(const Prompt &p, const std::function<int()> &, const std::function<void(int)> &) override
    {
        ADD_FAILURE() << "Unexpected prompt (no script): " << PromptScript::describe(p).toStdString();
        return ModalResult::Cancel;
    }
    static bool install()
    {
        static StrictPrompts strict;
        if (!Prompts::handler())
            Prompts::setHandler(&strict);
        return true;
    }
};
inline const bool kStrictPromptsInstalled = StrictPrompts::install();

// Deletes the screens freed since the last call (their deferred deletions), as the event loop
// would between two user actions.
inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace sup
