#pragma once

#include <QString>
#include <QStringList>

// The roots of the drives, which here are the mounted volumes ("/",
// "/media/anna/USB/"), each ending in "/".
QStringList ListLogicalDrives();

// Whether the drive that a path lies on is present (see qvos::driveOfPathExists):
// false for a relative or a network path.
bool DriveOfPathExists(const QString& path);
