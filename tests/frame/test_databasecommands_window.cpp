// The File menu's database commands in the main window over real files: the
// recent list that a second start reopens, New with its completed name, the
// backups of an open, and enciphering, changing and removing a password.

#include "data/databasefile.h"
#include "data/messages.h"
#include "frame/alertwindow.h"
#include "frame/betaform.h"
#include "database/backups.h"
#include "database/encryptform.h"
#include "data/models.h"
#include "database/databasecommands.h"
#include "frame/databasesession.h"
#include "frame/mainwindow.h"
#include "database/recentdatabases.h"
#include "users/settingsfile.h"
#include "platform/i18n/languagemanager.h"
#include "platform/orm/database.h"
#include "tests/support/windowsupport.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using qvi18n::MessageButton;
using qvi18n::MessageKind;
using What = qvtest::ScriptedPrompter::What;

// The password window answers `password`; an empty one cancels it.
class PasswordLogin : public TLoginPrompter {
public:
    // Refuses any user-and-password login; in these tests only the password prompt is scripted.
    bool AskLogin(QString&, QString&, QWidget*) override { return false; }
    // Counts each call in `asked`, then hands back `password`; returning false for an empty one
    // makes the prompt count as cancelled.
    bool AskPassword(QString& typed, QWidget*) override
    {
        ++asked;
        typed = password;
        return !password.isEmpty();
    }
    // Set by a test before an open; empty means the next password prompt is cancelled.
    QString password;
    // Reset by a test before the start it counts, e.g. 1 after a second start that reopened one
    // enciphered file.
    int asked = 0;
};

// Notes that a window has painted.
class PaintSeen : public QObject {
public:
    // Holds a reference, so the flag must outlive the filter; the test keeps both on its own
    // stack.
    explicit PaintSeen(bool& painted) : painted_(painted) {}
    // Sets the flag on any paint event of the watched object; returning false passes the event on,
    // so the window still paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    bool& painted_;
};

// Each test gets a fresh temporary folder with a program folder (two language files, a copy of the
// example database, an ini file) and the config home pointed inside it.
class DatabaseCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any window starts, so whatever is kept under the config home lands inside
        // this test's folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file("config")));
        QDir().mkpath(dir.file("program/languages"));
        // Two languages, so the language menu checked later has one ticked entry and one not.
        for (const char* code : {"en", "it"}) {
            const QString name = QStringLiteral("qvmain.%1.lng").arg(QString::fromLatin1(code));
            // A fatal failure here ends SetUp, and gtest then skips the test body.
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/languages/") + name,
                                    dir.file(QStringLiteral("program/languages/") + name)));
        }
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_PROGRAM_DIR "/example.qdb"), dir.file("program/example.qdb")));
        // QFile::copy carries over the source's permissions; owner read and write lets the tests
        // open, back up and encipher the copy.
        QFile::setPermissions(dir.file("program/example.qdb"), QFile::ReadOwner | QFile::WriteOwner);
        // The language manager is global, so each test points it at this test's folder and picks
        // English, the language of the texts compared below.
        qvi18n::languageManager().setFolder(dir.file("program/languages"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage("en"));
        // Any free port: another program may hold the default one.
        ASSERT_TRUE(qvtest::writeFile(dir.file("program/quorvel.ini"), "[Advanced]\nDatabasePort=0\n"));
    }

    // Builds a main window from this fixture's program folder without a tray, so the window shows
    // itself. It uses the fixture's login prompter, silent sound and modal hook, and passes
    // fillAfterPainting through.
    std::unique_ptr<TMainForm> start(bool fillAfterPainting = false)
    {
        TMainForm::Options options;
        options.fillAfterPainting = fillAfterPainting;
        options.programFolder = dir.file("program");
        options.trayAvailable = false;
        options.loginPrompter = &login;
        options.alertSound = &sound;
        // Each modal dialog goes to inModal when one is set, which fills it in and clicks. The
        // program then gets the dialog's result as it stands; with no hook, that is the untouched
        // result.
        options.runModal = [this](QDialog& d) {
            if (inModal)
                inModal(d);
            return d.result();
        };
        return std::make_unique<TMainForm>(options);
    }

    // Opens the same ini file the window uses, so a test reads back what the program wrote.
    TSettingsFile settings() const { return TSettingsFile(dir.file("program/quorvel.ini")); }
    // Lists only the *.qvsnap files lying directly in the folder, as bare names; backup tests
    // compare their count.
    QStringList snapshots(const QString& folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.qvsnap")}, QDir::Files);
    }

    qvtest::TempDir dir;
    // The schema model passed to orm::Database::open whenever a test reads a file directly.
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    // Gives the queued file and message answers in order and records what was shown; tests call
    // clear() before a step so shownOf counts that step alone.
    qvtest::ScriptedPrompter prompter;
    PasswordLogin login;
    // Empty unless a test sets it. Tests reset it after the command so a later dialog is not fed
    // by a lambda whose captured locals are gone.
    std::function<void(QDialog&)> inModal;
    windowtest::NoSound sound;
};

