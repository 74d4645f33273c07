#pragma once

#include <QString>
#include <QStringList>

namespace qvos {

// The drives of this system are its mounted volumes: the root of each, with
// a trailing "/", in the order the system lists them. The root "/" is always
// one of them, first when the system does not list it as a mount (a chroot).
QStringList mountedDriveRoots();

// Whether the volume a path lies on is there. A relative path and a network
// path ("//server/share", "\\server\share") have no drive. A path that
// exists, or lies on a mounted volume other than the root file system, is on
// a present drive; one under the places where removable drives are mounted
// (/media, /run/media, /mnt) but on no mounted volume is not; any other
// absolute path lies on the root file system.
bool driveOfPathExists(const QString& path);
bool driveOfPathExists(const QString& path, const QStringList& mountRoots);

}  // namespace qvos
