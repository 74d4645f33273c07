// The program's entry: one instance per user session, the languages, and
// the settings file that the start reads.

#include "frame/programentry.h"
#include "users/settingsfile.h"
#include "platform/i18n/languagemanager.h"
#include "platform/os/singleinstance.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

#include <unistd.h>

namespace {

// Instances of the helper program, each with the lock folders in one temporary folder.
class InstanceTest : public ::testing::Test {
protected:
    // Each helper instance gets a runtime folder and TMPDIR inside this test's temporary folder,
    // so its lock files stay apart from the user's own. The runtime folder is made owner-only, as
    // XDG runtime folders are.
    std::unique_ptr<QProcess> launch()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(dir.file("runtime"));
        QFile::setPermissions(dir.file("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file("runtime"));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QV_INSTANCE_HELPER), {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Waits at most 100 rounds of 100 ms for a whole line. It stops early once the process has
    // ended with nothing left to read, and then returns an empty line.
    static QByteArray firstLine(QProcess& p)
    {
        for (int i = 0; i < 100 && !p.canReadLine(); ++i)
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
                break;
        return p.readLine().trimmed();
    }

    // Closing standard input comes first; the helper must then end on its own within 10 s with
    // exit code 0.
    static void end(QProcess& p)
    {
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }

    qvtest::TempDir dir;
};

TEST_F(InstanceTest, ASecondInstanceSaysSoAndEndsWhileTheFirstRunsOn)
{
    auto first = launch();
    ASSERT_EQ(firstLine(*first), QByteArray("running"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("runtime/Quorvel.lock")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("Quorvel.lock")));  // the Global\ twin

    // The refused instance ends by itself with code 3 and the refusal text, and the first instance
    // keeps running.
    auto second = launch();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 3);
    EXPECT_EQ(second->readAllStandardOutput(),
              QByteArray("refused: [Quorvel] You cannot start more than one instance of Quorvel.\n"
                         "Use the instance has already started.\n"));
    EXPECT_EQ(first->state(), QProcess::Running);

    // Once the first ended, the next one starts.
    end(*first);
    auto third = launch();
    EXPECT_EQ(firstLine(*third), QByteArray("running"));
    end(*third);
}

TEST_F(InstanceTest, TheLockOfAnInstanceThatDiedIsTakenOver)
{
    auto first = launch();
    ASSERT_EQ(firstLine(*first), QByteArray("running"));
    // A killed process leaves its lock file behind, as the next check shows. The next instance
    // must still start.
    first->kill();
    first->waitForFinished(10000);
    ASSERT_TRUE(QFileInfo::exists(dir.file("runtime/Quorvel.lock")));
    auto next = launch();
    EXPECT_EQ(firstLine(*next), QByteArray("running"));
    end(*next);
}

TEST_F(InstanceTest, ALongRunningInstanceKeepsItsLock)
{
    // The lock of a process that still runs never turns stale by its age.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    qvos::NamedLock held(QStringLiteral("QuorvelTest"));
    ASSERT_TRUE(held.create());
    QFile file(held.path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The lock file's modification time is moved two days back, so only its age could make it look
    // stale.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    file.close();
    qvos::NamedLock again(QStringLiteral("QuorvelTest"));
    EXPECT_FALSE(again.create());
    EXPECT_TRUE(held.isHeld());
    // A second create on the object that already holds the lock fails as well.
    EXPECT_FALSE(held.create());
}

TEST(NamedLocks, PlainNamesLiveInTheRuntimeFolderGlobalOnesInTheSharedOne)
{
    qvtest::TempDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(qvos::namedLockPath(QStringLiteral("Quorvel")), dir.file("Quorvel.lock"));
    EXPECT_EQ(qvos::namedLockPath(QStringLiteral("Global\\Quorvel")), QDir(QDir::tempPath()).filePath("Quorvel.lock"));
    // A name never leaves its folder.
    EXPECT_EQ(QFileInfo(qvos::namedLockPath(QStringLiteral("../x/y"))).absolutePath(), dir.path());
}

// ---------------------------------------------------------------------------

TEST(ProgramEntry, LanguagesFromBesideTheProgramElseEnglish)
{
    qvtest::TempDir dir;
    // SetUpLanguages is expected to use the "languages" folder under the given path. There,
    // qvmain.en.lng is the only file and gives the name read from its [Language] section.
    QDir().mkpath(dir.file("languages"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("languages/qvmain.en.lng"), "[Language]\nName=English\n"));
    qvi18n::LanguageManager languages(QStringLiteral("qvmain"));
    qventry::SetUpLanguages(languages, dir.path());
    EXPECT_EQ(languages.folder(), dir.file("languages"));
    EXPECT_EQ(languages.LanguageCode(), QStringLiteral("en"));
    EXPECT_EQ(languages.LanguageName(), QStringLiteral("English"));
}

// ---------------------------------------------------------------------------

TEST(SettingsFile, ReadsByTheProfileRules)
{
    qvtest::TempDir dir;
    // CRLF lines with a comment, a key before any section, a repeated key in another case, quoted
    // values, number forms, and a second [Start] section.
    ASSERT_TRUE(qvtest::writeFile(dir.file("quorvel.ini"),
                                  "Stray=before any section\r\n"
                                  "[Start]\r\n"
                                  "; LastDB=0\r\n"
                                  "  LastDB  =  0  \r\n"
                                  "lastdb=1\r\n"
                                  "Hidden=\"0\"\r\n"
                                  "Name='with blanks '\r\n"
                                  "Half=\"open\r\n"
                                  "[ update ]\r\n"
                                  "CheckUpdate=$1F\r\n"
                                  "Hex=0xFFFFFFFF\r\n"
                                  "Big=99999999999\r\n"
                                  "Neg=-12\r\n"
                                  "Bad=12abc\r\n"
                                  "Empty=\r\n"
                                  "[Start]\r\n"
                                  "Beta=1\r\n"));
    const TSettingsFile ini(dir.file("quorvel.ini"));
    struct Case {
        const char* section;
        const char* key;
        // Read from every case twice, once as a string and once as an integer.
        QString text;       // as a string, "?" the default
        int number;         // as an integer, 7 the default
    };
    // The first match wins, case ignored: "  LastDB  =  0  " is trimmed to "0", and the later
    // lastdb=1 is never read. Matching quotes are stripped, a lone quote is kept. "$1F" reads as
    // 31 and "0xFFFFFFFF" as -1. Values outside int range or with trailing text give the default.
    // "[ update ]" matches "Update". An empty value gives "" as a string, not "?".
    const Case cases[] = {
        {"Start", "LastDB", "0", 0},
        {"START", "lastdb", "0", 0},
        {"Start", "Hidden", "0", 0},
        {"Start", "Name", "with blanks ", 7},
        {"Start", "Half", "\"open", 7},
        {"Start", "Stray", "?", 7},
        {"Start", "Beta", "?", 7},  // the second section of a name is not read
        {"Update", "CheckUpdate", "$1F", 31},
        {"Update", "Hex", "0xFFFFFFFF", -1},
        {"Update", "Big", "99999999999", 7},
        {"Update", "Neg", "-12", -12},
        {"Update", "Bad", "12abc", 7},
        {"Update", "Empty", "", 7},
        {"Missing", "Key", "?", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("?")), c.text);
        EXPECT_EQ(ini.ReadInteger(QString::fromLatin1(c.section), QString::fromLatin1(c.key), 7), c.number);
    }
    // 0 reads false and a nonzero number such as $1F reads true; text that is no number, like
    // "12abc", gives the default.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Start"), QStringLiteral("LastDB"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Update"), QStringLiteral("Bad"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Update"), QStringLiteral("CheckUpdate"), false));
    // A key with an empty value still exists.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Update"), QStringLiteral("Empty")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Update"), QStringLiteral("Nothing")));
}

TEST(SettingsFile, WritesInPlaceAtTheEndOfTheSectionOrInANewOne)
{
    qvtest::TempDir dir;
    const QString path = dir.file("quorvel.ini");
    TSettingsFile ini(path);
    EXPECT_FALSE(ini.Exists());
    // A missing file is created with the section header and LF line ends.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Start"), QStringLiteral("Beta"), 19955));
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(qvtest::readFile(path), QByteArray("[Start]\nBeta=19955\n"));

    ASSERT_TRUE(qvtest::writeFile(path, "; settings\r\n[Start]\r\nLastDB=1\r\nbeta=1\r\n\r\n[Update]\r\nCheckUpdate=0\r\n"));
    // The existing "beta" line is replaced in place and spelled as written, "Beta", keeping the
    // file's CRLF ends. Hidden is added after [Start]'s last key, before its blank line. The new
    // [Advanced] section goes at the end after a blank line. Booleans are written as 0 and 1.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("START"), QStringLiteral("Beta"), 19955));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("Start"), QStringLiteral("Hidden"), false));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Advanced"), QStringLiteral("MessagePort"), QStringLiteral("3784")));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("Update"), QStringLiteral("CheckUpdate"), true));
    EXPECT_EQ(qvtest::readFile(path),
              QByteArray("; settings\r\n[Start]\r\nLastDB=1\r\nBeta=19955\r\nHidden=0\r\n\r\n[Update]\r\nCheckUpdate=1\r\n"
                         "\r\n[Advanced]\r\nMessagePort=3784\r\n"));
    // Read back with the section and key in another case, "3784" parses as the number 3784.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("advanced"), QStringLiteral("messageport"), 0), 3784);
}

TEST(SettingsFile, LivesBesideTheProgramWhenItCanElseInTheUsersConfiguration)
{
    qvtest::TempDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file("config")));
    QDir().mkpath(dir.file("program"));
    // An existing folder the user can write to is used. "gone" does not exist, so its path falls
    // back to XDG_CONFIG_HOME/quorvel/quorvel.ini.
    EXPECT_EQ(TSettingsFile::DefaultPath(dir.file("program")), dir.file("program/quorvel.ini"));
    EXPECT_EQ(TSettingsFile::DefaultPath(dir.file("gone")), dir.file("config/quorvel/quorvel.ini"));
    // A folder the user may not write to (permissions do not bind the superuser).
    if (::geteuid() != 0) {
        QFile::setPermissions(dir.file("program"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(TSettingsFile::DefaultPath(dir.file("program")), dir.file("config/quorvel/quorvel.ini"));
        // Write permission is given back so the folder can be removed with the rest of the
        // temporary folder.
        QFile::setPermissions(dir.file("program"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

}  // namespace
