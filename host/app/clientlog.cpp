/*
 * Hooks into Qt's message chain and copies what passes to a file. The constructor opens the file
 * and installs writeLine as the message handler; a message then goes through writeLine into the
 * file and on to the handler that was there before. File, mutex and previous handler sit in one
 * process-wide state, so one ClientLog at a time holds the log, and its destructor undoes the
 * installation.
 */
#include "app/clientlog.h"

#include "framework/kavrel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sup::app {

namespace {

struct LogState
{
    QMutex mutex;
    QFile file;
    QtMessageHandler previous = nullptr;
};

LogState &state()
{
    static LogState s;
    return s;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "depuração";
    case QtInfoMsg:
        return "informação";
    case QtWarningMsg:
        return "aviso";
    case QtCriticalMsg:
        return "erro";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LogState &s = state();
    // Debug messages skip the file and go straight to the previous handler.
    if (type != QtDebugMsg) {
        QString text = message;
        const QString &token = session().sessionToken;
        if (!token.isEmpty())
            text.replace(token, QStringLiteral("***"));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // One arg call with four texts fills the places in a single pass, so a %1 inside the
        // message stays as it is.
        const QString line =
            QStringLiteral("%1 %2 %3: %4\n")
                .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                     QString::fromUtf8(levelName(type)),
                     QString::fromLatin1(context.category ? context.category : "default"), text);
        // The lock covers the file alone and ends with this block, before the previous handler
        // runs.
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            s.file.write(line.toUtf8());
            s.file.flush();
        }
    }
    if (s.previous)
        s.previous(type, context, message);
}

} // namespace

QString ClientLog::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("erp-client.log"));
}

ClientLog::ClientLog(const QString &fileName) : m_fileName(fileName)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.file.isOpen())
        return; // one log per process
    const QString dir = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(dir))
        return;
    // Owner-only from its creation on; an older file with a wider mode is narrowed.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    // AutoCloseHandle passes the descriptor to the QFile; until that open succeeds it must be
    // closed by hand.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        !s.file.open(fd, QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    m_open = true;
    s.previous = qInstallMessageHandler(&writeLine);
}

ClientLog::~ClientLog()
{
    // An object that did not open the log must leave the shared state alone: another ClientLog may
    // be using it.
    if (!m_open)
        return;
    LogState &s = state();
    qInstallMessageHandler(s.previous);
    QMutexLocker lock(&s.mutex);
    s.previous = nullptr;
    s.file.close();
}

} // namespace sup::app
