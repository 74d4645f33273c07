// The main window's shell: navigation and the permission gate, the reload
// of all pages, the log window, languages, alerts, help, colours and the
// status bar.

#include "tests/frame/test_mainwindow_support.h"

#include "data/messages.h"
#include "frame/alertwindow.h"
#include "frame/betaform.h"
#include "network/lanviewform.h"
#include "network/networkbrowser.h"
#include "frame/logform.h"
#include "platform/i18n/translatedwindow.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

namespace mainwindowtest {
namespace {

// What the window shows: the selected section and the current pages.
struct Shown {
    // Index that CurrentSection returns; the three strings are the objectNames of the current
    // pages of ntbSliderPages, ntbWork and ntbTools, so one Shown captures the whole visible
    // state.
    int section;
    QString slider;
    QString work;
    QString tools;
    // Defaulted equality compares all four members, so EXPECT_EQ can check a whole view at once.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print a Shown on failure as the section and the three page names, e.g. "6
// tabSliderTools pagTools pagNotes". It sits in the same namespace so gtest finds it by argument
// lookup.
std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << s.section << " " << s.slider.toStdString() << " " << s.work.toStdString() << " "
              << s.tools.toStdString();
}

class NavigationTest : public MainWindowTest {
protected:
    // Reads the current page of each named stack, so it relies on every stack existing and showing
    // a page; control() reports a missing one.
    Shown shown() const
    {
        return {window->CurrentSection(), control<QStackedWidget>("ntbSliderPages")->currentWidget()->objectName(),
                control<QStackedWidget>("ntbWork")->currentWidget()->objectName(),
                control<QStackedWidget>("ntbTools")->currentWidget()->objectName()};
    }
};

TEST_F(NavigationTest, GoToShowsThePageItsRightAllowsAndARefusalChangesNothing)
{
    // One row per menu command: the rights granted, the view expected after it, and the message it
    // should raise.
    struct Case {
        const char* what;
        // A member-function pointer lets one loop run each go-to command on the window.
        void (TMainForm::*command)();
        QList<TUserRight> rights;
        Shown expected;  // section -1: as before
        // Empty when the command must pass silently; otherwise the single message text expected.
        QString refusal;
    };
    // The view the loop sets up before every case, so a refusal is checked as leaving exactly this
    // in place.
    const Shown before{6, QStringLiteral("tabSliderTools"), QStringLiteral("pagTools"), QStringLiteral("pagNotes")};
    // These rows fix the gates: the movements command passes with urReadSettings, the common cash
    // flows command fails with urReadAccounting alone, and the overview needs no right.
    const Case cases[] = {
        {"projects", &TMainForm::mnuGoToProjectsClick, {urReadProjects},
         {1, QStringLiteral("tabSliderProjects"), QStringLiteral("pagProjects"), QStringLiteral("pagNotes")}, {}},
        {"projects without the right", &TMainForm::mnuGoToProjectsClick, {urReadContacts}, before, MSG_DBNOTPERMISSION},
        {"summary without the reports right", &TMainForm::mnuGoToSummaryClick, {urReadProjects}, before,
         MSG_DBNOTPERMISSION},
        {"accounting asks the settings right", &TMainForm::mnuGoToMovementsClick, {urReadSettings},
         {5, QStringLiteral("tabSliderAccouting"), QStringLiteral("pagAccounting"), QStringLiteral("pagNotes")}, {}},
        {"accounting without it", &TMainForm::mnuGoToCommonCashFlowsClick, {urReadAccounting}, before,
         MSG_DBNOTPERMISSION},
        {"agenda day", &TMainForm::mnuGoToAgendaDayClick, {urReadAgenda},
         {3, QStringLiteral("tabSliderAgenda"), QStringLiteral("pagAgenda"), QStringLiteral("pagNotes")}, {}},
        {"overview asks nothing", &TMainForm::mnuGoToOverviewClick, {},
         {0, QStringLiteral("tabSliderHome"), QStringLiteral("pagHome"), QStringLiteral("pagNotes")}, {}},
        // The tools page switches first; the link then asks its own right.
        {"passwords without their right", &TMainForm::mnuGoToPasswordsClick, {urReadNotes},
         {6, QStringLiteral("tabSliderTools"), QStringLiteral("pagTools"), QStringLiteral("pagNotes")},
         MSG_DBNOTPERMISSION},
        {"passwords", &TMainForm::mnuGoToPasswordsClick, {urReadPasswords},
         {6, QStringLiteral("tabSliderTools"), QStringLiteral("pagTools"), QStringLiteral("pagPasswords")}, {}},
    };
    TMainForm& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so shownTexts holds only the messages this command raised.
        prompter.clear();
        // Switches to a logged-in client whose rights are exactly this row's, replacing the
        // previous row's.
        client(c.rights);
        // Goes to section 6 with the notes sheet, so every row starts from before.
        w.ShowSection(6);
        control<QStackedWidget>("ntbTools")->setCurrentWidget(control("pagNotes"));
        (w.*c.command)();
        EXPECT_EQ(shown(), c.expected);
        // Exactly one message for a refusal, none otherwise.
        EXPECT_EQ(shownTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
}

// No client() call here, so no database is open in the freshly started window, and the gate
// answers MSG_DBNOTOPEN rather than the permission message.
TEST_F(NavigationTest, WithoutADatabaseEverySectionButTheFreeOnesIsRefused)
{
    TMainForm& w = start();
    w.ShowSection(6);
    w.mnuGoToContactsClick();
    // The refused command leaves the section where ShowSection put it.
    EXPECT_EQ(shown().section, 6);
    EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTOPEN});
    // The section bar goes back to the home page instead.
    prompter.clear();
    // From the section bar a refusal does not stay put: the view goes to the home page.
    w.outSectionsSelect(2);
    EXPECT_EQ(shown(), (Shown{0, QStringLiteral("tabSliderHome"), QStringLiteral("pagHome"), QStringLiteral("pagDocuments")}));
    EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTOPEN});
}

