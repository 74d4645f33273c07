#pragma once

// The agenda's planners without their windows: the planner item of an
// event, the save of an item the user moved, resized or renamed, and the
// steps of the date pickers.

#include "agenda/agendastore.h"
#include "platform/planner/plannersource.h"

#include <QDate>
#include <QStringList>

namespace orm {
class RestClient;
}

namespace qvagenda {

// The four planner views, in the order of their pickers.
enum AgendaView : int { avDay = 0, avWeek, avMonth, avYear, kAgendaViewCount };

// An event's planner item: key the event ID, subject the title, its dates,
// all-day flag and colour, and the icons of the small picture list:
// priority + 5, kind + 3, alarm 0 or 1.
TPlannerItem PlannerItemOf(const TAgendaEvent& event);
// The source made the store's items (events whose start cannot be read show nowhere).
void FillPlannerSource(TPlannerSource& source, const TAgendaStore& store);

// Stores an item's subject, start and finish on its event by ID, in one
// transaction on Agenda (the modification stamp is the record layer's). An
// event that is no longer there is not written again. False when nothing
// was stored.
bool SavePlannerEvent(orm::RestClient& client, qint64 id, const QString& title, const QDateTime& from,
                      const QDateTime& to);

// A picker's date one step back or forth (a day, 7 days, a month, a year;
// the month's last day when the day is not in it), kept within [min, max].
QDate StepPickerDate(AgendaView view, const QDate& date, bool forward, const QDate& min, const QDate& max);

// The pickers' calendar names: "Lunedi" to "Domenica", "Gennaio" to "Dicembre".
QStringList PickerDayNames();
QStringList PickerMonthNames();

}  // namespace qvagenda
