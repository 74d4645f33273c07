// The main window's tables driven by the mouse, as a person drives them: each
// link of the section pages shows its page and paints its group, each menu
// command chosen from the menu bar runs its handler, each Go To item shows its
// page; a user holding only some areas is refused the links and Go To items of
// the others, and a client without the administrator's rights finds the
// administrator's commands disabled.

#include "tests/frame/test_mainwindow_support.h"

#include "data/messages.h"
#include "frame/aboutform.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

namespace mainwindowtest {
namespace {

const QString kActive = QStringLiteral("#fe8f00");
const QString kInactive = QStringLiteral("#003db2");

// A click on a row of the section bar.
void clickSection(QMainWindow& window, int section)
{
    auto* bar = window.findChild<QListWidget*>(QStringLiteral("outSections"));
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->visualItemRect(bar->item(section)).center());
}

bool painted(QMainWindow& window, const char* link, const QString& colour)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(link))->styleSheet().contains(colour);
}

// The menus an item sits in, from the menu bar's down to its own.
QList<QMenu*> menusOf(QAction* item)
{
    QList<QMenu*> menus;
    for (QAction* a = item; a;) {
        // The bar's overflow menu holds its titles too; the bar itself ends the climb.
        QMenu* holder = nullptr;
        for (QObject* o : a->associatedObjects()) {
            if (qobject_cast<QMenuBar*>(o))
                return menus;
            if (auto* m = qobject_cast<QMenu*>(o))
                holder = m;
        }
        if (!holder)
            break;
        menus.prepend(holder);
        a = holder->menuAction();
    }
    return menus;
}

// A person choosing a menu item: a click on its menu's title in the menu
// bar, a click on each submenu's item, and a click on the item itself in the
// last popup (a disabled item is clicked too, as a person would try it).
// Answers whether the item was there to choose: every menu opened and the
// item shown and enabled. The popups are closed afterwards in any case.
bool chooseMenuItem(QMainWindow& window, const char* name, bool click = true)
{
    auto* item = window.findChild<QAction*>(QString::fromLatin1(name));
    if (!item) {
        ADD_FAILURE() << "no menu item " << name;
        return false;
    }
    const QList<QMenu*> menus = menusOf(item);
    if (menus.isEmpty()) {
        ADD_FAILURE() << name << " is in no menu";
        return false;
    }
    QMenuBar* bar = window.menuBar();
    const auto closeAll = [&] {
        for (qsizetype i = menus.size() - 1; i >= 0; --i)
            menus[i]->close();
        QCoreApplication::processEvents();
    };
    // A disabled title opens nothing: no time is spent waiting for it.
    const auto opens = [&](QMenu* menu) {
        return menu->menuAction()->isEnabled() && QTest::qWaitFor([&] { return menu->isVisible(); }, 1000);
    };
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menus[0]->menuAction()).center());
    bool opened = opens(menus[0]);
    for (qsizetype i = 1; opened && i < menus.size(); ++i) {
        QTest::mouseClick(menus[i - 1], Qt::LeftButton, {}, menus[i - 1]->actionGeometry(menus[i]->menuAction()).center());
        opened = opens(menus[i]);
    }
    const bool there = opened && item->isVisible() && item->isEnabled();
    if (opened && item->isVisible() && click) {
        QTest::mouseClick(menus.last(), Qt::LeftButton, {}, menus.last()->actionGeometry(item).center());
        if (there)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !menus[0]->isVisible(); }, 1000)) << name << " left its menu open";
    }
    closeAll();
    return there;
}

struct LinkCase {
    const char* link;
    int section;
    const char* stack;
    const char* page;
    QList<const char*> inactive;  // the other links of its group
};