// setCurrentRow goes through the same selection path as a user's click, so this tests the gate the
// bar applies.
TEST_F(NavigationTest, TheSectionBarAsksTheGateAndGoesHomeOnARefusal)
{
    TMainForm& w = start();
    client({urReadContacts, urReadAgenda});
    // The user's own choice in the bar.
    control<QListWidget>("outSections")->setCurrentRow(2);
    EXPECT_EQ(shown().work, QStringLiteral("pagContacts"));
    // Row 4 is not among the granted reads, so the bar returns home and reports the missing
    // permission.
    control<QListWidget>("outSections")->setCurrentRow(4);
    EXPECT_EQ(shown(), (Shown{0, QStringLiteral("tabSliderHome"), QStringLiteral("pagHome"), QStringLiteral("pagDocuments")}));
    EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTPERMISSION});
    // The tools section opens on the documents for a user who may read
    // them, their link the active one.
    client({urReadContacts, urReadAgenda, urReadDocuments});
    // With urReadDocuments added, the tools section opens on the documents sheet.
    w.outSectionsSelect(6);
    EXPECT_EQ(shown(), (Shown{6, QStringLiteral("tabSliderTools"), QStringLiteral("pagTools"), QStringLiteral("pagDocuments")}));
    // The active link and an inactive one are told apart only by the colour in their style sheets.
    EXPECT_TRUE(control<QPushButton>("lnkDocuments")->styleSheet().contains(QLatin1String("#fe8f00")));
    EXPECT_TRUE(control<QPushButton>("lnkNotes")->styleSheet().contains(QLatin1String("#003db2")));
}

// The tools open on the first sheet the user may read; the documents are
// shown only to a user the gate lets read them.
TEST_F(NavigationTest, TheToolsOpenOnTheFirstSheetTheUserMayRead)
{
    // Rights per row and the view expected after clicking the tools entry.
    struct Case {
        const char* what;
        QList<TUserRight> rights;
        Shown expected;
        QString refusal;
    };
    // Builds the expected view for the tools section with the given sheet.
    const auto tools = [](const char* sheet) {
        return Shown{6, QStringLiteral("tabSliderTools"), QStringLiteral("pagTools"), QString::fromLatin1(sheet)};
    };
    // Together the rows give the preference: documents before notes, and passwords before notes.
    // With none readable the click is refused, the view goes home, and the tools stack keeps
    // pagPasswords.
    const Case cases[] = {
        {"documents first", {urReadDocuments, urReadNotes}, tools("pagDocuments"), {}},
        {"notes only", {urReadNotes}, tools("pagNotes"), {}},
        {"passwords and notes", {urReadPasswords, urReadNotes}, tools("pagPasswords"), {}},
        {"none of them", {urReadContacts},
         {0, QStringLiteral("tabSliderHome"), QStringLiteral("pagHome"), QStringLiteral("pagPasswords")},
         MSG_DBNOTPERMISSION},
    };
    TMainForm& w = start();
    // Shown at a fixed size so visualItemRect gives real geometry and the click below lands on row
    // 6.
    w.resize(840, 640);
    w.show();
    auto* bar = control<QListWidget>("outSections");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.ShowSection(0);
        // Puts the tools stack on passwords, so each row shows whether the click moved it.
        control<QStackedWidget>("ntbTools")->setCurrentWidget(control("pagPasswords"));
        prompter.clear();
        client(c.rights);
        // A real mouse click on row 6, the tools entry, rather than a direct call.
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(6)).center());
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(shownTexts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
}

