/*
 * Forwards both drive queries unchanged to the qvos platform functions.
 */
#include "data/drives.h"

#include "platform/os/drives.h"

QStringList ListLogicalDrives()
{
    return qvos::mountedDriveRoots();
}

bool DriveOfPathExists(const QString& path)
{
    return qvos::driveOfPathExists(path);
}
