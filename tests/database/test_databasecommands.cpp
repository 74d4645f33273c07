// The recent databases of the settings file and the backups of the open
// database: what a push writes, the menu's captions, what a re-open comes to,
// and the copies with their rotation, on a fixed clock.

#include "data/models.h"
#include "data/newdatabase.h"
#include "database/backups.h"
#include "frame/databasesession.h"
#include "database/recentdatabases.h"
#include "users/settingsfile.h"
#include "platform/orm/database.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Builds a local recent entry with server and port fixed at localhost and 8080. Two local entries
// therefore differ only by file name, and files() shows each one by that name.
TDatabaseData local(const QString& file)
{
    TDatabaseData d;
    d.Server = QStringLiteral("localhost");
    d.Port = 8080;
    d.FileName = file;
    d.ConnectionMode = cmLocal;
    return d;
}

// A client entry has no file name. files() and the menu show it by its server instead.
TDatabaseData client(const QString& host, int port)
{
    TDatabaseData d;
    d.Server = host;
    d.Port = port;
    d.ConnectionMode = cmClient;
    return d;
}

// Reads slots 1 to kRecentDatabases and shows each slot by its server when the mode is client, and
// by its file name otherwise. The expectations below show an unused slot as an empty string.
QStringList files(const TSettingsFile& ini)
{
    QStringList out;
    for (int n = 1; n <= kRecentDatabases; ++n) {
        const TRecentEntry e = ReadRecentEntry(ini, n);
        out << (e.mode == cmClient ? e.server : e.fileName);
    }
    return out;
}

TEST(RecentDatabases, PushesPutTheOpenDatabaseFirstAndDropTheSixth)
{
    qvtest::TempDir dir;
    TSettingsFile ini(dir.file("quorvel.ini"));
    // An ASSERT inside a void lambda returns only from the lambda. A failed push marks the test
    // failed, but the steps after it still run.
    const auto push = [&](const TDatabaseData& d) { ASSERT_TRUE(PushRecentDatabase(ini, d)); };
    push(local("/d/a.qdb"));
    push(local("/d/a.qdb"));  // the same again: nothing moves
    // Pushing the entry that is already first adds no second copy. The list is a.qdb followed by
    // four empty slots.
    EXPECT_EQ(files(ini), (QStringList{"/d/a.qdb", "", "", "", ""}));
    push(local("/d/b.qdb"));
    push(local("/d/a.qdb"));  // A, B, A: the list keeps both A
    // Only a repeat of the first entry is skipped. A repeat further down is kept, so the pushes A,
    // B, A fill three slots.
    EXPECT_EQ(files(ini), (QStringList{"/d/a.qdb", "/d/b.qdb", "/d/a.qdb", "", ""}));
    for (const char* name : {"/d/c.qdb", "/d/d.qdb", "/d/e.qdb"})
        push(local(QString::fromLatin1(name)));
    // Starting from A, B, A, the pushes of c, d and e each shift the list down one slot. After e,
    // the six entries no longer fit in five slots, and the earliest A falls off the end.
    EXPECT_EQ(files(ini), (QStringList{"/d/e.qdb", "/d/d.qdb", "/d/c.qdb", "/d/a.qdb", "/d/b.qdb"}));
    push(client("office", 8090));
    // The client push shows as its server name and moves b.qdb, the last file, out of the list.
    EXPECT_EQ(files(ini), (QStringList{"office", "/d/e.qdb", "/d/d.qdb", "/d/c.qdb", "/d/a.qdb"}));

    // A Mode 0 ends the list: a push shifts only what comes before it, and
    // the entries behind the gap show again once it is written over.
    ASSERT_TRUE(ini.WriteString("LastDBs", "Mode2", "0"));
    // Writing Mode 0 into slot 2 leaves slot 3 as it was. Its caption is still the base name of
    // /d/d.qdb.
    EXPECT_EQ(RecentMenuCaptions(ini)[2], QStringLiteral("d.qdb"));
    // Before this push the slots hold office, then e with Mode 0, then d, c and a. Only office,
    // which comes before the gap, shifts into slot 2 and writes over e. The slots d, c and a stay
    // where they are.
    push(local("/d/f.qdb"));
    EXPECT_EQ(files(ini), (QStringList{"/d/f.qdb", "office", "/d/d.qdb", "/d/c.qdb", "/d/a.qdb"}));
    // Slot 2 keeps the mode of the entry shifted into it, so the Mode 0 gap is gone.
    EXPECT_EQ(ReadRecentEntry(ini, 2).mode, cmClient);
}

