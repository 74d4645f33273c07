/*
 * Builds and runs the program's main window: a bar of seven sections over stacked work pages,
 * menus, a tray icon, timers and a status bar. Static tables bind widgets of the generated form,
 * by pointer to member, to gate codes, sections, page links and handlers. ConnectControls,
 * PaintPageLinks, ShowPageLink and SetDatabaseMenus walk those tables, so a new menu item, link or
 * page button is one more table row. The constructor runs setupUi, ConnectControls, SetUpTray and
 * FormCreate in that order, each using objects the earlier ones made. FormDestroy frees the
 * session before the bus, models and log it was given.
 */
#include "frame/mainwindow.h"

#include "data/databasefile.h"
#include "data/drives.h"
#include "data/messages.h"
#include "data/models.h"
#include "data/registry.h"
#include "database/backups.h"
#include "database/databasecommands.h"
#include "database/encryptform.h"
#include "database/propertiesform.h"
#include "database/recentdatabases.h"
#include "database/usbcopyform.h"
#include "frame/aboutform.h"
#include "frame/alertwindow.h"
#include "frame/betaform.h"
#include "frame/chatform.h"
#include "frame/databaseserver.h"
#include "frame/hiddenmode.h"
#include "frame/icons.h"
#include "frame/logform.h"
#include "frame/pagehost.h"
#include "frame/waitcursor.h"
#include "network/lanviewform.h"
#include "network/networkbrowser.h"
#include "network/serverform.h"
#include "network/sessionlog.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/i18n/translatedwindow.h"
#include "platform/orm/database.h"
#include "platform/orm/inprocessentry.h"
#include "platform/orm/restclient.h"
#include "users/settingsfile.h"
#include "users/settingsform.h"
#include "users/usersform.h"

#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <atomic>

using qvi18n::MessageButton;
using qvi18n::MessageKind;

// Set by the constructor right after setupUi, and cleared by FormDestroy only while it still
// points at that window.
TMainForm* MainForm = nullptr;
QString ProgramFolder;