// Each link is tried twice. With only read rights it must neither add nor move; with the write
// right alone it must add once and switch.
TEST_F(NavigationTest, TheHomeLinksAskTheWriteRightBeforeTheyAdd)
{
    struct Case {
        const char* what;
        void (TMainForm::*link)();
        // The page whose add hook counts calls.
        TWorkPage page;
        TUserRight right;
        // Section index the link must open once allowed.
        int section;
    };
    const Case cases[] = {
        {"new contact", &TMainForm::lnkHomeNewContactClick, wpContacts, urWriteContacts, 2},
        {"new event", &TMainForm::lnkHomeNewEventClick, wpAgenda, urWriteAgenda, 3},
        {"new project", &TMainForm::lnkHomeNewProjectClick, wpProjects, urWriteProjects, 1},
    };
    TMainForm& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int adds = 0;
        // Only the second slot of the hooks, the add command, is set, and it counts into this
        // row's adds.
        w.SetPageHooks(c.page, {{}, [&] { ++adds; }, {}, {}});
        w.ShowSection(0);
        prompter.clear();
        client({urReadContacts, urReadAgenda, urReadProjects});
        (w.*c.link)();
        EXPECT_EQ(adds, 0);
        EXPECT_EQ(shown().section, 0);
        EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTPERMISSION});
        // Now only the write right is held, without the read right, and that is enough for the
        // link to add and switch.
        client({c.right});
        (w.*c.link)();
        EXPECT_EQ(adds, 1);
        EXPECT_EQ(shown().section, c.section);
    }
}

