/*
 * Checks how database files are told apart and how their password is changed. plainBytes undoes
 * the page cipher so files under different passwords can be compared by their plain contents, and
 * makeRawDatabase writes files with SQLite alone, without the model or the cipher. Each detection
 * case builds one file; both detectors must then answer as the case says and leave the file's
 * bytes as they were. The lock test checks that detection keeps the locks of a connection holding
 * the file open. Each PasswordChange test starts from a 300-row plain file, and every later step
 * must still give that file's fingerprint.
 */
#include "data/databasefile.h"
#include "data/pagecipher.h"
#include "tests/data/test_ciphers_support.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

using namespace ciphertest;

namespace {

// The plain bytes behind a file enciphered with `password` (none: plain).
QByteArray plainBytes(QByteArray raw, const QString& password)
{
    PageCipherTable t{};
    // BuildPageCipherTable refuses empty password bytes, so a plain file comes back as it is. A
    // file of at most 1024 bytes is only the header page, which stays plain. Since the cipher is
    // an XOR, the same call turns enciphered pages back to plain.
    if (BuildPageCipherTable(PageCipherPasswordBytes(password), t) && raw.size() > 1024)
        ApplyPageCipher(raw.data() + 1024, 1024, size_t(raw.size() - 1024), t);
    return raw;
}

// A database written by SQLite directly, with the page size given.
void makeRawDatabase(const QString& path, int pageSize, int rows)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // The page size is set before the table is created, because SQLite fixes it once the first
    // page is written.
    const QByteArray setup = QStringLiteral("PRAGMA page_size=%1; CREATE TABLE t(x TEXT);").arg(pageSize).toUtf8();
    ASSERT_EQ(sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < rows; ++i) {
        const QByteArray insert = QStringLiteral("INSERT INTO t VALUES('riga numero %1')").arg(i).toUtf8();
        ASSERT_EQ(sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

}  // namespace

TEST(DatabaseFileDetection, TellsDatabasesAndEncipheredOnesApart)
{
    qvtest::TempDir dir;
    const auto model = CreateDatabaseModel();
    // With no tables in the model, a new file holds only the table t that the case creates, so the
    // whole schema fits on the first page.
    const orm::Model oneTable(QStringLiteral("root"), {});
    const QString key = QStringLiteral("chiave");
    PageCipherTable table{};
    ASSERT_TRUE(BuildPageCipherTable(PageCipherPasswordBytes(key), table));

    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        bool database;
        bool enciphered;
    };
    const Case cases[] = {
        {"plain, 1024-byte pages", [&](const QString& p) { makeDatabase(p, QString(), *model, 50); }, true, false},
        {"plain, 4096-byte pages",
         [&](const QString& p) {
             makeRawDatabase(p, 4096, 30);
             // The byte test alone would take it for enciphered.
             const auto second = std::uint8_t(qvtest::readFile(p).at(1024));
             // With 4096-byte pages, offset 1024 still lies inside the first page and holds none
             // of SQLite's b-tree page type bytes 5, 10 and 13, yet the case expects the file to
             // be judged plain.
             EXPECT_TRUE(second != 5 && second != 10 && second != 13);
         },
         true, false},
        {"enciphered", [&](const QString& p) { makeDatabase(p, key, *model, 50); }, true, true},
        {"enciphered, its schema wholly on the plain first page",
         [&](const QString& p) {
             auto db = openWith(p, key, oneTable, true);
             ASSERT_TRUE(db);
             ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE t(x TEXT)")));
             for (int i = 0; i < 5; ++i)
                 ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO t VALUES(?)"), {QStringLiteral("riga %1").arg(i)}));
             db.reset();
             // The file is two pages: the plain header page holding the whole schema, and one
             // enciphered page for t. Its byte at 1024 also matches no page type, yet this file
             // must be judged enciphered.
             EXPECT_EQ(QFileInfo(p).size(), 2048);
             const auto second = std::uint8_t(qvtest::readFile(p).at(1024));
             EXPECT_TRUE(second != 5 && second != 10 && second != 13);
         },
         true, true},
        {"not a database", [](const QString& p) { qvtest::writeFile(p, QByteArray("testo qualsiasi\n").repeated(300)); },
         false, false},
        {"short file with the header",
         [](const QString& p) { qvtest::writeFile(p, QByteArray("SQLite format 3", 16) + QByteArray(100, '\x01')); },
         true, false},
        {"shorter than the header", [](const QString& p) { qvtest::writeFile(p, QByteArray("SQLite f")); }, false, false},
        {"empty", [](const QString& p) { qvtest::writeFile(p, QByteArray()); }, false, false},
        {"missing", [](const QString&) {}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.file(QStringLiteral("case%1.qdb").arg(n++));
        c.make(path);
        const QByteArray before = qvtest::readFile(path);
        EXPECT_EQ(IsDatabaseFile(path), c.database) << c.name;
        EXPECT_EQ(IsDatabaseFileEnciphered(path), c.enciphered) << c.name;
        // Detection only reads, so each file, including a missing one, must come out byte for byte
        // the same.
        EXPECT_EQ(qvtest::readFile(path), before) << c.name;
    }
    // An empty path, SQLite's in-memory name and a directory are each answered false.
    EXPECT_FALSE(IsDatabaseFile(QString()));
    EXPECT_FALSE(IsDatabaseFileEnciphered(QStringLiteral(":memory:")));
    EXPECT_FALSE(IsDatabaseFileEnciphered(dir.path()));
}

// The tests may look at the file that is open: they must not drop the locks
// the open connection holds (closing any descriptor of a file drops every
// POSIX lock the process holds on it).
TEST(DatabaseFileDetection, KeepsTheLocksOfTheOpenConnection)
{
    qvtest::TempDir dir;
    const auto model = CreateDatabaseModel();
    const QString path = dir.file(QStringLiteral("open.qdb"));
    makeDatabase(path, QStringLiteral("chiave"), *model, 10);
    auto db = openWith(path, QStringLiteral("chiave"), *model);
    ASSERT_TRUE(db && db->beginTransaction());  // holds SQLite's reserved byte

    // An open-file-description lock conflicts with this process's own POSIX
    // locks, so it sees whether the reserved byte is still held.
    const int probe = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(probe, 0);
    // F_OFD_GETLK leaves l_type as F_UNLCK when nothing conflicts with the write lock it asks
    // about; otherwise it reports the conflicting lock SQLite holds on that byte.
    auto reservedHeld = [&] {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x40000001;  // SQLite's reserved byte
        fl.l_len = 1;
        EXPECT_EQ(::fcntl(probe, F_OFD_GETLK, &fl), 0);
        return fl.l_type != F_UNLCK;
    };
    // This is checked before detection runs, so a later false can only mean that detection dropped
    // the lock.
    ASSERT_TRUE(reservedHeld());
    EXPECT_TRUE(IsDatabaseFile(path));
    EXPECT_TRUE(IsDatabaseFileEnciphered(path));
    EXPECT_TRUE(reservedHeld());
    EXPECT_TRUE(db->commit());
    ::close(probe);
}

class PasswordChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fingerprint of this plain file is what every later step compares against; the
        // connection is gone before a test body starts.
        makeDatabase(path, QString(), *model, 300);
        auto db = openWith(path, QString(), *model);
        ASSERT_TRUE(db);
        contents = fingerprint(*db);
    }

