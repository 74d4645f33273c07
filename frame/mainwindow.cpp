#include "frame/mainwindow.h"

#include "data/messages.h"
#include "data/models.h"
#include "frame/aboutform.h"
#include "frame/alertwindow.h"
#include "data/databasefile.h"
#include "data/drives.h"
#include "data/registry.h"
#include "database/backups.h"
#include "database/databasecommands.h"
#include "frame/betaform.h"
#include "frame/chatform.h"
#include "database/encryptform.h"
#include "database/propertiesform.h"
#include "frame/databaseserver.h"
#include "frame/hiddenmode.h"
#include "frame/icons.h"
#include "frame/logform.h"
#include "database/recentdatabases.h"
#include "frame/waitcursor.h"
#include "network/sessionlog.h"
#include "users/settingsfile.h"
#include "network/serverform.h"
#include "users/settingsform.h"
#include "database/usbcopyform.h"
#include "network/lanviewform.h"
#include "network/networkbrowser.h"
#include "users/usersform.h"
#include "platform/i18n/languagemanager.h"
#include "platform/i18n/prompter.h"
#include "platform/i18n/translatedwindow.h"
#include "platform/orm/database.h"
#include "platform/orm/inprocessentry.h"
#include "platform/orm/restclient.h"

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

TMainForm* MainForm = nullptr;
QString ProgramFolder;

