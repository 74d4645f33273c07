// Who may do what: the permission gate in every mode, the session lock and
// the re-login when a session expires, the tray restore and the reset of the
// remembered login.

#include "tests/frame/test_session_support.h"

#include "data/registry.h"
#include "frame/databaseserver.h"
#include "platform/orm/restclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <initializer_list>

using namespace sessiontest;

namespace {

// Account name that the fixture's database helper is expected to hold; the tray unlock test shows
// that the name is matched without regard to letter case, since "Administrator" unlocks a session
// opened as this name.
const QString kAdmin = QStringLiteral("administrator");
const QString kAdminPassword = QString::fromLatin1(kAdministratorPassword);
const QString kAnna = QStringLiteral("anna");
const QString kAnnaPassword = QStringLiteral("rosa");

// Every area code, and codes that name no area.
const int kAreaCodes[] = {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60, 61, 70, 71, 80, 81, 90, 91, 100, 110, 111};
// Passed to the gate alongside kAreaCodes: refused with a message when no database is open, and
// refused for a client even with every right set, yet granted like any other code on a local file.
const int kUnknownCodes[] = {0, 1, 12, 101, 112, 1000};

// The Users column behind each code a client may be granted.
const std::pair<const char*, int> kColumnCodes[] = {
    {"AccessReadProject", 10},   {"AccessWriteProject", 11},   {"AccessReadContacts", 30},
    {"AccessWriteContacts", 31}, {"AccessReadAgenda", 40},     {"AccessWriteAgenda", 41},
    {"AccessReadSettings", 50},  {"AccessWriteSettings", 51},  {"AccessReadAccouting", 60},
    {"AccessWriteAccouting", 61}, {"AccessReadDocuments", 70}, {"AccessWriteDocuments", 71},
    {"AccessReadPassword", 80},  {"AccessWritePassword", 81},  {"AccessReadNotes", 90},
    {"AccessWriteNotes", 91},    {"InvoiceUse", 100},          {"AccessReadReports", 110},
    {"AccessWriteReports", 111},
};

// Lists the right columns in kColumnCodes order; grantOnly walks this list to zero every column it
// was not asked to set, so a column added to kColumnCodes is reset between rounds without further
// changes.
QStringList allRightColumns()
{
    QStringList out;
    for (const auto& [column, code] : kColumnCodes)
        out << QString::fromLatin1(column);
    return out;
}

// Helpers over SessionFixture's session, login stub, prompter and host, used by the permission,
// lock, relogin and tray tests below.
class Access : public SessionFixture {
public:
    // A local file with the administrator and anna (group 3) in it.
    QString makeOffice(const FileSettings& s = {})
    {
        const QString path = file(QStringLiteral("office.qdb"));
        makeDatabase(path, *model, s);
        // The user is added after makeDatabase so that the Users table already exists; the 3 is
        // passed through unexplained.
        addUser(path, *model, kAnna, kAnnaPassword, 3);
        return path;
    }

