/*
 * Tests small file, picture and desktop helpers against real files, widgets and environment: the
 * kind number chosen from a file's extension, a file's size as text, listing files newest first,
 * decoding pictures from stored bytes, the remembered login and the autostart entry, finding
 * windows by object name, and choosing a folder through a scripted prompter. The SavedLogin
 * fixture points XDG_CONFIG_HOME at a temporary folder for its tests and puts the old value back
 * afterwards, so both the remembered login and the autostart entry are written under that folder.
 */
#include "data/files.h"
#include "data/forms.h"
#include "data/pictures.h"
#include "data/registry.h"
#include "platform/os/autostart.h"
#include "platform/os/userstore.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Only the text after the last dot of the name counts, compared without regard to case: pptx is
// not ppt, archive.tar.gz is judged by gz, a dot in a folder name is ignored with either
// separator, a leading dot still starts an extension and a trailing dot leaves none; an unlisted
// or absent extension gets 0.
TEST(FileKinds, FollowTheExtensionWithoutRegardToCase)
{
    struct Case {
        const char* name;
        int kind;
    };
    const Case cases[] = {
        {"report.PDF", 9},        {"photo.jpeg", 2},      {"slides.pptx", 0},  {"README", 0},
        {"setup.exe", 1},         {"run.Bat", 1},         {"x.com", 1},        {"scan.TIFF", 2},
        {"notes.txt", 3},         {"letter.docx", 4},     {"data.csv", 5},     {"book.xlsx", 5},
        {"talk.odp", 6},          {"talk.ppt", 6},        {"all.zip", 7},      {"all.rar", 7},
        {"song.ogg", 8},          {"plan.dwg", 10},       {"plan.dxf", 10},    {"archive.tar.gz", 0},
        {"/home/a.pdf/readme", 0}, {"C:\\docs.pdf\\readme", 0}, {".txt", 3}, {"name.", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileKindOfExtension(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST(FileSizes, InBytesOrWholeKilobytesRoundedHalfToEven)
{
    qvtest::TempDir dir;
    struct Case {
        qint64 bytes;
        const char* plain;
        const char* kilobytes;
    };
    // Mode 0 gives the byte count; mode 1 divides by 1000 and rounds half to even with at least
    // 1KB: 1499 gives 1, 1500 gives 2, 2500 gives 2, 3500 gives 4, and 0 still shows 1KB.
    // 5000000000 needs more than 32 bits.
    const Case cases[] = {
        {0, "0", "1KB"},           {999, "999", "1KB"},          {1000, "1000", "1KB"},
        {1499, "1499", "1KB"},     {1500, "1500", "2KB"},        {2500, "2500", "2KB"},
        {3500, "3500", "4KB"},     {10500, "10500", "10KB"},     {123456, "123456", "123KB"},
        {5000000000LL, "5000000000", "5000000KB"},
    };
    for (const Case& c : cases) {
        // One file per case, named by its size, so no case reads another case's file.
        const QString path = dir.file(QStringLiteral("f%1").arg(c.bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.bytes));  // sparse: no disk space taken
        f.close();
        EXPECT_EQ(FileSizeText(path, 0), QString::fromLatin1(c.plain));
        EXPECT_EQ(FileSizeText(path, 1), QString::fromLatin1(c.kilobytes)) << c.bytes;
        EXPECT_EQ(FileSizeByName(path, 0), QString::fromLatin1(c.plain));
    }
    // A missing file gives -1 from FileSizeByName but an empty text from FileSizeText, and a
    // folder gives an empty text too.
    EXPECT_EQ(FileSizeByName(dir.file("missing")), QStringLiteral("-1"));
    EXPECT_EQ(FileSizeText(dir.file("missing"), 1), QString());
    EXPECT_EQ(FileSizeText(dir.path(), 1), QString());
}

TEST(FilesByDate, RegularFilesNewestFirstAndEqualTimesInOrderOfName)
{
    qvtest::TempDir dir;
    struct File {
        const char* name;
        qint64 time;
    };
    // Modification times are offsets from one base second, so only their order matters; c and a
    // tie at 300.
    for (const File& f : {File{"b.qdb", 100}, File{"c.qdb", 300}, File{"a.qdb", 300}, File{"d.qdb", 200},
                          File{"note.txt", 999}, File{".hidden.qdb", 150}}) {
        QFile file(dir.file(QString::fromLatin1(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + f.time), QFileDevice::FileModificationTime));
    }
    // A folder and a symbolic link that match the pattern must be left out, since only regular
    // files are listed; a hidden file is kept.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.qdb")));
    // The link's target is relative, so it points at a.qdb in the same folder.
    ASSERT_EQ(symlink("a.qdb", QFile::encodeName(dir.file("link.qdb")).constData()), 0);

    // Bare names, newest first: a and c (300) in order of name, then d (200), .hidden.qdb (150)
    // and b (100).
    EXPECT_EQ(ListFilesByDate(dir.file("*.qdb")),
              (QStringList{"a.qdb", "c.qdb", "d.qdb", ".hidden.qdb", "b.qdb"}));
    EXPECT_EQ(ListFilesByDate(dir.file("*.txt")), QStringList{"note.txt"});
    EXPECT_EQ(ListFilesByDate(dir.file("*.none")), QStringList());
    // A pattern in a folder that does not exist yields an empty list rather than a failure.
    EXPECT_EQ(ListFilesByDate(dir.file("missing/*.qdb")), QStringList());
}

TEST(Pictures, DecodeTheCommonFormatsAndNothingElse)
{
    QImage source(7, 5, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 60));
    // Qt writes the same 7 by 5 picture in each format, and BlobToBitmap must read it back.
    for (const char* format : {"PNG", "JPEG", "BMP", "TIFF"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(source.save(&buffer, format)) << format;
        const QImage image = BlobToBitmap(bytes);
        ASSERT_FALSE(image.isNull()) << format;
        EXPECT_EQ(image.size(), QSize(7, 5)) << format;
        // Fine as far as the format goes; JPEG loses a little.
        const QColor c = image.pixelColor(3, 2);
        // Eight levels of slack absorb JPEG's loss; blue is not checked.
        EXPECT_NEAR(c.red(), 200, 8) << format;
        EXPECT_NEAR(c.green(), 30, 8) << format;
    }
    // Qt writes no GIF: a one-pixel GIF by hand.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
    const QImage one = BlobToBitmap(gif);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(1, 1));

    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    // Empty bytes, plain text and a PNG cut to its first 24 bytes must all give a null image; the
    // cut PNG keeps its header but no pixel data.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a picture at all"), png.left(24)})
        EXPECT_TRUE(BlobToBitmap(bad).isNull()) << bad.size();
}

namespace {

// Redirects the per-user configuration folder to a temporary folder for each test and restores the
// previous value afterwards.
class SavedLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", old_); }
    qvtest::TempDir dir;

private:
    QByteArray old_;
};

}  // namespace

TEST_F(SavedLogin, IsWrittenForItsOwnerOnlyAndEmptiedWithoutLosingTheKey)
{
    // Before anything is written both reads give an empty string.
    EXPECT_EQ(ReadSavedUsername(), QString());
    EXPECT_EQ(ReadSavedPassword(), QString());

    ASSERT_TRUE(WriteSavedLogin(QStringLiteral("anna"), QStringLiteral("9fbe2ffdb6bf8ba1")));
    EXPECT_EQ(ReadSavedUsername(), QStringLiteral("anna"));
    EXPECT_EQ(ReadSavedPassword(), QStringLiteral("9fbe2ffdb6bf8ba1"));
    const QString path = dir.path() + QStringLiteral("/quorvel/registry.ini");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // The store's file must be readable and writable by its owner only, with no group or other
    // bits set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Writing two empty strings empties the values, but the section under kSavedLoginKey stays in
    // the store.
    ASSERT_TRUE(WriteSavedLogin(QString(), QString()));
    EXPECT_EQ(ReadSavedUsername(), QString());
    EXPECT_EQ(ReadSavedPassword(), QString());
    EXPECT_TRUE(qvos::UserStore().hasSection(kSavedLoginKey));

    // Where the store cannot be written the caller hears of it.
    ASSERT_TRUE(QDir(dir.path() + QStringLiteral("/quorvel")).removeRecursively());
    // A plain file where the store's folder belongs makes the write fail, and WriteSavedLogin
    // reports that by returning false.
    ASSERT_TRUE(qvtest::writeFile(dir.path() + QStringLiteral("/quorvel"), "in the way"));
    EXPECT_FALSE(WriteSavedLogin(QStringLiteral("anna"), QStringLiteral("x")));
}

TEST_F(SavedLogin, AutostartIsAnEntryOfTheDesktopsAutostartFolder)
{
    // The entry is a .desktop file in the autostart folder under the redirected configuration
    // folder, named after the lowercase form of the name passed in.
    const QString entry = dir.path() + QStringLiteral("/autostart/quorvel.desktop");
    ASSERT_TRUE(WriteAutostart(QStringLiteral("Quorvel"), QStringLiteral("/opt/quorvel/quorvel"), false));
    // The Exec line must hold the program path exactly, on a line of its own.
    EXPECT_TRUE(QString::fromUtf8(qvtest::readFile(entry)).contains(QStringLiteral("\nExec=/opt/quorvel/quorvel\n")));
    ASSERT_TRUE(RemoveAutostart(QStringLiteral("Quorvel")));
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST(Windows, AreFoundByTheirExactNameUntilFreed)
{
    // An unparented widget that is never shown; IsFormOpen still finds it by its object name.
    auto* alarm = new QWidget;
    alarm->setObjectName(QStringLiteral("AllarmForm"));
    EXPECT_TRUE(IsFormOpen(QStringLiteral("AllarmForm")));  // shown or not
    // The name must match with case.
    EXPECT_FALSE(IsFormOpen(QStringLiteral("allarmform")));
    EXPECT_FALSE(IsFormOpen(QStringLiteral("ProjectForm")));
    // Once the widget is deleted it is no longer found.
    delete alarm;
    EXPECT_FALSE(IsFormOpen(QStringLiteral("AllarmForm")));
}

TEST(Folders, AreChosenThroughThePrompter)
{
    // The prompter answers the first folder request with this path; the second request has no
    // answer queued and gets the empty string of a cancel.
    qvtest::ScriptedPrompter prompter;
    prompter.answerFolder(QStringLiteral("/home/anna/export"));
    EXPECT_EQ(BrowseForFolder(QStringLiteral("Export"), QStringLiteral("/home/anna"), false),
              QStringLiteral("/home/anna/export"));
    EXPECT_EQ(BrowseForFolder(QStringLiteral("Export"), QString(), true), QString());  // cancelled
    // Every request is recorded with its caption, starting path and whether a new folder may be
    // made, the cancelled one included.
    ASSERT_EQ(prompter.shown().size(), 2);
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Export"));
    EXPECT_EQ(prompter.shown()[0].path, QStringLiteral("/home/anna"));
    EXPECT_FALSE(prompter.shown()[0].allowNewFolder);
    EXPECT_TRUE(prompter.shown()[1].allowNewFolder);
}
