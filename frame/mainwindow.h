#pragma once

#include "frame/databasesession.h"
#include "frame/modulebridge.h"
#include "frame/pagecontext.h"
#include "frame/pagequerycache.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TAlertSound;
class TAlertWindow;
class TSessionLog;
class TSoundEffectPlayer;
class TSettingsFile;

namespace orm {
class Database;
class Model;
}  // namespace orm
namespace Ui {
class TMainForm;
}

// The program's one main window and the frame's shared objects.
class TMainForm;
extern TMainForm* MainForm;
// The folder of the program file, with a trailing separator.
extern QString ProgramFolder;

// Appends a line to the in-memory log of the running program (from any
// thread); nothing while no main window exists.
void AddLogLine(const QString& text);

// Where a window of this size stands centred on the available area of a
// screen; one larger than the area keeps its top left corner on it, so its
// title bar stays within reach.
QRect CentredWindowGeometry(const QSize& size, const QRect& available);

// The window: menus, navigation, the pages of the work area, status bar and
// tray icon; it owns the database session, the log, the page query cache and
// the models for the whole run, is the session's host and gives the pages
// their context.
class TMainForm : public QMainWindow, public TSessionHost, public TPageContext {
    Q_OBJECT
public:
    // What a start may change; the program passes none of these.
    struct Options {
        // The folder of the program's files; the program file's folder when empty.
        QString programFolder;
        // Whether the desktop has a notification area; asked of the desktop when unset.
        std::optional<bool> trayAvailable;
        // The message bus (not owned); the window keeps its own when null.
        TSessionMessageBus* messageBus = nullptr;
        // The login and password windows (not owned); the real ones when null.
        TLoginPrompter* loginPrompter = nullptr;
        // Runs a modal window and answers its result; exec() when empty.
        std::function<int(QDialog&)> runModal;
        // Plays the alert sound (not owned); the sound device when null.
        TAlertSound* alertSound = nullptr;
        // Stand in for the first open of the start: the local open of
        // "example.qdb" (arguments as OpenLocalDatabase's) and the re-open
        // of a recent entry.
        std::function<bool(bool serve, int port, const QString& fileName, bool createNew, bool deleteExisting,
                           const QString& userName, const QString& password, bool passwordIsHash)>
            openLocalDatabase;
        std::function<void(int entry)> openRecentDatabase;
        // The program's own start: what the window need not wait for (the
        // pages' first loads, the backup of the database it opens) runs once
        // it is on the screen (FillPagesAfterPainting).
        bool fillAfterPainting = false;
    };

