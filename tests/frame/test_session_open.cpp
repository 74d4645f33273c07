// Opening a local file: every outcome of an open with the windows and boxes
// answered from a script, and what a new file holds.

#include "tests/frame/test_session_support.h"

#include "data/databasefile.h"
#include "data/pagecipher.h"
#include "platform/i18n/languagemanager.h"
#include "platform/orm/httpserver.h"
#include "platform/orm/restclient.h"

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>

#include <cerrno>
#include <cstring>

using namespace sessiontest;

namespace {

// Logon name of the administrator row that every served, remembered-login and new-file case
// expects; NewFileHoldsTheProgramsRows finds it as the fourth AuthUser row.
const QString kAdmin = QStringLiteral("administrator");
// Built from kAdministratorPassword as Latin-1; the cases that must log in as administrator type
// this text or pass its PasswordDigest, and a new file is expected to store that digest for
// kAdmin.
const QString kAdminPassword = QString::fromLatin1(kAdministratorPassword);

// Arguments that Outcome passes to OpenLocalDatabase in this order, with port 0 between serve and
// fileName; empty user and password and false flags leave the login to the file's own setting.
struct OpenArgs {
    QString fileName;
    bool serve = false;
    bool create = false;
    bool deleteExisting = false;
    QString user;
    QString password;
    // True when password already holds a PasswordDigest rather than typed text, as in the
    // remembered-login cases.
    bool hashed = false;
};

// One row of the parameterised table: arrange builds the file and queues the scripted answers, and
// every other field is an expected result that Outcome checks after the single open.
struct OpenCase {
    const char* name;
    std::function<OpenArgs(SessionFixture&)> arrange;
    bool ok;
    qint32 mode;
    QString user;
    bool loggedIn;
    bool administrator;
    // Exact box texts in the order shown, compared as a whole with messages(), so an extra box
    // fails the case.
    QStringList messages;
    QStringList logLines;      // in this order, others between
    // Lines that must not appear anywhere in the log, such as kVersion for a served open refused
    // before the version is read.
    QStringList absentLines;
    // Number of login windows, counted through login.prefills; it defaults to 0, so only the rows
    // that show a window set it.
    int loginWindows = 0;
};

// googletest prints a parameter through this overload, so a failure names the case instead of
// dumping the struct and its std::function.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// Writes office.qdb in the fixture's folder with the given settings; the returned args carry no
// user, password or flags, so the open depends only on what the file says.
OpenArgs plainFile(SessionFixture& f, const FileSettings& s = {})
{
    OpenArgs a;
    a.fileName = f.file(QStringLiteral("office.qdb"));
    makeDatabase(a.fileName, *f.model, s);
    return a;
}

// Enciphers the plain file with "secret", changing it from an empty password, then queues the
// answer to the password prompt: nullopt is used for the cancelled prompt and an empty QString for
// the one left blank.
OpenArgs encipheredFile(SessionFixture& f, std::optional<QString> typed)
{
    OpenArgs a = plainFile(f);
    QString error;
    // EXPECT rather than ASSERT because googletest's ASSERT macros cannot return from a function
    // with a value; a failure here still lets the case run and fail its own checks.
    EXPECT_TRUE(ChangeDatabasePassword(a.fileName, QString(), QStringLiteral("secret"), &error)) << error.toStdString();
    f.login.answerPassword(std::move(typed));
    return a;
}

const QString kStarted = QStringLiteral("Loading local database started.");
const QString kNoUserRow = QStringLiteral("Cannot load user data. Data not found.");
const QString kNoLogin = QStringLiteral("Cannot load user data. Username or password not found.");
const QString kLoaded = QStringLiteral("Userdata loaded.");
const QString kVersion = QStringLiteral("Database version: 2.");

// Port is always 0 here because Outcome opens with port 0; the name is the one the failed attempt
// ended on, e.g. "anna" for ServedByANonAdministrator, or empty when none was given or the window
// was cancelled.
QString failedLine(const QString& user) { return QStringLiteral("Loading local database failed. Port:0, Username:\"%1\"").arg(user); }

// Built when the tests are registered, after the message texts exist.
std::vector<OpenCase> openCases()
{
    // Each row lists ok, mode, user, loggedIn, administrator, messages, logLines, absentLines and
    // an optional loginWindows; where no login is asked for, loggedIn stays false while
    // administrator is expected true.
    return {
    {"NotADatabase",
     [](SessionFixture& f) {
         // Plain text, fifteen bytes repeated 300 times to 4500 bytes, must be refused with the
         // bad-format box and leave the log at kStarted and the failure line.
         OpenArgs a;
         a.fileName = f.file(QStringLiteral("letter.qdb"));
         qvtest::writeFile(a.fileName, QByteArray("Dear customer,\n").repeated(300));
         return a;
     },
     false, cmNone, {}, false, false, {MSG_DATABASEBADFORMAT}, {kStarted, failedLine({})}, {}},
    {"SqliteFileOfAnotherProgram",
     [](SessionFixture& f) {
         // A real SQLite file holding only a Recipes table is expected to give the
         // corrupt-database box, a different text from the plain-text case above.
         OpenArgs a;
         a.fileName = f.file(QStringLiteral("other.db"));
         orm::Model empty(QStringLiteral("root"), {});
         auto db = orm::Database::open(a.fileName, empty, {});
         db->execute(QStringLiteral("CREATE TABLE Recipes(Name TEXT)"));
         return a;
     },
     false, cmNone, {}, false, false, {MSG_DATABASECORRUPT}, {kStarted, failedLine({})}, {}},
    {"LoginOpen0OpensAsTheFirstAdministrator",
     [](SessionFixture& f) { return plainFile(f, {.loginOpen = 0}); },
     true, cmLocal, {}, false, true, {}, {kStarted, kNoUserRow, kVersion}, {kLoaded}},
    {"LoginOpen2OpensWithoutLogin",
     [](SessionFixture& f) { return plainFile(f, {.loginOpen = 2}); },
     true, cmLocal, {}, false, true, {}, {kStarted, kNoUserRow, kVersion}, {}},
    {"LoginOpen1RememberedDigestRight",
     [](SessionFixture& f) {
         // A remembered login: the digest of the right password with hashed true loads the user
         // with no window, so kLoaded follows kStarted directly.
         OpenArgs a = plainFile(f, {.loginOpen = 1});
         a.user = kAdmin;
         a.password = PasswordDigest(kAdminPassword);
         a.hashed = true;
         return a;
     },
     true, cmLocal, kAdmin, true, false, {}, {kStarted, kLoaded, kVersion}, {}},
    {"LoginOpen1RememberedDigestWrongThenTyped",
     [](SessionFixture& f) {
         // The stale digest logs kNoLogin first; the one window then answers the right password,
         // so the log runs kNoLogin, kLoaded, kVersion and one window is counted.
         OpenArgs a = plainFile(f, {.loginOpen = 1});
         a.user = kAdmin;
         a.password = PasswordDigest(QStringLiteral("old password"));
         a.hashed = true;
         f.login.answerLogin(kAdmin, kAdminPassword);
         return a;
     },
     true, cmLocal, kAdmin, true, false, {}, {kStarted, kNoLogin, kLoaded, kVersion}, {}, 1},
    {"LoginOpen1TwoRefusals",
     [](SessionFixture& f) {
         // The stale digest and the single typed guess both fail, logging kNoLogin twice; the open
         // is expected to give up after that one window with the no-login box.
         OpenArgs a = plainFile(f, {.loginOpen = 1});
         a.user = kAdmin;
         a.password = PasswordDigest(QStringLiteral("old password"));
         a.hashed = true;
         f.login.answerLogin(kAdmin, QStringLiteral("guess"));
         return a;
     },
     false, cmNone, {}, false, false, {MSG_DATABASENOLOGIN}, {kStarted, kNoLogin, kNoLogin, failedLine(kAdmin)}, {},
     1},
    {"LoginOpen1AskedAndCancelled",
     [](SessionFixture& f) {
         // Cancelling the window fails the open with no box, and kNoLogin must not be logged
         // because no name and password were checked.
         OpenArgs a = plainFile(f, {.loginOpen = 1});
         f.login.cancelLogin();
         return a;
     },
     false, cmNone, {}, false, false, {}, {kStarted, failedLine({})}, {kNoLogin}, 1},
    {"LoginOpen1AskedTypedWrongThenRight",
     [](SessionFixture& f) {
         // The two queued answers are taken in order: the guess logs kNoLogin and brings the
         // window back, the right password loads the user, so two windows are counted.
         OpenArgs a = plainFile(f, {.loginOpen = 1});
         f.login.answerLogin(kAdmin, QStringLiteral("guess"));
         f.login.answerLogin(kAdmin, kAdminPassword);
         return a;
     },
     true, cmLocal, kAdmin, true, false, {}, {kStarted, kNoLogin, kLoaded}, {}, 2},
    {"EncipheredRightPassword",
     [](SessionFixture& f) { return encipheredFile(f, QStringLiteral("secret")); },
     true, cmLocal, {}, false, true, {}, {kStarted, kVersion}, {}},
    {"EncipheredWrongPassword",
     [](SessionFixture& f) { return encipheredFile(f, QStringLiteral("Secret")); },
     false, cmNone, {}, false, false, {MSG_DATABASEENCPASSWORD}, {kStarted, failedLine({})}, {}},
    {"EncipheredPasswordCancelled",
     [](SessionFixture& f) { return encipheredFile(f, std::nullopt); },
     false, cmNone, {}, false, false, {}, {kStarted, failedLine({})}, {}},
    {"EncipheredPasswordLeftEmpty",
     [](SessionFixture& f) { return encipheredFile(f, QString()); },
     false, cmNone, {}, false, false, {}, {kStarted, failedLine({})}, {}},
    {"ServedWithoutCredentials",
     [](SessionFixture& f) {
         // Serving needs a name and password; without them the open fails with the no-user box
         // before any kVersion line.
         OpenArgs a = plainFile(f);
         a.serve = true;
         return a;
     },
     false, cmNone, {}, false, false, {MSG_SERVERNOUSER}, {kStarted, failedLine({})}, {kVersion}},
    {"ServedByANonAdministrator",
     [](SessionFixture& f) {
         // anna is a real user, but serving by someone who is not the administrator is refused
         // with the no-login box and kLoaded must not appear.
         OpenArgs a = plainFile(f);
         addUser(a.fileName, *f.model, QStringLiteral("anna"), QStringLiteral("rosa"), 3);
         a.serve = true;
         a.user = QStringLiteral("anna");
         a.password = QStringLiteral("rosa");
         return a;
     },
     false, cmNone, {}, false, false, {MSG_DATABASENOLOGIN}, {kStarted, failedLine(QStringLiteral("anna"))},
     {kLoaded}},
    {"ServedByTheAdministrator",
     [](SessionFixture& f) {
         // Serving on the built-in administrator password succeeds but still warns with the
         // default-password box; the next case, on its own password, shows none.
         OpenArgs a = plainFile(f);
         a.serve = true;
         a.user = kAdmin;
         a.password = kAdminPassword;
         return a;
     },
     true, cmLocalServed, kAdmin, true, true, {MSG_SERVERDEFAULTPASSWORD}, {kStarted, kLoaded, kVersion}, {}},
    {"ServedByTheAdministratorOnItsOwnPassword",
     [](SessionFixture& f) {
         OpenArgs a = plainFile(f);
         setPassword(a.fileName, *f.model, kAdmin, QStringLiteral("own secret"));
         a.serve = true;
         a.user = kAdmin;
         a.password = QStringLiteral("own secret");
         return a;
     },
     true, cmLocalServed, kAdmin, true, true, {}, {kStarted, kLoaded, kVersion}, {}},
    {"NewFile",
     [](SessionFixture& f) {
         // Creating with deleteExisting on a name not yet present logs the administrator in at
         // once, with neither kVersion nor kNoLogin in the log.
         OpenArgs a;
         a.fileName = f.file(QStringLiteral("new.qdb"));
         a.create = true;
         a.deleteExisting = true;
         return a;
     },
     true, cmLocal, kAdmin, true, true, {}, {kStarted, kLoaded}, {kVersion, kNoLogin}},
    {"OldFormatKeptOpenWhenAnsweredNo",
     [](SessionFixture& f) {
         // The No answer to the old-version box is queued first; the version 1 file then stays
         // open and the log names 2 as the last version.
         f.prompter.answerMessage(MessageButton::No);
         return plainFile(f, {.number = 1});
     },
     true, cmLocal, {}, false, true, {MSG_DATABASEOLDVERSION},
     {kStarted, QStringLiteral("Database version: 1 (last database version = 2).")}, {}},
    {"OldFormatStartsTheUpdateToolOnYes",
     [](SessionFixture& f) {
         // Yes instead fails the open, and the check at the end of Outcome expects exactly one
         // "update tool" call on the host for this case alone.
         f.prompter.answerMessage(MessageButton::Yes);
         return plainFile(f, {.number = 1});
     },
     false, cmNone, {}, false, false, {MSG_DATABASEOLDVERSION},
     {kStarted, QStringLiteral("Database version: 1 (last database version = 2)."), failedLine({})}, {}},
    };
}

// googletest builds a new fixture for each case, so session, host, prompter, bus and login script
// start empty; GetParam supplies the row.
class LocalOpen : public SessionFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(LocalOpen, Outcome)
{
    const OpenCase& c = GetParam();
    // arrange runs before the snapshot and the open so the file exists and the scripted answers
    // are waiting.
    const OpenArgs a = c.arrange(*this);
    // Bytes of the file before the open; only a refused open of an existing file compares them
    // afterwards, since a created file had none.
    const QByteArray before = qvtest::readFile(a.fileName);

