#pragma once

// The agenda's planners without their windows: the planner item of an
// event, the save of an item the user moved, resized or renamed, and the
// steps of the date pickers.

#include "agenda/agendastore.h"
#include "platform/planner/plannersource.h"

#include <QDate>
#include <QStringList>

#include <optional>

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

// What the user did to an event's item in a planner, found by comparing the
// item with the event as stored: a rename changes the title alone; a move
// shifts From and To by the same number of seconds; a resize sets the edge
// the user dragged to where it was dropped. What the user did not touch is
// not written, so a stored value the item cannot show (fractions of a
// second, a To before From that another program wrote) stays as stored.
struct TPlannerEdit {
    qint64 id = 0;
    std::optional<QString> title;
    qint64 moveSecs = 0;       // a move: added to both From and To
    QDateTime newFrom;         // a resize of the start (invalid: untouched)
    QDateTime newTo;           // a resize of the finish (invalid: untouched)
    bool isEmpty() const { return !title && moveSecs == 0 && !newFrom.isValid() && !newTo.isValid(); }
};
TPlannerEdit PlannerEditOf(const TAgendaEvent& stored, const TPlannerItem& changed);

// A stored date moved by whole seconds in its own form: the 19-character
// date and time are moved and whatever follows them (fractions of a second)
// is kept; another text the ISO reader reads is written in the 19-character
// form; an unreadable one is given back as it is.
QString ShiftStoredDate(const QString& stored, qint64 secs);

// The values an event holds after a planner save.
struct TPlannerSaved {
    QString title;
    QString dateFrom;
    QString dateTo;
};

// Stores an edit on its event by ID, in one transaction on Agenda, writing
// only the columns the edit touches (the modification stamp is the record
// layer's). An event that is no longer there is not written again. False
// when nothing was stored; else *saved (when given) holds the stored values.
bool SavePlannerEvent(orm::RestClient& client, const TPlannerEdit& edit, TPlannerSaved* saved = nullptr);

// A picker's date one step back or forth (a day, 7 days, a month, a year;
// the month's last day when the day is not in it), kept within [min, max].
QDate StepPickerDate(AgendaView view, const QDate& date, bool forward, const QDate& min, const QDate& max);

// The pickers' calendar names: "Lunedi" to "Domenica", "Gennaio" to "Dicembre".
QStringList PickerDayNames();
QStringList PickerMonthNames();

}  // namespace qvagenda