    // Polls for up to 2000 ms, pumping events in 50 ms slices, because a cancelled or refused
    // relogin closes the database through a later event rather than inside the failing call. On
    // timeout it just returns, and the caller's ConnectionMode check reports the failure.
    void waitForClose()
    {
        QElapsedTimer t;
        t.start();
        while (session.IsOpen() && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    void expireSessions()
    {
        // Moves the server's session clock forward by 25 hours so that the next REST request is
        // refused; the relogin tests read that refusal as status 401.
        session.DatabaseServer()->sessions().advanceClockForTesting(std::chrono::hours(25));
    }

    // Fetches record 1 into a TSQLVersion through the REST client and returns whether that worked;
    // the tests use it as a request that meets the server's session check, to set off and then
    // observe a relogin.
    bool readVersion()
    {
        TSQLVersion v;
        return session.DatabaseClient()->retrieve(1, v);
    }

    // what labels the step for SCOPED_TRACE, user and password are typed into the window, and
    // unlocked is the expected outcome.
    struct UnlockStep {
        const char* what;
        QString user, password;
        bool unlocked;
    };
    // One tray restore per step, its login window answered with the step's
    // name and password: each window comes up prefilled with `prefill`, an
    // unlock leaves the user data as they were, and a refusal the login too.
    void trayUnlocks(const QString& prefill, std::initializer_list<UnlockStep> steps)
    {
        // Taken once before all steps, so even a step that unlocks must leave the name, ID and
        // administrator flag exactly as they were at the start.
        const TUserData before = session.UserData;
        for (const UnlockStep& s : steps) {
            SCOPED_TRACE(s.what);
            // Read before each window, so a refused step can be checked against the logon name in
            // force when it began.
            const QString logon = session.DatabaseClient()->logonName();
            // Cleared each round so that the check below proves exactly one window opened,
            // prefilled with the given name.
            login.prefills.clear();
            login.answerLogin(s.user, s.password);
            // The restore reports true whether or not the password was accepted; a refusal shows
            // only in SessionLocked staying true.
            EXPECT_TRUE(session.RestoreFromTray());
            EXPECT_EQ(login.prefills, QStringList{prefill});
            if (!s.unlocked)
                EXPECT_EQ(session.DatabaseClient()->logonName(), logon);
            EXPECT_EQ(session.SessionLocked, !s.unlocked);
            EXPECT_TRUE(session.IsOpen());
            EXPECT_EQ(session.UserData.UserName, before.UserName);
            EXPECT_EQ(session.UserData.ID, before.ID);
            EXPECT_EQ(session.UserData.Administrator, before.Administrator);
        }
    }
};

// With no database open, every code, known or unknown, is refused and each refusal shows its own
// message: 21 area codes plus 6 unknown ones make 27 calls, and asked must equal 27 messages.
TEST_F(Access, NoDatabaseRefusesEveryCodeAndSaysWhy)
{
    int asked = 0;
    for (int code : kAreaCodes) {
        EXPECT_FALSE(session.CheckAccess(code)) << code;
        ++asked;
    }
    for (int code : kUnknownCodes) {
        EXPECT_FALSE(session.CheckAccess(code)) << code;
        ++asked;
    }
    const auto shown = prompter.shownOf(What::Message);
    ASSERT_EQ(shown.size(), asked);
    for (const auto& s : shown) {
        EXPECT_EQ(s.text, MSG_DBNOTOPEN);
        EXPECT_EQ(s.caption, QStringLiteral("Quorvel"));
        EXPECT_EQ(s.kind, MessageKind::Information);
        EXPECT_EQ(s.buttons, qvi18n::MessageButtons(MessageButton::Ok));
    }
}

TEST_F(Access, LocalFileGrantsEveryCodeServedOrNot)
{
    const QString path = makeOffice();
    const QString ownPassword = QStringLiteral("own secret");
    // A changed administrator password makes the served pass log in with the file's own stored
    // password rather than a default one.
    setPassword(path, *model, kAdmin, ownPassword);
    for (bool serve : {false, true}) {
        ASSERT_TRUE(session.OpenLocalDatabase(serve, 0, path, false, false, serve ? kAdmin : QString(),
                                              serve ? ownPassword : QString(), false));
        // Opened without a login, nobody is logged in, yet everything is allowed.
        EXPECT_EQ(session.UserData.LoggedIn, serve);
        for (int code : kAreaCodes)
            EXPECT_TRUE(session.CheckAccess(code)) << code;
        for (int code : kUnknownCodes)
            EXPECT_TRUE(session.CheckAccess(code)) << code;
    }
    // Neither pass, 27 codes each, may show any message.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(Access, ClientIsGrantedExactlyTheCodeOfEachRightColumn)
{
    const QString path = makeOffice();
    // Opened locally without serving; since a local file passes every code, grantOnly switches the
    // mode to cmClient before the gate is asked.
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    orm::Database& db = *session.Database();

    // Writes 1 into the listed columns and 0 into every other right column of the user's row, then
    // reloads the user so the gate sees only those rights.
    auto grantOnly = [&](const QStringList& columns) {
        for (const QString& c : allRightColumns())
            ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Users SET %1=? WHERE FullName=?").arg(c),
                                   {columns.contains(c) ? 1 : 0, kAnna}));
        // Set back to local before each reload, since the previous round leaves the mode at
        // cmClient.
        session.DatabaseData.ConnectionMode = cmLocal;
        ASSERT_TRUE(session.LoadUserData(kAnna, kAnnaPassword, false, false));
        // The gate as a client of another instance sees it.
        session.DatabaseData.ConnectionMode = cmClient;
    };

    // Each column alone opens only its own code: with AccessWriteAgenda only 41 passes, and the
    // other 20 area codes and the 6 unknown ones are refused, which gives 26 permission messages.
    for (const auto& [column, granted] : kColumnCodes) {
        SCOPED_TRACE(column);
        grantOnly({QString::fromLatin1(column)});
        // Cleared after grantOnly so that messages() counts only this round's refusals.
        prompter.clear();
        int refused = 0;
        for (int code : kAreaCodes) {
            const bool ok = session.CheckAccess(code);
            EXPECT_EQ(ok, code == granted) << code;
            refused += ok ? 0 : 1;
        }
        for (int code : kUnknownCodes) {
            EXPECT_FALSE(session.CheckAccess(code)) << code;
            ++refused;
        }
        EXPECT_EQ(messages(), QStringList(refused, MSG_DBNOTPERMISSION));
    }

    // Every right: the common cash flows and the unknown codes stay refused.
    grantOnly(allRightColumns());
    // No column in kColumnCodes maps to 20 or 21, so those two stay refused even when all 19
    // rights are set.
    for (int code : kAreaCodes)
        EXPECT_EQ(session.CheckAccess(code), code != 20 && code != 21) << code;
    for (int code : kUnknownCodes)
        EXPECT_FALSE(session.CheckAccess(code)) << code;

    // Rights without a login count for nothing.
    session.UserData.LoggedIn = false;
    // LoggedIn is cleared while every right column stays set to 1.
    for (int code : kAreaCodes)
        EXPECT_FALSE(session.CheckAccess(code)) << code;

    // Put back to the mode the file was opened in.
    session.DatabaseData.ConnectionMode = cmLocal;
}

// Each gate call on a locked session opens one login window; cancelled, wrong and empty passwords
// keep the lock and show no message, and only the right one unlocks.
TEST_F(Access, LockedSessionAsksForALoginFirst)
{
    const QString path = makeOffice();
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));