    const bool ok = session.OpenLocalDatabase(a.serve, 0, a.fileName, a.create, a.deleteExisting, a.user,
                                              a.password, a.hashed);

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(session.ConnectionMode(), c.mode);
    EXPECT_EQ(session.UserData.UserName, c.user);
    EXPECT_EQ(session.UserData.LoggedIn, c.loggedIn);
    EXPECT_EQ(session.UserData.Administrator, c.administrator);
    EXPECT_EQ(messages(), c.messages);
    // Every box shown, in any case, must carry the program's caption.
    for (const auto& shown : prompter.shownOf(What::Message))
        EXPECT_EQ(shown.caption, QStringLiteral("Quorvel"));
    // logInOrder lets other lines fall between the expected ones, so each row names only the lines
    // whose order matters.
    EXPECT_TRUE(logInOrder(c.logLines)) << log.text().toStdString();
    for (const QString& absent : c.absentLines)
        EXPECT_FALSE(logHas(absent)) << absent.toStdString();
    // One prefill is recorded per login window, so the list's size is the window count.
    EXPECT_EQ(login.prefills.size(), c.loginWindows);
    // The busy state must be cleared after every outcome, failed ones included.
    EXPECT_FALSE(session.Busy());

    // On success a client and a running HTTP server exist, the data names localhost, the file and
    // a positive port, and the host has menus, panel, recent entry, refresh and alarms.
    if (ok) {
        EXPECT_TRUE(session.DatabaseClient());
        EXPECT_TRUE(session.HttpServer() && session.HttpServer()->isRunning());
        EXPECT_EQ(session.DatabaseData.Server, QStringLiteral("localhost"));
        EXPECT_EQ(session.DatabaseData.FileName, a.fileName);
        EXPECT_EQ(session.DatabaseData.Serving, a.serve);
        EXPECT_GT(session.DatabaseData.Port, 0);
        EXPECT_TRUE(logHas(QStringLiteral("Loading local database completed. Port:%1, Username:\"%2\"")
                               .arg(session.DatabaseData.Port)
                               .arg(c.user)))
            << log.text().toStdString();
        EXPECT_TRUE(host.menus);
        EXPECT_TRUE(host.panel);
        EXPECT_EQ(host.recent.FileName, a.fileName);
        EXPECT_EQ(host.recent.ConnectionMode, c.mode);
        EXPECT_TRUE(host.calls.contains(QStringLiteral("refresh 1")));
        EXPECT_TRUE(host.calls.contains(QStringLiteral("alarms")));
        // Only a served open touches the bus, setting the nickname before the start call; any
        // other mode leaves its call list empty.
        if (c.mode == cmLocalServed)
            EXPECT_EQ(bus.calls, (QStringList{QStringLiteral("nick Server"), QStringLiteral("start 3784")}));
        else
            EXPECT_TRUE(bus.calls.isEmpty());
    } else {
        // On failure nothing is left behind: no client, no HTTP server, no file name, no panel or
        // menus, and no recent mode.
        EXPECT_FALSE(session.DatabaseClient());
        EXPECT_FALSE(session.HttpServer());
        EXPECT_EQ(session.DatabaseData.FileName, QString());
        EXPECT_FALSE(host.panel);
        EXPECT_FALSE(host.menus);
        EXPECT_EQ(host.recent.ConnectionMode, cmNone);
        // A refused open leaves a file that was there as it was.
        if (!a.create)
            EXPECT_EQ(qvtest::readFile(a.fileName), before);
    }
    // Counted for every case so that only the Yes answer to the old-version box may start the
    // update tool.
    EXPECT_EQ(host.calls.filter(QStringLiteral("update tool")).size(),
              QString::fromLatin1(c.name) == QLatin1String("OldFormatStartsTheUpdateToolOnYes") ? 1 : 0);
}

// openCases() runs at registration; the name generator makes each instance read like
// Cases/LocalOpen.Outcome/NewFile, which test filters can select.
INSTANTIATE_TEST_SUITE_P(Cases, LocalOpen, ::testing::ValuesIn(openCases()),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

using SessionOpen = SessionFixture;

TEST_F(SessionOpen, LoginWindowIsPrefilledWithTheGivenName)
{
    // The file asks for a login, and the open passes a name with an empty password.
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model, {.loginOpen = 1});
    login.answerLogin(kAdmin, kAdminPassword);
    // A name without a password: the window asks for the rest.
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, kAdmin, QString(), false));
    // Exactly one window, pre-filled with the name the open was given.
    EXPECT_EQ(login.prefills, QStringList{kAdmin});
}

