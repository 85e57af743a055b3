/*
 * Parses a mask string into a list of positions, each a literal or an input with its own case
 * rule, and uses that list to move text between the stored form, the full-width layout and
 * QLineEdit's notation. The constructor sets the positions, the literal flag and the blank; the
 * other methods only read them. layout and textFromLayout walk the same positions in opposite
 * directions, and neither calls accepts, so neither checks what the characters are. FormatMaskText
 * parses its mask anew on each call and can take the masks PictPess returns.
 */
#include "core/editmask.h"

#include <QStringList>

namespace sup {

EditMask::EditMask(const QString &editMask) : m_source(editMask)
{
    QString mask = editMask;
    // The last two ";" fields are the literal flag and the blank character; a mask may hold an
    // escaped ";" of its own.
    QStringList parts;
    {
        QString cur;
        for (qsizetype i = 0; i < mask.size(); ++i) {
            const QChar c = mask.at(i);
            // The backslash stays in the field because the second pass over the body needs it to
            // see the escape: "99\;99;0;_" splits into "99\;99", "0" and "_". Once the body has
            // ended, a backslash is plain text.
            if (c == QLatin1Char('\\') && i + 1 < mask.size() && parts.isEmpty()) {
                cur += c;
                cur += mask.at(++i);
            } else if (c == QLatin1Char(';') && parts.size() < 2) {
                // After two separators a further ";" is ordinary text, so "99;1;;" has ";" as its
                // blank.
                parts.append(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts.append(cur);
    }
    const QString body = parts.value(0);
    // Only "0" turns the literals off; an empty flag leaves the default on. The blank below is not
    // trimmed, since " " is a meaningful value for it.
    if (parts.size() > 1)
        m_saveLiterals = parts.at(1).trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        m_blank = parts.at(2).at(0);

    // Stays in force across positions until another case mark changes it: in ">LL" both letters
    // are upper case.
    QChar caseMode;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        Position p;
        switch (c.unicode()) {
        case '!':
            continue;
        case '>':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('<')) {
                caseMode = QChar();
                ++i;
            } else {
                caseMode = c;
            }
            continue;
        case '<':
            caseMode = c;
            continue;
        case '\\':
            // A backslash that ends the body has nothing to escape and adds no position.
            if (i + 1 < body.size())
                p.ch = body.at(++i);
            else
                continue;
            break;
        case '_':
            p.ch = QLatin1Char(' ');
            break;
        case '0':
        case 'L':
        case 'A':
        case 'C':
            // A Position starts out as a literal, so each input case has to clear the flag.
            p.literal = false;
            p.required = true;
            p.ch = c;
            break;
        case '9':
        case '#':
        case 'l':
        case 'a':
        case 'c':
            p.literal = false;
            p.ch = c;
            break;
        default:
            p.ch = c;
            break;
        }
        p.caseMode = p.literal ? QChar() : caseMode;
        m_positions.append(p);
    }
}

QString EditMask::toQtInputMask() const
{
    if (m_positions.isEmpty())
        return QString();
    // Characters with a meaning of their own in Qt's notation. Some, such as "D" and "H", are
    // plain literals in our masks, and unescaped they would become input positions in the edit.
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    QString out;
    QChar caseMode;
    for (const Position &p : m_positions) {
        // Qt's case marks also hold until the next one, so a mark is written only when the mode
        // changes at an input. "!" is Qt's mark for ending the conversion, unlike the "!" of our
        // masks.
        if (!p.literal && p.caseMode != caseMode) {
            out += p.caseMode.isNull() ? QLatin1Char('!') : p.caseMode;
            caseMode = p.caseMode;
        }
        if (p.literal) {
            if (special.contains(p.ch))
                out += QLatin1Char('\\');
            out += p.ch;
            continue;
        }
        switch (p.ch.unicode()) {
        // The two notations use "0" and "9" the opposite way round: Qt's "9" is the required digit
        // and its "0" the optional one. "00/99;1;_" becomes "99/00;_".
        case '0':
            out += QLatin1Char('9');
            break;
        case '9':
            out += QLatin1Char('0');
            break;
        case '#':
            out += QLatin1Char('#');
            break;
        case 'L':
            out += QLatin1Char('A');
            break;
        case 'l':
            out += QLatin1Char('a');
            break;
        case 'A':
            out += QLatin1Char('N');
            break;
        case 'a':
            out += QLatin1Char('n');
            break;
        case 'C':
            out += QLatin1Char('X');
            break;
        default:
            out += QLatin1Char('x');
            break;
        }
    }
    out += QLatin1Char(';');
    out += m_blank;
    return out;
}

bool EditMask::accepts(const Position &p, QChar c)
{
    if (p.literal)
        return c == p.ch;
    switch (p.ch.unicode()) {
    case '0':
    // Required and optional inputs take the same characters; whether a required one was filled in
    // is not checked here.
    case '9':
        return c.isDigit();
    case '#':
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case 'L':
    case 'l':
        return c.isLetter();
    case 'A':
    case 'a':
        return c.isLetterOrNumber();
    default:
        return !c.isNull();
    }
}

QString EditMask::layout(const QString &text) const
{
    QString out(m_positions.size(), QLatin1Char(' '));
    // A text that carries the literals in their places fills positionally.
    bool positional = text.size() >= m_positions.size() || m_saveLiterals;
    // One literal out of place means the text holds typed characters alone. With "99:99;1; ",
    // "12:30" passes, while "1230" has "3" where ":" belongs and is filled in order, also giving
    // "12:30". A short text is compared only as far as it goes: "12" stays positional and gives
    // "12:  ".
    if (positional) {
        for (qsizetype i = 0; i < m_positions.size() && i < text.size(); ++i) {
            if (m_positions.at(i).literal && text.at(i) != m_positions.at(i).ch) {
                positional = false;
                break;
            }
        }
    }
    qsizetype src = 0;
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        const Position &p = m_positions.at(i);
        if (p.literal) {
            out[i] = p.ch;
            // The text has this literal too, so it must be stepped over or it would land in the
            // next input.
            if (positional)
                ++src;
            continue;
        }
        if (src < text.size()) {
            QChar c = text.at(src++);
            // Both the mask's blank and a space mean an empty position; the layout uses only the
            // space.
            if (c == m_blank)
                c = QLatin1Char(' ');
            if (p.caseMode == QLatin1Char('>'))
                c = c.toUpper();
            else if (p.caseMode == QLatin1Char('<'))
                c = c.toLower();
            out[i] = c;
        }
    }
    return out;
}

QString EditMask::textFromLayout(const QString &layout) const
{
    QString out;
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        const Position &p = m_positions.at(i);
        // The literal comes from the mask, not from the layout. Empty inputs stay in the result as
        // spaces, so each later character keeps its place when the text is laid out again.
        if (p.literal) {
            if (m_saveLiterals)
                out += p.ch;
            continue;
        }
        QChar c = i < layout.size() ? layout.at(i) : QLatin1Char(' ');
        if (c == m_blank)
            c = QLatin1Char(' ');
        out += c;
    }
    return out;
}

QString FormatMaskText(const QString &editMask, const QString &value)
{
    const EditMask mask(editMask);
    if (mask.isEmpty())
        return value;
    // A value longer than the mask is shown as it is rather than cut: a number of another kind
    // than the mask expects must not lose digits on the screen.
    int inputs = 0;
    for (const EditMask::Position &p : mask.positions())
        inputs += p.literal ? 0 : 1;
    // Without kept literals only the inputs count: "999.999.999-99;0;_" has 14 positions but 11
    // inputs, so a 12-digit number, or one already formatted, comes back unchanged.
    if (value.size() > mask.length() || (!mask.saveLiterals() && value.size() > inputs))
        return value;
    return mask.layout(value);
}

QString PictPess(const QString &legalType)
{
    // An empty type gives a null character, which matches no letter and ends in the empty mask;
    // FormatMaskText then returns the value as it is.
    const QChar c = legalType.isEmpty() ? QChar() : legalType.at(0).toUpper();
    if (c == QLatin1Char('F'))
        return QStringLiteral("999.999.999-99;0;_");
    if (c == QLatin1Char('J') || c == QLatin1Char('I'))
        return QStringLiteral("99.999.999/9999-99;0;_");
    return QString();
}

} // namespace sup