const LinkCase kLinks[] = {
    {"lnkAgendaList", 3, "pagPagesAgenda", "pagAgendaList", {"lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaDay", 3, "pagPagesAgenda", "pagAgendaToday", {"lnkAgendaList", "lnkAgendaWeek", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaWeek", 3, "pagPagesAgenda", "pagAgendaWeek", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaMonth", "lnkAgendaYear"}},
    {"lnkAgendaMonth", 3, "pagPagesAgenda", "pagAgendaMonth", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaYear"}},
    {"lnkAgendaYear", 3, "pagPagesAgenda", "pagAgendaYear", {"lnkAgendaList", "lnkAgendaDay", "lnkAgendaWeek", "lnkAgendaMonth"}},
    {"lnkSummary", 4, "ntbReports", "pagSummary", {"lnkWarning"}},
    {"lnkWarning", 4, "ntbReports", "pagStatistics", {"lnkSummary"}},
    {"lnkCommonCashFlows", 5, "ntbAccounting", "pagCommonCashFlows", {"lnkMovements"}},
    {"lnkMovements", 5, "ntbAccounting", "pagMovements", {"lnkCommonCashFlows"}},
    {"lnkDocuments", 6, "ntbTools", "pagDocuments", {"lnkPasswords", "lnkNotes"}},
    {"lnkPasswords", 6, "ntbTools", "pagPasswords", {"lnkDocuments", "lnkNotes"}},
    {"lnkNotes", 6, "ntbTools", "pagNotes", {"lnkDocuments", "lnkPasswords"}},
};

class WindowTables : public MainWindowTest {
protected:
    TMainForm& startShown()
    {
        TMainForm& w = start();
        w.resize(840, 640);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }

    QString current(const char* stack) const
    {
        return control<QStackedWidget>(stack)->currentWidget()->objectName();
    }
};

TEST_F(WindowTables, EveryLinkShowsItsPageAndPaintsItsGroupUnderTheMouse)
{
    TMainForm& w = startShown();
    QList<TUserRight> all;
    for (int r = 0; r < int(TUserRight::urCount); ++r)
        all << TUserRight(r);
    client(all);
    for (const LinkCase& c : kLinks) {
        SCOPED_TRACE(c.link);
        clickSection(w, c.section);
        ASSERT_EQ(w.CurrentSection(), c.section);
        QTest::mouseClick(control<QPushButton>(c.link), Qt::LeftButton);
        EXPECT_EQ(current(c.stack), QString::fromLatin1(c.page));
        EXPECT_TRUE(painted(w, c.link, kActive));
        for (const char* other : c.inactive)
            EXPECT_TRUE(painted(w, other, kInactive)) << other;
    }
    // The hidden movements' link keeps its own grey and leaves both others inactive.
    clickSection(w, 5);
    QTest::mouseClick(control<QPushButton>("lnkMovementsB"), Qt::LeftButton);
    EXPECT_EQ(current("ntbAccounting"), QStringLiteral("pagMovementsB"));
    EXPECT_TRUE(painted(w, "lnkMovementsB", QStringLiteral("#808080")));
    EXPECT_TRUE(painted(w, "lnkCommonCashFlows", kInactive));
    EXPECT_TRUE(painted(w, "lnkMovements", kInactive));
    EXPECT_EQ(shownTexts(), QStringList());
}

TEST_F(WindowTables, AUserWithoutAnAreaIsRefusedItsLinkAndThePageStays)
{
    TMainForm& w = startShown();
    client({urReadDocuments, urReadNotes});
    clickSection(w, 6);
    ASSERT_EQ(current("ntbTools"), QStringLiteral("pagDocuments"));
    QTest::mouseClick(control<QPushButton>("lnkPasswords"), Qt::LeftButton);
    EXPECT_EQ(current("ntbTools"), QStringLiteral("pagDocuments"));
    EXPECT_TRUE(painted(w, "lnkDocuments", kActive));
    EXPECT_TRUE(painted(w, "lnkPasswords", kInactive));
    EXPECT_EQ(shownTexts(), QStringList{MSG_DBNOTPERMISSION});
    prompter.clear();
    QTest::mouseClick(control<QPushButton>("lnkNotes"), Qt::LeftButton);
    EXPECT_EQ(current("ntbTools"), QStringLiteral("pagNotes"));
    EXPECT_TRUE(painted(w, "lnkNotes", kActive));
    EXPECT_TRUE(painted(w, "lnkDocuments", kInactive));
    EXPECT_EQ(shownTexts(), QStringList());
}

// ---------------------------------------------------------------------------
// The menu commands and the Go To menu

// Five databases of earlier runs, so that all five recent entries show;
// none is opened at the start.
const QByteArray kRecentSettings = "[Start]\nLastDB=0\n[Update]\nCheckUpdate=0\n[LastDBs]\n"
                                   "Server1=localhost\nPort1=8080\nFilename1=/office/a.qdb\nMode1=1\n"
                                   "Server2=localhost\nPort2=8080\nFilename2=/office/b.qdb\nMode2=1\n"
                                   "Server3=host3\nPort3=8080\nFilename3=\nMode3=2\n"
                                   "Server4=localhost\nPort4=8080\nFilename4=/office/d.qdb\nMode4=1\n"
                                   "Server5=localhost\nPort5=8080\nFilename5=/office/e.qdb\nMode5=1\n";

// Each menu command, what it shows or runs in a local database opened by
// its administrator, and whether a client without the administrator's
// rights finds it enabled. A command that asks first is answered No.
struct CommandCase {
    const char* action;
    QStringList happens;
    bool forClient;
    bool answerNo = false;
};

const QList<CommandCase>& commandCases()
{
    static const QList<CommandCase> cases = {
        // File
        {"mnuDatabaseNew", {"save file: Nuovo Quorvel Database"}, true},
        {"mnuDatabaseOpen", {"open file: Apri Quorvel Database"}, true},
        {"mnListaDatabase1", {"recent 1"}, true},
        {"mnListaDatabase2", {"recent 2"}, true},
        {"mnListaDatabase3", {"recent 3"}, true},
        {"mnListaDatabase4", {"recent 4"}, true},
        {"mnListaDatabase5", {"recent 5"}, true},
        {"mnuDatabaseConnect", {"window ServerForm"}, true},
        {"mnuDatabaseClose", {"message: " + MSG_CLOSEDATABASE}, true, true},
        {"mnuDatabaseSaveAs", {"save file: Salva Quorvel Database"}, false},
        {"mnuDatabaseProperties", {"window PropertiesForm"}, false},
        {"mnuEncrypt", {"window EncryptForm"}, false},
        {"sql", {"message: " + MSG_NOENCRYPTED}, false},
        {"mnuCompact", {"message: " + MSG_DATABASECOMPACT}, false, true},
        {"mnuRepair", {"message: " + MSG_DATABASEREPAIR}, false, true},
        {"mnuImport", {"message: library missing"}, false},
        {"mnuExport", {"message: library missing"}, false},
        // View
        {"mnuViewNavigationPanel", {"navigation panel hidden"}, true},
        {"mnuViewStatusBar", {"status bar hidden"}, true},
        {"mnuViewAllarms", {"ran alarms"}, true},
        // Tools
        {"mnuAdvancedSearch", {"window SearchForm"}, true},
        {"mnuForceDataUpdate", {"ran contacts load force=1"}, true},
        {"mnuResetLoginData", {"message: " + MSG_DELETELOGIN}, true, true},
        {"mnuFiscalCode", {"ran fiscal code"}, true},
        {"mnuLanView", {"window LANViewForm"}, true},
        {"mnuUsersManager", {"window UsersForm"}, false},
        {"mnuReportEditor", {"program: qvdesign"}, true},
        {"mnuURLAuthorization", {"program: qvauth"}, true},
        {"mnuDatabaseUpdate", {"program: qvdbfix"}, true},
        {"mnuCopyToUsb", {"window UsbCopyForm"}, true},
        {"mnuSettings", {"window SettingsForm"}, true},
        // Info
        {"mnuHelp", {"url: quorvel_en.chm"}, true},
        {"mnuWebsite", {"url: " + kProductWebsite}, true},
        {"mnuCheckUpdate", {"message: library missing"}, true},
        {"mnuShowLog", {"window LogForm"}, true},
        {"mnuAbout", {"window AboutForm"}, true},
        // Print is never enabled; Close ends the program and is chosen last.
        {"mnuPrint", {}, false},
    };
    return cases;
}

class MenuCommands : public WindowTables {
protected:
    // The window over the recent databases, with the hooks the program's
    // entry would install recording that they ran.
    TMainForm& startWithHooks()
    {
        TMainForm& w = start({kRecentSettings, false, true});
        w.resize(840, 640);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(qvtest::writeFile(dir.file("quorvel_en.chm"), QByteArray("help")));
        w.FiscalCodeHook = [this] { ran << QStringLiteral("fiscal code"); };
        w.AgendaHooks.ShowAlarmsMenu = [this] { ran << QStringLiteral("alarms"); };
        w.SearchHooks.Create = [](QWidget* owner) {
            auto* search = new QDialog(owner);
            search->setObjectName(QStringLiteral("SearchForm"));
            return search;
        };
        w.SetPageHooks(wpContacts, {[this](bool force) { ran << QStringLiteral("contacts load force=%1").arg(force); },
                                    {}, {}, {}});
        modals.clear();
        opens.clear();
        return w;
    }

    // Everything a command did that a person would see, then forgotten.
    QStringList happened()
    {
        QStringList all;
        for (const QString& m : std::as_const(modals))
            all << QStringLiteral("window ") + m;
        for (const auto& s : prompter.shown()) {
            switch (s.what) {
            case What::Message:
                // A sibling module that is not there is told with its file's name.
                all << QStringLiteral("message: ")
                           + (s.text.contains(QLatin1String(" - ")) && s.kind == MessageKind::Error
                                  ? QStringLiteral("library missing")
                                  : s.text);
                break;
            case What::SaveFile: all << QStringLiteral("save file: ") + s.caption; break;
            case What::OpenFile: all << QStringLiteral("open file: ") + s.caption; break;
            case What::Url:
                all << QStringLiteral("url: ")
                           + (s.text.startsWith(QLatin1String("file:")) ? QFileInfo(QUrl(s.text).toLocalFile()).fileName()
                                                                        : s.text);
                break;
            case What::Program: all << QStringLiteral("program: ") + QFileInfo(s.text).fileName(); break;
            default: all << QStringLiteral("other: ") + s.text; break;
            }
        }
        all << opens;
        for (const QString& r : std::as_const(ran))
            all << QStringLiteral("ran ") + r;
        if (panelShown && !control("SliderBarPanel")->isVisible())
            all << QStringLiteral("navigation panel hidden");
        if (statusShown && !control("sbStatusBar")->isVisible())
            all << QStringLiteral("status bar hidden");
        forget();
        return all;
    }

    void forget()
    {
        modals.clear();
        prompter.clear();
        opens.clear();
        ran.clear();
        panelShown = control("SliderBarPanel")->isVisible();
        statusShown = control("sbStatusBar")->isVisible();
    }

    QStringList ran;
    bool panelShown = false;
    bool statusShown = false;
};

TEST_F(MenuCommands, EveryCommandRunsItsHandlerUnderTheMouse)
{
    TMainForm& w = startWithHooks();
    ASSERT_TRUE(w.Session().OpenLocalDatabase(false, 0, dir.file("office.qdb"), true, true, {}, {}, false));
    forget();
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.action);
        if (c.answerNo)
            prompter.answerMessage(MessageButton::No);
        EXPECT_EQ(chooseMenuItem(w, c.action), !c.happens.isEmpty());
        EXPECT_EQ(happened(), c.happens);
    }
    // What the commands asked about is still there: the database is open.
    EXPECT_EQ(w.Session().ConnectionMode(), cmLocal);
    EXPECT_TRUE(chooseMenuItem(w, "mnuClose"));
    EXPECT_TRUE(w.ExitRequested);
    EXPECT_EQ(endings, 1);
}