// The port held by another program, or a file in place of the database's
// folder: nothing opens and the box names the system's reason, in the
// interface's language.
TEST_F(SessionOpen, TakenPortOrAnUnreachableFileFailsTheOpenAndSaysWhyInTheUsersLanguage)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model);
    // A plain file named plain stands where a folder is needed, so plain/office.qdb cannot be
    // opened.
    ASSERT_TRUE(qvtest::writeFile(file(QStringLiteral("plain")), "not a folder"));
    const QString unreachable = file(QStringLiteral("plain/office.qdb"));
    // Kept listening for the whole test so both language rounds meet the same occupied port.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const int port = taken.serverPort();

    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // Translations are read from the source tree's resources folder.
    languages.setFolder(QStringLiteral(QV_SOURCE_DIR "/resources/languages"));
    // Restores English and the constants built from it when the test ends, even after an early
    // ASSERT return, so later tests compare English texts.
    const auto english = qScopeGuard([&] {
        languages.setLanguage(QStringLiteral("en"));
        UpdateLanguageConstants();
    });
    const struct {
        const char* code;
        const char* portTaken;
        const char* notAFolder;
    } cases[] = {
        {"en", "Cannot open the database: Cannot listen on port %1: Address already in use: another program holds the port",
         "Cannot open the database: Cannot open %1: Not a folder"},
        {"it", "Impossibile aprire il database: Impossibile mettersi in ascolto sulla porta %1: "
               "Indirizzo già in uso: un altro programma occupa la porta",
         "Impossibile aprire il database: Impossibile aprire %1: Non è una cartella"},
    };
    // Each round switches language, rebuilds the constants, clears earlier boxes, then makes both
    // opens fail; both boxes must appear in order with their argument filled in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(languages.setLanguage(QString::fromLatin1(c.code)));
        UpdateLanguageConstants();
        prompter.clear();
        EXPECT_FALSE(session.OpenLocalDatabase(false, port, path, false, false, {}, {}, false));
        EXPECT_EQ(session.ConnectionMode(), cmNone);
        EXPECT_FALSE(session.OpenLocalDatabase(false, 0, unreachable, false, false, {}, {}, false));
        EXPECT_EQ(session.ConnectionMode(), cmNone);
        EXPECT_EQ(messages(), (QStringList{QString::fromUtf8(c.portTaken).arg(port),
                                           QString::fromUtf8(c.notAFolder).arg(unreachable)}));
    }
    // The failure line records the port the open was given, unlike failedLine, which assumes 0.
    EXPECT_TRUE(logHas(QStringLiteral("Loading local database failed. Port:%1, Username:\"\"").arg(port)));
}