    struct Step {
        const char* what;
        std::function<void()> answer;
        bool granted;
    };
    const Step steps[] = {
        {"cancelled", [&] { login.cancelLogin(); }, false},
        {"wrong password", [&] { login.answerLogin(kAnna, QStringLiteral("tulipano")); }, false},
        {"empty password", [&] { login.answerLogin(kAnna, QString()); }, false},
        {"right", [&] { login.answerLogin(kAnna, kAnnaPassword); }, true},
    };
    // The lock is set on the field directly, with no tray round trip.
    session.SessionLocked = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The stub's answer is queued before the call and consumed by the window that the gate
        // opens.
        s.answer();
        const int windows = login.prefills.size();
        // The session is in local mode, so once it is unlocked the gate grants this code whatever
        // the user's rights.
        EXPECT_EQ(session.CheckAccess(AccessCode::WriteAgenda), s.granted);
        EXPECT_EQ(login.prefills.size(), windows + 1);
        EXPECT_EQ(session.SessionLocked, !s.granted);
        EXPECT_TRUE(messages().isEmpty());
    }
    EXPECT_EQ(session.UserData.UserName, kAnna);
    // Unlocked: no window any more.
    EXPECT_TRUE(session.CheckAccess(AccessCode::WriteAgenda));
    // Four windows, one per step, and none for this fifth call.
    EXPECT_EQ(login.prefills.size(), 4);
}

TEST_F(Access, SameAdministratorLoggingInAgainStaysAdministrator)
{
    const QString path = makeOffice();
    // Opened served, with administrator credentials, so the administrator flag is set from the
    // start.
    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    ASSERT_TRUE(session.UserData.Administrator);

    session.SessionLocked = true;
    login.answerLogin(kAdmin, kAdminPassword);
    EXPECT_TRUE(session.CheckAccess(AccessCode::ReadProjects));
    EXPECT_TRUE(session.UserData.Administrator);
    // The host's administrator menus follow the flag after each re-login through the gate.
    EXPECT_TRUE(host.adminMenus);

    // Another user taking over is no administrator.
    session.SessionLocked = true;
    login.answerLogin(kAnna, kAnnaPassword);
    EXPECT_TRUE(session.CheckAccess(AccessCode::ReadProjects));
    EXPECT_EQ(session.UserData.UserName, kAnna);
    EXPECT_FALSE(session.UserData.Administrator);
    EXPECT_FALSE(host.adminMenus);
}

// ---- expired sessions ----------------------------------------------------------