// The TPageHooks slots run, in order: refresh (taking the force flag), add, edit and delete, as
// the movements page's buttons show here.
TEST_F(MainWindowTest, ThePageButtonsRunTheirPagesCommands)
{
    TMainForm& w = start();
    QStringList ran;
    w.SetPageHooks(wpMovements, {{}, [&] { ran << "add"; }, [&] { ran << "edit"; }, [&] { ran << "delete"; }});
    control<QPushButton>("btnMovementAdd")->click();
    // Edit and delete are enabled by hand because click() does nothing on a disabled button.
    control<QPushButton>("btnMovementEdit")->setEnabled(true);
    control<QPushButton>("btnMovementEdit")->click();
    control<QPushButton>("btnMovementDelete")->setEnabled(true);
    control<QPushButton>("btnMovementDelete")->click();
    EXPECT_EQ(ran, (QStringList{"add", "edit", "delete"}));
    // A page that is not there yet does nothing.
    control<QPushButton>("btnNoteAdd")->click();
}

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, RefreshAllDataReloadsEveryPageInOrderWhileADatabaseIsOpen)
{
    // Checks which reloads run, in which order and with which force flag, for each connection
    // mode.
    TMainForm& w = start();
    QStringList calls;
    // Records each reload as the name and the force flag, the flag printed as 1 or 0, e.g.
    // "projects 1".
    const auto hook = [&](const char* name) {
        return TPageHooks{[&calls, name](bool force) { calls << QStringLiteral("%1 %2").arg(name).arg(force); }, {}, {}, {}};
    };
    // Registered in an order unlike the expected one, so the order checked below comes from
    // RefreshAllData itself.
    for (auto [page, name] : {std::pair{wpNotes, "notes"}, {wpProjects, "projects"}, {wpPasswords, "passwords"},
                              {wpContacts, "contacts"}, {wpMovementsB, "movementsB"}, {wpAgenda, "agenda"},
                              {wpDocuments, "documents"}, {wpMovements, "movements"},
                              {wpCommonCashFlows, "commonCashFlows"}})
        w.SetPageHooks(page, hook(name));
    // Records how many entries the users combo holds when the summaries reload, which shows the
    // list was filled before them.
    w.RefreshSummariesHook = [&] { calls << QStringLiteral("summaries %1").arg(control<QComboBox>("insItemSummaryInvoicesUser")->count()); };

    struct Case {
        const char* what;
        qint32 mode;
        bool loggedIn;
        bool reloads;
    };
    // Only an open local or served file, or a client that has logged in, leads to a reload.
    const Case cases[] = {
        {"no database", cmNone, false, false},
        {"local file", cmLocal, false, true},
        {"served file", cmLocalServed, false, true},
        {"client before the login", cmClient, false, false},
        {"client logged in", cmClient, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        setMode(c.mode);
        w.Session().UserData.LoggedIn = c.loggedIn;
        // Started before each call: a reload is expected to stop it, and a refused one to leave it
        // running.
        control<QTimer>("TimerUltimoDB")->start();
        w.RefreshAllData(true);
        if (!c.reloads) {
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_TRUE(control<QTimer>("TimerUltimoDB")->isActive());
            continue;
        }
        // The users list ("All" alone without a client) comes before the summaries.
        EXPECT_EQ(calls, (QStringList{"projects 1", "commonCashFlows 1", "contacts 1", "agenda 1", "movements 1",
                                      "documents 1", "passwords 1", "notes 1", "summaries 1"}));
        EXPECT_FALSE(control<QTimer>("TimerUltimoDB")->isActive());
    }
    calls.clear();
    // The loop ends in the logged-in client mode, so both of these reload: the menu command
    // forces, the GUI timer does not.
    w.mnuForceDataUpdateClick();
    EXPECT_EQ(calls.first(), QStringLiteral("projects 1"));
    calls.clear();
    w.TimerGUITimer();
    EXPECT_EQ(calls.first(), QStringLiteral("projects 0"));
}

// The projects hook calls RefreshAllData again while the outer call is running; the inner call
// must return at once.
TEST_F(MainWindowTest, AReloadStartedWhileOneRunsDoesNothing)
{
    TMainForm& w = start();
    setMode(cmLocal);
    int projects = 0;
    int contacts = 0;
    // A page that lets the timers run (a message box) while it loads.
    w.SetPageHooks(wpProjects, {[&](bool) {
                                    ++projects;
                                    w.RefreshAllData(false);
                                },
                                {}, {}, {}});
    w.SetPageHooks(wpContacts, {[&](bool) { ++contacts; }, {}, {}, {}});
    w.RefreshAllData(false);
    // One each: the inner call reloaded nothing, otherwise projects would have run twice.
    EXPECT_EQ(projects, 1);
    EXPECT_EQ(contacts, 1);
    // And the guard is down afterwards, also after a page failed.
    w.SetPageHooks(wpProjects, {[&](bool) { throw std::runtime_error("page failed"); }, {}, {}, {}});
    // The page's exception comes out of RefreshAllData.
    EXPECT_THROW(w.RefreshAllData(false), std::runtime_error);
    // Empty hooks leave projects with nothing to run, so the reload reaches contacts again.
    w.SetPageHooks(wpProjects, {});
    w.RefreshAllData(false);
    // Two shows the reload ran after the throw, so the running state was cleared.
    EXPECT_EQ(contacts, 2);
}

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, TheLogWindowShowsClearsAndExportsTheLog)
{
    // Drives the log window through the runModal hook, which calls whileModal instead of running a
    // dialog loop.
    TMainForm& w = start();
    w.SessionLog().AddLogLine(QStringLiteral("Database closed."));
    const QStringList logged = w.SessionLog().lines();
    // One line is already there from the window's start, so the one added here is the second.
    ASSERT_EQ(logged.size(), 2);
    // The plain time in front, whatever the locale writes after a long time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2]\\d:[0-5]\\d:[0-5]\\d Database closed\\.$"))
                    .match(logged[1])
                    .hasMatch())
        << logged[1].toStdString();

    whileModal = [&](QDialog& d) {
        // runModal hands over the log dialog itself, so the cast reaches its commands.
        auto& log = static_cast<TLogForm&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Log"));
        EXPECT_EQ(log.ShownLines(), logged);
        // A line logged while the window is open is not among the shown ones.
        w.SessionLog().AddLogLine(QStringLiteral("later"));

        // Export: cancelled, then to a file.
        log.mnuLogExportClick();
        // The first export got no file answer and wrote nothing; this one is given a path in the
        // temporary folder.
        prompter.answerFile(dir.file("log.txt"));
        log.mnuLogExportClick();
        // Both exports asked for a file, the cancelled one included.
        const auto dialogs = prompter.shownOf(What::SaveFile);
        ASSERT_EQ(dialogs.size(), 2);
        EXPECT_EQ(dialogs[1].caption, QStringLiteral("Export the log"));
        EXPECT_TRUE(dialogs[1].filter.contains(QLatin1String("*.txt")));
        // The file holds the two lines shown when the dialog opened, each ending in a newline, and
        // not the later line.
        EXPECT_EQ(qvtest::readFile(dir.file("log.txt")), (logged.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

        // A folder that is not there: the failure is shown, nothing written.
        prompter.answerFile(dir.file("missing/log.txt"));
        // The save fails because the folder is absent, and one error box says so.
        log.mnuLogExportClick();
        ASSERT_EQ(prompter.shownOf(What::Message).size(), 1);
        EXPECT_EQ(prompter.shownOf(What::Message)[0].kind, MessageKind::Error);

        // Clear asks first.
        prompter.clear();
        // Answering No keeps all three lines: the two shown plus the later one.
        prompter.answerMessage(MessageButton::No);
        log.mnuLogClearClick();
        EXPECT_EQ(shownTexts(), QStringList{MSG_LOGCLEAR});
        EXPECT_EQ(w.SessionLog().count(), 3);
        // Yes empties both the dialog and the window's log.
        prompter.answerMessage(MessageButton::Yes);
        log.mnuLogClearClick();
        EXPECT_TRUE(log.ShownLines().isEmpty());
        EXPECT_EQ(w.SessionLog().count(), 0);
    };
    w.mnuShowLogClick();
    // Exactly one modal dialog ran, named by its objectName.
    EXPECT_EQ(modals, QStringList{QStringLiteral("LogForm")});
    // Cleared for the rest of the run.
    AddLogLine(QStringLiteral("next"));
    // The unqualified AddLogLine writes into this window's log, which now holds only that line.
    ASSERT_EQ(w.SessionLog().count(), 1);
    EXPECT_TRUE(w.SessionLog().lines()[0].endsWith(QLatin1String(" next")));
}

// The dialog opens with its select button hidden and no scan running.
TEST_F(MainWindowTest, LanViewOpensWithoutSelectAndScansOnlyOnRefresh)
{
    TMainForm& w = start();
    whileModal = [](QDialog& d) {
        auto* form = qobject_cast<TLANViewForm*>(&d);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("btnSelect"))->isHidden());
        EXPECT_FALSE(form->Browser().IsScanning());
    };
    w.mnuLanViewClick();
    EXPECT_EQ(modals, QStringList{QStringLiteral("LANViewForm")});
}

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, ChoosingALanguageTranslatesEveryWindowAndTheMessages)
{
    // The language menu offers one action per language file in the folder, here en and it.
    TMainForm& w = start();
    QMenu* languages = control<QMenu>("mnuLanguages");
    ASSERT_EQ(languages->actions().size(), 2);
    QAction* italian = nullptr;
    for (QAction* a : languages->actions()) {
        // Only the current language, English from SetUp, is checked; each action's tooltip and
        // data are its code.
        EXPECT_EQ(a->isChecked(), a->data().toString() == QLatin1String("en"));
        EXPECT_EQ(a->toolTip(), a->data().toString());
        if (a->data().toString() == QLatin1String("it"))
            italian = a;
    }
    ASSERT_NE(italian, nullptr);
    EXPECT_EQ(italian->text(), QStringLiteral("Italiano"));

    // A window that is open takes the new language too.
    auto* beta = new TBetaForm(&w);
    // The switch raises no message, and the menu checks, menus, list items, tray action and
    // message texts all turn Italian.
    w.LanguageItemClick(italian);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(qvi18n::languageManager().LanguageCode(), QStringLiteral("it"));
    for (QAction* a : languages->actions())
        EXPECT_EQ(a->isChecked(), a == italian);
    EXPECT_EQ(control<QMenu>("mnuView")->title(), QStringLiteral("Visualizza"));
    EXPECT_EQ(control<QListWidget>("outSections")->item(5)->text(), QStringLiteral("Contabilità"));
    EXPECT_EQ(control<QAction>("mnuTrayShow")->text(), QStringLiteral("Mostra Quorvel"));
    EXPECT_EQ(beta->windowTitle(), QStringLiteral("Software beta"));
    // A message constant read after the switch yields the Italian text.
    EXPECT_EQ(MSG_STATUSBARWORK, QStringLiteral("Stato:"));
    delete beta;
    TSessionLog log;
    // A log window created after the switch starts in Italian.
    TLogForm logForm(log, &w);
    EXPECT_EQ(logForm.findChild<QMenu*>(QStringLiteral("mnuLogFile"))->title(), QStringLiteral("File"));
    EXPECT_EQ(logForm.windowTitle(), QStringLiteral("Registro"));

    // A file that cannot be read keeps the language in use, and says why.
    ASSERT_TRUE(qvtest::writeFile(dir.file("languages/qvmain.xx.lng"), "no section before this line\n"));
    // Rereading the folder adds the unreadable file as a third entry; the Italian action is looked
    // up again in the rebuilt menu.
    w.BuildLanguageMenu();
    QAction* broken = nullptr;
    for (QAction* a : languages->actions()) {
        if (a->data().toString() == QLatin1String("xx"))
            broken = a;
        if (a->data().toString() == QLatin1String("it"))
            italian = a;
    }
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(languages->actions().size(), 3);
    // Choosing it leaves Italian in force, shows one warning captioned with the window title and
    // carrying the manager's LastError, and keeps the check on Italian.
    w.LanguageItemClick(broken);
    EXPECT_EQ(qvi18n::languageManager().LanguageCode(), QStringLiteral("it"));
    const auto boxes = prompter.shownOf(What::Message);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes[0].caption, w.windowTitle());
    EXPECT_EQ(boxes[0].text, qvi18n::languageManager().LastError());
    for (QAction* a : languages->actions())
        EXPECT_EQ(a->isChecked(), a == italian);
}