TEST_F(SessionOpen, WrongKeyNeverRollsBackAJournalLeftByACrash)
{
    // An enciphered file with the journal of an interrupted write beside it:
    // pages of the write already reached the file, so the journal is hot.
    const QString source = file(QStringLiteral("source.qdb"));
    makeDatabase(source, *model);
    QString error;
    ASSERT_TRUE(ChangeDatabasePassword(source, QString(), QStringLiteral("secret"), &error)) << error.toStdString();
    const QString crashed = file(QStringLiteral("crashed.qdb"));
    {
        auto db = orm::Database::open(source, *model, DatabaseOptionsForPassword(QStringLiteral("secret")));
        ASSERT_TRUE(db);
        // A two-page cache forces pages of the open transaction out to the file, so the file
        // changes before commit and the journal beside it is hot.
        ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA cache_size=2")));
        ASSERT_TRUE(db->beginTransaction());
        // 200 notes of 1500 characters each, about 300,000 characters, overflow the two-page cache
        // many times.
        for (int i = 0; i < 200; ++i) {
            TSQLNotes n;
            n.Title = QStringLiteral("note %1").arg(i);
            n.Note = QString(1500, QLatin1Char('x'));
            ASSERT_GT(db->add(n), 0);
        }
        // Copies taken while the transaction is still open capture the file and its hot journal as
        // a crash would leave them; the rollback afterwards restores only source.
        ASSERT_TRUE(QFile::exists(source + QStringLiteral("-journal")));
        ASSERT_TRUE(QFile::copy(source, crashed));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        db->rollback();
    }
    const QByteArray fileBefore = qvtest::readFile(crashed);
    const QByteArray journalBefore = qvtest::readFile(crashed + QStringLiteral("-journal"));
    // An empty journal would leave nothing to roll back, so the test would prove nothing.
    ASSERT_FALSE(journalBefore.isEmpty());

    login.answerPassword(QStringLiteral("wrong"));
    // A wrong key must fail with the password box and leave both the file and its journal byte for
    // byte unchanged.
    EXPECT_FALSE(session.OpenLocalDatabase(false, 0, crashed, false, false, {}, {}, false));
    EXPECT_EQ(messages(), QStringList{MSG_DATABASEENCPASSWORD});
    EXPECT_EQ(qvtest::readFile(crashed), fileBefore);
    EXPECT_EQ(qvtest::readFile(crashed + QStringLiteral("-journal")), journalBefore);

    // The right key then rolls the interrupted write back and opens the file.
    login.answerPassword(QStringLiteral("secret"));
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, crashed, false, false, {}, {}, false));
    const auto rows = session.DatabaseClient()->query(QStringLiteral("SELECT count(*) FROM Notes"));
    ASSERT_TRUE(rows);
    // With the right key the journal is rolled back, so none of the 200 notes remain.
    EXPECT_EQ(rows->int64(0, 0), 0);
}