TEST_F(MenuCommands, AClientWithoutAdministratorRightsFindsTheAdministratorsCommandsDisabled)
{
    TMainForm& w = startWithHooks();
    setMode(cmClient);
    TUserData& user = w.Session().UserData;
    user.LoggedIn = true;
    user.Rights.fill(true);
    w.Session().EnableDatabaseMenus(true);
    forget();
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.action);
        // Only the refused ones are clicked: the others ran in the case above.
        EXPECT_EQ(chooseMenuItem(w, c.action, !c.forClient), c.forClient);
        EXPECT_EQ(happened(), QStringList());
    }
}

// Each Go To item: the section it shows and the right its gate asks (none
// for -1), and the page it shows in its section's stack with the right that
// page's link asks.
struct GoToCase {
    const char* action;
    int section;
    int right;
    const char* stack = nullptr;
    const char* page = nullptr;
    int pageRight = -1;
};

const GoToCase kGoTo[] = {
    {"mnuGoToOverview", 0, -1},
    {"mnuGoToProjects", 1, urReadProjects},
    {"mnuGoToContacts", 2, urReadContacts},
    {"mnuGoToAgendaList", 3, urReadAgenda, "pagPagesAgenda", "pagAgendaList"},
    {"mnuGoToAgendaDay", 3, urReadAgenda, "pagPagesAgenda", "pagAgendaToday"},
    {"mnuGoToAgendaWeek", 3, urReadAgenda, "pagPagesAgenda", "pagAgendaWeek"},
    {"mnuGoToAgendaMonth", 3, urReadAgenda, "pagPagesAgenda", "pagAgendaMonth"},
    {"mnuGoToAgendaYear", 3, urReadAgenda, "pagPagesAgenda", "pagAgendaYear"},
    {"mnuGoToSummary", 4, urReadReports, "ntbReports", "pagSummary"},
    {"mnuGoToStatistics", 4, urReadReports, "ntbReports", "pagStatistics"},
    {"mnuGoToCommonCashFlows", 5, urReadSettings, "ntbAccounting", "pagCommonCashFlows"},
    {"mnuGoToMovements", 5, urReadSettings, "ntbAccounting", "pagMovements"},
    {"mnuGoToDocuments", 6, -1, "ntbTools", "pagDocuments", urReadDocuments},
    {"mnuGoToPasswords", 6, -1, "ntbTools", "pagPasswords", urReadPasswords},
    {"mnuGoToNotes", 6, -1, "ntbTools", "pagNotes", urReadNotes},
};