namespace {

// The log that AddLogLine writes to: the main window's, while it lives.
std::atomic<TSessionLog*> gSessionLog{nullptr};

const QString kCaption = QStringLiteral("Quorvel");

// Colours of the navigation links: the page shown, and the others.
const QColor kLinkActive(0xFE, 0x8F, 0x00);
const QColor kLinkInactive(0x00, 0x3D, 0xB2);

// The colour of the work area in each scheme: 2 is the usual one, 3 the
// one of the hidden accounting.
QColor schemePanelColour(int scheme)
{
    switch (scheme) {
    case 3:
        return QColor(0xE4, 0xE4, 0xE6);
    case 2:
    default:
        return QColor(0xE9, 0xF0, 0xFA);
    }
}

// The gate code of each section of the navigation bar; 0 asks nothing.
constexpr int kSectionCodes[7] = {0, AccessCode::ReadProjects, AccessCode::ReadContacts, AccessCode::ReadAgenda,
                                  AccessCode::ReadReports, AccessCode::ReadSettings, 0};

// The Go To menu, in the order of TSectionLink: each item's action, the gate
// code it asks (0 asks nothing: the tools pages ask their own codes, after
// the section switched), its section and the link of the page it shows.
struct TGoTo {
    QAction* Ui::TMainForm::*action;
    int code;
    int section;
    void (TMainForm::*link)();
};
const TGoTo kGoTo[int(TSectionLink::Count)] = {
    {&Ui::TMainForm::mnuGoToOverview, 0, 0, nullptr},
    {&Ui::TMainForm::mnuGoToProjects, AccessCode::ReadProjects, 1, nullptr},
    {&Ui::TMainForm::mnuGoToContacts, AccessCode::ReadContacts, 2, nullptr},
    {&Ui::TMainForm::mnuGoToAgendaList, AccessCode::ReadAgenda, 3, &TMainForm::lnkAgendaListClick},
    {&Ui::TMainForm::mnuGoToAgendaDay, AccessCode::ReadAgenda, 3, &TMainForm::lnkAgendaDayClick},
    {&Ui::TMainForm::mnuGoToAgendaWeek, AccessCode::ReadAgenda, 3, &TMainForm::lnkAgendaWeekClick},
    {&Ui::TMainForm::mnuGoToAgendaMonth, AccessCode::ReadAgenda, 3, &TMainForm::lnkAgendaMonthClick},
    {&Ui::TMainForm::mnuGoToAgendaYear, AccessCode::ReadAgenda, 3, &TMainForm::lnkAgendaYearClick},
    {&Ui::TMainForm::mnuGoToSummary, AccessCode::ReadReports, 4, &TMainForm::lnkSummaryClick},
    {&Ui::TMainForm::mnuGoToStatistics, AccessCode::ReadReports, 4, &TMainForm::lnkWarningClick},
    {&Ui::TMainForm::mnuGoToCommonCashFlows, AccessCode::ReadSettings, 5, &TMainForm::lnkCommonCashFlowsClick},
    {&Ui::TMainForm::mnuGoToMovements, AccessCode::ReadSettings, 5, &TMainForm::lnkMovementsClick},
    {&Ui::TMainForm::mnuGoToDocuments, 0, 6, &TMainForm::lnkDocumentsClick},
    {&Ui::TMainForm::mnuGoToPasswords, 0, 6, &TMainForm::lnkPasswordsClick},
    {&Ui::TMainForm::mnuGoToNotes, 0, 6, &TMainForm::lnkNotesClick},
};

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
    QObject::connect(header, &QToolButton::toggled, group, [header, group](bool open) {
        group->setVisible(open);
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}

}  // namespace

void AddLogLine(const QString& text)
{
    if (TSessionLog* log = gSessionLog.load())
        log->AddLogLine(text);
}

QRect CentredWindowGeometry(const QSize& size, const QRect& available)
{
    const int x = std::max(available.left(), available.left() + (available.width() - size.width()) / 2);
    const int y = std::max(available.top(), available.top() + (available.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

// ---------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(QWidget* parent) : TMainForm(Options(), parent) {}

TMainForm::TMainForm(const Options& options, QWidget* parent)
    : QMainWindow(parent), options_(options), ui_(std::make_unique<Ui::TMainForm>())
{
    ui_->setupUi(this);
    MainForm = this;
    ConnectControls();
    SetUpTray();
    FormCreate();
}

void TMainForm::ConnectControls()
{
    Ui::TMainForm& u = *ui_;
    const auto on = [this](QAction* a, void (TMainForm::*slot)()) { connect(a, &QAction::triggered, this, slot); };
    const auto click = [this](QAbstractButton* b, void (TMainForm::*slot)()) {
        connect(b, &QAbstractButton::clicked, this, slot);
    };

    // File
    on(u.mnuDatabaseNew, &TMainForm::mnuDatabaseNewClick);
    on(u.mnuDatabaseOpen, &TMainForm::mnuDatabaseOpenClick);
    on(u.mnListaDatabase1, &TMainForm::mnListaDatabase1Click);
    on(u.mnListaDatabase2, &TMainForm::mnListaDatabase2Click);
    on(u.mnListaDatabase3, &TMainForm::mnListaDatabase3Click);
    on(u.mnListaDatabase4, &TMainForm::mnListaDatabase4Click);
    on(u.mnListaDatabase5, &TMainForm::mnListaDatabase5Click);
    on(u.mnuDatabaseConnect, &TMainForm::mnuDatabaseConnectClick);
    on(u.mnuDatabaseClose, &TMainForm::mnuDatabaseCloseClick);
    on(u.mnuDatabaseSaveAs, &TMainForm::mnuDatabaseSaveAsClick);
    on(u.mnuDatabaseProperties, &TMainForm::mnuDatabasePropertiesClick);
    on(u.mnuEncrypt, &TMainForm::mnuEncryptClick);
    on(u.sql, &TMainForm::sqlClick);
    on(u.mnuCompact, &TMainForm::mnuCompactClick);
    on(u.mnuRepair, &TMainForm::mnuRepairClick);
    on(u.mnuImport, &TMainForm::mnuImportClick);
    on(u.mnuExport, &TMainForm::mnuExportClick);
    on(u.mnuPrint, &TMainForm::mnuPrintClick);
    on(u.mnuClose, &TMainForm::mnuCloseClick);
    // View
    on(u.mnuViewNavigationPanel, &TMainForm::mnuViewNavigationPanelClick);
    on(u.mnuViewStatusBar, &TMainForm::mnuViewStatusBarClick);
    on(u.mnuViewAllarms, &TMainForm::mnuViewAllarmsClick);
    // Go To
    for (int i = 0; i < int(TSectionLink::Count); ++i)
        connect(u.*kGoTo[i].action, &QAction::triggered, this, [this, i] { GoTo(TSectionLink(i)); });
    // Tools
    on(u.mnuAdvancedSearch, &TMainForm::mnuAdvancedSearchClick);
    on(u.mnuForceDataUpdate, &TMainForm::mnuForceDataUpdateClick);
    on(u.mnuResetLoginData, &TMainForm::mnuResetLoginDataClick);
    on(u.mnuFiscalCode, &TMainForm::mnuFiscalCodeClick);
    on(u.mnuLanView, &TMainForm::mnuLanViewClick);
    on(u.mnuUsersManager, &TMainForm::mnuUsersManagerClick);
    on(u.mnuReportEditor, &TMainForm::mnuReportEditorClick);
    on(u.mnuURLAuthorization, &TMainForm::mnuURLAuthorizationClick);
    on(u.mnuDatabaseUpdate, &TMainForm::mnuDatabaseUpdateClick);
    on(u.mnuCopyToUsb, &TMainForm::mnuCopyToUsbClick);
    on(u.mnuSettings, &TMainForm::mnuSettingsClick);
    // Info
    on(u.mnuHelp, &TMainForm::mnuHelpClick);
    on(u.mnuWebsite, &TMainForm::mnuWebsiteClick);
    on(u.mnuCheckUpdate, &TMainForm::mnuCheckUpdateClick);
    on(u.mnuShowLog, &TMainForm::mnuShowLogClick);
    on(u.mnuAbout, &TMainForm::mnuAboutClick);

    // Navigation. The section bar reports a choice made by the user only.
    for (int i = 0; i < u.outSections->count(); ++i)
        u.outSections->item(i)->setIcon(qvicons::sectionIcon(i));
    // The section bar is as high as its seven sections; the navigation panel
    // keeps its width when the window grows.
    const int sectionsHeight = u.outSections->sizeHintForRow(0) * u.outSections->count() + 2 * u.outSections->frameWidth();
    u.outSections->setFixedHeight(sectionsHeight);
    u.sptNavigationPanel->setStretchFactor(0, 0);
    u.sptNavigationPanel->setStretchFactor(1, 1);
    u.sptNavigationPanel->setSizes({200, 620});
    connect(u.outSections, &QListWidget::currentRowChanged, this, &TMainForm::outSectionsSelect);
    click(u.lnkHomeNewContact, &TMainForm::lnkHomeNewContactClick);
    click(u.lnkHomeNewEvent, &TMainForm::lnkHomeNewEventClick);
    click(u.lnkHomeNewProject, &TMainForm::lnkHomeNewProjectClick);
    click(u.lnkAgendaList, &TMainForm::lnkAgendaListClick);
    click(u.lnkAgendaDay, &TMainForm::lnkAgendaDayClick);
    click(u.lnkAgendaWeek, &TMainForm::lnkAgendaWeekClick);
    click(u.lnkAgendaMonth, &TMainForm::lnkAgendaMonthClick);
    click(u.lnkAgendaYear, &TMainForm::lnkAgendaYearClick);
    click(u.lnkSummary, &TMainForm::lnkSummaryClick);
    click(u.lnkWarning, &TMainForm::lnkWarningClick);
    click(u.lnkCommonCashFlows, &TMainForm::lnkCommonCashFlowsClick);
    click(u.lnkMovements, &TMainForm::lnkMovementsClick);
    click(u.lnkMovementsB, &TMainForm::lnkMovementsBClick);
    click(u.lnkDocuments, &TMainForm::lnkDocumentsClick);
    click(u.lnkPasswords, &TMainForm::lnkPasswordsClick);
    click(u.lnkNotes, &TMainForm::lnkNotesClick);
    click(u.lnkProjectsHighlights, &TMainForm::lnkProjectsHighlightsClick);
    click(u.lnkProjectsExpand, &TMainForm::lnkProjectsExpandClick);
    click(u.lnkContactsMap, &TMainForm::lnkContactsMapClick);
    foldUnder(u.lblContactsTools, u.grpContactsTools);
    foldUnder(u.lblProjectsTools, u.grpProjectsTools);
    for (QPushButton* link : findChildren<QPushButton*>()) {
        if (link->objectName().startsWith(QLatin1String("lnk")))
            setLinkColour(link, kLinkInactive);
    }
    setLinkColour(u.lnkMovementsB, QColor(0x80, 0x80, 0x80));

    // Pages.
    click(u.btnProjectAdd, &TMainForm::btnProjectAddClick);
    click(u.btnProjectEdit, &TMainForm::btnProjectEditClick);
    click(u.btnProjectDelete, &TMainForm::btnProjectDeleteClick);
    click(u.btnContactAdd, &TMainForm::btnContactAddClick);
    click(u.btnContactEdit, &TMainForm::btnContactEditClick);
    click(u.btnContactDelete, &TMainForm::btnContactDeleteClick);
    click(u.btnAgendaAdd, &TMainForm::btnAgendaAddClick);
    click(u.btnAgendaEdit, &TMainForm::btnAgendaEditClick);
    click(u.btnAgendaDelete, &TMainForm::btnAgendaDeleteClick);
    click(u.btnCommonCashFlowAdd, &TMainForm::btnCommonCashFlowAddClick);
    click(u.btnCommonCashFlowEdit, &TMainForm::btnCommonCashFlowEditClick);
    click(u.btnCommonCashFlowDelete, &TMainForm::btnCommonCashFlowDeleteClick);
    click(u.btnMovementAdd, &TMainForm::btnMovementAddClick);
    click(u.btnMovementEdit, &TMainForm::btnMovementEditClick);
    click(u.btnMovementDelete, &TMainForm::btnMovementDeleteClick);
    click(u.btnMovementBAdd, &TMainForm::btnMovementBAddClick);
    click(u.btnMovementBEdit, &TMainForm::btnMovementBEditClick);
    click(u.btnMovementBDelete, &TMainForm::btnMovementBDeleteClick);
    click(u.btnDocumentAdd, &TMainForm::btnDocumentAddClick);
    click(u.btnDocumentEdit, &TMainForm::btnDocumentEditClick);
    click(u.btnDocumentDelete, &TMainForm::btnDocumentDeleteClick);
    click(u.btnPasswordAdd, &TMainForm::btnPasswordAddClick);
    click(u.btnPasswordEdit, &TMainForm::btnPasswordEditClick);
    click(u.btnPasswordDelete, &TMainForm::btnPasswordDeleteClick);
    click(u.btnNoteAdd, &TMainForm::btnNoteAddClick);
    click(u.btnNoteDelete, &TMainForm::btnNoteDeleteClick);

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
    BClock = timer("BClock", 500, true, &TMainForm::BClockTimer);

    // Status bar: two panels drawn here and a plain one.
    const auto panel = [this](const char* name, int width) {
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
    ui_->ImageLogo->resize(ui_->ImageLogo->pixmap().size());
}

void TMainForm::FormCreate()
{
    // 1.
    LogServiceCalls = true;
    setWindowTitle(QStringLiteral("Quorvel 2.00 beta 5 - Hollowmere"));
    // 2.
    sessionLog_ = std::make_unique<TSessionLog>();
    sessionLog_->LoggingEnabled = false;
    gSessionLog = sessionLog_.get();
    // 3. The language set at the entry is applied once now.
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    connect(&languages, &qvi18n::LanguageManager::languageChanged, this, &TMainForm::LanguageChanged);
    if (!languages.LanguageCode().isEmpty())
        LanguageChanged();
    // 4.
    BuildLanguageMenu();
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
    QString folder = options_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    ProgramFolder = folder;
    // 7.
    const QDate today = QDate::currentDate();
    for (QDateEdit* picker : {ui_->AgendaOggiPicker, ui_->AgendaSettimanaPicker, ui_->AgendaMesePicker,
                              ui_->AgendaAnnoPicker})
        picker->setDate(today);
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
            QMetaObject::invokeMethod(this, [this] {
                if (session_)
                    session_->PostCloseDatabase();
            }, Qt::QueuedConnection);
        });
        messageBus_ = ownMessageBus_.get();
    }
    databaseModel_ = CreateDatabaseModel();
    archiveModel_ = CreateArchiveModel();
    TLoginPrompter* loginPrompter = options_.loginPrompter;
    if (!loginPrompter) {
        ownLoginPrompter_ = std::make_unique<TWindowLoginPrompter>();
        loginPrompter = ownLoginPrompter_.get();
    }
    loginPrompter_ = loginPrompter;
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
    PaintLinks({ui_->lnkAgendaDay, ui_->lnkAgendaWeek, ui_->lnkAgendaMonth, ui_->lnkAgendaYear}, ui_->lnkAgendaList);
    PaintLinks({ui_->lnkWarning}, ui_->lnkSummary);
    PaintLinks({ui_->lnkMovements}, ui_->lnkCommonCashFlows);
    PaintLinks({ui_->lnkPasswords, ui_->lnkNotes}, ui_->lnkDocuments);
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

void TMainForm::ctiTrayStartup()
{
    if (trayAvailable_)
        ctiTray->show();
    const bool hidden = Settings().ReadBool(QStringLiteral("Start"), QStringLiteral("Hidden"), true);
    // Without a notification area a hidden window could never come back.
    if (!hidden || !trayAvailable_)
        show();
}

TSettingsFile TMainForm::Settings() const { return TSettingsFile(TSettingsFile::DefaultPath(ProgramFolder)); }

// ---------------------------------------------------------------------------
// Destruction

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FormDestroy()
{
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
    delete FNoteEditor;
    FNoteEditor = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// ---------------------------------------------------------------------------
// Showing, sizing, closing

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only when the window becomes visible, not when it is restored from the task bar.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
}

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
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                HideToTray();
        });
    }
}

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
// Reloading