TEST_F(SessionOpen, FileOfAnotherProgramGetsNoneOfOurTables)
{
    const QString path = file(QStringLiteral("other.db"));
    orm::Model empty(QStringLiteral("root"), {});
    {
        auto db = orm::Database::open(path, empty, {});
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Recipes(Name TEXT)")));
    }
    // The refused open must not add tables: the file still holds exactly one, Recipes.
    EXPECT_FALSE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    auto db = orm::Database::open(path, empty, {});
    const auto tables = db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    ASSERT_TRUE(tables);
    ASSERT_EQ(tables->rowCount(), 1);
    EXPECT_EQ(tables->text(0, 0), QStringLiteral("Recipes"));
}

TEST_F(SessionOpen, NewFileHoldsTheProgramsRows)
{
    const QString path = file(QStringLiteral("new.qdb"));
    // An older file and its stray journal sit under the new name; creating with deleteExisting
    // must replace the file and leave no journal after close.
    qvtest::writeFile(path, "an older file with this name");
    qvtest::writeFile(path + QStringLiteral("-journal"), "a journal that belongs to the older file");
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, true, true, {}, {}, false));
    session.CloseDatabase();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));

    auto db = orm::Database::open(path, *model, {});
    ASSERT_TRUE(db);
    // Tables the program creates, without sqlite_sequence, which SQLite adds on its own when
    // AUTOINCREMENT is used.
    const auto tables = db->query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence'"));
    EXPECT_EQ(tables->int64(0, 0), 29);

    // Four groups in ID order, each with its expected name and session timeout.
    const auto groups = db->query(QStringLiteral("SELECT Ident, SessionTimeout FROM AuthGroup ORDER BY ID"));
    ASSERT_EQ(groups->rowCount(), 4);
    const QStringList idents{QStringLiteral("Admin"), QStringLiteral("Supervisor"), QStringLiteral("User"), QStringLiteral("Guest")};
    const int timeouts[] = {1440, 1440, 1440, 60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups->text(i, 0), idents[i]);
        EXPECT_EQ(groups->int64(i, 1), timeouts[i]);
    }

    const auto users = db->query(QStringLiteral("SELECT ID, LogonName, PasswordHashHexa, GroupRights FROM AuthUser ORDER BY ID"));
    ASSERT_EQ(users->rowCount(), 4);
    const QString builtIn = PasswordDigest(QString::fromLatin1(kBuiltInPassword));
    // The first three users are named after the first three groups, share the built-in password
    // digest and hold GroupRights i + 1, i.e. 1, 2, 3.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(users->text(i, 1), idents[i]);
        EXPECT_EQ(users->text(i, 2), builtIn);
        EXPECT_EQ(users->int64(i, 3), i + 1);
    }
    // The fourth user is kAdmin with the administrator password digest and the same group value as
    // the first group.
    EXPECT_EQ(users->text(3, 1), kAdmin);
    EXPECT_EQ(users->text(3, 2), PasswordDigest(kAdminPassword));
    EXPECT_EQ(users->int64(3, 3), 1);

    TSQLUsers u;
    // The Users row of the administrator is found through the AuthUser ID in column 0 of row 3.
    ASSERT_TRUE(db->retrieveWhere(u, QStringLiteral("AuthUserID=?"), {users->int64(3, 0)}));
    EXPECT_EQ(u.AsAdministrator, 1);
    EXPECT_EQ(u.FullName, QStringLiteral("Administrator"));
    EXPECT_EQ(u.FirstName, QStringLiteral("Firstname"));
    EXPECT_EQ(u.LastName, QStringLiteral("Lastname"));
    EXPECT_FALSE(u.AccessReadProject);
    EXPECT_FALSE(u.InvoiceUse);
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM Users"))->int64(0, 0), 1);

    TSQLVersion v;
    ASSERT_TRUE(db->retrieve(1, v));
    EXPECT_EQ(v.Number, 2);
    EXPECT_EQ(v.LoginOpen, 0);
    EXPECT_EQ(v.LoginTray, 0);
    EXPECT_EQ(v.ProtectionEncryption, 0);
    // Only the length is checked, since the value depends on when the file was made.
    EXPECT_EQ(v.CreationDate.size(), 19);
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM Version"))->int64(0, 0), 1);
}

