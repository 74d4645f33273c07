#pragma once

// The agenda page without its window: the queries that read the shown
// events, the grid rows they give, the home overview's pick and the delete.

#include "agenda/agendastore.h"
#include "data/dates.h"
#include "frame/listpage.h"

#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace orm {
class RestClient;
}

namespace qvagenda {

// The columns of grdAgenda; other pages read 0 (the ID) and 2 (the tick) by position.
enum AgendaColumn : int {
    clmAgendaID = 0,
    clmAgendaNumber,
    clmAgendaCheck,
    clmAgendaImage1,  // priority
    clmAgendaImage2,  // alarm
    clmAgendaImage3,  // kind
    clmAgendaTitle,
    clmAgendaUsers,
    clmAgendaPlace,
    clmAgendaFrom,
    clmAgendaTo,
    clmAgendaDuration,
    kAgendaColumnCount
};

QList<TListColumn> AgendaColumns();
// The widest text of a From or To cell, that the columns showing them fit.
inline QString AgendaWidestDateText() { return QStringLiteral("31/12/2026 23:59:59"); }
// Title, users, place: the columns the search looks at, in order.
QList<int> AgendaSearchColumns();

// What decides which events are shown.
struct TAgendaFilter {
    bool showOld = false;    // "Old events": also those that started more than 7 days ago
                             // (an event whose start cannot be read is always shown)
    bool showTasks = true;   // "Task events": also those linked to a project task
    bool clientMode = false; // a private event is shown only to its participants
    qint64 userId = 0;       // the logged-in user (Users ID)
    QDateTime now;           // naive wall-clock
};

// The system's wall clock as a naive value in whole seconds.
QDateTime AgendaNow();

// The moment before which an event counts as old: 7 days before now.
QDateTime AgendaCutOff(const QDateTime& now);

// The query the page query cache watches. Its rows change whenever an event,
// a participant, a confirmation or a task link is added, changed or removed,
// so that an unforced reload rebuilds exactly then; the events themselves
// are read afresh by LoadAgendaEvents. Each sum counts a missing one as 0:
// one NULL (no rows, or rows written without a stamp) would make the whole
// text NULL and hide every change.
QString AgendaWatchSql();

// The query of the shown events (without their participants) and its values.
QString AgendaEventsSql(const TAgendaFilter& filter, QVariantList& values);

// The shown events, with their participants, in the store's order; nothing
// when a query failed. Two queries: the events and all their participants.
std::optional<std::vector<TAgendaEvent>> LoadAgendaEvents(orm::RestClient& client, const TAgendaFilter& filter);
// One event by ID as the loader would read it; nothing when it is not shown
// under the filter or a query failed (failed is set then).
std::optional<TAgendaEvent> LoadAgendaEvent(orm::RestClient& client, const TAgendaFilter& filter, qint64 id,
                                            bool* failed = nullptr);

// An event's stored colour read from its UTF-8 bytes, as HtmlToColor reads
// its text ("#RRGGBB"; white for anything else).
QColor AgendaColourOf(QByteArrayView stored);

// The date texts of the grids: "dd/mm/yyyy hh:mm:ss" (an unreadable stored
// date is shown as stored, marked: ShownDateTimeText of data/dates.h); the
// span text of an event (empty under a minute or without dates).
inline QString AgendaDateText(const QDateTime& value) { return GridDateTimeText(value); }
QString AgendaDurationText(const TAgendaEvent& event);

// The grid rows of the store, one per event in its order, each with the
// event's colour. The rows read their texts from the store when shown: it
// outlives them, and they are built again whenever it changes.
TListRows BuildAgendaRows(const TAgendaStore& store);

// The home overview: up to `count` events of the store whose start is now
// or later, in the store's order.
QList<qint64> PickOverview(const TAgendaStore& store, const QDateTime& now, int count);
// The date text of an overview card: the start, then " (" duration ")" when
// the event has one.
QString OverviewDateText(const TAgendaEvent& event);
// The settings value AgendaItems as a count: 3 when it is no number, 0 below 0.
int OverviewCount(const QString& settingsValue);

// The IDs of the ticked rows, in row order.
QList<qint64> TickedIds(const TListGridModel& grid);

// Deletes the events and their participants and confirmations in one
// transaction on Agenda, the IDs bound. False when a step failed: then
// nothing was deleted.
bool DeleteAgendaEvents(orm::RestClient& client, const QList<qint64>& ids);

// Records the user's confirmation of the events' alarms at `now`, in one
// batch inside one transaction on AgendaAllarms. False when a step failed:
// then nothing was recorded.
bool ConfirmAlarms(orm::RestClient& client, qint64 userId, const QList<qint64>& eventIds, const QDateTime& now);

}  // namespace qvagenda
