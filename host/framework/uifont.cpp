/*
 * Sets the application's default font to a given family at a fixed size, provided the font
 * database knows that family.
 */
#include "framework/uifont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace sup {

QString uiFontFamily()
{
    return QStringLiteral("Liberation Sans");
}

bool applyUiFont(const QString &family)
{
    if (!QFontDatabase::hasFamily(family))
        return false;
    QFont f(family, kUiFontPointSize);
    f.setStyleHint(QFont::SansSerif);
    QApplication::setFont(f);
    return true;
}

} // namespace sup
