#include "framework/usersettings.h"

#include "framework/kavrel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return QStringLiteral("Operadores/") +
           QString::fromLatin1(QUrl::toPercentEncoding(code, QByteArrayLiteral("-_")).replace('%', '$'));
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
    // Readable by its owner only, from its creation on: the file is made with that mode before
    // the settings write it (the atomic rewrite keeps the mode of the file it replaces), and a
    // file with a wider mode is narrowed.
    const QString f = userSettingsFile();
    QDir().mkpath(QFileInfo(f).absolutePath());
    const int fd =
        ::open(QFile::encodeName(f).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
    {
        QSettings s(f, QSettings::IniFormat);
        s.setValue(group() + QLatin1Char('/') + key, value);
    }
    QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace sup
