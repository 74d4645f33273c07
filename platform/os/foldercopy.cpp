/*
 * Copies a folder tree through POSIX calls so that every failure keeps the system's reason.
 * copyFolderTree canonicalises the source, resolves the destination and refuses a destination
 * inside the source. collect then lists the whole tree in advance, folders before their contents,
 * which fixes the totals shown in progress. The list is replayed in order: a map from each source
 * folder to its landing place lets children follow a folder renamed after a clash, freeName picks
 * clash names, and copyFile moves each file's bytes while reporting them.
 */
#include "platform/os/foldercopy.h"

#include "platform/os/showntexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvos {

namespace {

enum class Kind { Folder, File, Link, Other };

struct Item {
    QString relative;  // from the source, "/" between the parts
    Kind kind;
    // This is the byte count from lstat, set only for regular files and summed into the total.
    qint64 size = 0;
};

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The reason errno holds, as the copy's window shows it.
QString systemError()
{
    return SystemReason(errno);
}

// Makes a folder and the ones above it that are missing, by the system
// calls so that a refusal keeps its reason (QDir::mkpath drops errno).
bool makePath(const QString& path, QString* reason)
{
    // Each prefix is checked in turn, so "/a/b" gives "/a" and then "/a/b". A missing prefix is
    // made; an existing one that is not a folder stops the walk with ENOTDIR.
    const QString clean = QDir::cleanPath(path);
    int from = clean.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (true) {
        const int slash = clean.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        struct stat st {};
        if (!part.isEmpty() && ::stat(encoded(part).constData(), &st) != 0) {
            // EEXIST is accepted because another process may make the same folder between the stat
            // and the mkdir.
            if (::mkdir(encoded(part).constData(), 0777) != 0 && errno != EEXIST) {
                *reason = systemError();
                return false;
            }
        } else if (!part.isEmpty() && !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            *reason = systemError();
            return false;
        }
        if (slash < 0)
            return true;
        from = slash + 1;
    }
}

// Every entry below a folder, each folder before what it holds, by name
// within a folder so that a copy runs the same way each time.
void collect(const QString& root, const QString& relative, QList<Item>& items, QStringList& errors)
{
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    DIR* dir = opendir(encoded(folder).constData());
    if (!dir) {
        errors.append(ShownText(QStringLiteral("Cannot read the folder %1: %2")).arg(folder, systemError()));
        return;
    }
    QStringList names;
    while (dirent* e = readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    // The directory is closed before recursing, so only one stream stays open however deep the
    // tree is.
    closedir(dir);
    names.sort();
    for (const QString& name : names) {
        const QString rel = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat st {};
        // lstat is used rather than stat, so a link is seen as a link and its target is never
        // entered.
        if (lstat(encoded(root + QLatin1Char('/') + rel).constData(), &st) != 0) {
            errors.append(ShownText(QStringLiteral("Cannot read %1: %2")).arg(root + QLatin1Char('/') + rel, systemError()));
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            items.append(Item{rel, Kind::Link, 0});
        } else if (S_ISDIR(st.st_mode)) {
            items.append(Item{rel, Kind::Folder, 0});
            // Recursing right after the folder is appended puts the folder ahead of everything in
            // it. The copy loop relies on this to find each parent's destination.
            collect(root, rel, items, errors);
        } else if (S_ISREG(st.st_mode)) {
            items.append(Item{rel, Kind::File, qint64(st.st_size)});
        } else {
            // Pipes, sockets and devices are still listed so that each can be reported rather than
            // silently dropped.
            items.append(Item{rel, Kind::Other, 0});
        }
    }
}

bool occupied(const QString& path)
{
    struct stat st {};
    return lstat(encoded(path).constData(), &st) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat st {};
    return lstat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "name - Copy.ext", then "name - Copy (2).ext" and on, the first that is free.
QString freeName(const QString& folder, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is not a suffix. So "report.txt" becomes "report - Copy.txt", while
    // ".profile" becomes ".profile - Copy".
    const bool hasSuffix = dot > 0;
    const QString stem = hasSuffix ? name.left(dot) : name;
    const QString suffix = hasSuffix ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral(" - Copy")
                                + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + suffix;
        if (!occupied(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

// The path with every existing part resolved, so that links and ".." cannot
// hide where a folder that does not exist yet would be.
QString resolvedPath(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Trailing parts that do not exist yet are peeled off into rest. For "/home/u/new/sub" with
    // only "/home/u" present, rest holds "new" and "sub".
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) {
            // A folder right under "/" keeps its name ("/quorvelusb" is not "/").
            if (slash == 0)
                rest.prepend(existing.mid(1));
            existing = QStringLiteral("/");
            break;
        }
        rest.prepend(existing.mid(slash + 1));
        existing = existing.left(slash);
    }
    // The existing part is canonicalised, following its links, and the missing parts are appended
    // after it. If canonicalisation fails, the cleaned text is used as it is.
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString& part : rest)
        resolved = QDir::cleanPath(resolved + QLatin1Char('/') + part);
    return resolved;
}

bool within(const QString& path, const QString& folder)
{
    // The added slash keeps "/data/ab" from counting as inside "/data/a".
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies one file through the system calls themselves, so that a failure
// reports the system's own reason. A partial copy is removed.
bool copyFile(const QString& from, const QString& to, const std::function<bool(qint64)>& onBytes, QString* error,
              bool* stopped)
{
    Fd in{::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    // fstat on the open descriptor gives the times and mode that are applied to the copy at the
    // end.
    if (in.fd < 0 || fstat(in.fd, &st) != 0) {
        *error = ShownText(QStringLiteral("Cannot read %1: %2")).arg(from, systemError());
        return false;
    }
    // O_EXCL: a file that appeared since the name was chosen is never overwritten.
    Fd out{::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (out.fd < 0) {
        *error = ShownText(QStringLiteral("Cannot create %1: %2")).arg(to, systemError());
        return false;
    }
    // `what` is the text of a failed read or write; errno still holds the reason.
    const QString cannotRead = ShownText(QStringLiteral("Cannot read %1: %2"));
    const QString cannotWrite = ShownText(QStringLiteral("Cannot write %1: %2"));
    // The message is formatted before close and unlink can change errno, and then the unfinished
    // file is dropped.
    const auto fail = [&](const QString& what, const QString& path) {
        *error = what.arg(path, systemError());
        ::close(out.fd);
        out.fd = -1;
        ::unlink(encoded(to).constData());
        return false;
    };
    // One 1 MiB buffer serves the whole file, and onBytes hears of each block only after it is
    // fully written.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(cannotRead, from);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write that takes nothing sets no errno, so EIO is put there to give the
                // message a reason.
                if (w == 0)
                    errno = EIO;
                return fail(cannotWrite, to);
            }
            done += w;
        }
        // onBytes returning false counts as a stop, not an error: stopped is set and the
        // unfinished file is removed.
        if (!onBytes(n)) {
            *stopped = true;
            ::close(out.fd);
            out.fd = -1;
            ::unlink(encoded(to).constData());
            return false;
        }
    }
    // A removable drive may take the data only now: its refusal counts too.
    if (::fsync(out.fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(cannotWrite, to);
    // Access and modification times are carried over from the source, along with its permission
    // bits, including setuid, setgid and sticky (the mask 07777).
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.fd, times);
    fchmod(out.fd, st.st_mode & 07777);
    // close can still report a deferred write error, so its result is treated like a write.
    const int closing = ::close(out.fd);
    out.fd = -1;
    if (closing != 0) {
        *error = ShownText(QStringLiteral("Cannot write %1: %2")).arg(to, systemError());
        ::unlink(encoded(to).constData());
        return false;
    }
    return true;
}

}  // namespace

FolderCopyResult copyFolderTree(const QString& source, const QString& destination, const FolderCopyProgressFn& progress,
                                const FolderCopyCheckFn& destinationCheck)
{
    FolderCopyResult result;
    // The source is canonical and the destination is resolved the same way, so the
    // inside-the-source test compares real locations even through links or "..".
    const QString from = QFileInfo(source).canonicalFilePath();
    if (from.isEmpty() || !QFileInfo(from).isDir()) {
        result.errors.append(ShownText(QStringLiteral("The folder %1 does not exist")).arg(source));
        return result;
    }
    if (destination.isEmpty()) {
        result.errors.append(ShownText(QStringLiteral("No destination folder was given")));
        return result;
    }
    const QString to = resolvedPath(destination);
    if (within(to, from)) {
        result.errors.append(ShownText(QStringLiteral("The destination %1 lies inside the folder copied, %2")).arg(destination, source));
        return result;
    }

    QList<Item> items;
    // Errors from reading the tree are kept, and the copy goes on with whatever could be listed.
    collect(from, QString(), items, result.errors);
    FolderCopyProgress state;
    for (const Item& item : items) {
        if (item.kind == Kind::File) {
            ++state.filesTotal;
            state.bytesTotal += item.size;
        }
    }

    // Whether the destination may still be written; false after the reason
    // has been recorded.
    const auto destinationHolds = [&] {
        const QString problem = destinationCheck ? destinationCheck() : QString();
        if (!problem.isEmpty())
            result.errors.append(problem);
        return problem.isEmpty();
    };
    if (!destinationHolds())
        return result;
    if (QString reason; !makePath(to, &reason)) {
        result.errors.append(ShownText(QStringLiteral("Cannot create the folder %1: %2")).arg(destination, reason));
        return result;
    }
    // The first progress call carries the totals with nothing done yet, so a caller can size its
    // display or stop before anything is copied.
    if (progress && !progress(state)) {
        result.cancelled = true;
        return result;
    }

    // Where each source folder went: its own name, or a new one after a clash.
    QHash<QString, QString> placed;
    // The empty relative path stands for the source itself, mapped to the destination root so that
    // top-level entries find their folder.
    placed.insert(QString(), to);
    for (const Item& item : items) {
        const qsizetype slash = item.relative.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash < 0 ? QString() : item.relative.left(slash);
        const QString name = item.relative.mid(slash + 1);
        const QString sourcePath = from + QLatin1Char('/') + item.relative;
        const auto it = placed.constFind(parent);
        if (it == placed.constEnd())
            continue;  // its folder could not be made; that was reported once
        const QString targetFolder = *it;
        QString target = targetFolder + QLatin1Char('/') + name;

        switch (item.kind) {
        case Kind::Folder:
            // A folder already at the destination is merged into, not renamed. If a file or link
            // holds the name, the new folder takes a free name instead.
            if (isRealFolder(target)) {
                placed.insert(item.relative, target);
                break;
            }
            if (occupied(target))
                target = targetFolder + QLatin1Char('/') + freeName(targetFolder, name);
            if (mkdir(encoded(target).constData(), 0777) != 0) {
                result.errors.append(ShownText(QStringLiteral("Cannot create the folder %1: %2")).arg(target, systemError()));
                // The folder is not added to placed, so its contents are skipped.
                break;
            }
            placed.insert(item.relative, target);
            break;
        case Kind::Link: {
            if (occupied(target))
                target = targetFolder + QLatin1Char('/') + freeName(targetFolder, name);
            // The link text is copied exactly as read, so a relative link stays relative to its
            // new place. A result that fills the 4096-byte buffer may be cut short, so it is
            // reported as a failure.
            QByteArray link(4096, Qt::Uninitialized);
            const ssize_t n = readlink(encoded(sourcePath).constData(), link.data(), size_t(link.size()));
            if (n < 0 || n >= link.size()) {
                result.errors.append(ShownText(QStringLiteral("Cannot read the link %1: %2")).arg(sourcePath, systemError()));
                break;
            }
            link.truncate(n);
            if (symlink(link.constData(), encoded(target).constData()) != 0)
                result.errors.append(ShownText(QStringLiteral("Cannot create the link %1: %2")).arg(target, systemError()));
            break;
        }
        case Kind::File: {
            // The check runs before each file, so a destination that stops being writable ends the
            // copy instead of producing one error per remaining file.
            if (!destinationHolds())
                return result;
            if (occupied(target))
                target = targetFolder + QLatin1Char('/') + freeName(targetFolder, name);
            QString error;
            bool stopped = false;
            const bool copied = copyFile(sourcePath, target,
                                         [&](qint64 bytes) {
                                             // bytesDone grows with each block, so progress moves
                                             // even within a large file.
                                             state.bytesDone += bytes;
                                             return !progress || progress(state);
                                         },
                                         &error, &stopped);
            // A stop inside copyFile returns at once. The removed file is neither counted as done
            // nor reported as an error.
            if (stopped) {
                result.cancelled = true;
                return result;
            }
            // filesDone counts a failed file as well as a copied one, while filesCopied counts
            // only the copied ones.
            ++state.filesDone;
            if (copied)
                ++result.filesCopied;
            else
                result.errors.append(error);
            if (progress && !progress(state)) {
                result.cancelled = true;
                return result;
            }
            break;
        }
        case Kind::Other:
            result.errors.append(ShownText(QStringLiteral("Not copied, not a regular file: %1")).arg(sourcePath));
            break;
        }
    }
    // ok holds only when nothing at all was reported, including errors from listing the tree. A
    // cancelled copy returns earlier with ok still false.
    result.ok = result.errors.isEmpty();
    return result;
}

}  // namespace qvos