TEST_F(DatabaseCommands, TheSecondStartReopensTheDatabaseTheFirstOpened)
{
    const QString example = dir.file("program/example.qdb");
    {
        // The first window lives only in this block, so it is destroyed before the second start
        // reads the recent list.
        auto first = start();
        EXPECT_FALSE(first->Session().IsOpen());  // an empty list opens nothing
        EXPECT_FALSE(first->findChild<QAction*>("mnListaDatabase1")->isVisible());
        // The open command takes its file name from this queued answer.
        prompter.answerFile(example);
        first->mnuDatabaseOpenClick();
        ASSERT_EQ(first->Session().DatabaseData.FileName, example);
        EXPECT_EQ(ReadRecentEntry(settings(), 1).fileName, example);
        EXPECT_EQ(ReadRecentEntry(settings(), 1).mode, cmLocal);
        EXPECT_EQ(first->findChild<QAction*>("mnListaDatabase1")->text(), QStringLiteral("example.qdb"));
        EXPECT_TRUE(first->findChild<QAction*>("mnListaDatabase1")->isVisible());
        EXPECT_FALSE(first->findChild<QAction*>("mnListaDatabase2")->isVisible());
        // A backup right after the open, beside the database.
        EXPECT_EQ(snapshots(dir.file("program")).size(), 1);
        EXPECT_TRUE(first->findChild<QTimer*>("TimerBackup")->isActive());
        // 25 minutes in milliseconds: 25 × 60 × 1000 = 1,500,000.
        EXPECT_EQ(first->findChild<QTimer*>("TimerBackup")->interval(), 25 * 60 * 1000);
    }
    // Nothing is queued for the prompter, so the database can only come from the recent list.
    auto second = start();
    EXPECT_EQ(second->Session().DatabaseData.FileName, example);
    EXPECT_TRUE(second->findChild<QTimer*>("TimerUltimoDB")->isActive());  // a local re-open arms it
    // Called by hand as if the timer had fired.
    second->TimerUltimoDBTimer();
    EXPECT_FALSE(second->findChild<QTimer*>("TimerUltimoDB")->isActive());  // and the open stops it
    // The reopen put the same file at the head again rather than adding it, so slot 2 holds no
    // mode.
    EXPECT_EQ(ReadRecentEntry(settings(), 2).mode, 0);  // the same database is not pushed twice
}