TEST_F(MainWindowTest, ASectionThatDoesNotFitIsReportedTheRestApplied)
{
    QByteArray file = qvtest::readFile(dir.file("languages/qvmain.en.lng"));
    // The English file gains a key for a control the window lacks and a caption for a menu it has.
    file.replace("[MainForm]\n", "[MainForm]\nbtnGone.Caption=Gone\nmnuInfo.Caption=Information\n");
    ASSERT_TRUE(qvtest::writeFile(dir.file("languages/qvmain.en.lng"), file));
    // Reloaded before start so the window is built with the edited file.
    ASSERT_TRUE(qvi18n::languageManager().setLanguage(QStringLiteral("en")));
    TMainForm& w = start();
    const auto boxes = prompter.shownOf(What::Message);
    // One message names the unknown control, while the valid key in the same section is still
    // applied.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Quorvel 2.00 beta 5 - Hollowmere"));
    EXPECT_TRUE(boxes[0].text.contains(QLatin1String("btnGone"))) << boxes[0].text.toStdString();
    EXPECT_EQ(control<QMenu>("mnuInfo")->title(), QStringLiteral("Information"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvel 2.00 beta 5 - Hollowmere"));
}

TEST_F(MainWindowTest, EveryWindowOfTheShellTranslatesWithEveryShippedLanguage)
{
    // Each shipped language must translate the main, log and beta windows without error; a failure
    // prints the window and LastError.
    TMainForm& w = start();
    TSessionLog log;
    for (const char* code : {"en", "it"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(QString::fromLatin1(code)));
        TLogForm logForm(log, &w);
        TBetaForm beta(&w);
        for (QWidget* window : std::initializer_list<QWidget*>{&w, &logForm, &beta})
            EXPECT_TRUE(qvi18n::languageManager().translateWindow(window))
                << window->objectName().toStdString() << ": " << qvi18n::languageManager().LastError().toStdString();
    }
    // No message boxes were raised across both languages.
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, AlertsPopUpWithTheirSoundAndGoWhenClosedOrWithTheWindow)
{
    TMainForm& w = start();
    // Alerts whose third argument is 0 show no glyph while 1 and 2 do, as checked below; the last
    // argument asks for a sound.
    w.ShowAlert(QStringLiteral("Meeting"), QStringLiteral("<b>10:00</b> Studio"), 1, true);
    EXPECT_TRUE(sound.played.isEmpty());  // no alarm.wav beside the program
    ASSERT_TRUE(qvtest::writeFile(dir.file("alarm.wav"), "RIFF"));
    // Now alarm.wav is present: the sound plays for this alert but not for the next, whose last
    // argument is false.
    w.ShowAlert(QStringLiteral("Update"), QStringLiteral("New version"), 0, true);
    w.ShowAlert(QStringLiteral("Quiet"), QStringLiteral("no sound"), 2, false);
    EXPECT_EQ(sound.played, QStringList{dir.file("alarm.wav")});

    const QList<TAlertWindow*> alerts = w.OpenAlerts();
    // OpenAlerts lists them oldest first.
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[0]->Title(), QStringLiteral("Meeting"));
    EXPECT_EQ(alerts[0]->HtmlText(), QStringLiteral("<b>10:00</b> Studio"));
    EXPECT_TRUE(alerts[0]->HasGlyph());
    EXPECT_FALSE(alerts[1]->HasGlyph());
    EXPECT_TRUE(alerts[2]->HasGlyph());
    for (TAlertWindow* a : alerts)
        EXPECT_TRUE(a->isVisible());
    // Newer alerts stand above the older ones.
    EXPECT_LT(alerts[1]->geometry().bottom(), alerts[0]->geometry().top());

    QPointer<TAlertWindow> closed = alerts[1];
    // Closing schedules the alert's deletion; sending the deferred deletes carries it out, so the
    // guarded pointer clears and the list shrinks.
    closed->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(w.OpenAlerts().size(), 2);

    QPointer<TAlertWindow> first = alerts[0];
    QPointer<TAlertWindow> last = alerts[2];
    // Destroying the main window takes the remaining alerts with it.
    window.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(last.isNull());
}

// The sound device is a module beside the program, loaded at the first
// sound; without it the alerts stay silent and the player says why. (The
// module's effect is not made here: it would look for a sound server.)
TEST(AlertSound, TheSoundDeviceIsAModuleBesideTheProgramAndWithoutItTheAlertsAreSilent)
{
    // Loads the module directly to check that it exports the three entry points the player needs.
    QLibrary module(QStringLiteral(QV_PROGRAM_DIR "/libqvsound.so"));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    for (const char* name : {"qvSoundCreate", "qvSoundPlay", "qvSoundFree"})
        EXPECT_TRUE(module.resolve(name)) << name;

    qvtest::TempDir folder;
    // A player pointed at an empty folder, where the module is absent.
    TSoundEffectPlayer player(folder.path());
    EXPECT_TRUE(player.LoadError().isEmpty()) << "nothing is loaded before the first sound";
    player.Play(QStringLiteral(QV_PROGRAM_DIR "/alarm.wav"));
    // The first Play tries to load the module and records an error naming it.
    EXPECT_TRUE(player.LoadError().contains(QStringLiteral("libqvsound.so"))) << player.LoadError().toStdString();
    player.Play(QStringLiteral(QV_PROGRAM_DIR "/alarm.wav"));  // tried once, and still silent
}

TEST_F(MainWindowTest, HelpOpensTheLanguagesFileElseTheEnglishOneElseNothing)
{
    // The language set, the help files present, and the file expected to open; empty means nothing
    // opens.
    struct Case {
        const char* what;
        const char* language;
        QStringList files;
        QString opened;
    };
    const Case cases[] = {
        {"the language's own", "it", {"quorvel_it.chm", "quorvel_en.chm"}, "quorvel_it.chm"},
        {"English for a language without one", "it", {"quorvel_en.chm"}, "quorvel_en.chm"},
        {"English", "en", {"quorvel_en.chm", "quorvel_it.chm"}, "quorvel_en.chm"},
        {"none", "it", {}, {}},
    };
    TMainForm& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        // Both help files are removed each round so only this row's files exist.
        for (const char* f : {"quorvel_it.chm", "quorvel_en.chm"})
            QFile::remove(dir.file(f));
        for (const QString& f : c.files)
            ASSERT_TRUE(qvtest::writeFile(dir.file(f), "help"));
        ASSERT_TRUE(qvi18n::languageManager().setLanguage(QString::fromLatin1(c.language)));
        w.mnuHelpClick();
        // Help is opened as a URL request that the prompter records.
        const auto urls = prompter.shownOf(What::Url);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(urls.isEmpty());
        } else {
            ASSERT_EQ(urls.size(), 1);
            // The request is a local file URL to the chosen file.
            EXPECT_EQ(urls[0].text, QUrl::fromLocalFile(dir.file(c.opened)).toString());
        }
    }
    w.mnuWebsiteClick();
    // The website command opens an https address.
    EXPECT_TRUE(prompter.shownOf(What::Url).last().text.startsWith(QLatin1String("https://")));
}

