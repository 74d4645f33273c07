#pragma once

// What a page of the work area is given by the window that holds it: the
// window's designed placeholders, the session (its client, its user and the
// permission gate), the prompter, the runner of modal windows, the alarm
// sound and timer, the requests to reload a page or to show a section, and
// the registration of the page's hooks.
//
// The main window implements it. Pages, their editors and their installers
// include this header and never frame/mainwindow.h, so a change to the main
// window rebuilds no page, and a page can be installed into anything that
// implements it.

#include "data/fiscalcoderequest.h"
#include "frame/databasesession.h"
#include "frame/pagequerycache.h"
#include "users/settingsfile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QTimer;
class QWidget;
class TSessionLog;

namespace orm {
class Database;
}
namespace qvi18n {
class Prompter;
}

// The pages of the work area that load from the database, in no particular
// order (the reload order is RefreshAllData's).
enum TWorkPage : int {
    wpProjects,
    wpCommonCashFlows,
    wpContacts,
    wpAgenda,
    wpMovements,
    wpMovementsB,
    wpDocuments,
    wpPasswords,
    wpNotes,
    wpCount
};

// What a page of the work area plugs into the main window: its loader
// (called with the reload's force flag) and its Add, Edit and Delete
// commands. A page that is not there yet leaves them empty.
struct TPageHooks {
    std::function<void(bool force)> Load;
    std::function<void()> Add;
    std::function<void()> Edit;
    std::function<void()> Delete;
    // Empties the page's grid (the hidden movements when the hidden mode goes off).
    std::function<void()> Clear;
    // The IDs of the ticked rows, in grid order (File > Export reads them).
    std::function<QList<qint64>()> CheckedIds;
    // Selects the grid row of a record by its ID, as the page last loaded
    // it; answers whether the page holds that record (the advanced search
    // opens what it found so).
    std::function<bool(qint64 id)> Select;
    // The database is about to close or the program to end: a page holding
    // unsaved work asks to save it now (the client is still there), then
    // lets it go.
    std::function<void()> Leave;
};

// What the agenda plugs in besides its page hooks: the home overview's
// rebuild, the alarm timer's test, View > Alarms, the alarms shown after a
// database opens, and the close of the database.
struct TAgendaHooks {
    std::function<void()> OverviewTick;
    std::function<void()> AlarmTick;
    std::function<void()> ShowAlarmsMenu;
    std::function<void()> ShowDueAlarms;
    std::function<void()> DatabaseClosed;
};

// What the projects module lends the frame's own windows (the users manager
// and the settings window): the fiscal-code calculator and the tag string
// generator (mode 1 users, 0 contacts), each answering the text when its
// window closed with OK. Empty until the program's entry sets them; their
// buttons do nothing meanwhile.
struct TToolHooks {
    std::function<std::optional<QString>(const TFiscalCodeRequest& request)> FiscalCode;
    std::function<std::optional<QString>(int mode, const QString& text)> TagString;
};

// The advanced search window: made by Create at its first use (the main
// window owns it from then on and shows it modally), and told when the
// database closes.
struct TSearchHooks {
    std::function<QDialog*(QWidget* owner)> Create;
    std::function<void(QDialog& form)> DatabaseClosed;
};

// The places of the Go To menu: a section, and for most of them a page of
// that section, as its link on the section's slider page shows it.
enum class TSectionLink : int {
    Overview,
    Projects,
    Contacts,
    AgendaList,
    AgendaDay,
    AgendaWeek,
    AgendaMonth,
    AgendaYear,
    Summary,
    Statistics,
    CommonCashFlows,
    Movements,
    Documents,
    Passwords,
    Notes,
    Count
};

class TPageContext {
public:
    // ---- the window ---------------------------------------------------------------
    // The window whose designed placeholders and side-panel controls the
    // pages take (found by object name), and the owner of their dialogs.
    virtual QWidget& PageWindow() = 0;

    // ---- the session -----------------------------------------------------------
    // The database session: its client (null while no database is open),
    // its user and connection mode, and the permission gate.
    virtual TDatabaseSession& Session() = 0;
    virtual TSessionLog& SessionLog() = 0;
    virtual TPageQueryCache& QueryCache() = 0;
    // The settings file as it is on disk now.
    virtual TSettingsFile Settings() const = 0;
    // The reference database "archive.db"; null when the file is missing.
    virtual orm::Database* ArchiveClient() const = 0;
    // The folder of the program's files, with a trailing separator.
    virtual QString ProgramDirectory() const = 0;
    // Whether the hidden mode is on.
    virtual bool HiddenModeOn() const = 0;
    // The projects page's highlight and expand switches, kept for the run.
    virtual bool& ProjectsHighlightFlag() = 0;
    virtual bool& ProjectsExpandFlag() = 0;

    // ---- dialogs and sound -------------------------------------------------
    virtual qvi18n::Prompter& Prompter() = 0;
    // Runs a modal window and answers its result.
    virtual int ExecModal(QDialog& dialog) = 0;
    // Plays "alarm.wav" of the program folder when it is there.
    virtual void PlayAlarmSound() = 0;
    // The alarm timer (1 s), off until the agenda's first load.
    virtual QTimer* AlarmTimer() const = 0;

    // ---- refresh and navigation --------------------------------------------
    // Reloads a page through its Load hook (nothing when it has none).
    virtual void ReloadPage(TWorkPage page, bool force) = 0;
    // Recomputes the summaries of the reports page.
    virtual void RefreshSummaries() = 0;
    // Shows a section without asking the gate.
    virtual void ShowSection(int section) = 0;
    // The Go To menu's command: asks the section's code, shows the section
    // and the page of its link.
    virtual void GoTo(TSectionLink link) = 0;
    // The link alone, as a click on it (a tools page asks its own code).
    virtual void ShowLink(TSectionLink link) = 0;

    // ---- hooks ---------------------------------------------------------------------
    virtual void SetPageHooks(TWorkPage page, TPageHooks hooks) = 0;
    virtual const TPageHooks& PageHooks(TWorkPage page) const = 0;
    virtual void SetAgendaHooks(TAgendaHooks hooks) = 0;
    virtual void SetSearchHooks(TSearchHooks hooks) = 0;
    // The reports page: the summaries' refresh and the invoice parameter
    // names of a database just opened.
    virtual void SetReportsHooks(std::function<void()> refreshSummaries,
                                 std::function<void(const QStringList& names)> invoiceParameterNames) = 0;
    // Tools > Fiscal Code.
    virtual void SetFiscalCodeHook(std::function<void()> hook) = 0;

protected:
    ~TPageContext() = default;
};