void TMainForm::SetPageHooks(TWorkPage page, TPageHooks hooks) { pageHooks_[std::size_t(page)] = std::move(hooks); }

void TMainForm::ReloadPage(TWorkPage page, bool force)
{
    if (const auto& f = PageHooks(page).Load)
        f(force);
}
void TMainForm::LoadProjects(bool force) { ReloadPage(wpProjects, force); }
void TMainForm::LoadCommonCashFlows(bool force) { ReloadPage(wpCommonCashFlows, force); }
void TMainForm::LoadContacts(bool force) { ReloadPage(wpContacts, force); }
void TMainForm::LoadAgenda(bool force) { ReloadPage(wpAgenda, force); }
void TMainForm::LoadMovements(bool force) { ReloadPage(wpMovements, force); }
void TMainForm::LoadMovementsB(bool force) { ReloadPage(wpMovementsB, force); }
void TMainForm::LoadDocuments(bool force) { ReloadPage(wpDocuments, force); }
void TMainForm::LoadPasswords(bool force) { ReloadPage(wpPasswords, force); }
void TMainForm::LoadNotes(bool force) { ReloadPage(wpNotes, force); }
void TMainForm::RefreshSummaries()
{
    if (RefreshSummariesHook)
        RefreshSummariesHook();
}

void TMainForm::SetReportsHooks(std::function<void()> refreshSummaries,
                                std::function<void(const QStringList& names)> invoiceParameterNames)
{
    RefreshSummariesHook = std::move(refreshSummaries);
    InvoiceParameterNamesHook = std::move(invoiceParameterNames);
}

qvi18n::Prompter& TMainForm::Prompter() { return qvi18n::prompter(); }

void TMainForm::RefreshAllData(bool force)
{
    const qint32 mode = session_->ConnectionMode();
    const bool open = mode == cmLocal || mode == cmLocalServed || (mode == cmClient && session_->UserData.LoggedIn);
    if (!open)
        return;
    // A loader that shows a message lets the timers run; a reload that
    // starts then would rebuild the pages under the one still running.
    if (refreshing_)
        return;
    refreshing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshing_};
    RepaintStatusBar();
    TimerUltimoDB->stop();
    // The hidden movements are reloaded by the hidden accounting only.
    LoadProjects(force);
    LoadCommonCashFlows(force);
    LoadContacts(force);
    LoadAgenda(force);
    LoadMovements(force);
    LoadDocuments(force);
    LoadPasswords(force);
    LoadNotes(force);
    LoadUserList();
    RefreshSummaries();
}

void TMainForm::LoadUserList()
{
    FUserList.clear();
    QComboBox* filters[] = {ui_->insItemSummaryInvoicesUser, ui_->insItemSummaryProjectsUser};
    for (QComboBox* f : filters) {
        f->clear();
        f->addItem(MSG_ALL, qint64(0));
    }
    orm::RestClient* client = session_->DatabaseClient();
    if (!client)
        return;
    const auto rows = client->query(QStringLiteral("SELECT ID, FullName FROM Users ORDER BY FullName"));
    if (!rows)
        return;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const qint64 id = rows->int64(r, 0);
        const QString name = rows->text(r, 1);
        FUserList.append({name, id});
        for (QComboBox* f : filters)
            f->addItem(name, id);
    }
}

void TMainForm::mnuForceDataUpdateClick() { RefreshAllData(true); }

void TMainForm::TimerGUITimer() { RefreshAllData(false); }

// ---------------------------------------------------------------------------
// Navigation

