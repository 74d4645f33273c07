// The main window's reloading of the pages, its alerts, colours and status
// bar, what the database session asks of it, and the hidden mode.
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

namespace {

const QString kCaption = QStringLiteral("Quorvel");

// The colour of the work area in each scheme: 2 is the usual one, 3 the
// one of the hidden accounting.
QColor schemePanelColour(int scheme)
{
    // Only 3 picks the hidden accounting's grey; 2 and any other value, even an unknown one, fall
    // to the usual colour.
    switch (scheme) {
    case 3:
        return QColor(0xE4, 0xE4, 0xE6);
    case 2:
    default:
        return QColor(0xE9, 0xF0, 0xFA);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reloading

void TMainForm::SetPageHooks(TWorkPage page, TPageHooks hooks) { pageHooks_[std::size_t(page)] = std::move(hooks); }

// A page that never had a Load hook set is skipped without a word; `force` goes to the hook
// unchanged. With no hook, a reload of that page does nothing.
void TMainForm::ReloadPage(TWorkPage page, bool force)
{
    if (const auto& f = PageHooks(page).Load)
        f(force);
}
// Each of these forwards one fixed page to ReloadPage, so a page's loader lives only in the hook
// that its page set.
void TMainForm::LoadProjects(bool force) { ReloadPage(wpProjects, force); }
void TMainForm::LoadCommonCashFlows(bool force) { ReloadPage(wpCommonCashFlows, force); }
void TMainForm::LoadContacts(bool force) { ReloadPage(wpContacts, force); }
void TMainForm::LoadAgenda(bool force) { ReloadPage(wpAgenda, force); }
void TMainForm::LoadMovements(bool force) { ReloadPage(wpMovements, force); }
void TMainForm::LoadMovementsB(bool force) { ReloadPage(wpMovementsB, force); }
void TMainForm::LoadDocuments(bool force) { ReloadPage(wpDocuments, force); }
void TMainForm::LoadPasswords(bool force) { ReloadPage(wpPasswords, force); }
void TMainForm::LoadNotes(bool force) { ReloadPage(wpNotes, force); }
// Does nothing until SetReportsHooks has installed a callable; an empty std::function also turns
// it off.
void TMainForm::RefreshSummaries()
{
    if (RefreshSummariesHook)
        RefreshSummariesHook();
}

// Both hooks are replaced together, so passing an empty function for one clears it while the other
// is set.
void TMainForm::SetReportsHooks(std::function<void()> refreshSummaries,
                                std::function<void(const QStringList& names)> invoiceParameterNames)
{
    RefreshSummariesHook = std::move(refreshSummaries);
    InvoiceParameterNamesHook = std::move(invoiceParameterNames);
}

// Hands out the reference from qvi18n::prompter(), the same object that ToggleHiddenMode uses
// directly.
qvi18n::Prompter& TMainForm::Prompter() { return qvi18n::prompter(); }

// Pages load only with a database open: local or served locally always, a client only once its
// user has logged in. A client that is not logged in returns here, and no page is touched.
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
    // Clears refreshing_ on every way out, a loader's exception included; otherwise a single
    // failure would block every later refresh.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{refreshing_};
    RepaintStatusBar();
    // Stopped before the loaders run and not started again by this method.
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
    // The user filters are refilled after the pages, and the summaries are computed last, once the
    // filters are rebuilt.
    LoadUserList();
    RefreshSummaries();
}

// Both filter combos are emptied, so any selection in them is lost. Each starts again with the
// "all" entry holding ID 0, and it stays even when there is no client or the query fails.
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
    // Column 0 is read as the ID and column 1 as the name; the ORDER BY gives the combos and
    // FUserList the same alphabetical order.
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

// The menu item forces every loader, while the GUI timer at 175 asks for an unforced reload.
void TMainForm::mnuForceDataUpdateClick() { RefreshAllData(true); }

void TMainForm::TimerGUITimer() { RefreshAllData(false); }

// ---------------------------------------------------------------------------
// Alerts, colours, status bar

void TMainForm::PlayAlarmSound()
{
    // The file name is appended with no separator, so ProgramFolder must already end with one. A
    // missing file gives a silent return.
    const QString wav = ProgramFolder + QStringLiteral("alarm.wav");
    if (!QFileInfo(wav).isFile())
        return;
    // A player set in options_ takes precedence; the window's own one is only created, lazily,
    // when none is set.
    if (TAlertSound* player = options_.alertSound) {
        player->Play(wav);
        return;
    }
    const bool first = !ownAlertSound_;
    if (first)
        ownAlertSound_ = std::make_unique<TSoundEffectPlayer>(ProgramFolder);
    ownAlertSound_->Play(wav);
    // The load error is checked only when the player was just created, so a broken sound is logged
    // once per window and not at every alarm.
    if (first && !ownAlertSound_->LoadError().isEmpty())
        AddLogLine(QStringLiteral("Cannot play the alarm sound: ") + ownAlertSound_->LoadError());
}

void TMainForm::ShowAlert(const QString& title, const QString& htmlText, int kind, bool sound)
{
    if (sound)
        PlayAlarmSound();
    // The alert is parented to the window and tracked through a QPointer, so one that has been
    // destroyed turns null and is pruned at 203 and 209.
    auto* alert = new TAlertWindow(title, htmlText, kind, this);
    alerts_.append(alert);
    alerts_.removeAll(nullptr);
    alert->Popup();
}

// Alerts are deduplicated by failure key: while a visible alert holds the same key, it repeats the
// new text with the current time. A hidden one with the same key gets a fresh window.
void TMainForm::ShowFailureAlert(const QString& failure, const QString& title, const QString& htmlText)
{
    alerts_.removeAll(nullptr);
    for (const QPointer<TAlertWindow>& a : alerts_)
        if (a->Failure() == failure && a->isVisible()) {
            a->Repeat(htmlText, QDateTime::currentDateTime());
            return;
        }
    ShowAlert(title, htmlText, 0, false);
    // last() is the alert ShowAlert just appended, since removeAll there drops only nulls and
    // keeps the new one at the end.
    alerts_.last()->SetFailure(failure);
}

// Hidden alerts that still exist are included; only the destroyed ones are left out.
QList<TAlertWindow*> TMainForm::OpenAlerts() const
{
    QList<TAlertWindow*> open;
    for (const auto& a : alerts_)
        if (a)
            open.append(a.data());
    return open;
}

// A change calls cSchemeChange, which applies the scheme that HiddenMode dictates. Example:
// HiddenMode off and scheme 3 asked for; cScheme_ becomes 3, then 2 is applied, and that second
// change ends with an unchanged 2.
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
    // The panel is at least 20 px tall even when the label is smaller.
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
        // Connection modes 0 to 3 map to their images; no session or a mode outside that range
        // shows image 0.
        static constexpr int kModeImage[4] = {0, 3, 1, 2};
        const qint32 mode = session_ ? session_->ConnectionMode() : cmNone;
        image = (mode >= 0 && mode <= 3) ? kModeImage[mode] : 0;
    } else {
        text = MSG_STATUSBARWORK;
        // Image 5 is shown while the session reports busy, 4 otherwise.
        image = session_ && session_->Busy() ? 5 : 4;
    }
    const QRect textRect(2, 0, size.width() - 2, size.height());
    QRect used;
    // `used` receives the text's bounding box, so the picture goes 4 px past the text's end and is
    // centred vertically.
    g.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text, &used);
    const QPixmap picture = qvicons::statusBarImage(image);
    g.drawPixmap(used.right() + 4, (size.height() - picture.height()) / 2, picture);
    g.end();
    target->setPixmap(canvas);
    // The chosen image index is also stored as a dynamic property on the label.
    target->setProperty("qvImage", image);
}

