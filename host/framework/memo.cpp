#include "framework/memo.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace sup {

void limitaMemo(QPlainTextEdit *memo, int maxChars)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxChars] {
        const QString t = memo->toPlainText();
        if (t.size() <= maxChars)
            return;
        QTextCursor c = memo->textCursor();
        const int pos = qMin(c.position(), maxChars);
        memo->setPlainText(t.left(maxChars));
        c = memo->textCursor();
        c.setPosition(pos);
        memo->setTextCursor(c);
    });
}

} // namespace sup