// The program's own start copies the database it reopens only once the
// window is on the screen: a large file takes a while to copy.
TEST_F(DatabaseCommands, TheProgramsStartBacksTheReopenedDatabaseUpAfterTheWindowPainted)
{
    const QString program = dir.file("program");
    {
        // Only this first open is kept; its backups are deleted below so any copy seen later
        // belongs to the second start.
        auto first = start();
        prompter.answerFile(dir.file("program/example.qdb"));
        first->mnuDatabaseOpenClick();
        ASSERT_TRUE(first->Session().IsOpen());
    }
    for (const QString& copy : snapshots(program))
        ASSERT_TRUE(QFile::remove(QDir(program).filePath(copy)));

    // A build newer than the last one that started here: the beta notice.
    ASSERT_TRUE(settings().WriteInteger(QStringLiteral("Start"), QStringLiteral("Beta"), 0));
    // Each dialog run records its name and whether the window had painted yet, as PaintSeen
    // reports through `painted`.
    QStringList modals;
    bool painted = false;
    inModal = [&](QDialog& d) {
        modals << d.objectName() + (painted ? QStringLiteral(" after the paint") : QStringLiteral(" before it"));
    };

    // fillAfterPainting set, as at the program's own start.
    auto second = start(true);
    ASSERT_TRUE(second->Session().IsOpen());
    ASSERT_TRUE(second->isVisible());  // no notification area: the window shows
    // Checked right after construction, before any event loop has run, so nothing has painted yet.
    EXPECT_TRUE(snapshots(program).isEmpty()) << "copied before the window was on the screen";
    EXPECT_TRUE(second->findChild<QTimer*>("TimerBackup")->isActive());
    QMenu* languages = second->findChild<QMenu*>(QStringLiteral("mnuLanguages"));
    EXPECT_TRUE(languages->isEmpty()) << "made before the window was on the screen";
    // What an open of the start puts at the head of the recent list (the
    // example's, at a first start) is written once the window is on the screen.
    TDatabaseData other;
    other.FileName = dir.file("program/other.qdb");
    other.ConnectionMode = cmLocal;
    // Pushed before the paint. Afterwards the list holds other first and the example second, so
    // the delayed write and this push keep their order.
    second->PushRecentDatabase(other);
    EXPECT_EQ(ReadRecentEntry(settings(), 1).fileName, dir.file("program/example.qdb"))
        << "written before the window was on the screen";
    // The filter goes on only now, so `painted` turns true on the first paint that qWaitFor's
    // event processing delivers.
    PaintSeen paints(painted);
    second->installEventFilter(&paints);
    // qWaitFor processes events for up to 5000 ms until exactly one backup appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return snapshots(program).size() == 1; }, 5000));
    // The notice came over the painted window, once; the menu lists every
    // language with the one in use ticked.
    EXPECT_EQ(modals, QStringList{QStringLiteral("BetaForm after the paint")});
    // The notice records the build it was shown for, which the Beta key now holds.
    EXPECT_EQ(settings().ReadInteger(QStringLiteral("Start"), QStringLiteral("Beta"), 0), TBetaForm::kBuildNumber);
    QStringList items;
    // Each action's data holds its language code; a checked action gets " ticked" added, e.g. "en
    // ticked".
    for (QAction* a : languages->actions())
        items << a->data().toString() + (a->isChecked() ? QStringLiteral(" ticked") : QString());
    EXPECT_EQ(items, QStringList({"en ticked", "it"}));
    EXPECT_EQ(ReadRecentEntry(settings(), 1).fileName, other.FileName);
    EXPECT_EQ(ReadRecentEntry(settings(), 2).fileName, dir.file("program/example.qdb"));
    EXPECT_EQ(second->findChild<QAction*>("mnListaDatabase1")->text(), QStringLiteral("other.qdb"));
}