namespace {

// The log that AddLogLine writes to: the main window's, while it lives.
std::atomic<TSessionLog*> gSessionLog{nullptr};

// Title of the message boxes and the tray icon's tooltip.
const QString kCaption = QStringLiteral("Quorvel");

// Colours of the navigation links: the page shown, and the others.
const QColor kLinkActive(0xFE, 0x8F, 0x00);
const QColor kLinkInactive(0x00, 0x3D, 0xB2);

// The gate code of each section of the navigation bar; 0 asks nothing.
constexpr int kSectionCodes[7] = {0, AccessCode::ReadProjects, AccessCode::ReadContacts, AccessCode::ReadAgenda,
                                  AccessCode::ReadReports, AccessCode::ReadSettings, 0};

// The links of the section pages, each in its group (the links of one
// stack, painted together): a link shows its page in the group's stack and is
// painted active, the other links of its group inactive. A link that is not
// painted (the hidden movements' link keeps its own grey) leaves every link of
// its group inactive. The gate code is asked first; 0 asks nothing.
enum TPageLinkId {
    // Used by kGoTo rows that only switch the section and show no page link; ShowLink skips it.
    plNone = -1,
    plAgendaList,
    plAgendaDay,
    plAgendaWeek,
    plAgendaMonth,
    plAgendaYear,
    plSummary,
    plWarning,
    plCommonCashFlows,
    plMovements,
    plMovementsB,
    plDocuments,
    plPasswords,
    plNotes,
    // Size of kPageLinks; the enumerators index that table, so their order must match its rows.
    plCount
};
// Each member is a pointer to member of the generated form, so one static table serves any
// instance when read as ui_.get()->*link. Links belong to one group when their group members are
// equal; these are compared as pointers to member, not as widgets.
struct TPageLink {
    QPushButton* Ui::TMainForm::*link;
    QStackedWidget* Ui::TMainForm::*group;
    QWidget* Ui::TMainForm::*page;
    int code;
    bool painted;
};
using U = Ui::TMainForm;
// One row per TPageLinkId, in enumerator order, and ConnectControls wires row i to
// ShowPageLink(i). Only the lnkMovementsB row is unpainted. Only the three tools rows carry read
// codes, and ShowPageLink asks them on every click.
const TPageLink kPageLinks[plCount] = {
    {&U::lnkAgendaList, &U::pagPagesAgenda, &U::pagAgendaList, 0, true},
    {&U::lnkAgendaDay, &U::pagPagesAgenda, &U::pagAgendaToday, 0, true},
    {&U::lnkAgendaWeek, &U::pagPagesAgenda, &U::pagAgendaWeek, 0, true},
    {&U::lnkAgendaMonth, &U::pagPagesAgenda, &U::pagAgendaMonth, 0, true},
    {&U::lnkAgendaYear, &U::pagPagesAgenda, &U::pagAgendaYear, 0, true},
    {&U::lnkSummary, &U::ntbReports, &U::pagSummary, 0, true},
    {&U::lnkWarning, &U::ntbReports, &U::pagStatistics, 0, true},
    {&U::lnkCommonCashFlows, &U::ntbAccounting, &U::pagCommonCashFlows, 0, true},
    {&U::lnkMovements, &U::ntbAccounting, &U::pagMovements, 0, true},
    {&U::lnkMovementsB, &U::ntbAccounting, &U::pagMovementsB, 0, false},
    {&U::lnkDocuments, &U::ntbTools, &U::pagDocuments, AccessCode::ReadDocuments, true},
    {&U::lnkPasswords, &U::ntbTools, &U::pagPasswords, AccessCode::ReadPasswords, true},
    {&U::lnkNotes, &U::ntbTools, &U::pagNotes, AccessCode::ReadNotes, true},
};

// The Go To menu, in the order of TSectionLink: each item's action, the gate
// code it asks (0 asks nothing: the tools pages ask their own codes, after
// the section switched), its section and the link of the page it shows.
struct TGoTo {
    QAction* Ui::TMainForm::*action;
    int code;
    int section;
    TPageLinkId link;
};
// Indexed by int(TSectionLink), so the rows must keep that enum's order. Example: the AgendaWeek
// row asks ReadAgenda, shows section 3 and then the plAgendaWeek link. The tools rows ask nothing
// here, so section 6 is shown first and the page's own code is asked afterwards.
const TGoTo kGoTo[int(TSectionLink::Count)] = {
    {&U::mnuGoToOverview, 0, 0, plNone},
    {&U::mnuGoToProjects, AccessCode::ReadProjects, 1, plNone},
    {&U::mnuGoToContacts, AccessCode::ReadContacts, 2, plNone},
    {&U::mnuGoToAgendaList, AccessCode::ReadAgenda, 3, plAgendaList},
    {&U::mnuGoToAgendaDay, AccessCode::ReadAgenda, 3, plAgendaDay},
    {&U::mnuGoToAgendaWeek, AccessCode::ReadAgenda, 3, plAgendaWeek},
    {&U::mnuGoToAgendaMonth, AccessCode::ReadAgenda, 3, plAgendaMonth},
    {&U::mnuGoToAgendaYear, AccessCode::ReadAgenda, 3, plAgendaYear},
    {&U::mnuGoToSummary, AccessCode::ReadReports, 4, plSummary},
    {&U::mnuGoToStatistics, AccessCode::ReadReports, 4, plWarning},
    {&U::mnuGoToCommonCashFlows, AccessCode::ReadSettings, 5, plCommonCashFlows},
    {&U::mnuGoToMovements, AccessCode::ReadSettings, 5, plMovements},
    {&U::mnuGoToDocuments, 0, 6, plDocuments},
    {&U::mnuGoToPasswords, 0, 6, plPasswords},
    {&U::mnuGoToNotes, 0, 6, plNotes},
};

// The menu commands: each action, what it needs before it is enabled (an open
// database, an administrator, the local file itself; the others are always
// enabled) and its handler.
enum TMenuNeeds { mnAlways, mnDatabase, mnAdministrator, mnLocalFile };
// Handlers take no arguments and are connected to the action's triggered signal by
// ConnectControls; needs is read only by SetDatabaseMenus.
struct TMenuCommand {
    QAction* Ui::TMainForm::*action;
    TMenuNeeds needs;
    void (TMainForm::*handler)();
};
// ConnectControls and SetDatabaseMenus both walk every row. SetDatabaseMenus never touches
// mnAlways rows, but it disables mnuPrint after its loop whatever that row says.
const TMenuCommand kMenuCommands[] = {
    // File
    {&U::mnuDatabaseNew, mnAlways, &TMainForm::mnuDatabaseNewClick},
    {&U::mnuDatabaseOpen, mnAlways, &TMainForm::mnuDatabaseOpenClick},
    {&U::mnListaDatabase1, mnAlways, &TMainForm::mnListaDatabase1Click},
    {&U::mnListaDatabase2, mnAlways, &TMainForm::mnListaDatabase2Click},
    {&U::mnListaDatabase3, mnAlways, &TMainForm::mnListaDatabase3Click},
    {&U::mnListaDatabase4, mnAlways, &TMainForm::mnListaDatabase4Click},
    {&U::mnListaDatabase5, mnAlways, &TMainForm::mnListaDatabase5Click},
    {&U::mnuDatabaseConnect, mnAlways, &TMainForm::mnuDatabaseConnectClick},
    {&U::mnuDatabaseClose, mnDatabase, &TMainForm::mnuDatabaseCloseClick},
    {&U::mnuDatabaseSaveAs, mnAdministrator, &TMainForm::mnuDatabaseSaveAsClick},
    {&U::mnuDatabaseProperties, mnAlways, &TMainForm::mnuDatabasePropertiesClick},
    {&U::mnuEncrypt, mnLocalFile, &TMainForm::mnuEncryptClick},
    {&U::sql, mnLocalFile, &TMainForm::sqlClick},
    {&U::mnuCompact, mnLocalFile, &TMainForm::mnuCompactClick},
    {&U::mnuRepair, mnLocalFile, &TMainForm::mnuRepairClick},
    {&U::mnuImport, mnAdministrator, &TMainForm::mnuImportClick},
    {&U::mnuExport, mnAdministrator, &TMainForm::mnuExportClick},
    {&U::mnuPrint, mnAlways, &TMainForm::mnuPrintClick},
    {&U::mnuClose, mnAlways, &TMainForm::mnuCloseClick},
    // View
    {&U::mnuViewNavigationPanel, mnAlways, &TMainForm::mnuViewNavigationPanelClick},
    {&U::mnuViewStatusBar, mnAlways, &TMainForm::mnuViewStatusBarClick},
    {&U::mnuViewAllarms, mnAlways, &TMainForm::mnuViewAllarmsClick},
    // Tools
    {&U::mnuAdvancedSearch, mnDatabase, &TMainForm::mnuAdvancedSearchClick},
    {&U::mnuForceDataUpdate, mnDatabase, &TMainForm::mnuForceDataUpdateClick},
    {&U::mnuResetLoginData, mnAlways, &TMainForm::mnuResetLoginDataClick},
    {&U::mnuFiscalCode, mnAlways, &TMainForm::mnuFiscalCodeClick},
    {&U::mnuLanView, mnAlways, &TMainForm::mnuLanViewClick},
    {&U::mnuUsersManager, mnAdministrator, &TMainForm::mnuUsersManagerClick},
    {&U::mnuReportEditor, mnAlways, &TMainForm::mnuReportEditorClick},
    {&U::mnuURLAuthorization, mnAlways, &TMainForm::mnuURLAuthorizationClick},
    {&U::mnuDatabaseUpdate, mnAlways, &TMainForm::mnuDatabaseUpdateClick},
    {&U::mnuCopyToUsb, mnAlways, &TMainForm::mnuCopyToUsbClick},
    {&U::mnuSettings, mnAlways, &TMainForm::mnuSettingsClick},
    // Info
    {&U::mnuHelp, mnAlways, &TMainForm::mnuHelpClick},
    {&U::mnuWebsite, mnAlways, &TMainForm::mnuWebsiteClick},
    {&U::mnuCheckUpdate, mnAlways, &TMainForm::mnuCheckUpdateClick},
    {&U::mnuShowLog, mnAlways, &TMainForm::mnuShowLogClick},
    {&U::mnuAbout, mnAlways, &TMainForm::mnuAboutClick},
};

// The Add, Edit and Delete buttons of the pages: each button, its page and
// the page's hook it runs.
struct TPageButton {
    // hook points at a std::function member of TPageHooks. A button therefore runs whatever its
    // page stored there when it is clicked, not what was stored when it was connected.
    QPushButton* Ui::TMainForm::*button;
    TWorkPage page;
    std::function<void()> TPageHooks::*hook;
};
// Matches the btn...Click methods one to one; the notes page has Add and Delete rows and no Edit
// row.
const TPageButton kPageButtons[] = {
    {&U::btnProjectAdd, wpProjects, &TPageHooks::Add},
    {&U::btnProjectEdit, wpProjects, &TPageHooks::Edit},
    {&U::btnProjectDelete, wpProjects, &TPageHooks::Delete},
    {&U::btnContactAdd, wpContacts, &TPageHooks::Add},
    {&U::btnContactEdit, wpContacts, &TPageHooks::Edit},
    {&U::btnContactDelete, wpContacts, &TPageHooks::Delete},
    {&U::btnAgendaAdd, wpAgenda, &TPageHooks::Add},
    {&U::btnAgendaEdit, wpAgenda, &TPageHooks::Edit},
    {&U::btnAgendaDelete, wpAgenda, &TPageHooks::Delete},
    {&U::btnCommonCashFlowAdd, wpCommonCashFlows, &TPageHooks::Add},
    {&U::btnCommonCashFlowEdit, wpCommonCashFlows, &TPageHooks::Edit},
    {&U::btnCommonCashFlowDelete, wpCommonCashFlows, &TPageHooks::Delete},
    {&U::btnMovementAdd, wpMovements, &TPageHooks::Add},
    {&U::btnMovementEdit, wpMovements, &TPageHooks::Edit},
    {&U::btnMovementDelete, wpMovements, &TPageHooks::Delete},
    {&U::btnMovementBAdd, wpMovementsB, &TPageHooks::Add},
    {&U::btnMovementBEdit, wpMovementsB, &TPageHooks::Edit},
    {&U::btnMovementBDelete, wpMovementsB, &TPageHooks::Delete},
    {&U::btnDocumentAdd, wpDocuments, &TPageHooks::Add},
    {&U::btnDocumentEdit, wpDocuments, &TPageHooks::Edit},
    {&U::btnDocumentDelete, wpDocuments, &TPageHooks::Delete},
    {&U::btnPasswordAdd, wpPasswords, &TPageHooks::Add},
    {&U::btnPasswordEdit, wpPasswords, &TPageHooks::Edit},
    {&U::btnPasswordDelete, wpPasswords, &TPageHooks::Delete},
    {&U::btnNoteAdd, wpNotes, &TPageHooks::Add},
    {&U::btnNoteDelete, wpNotes, &TPageHooks::Delete},
};

// A null link is ignored. Each call replaces the whole style sheet, so the alignment, border,
// padding and underline are set again along with the colour. colour.name() gives the #rrggbb form;
// for example, kLinkActive becomes #fe8f00.
void setLinkColour(QWidget* link, const QColor& colour)
{
    if (!link)
        return;
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; padding: 2px 4px;"
                                       " text-decoration: underline; }")
                            .arg(colour.name()));
}

