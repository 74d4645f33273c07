// The copy of the program and its databases to a drive, without the window.
#include "database/usbcopylogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace qvusbcopy {

namespace {

// Appends "/" only when it is missing: "/media/usb" becomes "/media/usb/", and the empty string
// becomes "/".
QString withSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + '/'; }

// The folder as the file system names it: links resolved where it exists,
// else its nearest existing parent's resolved path with the rest appended.
QString resolved(const QString& folder)
{
    QString rest;
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // Strips missing trailing parts into `rest`. For "/media/usb/quorvelusb" when only
    // "/media/usb" exists, path ends as "/media/usb" and rest as "/quorvelusb".
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
        // A relative path with no "/" left cannot be resolved, so it is returned only cleaned.
        if (cut < 0)
            return withSlash(QDir::cleanPath(folder));
        rest = path.mid(cut) + rest;
        path = path.left(cut);
    }
    // An empty path means the cut reached the leading "/", so the root itself is resolved.
    const QString canonical = QFileInfo(path.isEmpty() ? QStringLiteral("/") : path).canonicalFilePath();
    return withSlash(QDir::cleanPath(canonical + rest));
}

// The device of the path, or of its nearest existing parent, links followed.
bool deviceOf(const QString& path, quint64* device)
{
    QString at = QDir::cleanPath(path);
    for (;;) {
        struct stat st {};
        // stat follows links, so a linked folder reports the device of its target.
        if (::stat(QFile::encodeName(at).constData(), &st) == 0) {
            *device = quint64(st.st_dev);
            return true;
        }
        const qsizetype cut = at.lastIndexOf(QLatin1Char('/'));
        if (cut < 0 || at == QLatin1String("/"))
            return false;
        // A cut at index 0 means the parent is "/". The walk gives up at "/" itself or when the
        // path has no "/".
        at = cut == 0 ? QStringLiteral("/") : at.left(cut);
    }
}

}  // namespace

TDriveMark MarkDrive(const QString& root)
{
    TDriveMark mark;
    mark.root = withSlash(root);
    struct stat st {};
    // When stat fails, present stays false and device stays 0, so DriveProblem will refuse this
    // mark.
    if (::stat(QFile::encodeName(mark.root).constData(), &st) == 0) {
        mark.device = quint64(st.st_dev);
        mark.present = true;
    }
    return mark;
}

QString DriveProblem(const TDriveMark& mark, const QString& destination, const QStringList& mountRoots)
{
    const QString gone = kDriveGone.arg(mark.root);
    bool listed = false;
    for (const QString& root : mountRoots)
        listed = listed || withSlash(root) == mark.root;
    // The destination must lie under the root as text, after both end in "/".
    if (!mark.present || !listed || !withSlash(destination).startsWith(mark.root))
        return gone;
    // The root is looked at again. If another device is now mounted there, or the mount is gone
    // and its folder sits on the system disk, the device differs from the marked one.
    const TDriveMark now = MarkDrive(mark.root);
    quint64 destinationDevice = 0;
    if (!now.present || now.device != mark.device || !deviceOf(destination, &destinationDevice)
        || destinationDevice != mark.device)
        return gone;
    return {};
}

QString CopyDestination(const QString& driveRoot, bool useRootAsFolder)
{
    const QString root = withSlash(driveRoot);
    // "/media/usb" gives "/media/usb/quorvelusb/", or "/media/usb/" when the root is used.
    return useRootAsFolder ? root : root + QStringLiteral("quorvelusb/");
}

bool InsideProgramFolder(const QString& destination, const QString& programFolder)
{
    // With no program folder known there is nothing to be inside.
    if (programFolder.isEmpty())
        return false;
    // Both resolved paths end in "/", so "/opt/app2/" does not count as inside "/opt/app/". A
    // destination equal to the folder does count.
    return resolved(destination).startsWith(resolved(programFolder));
}

TCopyOutcome JudgeCopy(const qvos::FolderCopyResult& result)
{
    // A cancel counts as Cancelled even when errors were recorded before it.
    if (result.cancelled)
        return TCopyOutcome::Cancelled;
    return result.ok && result.errors.isEmpty() ? TCopyOutcome::Copied : TCopyOutcome::Failed;
}

QString CopyErrorText(const qvos::FolderCopyResult& result)
{
    constexpr int kShown = 20;
    QString text = kCopyError;
    // With 25 errors the text is the message, a blank line, the first 20 paths and MSG_COPYMORE
    // filled with 5. With no errors it is the message alone.
    if (!result.errors.isEmpty())
        text += QStringLiteral("\n");
    for (int i = 0; i < result.errors.size() && i < kShown; ++i)
        text += QStringLiteral("\n") + result.errors[i];
    if (result.errors.size() > kShown)
        text += QLatin1Char('\n') + MSG_COPYMORE.arg(result.errors.size() - kShown);
    return text;
}

}  // namespace qvusbcopy
