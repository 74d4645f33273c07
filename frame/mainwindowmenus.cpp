// The main window's menus: File, View, Tools and Info, and the timers that
// run their work (the recent database, the backups, the update check).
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

namespace {

// Menu and timer handlers of the main window, each turning a click or a tick into a call on the
// session object, a modal form or the module bridge. Every handler here that opens or closes a
// database stops TimerUltimoDB first, so the recent-database retry timer cannot start an open of
// its own meanwhile. OpenRecentDatabase restarts that timer only when the recent entry asks for a
// retry. Forms are shown through ExecModal, which hands them to options_.runModal when that is
// set. Modules() builds a fresh bridge on each call from the program folder, the current language
// and the served database. The language menu is rebuilt from the language manager, and its ticks
// are reset from the language in use after every change request.
const QString kCaption = QStringLiteral("Quorvel");

}  // namespace

// ---------------------------------------------------------------------------
// Menus whose windows arrive with their own work

void TMainForm::mnuDatabaseNewClick()
{
    // An empty name from the save dialog means the user cancelled, and the method returns with
    // nothing changed.
    qvi18n::FileRequest request;
    request.caption = QStringLiteral("Nuovo Quorvel Database");
    request.filter = QStringLiteral("Quorvel database (*.qdb)");
    request.parent = this;
    QString name = qvi18n::prompter().saveFileName(request);
    if (name.isEmpty())
        return;
    // The dialog asked about the name as typed; the completed one may be another file.
    const QString completed = CompletedDatabaseName(name);
    // Declining the overwrite returns before anything is reserved or closed, so the open database
    // stays as it was.
    if (completed != name && QFileInfo::exists(completed)
        && qvi18n::prompter().message(kCaption, MSG_DATABASEOVERWRITE.arg(QFileInfo(completed).fileName()),
                                      MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    // The folder must take the file before the open database is given up.
    QString why;
    // On failure the reason in why goes both to the session log and to the error box, and the open
    // database is not touched.
    if (!qvdbcommands::ReserveNewDatabaseFile(completed, &why)) {
        sessionLog_->AddLogLine(QStringLiteral("New database not created: ") + why);
        qvi18n::prompter().message(kCaption, MSG_NEWDATABASEERR + QLatin1Char('\n') + why, MessageKind::Error);
        return;
    }
    // The lock flag is cleared and the retry timer stopped before the open.
    session_->SessionLocked = false;
    TimerUltimoDB->stop();
    // The port comes from the Advanced section of the settings, falling back to
    // kDefaultDatabasePort; the other open paths read it the same way.
    const int port = Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    WaitCursor wait;
    // If the open fails, the session is closed and the reserved file removed, so a failed create
    // leaves no file behind.
    if (!session_->OpenLocalDatabase(false, port, completed, true, true, QString(), QString(), false)) {
        session_->CloseDatabase();
        QFile::remove(completed);
    }
}

// A cancelled dialog or a path that is not a regular file returns before the retry timer is
// stopped or anything is opened.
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
// Each of the five recent-list items opens its own entry, numbered from 1.
void TMainForm::mnListaDatabase1Click() { OpenRecentDatabase(1); }
void TMainForm::mnListaDatabase2Click() { OpenRecentDatabase(2); }
void TMainForm::mnListaDatabase3Click() { OpenRecentDatabase(3); }
void TMainForm::mnListaDatabase4Click() { OpenRecentDatabase(4); }
void TMainForm::mnListaDatabase5Click() { OpenRecentDatabase(5); }
void TMainForm::mnuDatabaseConnectClick()
{
    TServerFormContext context;
    context.settingsPath = Settings().FileName();
    // Both callbacks stop the retry timer and return the session's success flag to the form:
    // connect opens a remote database, serve opens a local file as served with the given user and
    // password.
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
    // ServerForm points at the stack form only while it runs, and is reset to null before the form
    // is destroyed.
    ServerForm = &form;
    ExecModal(form);
    ServerForm = nullptr;
}
void TMainForm::mnuDatabaseCloseClick()
{
    // Any answer other than Yes leaves the database open.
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
    // Only a local, unserved connection can be saved under another name; served and remote ones
    // get a warning.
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
    // Same overwrite rule as for a new database: only a completed name that differs from the typed
    // one is asked about here.
    const QString target = CompletedDatabaseName(name);
    if (target != name && QFileInfo::exists(target)
        && qvi18n::prompter().message(kCaption, MSG_DATABASEOVERWRITE.arg(QFileInfo(target).fileName()),
                                      MessageKind::Confirmation, MessageButton::Yes | MessageButton::No)
               != MessageButton::Yes)
        return;
    // The source path is read before CloseDatabase, and the copy is then made from the closed
    // file.
    const QString current = session_->DatabaseData.FileName;
    const int port = Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("DatabasePort"),
                                            kDefaultDatabasePort);
    TimerUltimoDB->stop();
    WaitCursor wait;
    session_->CloseDatabase();
    // Onto the open file itself a copy would destroy it: the file is opened again as it is.
    QString error;
    // When target and current are the same file, nothing is copied and that file is reopened. A
    // failed copy is logged and reported, and the method returns with no database open.
    if (!qvdbcommands::SameFile(current, target) && !qvdbcommands::CopyDatabaseFile(current, target, &error)) {
        AddLogLine(QStringLiteral("Save As: ") + error);
        qvi18n::prompter().message(kCaption, MSG_SAVENOT, MessageKind::Error);
        return;
    }
    // From here the session continues on the target file, not on the original.
    session_->OpenLocalDatabase(false, port, target, false, false, QString(), QString(), false);
}
void TMainForm::mnuDatabasePropertiesClick()
{
    // Properties need a REST client; without one nothing is shown.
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
    // The encrypt form gets the file name, a callback that closes the database when it needs the
    // file, and a log sink.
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
    // Only a file that is enciphered can be decrypted; a plain one gets a warning and stays open.
    if (!IsDatabaseFileEnciphered(fileName)) {
        qvi18n::prompter().message(kCaption, MSG_NOENCRYPTED, MessageKind::Warning);
        return;
    }
    QString password;
    // A cancelled prompt or an empty password returns before the database is closed.
    if (!loginPrompter_->AskPassword(password, this) || password.isEmpty())
        return;
    TimerUltimoDB->stop();
    session_->CloseDatabase();
    QString error;
    qvdbcommands::TPasswordChange result;
    {
        WaitCursor wait;
        // ChangeFilePassword runs on the closed file with an empty new password; the database is
        // not reopened afterwards.
        result = qvdbcommands::ChangeFilePassword(fileName, password, QString(), &error);
    }
    // The file stays as it was unless it reads plain afterwards.
    if (result == qvdbcommands::TPasswordChange::NotChanged) {
        AddLogLine(QStringLiteral("Decrypt: ") + error);
        qvi18n::prompter().message(kCaption, MSG_DECRYPTFALIED, MessageKind::Error);
        return;
    }
    // NoVersionRow still counts as decrypted: the error is only logged and the success message
    // shown.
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
        // Only a failed compaction is reported, with the error text on the line below the message.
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
        // An empty list of problems gets the sound message; otherwise the problems are shown one
        // per line under the heading.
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
    // Built anew on every call, so the bridge sees the language and the database server in use at
    // that moment.
    TModuleBridge::Context context;
    context.programFolder = ProgramFolder;
    context.languageFolder = qvi18n::languageManager().folder();
    context.languageCode = qvi18n::languageManager().LanguageCode();
    // With no database server in the session this does nothing; with one, the in-process target is
    // pointed at it.
    context.registerServer = [this] {
        if (TSQLRestServerDBWithService* server = session_->DatabaseServer())
            orm::setInProcessTarget(server);
    };
    context.log = [this](const QString& line) { sessionLog_->AddLogLine(line); };
    return TModuleBridge(std::move(context));
}

void TMainForm::mnuImportClick()
{
    // Import returns the kind of data it brought in, and only that page is reloaded: 0 projects, 1
    // contacts, 2 agenda, 3 passwords, 4 notes; any other value reloads nothing.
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
    // Joins the ids ticked on a page with a comma and a space, for example ids 4 and 17 give "4,
    // 17"; a page with no CheckedIds hook gives an empty string.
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
    // Any other result, including a failure from the non-silent menu check, returns false and
    // leaves the timer running.
    if (found != TModuleBridge::UpdateCheck::UpdateAvailable)
        return false;
    // Once an update is found the timer stops, so later ticks do not check again; the method
    // returns true whether or not the alert is shown.
    UpdateTimer->stop();
    if (ShowAlert)
        this->ShowAlert(MSG_UPDATECAPTION, MSG_UPDATEMESSAGE, 1, true);
    return true;
}

void TMainForm::mnuCheckUpdateClick()
{
    // The menu check is not silent, so a failure does not stop the timer.
    CheckForUpdate(false, true);
}

void TMainForm::UpdateTimerTimer()
{
    CheckForUpdate(true, true);
}

void TMainForm::mnuReportEditorClick()
{
    // The Tools items start helper programs by name through the bridge.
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
    // Without the agenda hook the menu does nothing.
    if (AgendaHooks.ShowAlarmsMenu)
        AgendaHooks.ShowAlarmsMenu();
}
QDialog* TMainForm::SearchForm() const { return FSearchForm; }

void TMainForm::mnuAdvancedSearchClick()
{
    // The window lives from its first use to the end of the run.
    if (!FSearchForm && SearchHooks.Create)
        FSearchForm = SearchHooks.Create(this);
    // Without a Create hook no window exists and the menu does nothing.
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
    // Each opening gets a fresh network browser of its own.
    TLANViewForm form(CreateProgramNetworkBrowser(), {}, this);
    ExecModal(form);
}
void TMainForm::mnuUsersManagerClick()
{
    TUsersFormContext context;
    // The client is null when the session has none; the form receives it as it is.
    context.client = session_->DatabaseClient();
    context.programFolder = ProgramFolder;
    context.readVariable = [this](const QString& key, const QString& fallback) {
        return Settings().ReadString(QStringLiteral("Variables"), key, fallback);
    };
    context.fiscalCode = ToolHooks.FiscalCode;
    // TagString is bound with a fixed first argument of 1; without the hook tagString stays unset.
    if (ToolHooks.TagString)
        context.tagString = [tags = ToolHooks.TagString](const QString& text) { return tags(1, text); };
    {
        // The form is scoped so it is destroyed before LoadUserList runs.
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
        // Whoever keeps the returned pointer keeps the hold; on the last release the destructor
        // restarts the backup timer if it was running, and then the lock member is destroyed and
        // the lock released.
        struct Still {
            std::unique_lock<std::recursive_mutex> lock;
            // A QPointer, so a timer deleted during the copy is not restarted.
            QPointer<QTimer> backup;
            bool restart = false;
            ~Still()
            {
                if (restart && backup)
                    backup->start();
            }
        };
        auto still = std::make_shared<Still>();
        // With no database object there is nothing to lock and the lock stays empty.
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
    // The form receives the timers themselves, plus a callback that reads the connection mode at
    // the moment it is asked.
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
    // When options_ supplies openRecentDatabase, the call goes there and nothing else in this
    // method runs.
    if (options_.openRecentDatabase) {
        options_.openRecentDatabase(entry);
        return;
    }
    // Any open database is closed before the recent entry is read.
    if (session_->IsOpen())
        session_->CloseDatabase();
    const TSettingsFile settings = Settings();
    // RecentOpenFor decides from the stored entry, the LastDBRetry setting (default true), the
    // saved login and two probes of the path: whether its drive exists and whether it is a file.
    const TRecentOpen open = RecentOpenFor(
        ReadRecentEntry(settings, entry), settings.ReadBool(QStringLiteral("Start"), QStringLiteral("LastDBRetry"), true),
        ReadSavedUsername(), ReadSavedPassword(), [](const QString& path) { return DriveOfPathExists(path); },
        [](const QString& path) { return QFileInfo(path).isFile(); });
    bool opened = false;
    {
        WaitCursor wait;
        switch (open.kind) {
        case TRecentOpen::None:
            // None returns before the timer line, so the retry timer keeps its state.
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
    // The entry says whether to retry after success or after failure; TimerUltimoDBTimer stops the
    // timer once a database is open.
    if (opened ? open.retryAfterSuccess : open.retryAfterFailure)
        TimerUltimoDB->start();
}

void TMainForm::FillRecentMenu()
{
    const QStringList captions = RecentMenuCaptions(Settings());
    // An item whose caption is empty, including one past the end of the list, where value()
    // returns an empty string, is hidden.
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
    // An open database ends the retries; otherwise entry 1 is tried again on this tick.
    if (session_->IsOpen()) {
        TimerUltimoDB->stop();
        return;
    }
    OpenRecentDatabase(1);
}

void TMainForm::TimerBackupTimer()
{
    // A busy session skips this tick; the timer fires again on the next.
    if (!session_->Busy())
        BackupDatabase();
}

void TMainForm::BackupDatabase()
{
    const qint32 mode = session_->ConnectionMode();
    orm::Database* db = session_->Database();
    // Only local and served-local connections with a database object are backed up.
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
        // The interval is in milliseconds, so for example 30000 shows as 30 s.
        AddLogLine(QStringLiteral("Backup postponed: a transaction is open; trying again in %1 s.")
                       .arg(TimerBackupRetry->interval() / 1000));
        TimerBackupRetry->start();
        return;
    }
    // Any result other than Postponed ends the retry cycle.
    TimerBackupRetry->stop();
    if (result == qvbackup::TBackupResult::NotCopied) {
        AddLogLine(QStringLiteral("Backup not made: ") + error);
        // The message and the error are HTML-escaped and joined by a line-break tag, as the alert
        // shows markup.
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
    // The clock stops itself before toggling, so each start gives a single toggle.
    BClock->stop();
    ToggleHiddenMode();
}

// ---------------------------------------------------------------------------
// View and Info

void TMainForm::mnuViewNavigationPanelClick()
{
    // Visibility is read from the panel, not from the menu tick, and the tick is set to match.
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
    // The help file for the current language, for example code de gives quorvel_de.chm in the
    // program folder, is tried first, then the English one; with neither nothing opens.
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
    // Every form in this file is shown through here, so options_.runModal can replace exec; the
    // dialog result is returned either way.
    if (options_.runModal)
        return options_.runModal(dialog);
    return dialog.exec();
}

// ---------------------------------------------------------------------------
// Languages

void TMainForm::BuildLanguageMenu()
{
    QMenu* menu = ui_->mnuLanguages;
    // Rebuilt from scratch: each new item carries its language code in data, which
    // LanguageItemClick reads.
    menu->clear();
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    for (const auto& language : languages.availableLanguages()) {
        QAction* item = menu->addAction(language.name);
        item->setData(language.code);
        // The code rides as the item's hint; a status tip would push the status bar's panels aside.
        item->setToolTip(language.code);
        item->setCheckable(true);
        item->setChecked(language.code == languages.LanguageCode());
        // The lambda captures the item itself, so the click knows which language was chosen.
        connect(item, &QAction::triggered, this, [this, item] { LanguageItemClick(item); });
    }
}

void TMainForm::LanguageItemClick(QAction* item)
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // The ticks are reset from the language actually in use whether setLanguage succeeded or
    // failed.
    const bool ok = languages.setLanguage(item->data().toString());
    // A language that could not be read leaves the one in use ticked.
    for (QAction* a : ui_->mnuLanguages->actions())
        a->setChecked(a->data().toString() == languages.LanguageCode());
    if (!ok)
        qvi18n::prompter().message(windowTitle(), languages.LastError(), MessageKind::Warning);
    // Layout and status bar are redone for the new texts.
    FormResize();
    RepaintStatusBar();
}

void TMainForm::LanguageChanged()
{
    qvi18n::LanguageManager& languages = qvi18n::languageManager();
    // The message boxes take their captions and buttons from the manager as they open.
    UpdateLanguageConstants(languages);
    // The constants are released only after UpdateLanguageConstants has read them.
    languages.releaseConstants();
    // A failed translation of the window is reported, but the rest still runs, so other windows
    // are notified.
    if (!languages.translateWindow(this))
        qvi18n::prompter().message(windowTitle(), languages.LastError(), MessageKind::Warning);
    qvi18n::notifyLanguageChanged();
    RepaintStatusBar();
}