// A group of the side panel folds away under its header and comes back.
void foldUnder(QToolButton* header, QWidget* group)
{
    // The lambda has group as its context, so the connection goes away when the group is
    // destroyed. Only later toggles are followed: the group's first visibility and arrow are
    // whatever the form set.
    QObject::connect(header, &QToolButton::toggled, group, [header, group](bool open) {
        group->setVisible(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}

}  // namespace

// Does nothing while no main window holds a log, that is before FormCreate and after FormDestroy.
// The pointer is read atomically, once per call.
void AddLogLine(const QString& text)
{
    if (TSessionLog* log = gSessionLog.load())
        log->AddLogLine(text);
}

// Centres size in available, clamped so that the top-left corner never leaves it; the size itself
// is never shrunk. Example: 840 by 640 in (0,0,1920,1080) gives x = 540 and y = 220. In an area
// 800 wide the centred x would be -20, so x becomes the area's left edge.
QRect CentredWindowGeometry(const QSize& size, const QRect& available)
{
    const int x = std::max(available.left(), available.left() + (available.width() - size.width()) / 2);
    const int y = std::max(available.top(), available.top() + (available.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

// ---------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(QWidget* parent) : TMainForm(Options(), parent) {}

// MainForm points here before any of the calls below run. ConnectControls creates the timers and
// status panels that FormCreate starts and fills. SetUpTray sets trayAvailable_ and ctiTray, which
// ctiTrayStartup reads at the end of FormCreate, so the three calls must stay in this order.
TMainForm::TMainForm(const Options& options, QWidget* parent)
    : QMainWindow(parent), options_(options), ui_(std::make_unique<Ui::TMainForm>())
{
    ui_->setupUi(this);
    MainForm = this;
    if (options_.fillAfterPainting)
        FillPagesAfterPainting(*this);
    ConnectControls();
    SetUpTray();
    FormCreate();
}

// Wires every menu, link, page button and timer by walking the tables above. The timers it creates
// are children of the window, and the status panels are children of its status bar, so Qt deletes
// them with the window.
void TMainForm::ConnectControls()
{
    Ui::TMainForm& u = *ui_;
    const auto on = [this](QAction* a, void (TMainForm::*slot)()) { connect(a, &QAction::triggered, this, slot); };
    const auto click = [this](QAbstractButton* b, void (TMainForm::*slot)()) {
        connect(b, &QAbstractButton::clicked, this, slot);
    };

    for (const TMenuCommand& command : kMenuCommands)
        on(u.*command.action, command.handler);
    // Each Go To action captures its table index by value, and GoTo reads kGoTo[i] again when it
    // fires. The loop therefore relies on the rows following the enum's order.
    for (int i = 0; i < int(TSectionLink::Count); ++i)
        connect(u.*kGoTo[i].action, &QAction::triggered, this, [this, i] { GoTo(TSectionLink(i)); });

    // Navigation. The section bar reports a choice made by the user only.
    for (int i = 0; i < u.outSections->count(); ++i)
        u.outSections->item(i)->setIcon(qvicons::sectionIcon(i));
    // The section bar is as high as its seven sections; the navigation panel
    // keeps its width when the window grows.
    const int sectionsHeight = u.outSections->sizeHintForRow(0) * u.outSections->count() + 2 * u.outSections->frameWidth();
    u.outSections->setFixedHeight(sectionsHeight);
    // Stretch 0 on the panel and 1 on the work area give all extra width to the work area;
    // setSizes starts them at 200 and 620 pixels.
    u.sptNavigationPanel->setStretchFactor(0, 0);
    u.sptNavigationPanel->setStretchFactor(1, 1);
    u.sptNavigationPanel->setSizes({200, 620});
    // ShowSection blocks this signal while it sets the row, so outSectionsSelect and its access
    // gate do not run for changes made by the code itself.
    connect(u.outSections, &QListWidget::currentRowChanged, this, &TMainForm::outSectionsSelect);
    click(u.lnkHomeNewContact, &TMainForm::lnkHomeNewContactClick);
    click(u.lnkHomeNewEvent, &TMainForm::lnkHomeNewEventClick);
    click(u.lnkHomeNewProject, &TMainForm::lnkHomeNewProjectClick);
    // Row i of kPageLinks is wired to ShowPageLink(i), with the index captured by value.
    for (int i = 0; i < plCount; ++i)
        connect(u.*kPageLinks[i].link, &QAbstractButton::clicked, this, [this, i] { ShowPageLink(i); });
    foldUnder(u.lblContactsTools, u.grpContactsTools);
    foldUnder(u.lblProjectsTools, u.grpProjectsTools);
    // Every push button whose object name starts with lnk starts inactive. The grey of
    // lnkMovementsB is set after this loop; set before it, the grey would be overwritten by the
    // inactive colour.
    for (QPushButton* link : findChildren<QPushButton*>()) {
        if (link->objectName().startsWith(QLatin1String("lnk")))
            setLinkColour(link, kLinkInactive);
    }
    setLinkColour(u.lnkMovementsB, QColor(0x80, 0x80, 0x80));

    // Pages.
    for (const TPageButton& button : kPageButtons)
        connect(u.*button.button, &QAbstractButton::clicked, this,
                [this, page = button.page, hook = button.hook] { RunPageHook(page, hook); });

    // Timers.
    const auto timer = [this](const char* name, int interval, bool once, void (TMainForm::*slot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(once);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    // The refresh and backup intervals come from the settings when their windows start them.
    TimerGUI = timer("TimerGUI", 60 * 1000, false, &TMainForm::TimerGUITimer);
    UpdateTimer = timer("UpdateTimer", 600000, false, &TMainForm::UpdateTimerTimer);
    TimerUltimoDB = timer("TimerUltimoDB", 300000, false, &TMainForm::TimerUltimoDBTimer);
    TimerBackup = timer("TimerBackup", 60 * 60 * 1000, false, &TMainForm::TimerBackupTimer);
    TimerBackupRetry = timer("TimerBackupRetry", 30 * 1000, true, &TMainForm::TimerBackupTimer);
    TimerAllarme = timer("TimerAllarme", 1000, false, &TMainForm::TimerAllarmeTimer);
    TimerAggiornaBacheca = timer("TimerAggiornaBacheca", 5000, false, &TMainForm::TimerAggiornaBachecaTimer);
    // BClock fires once, 500 ms after each start; FormCreate hands it to THiddenModeKeys.
    BClock = timer("BClock", 500, true, &TMainForm::BClockTimer);

    // Status bar: two panels drawn here and a plain one.
    const auto panel = [this](const char* name, int width) {
        // Each panel is a fixed-width label added to the status bar in call order: database 90
        // pixels, status 70 and text 150.
        auto* l = new QLabel(ui_->sbStatusBar);
        l->setObjectName(QString::fromLatin1(name));
        l->setFixedWidth(width);
        ui_->sbStatusBar->addWidget(l);
        return l;
    };
    sbPanelDatabase = panel("sbPanelDatabase", 90);
    sbPanelStatus = panel("sbPanelStatus", 70);
    sbPanelText = panel("sbPanelText", 150);

    // The end of the desktop session asks first whether it may end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { WMQueryEndSession(); });
}

void TMainForm::SetUpTray()
{
    // A trayAvailable option, when set, wins over what Qt reports for the system.
    trayAvailable_ = options_.trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
    popTrayIcon = new QMenu(this);
    popTrayIcon->setObjectName(QStringLiteral("popTrayIcon"));
    mnuTrayShow = popTrayIcon->addAction(QStringLiteral("Show Quorvel"));
    mnuTrayShow->setObjectName(QStringLiteral("mnuTrayShow"));
    QFont bold = mnuTrayShow->font();
    bold.setBold(true);  // the default item
    mnuTrayShow->setFont(bold);
    mnuTrayChat = popTrayIcon->addAction(QStringLiteral("Chat"));
    mnuTrayChat->setObjectName(QStringLiteral("mnuTrayChat"));
    mnuTrayChat->setVisible(false);
    popTrayIcon->addSeparator();
    mnuTrayClose = popTrayIcon->addAction(QStringLiteral("Close"));
    mnuTrayClose->setObjectName(QStringLiteral("mnuTrayClose"));
    connect(mnuTrayShow, &QAction::triggered, this, &TMainForm::mnuTrayShowClick);
    connect(mnuTrayChat, &QAction::triggered, this, &TMainForm::mnuTrayChatClick);
    connect(mnuTrayClose, &QAction::triggered, this, &TMainForm::mnuTrayCloseClick);

    // The icon is created even without a notification area; only ctiTrayStartup shows it, and only
    // when trayAvailable_ is true.
    ctiTray = new QSystemTrayIcon(qvicons::trayIcon(0), this);
    ctiTray->setObjectName(QStringLiteral("ctiTray"));
    ctiTray->setToolTip(kCaption);
    ctiTray->setContextMenu(popTrayIcon);
    connect(ctiTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Some desktops report one click as the activation and never a double click.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            ctiTrayDblClick();
    });
    setWindowIcon(qvicons::programIcon());
    ui_->ImageLogo->setPixmap(qvicons::logo());
    // The label takes its pixmap's size so that FormResize centres the logo by its real width and
    // height.
    ui_->ImageLogo->resize(ui_->ImageLogo->pixmap().size());
}

// Creates the session's collaborators before the session: the log, then the bus, the models and
// the login prompter. The session takes all of them by reference or pointer. The archive client
// and the settings come afterwards, and ctiTrayStartup shows the window last.
void TMainForm::FormCreate()
{
    // 1.
    LogServiceCalls = true;
    setWindowTitle(QStringLiteral("Quorvel 2.00 beta 5 - Hollowmere"));
    // 2.
    sessionLog_ = std::make_unique<TSessionLog>();
    sessionLog_->LoggingEnabled = false;
    // Set before anything below can log through AddLogLine, and cleared in FormDestroy before the
    // log is freed.
    gSessionLog = sessionLog_.get();
    // 3. The language set at the entry is applied once now.
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    connect(&languages, &qvi18n::LanguageManager::languageChanged, this, &TMainForm::LanguageChanged);
    // With no language code set, LanguageChanged is not called now; the connection above calls it
    // on later changes.
    if (!languages.LanguageCode().isEmpty())
        LanguageChanged();
    // 4. Nothing of the first frame shows the menu's items: they are made
    // once the window is on the screen, on the program's own start.
    RunWhenUsable(*this, [this] { BuildLanguageMenu(); }, TStartWork::Build);
    sessionLog_->LoggingEnabled = true;
    sessionLog_->AddLogLine(QStringLiteral("Quorvel started."));
    // 5. Numbers and dates are written the same way whatever the user's
    // locale (decimal point, "dd/mm/yyyy", "hh:nn"): every routine that
    // writes them uses the C locale and fixed patterns.
    // The window opens 840 by 640 in the middle of its screen, on white.
    if (const QScreen* where = screen())
        setGeometry(CentredWindowGeometry(QSize(840, 640), where->availableGeometry()));
    else
        resize(840, 640);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // 6.
    HiddenMode = false;
    // An empty programFolder option means the executable's folder. Example: /opt/quorvel becomes
    // /opt/quorvel/.
    QString folder = options_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    ProgramFolder = folder;
    // 7.
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {ui_->AgendaOggiPicker, ui_->AgendaSettimanaPicker, ui_->AgendaMesePicker,
                              ui_->AgendaAnnoPicker})
        picker->setDate(today);
    // Report ranges start one month back. QDate::addMonths keeps the day when it can and otherwise
    // takes the month's last day, so 31 March gives the last day of February.
    for (QDateEdit* from : {ui_->insItemSummaryProjectsFrom, ui_->insItemSummaryInvoicesFrom,
                            ui_->insItemWarningInvoicesFrom})
        from->setDate(today.addMonths(-1));
    for (QDateEdit* to : {ui_->insItemSummaryProjectsTo, ui_->insItemSummaryInvoicesTo, ui_->insItemWarningInvoicesTo})
        to->setDate(today);
    // 8.
    SetDatabaseMenus(false, false);
    FillRecentMenu();
    // 9.
    if (options_.messageBus) {
        messageBus_ = options_.messageBus;
    } else {
        // "#S" arrives on the bus thread; the close runs on this one.
        ownMessageBus_ = std::make_unique<TClientServer>(*sessionLog_, [this] {
            // The queued call runs on the window's thread with the window as its context, so it is
            // dropped if the window is gone. session_ is checked because FormDestroy resets it
            // before the bus.
            QMetaObject::invokeMethod(this, [this] {
                if (session_)
                    session_->PostCloseDatabase();
            }, Qt::QueuedConnection);
        });
        messageBus_ = ownMessageBus_.get();
    }
    // FormDestroy frees each model only after the object built on it: the session before
    // databaseModel_, and archiveClient_ before archiveModel_.
    databaseModel_ = CreateDatabaseModel();
    archiveModel_ = CreateArchiveModel();
    // A prompter given in the options is used as it is; otherwise the window creates and owns a
    // TWindowLoginPrompter.
    TLoginPrompter* loginPrompter = options_.loginPrompter;
    if (!loginPrompter) {
        ownLoginPrompter_ = std::make_unique<TWindowLoginPrompter>();
        loginPrompter = ownLoginPrompter_.get();
    }
    loginPrompter_ = loginPrompter;
    // Everything passed here already exists, and FormDestroy resets session_ before any of it.
    session_ = std::make_unique<TDatabaseSession>(*databaseModel_, *sessionLog_, this, messageBus_, loginPrompter);
    session_->SetProgramFolder(ProgramFolder);
    // 10. A missing reference file is not made here: its first use reports it.
    {
        orm::Database::Options o;
        o.create = false;
        archiveClient_ = orm::Database::open(ProgramFolder + QStringLiteral("archive.db"), *archiveModel_, o);
    }
    // 12.
    const TSettingsFile settings = Settings();
    // With the file present, CheckUpdate defaults to false and LastDB to true, so with neither key
    // set the update timer stays off and recent database 1 is opened. Without the file,
    // example.qdb is opened if it exists, through the openLocalDatabase option when one is given,
    // and the update timer always starts.
    if (settings.Exists()) {
        const bool lastDB = settings.ReadBool(QStringLiteral("Start"), QStringLiteral("LastDB"), true);
        const bool checkUpdate = settings.ReadBool(QStringLiteral("Update"), QStringLiteral("CheckUpdate"), false);
        if (checkUpdate)
            UpdateTimer->start();
        if (lastDB)
            OpenRecentDatabase(1);
    } else {
        const QString example = ProgramFolder + QStringLiteral("example.qdb");
        if (QFileInfo(example).isFile()) {
            if (options_.openLocalDatabase)
                options_.openLocalDatabase(false, kDefaultDatabasePort, example, false, false, QString(), QString(),
                                           false);
            else
                session_->OpenLocalDatabase(false, kDefaultDatabasePort, example, false, false, QString(), QString(),
                                            false);
        }
        UpdateTimer->start();
    }
    // 13.
    ShowSection(0);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaList);
    ui_->ntbReports->setCurrentWidget(ui_->pagSummary);
    ui_->ntbAccounting->setCurrentWidget(ui_->pagCommonCashFlows);
    ui_->pcReports->setCurrentIndex(0);
    ui_->pcSummary->setCurrentIndex(0);
    // The links of the pages shown first are the active ones.
    for (int link : {plAgendaList, plSummary, plCommonCashFlows, plDocuments})
        PaintPageLinks(link);
    // 14.
    ApplyColorScheme(2);
    FHighlightProjects = false;
    FExpandProjects = false;
    // 15.
    FKeyboardHook = new THiddenModeKeys(BClock, this);
    qApp->installEventFilter(FKeyboardHook);
    // 16. The notes page brings its editor, which lives in the page's panel
    // for the whole run, when the program's entry installs it.
    TimerAggiornaBacheca->start();
    RepaintStatusBar();
    // 17.
    ctiTrayStartup();
}

// Hidden defaults to true, so with a notification area and no setting the program starts as a tray
// icon only.
void TMainForm::ctiTrayStartup()
{
    if (trayAvailable_)
        ctiTray->show();
    const bool hidden = Settings().ReadBool(QStringLiteral("Start"), QStringLiteral("Hidden"), true);
    // Without a notification area a hidden window could never come back.
    if (!hidden || !trayAvailable_)
        show();
}

// Builds a new TSettingsFile on each call, from the default path under ProgramFolder.
TSettingsFile TMainForm::Settings() const { return TSettingsFile(TSettingsFile::DefaultPath(ProgramFolder)); }

// ---------------------------------------------------------------------------
// Destruction

TMainForm::~TMainForm() { FormDestroy(); }

// The bus is told it is closing before the database closes, and the keyboard filter leaves qApp
// before it is deleted. session_ goes before the bus, models and log it was given. gSessionLog is
// cleared before the log is freed, so AddLogLine finds null instead of a freed log.
void TMainForm::FormDestroy()
{
    // changeEvent reads this flag so that a window being destroyed is not sent to the tray.
    destroying_ = true;
    delete FSearchForm.data();
    // The alerts still open, the newest first.
    for (qsizetype i = alerts_.size() - 1; i >= 0; --i)
        delete alerts_[i].data();
    alerts_.clear();
    // Closing stops the message server or leaves the bus, and frees the page
    // queries, the HTTP server and the client.
    if (messageBus_)
        messageBus_->SetClosing(true);
    if (session_)
        session_->CloseDatabase();
    if (FKeyboardHook) {
        qApp->removeEventFilter(FKeyboardHook);
        delete FKeyboardHook;
        FKeyboardHook = nullptr;
    }
    if (TimerAllarme)
        TimerAllarme->stop();
    session_.reset();
    ownMessageBus_.reset();
    messageBus_ = nullptr;
    FUserList.clear();
    databaseModel_.reset();
    archiveClient_.reset();
    archiveModel_.reset();
    gSessionLog = nullptr;
    sessionLog_.reset();
    // Set to null after deletion so that a later SizeNoteEditor call finds no editor.
    delete FNoteEditor;
    FNoteEditor = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// ---------------------------------------------------------------------------
// Showing, sizing, closing

void TMainForm::showEvent(QShowEvent* event)
{
    // The base handler runs first. FormShow is then deferred until after painting or queued, so it
    // never runs inside the show event itself.
    QMainWindow::showEvent(event);
    // Only when the window becomes visible, not when it is restored from the task bar.
    if (!event->spontaneous()) {
        // The program's own start: the beta notice comes over the window once
        // the window is on the screen, not before it.
        if (options_.fillAfterPainting)
            RunAfterPainting(*this, [this] { FormShow(); });
        else
            QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
    }
}

// The beta notice shows once per build: a stored Beta value below kBuildNumber (0 when the key is
// missing) shows it. The current number is written back every time, so the next start with the
// same build skips the notice.
void TMainForm::FormShow()
{
    TSettingsFile settings = Settings();
    if (settings.ReadInteger(QStringLiteral("Start"), QStringLiteral("Beta"), 0) < TBetaForm::kBuildNumber) {
        TBetaForm beta(this);
        ExecModal(beta);
    }
    settings.WriteInteger(QStringLiteral("Start"), QStringLiteral("Beta"), TBetaForm::kBuildNumber);
    SizeNoteEditor();
    ui_->pnlNoteEditor->update();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The logo's bottom edge sits on the vertical middle of pnlBackground, and its top never goes
// above 0: an area 600 high and a logo 100 high give y = 200. The no-database label is 20 pixels
// narrower than the area, up to 520 (for example 380 in an area 400 wide). It is as high as its
// wrapped text needs and centred both ways.
void TMainForm::FormResize()
{
    QWidget* area = ui_->pnlBackground;
    QLabel* logo = ui_->ImageLogo;
    logo->move((area->width() - logo->width()) / 2, std::max(0, area->height() / 2 - logo->height()));
    QLabel* label = ui_->lblNoDatabase;
    label->resize(std::min(area->width() - 20, 520), label->heightForWidth(std::min(area->width() - 20, 520)));
    label->move((area->width() - label->width()) / 2, (area->height() - label->height()) / 2);
    SizeNoteEditor();
}

// A close that is not an exit, made while the session is unlocked, only hides the window.
// ToTraybar defaults to true, so a refresh runs then unless it is turned off. The tray's Close,
// the File menu's Close and the end of the desktop session set ExitRequested first, so their close
// is accepted and ProgramEnding is emitted.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!ExitRequested && !session_->SessionLocked) {
        event->ignore();
        HideToTray();
        if (Settings().ReadBool(QStringLiteral("Refresh"), QStringLiteral("ToTraybar"), true))
            RefreshWithTimerPaused();
        return;
    }
    event->accept();
    Q_EMIT ProgramEnding();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimising sends the window to the notification area.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayAvailable_ && !destroying_) {
        // Queued with a zero delay so the hide happens after the state change has been handled.
        // isMinimized is checked again because the window may have been restored by then.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                HideToTray();
        });
    }
}

// ctiTrayMinimizeToTray runs first, which leaves hidden mode if it is on.
void TMainForm::HideToTray()
{
    ctiTrayMinimizeToTray();
    // Without a notification area the window is only minimised, so that it
    // can still be brought back from the task bar.
    if (trayAvailable_)
        hide();
    else
        showMinimized();
}

// Stopping and restarting TimerGUI restarts its interval, so the next timed refresh comes a full
// interval after this one; a timer that was not running stays stopped. Nothing is refreshed unless
// ConnectionMode is above cmNone.
void TMainForm::RefreshWithTimerPaused()
{
    const bool ran = TimerGUI->isActive();
    if (ran)
        TimerGUI->stop();
    if (session_->ConnectionMode() > cmNone)
        RefreshAllData(false);
    if (ran)
        TimerGUI->start();
}

void TMainForm::ctiTrayMinimizeToTray()
{
    if (HiddenMode)
        SwitchHiddenModeOff();
}

void TMainForm::ctiTrayDblClick() { mnuTrayShowClick(); }

// A false RestoreFromTray leaves the window hidden. FromTraybar defaults to true, and no refresh
// runs while the session is locked.
void TMainForm::mnuTrayShowClick()
{
    if (!session_->RestoreFromTray())
        return;
    if (!session_->SessionLocked && Settings().ReadBool(QStringLiteral("Refresh"), QStringLiteral("FromTraybar"), true))
        RefreshWithTimerPaused();
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::mnuTrayChatClick()
{
    TChatForm form(this);
    ExecModal(form);
}

// While this instance serves the database locally, any answer but Yes keeps the program running.
// LeavePages runs, then ExitRequested is set so that closeEvent accepts the close instead of
// hiding the window.
void TMainForm::mnuTrayCloseClick()
{
    if (session_->ConnectionMode() == cmLocalServed
        && qvi18n::prompter().message(kCaption, MSG_CLOSESERVER, MessageKind::Confirmation,
                                      MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    LeavePages();
    ExitRequested = true;
    close();
}

// Same path as the tray's Close, except that the question is asked as an information message.
void TMainForm::mnuCloseClick()
{
    if (session_->ConnectionMode() == cmLocalServed
        && qvi18n::prompter().message(kCaption, MSG_CLOSESERVER, MessageKind::Information,
                                      MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    LeavePages();
    ExitRequested = true;
    close();
}

// SetClosing comes first. The server is stopped or the client disconnected only when the bus is
// active and the mode matches; other modes do nothing more. Any exception from these calls is
// swallowed.
void TMainForm::TellPeers()
{
    messageBus_->SetClosing(true);
    try {
        const qint32 mode = session_->ConnectionMode();
        if (mode == cmLocalServed && messageBus_->Active())
            messageBus_->StopServer();
        else if (mode == cmClient && messageBus_->Active())
            messageBus_->DisconnectClient();
    } catch (...) {
        // The session must be able to end whatever the network does.
    }
}

// PeersNotified makes TellPeers run at most once across this method and WMEndSession. The method
// always returns true and sets ExitRequested, so a following close is accepted.
bool TMainForm::WMQueryEndSession()
{
    LeavePages();
    ClosingDown = true;
    if (!PeersNotified)
        TellPeers();
    PeersNotified = true;
    ExitRequested = true;
    return true;
}

// With sessionEnds false, only ClosingDown is set and the window stays open. With true, peers are
// told once and the window closes as an exit.
void TMainForm::WMEndSession(bool sessionEnds)
{
    ClosingDown = true;
    if (!sessionEnds)
        return;
    if (!PeersNotified)
        TellPeers();
    PeersNotified = true;
    ExitRequested = true;
    close();
}

// ---------------------------------------------------------------------------
// Navigation

void TMainForm::ShowSection(int section)
{
    static constexpr const char* kSlider[7] = {"tabSliderHome",   "tabSliderProjects",  "tabSliderContacts",
                                               "tabSliderAgenda", "tabSliderReports",   "tabSliderAccouting",
                                               "tabSliderTools"};
    static constexpr const char* kWork[7] = {"pagHome",    "pagProjects",   "pagContacts", "pagAgenda",
                                             "pagReports", "pagAccounting", "pagTools"};
    // Sections outside 0..6 are ignored. Both stacks are switched by object name, from the two
    // tables above, using the same index order as kSectionCodes.
    if (section < 0 || section > 6)
        return;
    ui_->ntbSliderPages->setCurrentWidget(findChild<QWidget*>(QString::fromLatin1(kSlider[section])));
    ui_->ntbWork->setCurrentWidget(findChild<QWidget*>(QString::fromLatin1(kWork[section])));
    // Without the blocker, setCurrentRow would re-enter outSectionsSelect.
    const QSignalBlocker block(ui_->outSections);
    ui_->outSections->setCurrentRow(section);
}

// Returns -1 when no row is current.
int TMainForm::CurrentSection() const { return ui_->outSections->currentRow(); }

// A refused gate sends the user to Home (section 0); any exception while switching is swallowed.
void TMainForm::outSectionsSelect(int section)
{
    try {
        if (section < 0 || section > 6)
            return;
        if (kSectionCodes[section] != 0 && !session_->CheckAccess(kSectionCodes[section])) {
            ShowSection(0);
            return;
        }
        // Example: a user holding only ReadNotes gets lnkNotesClick, which asks ReadNotes again
        // through ShowPageLink. With no code held and a database open, ReadDocuments is asked
        // through CheckAccess: a refusal goes Home, a grant opens Documents. With no database,
        // Documents is shown without any gate.
        if (section == 6) {
            // The tools open on the first sheet the user may read, each asked
            // through its own link; a user who may read none is told so by
            // the documents' gate and stays where the refusal leaves them.
            using Link = void (TMainForm::*)();
            const std::pair<int, Link> sheets[] = {{AccessCode::ReadDocuments, &TMainForm::lnkDocumentsClick},
                                                   {AccessCode::ReadPasswords, &TMainForm::lnkPasswordsClick},
                                                   {AccessCode::ReadNotes, &TMainForm::lnkNotesClick}};
            Link open = nullptr;
            for (const auto& [code, link] : sheets)
                if (!open && session_->HoldsAccess(code))
                    open = link;
            if (!open && session_->IsOpen()) {
                if (!session_->CheckAccess(AccessCode::ReadDocuments)) {
                    ShowSection(0);
                    return;
                }
                open = &TMainForm::lnkDocumentsClick;
            }
            ShowSection(section);
            if (open) {
                (this->*open)();
            } else {
                // Without a database the sheets are empty and free to look at.
                ui_->ntbTools->setCurrentWidget(ui_->pagDocuments);
                PaintPageLinks(plDocuments);
            }
            // Run because the notes page may now be the one shown.
            SizeNoteEditor();
            return;
        }
        ShowSection(section);
    } catch (...) {
        // A page that fails to show leaves the window as it is.
    }
}

// A code of 0 skips the gate. Returns whether the section was shown.
bool TMainForm::GoToSection(int code, int section)
{
    if (code != 0 && !session_->CheckAccess(code))
        return false;
    ShowSection(section);
    return true;
}

// Example: AgendaWeek asks ReadAgenda, shows section 3, then calls ShowPageLink(plAgendaWeek). For
// Documents, the section switch asks nothing and the page link asks ReadDocuments; a refusal there
// leaves section 6 showing its previous page.
void TMainForm::GoTo(TSectionLink link)
{
    const TGoTo& entry = kGoTo[std::size_t(link)];
    if (GoToSection(entry.code, entry.section))
        ShowLink(link);
}

// The plNone rows (overview, projects and contacts) only switch the section.
void TMainForm::ShowLink(TSectionLink link)
{
    if (const int show = kGoTo[std::size_t(link)].link; show != plNone)
        ShowPageLink(show);
}

void TMainForm::mnuGoToOverviewClick() { GoTo(TSectionLink::Overview); }
void TMainForm::mnuGoToProjectsClick() { GoTo(TSectionLink::Projects); }
void TMainForm::mnuGoToContactsClick() { GoTo(TSectionLink::Contacts); }
void TMainForm::mnuGoToAgendaListClick() { GoTo(TSectionLink::AgendaList); }
void TMainForm::mnuGoToAgendaDayClick() { GoTo(TSectionLink::AgendaDay); }
void TMainForm::mnuGoToAgendaWeekClick() { GoTo(TSectionLink::AgendaWeek); }
void TMainForm::mnuGoToAgendaMonthClick() { GoTo(TSectionLink::AgendaMonth); }
void TMainForm::mnuGoToAgendaYearClick() { GoTo(TSectionLink::AgendaYear); }
void TMainForm::mnuGoToSummaryClick() { GoTo(TSectionLink::Summary); }
void TMainForm::mnuGoToStatisticsClick() { GoTo(TSectionLink::Statistics); }
void TMainForm::mnuGoToCommonCashFlowsClick() { GoTo(TSectionLink::CommonCashFlows); }
void TMainForm::mnuGoToMovementsClick() { GoTo(TSectionLink::Movements); }
void TMainForm::mnuGoToDocumentsClick() { GoTo(TSectionLink::Documents); }
void TMainForm::mnuGoToPasswordsClick() { GoTo(TSectionLink::Passwords); }
void TMainForm::mnuGoToNotesClick() { GoTo(TSectionLink::Notes); }

// Write access is asked before the section changes, so a refusal leaves the window as it is; then
// the Add hook runs, as the button would.
void TMainForm::lnkHomeNewContactClick()
{
    if (!session_->CheckAccess(AccessCode::WriteContacts))
        return;
    ShowSection(2);
    btnContactAddClick();
}

void TMainForm::lnkHomeNewEventClick()
{
    if (!session_->CheckAccess(AccessCode::WriteAgenda))
        return;
    ShowSection(3);
    // The agenda stack is set to its list page before Add runs, whatever view was shown.
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaList);
    btnAgendaAddClick();
}

void TMainForm::lnkHomeNewProjectClick()
{
    if (!session_->CheckAccess(AccessCode::WriteProjects))
        return;
    ShowSection(1);
    btnProjectAddClick();
}

// Groups are compared as pointers to member of the form. Example: plMovementsB is unpainted, so it
// paints CommonCashFlows and Movements inactive and leaves its own grey. link must be in
// 0..plCount-1.
void TMainForm::PaintPageLinks(int link)
{
    const TPageLink& entry = kPageLinks[link];
    for (const TPageLink& other : kPageLinks) {
        if (other.group == entry.group && other.painted && &other != &entry)
            setLinkColour(ui_.get()->*other.link, kLinkInactive);
    }
    if (entry.painted)
        setLinkColour(ui_.get()->*entry.link, kLinkActive);
}

// The gate comes first, so a refused link changes neither the colours nor the page.
void TMainForm::ShowPageLink(int link)
{
    const TPageLink& entry = kPageLinks[link];
    if (entry.code != 0 && !session_->CheckAccess(entry.code))
        return;
    PaintPageLinks(link);
    (ui_.get()->*entry.group)->setCurrentWidget(ui_.get()->*entry.page);
    // The note editor lies over its page's panel and follows its size.
    if (entry.page == &U::pagNotes)
        SizeNoteEditor();
}

// The links of the section pages show their page; the pages add their own
// work to them.
void TMainForm::lnkAgendaListClick() { ShowPageLink(plAgendaList); }
void TMainForm::lnkAgendaDayClick() { ShowPageLink(plAgendaDay); }
void TMainForm::lnkAgendaWeekClick() { ShowPageLink(plAgendaWeek); }
void TMainForm::lnkAgendaMonthClick() { ShowPageLink(plAgendaMonth); }
void TMainForm::lnkAgendaYearClick() { ShowPageLink(plAgendaYear); }
void TMainForm::lnkSummaryClick() { ShowPageLink(plSummary); }
void TMainForm::lnkWarningClick() { ShowPageLink(plWarning); }
void TMainForm::lnkCommonCashFlowsClick() { ShowPageLink(plCommonCashFlows); }
void TMainForm::lnkMovementsClick() { ShowPageLink(plMovements); }
void TMainForm::lnkMovementsBClick() { ShowPageLink(plMovementsB); }
void TMainForm::lnkDocumentsClick() { ShowPageLink(plDocuments); }
void TMainForm::lnkPasswordsClick() { ShowPageLink(plPasswords); }
void TMainForm::lnkNotesClick() { ShowPageLink(plNotes); }
// These links' work is their page's, attached to the link itself: the
// handlers run it as a click on the link does.
void TMainForm::lnkProjectsHighlightsClick() { ui_->lnkProjectsHighlights->click(); }
// click() emits clicked, so whatever is connected to the link runs just as for a mouse click.
void TMainForm::lnkProjectsExpandClick() { ui_->lnkProjectsExpand->click(); }
void TMainForm::lnkContactsMapClick() { ui_->lnkContactsMap->click(); }

// The whole Go To and View menus follow databaseMenus, and Database Management follows
// administrativeMenus. mnAlways rows are left as they are, and mnuPrint is disabled last whatever
// the arguments.
void TMainForm::SetDatabaseMenus(bool databaseMenus, bool administrativeMenus)
{
    Ui::TMainForm& u = *ui_;
    u.mnuGoTo->menuAction()->setEnabled(databaseMenus);
    u.mnuView->menuAction()->setEnabled(databaseMenus);
    u.mnuDatabaseManagement->menuAction()->setEnabled(administrativeMenus);
    // A client's SQL is read-only: these work on the local file alone.
    const bool local = session_ && session_->Database();
    // local is false while session_ is null, as in FormCreate's first call.
    for (const TMenuCommand& command : kMenuCommands) {
        QAction* action = u.*command.action;
        switch (command.needs) {
        case mnAlways: break;
        case mnDatabase: action->setEnabled(databaseMenus); break;
        case mnAdministrator: action->setEnabled(administrativeMenus); break;
        case mnLocalFile: action->setEnabled(local); break;
        }
    }
    u.mnuPrint->setEnabled(false);
}


// which selects Add, Edit or Delete among the page's hooks, and page indexes pageHooks_ directly.
// An empty std::function, a hook the page never set, makes the click do nothing.
void TMainForm::RunPageHook(TWorkPage page, const std::function<void()> TPageHooks::*which)
{
    if (const auto& f = pageHooks_[std::size_t(page)].*which)
        f();
}

// Same as the kPageButtons connections, and callable from code; the home links call the Add
// methods.
void TMainForm::btnProjectAddClick() { RunPageHook(wpProjects, &TPageHooks::Add); }
void TMainForm::btnProjectEditClick() { RunPageHook(wpProjects, &TPageHooks::Edit); }
void TMainForm::btnProjectDeleteClick() { RunPageHook(wpProjects, &TPageHooks::Delete); }
void TMainForm::btnContactAddClick() { RunPageHook(wpContacts, &TPageHooks::Add); }
void TMainForm::btnContactEditClick() { RunPageHook(wpContacts, &TPageHooks::Edit); }
void TMainForm::btnContactDeleteClick() { RunPageHook(wpContacts, &TPageHooks::Delete); }
void TMainForm::btnAgendaAddClick() { RunPageHook(wpAgenda, &TPageHooks::Add); }
void TMainForm::btnAgendaEditClick() { RunPageHook(wpAgenda, &TPageHooks::Edit); }
void TMainForm::btnAgendaDeleteClick() { RunPageHook(wpAgenda, &TPageHooks::Delete); }
void TMainForm::btnCommonCashFlowAddClick() { RunPageHook(wpCommonCashFlows, &TPageHooks::Add); }
void TMainForm::btnCommonCashFlowEditClick() { RunPageHook(wpCommonCashFlows, &TPageHooks::Edit); }
void TMainForm::btnCommonCashFlowDeleteClick() { RunPageHook(wpCommonCashFlows, &TPageHooks::Delete); }
void TMainForm::btnMovementAddClick() { RunPageHook(wpMovements, &TPageHooks::Add); }
void TMainForm::btnMovementEditClick() { RunPageHook(wpMovements, &TPageHooks::Edit); }
void TMainForm::btnMovementDeleteClick() { RunPageHook(wpMovements, &TPageHooks::Delete); }
void TMainForm::btnMovementBAddClick() { RunPageHook(wpMovementsB, &TPageHooks::Add); }
void TMainForm::btnMovementBEditClick() { RunPageHook(wpMovementsB, &TPageHooks::Edit); }
void TMainForm::btnMovementBDeleteClick() { RunPageHook(wpMovementsB, &TPageHooks::Delete); }
void TMainForm::btnDocumentAddClick() { RunPageHook(wpDocuments, &TPageHooks::Add); }
void TMainForm::btnDocumentEditClick() { RunPageHook(wpDocuments, &TPageHooks::Edit); }
void TMainForm::btnDocumentDeleteClick() { RunPageHook(wpDocuments, &TPageHooks::Delete); }
void TMainForm::btnPasswordAddClick() { RunPageHook(wpPasswords, &TPageHooks::Add); }
void TMainForm::btnPasswordEditClick() { RunPageHook(wpPasswords, &TPageHooks::Edit); }
void TMainForm::btnPasswordDeleteClick() { RunPageHook(wpPasswords, &TPageHooks::Delete); }
void TMainForm::btnNoteAddClick() { RunPageHook(wpNotes, &TPageHooks::Add); }
void TMainForm::btnNoteDeleteClick() { RunPageHook(wpNotes, &TPageHooks::Delete); }

// Does nothing until a note editor is installed. contentsRect is in the panel's own coordinates,
// so the editor fills the panel inside its frame when the panel is its parent.
void TMainForm::SizeNoteEditor()
{
    if (FNoteEditor)
        FNoteEditor->setGeometry(ui_->pnlNoteEditor->contentsRect());
}

