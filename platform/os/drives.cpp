/*
 * Lists the root of every ready mounted volume, with "/" always among them, and uses that list and
 * the shape of an absolute local path to judge whether the drive the path lies on is present.
 */
#include "platform/os/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace qvos {

namespace {

// This turns "/mnt/usb" into "/mnt/usb/", so the prefix test below cannot match "/mnt/usbstick".
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}  // namespace

QStringList mountedDriveRoots()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots.append(withSlash(volume.rootPath()));
    // Inside a chroot or a container the root need not be a mount point of
    // its own, yet every path lies on it.
    if (!roots.contains(QStringLiteral("/")))
        roots.prepend(QStringLiteral("/"));
    return roots;
}

bool driveOfPathExists(const QString& path)
{
    return driveOfPathExists(path, mountedDriveRoots());
}

bool driveOfPathExists(const QString& path, const QStringList& mountRoots)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")))
        return false;
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QString clean = withSlash(QDir::cleanPath(path));
    if (QFileInfo::exists(path))
        return true;
    // The root is left out here: every absolute path starts with it, so the test would answer yes
    // for all of them.
    for (const QString& root : mountRoots)
        if (root != QLatin1String("/") && clean.startsWith(withSlash(root)))
            return true;
    for (const char* removable : {"/media/", "/run/media/", "/mnt/"})
        if (clean.startsWith(QLatin1String(removable)))
            return false;
    return true;
}

}  // namespace qvos