    explicit TMainForm(QWidget* parent = nullptr);
    explicit TMainForm(const Options& options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- shared objects -----------------------------------------------------
    TDatabaseSession& Session() override { return *session_; }
    TSessionLog& SessionLog() override { return *sessionLog_; }
    TPageQueryCache PageQueryCache;
    const orm::Model& DatabaseModel() const { return *databaseModel_; }
    const orm::Model& ArchiveModel() const { return *archiveModel_; }
    // The reference database "archive.db", open for the whole run; null when
    // the file is missing (the fiscal-code calculator reports it at first use).
    orm::Database* ArchiveClient() const override { return archiveClient_.get(); }
    TSessionMessageBus& MessageBus() { return *messageBus_; }
    // User full name and Users ID, in name order (the report filters).
    QList<QPair<QString, qint64>> FUserList;
    // The settings file as it is on disk now.
    TSettingsFile Settings() const override;

    // ---- flags of the frame ---------------------------------------------------
    bool LogServiceCalls = true;
    bool HiddenMode = false;
    bool ExitRequested = false;
    bool PeersNotified = false;
    bool ClosingDown = false;
    bool FHighlightProjects = false;
    bool FExpandProjects = false;
    bool TrayAvailable() const { return trayAvailable_; }
    int ColorScheme() const { return cScheme_; }

    // ---- pages ------------------------------------------------------------------
    void SetPageHooks(TWorkPage page, TPageHooks hooks) override;
    const TPageHooks& PageHooks(TWorkPage page) const override { return pageHooks_[std::size_t(page)]; }
    TAgendaHooks AgendaHooks;
    TToolHooks ToolHooks;
    TSearchHooks SearchHooks;
    // The advanced search window; null until its first use.
    QDialog* SearchForm() const;
    // The alarm timer (1 s), off until the agenda's first load.
    QTimer* AlarmTimer() const override { return TimerAllarme; }
    // The summaries of the reports page, recomputed at the end of a reload.
    std::function<void()> RefreshSummariesHook;
    // The invoice parameter names of a database just opened (five entries).
    std::function<void(const QStringList&)> InvoiceParameterNamesHook;
    // Tools > Fiscal Code: the calculator, installed by the program's entry.
    std::function<void()> FiscalCodeHook;

    void LoadProjects(bool force);
    void LoadCommonCashFlows(bool force);
    void LoadContacts(bool force);
    void LoadAgenda(bool force);
    void LoadMovements(bool force);
    void LoadMovementsB(bool force);
    void LoadDocuments(bool force);
    void LoadPasswords(bool force);
    void LoadNotes(bool force);
    void RefreshSummaries() override;

    // ---- the shell ----------------------------------------------------------------
    void RefreshAllData(bool force) override;
    void LoadUserList();
    void ShowAlert(const QString& title, const QString& htmlText, int kind, bool sound);
    // One alert per kind of failure (`failure` names it: the backup's copy,
    // its rotation): while that alert is open, a repeat updates it with the
    // number of times and the time of the last one instead of stacking
    // another; once the user closed it, the next failure opens a new one.
    void ShowFailureAlert(const QString& failure, const QString& title, const QString& htmlText);
    // Plays "alarm.wav" of the program folder when it is there.
    void PlayAlarmSound() override;
    // The alerts still open, first to last.
    QList<TAlertWindow*> OpenAlerts() const;
    void ApplyColorScheme(int scheme);
    // Asks the update checker for a version newer than "1.99.55"; a found
    // update stops the update timer and, with ShowAlert, shows the alert.
    // A silent check shows no message when the checker is missing.
    bool CheckForUpdate(bool Silent, bool ShowAlert);
    // The update timer (10 minutes), for the tests.
    QTimer* UpdateCheckTimer() const { return UpdateTimer; }
    // The hidden mode: the key chord's timeout switches it on after the
    // access code, or off; nothing while no database is open.
    void ToggleHiddenMode();
    void BuildLanguageMenu();
    // Shows a section's slider page and work page and selects it in the
    // section bar, without asking the gate.
    void ShowSection(int section) override;
    int CurrentSection() const;
    // Runs a modal window through the start's runner.
    int ExecModal(QDialog& dialog) override;

    // ---- TPageContext -------------------------------------------------------------
    QWidget& PageWindow() override { return *this; }
    TPageQueryCache& QueryCache() override { return PageQueryCache; }
    QString ProgramDirectory() const override { return ProgramFolder; }
    bool HiddenModeOn() const override { return HiddenMode; }
    bool& ProjectsHighlightFlag() override { return FHighlightProjects; }
    bool& ProjectsExpandFlag() override { return FExpandProjects; }
    qvi18n::Prompter& Prompter() override;
    void ReloadPage(TWorkPage page, bool force) override;
    void GoTo(TSectionLink link) override;
    void ShowLink(TSectionLink link) override;
    void SetAgendaHooks(TAgendaHooks hooks) override { AgendaHooks = std::move(hooks); }
    void SetSearchHooks(TSearchHooks hooks) override { SearchHooks = std::move(hooks); }
    void SetReportsHooks(std::function<void()> refreshSummaries,
                         std::function<void(const QStringList& names)> invoiceParameterNames) override;
    void SetFiscalCodeHook(std::function<void()> hook) override { FiscalCodeHook = std::move(hook); }

    // The two desktop-session events: may the session end, and it ends.
    bool WMQueryEndSession();
    void WMEndSession(bool sessionEnds);

    // ---- TSessionHost -------------------------------------------------------------
    QWidget* DialogOwner() override { return this; }
    void BusyStateChanged(bool busy, const QString& trayHint, int trayIcon) override;
    void SetDatabaseMenus(bool databaseMenus, bool administrativeMenus) override;
    void ShowMainPanel(bool visible) override;
    void RepaintStatusBar() override;
    void ApplyInvoiceParameterNames(const QStringList& names) override;
    void SetUpBackups() override;
    void StopBackupTimer() override;
    void PushRecentDatabase(const TDatabaseData& data) override;
    void ShowDueAlarms() override;
    void FreePageQueries() override;
    void SwitchHiddenModeOff() override;
    void ShowHomePage() override;
    int MessagePort() override;

Q_SIGNALS:
    // The window closed for good: the program ends.
    void ProgramEnding();

public Q_SLOTS:
    // Tray and exits.
    void ctiTrayStartup();
    void ctiTrayDblClick();
    void ctiTrayMinimizeToTray();
    void mnuTrayShowClick();
    void mnuTrayChatClick();
    void mnuTrayCloseClick();
    void mnuCloseClick();

    // Navigation.
    void outSectionsSelect(int section);
    void mnuGoToOverviewClick();
    void mnuGoToProjectsClick();
    void mnuGoToContactsClick();
    void mnuGoToAgendaListClick();
    void mnuGoToAgendaDayClick();
    void mnuGoToAgendaWeekClick();
    void mnuGoToAgendaMonthClick();
    void mnuGoToAgendaYearClick();
    void mnuGoToSummaryClick();
    void mnuGoToStatisticsClick();
    void mnuGoToCommonCashFlowsClick();
    void mnuGoToMovementsClick();
    void mnuGoToDocumentsClick();
    void mnuGoToPasswordsClick();
    void mnuGoToNotesClick();
    void lnkHomeNewContactClick();
    void lnkHomeNewEventClick();
    void lnkHomeNewProjectClick();

    // Links of the section pages.
    void lnkAgendaListClick();
    void lnkAgendaDayClick();
    void lnkAgendaWeekClick();
    void lnkAgendaMonthClick();
    void lnkAgendaYearClick();
    void lnkSummaryClick();
    void lnkWarningClick();
    void lnkCommonCashFlowsClick();
    void lnkMovementsClick();
    void lnkMovementsBClick();
    void lnkDocumentsClick();
    void lnkPasswordsClick();
    void lnkNotesClick();
    void lnkProjectsHighlightsClick();
    void lnkProjectsExpandClick();
    void lnkContactsMapClick();

    // The Add, Edit and Delete commands of the pages.
    void btnProjectAddClick();
    void btnProjectEditClick();
    void btnProjectDeleteClick();
    void btnContactAddClick();
    void btnContactEditClick();
    void btnContactDeleteClick();
    void btnAgendaAddClick();
    void btnAgendaEditClick();
    void btnAgendaDeleteClick();
    void btnCommonCashFlowAddClick();
    void btnCommonCashFlowEditClick();
    void btnCommonCashFlowDeleteClick();
    void btnMovementAddClick();
    void btnMovementEditClick();
    void btnMovementDeleteClick();
    void btnMovementBAddClick();
    void btnMovementBEditClick();
    void btnMovementBDeleteClick();
    void btnDocumentAddClick();
    void btnDocumentEditClick();
    void btnDocumentDeleteClick();
    void btnPasswordAddClick();
    void btnPasswordEditClick();
    void btnPasswordDeleteClick();
    void btnNoteAddClick();
    void btnNoteDeleteClick();

    // File.
    void mnuDatabaseNewClick();
    void mnuDatabaseOpenClick();
    void mnListaDatabase1Click();
    void mnListaDatabase2Click();
    void mnListaDatabase3Click();
    void mnListaDatabase4Click();
    void mnListaDatabase5Click();
    void mnuDatabaseConnectClick();
    void mnuDatabaseCloseClick();
    void mnuDatabaseSaveAsClick();
    void mnuDatabasePropertiesClick();
    void mnuEncryptClick();
    void sqlClick();
    void mnuCompactClick();
    void mnuRepairClick();
    void mnuImportClick();
    void mnuExportClick();
    void mnuPrintClick();
    // View.
    void mnuViewNavigationPanelClick();
    void mnuViewStatusBarClick();
    void mnuViewAllarmsClick();
    // Tools.
    void mnuAdvancedSearchClick();
    void mnuForceDataUpdateClick();
    void mnuResetLoginDataClick();
    void mnuFiscalCodeClick();
    void mnuLanViewClick();
    void mnuUsersManagerClick();
    void mnuReportEditorClick();
    void mnuURLAuthorizationClick();
    void mnuDatabaseUpdateClick();
    void mnuCopyToUsbClick();
    void mnuSettingsClick();
    void LanguageItemClick(QAction* item);
    // Info.
    void mnuHelpClick();
    void mnuWebsiteClick();
    void mnuCheckUpdateClick();
    void mnuShowLogClick();
    void mnuAboutClick();

    // The language manager's change event.
    void LanguageChanged();
    void cSchemeChange();

    // Timers.
    void TimerGUITimer();
    void UpdateTimerTimer();
    void TimerUltimoDBTimer();
    void TimerBackupTimer();
    void TimerAllarmeTimer();
    void TimerAggiornaBachecaTimer();
    void BClockTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormDestroy();
    void SetUpTray();
    void ConnectControls();
    void HideToTray();
    // Stops the refresh timer while the pages reload, and starts it again if it ran.
    void RefreshWithTimerPaused();
    void TellPeers();
    void OpenRecentDatabase(int entry);
    // BuildRecentMenu: the five items of "Open Recent" from the settings file.
    void FillRecentMenu();
    // One backup of the open local file with its rotation; warnings on failure.
    void BackupDatabase();
    void SizeNoteEditor();
    // Paints a link of the section pages active and the others of its group
    // inactive (the index of the link in the table of links).
    void PaintPageLinks(int link);
    // Asks the link's gate code, paints the links and shows the link's page.
    void ShowPageLink(int link);
    void PaintStatusPanel(int panel, QLabel* target);
    void RunPageHook(TWorkPage page, const std::function<void()> TPageHooks::*which);
    // The bridge to the modules of the program folder, for one call.
    TModuleBridge Modules();
    // Every page's Leave hook, in page order.
    void LeavePages();
    bool GoToSection(int code, int section);
    void SwitchHiddenModeOn();
    // Shows or hides the hidden columns of the projects summary.
    void ShowHiddenSummaryColumns(bool visible);

    Options options_;
    std::unique_ptr<Ui::TMainForm> ui_;
    std::unique_ptr<TSessionLog> sessionLog_;
    std::unique_ptr<orm::Model> databaseModel_;
    std::unique_ptr<orm::Model> archiveModel_;
    std::unique_ptr<orm::Database> archiveClient_;
    std::unique_ptr<TSessionMessageBus> ownMessageBus_;
    TSessionMessageBus* messageBus_ = nullptr;
    std::unique_ptr<TLoginPrompter> ownLoginPrompter_;
    TLoginPrompter* loginPrompter_ = nullptr;
    std::unique_ptr<TDatabaseSession> session_;
    std::unique_ptr<TSoundEffectPlayer> ownAlertSound_;
    std::array<TPageHooks, wpCount> pageHooks_;
    QList<QPointer<TAlertWindow>> alerts_;
    QPointer<QDialog> FSearchForm;
    QObject* FKeyboardHook = nullptr;
    QWidget* FNoteEditor = nullptr;

    QSystemTrayIcon* ctiTray = nullptr;
    QMenu* popTrayIcon = nullptr;
    QAction* mnuTrayShow = nullptr;
    QAction* mnuTrayChat = nullptr;
    QAction* mnuTrayClose = nullptr;
    QLabel* sbPanelDatabase = nullptr;
    QLabel* sbPanelStatus = nullptr;
    QLabel* sbPanelText = nullptr;

    QTimer* TimerGUI = nullptr;
    QTimer* UpdateTimer = nullptr;
    QTimer* TimerUltimoDB = nullptr;
    QTimer* TimerBackup = nullptr;
    // A backup that found a transaction open tries again this often until it gets the file.
    QTimer* TimerBackupRetry = nullptr;
    QTimer* TimerAllarme = nullptr;
    QTimer* TimerAggiornaBacheca = nullptr;
    QTimer* BClock = nullptr;

    bool trayAvailable_ = false;
    bool refreshing_ = false;
    bool destroying_ = false;
    int cScheme_ = 0;
};