TEST_F(SessionOpen, InvoiceParameterNamesReachThePages)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model, {.invoiceNames = {QStringLiteral("Fee"), QStringLiteral("VAT")}});
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    // Two names were set and the host receives five slots, the last three empty.
    EXPECT_EQ(host.invoiceNames, (QStringList{QStringLiteral("Fee"), QStringLiteral("VAT"), {}, {}, {}}));
}

TEST_F(SessionOpen, BusyStateShowsInTheTrayDuringTheOpen)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model);
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    // The tray is set busy before anything else the host sees, and the last busy call clears it.
    EXPECT_EQ(host.calls.first(), QStringLiteral("busy 1"));
    EXPECT_EQ(host.calls.filter(QStringLiteral("busy")).last(), QStringLiteral("busy 0"));
    EXPECT_EQ(host.trayHint, QStringLiteral("Quorvel"));
    EXPECT_EQ(host.trayIcon, 0);
    // Setting busy by hand switches hint and icon; the final false puts them back before teardown.
    session.SetBusyState(true);
    EXPECT_EQ(host.trayHint, QStringLiteral("Quorvel: opening database. Wait ..."));
    EXPECT_EQ(host.trayIcon, 1);
    session.SetBusyState(false);
}

TEST_F(SessionOpen, ServingAgainRestartsTheMessageServer)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model);
    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    // The second served open stops the running message server before naming and starting it again.
    EXPECT_EQ(bus.calls, (QStringList{QStringLiteral("nick Server"), QStringLiteral("start 3784"), QStringLiteral("stop"),
                                      QStringLiteral("nick Server"), QStringLiteral("start 3784")}));
    EXPECT_FALSE(bus.address.isEmpty());
}