// On a serving computer nobody may be there to answer: a transaction open at
// a tick is waited out, and a failure waits for nobody.
TEST_F(DatabaseCommands, ABackupWaitsOutAnOpenTransactionAndAFailureBlocksNoLaterTick)
{
    auto w = start();
    prompter.answerFile(dir.file("program/example.qdb"));
    w->mnuDatabaseOpenClick();
    ASSERT_TRUE(w->Session().IsOpen());
    orm::Database* db = w->Session().Database();
    ASSERT_NE(db, nullptr);
    // Removes the backup the open made, so the counts below start from zero.
    for (const QString& made : snapshots(dir.file("program")))
        ASSERT_TRUE(QFile::remove(dir.file("program/" + made)));
    auto* retry = w->findChild<QTimer*>("TimerBackupRetry");
    ASSERT_NE(retry, nullptr);

    // A transaction is open at the tick. The backup is skipped and the retry timer is armed at 30
    // × 1000 ms.
    ASSERT_TRUE(db->beginTransaction());
    w->TimerBackupTimer();
    EXPECT_TRUE(snapshots(dir.file("program")).isEmpty());
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), 30 * 1000);
    ASSERT_TRUE(db->commit());
    w->TimerBackupTimer();  // as the retry fires
    const QStringList made = snapshots(dir.file("program"));
    ASSERT_EQ(made.size(), 1);
    // A successful copy stops the retry.
    EXPECT_FALSE(retry->isActive());

    // Folders in place of the names of the next copies: the copy fails, an
    // alert says so, no box waits, and the timer runs on.
    ASSERT_TRUE(QFile::remove(dir.file("program/" + made[0])));
    // One folder for each second from now to four seconds on. Any of those seconds the tick falls
    // in finds its copy's name already taken by a folder.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 5; ++s)
        QDir().mkpath(dir.file("program/" + qvbackup::BackupFileName(db->fileName(), now.addSecs(s))));
    prompter.clear();
    w->TimerBackupTimer();
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    // The failure goes to one non-modal alert instead of a message box.
    ASSERT_EQ(w->OpenAlerts().size(), 1);
    EXPECT_TRUE(w->OpenAlerts()[0]->HtmlText().startsWith(MSG_BACKUPNOTCOPY));
    // It names the copy it could not write and the system's reason.
    const QString alert = w->OpenAlerts()[0]->HtmlText();
    // The text of MSG_FILECANNOTWRITE before its first '%', followed by the program folder's path,
    // so the alert names a file in that folder.
    EXPECT_TRUE(alert.contains(MSG_FILECANNOTWRITE.section(QLatin1Char('%'), 0, 0) + dir.file("program/")))
        << alert.toStdString();
    // EISDIR, since each name is a folder. The system's reason text comes last, after ": ".
    EXPECT_TRUE(alert.endsWith(QStringLiteral(": ") + SystemReasonText(EISDIR))) << alert.toStdString();
    EXPECT_TRUE(w->findChild<QTimer*>("TimerBackup")->isActive());
}

TEST_F(DatabaseCommands, NewCompletesTheNameAsksBeforeReplacingAndCloseAsks)
{
    auto w = start();
    QDir().mkpath(dir.file("work"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("work/b.qdb"), "keep me"));
    // asked marks the case whose file already exists; its replace question is answered No.
    struct Case {
        const char* typed;
        const char* file;  // what is made
        bool asked;
    };
    // "a" gets .qdb added. "C.QDB" is kept as typed, so the ending is matched without case.
    // "d.qdb.bak" does not end in .qdb, so it becomes d.qdb.bak.qdb.
    const Case cases[] = {{"a", "a.qdb", false}, {"C.QDB", "C.QDB", false}, {"d.qdb.bak", "d.qdb.bak.qdb", false},
                          {"b", "b.qdb", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        prompter.answerFile(dir.file(QStringLiteral("work/") + c.typed));
        if (c.asked)
            prompter.answerMessage(MessageButton::No);
        w->mnuDatabaseNewClick();
        EXPECT_EQ(prompter.shownOf(What::Message).size(), c.asked ? 1 : 0);
        if (c.asked) {
            // Answering No leaves the existing b.qdb byte for byte.
            EXPECT_EQ(qvtest::readFile(dir.file("work/b.qdb")), QByteArray("keep me"));
            continue;
        }
        EXPECT_EQ(w->Session().DatabaseData.FileName, dir.file(QStringLiteral("work/") + c.file));
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("work/") + c.file)));
    }
    // Closing asks first: No keeps the database open, Yes closes it, and the last message shown is
    // MSG_CLOSEDATABASE.
    prompter.answerMessage(MessageButton::No);
    w->mnuDatabaseCloseClick();
    EXPECT_TRUE(w->Session().IsOpen());
    prompter.answerMessage(MessageButton::Yes);
    w->mnuDatabaseCloseClick();
    EXPECT_FALSE(w->Session().IsOpen());
    EXPECT_EQ(prompter.shownOf(What::Message).back().text, MSG_CLOSEDATABASE);
}

