#include "platform/os/atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvos {

namespace {

bool fail(QString* error, const QString& what)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode, QString* error)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                        + QStringLiteral(".XXXXXX"));
    // mkstemp makes the file 0600; it is narrowed or widened below before a
    // byte is written.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot create a file in %1").arg(info.absolutePath()));
    const auto abandon = [&](const QString& what) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, what);
    };
    if (fchmod(fd, mode_t(mode)) != 0)
        return abandon(QStringLiteral("Cannot set the permissions of %1").arg(path));
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(QStringLiteral("Cannot write %1").arg(path));
        }
        p += n;
        left -= n;
    }
    if (fsync(fd) != 0)
        return abandon(QStringLiteral("Cannot write %1").arg(path));
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("Cannot write %1").arg(path));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("Cannot replace %1").arg(path));
    }
    // The rename itself lives in the folder: flush that too.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace qvos