void TMainForm::ShowSection(int section)
{
    static constexpr const char* kSlider[7] = {"tabSliderHome",   "tabSliderProjects",  "tabSliderContacts",
                                               "tabSliderAgenda", "tabSliderReports",   "tabSliderAccouting",
                                               "tabSliderTools"};
    static constexpr const char* kWork[7] = {"pagHome",    "pagProjects",   "pagContacts", "pagAgenda",
                                             "pagReports", "pagAccounting", "pagTools"};
    if (section < 0 || section > 6)
        return;
    ui_->ntbSliderPages->setCurrentWidget(findChild<QWidget*>(QString::fromLatin1(kSlider[section])));
    ui_->ntbWork->setCurrentWidget(findChild<QWidget*>(QString::fromLatin1(kWork[section])));
    const QSignalBlocker block(ui_->outSections);
    ui_->outSections->setCurrentRow(section);
}

int TMainForm::CurrentSection() const { return ui_->outSections->currentRow(); }

void TMainForm::outSectionsSelect(int section)
{
    try {
        if (section < 0 || section > 6)
            return;
        if (kSectionCodes[section] != 0 && !session_->CheckAccess(kSectionCodes[section])) {
            ShowSection(0);
            return;
        }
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
                PaintLinks({ui_->lnkPasswords, ui_->lnkNotes}, ui_->lnkDocuments);
            }
            SizeNoteEditor();
            return;
        }
        ShowSection(section);
    } catch (...) {
        // A page that fails to show leaves the window as it is.
    }
}

bool TMainForm::GoToSection(int code, int section)
{
    if (code != 0 && !session_->CheckAccess(code))
        return false;
    ShowSection(section);
    return true;
}

void TMainForm::GoTo(TSectionLink link)
{
    const TGoTo& entry = kGoTo[std::size_t(link)];
    if (GoToSection(entry.code, entry.section))
        ShowLink(link);
}

void TMainForm::ShowLink(TSectionLink link)
{
    if (const auto show = kGoTo[std::size_t(link)].link)
        (this->*show)();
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

void TMainForm::PaintLinks(const QList<QWidget*>& others, QWidget* active)
{
    for (QWidget* w : others)
        setLinkColour(w, kLinkInactive);
    setLinkColour(active, kLinkActive);
}

// The links of the section pages show their page; the pages add their own
// work to them.
void TMainForm::lnkAgendaListClick()
{
    PaintLinks({ui_->lnkAgendaDay, ui_->lnkAgendaWeek, ui_->lnkAgendaMonth, ui_->lnkAgendaYear}, ui_->lnkAgendaList);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaList);
}
void TMainForm::lnkAgendaDayClick()
{
    PaintLinks({ui_->lnkAgendaList, ui_->lnkAgendaWeek, ui_->lnkAgendaMonth, ui_->lnkAgendaYear}, ui_->lnkAgendaDay);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaToday);
}
void TMainForm::lnkAgendaWeekClick()
{
    PaintLinks({ui_->lnkAgendaList, ui_->lnkAgendaDay, ui_->lnkAgendaMonth, ui_->lnkAgendaYear}, ui_->lnkAgendaWeek);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaWeek);
}
void TMainForm::lnkAgendaMonthClick()
{
    PaintLinks({ui_->lnkAgendaList, ui_->lnkAgendaDay, ui_->lnkAgendaWeek, ui_->lnkAgendaYear}, ui_->lnkAgendaMonth);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaMonth);
}
void TMainForm::lnkAgendaYearClick()
{
    PaintLinks({ui_->lnkAgendaList, ui_->lnkAgendaDay, ui_->lnkAgendaWeek, ui_->lnkAgendaMonth}, ui_->lnkAgendaYear);
    ui_->pagPagesAgenda->setCurrentWidget(ui_->pagAgendaYear);
}
void TMainForm::lnkSummaryClick()
{
    PaintLinks({ui_->lnkWarning}, ui_->lnkSummary);
    ui_->ntbReports->setCurrentWidget(ui_->pagSummary);
}
void TMainForm::lnkWarningClick()
{
    PaintLinks({ui_->lnkSummary}, ui_->lnkWarning);
    ui_->ntbReports->setCurrentWidget(ui_->pagStatistics);
}
void TMainForm::lnkCommonCashFlowsClick()
{
    PaintLinks({ui_->lnkMovements}, ui_->lnkCommonCashFlows);
    ui_->ntbAccounting->setCurrentWidget(ui_->pagCommonCashFlows);
}
void TMainForm::lnkMovementsClick()
{
    PaintLinks({ui_->lnkCommonCashFlows}, ui_->lnkMovements);
    ui_->ntbAccounting->setCurrentWidget(ui_->pagMovements);
}
void TMainForm::lnkMovementsBClick()
{
    PaintLinks({ui_->lnkCommonCashFlows}, ui_->lnkMovements);
    setLinkColour(ui_->lnkMovements, kLinkInactive);
    ui_->ntbAccounting->setCurrentWidget(ui_->pagMovementsB);
}
void TMainForm::lnkDocumentsClick()
{
    if (!session_->CheckAccess(AccessCode::ReadDocuments))
        return;
    PaintLinks({ui_->lnkPasswords, ui_->lnkNotes}, ui_->lnkDocuments);
    ui_->ntbTools->setCurrentWidget(ui_->pagDocuments);
}
void TMainForm::lnkPasswordsClick()
{
    if (!session_->CheckAccess(AccessCode::ReadPasswords))
        return;
    PaintLinks({ui_->lnkDocuments, ui_->lnkNotes}, ui_->lnkPasswords);
    ui_->ntbTools->setCurrentWidget(ui_->pagPasswords);
}
void TMainForm::lnkNotesClick()
{
    if (!session_->CheckAccess(AccessCode::ReadNotes))
        return;
    PaintLinks({ui_->lnkDocuments, ui_->lnkPasswords}, ui_->lnkNotes);
    ui_->ntbTools->setCurrentWidget(ui_->pagNotes);
    SizeNoteEditor();
}
void TMainForm::lnkProjectsHighlightsClick() {}
void TMainForm::lnkProjectsExpandClick() {}
void TMainForm::lnkContactsMapClick() {}

void TMainForm::RunPageHook(TWorkPage page, const std::function<void()> TPageHooks::*which)
{
    if (const auto& f = pageHooks_[std::size_t(page)].*which)
        f();
}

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

void TMainForm::SizeNoteEditor()
{
    if (FNoteEditor)
        FNoteEditor->setGeometry(ui_->pnlNoteEditor->contentsRect());
}

// ---------------------------------------------------------------------------
// Menus whose windows arrive with their own work