// A folder that refuses the new file is found out before the open database
// is closed: the message says why and the database stays open.
TEST_F(DatabaseCommands, NewIntoAFolderThatRefusesTheFileKeepsTheOpenDatabase)
{
    auto w = start();
    const QString example = dir.file("program/example.qdb");
    prompter.answerFile(example);
    w->mnuDatabaseOpenClick();
    ASSERT_TRUE(w->Session().IsOpen());
    ASSERT_TRUE(qvtest::writeFile(dir.file("plain"), "a file, not a folder"));
    ASSERT_TRUE(QDir().mkpath(dir.file("readonly")));
    // 0555 allows reading and listing for everyone and writing for nobody.
    ASSERT_EQ(chmod(QFile::encodeName(dir.file("readonly")).constData(), 0555), 0);
    struct Case {
        const char* what;
        QString typed;
        bool applies;
    };
    const Case cases[] = {
        {"a folder that does not exist", dir.file("gone/new"), true},
        {"a file where the folder should be", dir.file("plain/new"), true},
        // Root writes into a read-only folder anyway; the system's own
        // process folder refuses even root.
        {"a read-only folder", dir.file("readonly/new"), geteuid() != 0},
        {"a folder of the system that takes no files", QStringLiteral("/proc/new"), true},
    };
    for (const Case& c : cases) {
        if (!c.applies)
            continue;
        SCOPED_TRACE(c.what);
        prompter.clear();
        prompter.answerFile(c.typed);
        w->mnuDatabaseNewClick();
        const auto shown = prompter.shownOf(What::Message);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, MessageKind::Error);
        // The message is MSG_NEWDATABASEERR, a newline, then "Cannot create <typed>.qdb: " with
        // the system's reason after it.
        EXPECT_TRUE(shown[0].text.startsWith(MSG_NEWDATABASEERR + QLatin1Char('\n') + QStringLiteral("Cannot create ")
                                             + c.typed + QStringLiteral(".qdb: ")))
            << shown[0].text.toStdString();
        EXPECT_TRUE(w->Session().IsOpen());
        EXPECT_EQ(w->Session().DatabaseData.FileName, example);
        // The database stays open on the example, and no half-made file is left at the refused
        // name.
        EXPECT_FALSE(QFileInfo::exists(c.typed + QStringLiteral(".qdb")));
    }
    // Restores write so the temporary folder can be removed; the folder must still be empty.
    chmod(QFile::encodeName(dir.file("readonly")).constData(), 0755);
    EXPECT_TRUE(QDir(dir.file("readonly")).isEmpty());
}

TEST_F(DatabaseCommands, SaveAsCopiesToTheNewNameReopensOntoItselfAndFailsWithoutHarm)
{
    auto w = start();
    prompter.answerFile(dir.file("program/example.qdb"));
    w->mnuDatabaseOpenClick();
    ASSERT_TRUE(w->Session().IsOpen());
    const QString example = dir.file("program/example.qdb");
    const QByteArray before = qvtest::readFile(example);
    QDir().mkpath(dir.file("work"));
    // open is the file the session holds after the step, empty for none; saveNot means one
    // MSG_SAVENOT was shown.
    struct Case {
        const char* name;
        QString typed;
        QString open;  // the file open afterwards; empty: none
        bool saveNot;
    };
    // Saving onto the open file keeps it open, a new name leaves the copy open, and the failed
    // save leaves nothing open.
    const Case cases[] = {
        {"onto the open file itself", example, example, false},
        {"a new name", dir.file("work/copy"), dir.file("work/copy.qdb"), false},
        {"a folder that does not exist", dir.file("gone/copy.qdb"), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!w->Session().IsOpen()) {
            prompter.answerFile(example);
            w->mnuDatabaseOpenClick();
        }
        prompter.clear();
        prompter.answerFile(c.typed);
        w->mnuDatabaseSaveAsClick();
        EXPECT_EQ(w->Session().DatabaseData.FileName, c.open);
        EXPECT_EQ(prompter.shownOf(What::Message).size(), c.saveNot ? 1 : 0);
        if (c.saveNot)
            EXPECT_EQ(prompter.shownOf(What::Message)[0].text, MSG_SAVENOT);
        // After every case the example still opens readable, so no step harmed it.
        EXPECT_TRUE(orm::Database::open(example, *model, {})->isReadable());
    }
    // The failed save made no folder on its way.
    EXPECT_EQ(QDir(dir.file("gone")).exists(), false);
    auto copy = orm::Database::open(dir.file("work/copy.qdb"), *model, {});
    ASSERT_TRUE(copy->isReadable());
    // The copy holds the example's rows, not an empty schema.
    EXPECT_GT(copy->query("SELECT count(*) FROM Users")->int64(0, 0), 0);

    // Only a local file that is not served.
    w->Session().DatabaseData.ConnectionMode = cmLocalServed;
    prompter.clear();
    w->mnuDatabaseSaveAsClick();
    EXPECT_EQ(prompter.shownOf(What::Message).size(), 1);
    EXPECT_EQ(prompter.shownOf(What::Message)[0].text, MSG_SAVEONLYLOCAL);
    EXPECT_TRUE(prompter.shownOf(What::SaveFile).isEmpty());
    w->Session().DatabaseData.ConnectionMode = cmLocal;
}