TEST_F(WindowTables, EveryGoToItemShowsItsPageForWhoeverHoldsItsArea)
{
    struct User {
        const char* who;
        QList<TUserRight> rights;
    };
    QList<TUserRight> all;
    for (int r = 0; r < int(TUserRight::urCount); ++r)
        all << TUserRight(r);
    const User users[] = {
        {"every area", all},
        {"agenda, documents and notes", {urReadAgenda, urReadDocuments, urReadNotes}},
    };
    for (const User& u : users) {
        SCOPED_TRACE(u.who);
        TMainForm& w = startShown();
        client(u.rights);
        w.Session().EnableDatabaseMenus(true);
        const auto holds = [&](int right) { return right < 0 || u.rights.contains(TUserRight(right)); };
        for (const GoToCase& c : kGoTo) {
            SCOPED_TRACE(c.action);
            prompter.clear();
            const int sectionBefore = w.CurrentSection();
            const QString pageBefore = c.stack ? current(c.stack) : QString();
            ASSERT_TRUE(chooseMenuItem(w, c.action));
            // A refused section changes nothing; a refused page leaves its section shown on the page it had.
            const bool sectionShown = holds(c.right);
            const bool pageShown = sectionShown && holds(c.pageRight);
            EXPECT_EQ(w.CurrentSection(), sectionShown ? c.section : sectionBefore);
            if (c.stack && sectionShown)
                EXPECT_EQ(current(c.stack), pageShown ? QString::fromLatin1(c.page) : pageBefore);
            EXPECT_EQ(shownTexts(), pageShown ? QStringList() : QStringList{MSG_DBNOTPERMISSION});
        }
        finish();
    }
}

}  // namespace
}  // namespace mainwindowtest