void TMainForm::mnuDatabaseNewClick()
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Nuovo Quorvel Database");
    request.filter = QStringLiteral("Quorvel database (*.qdb)");
    request.parent = this;
    QString name = qvi18n::prompter().saveFileName(request);
    if (name.isEmpty())
        return;
    // The dialog asked about the name as typed; the completed one may be another file.
    const QString completed = CompletedDatabaseName(name);
    if (completed != name && QFileInfo::exists(completed)
        && qvi18n::prompter().message(kCaption, MSG_DATABASEOVERWRITE.arg(QFileInfo(completed).fileName()),
                                      MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    // The folder must take the file before the open database is given up.
    QString why;
    if (!qvdbcommands::ReserveNewDatabaseFile(completed, &why)) {
        sessionLog_->AddLogLine(QStringLiteral("New database not created: ") + why);
        qvi18n::prompter().message(kCaption, MSG_NEWDATABASEERR + QLatin1Char('\n') + why, MessageKind::Error);
        return;
    }
    session_->SessionLocked = false;
    TimerUltimoDB->stop();
    const int port = Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    WaitCursor wait;
    if (!session_->OpenLocalDatabase(false, port, completed, true, true, QString(), QString(), false)) {
        session_->CloseDatabase();
        QFile::remove(completed);
    }
}

void TMainForm::mnuDatabaseOpenClick()
{
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Apri Quorvel Database");
    request.filter = QStringLiteral("Quorvel database (*.qdb)");
    request.parent = this;
    const QString name = qvi18n::prompter().openFileName(request);
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    TimerUltimoDB->stop();
    const int port = Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    WaitCursor wait;
    session_->OpenLocalDatabase(false, port, name, false, false, QString(), QString(), false);
}
void TMainForm::mnListaDatabase1Click() { OpenRecentDatabase(1); }
void TMainForm::mnListaDatabase2Click() { OpenRecentDatabase(2); }
void TMainForm::mnListaDatabase3Click() { OpenRecentDatabase(3); }
void TMainForm::mnListaDatabase4Click() { OpenRecentDatabase(4); }
void TMainForm::mnListaDatabase5Click() { OpenRecentDatabase(5); }
void TMainForm::mnuDatabaseConnectClick()
{
    TServerFormContext context;
    context.settingsPath = Settings().FileName();
    context.actions.connect = [this](const QString& host, int port, const QString& user, const QString& password) {
        TimerUltimoDB->stop();
        WaitCursor wait;
        return session_->OpenRemoteDatabase(host, port, user, password, false);
    };
    context.actions.serve = [this](int port, const QString& file, const QString& user, const QString& password) {
        TimerUltimoDB->stop();
        WaitCursor wait;
        return session_->OpenLocalDatabase(true, port, file, false, false, user, password, false);
    };
    context.browse = ShowLanView;
    TServerForm form(std::move(context), this);
    ServerForm = &form;
    ExecModal(form);
    ServerForm = nullptr;
}
void TMainForm::mnuDatabaseCloseClick()
{
    if (qvi18n::prompter().message(kCaption, MSG_CLOSEDATABASE, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    // A file closed on purpose stays closed.
    TimerUltimoDB->stop();
    session_->CloseDatabase();
}
void TMainForm::mnuDatabaseSaveAsClick()
{
    if (session_->ConnectionMode() != cmLocal) {
        qvi18n::prompter().message(kCaption, MSG_SAVEONLYLOCAL, MessageKind::Warning);
        return;
    }
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Salva Quorvel Database");
    request.filter = QStringLiteral("Quorvel database (*.qdb)");
    request.parent = this;
    const QString name = qvi18n::prompter().saveFileName(request);
    if (name.isEmpty())
        return;
    const QString target = CompletedDatabaseName(name);
    if (target != name && QFileInfo::exists(target)
        && qvi18n::prompter().message(kCaption, MSG_DATABASEOVERWRITE.arg(QFileInfo(target).fileName()),
                                      MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    const QString current = session_->DatabaseData.FileName;
    const int port = Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    TimerUltimoDB->stop();
    WaitCursor wait;
    session_->CloseDatabase();
    // Onto the open file itself a copy would destroy it: the file is opened again as it is.
    QString error;
    if (!qvdbcommands::SameFile(current, target) && !qvdbcommands::CopyDatabaseFile(current, target, &error)) {
        AddLogLine(QStringLiteral("Save As: ") + error);
        qvi18n::prompter().message(kCaption, MSG_SAVENOT, MessageKind::Error);
        return;
    }
    session_->OpenLocalDatabase(false, port, target, false, false, QString(), QString(), false);
}
void TMainForm::mnuDatabasePropertiesClick()
{
    orm::RestClient* client = session_->DatabaseClient();
    if (!client)
        return;
    TPropertiesForm form(*client, session_->DatabaseData.FileName, this);
    ExecModal(form);
}

void TMainForm::mnuEncryptClick()
{
    // A client has no file of its own to encipher.
    if (!session_->Database())
        return;
    TEncryptFormContext context;
    context.fileName = session_->DatabaseData.FileName;
    context.closeDatabase = [this] {
        // A file closed on purpose stays closed.
        TimerUltimoDB->stop();
        session_->CloseDatabase();
    };
    context.log = [](const QString& line) { AddLogLine(line); };
    TEncryptForm form(std::move(context), this);
    ExecModal(form);
}

void TMainForm::sqlClick()
{
    if (!session_->Database())
        return;
    const QString fileName = session_->DatabaseData.FileName;
    if (!IsDatabaseFileEnciphered(fileName)) {
        qvi18n::prompter().message(kCaption, MSG_NOENCRYPTED, MessageKind::Warning);
        return;
    }
    QString password;
    if (!loginPrompter_->AskPassword(password, this) || password.isEmpty())
        return;
    TimerUltimoDB->stop();
    session_->CloseDatabase();
    QString error;
    qvdbcommands::TPasswordChange result;
    {
        WaitCursor wait;
        result = qvdbcommands::ChangeFilePassword(fileName, password, QString(), &error);
    }
    // The file stays as it was unless it reads plain afterwards.
    if (result == qvdbcommands::TPasswordChange::NotChanged) {
        AddLogLine(QStringLiteral("Decrypt: ") + error);
        qvi18n::prompter().message(kCaption, MSG_DECRYPTFALIED, MessageKind::Error);
        return;
    }
    if (result == qvdbcommands::TPasswordChange::NoVersionRow)
        AddLogLine(QStringLiteral("Decrypt: ") + error);
    qvi18n::prompter().message(kCaption, MSG_DECRYPTOK, MessageKind::Information);
}
void TMainForm::mnuCompactClick()
{
    orm::Database* db = session_->Database();
    if (!db)
        return;
    if (qvi18n::prompter().message(kCaption, MSG_DATABASECOMPACT, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    QString error;
    bool compacted = false;
    {
        WaitCursor wait;
        compacted = qvdbcommands::CompactDatabase(*db, &error);
    }
    if (!compacted)
        qvi18n::prompter().message(kCaption, MSG_DATABASECOMPACTFAILED + QLatin1Char('\n') + error, MessageKind::Error);
}

void TMainForm::mnuRepairClick()
{
    orm::Database* db = session_->Database();
    if (!db)
        return;
    if (qvi18n::prompter().message(kCaption, MSG_DATABASEREPAIR, MessageKind::Confirmation,
                                   MessageButton::Yes | MessageButton::No)
        != MessageButton::Yes)
        return;
    QStringList problems;
    {
        WaitCursor wait;
        problems = qvdbcommands::CheckDatabase(*db);
    }
    if (problems.isEmpty())
        qvi18n::prompter().message(kCaption, qvdbcommands::kRepairSound, MessageKind::Information);
    else
        qvi18n::prompter().message(kCaption, qvdbcommands::kRepairProblems + QLatin1Char('\n') + problems.join(QLatin1Char('\n')),
                                   MessageKind::Warning);
}
// ---------------------------------------------------------------------------
// The modules of the program folder

TModuleBridge TMainForm::Modules()
{
    TModuleBridge::Context context;
    context.programFolder = ProgramFolder;
    context.languageFolder = qvi18n::languageManager().folder();
    context.languageCode = qvi18n::languageManager().LanguageCode();
    context.registerServer = [this] {
        if (TSQLRestServerDBWithService* server = session_->DatabaseServer())
            orm::setInProcessTarget(server);
    };
    context.log = [this](const QString& line) { sessionLog_->AddLogLine(line); };
    return TModuleBridge(std::move(context));
}

void TMainForm::mnuImportClick()
{
    switch (Modules().Import()) {
    case 0:
        LoadProjects(false);
        break;
    case 1:
        LoadContacts(false);
        break;
    case 2:
        LoadAgenda(false);
        break;
    case 3:
        LoadPasswords(false);
        break;
    case 4:
        LoadNotes(false);
        break;
    default:
        break;
    }
}

void TMainForm::mnuExportClick()
{
    const auto checked = [this](TWorkPage page) {
        QStringList ids;
        if (const auto& hook = pageHooks_[std::size_t(page)].CheckedIds) {
            for (qint64 id : hook())
                ids.append(QString::number(id));
        }
        return ids.join(QStringLiteral(", "));
    };
    Modules().Export(checked(wpProjects), checked(wpContacts), checked(wpAgenda));
}

void TMainForm::mnuPrintClick()
{
    Modules().Print();
}

bool TMainForm::CheckForUpdate(bool Silent, bool ShowAlert)
{
    const auto found = Modules().CheckUpdate(Silent, QStringLiteral("1.99.55"));
    if (found == TModuleBridge::UpdateCheck::Failed && Silent) {
        // A checker that fails inside its call would fail again every ten
        // minutes; the timer gives up on it for this run.
        UpdateTimer->stop();
        return false;
    }
    if (found != TModuleBridge::UpdateCheck::UpdateAvailable)
        return false;
    UpdateTimer->stop();
    if (ShowAlert)
        this->ShowAlert(MSG_UPDATECAPTION, MSG_UPDATEMESSAGE, 1, true);
    return true;
}

void TMainForm::mnuCheckUpdateClick()
{
    CheckForUpdate(false, true);
}

void TMainForm::UpdateTimerTimer()
{
    CheckForUpdate(true, true);
}

void TMainForm::mnuReportEditorClick()
{
    Modules().StartProgram(QStringLiteral("qvdesign"));
}

void TMainForm::mnuURLAuthorizationClick()
{
    Modules().StartProgram(QStringLiteral("qvauth"));
}

void TMainForm::mnuDatabaseUpdateClick()
{
    Modules().StartProgram(QStringLiteral("qvdbfix"));
}

void TMainForm::mnuViewAllarmsClick()
{
    if (AgendaHooks.ShowAlarmsMenu)
        AgendaHooks.ShowAlarmsMenu();
}
QDialog* TMainForm::SearchForm() const { return FSearchForm; }

void TMainForm::mnuAdvancedSearchClick()
{
    // The window lives from its first use to the end of the run.
    if (!FSearchForm && SearchHooks.Create)
        FSearchForm = SearchHooks.Create(this);
    if (FSearchForm)
        ExecModal(*FSearchForm);
}
void TMainForm::mnuFiscalCodeClick()
{
    if (FiscalCodeHook)
        FiscalCodeHook();
}
void TMainForm::mnuLanViewClick()
{
    TLANViewForm form(CreateProgramNetworkBrowser(), {}, this);
    ExecModal(form);
}
void TMainForm::mnuUsersManagerClick()
{
    TUsersFormContext context;
    context.client = session_->DatabaseClient();
    context.programFolder = ProgramFolder;
    context.readVariable = [this](const QString& key, const QString& fallback) {
        return Settings().ReadString(QStringLiteral("Variables"), key, fallback);
    };
    context.fiscalCode = ToolHooks.FiscalCode;
    if (ToolHooks.TagString)
        context.tagString = [tags = ToolHooks.TagString](const QString& text) { return tags(1, text); };
    {
        TUsersForm form(std::move(context), this);
        ExecModal(form);
    }
    // The report filters follow what it changed.
    LoadUserList();
}
void TMainForm::mnuCopyToUsbClick()
{
    TUsbCopyContext context;
    context.programFolder = ProgramFolder;
    // The open database may lie in the program folder: while its file is
    // copied nobody writes it (served clients wait) and no backup starts.
    context.holdStill = [this]() -> std::shared_ptr<void> {
        struct Still {
            std::unique_lock<std::recursive_mutex> lock;
            QPointer<QTimer> backup;
            bool restart = false;
            ~Still()
            {
                if (restart && backup)
                    backup->start();
            }
        };
        auto still = std::make_shared<Still>();
        if (orm::Database* db = session_->Database())
            still->lock = std::unique_lock(db->lock());
        still->backup = TimerBackup;
        still->restart = TimerBackup && TimerBackup->isActive();
        if (still->restart)
            TimerBackup->stop();
        return still;
    };
    TUsbCopyForm form(std::move(context), this);
    ExecModal(form);
}
void TMainForm::mnuSettingsClick()
{
    TSettingsFormContext context;
    context.settingsPath = Settings().FileName();
    context.programFolder = ProgramFolder;
    context.backupTimer = TimerBackup;
    context.refreshTimer = TimerGUI;
    context.connectionMode = [this] { return int(session_->ConnectionMode()); };
    context.tagString = ToolHooks.TagString;
    TSettingsForm form(std::move(context), this);
    ExecModal(form);
}
void TMainForm::mnuAboutClick()
{
    TAboutForm form(ProgramFolder, this);
    ExecModal(form);
}
void TMainForm::mnuResetLoginDataClick() { session_->ResetLoginData(); }

void TMainForm::OpenRecentDatabase(int entry)
{
    if (options_.openRecentDatabase) {
        options_.openRecentDatabase(entry);
        return;
    }
    if (session_->IsOpen())
        session_->CloseDatabase();
    const TSettingsFile settings = Settings();
    const TRecentOpen open = RecentOpenFor(
        ReadRecentEntry(settings, entry), settings.ReadBool(QStringLiteral("Start"), QStringLiteral("LastDBRetry"), true),
        ReadSavedUsername(), ReadSavedPassword(), [](const QString& path) { return DriveOfPathExists(path); },
        [](const QString& path) { return QFileInfo(path).isFile(); });
    bool opened = false;
    {
        WaitCursor wait;
        switch (open.kind) {
        case TRecentOpen::None:
            return;
        case TRecentOpen::Local:
        case TRecentOpen::Served:
            opened = session_->OpenLocalDatabase(open.kind == TRecentOpen::Served, open.port, open.fileName, false,
                                                 false, open.userName, open.digest, true);
            break;
        case TRecentOpen::Client:
            opened = session_->OpenRemoteDatabase(open.server, open.port, open.userName, open.digest, true);
            break;
        }
    }
    if (opened ? open.retryAfterSuccess : open.retryAfterFailure)
        TimerUltimoDB->start();
}

void TMainForm::FillRecentMenu()
{
    const QStringList captions = RecentMenuCaptions(Settings());
    QAction* items[] = {ui_->mnListaDatabase1, ui_->mnListaDatabase2, ui_->mnListaDatabase3, ui_->mnListaDatabase4,
                        ui_->mnListaDatabase5};
    for (int i = 0; i < kRecentDatabases; ++i) {
        items[i]->setText(captions.value(i));
        items[i]->setVisible(!captions.value(i).isEmpty());
    }
}

void TMainForm::TimerUltimoDBTimer()
{
    // Never an open inside another, nor one under a window that waits for the user.
    if (session_->Busy() || QApplication::activeModalWidget())
        return;
    if (session_->IsOpen()) {
        TimerUltimoDB->stop();
        return;
    }
    OpenRecentDatabase(1);
}

void TMainForm::TimerBackupTimer()
{
    if (!session_->Busy())
        BackupDatabase();
}

void TMainForm::BackupDatabase()
{
    const qint32 mode = session_->ConnectionMode();
    orm::Database* db = session_->Database();
    if ((mode != cmLocal && mode != cmLocalServed) || !db)
        return;
    QString error;
    qvbackup::TBackupResult result;
    {
        WaitCursor wait;
        result = qvbackup::BackupDatabase(*db, qvbackup::ReadBackupSettings(Settings()), QDateTime::currentDateTime(),
                                          &error);
    }
    // Nothing here waits for the user: on a serving computer nobody may be
    // there, and the next tick must run whatever happens to the alert.
    if (result == qvbackup::TBackupResult::Postponed) {
        AddLogLine(QStringLiteral("Backup postponed: a transaction is open; trying again in %1 s.")
                       .arg(TimerBackupRetry->interval() / 1000));
        TimerBackupRetry->start();
        return;
    }
    TimerBackupRetry->stop();
    if (result == qvbackup::TBackupResult::NotCopied) {
        AddLogLine(QStringLiteral("Backup not made: ") + error);
        ShowFailureAlert(QStringLiteral("backup copy"), kCaption,
                         MSG_BACKUPNOTCOPY.toHtmlEscaped() + QStringLiteral("<br>") + error.toHtmlEscaped());
    } else if (result == qvbackup::TBackupResult::NotRotated) {
        AddLogLine(QStringLiteral("Old backup not deleted: ") + error);
        ShowFailureAlert(QStringLiteral("backup rotation"), kCaption,
                         MSG_BACKUPDELETEOLD.toHtmlEscaped() + QStringLiteral("<br>") + error.toHtmlEscaped());
    }
}
void TMainForm::TimerAllarmeTimer()
{
    if (AgendaHooks.AlarmTick)
        AgendaHooks.AlarmTick();
}
void TMainForm::TimerAggiornaBachecaTimer()
{
    if (AgendaHooks.OverviewTick)
        AgendaHooks.OverviewTick();
}
void TMainForm::BClockTimer()
{
    BClock->stop();
    ToggleHiddenMode();
}

// ---------------------------------------------------------------------------
// View and Info

void TMainForm::mnuViewNavigationPanelClick()
{
    const bool visible = !ui_->SliderBarPanel->isVisible();
    ui_->SliderBarPanel->setVisible(visible);
    ui_->mnuViewNavigationPanel->setChecked(visible);
}

void TMainForm::mnuViewStatusBarClick()
{
    const bool visible = !ui_->sbStatusBar->isVisible();
    ui_->sbStatusBar->setVisible(visible);
    ui_->mnuViewStatusBar->setChecked(visible);
}

void TMainForm::mnuHelpClick()
{
    const QString own = ProgramFolder + QStringLiteral("quorvel_") + qvi18n::languageManager().LanguageCode()
                        + QStringLiteral(".chm");
    const QString english = ProgramFolder + QStringLiteral("quorvel_en.chm");
    for (const QString& file : {own, english}) {
        if (QFileInfo(file).isFile()) {
            qvi18n::prompter().openUrl(QUrl::fromLocalFile(file));
            return;
        }
    }
}

void TMainForm::mnuWebsiteClick() { qvi18n::prompter().openUrl(QUrl(kProductWebsite)); }

void TMainForm::mnuShowLogClick()
{
    TLogForm log(*sessionLog_, this);
    ExecModal(log);
}

int TMainForm::ExecModal(QDialog& dialog)
{
    if (options_.runModal)
        return options_.runModal(dialog);
    return dialog.exec();
}

// ---------------------------------------------------------------------------
// Languages

void TMainForm::BuildLanguageMenu()
{
    QMenu* menu = ui_->mnuLanguages;
    menu->clear();
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    for (const auto& language : languages.availableLanguages()) {
        QAction* item = menu->addAction(language.name);
        item->setData(language.code);
        // The code rides as the item's hint; a status tip would push the status bar's panels aside.
        item->setToolTip(language.code);
        item->setCheckable(true);
        item->setChecked(language.code == languages.LanguageCode());
        connect(item, &QAction::triggered, this, [this, item] { LanguageItemClick(item); });
    }
}

void TMainForm::LanguageItemClick(QAction* item)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    const bool ok = languages.setLanguage(item->data().toString());
    // A language that could not be read leaves the one in use ticked.
    for (QAction* a : ui_->mnuLanguages->actions())
        a->setChecked(a->data().toString() == languages.LanguageCode());
    if (!ok)
        qvi18n::prompter().message(windowTitle(), languages.LastError(), MessageKind::Warning);
    FormResize();
    RepaintStatusBar();
}

void TMainForm::LanguageChanged()
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // The message boxes take their captions and buttons from the manager as they open.
    UpdateLanguageConstants(languages);
    languages.releaseConstants();
    if (!languages.translateWindow(this))
        qvi18n::prompter().message(windowTitle(), languages.LastError(), MessageKind::Warning);
    qvi18n::notifyLanguageChanged();
    RepaintStatusBar();
}

// ---------------------------------------------------------------------------
// Alerts, colours, status bar

void TMainForm::PlayAlarmSound()
{
    const QString wav = ProgramFolder + QStringLiteral("alarm.wav");
    if (!QFileInfo(wav).isFile())
        return;
    TAlertSound* player = options_.alertSound;
    if (!player) {
        if (!ownAlertSound_)
            ownAlertSound_ = std::make_unique<TSoundEffectPlayer>();
        player = ownAlertSound_.get();
    }
    player->Play(wav);
}

void TMainForm::ShowAlert(const QString& title, const QString& htmlText, int kind, bool sound)
{
    if (sound)
        PlayAlarmSound();
    auto* alert = new TAlertWindow(title, htmlText, kind, this);
    alerts_.append(alert);
    alerts_.removeAll(nullptr);
    alert->Popup();
}

void TMainForm::ShowFailureAlert(const QString& failure, const QString& title, const QString& htmlText)
{
    alerts_.removeAll(nullptr);
    for (const QPointer<TAlertWindow>& a : alerts_)
        if (a->Failure() == failure && a->isVisible()) {
            a->Repeat(htmlText, QDateTime::currentDateTime());
            return;
        }
    ShowAlert(title, htmlText, 0, false);
    alerts_.last()->SetFailure(failure);
}

QList<TAlertWindow*> TMainForm::OpenAlerts() const
{
    QList<TAlertWindow*> open;
    for (const auto& a : alerts_)
        if (a)
            open.append(a.data());
    return open;
}

void TMainForm::ApplyColorScheme(int scheme)
{
    const bool changed = scheme != cScheme_;
    cScheme_ = scheme;
    QPalette p = ui_->ntbWork->palette();
    p.setColor(QPalette::Window, schemePanelColour(scheme));
    ui_->ntbWork->setPalette(p);
    ui_->ntbWork->setAutoFillBackground(true);
    if (changed)
        cSchemeChange();
}

void TMainForm::cSchemeChange() { ApplyColorScheme(HiddenMode ? 3 : 2); }

void TMainForm::PaintStatusPanel(int panel, QLabel* target)
{
    const QSize size(target->width(), std::max(target->height(), 20));
    QPixmap canvas(size);
    canvas.fill(palette().color(QPalette::Button));
    QPainter g(&canvas);
    g.setPen(palette().color(QPalette::ButtonText));
    g.setFont(target->font());
    QString text;
    int image = 0;
    if (panel == 0) {
        text = MSG_STATUSBARDATABASE;
        static constexpr int kModeImage[4] = {0, 3, 1, 2};
        const qint32 mode = session_ ? session_->ConnectionMode() : cmNone;
        image = (mode >= 0 && mode <= 3) ? kModeImage[mode] : 0;
    } else {
        text = MSG_STATUSBARWORK;
        image = session_ && session_->Busy() ? 5 : 4;
    }
    const QRect textRect(2, 0, size.width() - 2, size.height());
    QRect used;
    g.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text, &used);
    const QPixmap picture = qvicons::statusBarImage(image);
    g.drawPixmap(used.right() + 4, (size.height() - picture.height()) / 2, picture);
    g.end();
    target->setPixmap(canvas);
    target->setProperty("qvImage", image);
}

void TMainForm::RepaintStatusBar()
{
    if (!sbPanelDatabase)
        return;
    PaintStatusPanel(0, sbPanelDatabase);
    PaintStatusPanel(1, sbPanelStatus);
}

// ---------------------------------------------------------------------------
// What the database session asks of the window

void TMainForm::BusyStateChanged(bool busy, const QString& trayHint, int trayIcon)
{
    ctiTray->setToolTip(trayHint);
    ctiTray->setIcon(qvicons::trayIcon(trayIcon));
    // The session sets the busy cursor itself.
    Q_UNUSED(busy);
    RepaintStatusBar();
}

void TMainForm::SetDatabaseMenus(bool databaseMenus, bool administrativeMenus)
{
    Ui::TMainForm& u = *ui_;
    u.mnuGoTo->menuAction()->setEnabled(databaseMenus);
    u.mnuView->menuAction()->setEnabled(databaseMenus);
    u.mnuDatabaseClose->setEnabled(databaseMenus);
    u.mnuForceDataUpdate->setEnabled(databaseMenus);
    u.mnuAdvancedSearch->setEnabled(databaseMenus);
    u.mnuDatabaseSaveAs->setEnabled(administrativeMenus);
    u.mnuImport->setEnabled(administrativeMenus);
    u.mnuExport->setEnabled(administrativeMenus);
    u.mnuUsersManager->setEnabled(administrativeMenus);
    u.mnuDatabaseManagement->menuAction()->setEnabled(administrativeMenus);
    // A client's SQL is read-only: these work on the local file alone.
    const bool local = session_ && session_->Database();
    for (QAction* a : {u.mnuCompact, u.mnuRepair, u.mnuEncrypt, u.sql})
        a->setEnabled(local);
    u.mnuPrint->setEnabled(false);
}

void TMainForm::ShowMainPanel(bool visible)
{
    ui_->MainPanel->setVisible(visible);
    ui_->ImageLogo->setVisible(!visible);
    ui_->lblNoDatabase->setVisible(!visible);
}

void TMainForm::ApplyInvoiceParameterNames(const QStringList& names)
{
    if (InvoiceParameterNamesHook)
        InvoiceParameterNamesHook(names);
}
void TMainForm::SetUpBackups()
{
    const qvbackup::TBackupSettings backup = qvbackup::ReadBackupSettings(Settings());
    if (backup.start)
        BackupDatabase();
    TimerBackup->setInterval(backup.interval * 60 * 1000);
    if (backup.enabled)
        TimerBackup->start();
    else
        TimerBackup->stop();
}
void TMainForm::StopBackupTimer()
{
    TimerBackup->stop();
    TimerBackupRetry->stop();
}
void TMainForm::PushRecentDatabase(const TDatabaseData& data)
{
    TSettingsFile settings = Settings();
    QString error;
    if (!::PushRecentDatabase(settings, data, &error))
        AddLogLine(QStringLiteral("Cannot write the recent databases: ") + error);
    FillRecentMenu();
}
void TMainForm::ShowDueAlarms()
{
    if (AgendaHooks.ShowDueAlarms)
        AgendaHooks.ShowDueAlarms();
}
void TMainForm::LeavePages()
{
    for (const TPageHooks& hooks : pageHooks_)
        if (hooks.Leave)
            hooks.Leave();
}

void TMainForm::FreePageQueries()
{
    // The pages' unsaved work is offered while the client is still there;
    // nothing is asked while the window is being destroyed.
    if (!destroying_)
        LeavePages();
    PageQueryCache.FreeAll();
    if (AgendaHooks.DatabaseClosed)
        AgendaHooks.DatabaseClosed();
    // No ID found in the database that closed may open a record of the next.
    if (FSearchForm && SearchHooks.DatabaseClosed)
        SearchHooks.DatabaseClosed(*FSearchForm);
}

void TMainForm::ToggleHiddenMode()
{
    if (session_->ConnectionMode() == cmNone)
        return;
    if (!HiddenMode && !AskHiddenModeCode(qvi18n::prompter(), this))
        return;
    qvi18n::prompter().beep();
    if (HiddenMode)
        SwitchHiddenModeOff();
    else
        SwitchHiddenModeOn();
}

void TMainForm::SwitchHiddenModeOn()
{
    if (HiddenMode)
        return;
    HiddenMode = true;
    // Forced, so the rows come back also when nothing changed since the
    // grid was emptied.
    LoadMovementsB(true);
    ui_->lnkMovementsB->show();
    ShowHiddenSummaryColumns(true);
    // The hidden column never shows figures of a computation made without it.
    RefreshSummaries();
    ApplyColorScheme(3);
}

void TMainForm::SwitchHiddenModeOff()
{
    if (!HiddenMode)
        return;
    HiddenMode = false;
    if (const auto& clear = PageHooks(wpMovementsB).Clear)
        clear();
    ui_->lnkMovementsB->hide();
    if (ui_->ntbAccounting->currentWidget() == ui_->pagMovementsB)
        lnkMovementsClick();
    ShowHiddenSummaryColumns(false);
    RefreshSummaries();
    ApplyColorScheme(2);
}

void TMainForm::ShowHiddenSummaryColumns(bool visible)
{
    // Columns 6 and 9 of the projects summary hold the hidden flows and the
    // hidden movements.
    if (auto* grid = findChild<QTableView*>(QStringLiteral("grdSummaryProjects"))) {
        grid->setColumnHidden(6, !visible);
        grid->setColumnHidden(9, !visible);
    }
}

void TMainForm::ShowHomePage() { ShowSection(0); }

int TMainForm::MessagePort()
{
    return Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("MessagePort"), kDefaultMessagePort);
}