void TMainForm::RepaintStatusBar()
{
    // Only the database panel is tested; the status panel is assumed to exist whenever it does.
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

// The logo and the no-database label show exactly when the main panel is hidden.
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
    // A backup at the start is deferred until the window is usable, and the timer is configured
    // whatever the enabled flag says.
    const qvbackup::TBackupSettings backup = qvbackup::ReadBackupSettings(Settings());
    // At the start the copy waits until the window is on the screen and its
    // pages have filled: a large file takes a while to copy.
    if (backup.start)
        RunWhenUsable(*this, [this] { BackupDatabase(); }, TStartWork::Later);
    // The interval is in minutes: 30 gives 30 × 60 × 1000 = 1,800,000 ms.
    TimerBackup->setInterval(backup.interval * 60 * 1000);
    if (backup.enabled)
        TimerBackup->start();
    else
        TimerBackup->stop();
}
// The retry timer is stopped as well, so a pending retry does not run a backup after this.
void TMainForm::StopBackupTimer()
{
    TimerBackup->stop();
    TimerBackupRetry->stop();
}
// `data` is captured by value, so the deferred write does not depend on the caller's object. The
// menu is refilled even when the write failed.
void TMainForm::PushRecentDatabase(const TDatabaseData& data)
{
    // The program's start writes the list once the window is on the screen:
    // the settings file is replaced whole and waits for the disk.
    RunWhenUsable(*this, [this, data] {
        TSettingsFile settings = Settings();
        QString error;
        if (!::PushRecentDatabase(settings, data, &error))
            AddLogLine(QStringLiteral("Cannot write the recent databases: ") + error);
        FillRecentMenu();
    }, TStartWork::Build);
}
void TMainForm::ShowDueAlarms()
{
    if (AgendaHooks.ShowDueAlarms)
        AgendaHooks.ShowDueAlarms();
}
// Every page that set a Leave hook gets it, in the order of pageHooks_.
void TMainForm::LeavePages()
{
    for (const TPageHooks& hooks : pageHooks_)
        if (hooks.Leave)
            hooks.Leave();
}

// The pages leave before their queries are freed, so their saving can still use them.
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

// With no database nothing happens. Switching on needs the code from AskHiddenModeCode, switching
// off does not, and the beep comes only once the switch is accepted.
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

// The guard makes a repeated call harmless; the hidden movements are loaded before their link and
// columns appear.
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
    // The hidden grid is emptied before its link goes away. If its page is the one on screen, the
    // movements page is shown instead.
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
        // The grid is found by object name; without it, nothing changes.
        grid->setColumnHidden(6, !visible);
        grid->setColumnHidden(9, !visible);
    }
}

void TMainForm::ShowHomePage() { ShowSection(0); }

// Read from the Advanced section; kDefaultMessagePort is used when the key is absent.
int TMainForm::MessagePort()
{
    return Settings().ReadInteger(QStringLiteral("Advanced"), QStringLiteral("MessagePort"), kDefaultMessagePort);
}