TEST_F(SessionOpen, MessageServerThatFailsDoesNotFailTheOpen)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model);
    // The scripted bus refuses to start; the open still counts as served and only the log records
    // it.
    bus.failStart = true;
    EXPECT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    EXPECT_EQ(session.ConnectionMode(), cmLocalServed);
    EXPECT_TRUE(logHas(QStringLiteral("Loading local database: message server not started.")));
}

TEST_F(SessionOpen, CloseWhileServingFreesThePortForTheNextOpen)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model);
    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    const int port = session.DatabaseData.Port;
    session.CloseDatabase();
    EXPECT_EQ(session.ConnectionMode(), cmNone);
    EXPECT_FALSE(session.DatabaseClient());
    EXPECT_TRUE(bus.calls.endsWith(QStringLiteral("stop")));
    EXPECT_TRUE(logHas(QStringLiteral("Database closed.")));
    // The database keeps its place for the next open.
    EXPECT_EQ(session.DatabaseData.Port, port);
    EXPECT_TRUE(session.DatabaseData.Serving);

    // Reopening on that port succeeds, which shows the close freed it.
    ASSERT_TRUE(session.OpenLocalDatabase(true, port, path, false, false, kAdmin, kAdminPassword, false));
    EXPECT_EQ(session.DatabaseData.Port, port);
}

