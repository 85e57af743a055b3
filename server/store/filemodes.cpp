/*
 * Creates files and folders through POSIX calls and sets their modes explicitly, since the umask
 * can take bits away from the mode given to open or mkdir. The log path makes missing folders
 * first, then opens and restricts the file; the empty-file path makes no folders. Failures end in
 * fail(), which throws DbError with the system's error text.
 */
#include "store/filemodes.h"

#include "db/sql.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sup::store {

namespace {

[[noreturn]] void fail(const QString &what, const QString &path, int error)
{
    throw DbError(QStringLiteral("%1 %2: %3")
                      .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
                      .toStdString());
}

int openOwnerOnly(const QString &path, int flags, bool makeFolders)
{
    if (makeFolders)
        makeOwnerOnlyFolders(QFileInfo(path).absolutePath());
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), flags | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        fail(QStringLiteral("cannot create"), path, errno);
    return fd;
}

} // namespace

// Recurses up to the nearest existing folder, then creates downwards: with only /a present, /a/b/c
// makes /a/b first. A folder already there at the look keeps its mode.
void makeOwnerOnlyFolders(const QString &dir)
{
    const QString abs = QDir(dir).absolutePath();
    if (QFileInfo(abs).isDir())
        return;
    makeOwnerOnlyFolders(QFileInfo(abs).absolutePath());
    const QByteArray p = QFile::encodeName(abs);
    if (::mkdir(p.constData(), S_IRWXU) != 0 && errno != EEXIST)
        fail(QStringLiteral("cannot create folder"), abs, errno);
    ::chmod(p.constData(), S_IRWXU); // mkdir's mode passes through the umask
}

void createOwnerOnlyFile(const QString &path)
{
    if (QFileInfo::exists(path) || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    const QByteArray p = QFile::encodeName(path);
    // O_EXCL refuses an existing file, so the fchmod below reaches only a file created here.
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // Another opener of the same store made it between the look and the open: theirs is
        // owner-only too.
        if (errno == EEXIST)
            return;
        fail(QStringLiteral("cannot create"), path, errno);
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

int openOwnerOnlyLog(const QString &path)
{
    const int fd = openOwnerOnly(path, O_WRONLY | O_CREAT | O_APPEND, true);
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        // close() may overwrite errno, so the fchmod error is kept for the message.
        const int e = errno;
        ::close(fd);
        fail(QStringLiteral("cannot restrict"), path, e);
    }
    return fd;
}

} // namespace sup::store
