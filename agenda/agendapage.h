#pragma once

// The agenda's list view: every shown event in one grid, with Add, Edit and
// Delete, the search, the two filters of the side panel, and the home
// page's overview of the next events.
//
// The page holds the agenda store, the one set of shown events that the
// overview and the alarms read too. It takes what it needs of the frame as
// callables (TAgendaPageContext), so it runs the same in tests and in the
// main window; InstallAgendaPage puts it in the main window's list view.

#include "agenda/agendapagelogic.h"
#include "agenda/agendastore.h"
#include "frame/pagequerycache.h"
#include "platform/i18n/translatedwindow.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QLabel;
class QTableWidget;
class TListGridModel;
class TListPage;
class TPageContext;

namespace Ui {
class TAgendaPage;
}

struct TAgendaPageContext {
    // The database client; null while no database is open.
    std::function<orm::RestClient*()> client;
    // The permission gate; every code is granted when it is not set.
    std::function<bool(int code)> checkAccess;
    // The page query cache whose slot 5 watches the agenda (not owned).
    TPageQueryCache* cache = nullptr;
    // Whether the database is a network server's (private events are then
    // shown to their participants only), and the logged-in user's Users ID.
    std::function<bool()> clientMode;
    std::function<qint64()> userId;
    // The settings value AgendaItems of the section Overview, read at each fill.
    std::function<QString()> overviewItems;
    // The wall clock, naive local; the system's when not set.
    std::function<QDateTime()> now;
    // Opens the event editor for an event (-1: a new one) whose list row is
    // gridRow (-1: none); answers the stored event's ID, 0 when nothing was stored.
    std::function<qint64(qint64 eventId, int gridRow)> editEvent;
    // Opens the event editor for a new event that starts and ends as given;
    // editEvent(-1, -1) when not set.
    std::function<qint64(const QDateTime& start, const QDateTime& end)> addEventAt;
    // The frame's reload of this page; the page's own LoadAgenda when not set.
    std::function<void(bool force)> reloadAgenda;
    // Called before a load changes the store and after it (the alarms hold
    // still meanwhile).
    std::function<void()> loadStarting;
    std::function<void()> loadFinished;
    // Shows the list view of the agenda in the window (the overview's double click).
    std::function<void()> showList;
};

class TAgendaPage : public qvi18n::TranslatedWindow<QWidget> {
    Q_OBJECT
public:
    explicit TAgendaPage(TAgendaPageContext context, QWidget* parent = nullptr);
    ~TAgendaPage() override;

    // The filters of the side panel (not owned): "Old events" and "Task events".
    void AttachSidePanel(QCheckBox* showAll, QCheckBox* showTask);
    // The home page's overview grid and its label (not owned).
    void AttachOverview(QTableWidget* overview, QLabel* label);

    // Rebuilds the store, the grid and the overview when the events changed
    // or when forced. The selected event stays selected.
    void LoadAgenda(bool force);
    // Empties the store, the grid and the overview (the database closed).
    void Clear();

    void btnAgendaAddClick();
    void btnAgendaEditClick();
    void btnAgendaDeleteClick();
    void btnAgendaCercaClick();
    void btnAgendaPulisciClick();
    void cbAgendaShowAllChange();
    void cbAgendaShowTaskChange();
    // Rebuilds the home overview from the store.
    void TimerAggiornaBachecaTimer();
    void grdAgendaOverviewDblClick();

    // Puts an event in as a reload would show it after the editor stored it:
    // re-read by ID; removed when the filters no longer show it.
    void RefreshEvent(qint64 id);

    // What the planners ask of the page. The gate of a code (every code is
    // granted when the context has none).
    bool CheckAccess(int code) const { return Granted(code); }
    // The editor for a new event over a chosen range (none when a date is
    // invalid: then it starts and ends now), and for a shown event by ID
    // (nothing when the store does not show it). Both ask the write gate.
    void AddEventAt(const QDateTime& start, const QDateTime& end);
    void EditEventById(qint64 id);
    // Deletes the events with their participants and confirmations in one
    // transaction; on success takes them out of the store, the grid and the
    // overview, else reports the failure and keeps everything.
    bool DeleteEvents(const QList<qint64>& ids);
    // An event stored with a new title, start and end (a planner's drag):
    // its row follows, From, To and Duration included, as a reload would show it.
    void EventMoved(qint64 id, const QString& title, const QDateTime& from, const QDateTime& to);

    const TAgendaStore& Store() const { return store_; }
    TListGridModel& Grid() const;
    TListPage& List() const;
    bool ShowOld() const;
    bool ShowTasks() const;
    QDateTime Now() const;

    void ApplyTranslation() override;

Q_SIGNALS:
    // The store was rebuilt or changed.
    void storeChanged();
    // A load begins to change the store, and has rebuilt it (or the store was
    // emptied); the alarms hold still in between and rebuild after.
    void loadStarted();
    void loaded();
    // The editor stored an event (isNew: it was added).
    void eventStored(qint64 id, bool isNew);
    // An event moved (EventMoved), and events deleted (DeleteEvents).
    void eventMoved(qint64 id);
    void eventsRemoved(const QList<qint64>& ids);

private:
    void OpenEditor(qint64 eventId, int gridRow);
    void ShowStore(qint64 selectId);
    orm::RestClient* Client() const;
    bool Granted(int code) const;
    qvagenda::TAgendaFilter Filter() const;

    TAgendaPageContext context_;
    std::unique_ptr<Ui::TAgendaPage> ui;
    TListGridModel* model_ = nullptr;
    TListPage* list_ = nullptr;
    TAgendaStore store_;
    QPointer<QCheckBox> showAll_;
    QPointer<QCheckBox> showTask_;
    QPointer<QTableWidget> overview_;
    QPointer<QLabel> overviewLabel_;
};

class TEventForm;

// Runs the event editor over the window's database as the agenda's commands
// do: eventId -1 for a new event, which starts and ends now unless preset
// says otherwise. Answers the stored event's ID, 0 when nothing was stored.
qint64 EditAgendaEvent(TPageContext& window, qint64 eventId, int gridRow,
                       const std::function<void(TEventForm& form)>& preset);

// Puts the agenda page in the main window: in the agenda's list view in
// place of the designed placeholder, with the side panel's filters and the
// home overview, and as the window's agenda loader and commands.
TAgendaPage* InstallAgendaPage(TPageContext& window);
