#include "platform/os/atomicfile.h"

#include "platform/os/showntexts.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvos {

namespace {

// `text` names the file as %1 and the reason errno holds as %2; the editors
// and windows that save show it as it is.
bool fail(QString* error, const QString& text, const QString& file)
{
    const int reason = errno;
    if (error)
        *error = ShownText(text).arg(file, SystemReason(reason));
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
        return fail(error, QStringLiteral("Cannot create a file in %1: %2"), info.absolutePath());
    const auto abandon = [&](const QString& text) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, text, path);
    };
    if (fchmod(fd, mode_t(mode)) != 0)
        return abandon(QStringLiteral("Cannot set the permissions of %1: %2"));
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(QStringLiteral("Cannot write %1: %2"));
        }
        p += n;
        left -= n;
    }
    if (fsync(fd) != 0)
        return abandon(QStringLiteral("Cannot write %1: %2"));
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("Cannot write %1: %2"), path);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temp.constData());
        errno = saved;
        return fail(error, QStringLiteral("Cannot replace %1: %2"), path);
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