TEST_F(Access, ExpiredSessionLogsInAgainAndRepeatsTheRequest)
{
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, file(QStringLiteral("new.qdb")), true, true, {}, {}, false));
    ASSERT_TRUE(readVersion());
    // After expiry the next request is refused; the session asks for a login and, once it
    // succeeds, repeats the request, so readVersion returns true.
    expireSessions();

    login.answerLogin(kAdmin, kAdminPassword);
    EXPECT_TRUE(readVersion());
    // One window, prefilled with the administrator name even though the file was opened without
    // credentials.
    EXPECT_EQ(login.prefills, QStringList{kAdmin});
    EXPECT_FALSE(session.SessionLocked);
    EXPECT_FALSE(session.ReloginInProgress);
    EXPECT_TRUE(session.UserData.LoggedIn);
    EXPECT_EQ(session.ConnectionMode(), cmLocal);
}

TEST_F(Access, CancelledReloginClosesTheDatabaseAfterTheRequest)
{
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, file(QStringLiteral("new.qdb")), true, true, {}, {}, false));
    // Kept so it can be compared after the failed request, while a close of the database is still
    // pending.
    orm::RestClient* client = session.DatabaseClient();
    expireSessions();

    login.cancelLogin();
    EXPECT_FALSE(readVersion());
    // The client that made the request is still there when it returns.
    EXPECT_EQ(session.DatabaseClient(), client);
    EXPECT_EQ(client->lastStatus(), 401);
    EXPECT_TRUE(session.SessionLocked);

    // The close runs as a later event: once it has run, the mode is cmNone, the client is gone and
    // the lock is cleared.
    waitForClose();
    EXPECT_EQ(session.ConnectionMode(), cmNone);
    EXPECT_FALSE(session.DatabaseClient());
    EXPECT_FALSE(session.SessionLocked);
}

TEST_F(Access, RefusedReloginClosesOnlyFromTheThirdAttempt)
{
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, file(QStringLiteral("new.qdb")), true, true, {}, {}, false));
    expireSessions();

    // First refusal: the database stays open with a relogin still running.
    login.answerLogin(kAdmin, QStringLiteral("guess"));
    EXPECT_FALSE(readVersion());
    QCoreApplication::processEvents();
    EXPECT_EQ(session.ConnectionMode(), cmLocal);
    EXPECT_TRUE(session.SessionLocked);
    EXPECT_TRUE(session.ReloginInProgress);

    // Attempts 2 and 3 are driven by calling AuthenticationFailed directly with the attempt
    // number; after 2 the file is still open, and after 3 a close follows.
    for (int attempt : {2, 3}) {
        login.answerLogin(kAdmin, QStringLiteral("guess"));
        QString user, password;
        // false means the login is not retried with these credentials; the name comes back in
        // user, as the test checks.
        EXPECT_FALSE(session.AuthenticationFailed(attempt, user, password));
        EXPECT_EQ(user, kAdmin);  // handed back as typed
        QCoreApplication::processEvents();
        if (attempt == 2)
            EXPECT_EQ(session.ConnectionMode(), cmLocal);
    }
    waitForClose();
    EXPECT_EQ(session.ConnectionMode(), cmNone);
}

TEST_F(Access, ServedFileTakesBackOnlyAnAdministrator)
{
    const QString path = makeOffice();
    ASSERT_TRUE(session.OpenLocalDatabase(true, 0, path, false, false, kAdmin, kAdminPassword, false));
    expireSessions();

    login.answerLogin(kAnna, kAnnaPassword);
    // Each refused request opens one window: this one takes the non-administrator answer and
    // fails, and the next request takes the administrator answer queued below.
    EXPECT_FALSE(readVersion());
    EXPECT_FALSE(session.DatabaseClient()->isLoggedIn());
    EXPECT_TRUE(session.SessionLocked);
    login.answerLogin(kAdmin, kAdminPassword);
    EXPECT_TRUE(readVersion());
    EXPECT_TRUE(session.UserData.Administrator);
    EXPECT_FALSE(session.SessionLocked);
}

