/*
 * A line edit that converts between the text Qt's input mask displays and the form EditMask reads.
 * text and setText hide QLineEdit's non-virtual ones, so a call through a QLineEdit pointer skips
 * the conversion; with an empty mask both pass straight through.
 */
#include "framework/maskedit.h"

#include <QStringList>

namespace sup {

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::changed);
}

void MaskEdit::setEditMask(const QString &editMask)
{
    // Screens set their masks again at every activation: the same mask keeps text and cursor.
    if (editMask == m_mask.source())
        return;
    // Read while the old mask is still in m_mask; after the swap text() would read the old layout
    // against the new positions.
    const QString current = text();
    m_mask = EditMask(editMask);
    setInputMask(m_mask.toQtInputMask());
    setText(current.trimmed().isEmpty() ? QString() : current);
}

QString MaskEdit::text() const
{
    if (m_mask.isEmpty())
        return QLineEdit::text();
    return m_mask.textFromLayout(displayText());
}

void MaskEdit::setText(const QString &text)
{
    if (m_mask.isEmpty()) {
        QLineEdit::setText(text);
        return;
    }
    QString shown = m_mask.layout(text);
    // Empty positions take the blank character, as Qt expects it there.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Spaces that belong to literals stay. The index into positions() relies on layout giving
        // no more characters than the mask has positions.
        if (!m_mask.positions().at(i).literal && shown.at(i) == QLatin1Char(' '))
            shown[i] = m_mask.blank();
    }
    QLineEdit::setText(shown);
}

bool MaskEdit::isEmptyText() const
{
    if (m_mask.isEmpty())
        return QLineEdit::text().isEmpty();
    const QString shown = displayText();
    for (qsizetype i = 0; i < m_mask.positions().size() && i < shown.size(); ++i) {
        if (!m_mask.positions().at(i).literal && shown.at(i) != m_mask.blank() &&
            shown.at(i) != QLatin1Char(' '))
            return false;
    }
    return true;
}

bool MaskEdit::isComplete() const
{
    if (m_mask.isEmpty())
        return true;
    const QString shown = displayText();
    // Runs over the positions, not the shown characters, so a required position past the end of
    // the shown text counts as unfilled.
    for (qsizetype i = 0; i < m_mask.positions().size(); ++i) {
        const EditMask::Position &p = m_mask.positions().at(i);
        if (p.required &&
            (i >= shown.size() || shown.at(i) == m_mask.blank() || shown.at(i) == QLatin1Char(' ')))
            return false;
    }
    return true;
}

} // namespace sup
