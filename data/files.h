#pragma once

#include "platform/os/fileversion.h"
#include "platform/os/foldercopy.h"

#include <QString>
#include <QStringList>

// File kinds by extension, as the document lists show them with an icon:
// 0 other, 1 programs, 2 pictures, 3 text, 4 documents, 5 spreadsheets,
// 6 presentations, 7 archives, 8 sound, 9 PDF, 10 drawings.
int FileKindOfExtension(const QString& fileName);

// The size of a file as text: bytes, or with inKilobytes whole thousands of
// bytes rounded half to even followed by "KB", "1KB" for anything below
// 1 000 bytes. The empty text when there is no such file.
QString FileSizeText(const QString& fileName, int inKilobytes);

// The name an exported file takes: what follows the last "/" or "\" of a
// stored name; empty when that leaves no usable name ("", "." or "..").
QString ExportFileName(const QString& stored);

// The size in bytes as text, "-1" when there is no such file. The second
// argument is not used.
QString FileSizeByName(const QString& fileName, int unused = 0);

// The names (without folder) of the regular files that match a path with a
// mask ("/backups/*.qdb"), newest first; files of equal time stay in order
// of name. An empty list when nothing matches.
QStringList ListFilesByDate(const QString& pathWithMask);

// Copies the contents of a folder into another (see qvos::copyFolderTree).
qvos::FolderCopyResult CopyFolderTree(const QString& source, const QString& destination,
                                      const qvos::FolderCopyProgressFn& progress = {},
                                      const qvos::FolderCopyCheckFn& destinationCheck = {});

// The file version of a library of ours, "a.b.c.d" (see
// qvos::fileVersionText); the empty text when it has none or is unreadable.
inline QString GetFileVersionText(const QString& fileName) { return qvos::fileVersionText(fileName); }

// Asks for a folder through the prompter; the empty text when cancelled.
QString BrowseForFolder(const QString& title, const QString& initialFolder, bool allowNewFolder);
