/*
 * Small helpers over files and folders for the lists and dialogs: a file kind picked from a static
 * table of extensions, file sizes as text, a folder listing sorted newest first, and the bare name
 * a stored path exports under. Each one reads the file system afresh through QFileInfo or QDir and
 * keeps no state between calls. CopyFolderTree and BrowseForFolder only pass their arguments on.
 */
#include "data/files.h"

#include "platform/i18n/prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

int FileKindOfExtension(const QString& fileName)
{
    struct Kind {
        int kind;
        // Each kind has eight slots. Slots that are not written are null pointers, which the loop
        // below skips.
        const char* extensions[8];
    };
    static const Kind kinds[] = {
        {1, {".exe", ".bat", ".com"}},
        {2, {".jpg", ".jpeg", ".bmp", ".png", ".gif", ".tif", ".tiff"}},
        {3, {".txt"}},
        {4, {".odt", ".doc", ".docx"}},
        {5, {".ods", ".csv", ".xls", ".xlsx"}},
        {6, {".odp", ".ppt"}},
        {7, {".rar", ".zip"}},
        {8, {".mp3", ".wav", ".ogg"}},
        {9, {".pdf"}},
        {10, {".dxf", ".dwg"}},
    };
    // The extension runs from the last point of the name, never of a folder.
    const QString name = fileName.mid(std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    // For "C:\a.b\photo.JPG" the name is "photo.JPG", so ".jpg" gives 2. A name with no point
    // gives 0. A name that is only ".txt" still counts as having that extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString extension = name.mid(dot).toLower();
    for (const Kind& k : kinds)
        for (const char* e : k.extensions)
            if (e && extension == QLatin1String(e))
                return k.kind;
    return 0;
}

QString FileSizeText(const QString& fileName, int inKilobytes)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return QString();
    const qint64 bytes = info.size();
    if (inKilobytes != 1)
        return QString::number(bytes);
    // A file of zero bytes also shows as "1KB".
    if (bytes < 1000)
        return QStringLiteral("1KB");
    qint64 kilobytes = bytes / 1000;
    const qint64 rest = bytes % 1000;
    // Rounding is half to even: 2500 bytes stay "2KB", 3500 bytes become "4KB" and 2501 bytes
    // become "3KB".
    if (rest > 500 || (rest == 500 && kilobytes % 2 == 1))
        ++kilobytes;
    return QString::number(kilobytes) + QStringLiteral("KB");
}

QString FileSizeByName(const QString& fileName, int)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return QStringLiteral("-1");
    // An existing folder gives "0", not the size of its contents.
    return QString::number(info.isDir() ? 0 : info.size());
}

QStringList ListFilesByDate(const QString& pathWithMask)
{
    const QFileInfo whole(pathWithMask);
    QString mask = whole.fileName();
    // A path that ends in a separator, such as "/backups/", has no file name, so it lists every
    // file.
    if (mask.isEmpty())
        mask = QStringLiteral("*");
    const QDir folder = whole.dir();
    struct Found {
        QString name;
        qint64 modified;
    };
    QList<Found> found;
    // The entries are listed by name first, so the stable sort below keeps files of equal time in
    // that order.
    const QFileInfoList entries = folder.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries)
        if (fi.isFile() && !fi.isSymLink())
            found.append(Found{fi.fileName(), fi.lastModified().toMSecsSinceEpoch()});
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified > b.modified; });
    QStringList names;
    names.reserve(found.size());
    for (const Found& f : found)
        names.append(f.name);
    return names;
}

qvos::FolderCopyResult CopyFolderTree(const QString& source, const QString& destination,
                                      const qvos::FolderCopyProgressFn& progress,
                                      const qvos::FolderCopyCheckFn& destinationCheck)
{
    return qvos::copyFolderTree(source, destination, progress, destinationCheck);
}

QString ExportFileName(const QString& stored)
{
    // With no separator the cut is -1, so the whole text is kept.
    const qsizetype cut = std::max(stored.lastIndexOf(QLatin1Char('/')), stored.lastIndexOf(QLatin1Char('\\')));
    const QString name = stored.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QString BrowseForFolder(const QString& title, const QString& initialFolder, bool allowNewFolder)
{
    return qvi18n::prompter().folder(title, initialFolder, allowNewFolder);
}