TEST_F(SessionOpen, CloseWithNoDatabaseIsHarmless)
{
    // Closing twice with nothing open must do nothing and switch no menus on.
    session.CloseDatabase();
    session.CloseDatabase();
    EXPECT_EQ(session.ConnectionMode(), cmNone);
    EXPECT_FALSE(host.menus);
}

TEST_F(SessionOpen, MenusFollowTheModeAndTheAdministrator)
{
    const QString path = file(QStringLiteral("office.qdb"));
    makeDatabase(path, *model, {.loginOpen = 1});
    // anna is added with the value 1 as the last argument and logs in through the window.
    addUser(path, *model, QStringLiteral("anna"), QStringLiteral("rosa"), 1);
    login.answerLogin(QStringLiteral("anna"), QStringLiteral("rosa"));
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    EXPECT_TRUE(host.menus);
    EXPECT_TRUE(host.adminMenus);  // a local file: every menu

    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, QStringLiteral("anna"), QStringLiteral("rosa"), false));
    EXPECT_TRUE(host.adminMenus);  // served by an administrator

    // With Administrator cleared, enabling the menus shows the ordinary ones but not the
    // administrator's.
    session.UserData.Administrator = false;
    session.EnableDatabaseMenus(true);
    EXPECT_TRUE(host.menus);
    EXPECT_FALSE(host.adminMenus);

    session.CloseDatabase();
    // After a close, enabling the menus turns nothing on.
    session.EnableDatabaseMenus(true);  // no database: nothing
    EXPECT_FALSE(host.menus);
    EXPECT_FALSE(host.adminMenus);
}

}  // namespace