// Each slot of the hand-written file has a different mode. Mode 1 gives the file's base name, mode
// 2 gives "server:port (client)", and mode 3 gives "server:port (server)". A mode that is not a
// number ("banana") or is out of range (7) gives an empty caption.
TEST(RecentDatabases, CaptionsFollowTheModeAndGarbageGivesNone)
{
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel.ini"),
                                  "[LastDBs]\nServer1=localhost\nPort1=8080\nFilename1=/data/office.qdb\nMode1=1\n"
                                  "Server2=studio\nPort2=8090\nMode2=2\n"
                                  "Server3=localhost\nPort3=8081\nFilename3=/data/s.qdb\nMode3=3\n"
                                  "Mode4=banana\nPort4=x\nFilename4=/x.qdb\nMode5=7\n"));
    // Captions and entries are read through a const settings file, so reading writes nothing back.
    const TSettingsFile ini(dir.file("quorvel.ini"));
    EXPECT_EQ(RecentMenuCaptions(ini),
              (QStringList{"office.qdb", "studio:8090 (client)", "localhost:8081 (server)", "", ""}));
    // A port that is not a number ("x") reads as -1 rather than 0.
    EXPECT_EQ(ReadRecentEntry(ini, 4).port, -1);
}

TEST(RecentDatabases, AReopenNeedsItsFileDrivePortAndLoginAndArmsTheTimerByMode)
{
    // Predicates that answer every path with true or with false. They take the place of the
    // drive-exists and file-exists checks, so the table needs no real files.
    const auto yes = [](const QString&) { return true; };
    const auto no = [](const QString&) { return false; };
    // Each case gives the entry, whether retry is on, whether a login is given, and what the drive
    // and file checks answer. It also gives the expected kind of open and the two retry flags it
    // should arm.
    struct Case {
        const char* name;
        TRecentEntry entry;
        bool retry;
        bool login;
        bool drive;
        bool file;
        TRecentOpen::Kind kind;
        bool afterSuccess;
        bool afterFailure;
    };
    const TRecentEntry localEntry{"localhost", 8080, "/d/a.qdb", cmLocal};
    const TRecentEntry clientEntry{"studio", 8090, "", cmClient};
    const TRecentEntry servedEntry{"localhost", 8081, "/d/s.qdb", cmLocalServed};
    // A local open needs the drive, the file and a non-zero port, and it arms only the
    // after-success retry, and only when retry is on. Client and served opens need a login and arm
    // only the after-failure retry. A client open also needs a server, and a served open also
    // needs its file. Mode 0 never opens.
    const Case cases[] = {
        {"local", localEntry, true, false, true, true, TRecentOpen::Local, true, false},
        {"local, no retry", localEntry, false, false, true, true, TRecentOpen::Local, false, false},
        {"local, drive absent", localEntry, true, false, false, true, TRecentOpen::None, false, false},
        {"local, file gone", localEntry, true, false, true, false, TRecentOpen::None, false, false},
        {"local, port 0", {"localhost", 0, "/d/a.qdb", cmLocal}, true, false, true, true, TRecentOpen::None, false, false},
        {"client", clientEntry, true, true, true, true, TRecentOpen::Client, false, true},
        {"client, no login", clientEntry, true, false, true, true, TRecentOpen::None, false, false},
        {"client, no server", {"", 8090, "", cmClient}, true, true, true, true, TRecentOpen::None, false, false},
        {"served", servedEntry, true, true, true, true, TRecentOpen::Served, false, true},
        {"served, no login", servedEntry, true, false, true, true, TRecentOpen::None, false, false},
        {"served, file gone", servedEntry, true, true, true, false, TRecentOpen::None, false, false},
        {"mode 0", {"localhost", 8080, "/d/a.qdb", 0}, true, true, true, true, TRecentOpen::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No login means an empty name and password. The two lambdas have different types, so one
        // side of each ?: is wrapped in a std::function to give the operator a common type.
        const TRecentOpen open = RecentOpenFor(c.entry, c.retry, c.login ? "mario" : "", c.login ? "abc" : "",
                                               c.drive ? std::function<bool(const QString&)>(yes) : no,
                                               c.file ? std::function<bool(const QString&)>(yes) : no);
        EXPECT_EQ(open.kind, c.kind);
        EXPECT_EQ(open.retryAfterSuccess, c.afterSuccess);
        EXPECT_EQ(open.retryAfterFailure, c.afterFailure);
        // Port and file name are compared only when an open is chosen. The fields of a None result
        // are not checked.
        if (c.kind != TRecentOpen::None) {
            EXPECT_EQ(open.port, c.entry.port);
            EXPECT_EQ(open.fileName, c.entry.fileName);
        }
    }
}

// ---------------------------------------------------------------------------
// Backups

class Backups : public ::testing::Test {
protected:
    // Each test gets a new data/office.qdb with its schema completed and the program's rows added.
    // The copies are compared against this file.
    void SetUp() override
    {
        QDir().mkpath(dir.file("data"));
        QString error;
        // The ASSERT's && stops at a null database, so completeSchema is never called on a failed
        // open. The error text is printed when any of the three steps fails.
        db = orm::Database::open(dir.file("data/office.qdb"), *model, {}, &error);
        ASSERT_TRUE(db && db->completeSchema(&error) && AddProgramRowsToNewDatabase(*db, &error))
            << error.toStdString();
    }
    // Every copy is dated on one fixed day at 14:minute:second. This makes each copy's name known
    // in advance, and one minute apart gives a distinct name.
    QDateTime at(int minute, int second = 0) const { return QDateTime(QDate(2013, 3, 5), QTime(14, minute, second)); }

    qvtest::TempDir dir;
    // Members are destroyed in reverse order. The database closes first, then its model, and the
    // temporary folder goes last, after the database file is closed.
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    std::unique_ptr<orm::Database> db;
};

TEST_F(Backups, TheCopyIsNamedAfterTheDatabaseAndTheTimeInTheFolderOrTheDatabasesOwn)
{
    // The name is the database's base name, a dash, the date, the time as hours.minutes.seconds in
    // parentheses, and the .qvsnap extension.
    EXPECT_EQ(qvbackup::BackupFileName("/x/office.qdb", at(7, 9)), QStringLiteral("office-2013-03-05 (14.07.09).qvsnap"));
    qvbackup::TBackupSettings s;
    // The folder does not exist, so the copy goes next to the database, into data/.
    s.folder = dir.file("nowhere");
    ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(7, 9)), qvbackup::TBackupResult::Done);
    const QString copy = dir.file("data/office-2013-03-05 (14.07.09).qvsnap");
    ASSERT_TRUE(QFile::exists(copy));
    // The copy is byte for byte the database file.
    EXPECT_EQ(qvtest::readFile(copy), qvtest::readFile(dir.file("data/office.qdb")));
    QDir().mkpath(dir.file("copies"));
    s.folder = dir.file("copies");
    // An existing folder is used as given.
    ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(8)), qvbackup::TBackupResult::Done);
    EXPECT_TRUE(QFile::exists(dir.file("copies/office-2013-03-05 (14.08.00).qvsnap")));
    // The database is readable again after the copy.
    EXPECT_TRUE(db->isReadable());  // open again after the copy
}

