#include "framework/usersettings.h"

#include "framework/kavrel.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace sup {

namespace {

QString &fileName()
{
    static QString f;
    return f;
}

// "Operadores/<code>/": letters, digits, '-' and '_' stand; anything else (a '/', a '\\', a
// dot) is percent-escaped, so a code is always exactly one group.
QString group()
{
    QString code = Operador();
    if (code.isEmpty())
        code = QStringLiteral("_");
    return QStringLiteral("Operadores/")
        + QString::fromLatin1(QUrl::toPercentEncoding(code, QByteArrayLiteral("-_")).replace('%', '$'));
}

} // namespace

void setUserSettingsFile(const QString &f)
{
    fileName() = f;
}

QString userSettingsFile()
{
    if (!fileName().isEmpty())
        return fileName();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("erp-client/usuarios.ini"));
}

QVariant userSetting(const QString &key, const QVariant &defaultValue)
{
    const QSettings s(userSettingsFile(), QSettings::IniFormat);
    return s.value(group() + QLatin1Char('/') + key, defaultValue);
}

void setUserSetting(const QString &key, const QVariant &value)
{
    QSettings s(userSettingsFile(), QSettings::IniFormat);
    s.setValue(group() + QLatin1Char('/') + key, value);
}

} // namespace sup
