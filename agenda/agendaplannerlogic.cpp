/*
 * Connects the stored agenda events to the planner view. Each event becomes a planner item whose
 * icon numbers index into AgendaSmallPictures. When an item is dragged, resized or renamed, it is
 * compared with its stored event to give an edit, and that edit is written back to Agenda inside
 * one transaction. Also steps the date picker by the current view's unit and gives the picker's
 * Italian day and month names.
 */
#include "agenda/agendaplannerlogic.h"

#include "data/dates.h"
#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

#include <algorithm>

namespace qvagenda {

TPlannerItem PlannerItemOf(const TAgendaEvent& event)
{
    TPlannerItem item;
    item.Key = event.ID;
    item.Subject = event.Title;
    item.Start = event.DateFrom;
    item.Finish = event.DateTo;
    item.AllDay = event.AllDay;
    item.Colour = event.Color;
    // Example: priority 2, kind 1, with an alarm gives {7, 4, 1}.
    item.Icons = {event.Priority + 5, event.Kind + 3, event.Allarm ? 1 : 0};
    return item;
}

void FillPlannerSource(TPlannerSource& source, const TAgendaStore& store)
{
    std::vector<TPlannerItem> items;
    items.reserve(size_t(store.size()));
    for (const TAgendaEvent& e : store.events())
        items.push_back(PlannerItemOf(e));
    source.Assign(std::move(items));
}

// Compares the two in whole seconds. If the start and finish moved by the same amount, the item
// was dragged and one shift applies to both stored dates. Otherwise it was resized, and each end
// that moved gets its new absolute time. Example: a stored 10:00-11:00 changed to 10:30-11:30
// gives moveSecs 1800, and changed to 10:00-12:00 gives only newTo 12:00. The title is set only
// when it differs.
TPlannerEdit PlannerEditOf(const TAgendaEvent& stored, const TPlannerItem& changed)
{
    TPlannerEdit edit;
    edit.id = stored.ID;
    if (changed.Subject != stored.Title)
        edit.title = changed.Subject;
    // The item as the source showed it before the change: a finish that
    // cannot be read or lies before the start is shown at the start.
    const qint64 start = PlannerSecs(stored.DateFrom);
    const qint64 finish = stored.DateTo.isValid() ? std::max(PlannerSecs(stored.DateTo), start) : start;
    const qint64 startMoved = PlannerSecs(changed.Start) - start;
    const qint64 finishMoved = PlannerSecs(changed.Finish) - finish;
    if (!stored.DateFrom.isValid())
        return edit;  // such an item is never shown, so never dragged
    // This also covers a change where nothing moved: moveSecs stays 0, so an edit of only the
    // title changes no date.
    if (startMoved == finishMoved) {
        edit.moveSecs = startMoved;
        return edit;
    }
    if (startMoved != 0)
        edit.newFrom = PlannerDateTime(PlannerSecs(changed.Start));
    if (finishMoved != 0)
        edit.newTo = PlannerDateTime(PlannerSecs(changed.Finish));
    return edit;
}

// Keeps the stored text's own form where it can. If the text starts with "yyyy-MM-ddTHH:mm:ss",
// those 19 characters are read as UTC, shifted and written again, and anything after them is added
// back unchanged. Any other text goes through orm::fromIsoText, and text that cannot be read is
// returned as it is.
QString ShiftStoredDate(const QString& stored, qint64 secs)
{
    if (secs == 0)
        return stored;
    if (stored.size() >= 19 && stored.at(10) == QLatin1Char('T')) {
        const QDate day = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = QTime::fromString(stored.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (day.isValid() && time.isValid())
            return orm::toIsoText(QDateTime(day, time, Qt::UTC).addSecs(secs)) + stored.mid(19);
    }
    const QDateTime value = orm::fromIsoText(stored);
    return value.isValid() ? orm::toIsoText(value.addSecs(secs)) : stored;
}

// Reads the event again inside the transaction and fails if the row read has a different ID. A
// non-positive ID fails before any transaction starts. If any step fails, the transaction is
// rolled back and false is returned. On success, saved receives the stored texts as they were
// written.
bool SavePlannerEvent(orm::RestClient& client, const TPlannerEdit& edit, TPlannerSaved* saved)
{
    const orm::TableInfo& table = TSQLAgenda::info();
    if (edit.id <= 0 || !client.transactionBegin(table))
        return false;
    TSQLAgenda event;
    bool ok = client.retrieve(edit.id, event) && event.ID == edit.id;
    if (ok && !edit.isEmpty()) {
        QStringList columns;
        if (edit.title) {
            event.Title = *edit.title;
            columns << QStringLiteral("Title");
        }
        // Adds a column to the update only when its text really changes, so a shift that leaves
        // the text the same writes nothing.
        const auto write = [&columns](QString& column, const QString& text, const char* name) {
            if (text == column)
                return;
            column = text;
            columns << QString::fromLatin1(name);
        };
        if (edit.moveSecs != 0) {
            write(event.DateFrom, ShiftStoredDate(event.DateFrom, edit.moveSecs), "DateFrom");
            write(event.DateTo, ShiftStoredDate(event.DateTo, edit.moveSecs), "DateTo");
        }
        if (edit.newFrom.isValid())
            write(event.DateFrom, orm::toIsoText(edit.newFrom), "DateFrom");
        if (edit.newTo.isValid())
            write(event.DateTo, orm::toIsoText(edit.newTo), "DateTo");
        // A retrieved event with no changed column still commits and counts as saved.
        ok = columns.isEmpty() || client.update(event, columns);
    }
    if (ok && client.commit(table)) {
        if (saved)
            *saved = {event.Title, event.DateFrom, event.DateTo};
        return true;
    }
    client.rollback(table);
    return false;
}

// Moves a day, 7 days, a month, or a year (for any other view) from midnight UTC. If the step
// gives an invalid value, the date stays where it was. The result is then kept between min and
// max, and each bound is applied only when it is valid.
QDate StepPickerDate(AgendaView view, const QDate& date, bool forward, const QDate& min, const QDate& max)
{
    const int sign = forward ? 1 : -1;
    const QDateTime value(date, QTime(0, 0), Qt::UTC);
    QDateTime next;
    switch (view) {
    case avDay:
        next = IncDateTimeUnit(UnitDays, sign, value);
        break;
    case avWeek:
        next = IncDateTimeUnit(UnitDays, 7 * sign, value);
        break;
    case avMonth:
        next = IncDateTimeUnit(UnitMonths, sign, value);
        break;
    default:
        next = IncDateTimeUnit(UnitYears, sign, value);
        break;
    }
    QDate d = next.isValid() ? next.date() : date;
    if (min.isValid() && d < min)
        d = min;
    if (max.isValid() && d > max)
        d = max;
    return d;
}

QStringList PickerDayNames()
{
    return {QStringLiteral("Lunedi"), QStringLiteral("Martedi"), QStringLiteral("Mercoledi"),
            QStringLiteral("Giovedi"), QStringLiteral("Venerdi"), QStringLiteral("Sabato"),
            QStringLiteral("Domenica")};
}

QStringList PickerMonthNames()
{
    return {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
            QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
            QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
            QStringLiteral("Ottombre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
}

}  // namespace qvagenda
