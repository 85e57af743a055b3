#pragma once
// Edit masks as the screens write them: "mask;literals;blank", for example "99:99;1; " or the
// product-code picture "99.999.9999;1;_".
//   mask      0 digit (required), 9 digit (optional), # digit or sign (optional),
//             L/l letter (required/optional), A/a letter or digit, C/c any character,
//             > upper case from here, < lower case, <> no conversion, \x the literal x,
//             _ a literal blank, ! (leading blanks) is accepted and ignored;
//             anything else (":" "/" "." "-") is a literal.
//   literals  "1": the text keeps the literals ("12:30"); "0": it holds the typed characters
//             alone ("1230"). Default "1".
//   blank     the character shown in an empty position. Default "_".
// The text of a masked edit has a blank (" ") in every empty position, so an untouched
// "99:99;1; " edit gives "  :  ".
#include "core/core_export.h"

#include <QList>
#include <QString>

namespace sup {

class SUP_CORE_EXPORT EditMask
{
public:
    struct Position
    {
        bool literal = true;
        QChar ch;              // the literal, or the mask character (0 9 # L l A a C c)
        bool required = false; // input positions
        QChar caseMode;        // '>' upper, '<' lower, or null
    };

    EditMask() = default;
    explicit EditMask(const QString &editMask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    const QString &source() const { return m_source; }
    const QList<Position> &positions() const { return m_positions; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    int length() const { return static_cast<int>(m_positions.size()); }

    // The same mask in QLineEdit's input-mask notation.
    QString toQtInputMask() const;
    // Whether c may stand in the input position.
    static bool accepts(const Position &p, QChar c);

    // The full display form (every position, literals included, " " where nothing is) of a
    // text: a text with literals fills the positions one by one; a text of the typed characters
    // alone fills the input positions in order.
    QString layout(const QString &text) const;
    // The text as the edit gives it (literals kept or not) from a display form.
    QString textFromLayout(const QString &layout) const;

private:
    QString m_source;
    QList<Position> m_positions;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

// The value shown through the mask, literals inserted: FormatMaskText("999.999.999-99;0;_",
// "12345678901") is "123.456.789-01". Without a mask, or when the value is longer than the
// mask holds, the value comes back as it is.
SUP_CORE_EXPORT QString FormatMaskText(const QString &editMask, const QString &value);

// Registration mask (an edit mask) for a legal type, by its first letter in any case:
//   "F" (individual, CPF)             "999.999.999-99;0;_"
//   "J" (company, CNPJ) and "I" (registered legal entity, also a CNPJ)
//                                     "99.999.999/9999-99;0;_"
//   "O" (other) and anything else     ""  (the number is shown as stored)
// The masks keep no literals, as the numbers are stored as digits only.
SUP_CORE_EXPORT QString PictPess(const QString &legalType);

} // namespace sup