TEST_F(Backups, TheRotationKeepsTheNewestCopiesOfThisDatabaseAndNothingElse)
{
    QDir().mkpath(dir.file("copies"));
    // These names are near misses for this database's copies: another database whose name starts
    // with office, another base name, a name without the time stamp, and an extra extension after
    // .qvsnap. The rotation must leave all four in place.
    const QStringList others = {"office2-2013-03-05 (14.00.00).qvsnap", "other-2013-03-05 (14.00.00).qvsnap",
                                "office-old.qvsnap", "office-2013-03-05 (14.00.00).qvsnap.txt"};
    for (const QString& name : others)
        ASSERT_TRUE(qvtest::writeFile(dir.file("copies/" + name), "keep"));
    qvbackup::TBackupSettings s;
    s.folder = dir.file("copies");
    // copies = 0 turns rotation off, so every copy is kept.
    s.copies = 0;
    for (int minute : {1, 2, 3})
        ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(minute)), qvbackup::TBackupResult::Done);
    EXPECT_EQ(qvbackup::BackupCopies(s.folder, db->fileName()).size(), 3);  // copies 0 deletes nothing

    // With copies = 2, the fourth copy leaves only the two newest, at minutes 4 and 3.
    // BackupCopies lists them newest first.
    s.copies = 2;
    ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(4)), qvbackup::TBackupResult::Done);
    EXPECT_EQ(qvbackup::BackupCopies(s.folder, db->fileName()),
              (QStringList{"office-2013-03-05 (14.04.00).qvsnap", "office-2013-03-05 (14.03.00).qvsnap"}));
    // The same minute and second gives the same name. The new copy takes the old one's place, so
    // the count stays at 2.
    ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(4)), qvbackup::TBackupResult::Done);  // same second: replaced
    EXPECT_EQ(qvbackup::BackupCopies(s.folder, db->fileName()).size(), 2);
    // Whatever the rotation did, none of the four near-miss files was deleted.
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir.file("copies/" + name))) << name.toStdString();
}