TEST_F(DatabaseCommands, CompactShrinksAFileAndTheCheckReportsADamagedCopy)
{
    QDir().mkpath(dir.file("work"));
    const QString path = dir.file("work/big.qdb");
    {
        auto db = orm::Database::open(path, *model, {});
        ASSERT_TRUE(db->completeSchema());
        ASSERT_TRUE(db->beginTransaction());
        // 300 notes of 4000 characters each, about 1.2 million characters. All are deleted next,
        // so the file is left mostly free pages.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(db->execute("INSERT INTO Notes(Title, Text) VALUES(?, ?)", {i, QString(4000, QLatin1Char('x'))}));
        ASSERT_TRUE(db->commit());
        ASSERT_TRUE(db->execute("DELETE FROM Notes"));
        const qint64 before = QFileInfo(path).size();
        QString error;
        ASSERT_TRUE(qvdbcommands::CompactDatabase(*db, &error)) << error.toStdString();
        // Compacting must bring the file under a quarter of its size before.
        EXPECT_LT(QFileInfo(path).size(), before / 4);
        // An empty report means the compacted file checks whole.
        EXPECT_TRUE(qvdbcommands::CheckDatabase(*db).isEmpty());
        ASSERT_TRUE(db->beginTransaction());
        // 300 smaller notes of 400 characters each give the file pages beyond the range
        // overwritten below, which the 40 KB check then confirms.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(db->execute("INSERT INTO Notes(Title, Text) VALUES(?, ?)", {i, QString(400, QLatin1Char('y'))}));
        ASSERT_TRUE(db->commit());
    }
    // A damaged copy: a page in the middle overwritten.
    QByteArray bytes = qvtest::readFile(path);
    ASSERT_GT(bytes.size(), 40 * 1024);
    // Bytes 20480 to 24575, one 4 KB range, all set to one value.
    for (int i = 20 * 1024; i < 24 * 1024; ++i)
        bytes[i] = char(0x5A);
    ASSERT_TRUE(qvtest::writeFile(dir.file("work/damaged.qdb"), bytes));
    auto damaged = orm::Database::open(dir.file("work/damaged.qdb"), *model, {});
    const QStringList report = qvdbcommands::CheckDatabase(*damaged);
    EXPECT_FALSE(report.isEmpty());
    // One damaged range must give a short report of at most 20 entries.
    EXPECT_LE(report.size(), 20);
    EXPECT_EQ(qvtest::readFile(dir.file("work/damaged.qdb")), bytes);  // the check changes nothing

    // The commands in the window: a sentence, as information.
    auto w = start();
    prompter.answerFile(dir.file("program/example.qdb"));
    w->mnuDatabaseOpenClick();
    // Yes answers the repair question; the second message is the kRepairSound sentence, shown as
    // information.
    prompter.answerMessage(MessageButton::Yes);
    w->mnuRepairClick();
    ASSERT_EQ(prompter.shownOf(What::Message).size(), 2);
    EXPECT_EQ(prompter.shownOf(What::Message)[1].text, qvdbcommands::kRepairSound);
    EXPECT_EQ(prompter.shownOf(What::Message)[1].kind, MessageKind::Information);
    prompter.answerMessage(MessageButton::Yes);
    w->mnuCompactClick();
    // Compact adds only its question, taking the count from 2 to 3, with no report after it.
    EXPECT_EQ(prompter.shownOf(What::Message).size(), 3);  // the question only
}

