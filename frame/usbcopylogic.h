#pragma once

// The copy of the program folder to a drive without its window: where the
// copy goes, whether it may go there, and what its result means.

#include "platform/os/foldercopy.h"

#include <QString>

namespace qvusbcopy {

// The destination on a drive: its root itself, or the folder "quorvelusb/"
// at its root; always ending in "/".
QString CopyDestination(const QString& driveRoot, bool useRootAsFolder);

// Whether a destination is the program folder or lies inside it (the
// program runs from the drive itself): copying there would copy the copy.
bool InsideProgramFolder(const QString& destination, const QString& programFolder);

enum class TCopyOutcome { Copied, Failed, Cancelled };
TCopyOutcome JudgeCopy(const qvos::FolderCopyResult& result);

// The error box's text: the fixed message, then the first 20 failed paths
// (and how many more there were).
QString CopyErrorText(const qvos::FolderCopyResult& result);

inline const QString kCopyQuestion = QStringLiteral("Copy Quorvel on selected drive?");
inline const QString kCopyDone = QStringLiteral("Files copied sufficiently.");
inline const QString kCopyError = QStringLiteral("Error when copying files!");

}  // namespace qvusbcopy