TEST_F(Backups, ACopyThatCannotBeMadeRotatesNothingAndTheDatabaseStaysOpen)
{
    qvbackup::TBackupSettings s;
    // copies = 1 would delete the minute-1 copy once a minute-2 copy exists. Because the second
    // copy fails, the first must survive.
    s.copies = 1;
    ASSERT_EQ(qvbackup::BackupDatabase(*db, s, at(1)), qvbackup::TBackupResult::Done);
    // A folder in place of the next copy's name: the copy cannot be written.
    QDir().mkpath(dir.file("data/office-2013-03-05 (14.02.00).qvsnap"));
    QString error;
    // The failure is reported as NotCopied, and the error text is filled in.
    EXPECT_EQ(qvbackup::BackupDatabase(*db, s, at(2), &error), qvbackup::TBackupResult::NotCopied);
    EXPECT_FALSE(error.isEmpty());
    // The earlier copy is still there, so no rotation ran after the failed copy.
    EXPECT_TRUE(QFile::exists(dir.file("data/office-2013-03-05 (14.01.00).qvsnap")));
    EXPECT_TRUE(db->isReadable());
}

TEST(BackupSettings, TheIntervalIsClampedAndTheRestReadAsTheFileHoldsIt)
{
    qvtest::TempDir dir;
    // Interval=0 is raised to 1, and Copy=-2 is kept as read with no clamping. Start=0 reads
    // false. enabled comes out true although the file has no key for it.
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel.ini"), "[Backup]\nInterval=0\nCopy=-2\nStart=0\nFolder=/b\n"));
    qvbackup::TBackupSettings s = qvbackup::ReadBackupSettings(TSettingsFile(dir.file("quorvel.ini")));
    EXPECT_EQ(s.interval, 1);
    EXPECT_EQ(s.copies, -2);
    EXPECT_FALSE(s.start);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.folder, QStringLiteral("/b"));
    // The file is rewritten with only an interval, so the other keys fall back to their defaults.
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel.ini"), "[Backup]\nInterval=99999\n"));
    // An interval of 99999 is lowered to 3600.
    EXPECT_EQ(qvbackup::ReadBackupSettings(TSettingsFile(dir.file("quorvel.ini"))).interval, 3600);
}

}  // namespace