TEST_F(DatabaseCommands, EncipherChangeAndDecipherOnlyWithPasswordsThatOpenTheFile)
{
    QDir().mkpath(dir.file("work"));
    const QString file = dir.file("work/office.qdb");
    ASSERT_TRUE(QFile::copy(dir.file("program/example.qdb"), file));
    auto w = start();
    // Started by hand before each step, so a step that closes the file can be checked to stop it.
    QTimer* retry = w->findChild<QTimer*>("TimerUltimoDB");
    // Sets what the password prompt will answer, then opens the file through the menu and tells
    // whether it is open.
    const auto reopen = [&](const QString& password) {
        login.password = password;
        prompter.answerFile(file);
        w->mnuDatabaseOpenClick();
        return w->Session().IsOpen();
    };

    enum Command { Encrypt, Decrypt };
    struct Step {
        const char* name;
        Command command;
        const char* openWith;  // the password that opens the file before the step
        const char* password;  // Encrypt: new password; Decrypt: the one typed
        // Must equal password for a new password to be taken.
        const char* retype;
        // Typed into the old-password field, which is shown only when changing.
        const char* old;
        QString message;
        bool stillOpen;        // else closed, and the retry timer stopped
        bool fileKept;         // byte for byte
        bool encipheredAfter;
    };
    // The file stays plain until "encipher" with secret. A wrong old password closes it unchanged,
    // "change" moves it to new, and deciphering with new leaves it plain.
    const Step steps[] = {
        {"differing passwords", Encrypt, "", "a", "b", "", MSG_ENCRYPTPASSERR, true, true, false},
        {"an empty password would stay plain", Encrypt, "", "", "", "", MSG_ENCRYPTPASSERR, true, true, false},
        {"decipher a plain file", Decrypt, "", "x", "", "", MSG_NOENCRYPTED, true, true, false},
        {"encipher", Encrypt, "", "secret", "secret", "", MSG_ENCRYPTOK, false, false, true},
        {"change without the old password", Encrypt, "secret", "new", "new", "", MSG_ENCRYPTPASSERR, true, true, true},
        {"change to the same password", Encrypt, "secret", "secret", "secret", "secret", MSG_ENCRYPTPASSERR, true, true,
         true},
        {"change with a wrong old password", Encrypt, "secret", "new", "new", "wrong", MSG_ENCRYPTPASSCHANGE, false, true,
         true},
        {"change", Encrypt, "secret", "new", "new", "secret", MSG_ENCRYPTOK, false, false, true},
        {"decipher with a wrong password", Decrypt, "new", "wrong", "", "", MSG_DECRYPTFALIED, false, true, true},
        {"decipher", Decrypt, "new", "new", "", "", MSG_DECRYPTOK, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (!w->Session().IsOpen())
            ASSERT_TRUE(reopen(QString::fromUtf8(s.openWith)));
        // An empty openWith means the file must be plain before the step.
        ASSERT_EQ(IsDatabaseFileEnciphered(file), *s.openWith != 0);
        const QByteArray before = qvtest::readFile(file);
        retry->start();
        prompter.clear();
        bool shown = false;
        bool changing = false;
        bool closedByOk = false;
        inModal = [&](QDialog& d) {
            auto* form = qobject_cast<TEncryptForm*>(&d);
            ASSERT_NE(form, nullptr);
            shown = true;
            changing = form->Changing;
            // The old-password field is hidden exactly when the form is not changing a password.
            EXPECT_EQ(form->findChild<QLineEdit*>("edtOldPassword")->isHidden(), !changing);
            form->findChild<QLineEdit*>("edtPassword")->setText(QString::fromUtf8(s.password));
            form->findChild<QLineEdit*>("edtPasswordReType")->setText(QString::fromUtf8(s.retype));
            form->findChild<QLineEdit*>("edtOldPassword")->setText(QString::fromUtf8(s.old));
            form->findChild<QPushButton*>("btnOK")->click();
            // Read after the click: accepted only when the form took the passwords.
            closedByOk = form->result() == QDialog::Accepted;
        };
        // For Decrypt no form is shown; the password prompt gives the step's password.
        login.password = QString::fromUtf8(s.password);
        if (s.command == Encrypt)
            w->mnuEncryptClick();
        else
            w->sqlClick();
        // Cleared so a later open's dialogs are not fed by this step's lambda.
        inModal = nullptr;
        EXPECT_EQ(shown, s.command == Encrypt);
        EXPECT_EQ(changing, s.command == Encrypt && *s.openWith != 0);
        // Refused passwords keep the window open with what was typed.
        EXPECT_EQ(closedByOk, s.command == Encrypt && !s.stillOpen);
        ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
        EXPECT_EQ(prompter.shownOf(What::Message)[0].text, s.message);
        EXPECT_EQ(w->Session().IsOpen(), s.stillOpen);
        if (!s.stillOpen)
            EXPECT_FALSE(retry->isActive());  // a file closed on purpose stays closed
        // Compares the whole file with its bytes from before the step.
        EXPECT_EQ(qvtest::readFile(file) == before, s.fileKept);
        EXPECT_EQ(IsDatabaseFileEnciphered(file), s.encipheredAfter);
    }
    // Only the last password opens the file, and it holds its rows.
    EXPECT_TRUE(reopen(QString()));
    auto db = orm::Database::open(file, *model, {});
    ASSERT_TRUE(db->isReadable());
    EXPECT_GT(db->query("SELECT count(*) FROM Users")->int64(0, 0), 0);
}

TEST_F(DatabaseCommands, AnEncipheredFileComesBackAtTheNextStartAskingItsPasswordWithEncipheredBackups)
{
    QDir().mkpath(dir.file("work"));
    const QString file = dir.file("work/office.qdb");
    ASSERT_TRUE(QFile::copy(dir.file("program/example.qdb"), file));
    {
        auto first = start();
        prompter.answerFile(file);
        first->mnuDatabaseOpenClick();
        ASSERT_TRUE(first->Session().IsOpen());
        // Only the new password twice, with no old one, since the file is plain.
        inModal = [](QDialog& d) {
            d.findChild<QLineEdit*>("edtPassword")->setText("secret");
            d.findChild<QLineEdit*>("edtPasswordReType")->setText("secret");
            d.findChild<QPushButton*>("btnOK")->click();
        };
        first->mnuEncryptClick();
        inModal = nullptr;
        // Enciphering closes the file, yet the recent list still names it.
        ASSERT_FALSE(first->Session().IsOpen());
        EXPECT_EQ(first->findChild<QAction*>("mnListaDatabase1")->text(), QStringLiteral("office.qdb"));
    }
    login.password = QStringLiteral("secret");
    login.asked = 0;
    auto second = start();
    // The second start reopens it from the list and asks for the password exactly once.
    EXPECT_EQ(login.asked, 1);
    EXPECT_EQ(second->Session().DatabaseData.FileName, file);
    // The newest backup, made by that open, is the enciphered file as it lies on disk.
    const QStringList copies = qvbackup::BackupCopies(dir.file("work"), file);
    ASSERT_FALSE(copies.isEmpty());
    // copies[0] is the newest copy, the one made by the second start's open.
    EXPECT_TRUE(IsDatabaseFileEnciphered(dir.file("work/" + copies[0])));
}

}  // namespace
