// The copy of the program and its databases to a drive, without the window.
#pragma once

// The copy of the program folder to a drive without its window: where the
// copy goes, whether it may go there, and what its result means.

#include "data/messages.h"
#include "platform/os/foldercopy.h"

#include <QString>

namespace qvusbcopy {

// The destination on a drive: its root itself, or the folder "quorvelusb/"
// at its root; always ending in "/".
QString CopyDestination(const QString& driveRoot, bool useRootAsFolder);

// Whether a destination is the program folder or lies inside it (the
// program runs from the drive itself): copying there would copy the copy.
bool InsideProgramFolder(const QString& destination, const QString& programFolder);

// A drive as it was when the drives were listed: the device its root was on.
struct TDriveMark {
    QString root;  // ending in "/"
    quint64 device = 0;
    bool present = false;  // the root could be looked at
};
TDriveMark MarkDrive(const QString& root);

// Whether the destination may still be written: the empty text when the
// drive's root is still among `mountRoots` and on the marked device, and
// the destination (or its nearest existing folder) lies on that same
// device; else the text naming the drive. A drive unmounted since it was
// listed, whose mount folder is now a plain folder of the system disk,
// fails here rather than filling the system disk.
QString DriveProblem(const TDriveMark& mark, const QString& destination, const QStringList& mountRoots);

enum class TCopyOutcome { Copied, Failed, Cancelled };
TCopyOutcome JudgeCopy(const qvos::FolderCopyResult& result);

// The error box's text: the fixed message, then the first 20 failed paths
// (and how many more there were).
QString CopyErrorText(const qvos::FolderCopyResult& result);

// The window's texts, in the interface's language.
inline const QString& kCopyQuestion = MSG_COPYQUESTION;
inline const QString& kCopyDone = MSG_COPYDONE;
inline const QString& kCopyError = MSG_COPYERROR;
inline const QString& kDriveGone = MSG_COPYDRIVEGONE;

}  // namespace qvusbcopy
