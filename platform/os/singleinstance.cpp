#include "platform/os/singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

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

NamedLock::~NamedLock() = default;

bool NamedLock::create()
{
    if (file_ && file_->isLocked())
        return false;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_ = std::make_unique<QLockFile>(path_);
    // Held for the whole run: a lock must never turn stale by its age while
    // its process lives, only when that process has ended.
    file_->setStaleLockTime(0);
    if (file_->tryLock(0))
        return true;
    file_.reset();
    return false;
}

bool NamedLock::isHeld() const { return file_ && file_->isLocked(); }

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
