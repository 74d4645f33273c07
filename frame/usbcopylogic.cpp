/*
 * Decides where a drive copy goes, whether that place falls inside the program folder, and how a
 * finished folder copy is judged and worded. Both folders of the inside test go through
 * resolved(), which asks the file system about the part that exists and appends the part not yet
 * created as written.
 */
#include "frame/usbcopylogic.h"

#include <QDir>
#include <QFileInfo>

namespace qvusbcopy {

namespace {

QString withSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + '/'; }

// The folder as the file system names it: links resolved where it exists,
// else its nearest existing parent's resolved path with the rest appended.
QString resolved(const QString& folder)
{
    QString rest;
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // Example: for "/media/usb/quorvelusb" not yet made, the loop moves "/quorvelusb" into rest
    // and stops at "/media/usb" if that exists; a relative name with no slash that never exists
    // comes back cleaned but unresolved.
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return withSlash(QDir::cleanPath(folder));
        rest = path.mid(cut) + rest;
        path = path.left(cut);
    }
    // Stripping "/x" leaves an empty path, which stands for the root: "/" plus "/x" cleans to
    // "/x".
    const QString canonical = QFileInfo(path.isEmpty() ? QStringLiteral("/") : path).canonicalFilePath();
    return withSlash(QDir::cleanPath(canonical + rest));
}

}  // namespace

QString CopyDestination(const QString& driveRoot, bool useRootAsFolder)
{
    const QString root = withSlash(driveRoot);
    return useRootAsFolder ? root : root + QStringLiteral("quorvelusb/");
}

bool InsideProgramFolder(const QString& destination, const QString& programFolder)
{
    if (programFolder.isEmpty())
        return false;
    // Both sides end in "/", so the prefix test matches whole folders: "/a/bc/" does not start
    // with "/a/b/".
    return resolved(destination).startsWith(resolved(programFolder));
}

TCopyOutcome JudgeCopy(const qvos::FolderCopyResult& result)
{
    if (result.cancelled)
        return TCopyOutcome::Cancelled;
    // A cancel wins over any errors; a result marked ok that still lists errors counts as failed.
    return result.ok && result.errors.isEmpty() ? TCopyOutcome::Copied : TCopyOutcome::Failed;
}

QString CopyErrorText(const qvos::FolderCopyResult& result)
{
    constexpr int kShown = 20;
    QString text = kCopyError;
    if (!result.errors.isEmpty())
        text += QStringLiteral("\n");
    for (int i = 0; i < result.errors.size() && i < kShown; ++i)
        text += QStringLiteral("\n") + result.errors[i];
    // With 25 errors the text shows the first 20 paths, then "(5 more)".
    if (result.errors.size() > kShown)
        text += QStringLiteral("\n(%1 more)").arg(result.errors.size() - kShown);
    return text;
}

}  // namespace qvusbcopy
