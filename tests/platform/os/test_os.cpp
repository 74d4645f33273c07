/*
 * Tests the OS layer: whole-file replacement with a given mode, the per-user key/value store,
 * autostart desktop entries, drive detection and folder tree copying. Tests that need mounts,
 * tmpfs or chroot fork a child that unshares a mount namespace (adding a user namespace when it
 * has to), so those changes never reach this machine; a child exit code of 77 means the system
 * refused and the test is skipped. ConfigHome points XDG_CONFIG_HOME at a fresh temporary folder
 * for each test and restores it afterwards, and FolderCopy gives each test src and dst paths under
 * its own temporary folder. The helpers make and treeOf build trees whose files hold their own
 * relative path, and flatten a tree to sorted "path: contents" lines, so a copy can be compared
 * line by line.
 */
#include "platform/os/atomicfile.h"
#include "platform/os/autostart.h"
#include "platform/os/drives.h"
#include "platform/os/foldercopy.h"
#include "platform/os/userstore.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace qvos;

namespace {

// Returns the permission bits of the path, including the setuid, setgid and sticky bits (mask
// 07777); stat follows links. A failed stat returns 0, which never equals an expected mode such as
// 0600.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Points the per-user folders of this process at a temporary folder.
class ConfigHome : public ::testing::Test {
protected:
    // Saves the previous value before overwriting it, so that TearDown can put it back and later
    // tests see the same environment.
    void SetUp() override
    {
        old_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", old_); }

    // Its path becomes XDG_CONFIG_HOME, so the store and autostart files of each test land here
    // and vanish with it.
    qvtest::TempDir dir;

private:
    QByteArray old_;
};

}  // namespace

// The old file is longer and more open than the new one, so the checks prove the whole content and
// the mode are replaced, not patched.
TEST(AtomicFile, ReplacesWholeWithTheGivenModeAndReportsAFolderThatIsNotThere)
{
    qvtest::TempDir dir;
    const QString path = dir.file("a.ini");
    ASSERT_TRUE(qvtest::writeFile(path, "old contents, longer than the new"));
    // Owner read and write plus other read is 0604; the expected 0600 afterwards shows that the
    // given mode wins over the old one.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_TRUE(writeFileAtomically(path, "new", 0600));
    EXPECT_EQ(qvtest::readFile(path), QByteArray("new"));
    EXPECT_EQ(modeOf(path), 0600u);
    // Hidden entries are listed too, so a dotted temporary file left behind by the write would
    // make this list differ.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.ini"});

    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.file("no/such/folder/a.ini"), "x", 0600, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ConfigHome, TheUserStoreKeepsValuesPrivateAndTheRestOfTheFile)
{
    // The path follows from XDG_CONFIG_HOME plus quorvel/registry.ini; before any write, both the
    // section and the value read as absent.
    UserStore store;
    EXPECT_EQ(store.path(), dir.path() + QStringLiteral("/quorvel/registry.ini"));
    EXPECT_FALSE(store.hasSection(QStringLiteral("Software\\Hollowmere\\Quorvel")));
    EXPECT_FALSE(store.value(QStringLiteral("Software\\Hollowmere\\Quorvel"), QStringLiteral("Username")).has_value());

    // A second, unrelated section is written first, so the later checks show that writing one
    // section keeps the rest of the file.
    ASSERT_TRUE(store.setValues(QStringLiteral("Other"), {{QStringLiteral("Keep"), QStringLiteral("me")}}));
    // The username holds leading and trailing spaces, '=', a backslash and a newline, characters
    // an ini-style line must escape; the store is expected to return it unchanged.
    ASSERT_TRUE(store.setValues(QStringLiteral("Software\\Hollowmere\\Quorvel"),
                                {{QStringLiteral("Username"), QStringLiteral(" anna=b\\c\nd ")},
                                 {QStringLiteral("Password"), QStringLiteral("e3b0c442")}}));
    // The file holds a password, so it is expected owner-only (0600) and its folder owner-only
    // (0700).
    EXPECT_EQ(modeOf(store.path()), 0600u);
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/quorvel")), 0700u);

    // Names compare without regard to case; values come back as written.
    EXPECT_EQ(store.value(QStringLiteral("software\\hollowmere\\quorvel"), QStringLiteral("USERNAME")),
              std::optional<QString>(QStringLiteral(" anna=b\\c\nd ")));
    // A section and key written in other case update the same entry, and an empty QString stays a
    // present, empty value rather than becoming absent; the Password beside it is untouched.
    ASSERT_TRUE(store.setValues(QStringLiteral("SOFTWARE\\Hollowmere\\Quorvel"),
                                {{QStringLiteral("username"), QString()}}));
    EXPECT_EQ(store.value(QStringLiteral("Software\\Hollowmere\\Quorvel"), QStringLiteral("Username")),
              std::optional<QString>(QString()));
    EXPECT_EQ(store.value(QStringLiteral("Software\\Hollowmere\\Quorvel"), QStringLiteral("Password")),
              std::optional<QString>(QStringLiteral("e3b0c442")));
    EXPECT_EQ(store.value(QStringLiteral("Other"), QStringLiteral("Keep")), std::optional<QString>(QStringLiteral("me")));

    // Removing the only key keeps its section, and removing from a section that does not exist
    // still reports success.
    ASSERT_TRUE(store.removeValue(QStringLiteral("Other"), QStringLiteral("Keep")));
    EXPECT_TRUE(store.hasSection(QStringLiteral("Other")));
    EXPECT_FALSE(store.value(QStringLiteral("Other"), QStringLiteral("Keep")).has_value());
    EXPECT_TRUE(store.removeValue(QStringLiteral("Nowhere"), QStringLiteral("Keep")));

    // Key names that are empty, contain '=', look like a section header or span two lines are each
    // refused.
    for (const char* bad : {"", "a=b", "[x]", "two\nlines"})
        EXPECT_FALSE(store.setValues(QStringLiteral("Other"), {{QString::fromLatin1(bad), QStringLiteral("v")}})) << bad;
}

TEST_F(ConfigHome, TheUserStoreReportsAFolderItCannotMake)
{
    // A plain file where the folder should be stops even root.
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel"), "in the way"));
    // A directory cannot be created where a regular file already stands, whatever the privileges,
    // so the write fails and must say why.
    UserStore store;
    QString error;
    EXPECT_FALSE(store.setValues(QStringLiteral("S"), {{QStringLiteral("K"), QStringLiteral("V")}}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ConfigHome, AutostartEntriesAreWrittenQuotedAndRemoved)
{
    // The path has a space and a '$', so the Exec line needs both quoting and escaping.
    const QString program = QStringLiteral("/opt/My Apps/quorvel$1/quorvel");
    ASSERT_TRUE(writeAutostartEntry(QStringLiteral("Quorvel"), program));
    const QString path = dir.path() + QStringLiteral("/autostart/quorvel.desktop");
    // The file name is the lowercased application name: "Quorvel" gives quorvel.desktop under the
    // autostart folder.
    EXPECT_EQ(autostartFilePath(QStringLiteral("Quorvel")), path);
    const QString text = QString::fromUtf8(qvtest::readFile(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Quorvel\n")));
    // Exec quoting, then the desktop file's own escaping of backslashes.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/quorvel\\\\$1/quorvel\"\n"))) << text.toStdString();

    // An argument and the text it must become on an Exec line.
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // A plain path stays bare; a space forces quotes; '%' is doubled; inner quotes get a backslash
    // inside quotes; the empty argument becomes "" so it still counts as an argument.
    for (const Case& c : {Case{"/usr/bin/quorvel", "/usr/bin/quorvel"}, Case{"a b", "\"a b\""},
                          Case{"100%", "100%%"}, Case{"say \"hi\"", "\"say \\\"hi\\\"\""}, Case{"", "\"\""}})
        EXPECT_EQ(desktopExecArgument(QString::fromLatin1(c.argument)), QString::fromLatin1(c.quoted)) << c.argument;

    // The extra true writes a separate quorvel-once.desktop whose Exec runs sh to delete its own
    // file ($0) and then exec the program ($1); the expected text shows the Exec quoting with the
    // desktop file's doubling of backslashes over it.
    ASSERT_TRUE(writeAutostartEntry(QStringLiteral("Quorvel"), program, true));
    const QString once = QString::fromUtf8(qvtest::readFile(dir.path() + QStringLiteral("/autostart/quorvel-once.desktop")));
    EXPECT_TRUE(once.contains(QStringLiteral("Exec=/bin/sh -c \"rm -f -- \\\\\"\\\\$0\\\\\"; exec \\\\\"\\\\$1\\\\\"\"")))
        << once.toStdString();

    // Removing deletes only the regular entry and leaves the one-shot entry; removing again, with
    // nothing left, still succeeds.
    ASSERT_TRUE(removeAutostartEntry(QStringLiteral("Quorvel")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/autostart/quorvel-once.desktop")));
    EXPECT_TRUE(removeAutostartEntry(QStringLiteral("Quorvel")));
}

// Each mount root ends in '/', so "/media/anna/USB2" does not match "/media/anna/USB/" by prefix.
// Empty, relative and network-style paths are never present; a path under a listed mount, or its
// mount point without the slash, is present; unlisted folders under /media, /run/media and /mnt
// count as gone volumes, while /srv lies on "/" and is present.
TEST(Drives, APathIsOnAPresentDriveUnlessItsRemovableVolumeIsGone)
{
    const QStringList mounts{QStringLiteral("/"), QStringLiteral("/media/anna/USB/"), QStringLiteral("/home/")};
    struct Case {
        const char* path;
        bool present;
    };
    const Case cases[] = {
        {"", false},
        {"relative/file.qdb", false},
        {"//server/share/file.qdb", false},
        {"\\\\server\\share\\file.qdb", false},
        {"/media/anna/USB/db/file.qdb", true},
        {"/media/anna/USB", true},
        {"/media/anna/USB2/file.qdb", false},
        {"/run/media/anna/STICK/file.qdb", false},
        {"/mnt/backup/file.qdb", false},
        {"/srv/quorvel/file.qdb", true},
        {"/home/anna/file.qdb", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(driveOfPathExists(QString::fromLatin1(c.path), mounts), c.present) << c.path;

    // On the real machine "/" must be among the roots and every root must end in '/', the form the
    // cases above rely on.
    const QStringList real = mountedDriveRoots();
    EXPECT_TRUE(real.contains(QStringLiteral("/")));
    for (const QString& root : real)
        EXPECT_TRUE(root.endsWith(QLatin1Char('/'))) << root.toStdString();
}

namespace {

// What a process whose root is `root` sees of the drives, as the lines
// "listed=" (whether its mounts name "/"), "roots=", "srv=" and "usb=". The
// process is a child in a private mount namespace (a user namespace too when
// the system gives no other), with /proc bound into the new root and, when
// bindRoot, the root bound onto itself first, as a container does. Answers
// the child's exit code: 0, or 77 with the reason when the system allows no
// such namespace.
int driveViewFromRoot(const QString& root, bool bindRoot, QString* out)
{
    // The child writes its report into the pipe and the parent reads it up to end of file.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // The byte paths are encoded in the parent, before the fork, so the child only uses ready
    // buffers.
    const QByteArray rootPath = QFile::encodeName(root);
    const QByteArray procPath = QFile::encodeName(root + QStringLiteral("/proc"));
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Writes the report and leaves with _exit, which runs no atexit handlers or destructors of
        // the gtest process copied by the fork.
        const auto reply = [&](const QByteArray& text, int code) {
            (void)!write(fds[1], text.constData(), size_t(text.size()));
            _exit(code);
        };
        const auto refused = [&](const char* step) {
            reply(QByteArray(step) + ": " + strerror(errno), 77);
        };
        // A mount namespace alone needs privilege; if that is refused, a user namespace together
        // with it is tried, which an unprivileged user may be allowed.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            refused("unshare");
        // Marks every mount private, recursively, so the binds below do not propagate back to the
        // parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            refused("private mounts");
        // Binding the folder onto itself makes it a mount point, so after the chroot mountinfo
        // lists a mount at "/"; a plain folder gives none.
        if (bindRoot && mount(rootPath.constData(), rootPath.constData(), nullptr, MS_BIND, nullptr) != 0)
            refused("bind the root");
        // /proc is bound into the new root so that /proc/self/mountinfo can still be read after
        // the chroot.
        if (mount("/proc", procPath.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            refused("bind /proc");
        if (chroot(rootPath.constData()) != 0 || chdir("/") != 0)
            refused("chroot");
        // Field 4 of a mountinfo line is the mount point as seen from this process's root; listed
        // becomes true when any line names "/".
        bool listed = false;
        QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
        if (mountInfo.open(QIODevice::ReadOnly))
            for (const QByteArray& line : mountInfo.readAll().split('\n'))
                listed = listed || line.split(' ').value(4) == "/";
        // Four lines: listed, the roots joined by '|', and whether a path on the root drive and
        // one under an unmounted USB folder count as present.
        reply("listed=" + QByteArray::number(listed) + "\nroots=" + mountedDriveRoots().join('|').toUtf8()
                  + "\nsrv=" + QByteArray::number(driveOfPathExists(QStringLiteral("/srv/quorvel/file.qdb")))
                  + "\nusb=" + QByteArray::number(driveOfPathExists(QStringLiteral("/media/anna/USB/file.qdb"))),
              0);
    }
    // The parent closes its write end so that read returns 0 once the child has exited; otherwise
    // the loop below would block.
    close(fds[1]);
    // The fork failed, so no child will write and the read end is closed too.
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    // Reaps the child; a child killed by a signal gives -1 rather than an exit code.
    waitpid(child, &status, 0);
    *out = QString::fromUtf8(text);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A fresh system root is often a plain folder (a chroot) or a folder bound
// onto itself (a container); either way every path lies on the root drive.
TEST(Drives, RootInAChroot)
{
    struct Case {
        const char* what;
        bool bindRoot;
    };
    const Case cases[] = {{"a plain folder", false}, {"a folder bound onto itself", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir root;
        // The proc folder must exist as the target of the /proc bind inside the child.
        ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("proc"))));
        QString seen;
        const int code = driveViewFromRoot(root.path(), c.bindRoot, &seen);
        // 77 means a namespace step was refused; the reason the child wrote is shown with the
        // skip.
        if (code == 77)
            GTEST_SKIP() << "no private mount namespace here: " << seen.toStdString();
        ASSERT_EQ(code, 0) << seen.toStdString();
        const QStringList lines = seen.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4) << seen.toStdString();
        // Only the self-bound folder is a mount point, so "/" is listed in mountinfo only in that
        // case, yet the roots must contain "/" either way.
        EXPECT_EQ(lines[0], QStringLiteral("listed=%1").arg(int(c.bindRoot)));
        EXPECT_TRUE(lines[1].mid(6).split(QLatin1Char('|')).contains(QStringLiteral("/"))) << seen.toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("srv=1"));
        EXPECT_EQ(lines[3], QStringLiteral("usb=0"));
    }
}

namespace {

// The files below a folder with their contents (links as "-> target"),
// as "relative path: contents", in order of path.
QStringList treeOf(const QString& root)
{
    // Held in a std::function so the lambda can call itself for each subfolder; entries come
    // sorted by name.
    QStringList lines;
    const std::function<void(const QString&)> walk = [&](const QString& rel) {
        const QDir dir(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : entries) {
            const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
            // A link is shown by its target with the root prefix removed, not followed, so a loop
            // ends and the text is the same wherever the temporary folder is.
            if (fi.isSymLink())
                lines << r + QStringLiteral(" -> ") + fi.symLinkTarget().remove(root);
            else if (fi.isDir()) {
                lines << r + QLatin1Char('/');
                walk(r);
            } else
                lines << r + QStringLiteral(": ") + QString::fromUtf8(qvtest::readFile(fi.filePath()));
        }
    };
    walk(QString());
    return lines;
}

// A name ending in '/' makes a folder; any other file is written with its own relative path as
// contents, so a copy shows where it came from. A failed ASSERT returns from this function only.
void make(const QString& root, const QStringList& files)
{
    for (const QString& f : files) {
        const QString path = root + QLatin1Char('/') + f;
        if (f.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(qvtest::writeFile(path, f.toUtf8()));
        }
    }
}

}  // namespace

class FolderCopy : public ::testing::Test {
protected:
    QString src() const { return dir.file("src"); }
    QString dst() const { return dir.file("dst"); }
    qvtest::TempDir dir;
};

// The destination already has clashing names: a.txt and "a - Copy.txt" exist, so the incoming
// a.txt becomes "a - Copy (2).txt"; b.pdf becomes "b - Copy.pdf"; a file stands at sub/deeper, so
// the folder goes to "deeper - Copy/". Five files are copied: a.txt, .hidden, b.pdf, c and
// archive.tar.gz; the empty folder is made but not counted.
TEST_F(FolderCopy, CopiesANestedTreeWithProgressAndKeepsWhatIsThereUnderNewNames)
{
    make(src(), {"a.txt", ".hidden", "empty/", "sub/b.pdf", "sub/deeper/c", "sub/archive.tar.gz"});
    make(dst(), {"a.txt", "a - Copy.txt", "sub/b.pdf", "sub/deeper", "other.txt"});
    ASSERT_TRUE(qvtest::writeFile(dst() + QStringLiteral("/a.txt"), "kept"));
    // Replaces the folder made above with a file of the same name.
    ASSERT_TRUE(QFile::remove(dst() + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(qvtest::writeFile(dst() + QStringLiteral("/sub/deeper"), "a file where a folder comes"));

    QList<FolderCopyProgress> seen;
    const FolderCopyResult r = copyFolderTree(src(), dst(), [&](const FolderCopyProgress& p) {
        seen.append(p);
        return true;
    });
    EXPECT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.filesCopied, 5);
    EXPECT_EQ(treeOf(dst()), (QStringList{
                                 ".hidden: .hidden",
                                 "a - Copy (2).txt: a.txt",
                                 "a - Copy.txt: a - Copy.txt",
                                 "a.txt: kept",
                                 "empty/",
                                 "other.txt: other.txt",
                                 "sub/",
                                 "sub/archive.tar.gz: sub/archive.tar.gz",
                                 "sub/b - Copy.pdf: sub/b.pdf",
                                 "sub/b.pdf: sub/b.pdf",
                                 "sub/deeper: a file where a folder comes",
                                 "sub/deeper - Copy/",
                                 "sub/deeper - Copy/c: sub/deeper/c",
                             }));
    // The last progress report must show every file and byte done.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().filesDone, 5);
    EXPECT_EQ(seen.last().filesTotal, 5);
    EXPECT_EQ(seen.last().bytesDone, seen.last().bytesTotal);
    EXPECT_GT(seen.last().bytesTotal, 0);
}

// sub/up points at its parent, a loop a walk that followed links would never leave; the dangling
// link has no target at all. All three must arrive as links.
TEST_F(FolderCopy, LinksAreCopiedAsLinksSoALoopEnds)
{
    make(src(), {"sub/file.txt"});
    ASSERT_EQ(symlink("..", QFile::encodeName(src() + QStringLiteral("/sub/up")).constData()), 0);
    ASSERT_EQ(symlink("sub/file.txt", QFile::encodeName(src() + QStringLiteral("/link.txt")).constData()), 0);
    ASSERT_EQ(symlink("/nowhere", QFile::encodeName(src() + QStringLiteral("/dangling")).constData()), 0);
    const FolderCopyResult r = copyFolderTree(src(), dst());
    EXPECT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
    // readlink writes no terminating zero; the zeroed buffer and the size minus one keep one.
    char target[64] = {};
    ASSERT_GT(readlink(QFile::encodeName(dst() + QStringLiteral("/sub/up")).constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "..");
    EXPECT_TRUE(QFileInfo(dst() + QStringLiteral("/link.txt")).isSymLink());
    EXPECT_TRUE(QFileInfo(dst() + QStringLiteral("/dangling")).isSymLink());
    EXPECT_EQ(qvtest::readFile(dst() + QStringLiteral("/sub/file.txt")), QByteArray("sub/file.txt"));
}

// A new folder right under "/" (a drive's root) is made and filled, not
// taken for the root itself. The copy runs in a child process chrooted
// into a temporary folder, so the real root is never touched.
TEST_F(FolderCopy, ANewFolderUnderTheRootIsTheDestination)
{
    // The child needs privilege for chroot; when not root it takes a user namespace, and 77 marks
    // a refusal. The destination "/quorvelusb/" keeps its trailing slash, so the copy must land in
    // a new folder, not in the root.
    make(dir.file("root/src"), {"a.txt", "inner/b.txt"});
    const QByteArray rootPath = QFile::encodeName(dir.file("root"));
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() != 0 && unshare(CLONE_NEWUSER) != 0)
            _exit(77);
        if (chroot(rootPath.constData()) != 0 || chdir("/") != 0)
            _exit(77);
        const FolderCopyResult r = copyFolderTree(QStringLiteral("/src"), QStringLiteral("/quorvelusb/"));
        _exit(r.ok && r.filesCopied == 2 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no chroot here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(treeOf(dir.file("root/quorvelusb")), QStringList({"a.txt: a.txt", "inner/", "inner/b.txt: inner/b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("root/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("root/inner")));
}

// A fifo in the source cannot be copied; srclink points at the source, so a destination reached
// through it still lies inside the source.
TEST_F(FolderCopy, RefusesOrReportsWhatItCannotDo)
{
    make(src(), {"a.txt", "inner/b.txt"});
    ASSERT_TRUE(qvtest::writeFile(dir.file("plain"), "a file, not a folder"));
    ASSERT_EQ(mkfifo(QFile::encodeName(src() + QStringLiteral("/pipe")).constData(), 0600), 0);
    ASSERT_EQ(symlink(QFile::encodeName(src()).constData(), QFile::encodeName(dir.file("srclink")).constData()), 0);

    struct Case {
        QString source;
        QString destination;
        const char* error;
        int filesCopied;
    };
    // Each case gives the source and destination, a text the errors must contain and how many
    // files were still copied.
    const Case cases[] = {
        {dir.file("missing"), dst(), "does not exist", 0},
        {src(), QString(), "No destination", 0},
        {src(), src(), "lies inside", 0},
        {src(), src() + QStringLiteral("/inner/new"), "lies inside", 0},
        {src(), dir.file("srclink") + QStringLiteral("/x"), "lies inside", 0},
        {src(), src() + QStringLiteral("/../src/y"), "lies inside", 0},
        // Under a regular file nothing can be made, not even by root.
        {src(), dir.file("plain") + QStringLiteral("/dst"), "Cannot create the folder", 0},
        // The pipe is reported and left out; the files are copied.
        {src(), dst(), "not a regular file", 2},
    };
    for (const Case& c : cases) {
        const FolderCopyResult r = copyFolderTree(c.source, c.destination);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_EQ(r.filesCopied, c.filesCopied) << c.error;
        EXPECT_TRUE(r.errors.join(QLatin1Char('\n')).contains(QLatin1String(c.error)))
            << c.error << ": " << r.errors.join(QLatin1Char('\n')).toStdString();
    }
    // A refused destination inside the source must not have been created, and the pipe must not
    // reach the copy.
    EXPECT_FALSE(QFileInfo::exists(src() + QStringLiteral("/inner/new")));
    EXPECT_FALSE(QFileInfo::exists(dst() + QStringLiteral("/pipe")));
}

// The callback answers false once one file is done, so the copy stops there: cancelled, not ok,
// one file in the destination.
TEST_F(FolderCopy, StopsWhenTheProgressSaysSo)
{
    make(src(), {"1.txt", "2.txt", "3.txt"});
    int calls = 0;
    const FolderCopyResult r = copyFolderTree(src(), dst(), [&](const FolderCopyProgress& p) {
        ++calls;
        return p.filesDone < 1;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.filesCopied, 1);
    EXPECT_EQ(QDir(dst()).entryList(QDir::Files).size(), 1);
}

// Each failed path carries the system's own reason. A drive that is full
// is a small file system mounted in a private mount namespace of a child
// process, so nothing of this machine fills up.
TEST_F(FolderCopy, AFullDriveNamesTheSystemsReason)
{
    // The 256 KiB file cannot fit into the 64 KiB tmpfs mounted below; the small file can.
    make(src(), {"small.txt"});
    ASSERT_TRUE(qvtest::writeFile(src() + QStringLiteral("/big.bin"), QByteArray(256 * 1024, 'b')));
    ASSERT_TRUE(QDir().mkpath(dst()));
    const QByteArray target = QFile::encodeName(dst());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(77);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        const FolderCopyResult r = copyFolderTree(src(), dst());
        // Reports the count, the errors and the files left in the destination, one per line, since
        // the tmpfs is visible only inside the child.
        const QByteArray report = QByteArray::number(r.filesCopied) + '\n' + r.errors.join(QLatin1Char('\n')).toUtf8()
                                + "\nleft:" + QDir(dst()).entryList(QDir::Files).join(QLatin1Char(',')).toUtf8();
        (void)!write(fds[1], report.constData(), size_t(report.size()));
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(fds[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QStringList lines = QString::fromUtf8(report).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << report.constData();
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    EXPECT_EQ(lines[1], QStringLiteral("Cannot write %1/big.bin: %2").arg(dst(), QString::fromLocal8Bit(std::strerror(ENOSPC))));
    // The part that fitted is not left behind as if it were the file.
    EXPECT_EQ(lines[2], QStringLiteral("left:small.txt"));
}

// The check answers a reason once it has been called more than holdsFor times. The counts show a
// check before the folder is made and before each file: 0 stops before the folder, 1 after making
// it, 3 after two files, and 100 never stops.
TEST_F(FolderCopy, StopsWhenTheDestinationNoLongerHolds)
{
    make(src(), {"1.txt", "2.txt", "3.txt"});
    struct Case {
        int holdsFor;  // checks answered "fine" before the first refusal
        int filesCopied;
        bool made;  // the destination folder was made
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {3, 2, true}, {100, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdsFor);
        // Each case starts without a destination, so made reflects only this run.
        QDir(dst()).removeRecursively();
        int checks = 0;
        const FolderCopyResult r = copyFolderTree(src(), dst(), {}, [&] {
            return ++checks > c.holdsFor ? QStringLiteral("the drive went away") : QString();
        });
        EXPECT_EQ(r.filesCopied, c.filesCopied);
        EXPECT_EQ(r.ok, c.filesCopied == 3);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.errors.contains(QStringLiteral("the drive went away")), c.filesCopied < 3);
        EXPECT_EQ(QFileInfo::exists(dst()), c.made);
    }
}