    // Every way of failing leaves the file byte for byte as it was, and
    // nothing beside it.
    void expectRefusedAndUntouched(const QString& oldPassword, const QString& newPassword, const char* what)
    {
        // The bytes and the folder listing are taken first, so a refusal that wrote to the file or
        // left a temporary copy beside it is caught.
        const QByteArray before = qvtest::readFile(path);
        const QStringList entries = folderEntries(dir.path());
        QString error;
        EXPECT_FALSE(ChangeDatabasePassword(path, oldPassword, newPassword, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        EXPECT_EQ(qvtest::readFile(path), before) << what;
        EXPECT_EQ(folderEntries(dir.path()), entries) << what;
    }

    // Members are built in declaration order, and dir must come before path, which asks dir for a
    // file name.
    qvtest::TempDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    QString path = dir.file(QStringLiteral("office.qdb"));
    QString contents;
};

TEST_F(PasswordChange, EnciphersReEnciphersAndDeciphersKeepingEveryByte)
{
    // Each step starts from the file the previous step left: plain to enciphered, unchanged,
    // re-enciphered to a non-ASCII password, back to plain, and finally an empty password given as
    // "" rather than as a null string.
    struct Step { QString oldPassword, newPassword; };
    const Step steps[] = {
        {QString(), QStringLiteral("uno")},
        {QStringLiteral("uno"), QStringLiteral("uno")},
        {QStringLiteral("uno"), QStringLiteral("Due è più")},
        {QStringLiteral("Due è più"), QString()},
        {QString(), QStringLiteral("")},
    };
    for (const Step& s : steps) {
        const std::string what = "'" + s.oldPassword.toStdString() + "' to '" + s.newPassword.toStdString() + "'";
        const QByteArray before = qvtest::readFile(path);
        QString error;
        ASSERT_TRUE(ChangeDatabasePassword(path, s.oldPassword, s.newPassword, &error)) << what << ": " << error.toStdString();
        const QByteArray after = qvtest::readFile(path);
        // Whatever the passwords, the plain pages must be identical, so a change rewrites only the
        // cipher.
        EXPECT_EQ(plainBytes(after, s.newPassword), plainBytes(before, s.oldPassword)) << what;
        // The same password on both sides, including both empty, must leave the file untouched.
        if (s.oldPassword == s.newPassword)
            EXPECT_EQ(after, before) << what;
        EXPECT_EQ(IsDatabaseFileEnciphered(path), !s.newPassword.isEmpty()) << what;
        // No temporary copy or journal may be left beside the file.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("office.qdb")}) << what;
        auto db = openWith(path, s.newPassword, *model);
        ASSERT_TRUE(db);
        EXPECT_EQ(integrity(*db), QStringLiteral("ok")) << what;
        EXPECT_EQ(fingerprint(*db), contents) << what;
    }
}

TEST_F(PasswordChange, LeavesFilesOfOnePageAsTheyAre)
{
    const QString onePage = dir.file(QStringLiteral("one.qdb"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(onePage.toUtf8().constData(), &raw), SQLITE_OK);
    // A fresh file given only a page size and a user version is one 1024-byte header page, which
    // the cipher never touches.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA page_size=1024; PRAGMA user_version=7;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const QString empty = dir.file(QStringLiteral("empty.qdb"));
    ASSERT_TRUE(qvtest::writeFile(empty, QByteArray()));

    // With no byte past offset 1024, enciphering and deciphering both succeed and change nothing,
    // for the one-page file and the empty one alike.
    for (const QString& file : {onePage, empty}) {
        const QByteArray before = qvtest::readFile(file);
        ASSERT_LE(before.size(), 1024);
        QString error;
        EXPECT_TRUE(ChangeDatabasePassword(file, QString(), QStringLiteral("nuova"), &error)) << error.toStdString();
        EXPECT_EQ(qvtest::readFile(file), before);
        EXPECT_TRUE(ChangeDatabasePassword(file, QStringLiteral("nuova"), QString(), &error)) << error.toStdString();
        EXPECT_EQ(qvtest::readFile(file), before);
    }
}

TEST_F(PasswordChange, RefusesWhatItCannotDoSoundly)
{
    expectRefusedAndUntouched(QStringLiteral("qualcosa"), QStringLiteral("nuova"), "old password for a plain file");

    // From here on the fixture file is enciphered with "giusta", so the next refusals face an
    // enciphered file.
    ASSERT_TRUE(ChangeDatabasePassword(path, QString(), QStringLiteral("giusta")));
    expectRefusedAndUntouched(QStringLiteral("sbagliata"), QStringLiteral("nuova"), "wrong old password");
    expectRefusedAndUntouched(QString(), QStringLiteral("nuova"), "no old password for an enciphered file");
    expectRefusedAndUntouched(QStringLiteral("sbagliata"), QString(), "wrong old password, deciphering");
    {
        // The disk fills half way through the new copy.
        FileSizeLimit limit(rlim_t(QFileInfo(path).size() / 2));
        // Once the write fails, the original must be untouched and the partial copy gone.
        expectRefusedAndUntouched(QStringLiteral("giusta"), QStringLiteral("nuova"), "full disk");
    }
    // After every refusal, the right password still opens the file with its first contents.
    auto db = openWith(path, QStringLiteral("giusta"), *model);
    ASSERT_TRUE(db);
    EXPECT_EQ(integrity(*db), QStringLiteral("ok"));
    EXPECT_EQ(fingerprint(*db), contents);
    db.reset();

    path = dir.file(QStringLiteral("large-pages.qdb"));
    makeRawDatabase(path, 4096, 200);
    // A file with 4096-byte pages is refused, unlike the 1024-byte pages that enciphered files
    // keep.
    expectRefusedAndUntouched(QString(), QStringLiteral("nuova"), "4096-byte pages");

    path = dir.file(QStringLiteral("notes.txt"));
    ASSERT_TRUE(qvtest::writeFile(path, QByteArray("appunti\n").repeated(1000)));
    expectRefusedAndUntouched(QString(), QStringLiteral("nuova"), "not a database");

    path = dir.file(QStringLiteral("missing.qdb"));
    // The attempt must not create the missing file.
    expectRefusedAndUntouched(QString(), QStringLiteral("nuova"), "missing file");
    EXPECT_FALSE(QFileInfo::exists(path));
}
