// The main window's start, showing, closing and end: which database the
// start opens, the update timer, the tray, the beta notice, the close
// button, the exits and the end of the desktop session.

#include "tests/frame/test_mainwindow_support.h"

#include "data/messages.h"
#include "frame/programentry.h"

#include <QScreen>
#include <QTimer>

#include <csignal>

namespace mainwindowtest {
namespace {

// Each case removes the settings file and the example database, then starts with only what it
// declares; `opens` records each database the start asks to open. With no settings file the
// example is opened if present and updates are checked, while a settings file that lacks the keys,
// holds unreadable values or is empty reopens the last database and leaves the update check off.
TEST_F(MainWindowTest, StartOpensTheLastOrTheExampleDatabase)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> settings;
        bool example;
        QStringList opens;
        bool updateTimer;
    };
    // The entry the open hook is expected to record for the example database beside the program,
    // compared as a whole string.
    const QString example = QStringLiteral("local serve=0 port=8080 file=example.qdb create=0 delete=0 user= password= hash=0");
    // The entry expected when the start reopens the most recent database instead of the example.
    const QString recent = QStringLiteral("recent 1");
    const Case cases[] = {
        {"no settings file, example beside the program", std::nullopt, true, {example}, true},
        {"no settings file, no example", std::nullopt, false, {}, true},
        {"settings file without the keys", QByteArray("[Start]\nBeta=19955\n"), true, {recent}, false},
        {"LastDB off, CheckUpdate on", QByteArray("[Start]\nLastDB=0\n[Update]\nCheckUpdate=1\n"), true, {}, true},
        {"LastDB on, CheckUpdate off", QByteArray("[start]\nlastdb = 1\n[Update]\nCheckUpdate=0\n"), false, {recent},
         false},
        {"unreadable values take their defaults", QByteArray("[Start]\nLastDB=yes\n[Update]\nCheckUpdate=maybe\n"),
         true, {recent}, false},
        {"an empty settings file", QByteArray(), true, {recent}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        QFile::remove(dir.file("example.qdb"));
        opens.clear();
        // The third field asks for a notification area; the second tells whether an example
        // database is put beside the program.
        start({c.settings, c.example, true});
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(control<QTimer>("UpdateTimer")->isActive(), c.updateTimer);
        // The interval is ten minutes (600000 ms) whether or not the timer runs, so only its
        // activity depends on the settings.
        EXPECT_EQ(control<QTimer>("UpdateTimer")->interval(), 600000);
        EXPECT_TRUE(window->Session().SessionLocked == false);
        EXPECT_TRUE(window->SessionLog().lines().last().endsWith(QLatin1String(" Quorvel started.")));
        finish();
    }
}

// After a plain start the global `MainForm` points at the window, `ProgramFolder` ends in a slash
// and every notebook shows its first page.
TEST_F(MainWindowTest, CreationSetsTheHomePageAndTheFirstState)
{
    TMainForm& w = start();
    EXPECT_EQ(MainForm, &w);
    EXPECT_EQ(ProgramFolder, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvel 2.00 beta 5 - Hollowmere"));
    EXPECT_EQ(w.size(), QSize(840, 640));
    EXPECT_EQ(w.geometry(), CentredWindowGeometry(QSize(840, 640), w.screen()->availableGeometry()));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(control("lblNoDatabase")->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w.CurrentSection(), 0);
    EXPECT_EQ(control<QStackedWidget>("ntbWork")->currentWidget(), control("pagHome"));
    EXPECT_EQ(control<QStackedWidget>("ntbSliderPages")->currentWidget(), control("tabSliderHome"));
    EXPECT_EQ(control<QStackedWidget>("pagPagesAgenda")->currentWidget(), control("pagAgendaList"));
    EXPECT_EQ(control<QStackedWidget>("ntbReports")->currentWidget(), control("pagSummary"));
    EXPECT_EQ(control<QStackedWidget>("ntbAccounting")->currentWidget(), control("pagCommonCashFlows"));
    EXPECT_EQ(w.ColorScheme(), 2);
    EXPECT_FALSE(w.HiddenMode);
    EXPECT_FALSE(control("MainPanel")->isVisibleTo(&w));
    EXPECT_TRUE(control("lblNoDatabase")->isVisibleTo(&w));
    EXPECT_TRUE(control<QTimer>("TimerAggiornaBacheca")->isActive());
    EXPECT_FALSE(control<QTimer>("TimerGUI")->isActive());
    // With no database the commands that need one are off.
    EXPECT_FALSE(control<QAction>("mnuDatabaseClose")->isEnabled());
    EXPECT_FALSE(control<QAction>("mnuForceDataUpdate")->isEnabled());
    EXPECT_FALSE(control<QAction>("mnuUsersManager")->isEnabled());
    EXPECT_FALSE(control<QAction>("mnuPrint")->isEnabled());
    // The periods of the reports run from a month ago to today.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(control<QDateEdit>("insItemSummaryInvoicesFrom")->date(), today.addMonths(-1));
    EXPECT_EQ(control<QDateEdit>("insItemWarningInvoicesTo")->date(), today);
    EXPECT_EQ(control<QDateEdit>("AgendaMesePicker")->date(), today);
    // No reference file is made where there was none.
    EXPECT_EQ(w.ArchiveClient(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.file("archive.db")));
}

// The window rectangle is centred in the available area and clamped to its top-left corner on any
// axis where it does not fit.
TEST(MainWindowPlace, CentredOnTheScreen)
{
    struct Case {
        const char* what;
        QRect available;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"a wide screen", QRect(0, 0, 1920, 1040), QPoint(540, 200)},
        {"a second screen on the right, below a panel", QRect(1920, 32, 1280, 992), QPoint(2140, 208)},
        {"a screen smaller than the window", QRect(0, 0, 800, 600), QPoint(0, 0)},
        {"narrower only", QRect(10, 0, 800, 1000), QPoint(10, 180)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CentredWindowGeometry(QSize(840, 640), c.available), QRect(c.topLeft, QSize(840, 640)));
    }
}

// Without a settings file the window starts hidden; it is shown only when `Hidden=0` or when there
// is no notification area, and the tray icon is visible exactly when one exists.
TEST_F(MainWindowTest, StartsInTheTrayUnlessSettingsOrDesktopSayOtherwise)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> settings;
        bool tray;
        bool shown;
    };
    const Case cases[] = {
        {"no settings file", std::nullopt, true, false},
        {"Hidden on", QByteArray("[Start]\nHidden=1\n"), true, false},
        {"Hidden off", QByteArray("[Start]\nHidden=0\n"), true, true},
        {"no notification area", QByteArray("[Start]\nHidden=1\n"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        modals.clear();
        start({c.settings, false, c.tray});
        EXPECT_EQ(window->isVisible(), c.shown);
        EXPECT_EQ(window->findChild<QSystemTrayIcon*>(QStringLiteral("ctiTray"))->isVisible(), c.tray);
        finish();
    }
}

// Every start writes this build's number into `Beta`, so the notice appears only when the stored
// value differs, and a later hide and show in the same run finds the key already written.
TEST_F(MainWindowTest, TheBetaNoticeShowsUntilThisBuildWasShownOnce)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> settings;
        bool notice;
    };
    const Case cases[] = {
        {"first start", std::nullopt, true},
        {"an older build was shown", QByteArray("[Start]\nHidden=0\nBeta=19954\n"), true},
        {"this build was shown", QByteArray("[Start]\nHidden=0\nBeta=19955\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        modals.clear();
        TMainForm& w = start({c.settings, false, false});
        QCoreApplication::processEvents();
        EXPECT_EQ(modals, c.notice ? QStringList{QStringLiteral("BetaForm")} : QStringList());
        EXPECT_EQ(settings().ReadString(QStringLiteral("Start"), QStringLiteral("Beta"), {}), QStringLiteral("19955"));
        // Every showing reads the key again.
        w.hide();
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(modals.size(), c.notice ? 1 : 0);
        finish();
    }
}

// With the lock set, closing ends the program and reloads nothing; otherwise closing only hides
// the window, and the projects page reloads once without force unless `ToTraybar=0` or no database
// is open.
TEST_F(MainWindowTest, CloseHidesTheWindowAndReloadsUnlessLocked)
{
    struct Case {
        const char* what;
        QByteArray settings;
        qint32 mode;
        bool locked;
        bool ends;
        int reloads;
    };
    const Case cases[] = {
        {"database open", "[Start]\nHidden=0\n", cmLocal, false, false, 1},
        {"no reload on hiding", "[Start]\nHidden=0\n[Refresh]\nToTraybar=0\n", cmLocal, false, false, 0},
        {"no database", "[Start]\nHidden=0\n", cmNone, false, false, 0},
        {"session locked", "[Start]\nHidden=0\n", cmLocal, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        endings = 0;
        TMainForm& w = start({c.settings, false, true});
        ASSERT_TRUE(w.isVisible());
        int reloads = 0;
        // The hook counts reloads and fails if any reload asks for force.
        w.SetPageHooks(wpProjects, {[&](bool force) {
                                        EXPECT_FALSE(force);
                                        ++reloads;
                                    },
                                    {}, {}, {}});
        setMode(c.mode);
        w.HiddenMode = true;
        w.Session().SessionLocked = c.locked;
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(endings, c.ends ? 1 : 0);
        EXPECT_EQ(reloads, c.reloads);
        // Hiding to the tray ends the hidden accounting.
        EXPECT_EQ(w.HiddenMode, c.ends);
        // Cleared before teardown so that the lock set for this case does not carry into
        // `finish()`.
        w.Session().SessionLocked = false;
        finish();
    }
}

// A question box appears only while serving the network (`cmLocalServed`); File > Close shows it
// as Information and the tray Close as Confirmation, and answering No leaves both `endings` and
// `ExitRequested` untouched.
TEST_F(MainWindowTest, TheExitsAskFirstWhileServingTheNetwork)
{
    struct Case {
        const char* what;
        void (TMainForm::*exit)();
        qint32 mode;
        std::optional<MessageButton> answer;
        MessageKind kind;
        bool ends;
    };
    const Case cases[] = {
        {"File > Close, local file", &TMainForm::mnuCloseClick, cmLocal, std::nullopt, MessageKind::Information, true},
        {"File > Close while serving, No", &TMainForm::mnuCloseClick, cmLocalServed, MessageButton::No,
         MessageKind::Information, false},
        {"File > Close while serving, Yes", &TMainForm::mnuCloseClick, cmLocalServed, MessageButton::Yes,
         MessageKind::Information, true},
        {"tray Close while serving, No", &TMainForm::mnuTrayCloseClick, cmLocalServed, MessageButton::No,
         MessageKind::Confirmation, false},
        {"tray Close as a client", &TMainForm::mnuTrayCloseClick, cmClient, std::nullopt, MessageKind::Confirmation,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endings = 0;
        prompter.clear();
        TMainForm& w = start();
        setMode(c.mode);
        // Cases without an answer expect no box, so nothing is queued for the prompter.
        if (c.answer)
            prompter.answerMessage(*c.answer);
        (w.*c.exit)();
        const auto boxes = prompter.shownOf(What::Message);
        if (c.answer) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, MSG_CLOSESERVER);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Quorvel"));
            EXPECT_EQ(boxes[0].kind, c.kind);
            EXPECT_EQ(boxes[0].buttons, MessageButton::Yes | MessageButton::No);
        } else {
            EXPECT_TRUE(boxes.isEmpty());
        }
        EXPECT_EQ(endings, c.ends ? 1 : 0);
        EXPECT_EQ(w.ExitRequested, c.ends);
        finish();
    }
}

// The query only raises the closing flags and does not end the program; the end then stops the
// server when serving or disconnects when a client, and only while the bus is active.
TEST_F(MainWindowTest, TheEndOfTheDesktopSessionTellsThePeersOnce)
{
    struct Case {
        const char* what;
        qint32 mode;
        bool active;
        bool throws;
        int stops;
        int disconnects;
    };
    const Case cases[] = {
        {"serving", cmLocalServed, true, false, 1, 0},
        {"client", cmClient, true, false, 0, 1},
        {"local file", cmLocal, true, false, 0, 0},
        {"serving, bus not running", cmLocalServed, false, false, 0, 0},
        {"serving, the network fails", cmLocalServed, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus = CountingBus();
        bus.active = c.active;
        bus.throws = c.throws;
        endings = 0;
        TMainForm& w = start();
        setMode(c.mode);
        EXPECT_TRUE(w.WMQueryEndSession());
        EXPECT_TRUE(w.ClosingDown);
        EXPECT_TRUE(w.ExitRequested);
        EXPECT_TRUE(w.PeersNotified);
        EXPECT_EQ(endings, 0);
        w.WMEndSession(true);
        EXPECT_EQ(bus.stops, c.stops);
        EXPECT_EQ(bus.disconnects, c.disconnects);
        EXPECT_EQ(endings, 1);
        // Reset so that the teardown does not meet a throwing bus.
        bus.throws = false;
        finish();
    }
}

// A called-off end (`false`) sets `ClosingDown` but neither requests an exit nor stops the server;
// two confirmed ends then stop it only once, because `PeersNotified` is already set after the
// first.
TEST_F(MainWindowTest, SessionEndTellsThePeersAndACalledOffEndChangesNothing)
{
    bus.active = true;
    TMainForm& w = start();
    setMode(cmLocalServed);
    w.WMEndSession(false);
    EXPECT_TRUE(w.ClosingDown);
    EXPECT_FALSE(w.ExitRequested);
    EXPECT_EQ(bus.stops, 0);
    EXPECT_EQ(endings, 0);
    w.WMEndSession(true);
    w.WMEndSession(true);
    EXPECT_EQ(bus.stops, 1);
    EXPECT_TRUE(w.PeersNotified);
    EXPECT_GE(endings, 1);
}

// The signal is delivered through the event loop, so the loop is pumped for up to about one second
// (100 rounds of 10 ms) until the callback has run, and exactly one call is expected.
TEST(ProgramEntry, TheTerminationSignalReachesTheMainThread)
{
    QObject context;
    int calls = 0;
    qventry::WatchTermination(&context, [&] { ++calls; });
    std::raise(SIGTERM);
    for (int i = 0; i < 100 && calls == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
}

// Opening a database shows the main panel, enables the commands that need a database, and fills
// the user filters with an "all" entry followed by each user, whose item data is that user's id.
TEST_F(MainWindowTest, AnOpenDatabaseFillsTheWindowAndTheTrayRestoreReloadsIt)
{
    struct Case {
        const char* what;
        QByteArray settings;
        int reloads;
    };
    const Case cases[] = {
        {"reload on restore", "", 1},
        {"no reload on restore", "[Refresh]\nFromTraybar=0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        QFile::remove(dir.file("office.qdb"));
        TMainForm& w = start({c.settings, false, true});
        // The settings request a tray, so the window starts hidden and the restore below is what
        // shows it.
        ASSERT_FALSE(w.isVisible());
        QList<bool> loads;
        w.SetPageHooks(wpContacts, {[&](bool force) { loads << force; }, {}, {}, {}});
        ASSERT_TRUE(w.Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), true, true, {}, {}, false));
        // The open reloads every page with force and lists the users.
        EXPECT_EQ(loads, QList<bool>{true});
        EXPECT_TRUE(control("MainPanel")->isVisibleTo(&w));
        EXPECT_FALSE(control("lblNoDatabase")->isVisibleTo(&w));
        EXPECT_EQ(control<QLabel>("sbPanelDatabase")->property("qvImage").toInt(), 3);
        EXPECT_TRUE(control<QAction>("mnuForceDataUpdate")->isEnabled());
        EXPECT_TRUE(control<QAction>("mnuUsersManager")->isEnabled());
        EXPECT_FALSE(control<QAction>("mnuPrint")->isEnabled());
        ASSERT_EQ(w.FUserList.size(), 1);
        EXPECT_EQ(w.FUserList[0].first, QStringLiteral("Administrator"));
        EXPECT_GT(w.FUserList[0].second, 0);
        for (const char* filter : {"insItemSummaryInvoicesUser", "insItemSummaryProjectsUser"}) {
            QComboBox* box = control<QComboBox>(filter);
            ASSERT_EQ(box->count(), 2);
            EXPECT_EQ(box->itemText(0), MSG_ALL);
            EXPECT_EQ(box->itemText(1), QStringLiteral("Administrator"));
            EXPECT_EQ(box->itemData(1).toLongLong(), w.FUserList[0].second);
        }

        loads.clear();
        // Restoring from the tray reloads the page without force once, unless `FromTraybar=0`.
        w.mnuTrayShowClick();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(loads.size(), c.reloads);
        if (c.reloads)
            EXPECT_FALSE(loads[0]);

        // The cache is filled by hand so the test can check that closing the database empties it.
        w.PageQueryCache.Load(TPageQueryCache::Contacts, *w.Session().DatabaseClient(),
                              QStringLiteral("SELECT ID FROM Contacts"), {}, false);
        ASSERT_TRUE(w.PageQueryCache.IsFilled(TPageQueryCache::Contacts));
        w.Session().CloseDatabase();
        EXPECT_FALSE(w.PageQueryCache.IsFilled(TPageQueryCache::Contacts));
        EXPECT_FALSE(control("MainPanel")->isVisibleTo(&w));
        EXPECT_EQ(control<QLabel>("sbPanelDatabase")->property("qvImage").toInt(), 0);
        w.hide();
        finish();
    }
}

}  // namespace
}  // namespace mainwindowtest