// A cancelled relogin leaves a close pending for the first file; the second file opened meanwhile
// must survive that close once events run.
TEST_F(Access, PostedCloseLeavesADatabaseOpenedSinceAlone)
{
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, file(QStringLiteral("first.qdb")), true, true, {}, {}, false));
    expireSessions();
    login.cancelLogin();
    EXPECT_FALSE(readVersion());

    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, file(QStringLiteral("second.qdb")), true, true, {}, {}, false));
    // Several event passes give any pending close the chance to run before the mode is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(session.ConnectionMode(), cmLocal);
    EXPECT_EQ(session.DatabaseData.FileName, file(QStringLiteral("second.qdb")));
}

// ---- the tray restore -------------------------------------------------------------

TEST_F(Access, TrayRestoreFollowsTheVersionRow)
{
    // loginTray and overview go into the file's version row; locked expects a login window on
    // restore, home expects a "home" call on the host.
    struct Case {
        const char* name;
        int loginTray, overview;
        bool locked, home;
    };
    const Case cases[] = {
        {"no lock, no home page", 0, 0, false, false},
        {"no lock, home page", 0, 1, false, true},
        {"lock", 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so each case gets its own file.
        const QString path = file(QStringLiteral("%1.qdb").arg(c.name));
        makeDatabase(path, *model, {.loginTray = c.loginTray, .overview = c.overview});
        ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
        host.calls.clear();
        login.prefills.clear();
        // Only the lock case opens a window and takes this cancel, which closes the database; the
        // other cases leave it unused.
        login.cancelLogin();
        EXPECT_TRUE(session.RestoreFromTray());
        EXPECT_EQ(host.calls.contains(QStringLiteral("home")), c.home);
        // A lock asks at once; cancelling it closes the database.
        EXPECT_EQ(login.prefills.size(), c.locked ? 1 : 0);
        EXPECT_EQ(session.IsOpen(), !c.locked);
        // Drops the unused queued answer so it cannot answer a window in the next case.
        login.logins.clear();
    }
}

TEST_F(Access, TrayUnlockAcceptsOnlyTheUserLoggedIn)
{
    // loginOpen=1 makes opening ask for a login, answered just below with the administrator before
    // the open.
    const QString path = makeOffice({.loginOpen = 1, .loginTray = 1});
    // A second account shares the administrator's password, showing that an unlock checks the name
    // and not the password alone.
    addUser(path, *model, QStringLiteral("bruno"), kAdminPassword, 1);
    login.answerLogin(kAdmin, kAdminPassword);
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    trayUnlocks(kAdmin, {
                            {"wrong password", kAdmin, QStringLiteral("guess"), false},
                            {"another user with a right password", kAnna, kAnnaPassword, false},
                            {"another administrator with the same password", QStringLiteral("bruno"), kAdminPassword,
                             false},
                            {"the same user, in other letters", QStringLiteral("Administrator"), kAdminPassword, true},
                        });
    // After the unlock typed in other letters, the client keeps the logon name spelled as first
    // logged in.
    EXPECT_EQ(session.DatabaseClient()->logonName(), kAdmin);
    EXPECT_TRUE(messages().isEmpty());
}

// A file that asks no login was opened as the built-in account: there is no
// user to insist on, so any account of the file unlocks, and a user who logs
// in later through the gate brings the stricter rule back.
TEST_F(Access, TrayUnlockWithoutLogin)
{
    // loginOpen=0 opens without a login, so windows come up with an empty prefill.
    const QString path = makeOffice({.loginOpen = 0, .loginTray = 1});
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    trayUnlocks(QString(), {
                               {"a wrong password", kAnna, QStringLiteral("guess"), false},
                               {"no password", kAnna, QString(), false},
                               {"an account the file does not have", QStringLiteral("carla"), kAnnaPassword, false},
                               {"a user of the file", kAnna, kAnnaPassword, true},
                               {"another user of the file", kAdmin, kAdminPassword, true},
                           });

    // Locking and logging in as kAnna through the gate makes that user the one later unlocks
    // insist on.
    session.SessionLocked = true;
    login.answerLogin(kAnna, kAnnaPassword);
    ASSERT_TRUE(session.CheckAccess(AccessCode::ReadNotes));
    trayUnlocks(kAnna, {
                           {"another user once anna logged in", kAdmin, kAdminPassword, false},
                           {"anna", kAnna, kAnnaPassword, true},
                       });
    EXPECT_TRUE(messages().isEmpty());
}

// A tray restore asked while the gate's login window is shown returns false and opens no window of
// its own.
TEST_F(Access, TrayRestoreWaitsForALoginWindowThatIsOpen)
{
    const QString path = makeOffice({.loginTray = 1});
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    session.SessionLocked = true;
    std::optional<bool> restored;
    login.whileShown = [&] {
        // The hook clears itself before the nested call so that it runs only once.
        login.whileShown = nullptr;
        restored = session.RestoreFromTray();
    };
    login.answerLogin(kAnna, kAnnaPassword);
    EXPECT_TRUE(session.CheckAccess(AccessCode::ReadNotes));
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(*restored);
    // Only the gate's window was shown.
    EXPECT_EQ(login.prefills.size(), 1);
}

// While a relogin runs, a restore locks the session but leaves the window to the relogin, and the
// database stays open.
TEST_F(Access, TrayRestoreDuringAReloginShowsNoSecondWindow)
{
    const QString path = makeOffice({.loginTray = 1});
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    session.ReloginInProgress = true;
    EXPECT_TRUE(session.RestoreFromTray());
    EXPECT_TRUE(login.prefills.isEmpty());
    EXPECT_TRUE(session.SessionLocked);
    EXPECT_TRUE(session.IsOpen());
}

// With no database, a restore returns true and neither locks, asks nor shows a message.
TEST_F(Access, TrayRestoreWithoutADatabaseDoesNothing)
{
    EXPECT_TRUE(session.RestoreFromTray());
    EXPECT_FALSE(session.SessionLocked);
    EXPECT_TRUE(login.prefills.isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

// CloseDatabase also clears the lock, the user ID and the administrator flag.
TEST_F(Access, CloseClearsTheLock)
{
    const QString path = makeOffice();
    ASSERT_TRUE(session.OpenLocalDatabase(false, 0, path, false, false, {}, {}, false));
    session.SessionLocked = true;
    session.CloseDatabase();
    EXPECT_FALSE(session.SessionLocked);
    EXPECT_EQ(session.UserData.ID, 0);
    EXPECT_FALSE(session.UserData.Administrator);
}

// ---- the remembered login ------------------------------------------------------------

class ResetLogin : public SessionFixture {
public:
    // Points XDG_CONFIG_HOME at the temporary folder so the remembered login is written there and
    // not into the user's real settings, then stores a name and password digest that each test can
    // watch being cleared.
    void SetUp() override
    {
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        ASSERT_TRUE(WriteSavedLogin(kAnna, PasswordDigest(kAnnaPassword)));
    }
    // Restores the variable saved in SetUp.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
    QByteArray saved;
};

TEST_F(ResetLogin, YesEmptiesTheRememberedLogin)
{
    // Yes to the question: both fields are emptied and a confirmation follows.
    prompter.answerMessage(MessageButton::Yes);
    session.ResetLoginData();
    EXPECT_TRUE(ReadSavedUsername().isEmpty());
    EXPECT_TRUE(ReadSavedPassword().isEmpty());
    const auto shown = prompter.shownOf(What::Message);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, MSG_DELETELOGIN);
    EXPECT_EQ(shown[0].buttons, MessageButton::Yes | MessageButton::No);
    EXPECT_EQ(shown[1].text, MSG_DELETELOGINOK);
    EXPECT_EQ(shown[1].kind, MessageKind::Information);
}

TEST_F(ResetLogin, NoKeepsIt)
{
    // No to the question: the name stays and only the question was shown.
    prompter.answerMessage(MessageButton::No);
    session.ResetLoginData();
    EXPECT_EQ(ReadSavedUsername(), kAnna);
    EXPECT_EQ(messages(), QStringList{MSG_DELETELOGIN});
}

TEST_F(ResetLogin, StoreThatCannotBeWrittenSaysSo)
{
    const QString blocked = file(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(qvtest::writeFile(blocked, "a file where the settings folder should be"));
    // A plain file where the settings folder should be, set after SetUp's write has already
    // succeeded, so that only the reset's write fails.
    qputenv("XDG_CONFIG_HOME", blocked.toUtf8());
    prompter.answerMessage(MessageButton::Yes);
    session.ResetLoginData();
    EXPECT_EQ(messages(), (QStringList{MSG_DELETELOGIN, MSG_DELETELOGINERR}));
    // value(1) yields a default entry when fewer than two messages were shown, which the list
    // check above already rules out.
    EXPECT_EQ(prompter.shownOf(What::Message).value(1).kind, MessageKind::Error);
}

}  // namespace