// ---------------------------------------------------------------------------

TEST_F(MainWindowTest, StatusBarColoursAndViewToggles)
{
    // Starts with a settings file and the tray available.
    TMainForm& w = start({QByteArray("[Start]\nHidden=0\nBeta=19955\n"), false, true});
    struct Case {
        qint32 mode;
        int image;
    };
    // Each connection mode puts its own image number on the database panel, checked as the window
    // sets it.
    for (const Case c : {Case{cmNone, 0}, Case{cmLocal, 3}, Case{cmClient, 1}, Case{cmLocalServed, 2}}) {
        setMode(c.mode);
        w.RepaintStatusBar();
        EXPECT_EQ(control<QLabel>("sbPanelDatabase")->property("qvImage").toInt(), c.image) << c.mode;
    }
    EXPECT_EQ(control<QLabel>("sbPanelStatus")->property("qvImage").toInt(), 4);
    // The busy state swaps the status image and the tray tooltip.
    w.Session().SetBusyState(true);
    EXPECT_EQ(control<QLabel>("sbPanelStatus")->property("qvImage").toInt(), 5);
    EXPECT_EQ(w.findChild<QSystemTrayIcon*>(QStringLiteral("ctiTray"))->toolTip(),
              QStringLiteral("Quorvel: ") + MSG_TRAYDBOPEN);
    w.Session().SetBusyState(false);
    EXPECT_EQ(control<QLabel>("sbPanelStatus")->property("qvImage").toInt(), 4);
    // Fixed panel widths.
    EXPECT_EQ(control<QLabel>("sbPanelDatabase")->width(), 90);
    EXPECT_EQ(control<QLabel>("sbPanelStatus")->width(), 70);
    EXPECT_EQ(control<QLabel>("sbPanelText")->width(), 150);

    // A change of scheme is taken back to the one HiddenMode asks for.
    w.ApplyColorScheme(3);
    EXPECT_EQ(w.ColorScheme(), 2);
    w.HiddenMode = true;
    w.ApplyColorScheme(3);
    EXPECT_EQ(w.ColorScheme(), 3);
    w.SwitchHiddenModeOff();
    EXPECT_FALSE(w.HiddenMode);
    EXPECT_EQ(w.ColorScheme(), 2);

    // The panel is shown in a mode with a database, and its visibility is then followed through
    // the menu toggles.
    setMode(cmLocal);
    w.ShowMainPanel(true);
    ASSERT_TRUE(control("SliderBarPanel")->isVisible());
    // Each toggle flips the panel's visibility and the check on its action together.
    w.mnuViewNavigationPanelClick();
    EXPECT_FALSE(control("SliderBarPanel")->isVisible());
    EXPECT_FALSE(control<QAction>("mnuViewNavigationPanel")->isChecked());
    w.mnuViewNavigationPanelClick();
    EXPECT_TRUE(control("SliderBarPanel")->isVisible());
    EXPECT_TRUE(control<QAction>("mnuViewNavigationPanel")->isChecked());
    // The status bar toggle hides the bar and unchecks its action likewise.
    w.mnuViewStatusBarClick();
    EXPECT_FALSE(control("sbStatusBar")->isVisible());
    EXPECT_FALSE(control<QAction>("mnuViewStatusBar")->isChecked());
}

}  // namespace
}  // namespace mainwindowtest
