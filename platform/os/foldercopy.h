#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qvos {

struct FolderCopyProgress {
    int filesDone = 0;
    int filesTotal = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
};
// Called as the copy goes on; answering false stops it.
using FolderCopyProgressFn = std::function<bool(const FolderCopyProgress&)>;
// Asked before the destination is made and before each file: the empty text
// while the destination may still be written, else why not (the copy then
// stops with that text as its last error).
using FolderCopyCheckFn = std::function<QString()>;

struct FolderCopyResult {
    bool ok = false;  // everything was copied
    bool cancelled = false;
    int filesCopied = 0;
    QStringList errors;  // one line per thing that could not be copied
};

// Copies the contents of a folder into another, which is made when missing.
// Symbolic links are copied as links, never followed, so a link loop ends.
// A file or link whose name is taken at the destination is kept, and the
// copy gets a new name ("name - Copy.ext", "name - Copy (2).ext"); folders
// that are already there are copied into. Every failure is reported and the
// copy goes on with the rest; a destination inside the source is refused
// before anything is copied. Files other than regular files, folders and
// links (pipes, sockets, devices) are reported and left out. Each failure
// names the path and the system's reason ("No space left on device").
FolderCopyResult copyFolderTree(const QString& source, const QString& destination,
                                const FolderCopyProgressFn& progress = {},
                                const FolderCopyCheckFn& destinationCheck = {});

}  // namespace qvos
