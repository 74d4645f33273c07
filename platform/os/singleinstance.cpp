#include "platform/os/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace qvos {

namespace {

const QString kGlobalPrefix = QStringLiteral("Global\\");

// A name becomes one file name: separators of either kind would leave the folder.
QString fileNameOf(const QString& name)
{
    QString file = name;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    file.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return file + QStringLiteral(".lock");
}

}  // namespace

QString namedLockPath(const QString& name)
{
    if (name.startsWith(kGlobalPrefix, Qt::CaseInsensitive))
        return QDir(QDir::tempPath()).filePath(fileNameOf(name.mid(kGlobalPrefix.size())));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(fileNameOf(name));
}

NamedLock::NamedLock(const QString& name) : name_(name), path_(namedLockPath(name)) {}

NamedLock::~NamedLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // lets go of the lock; the file stays for the next one
}

bool NamedLock::create()
{
    if (fd_ >= 0)
        return false;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const QByteArray path = QFile::encodeName(path_);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Another user's file in the shared folder can be locked read-only.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // No wait and no sync to the disk: the lock lives in the system, not in
    // the file, and is gone with the process that held it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Who holds it, for a person who looks.
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // A read-only file keeps its old text.
    }
    fd_ = fd;
    return true;
}

bool NamedLock::isHeld() const { return fd_ >= 0; }

SingleInstance::SingleInstance(const QString& name) : lock_(name), global_(kGlobalPrefix + name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::start()
{
    if (!lock_.create())
        return false;
    global_.create();
    return true;
}

bool SingleInstance::isRunning() const { return lock_.isHeld(); }

}  // namespace qvos
