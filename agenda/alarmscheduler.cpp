/*
 * Keeps one alarm item per event in AlarmList, ordered by alarm time, which is the event's start
 * less its lead. Rebuild refills the list from the store after a reload and carries each event's
 * Shown and Acknowledged flags over from the list it replaces. The single-event calls add, move,
 * update or remove one item, and reinsert it in order through place. The timer and the alarm
 * window read the list with TimerTest and DueEvents, each measured against Now, which uses the
 * injected clock when one was given.
 */
#include "agenda/alarmscheduler.h"

#include "agenda/agendapagelogic.h"

#include <QHash>

#include <algorithm>

TAlarmScheduler::TAlarmScheduler(std::function<QDateTime()> clock) : clock_(std::move(clock)) {}

QDateTime TAlarmScheduler::Now() const
{
    return clock_ ? clock_() : qvagenda::AgendaNow();
}

// lower_bound puts a new item before existing items with the same time, so among equal times the
// latest added comes first.
void TAlarmScheduler::place(TAllarmItem item)
{
    // Before the first item that is not earlier.
    const auto at = std::lower_bound(AlarmList.begin(), AlarmList.end(), item.AlarmTime,
                                     [](const TAllarmItem& i, const QDateTime& t) { return i.AlarmTime < t; });
    AlarmList.insert(at, std::move(item));
}

void TAlarmScheduler::AddAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime)
{
    TAllarmItem item;
    item.EventID = eventId;
    item.EventTime = eventTime;
    // The lead is in minutes: a lead of 90 puts the alarm 5400 seconds before the start.
    item.AlarmTime = eventTime.addSecs(-leadMinutes * 60);
    // Only the first previous item of the event is copied; with none, both flags stay false.
    for (const TAllarmItem& old : PreviousAlarmList) {
        if (old.EventID == eventId) {
            item.Shown = old.Shown;
            item.Acknowledged = old.Acknowledged;
            break;
        }
    }
    place(std::move(item));
}

// Any existing item is dropped first so the event never has two, and the fresh item keeps the
// default flags.
void TAlarmScheduler::UpdateAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime)
{
    RemoveAlarm(eventId);
    TAllarmItem item;
    item.EventID = eventId;
    item.EventTime = eventTime;
    item.AlarmTime = eventTime.addSecs(-leadMinutes * 60);
    place(std::move(item));
}

void TAlarmScheduler::MoveAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime)
{
    // An event without an item gets none here.
    const int i = FindAlarm(eventId);
    if (i < 0)
        return;
    TAllarmItem item = AlarmList.takeAt(i);
    item.EventTime = eventTime;
    item.AlarmTime = eventTime.addSecs(-leadMinutes * 60);
    place(std::move(item));
}

void TAlarmScheduler::RemoveAlarm(qint64 eventId)
{
    const int i = FindAlarm(eventId);
    // IDs of 0 or below are never removed.
    if (eventId > 0 && i >= 0)
        AlarmList.removeAt(i);
}

int TAlarmScheduler::FindAlarm(qint64 eventId) const
{
    for (int i = 0; i < AlarmList.size(); ++i)
        if (AlarmList[i].EventID == eventId)
            return i;
    return -1;
}

void TAlarmScheduler::Rebuild(const TAgendaStore& store, bool showOld)
{
    PreviousAlarmList = AlarmList;
    AlarmList.clear();
    QHash<qint64, const TAllarmItem*> previous;
    previous.reserve(PreviousAlarmList.size());
    for (qsizetype i = PreviousAlarmList.size() - 1; i >= 0; --i)
        previous.insert(PreviousAlarmList[i].EventID, &PreviousAlarmList[i]);  // the first item of an event wins
    // The cut-off is taken once for the whole rebuild.
    const QDateTime cutOff = qvagenda::AgendaCutOff(Now());
    // The same list as adding the events one by one in the store's order
    // (each before the first item not earlier than it), built in one sort:
    // taken in reverse, a stable sort puts equal times in that order.
    const std::vector<TAgendaEvent>& events = store.events();
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (!e->Allarm || e->Confirmed || !e->DateFrom.isValid())
            continue;
        if (!showOld && e->DateFrom < cutOff)
            continue;
        TAllarmItem item;
        item.EventID = e->ID;
        item.EventTime = e->DateFrom;
        item.AlarmTime = e->DateFrom.addSecs(-e->LeadMinutes() * 60);
        if (const TAllarmItem* old = previous.value(e->ID)) {
            item.Shown = old->Shown;
            item.Acknowledged = old->Acknowledged;
        }
        AlarmList.append(std::move(item));
    }
    std::stable_sort(AlarmList.begin(), AlarmList.end(),
                     [](const TAllarmItem& a, const TAllarmItem& b) { return a.AlarmTime < b.AlarmTime; });
}

void TAlarmScheduler::Clear()
{
    AlarmList.clear();
    PreviousAlarmList.clear();
}

// The age test uses the event's start, not the alarm time.
bool TAlarmScheduler::recentEnough(const TAllarmItem& item, bool showOld) const
{
    return showOld || item.EventTime >= qvagenda::AgendaCutOff(Now());
}

bool TAlarmScheduler::TimerTest(bool showOld) const
{
    // Alarms must be strictly earlier than now here, while DueEvents also takes one due this very
    // second.
    const QDateTime now = Now();
    for (const TAllarmItem& item : AlarmList)
        if (item.AlarmTime < now && !item.Shown && recentEnough(item, showOld))
            return true;
    return false;
}

QList<qint64> TAlarmScheduler::DueEvents(bool showOld) const
{
    const QDateTime now = Now();
    QList<qint64> ids;
    // Walked from the end, so the latest alarm time comes first.
    for (qsizetype i = AlarmList.size() - 1; i >= 0; --i) {
        const TAllarmItem& item = AlarmList[i];
        if (!item.Acknowledged && item.AlarmTime <= now && recentEnough(item, showOld))
            ids << item.EventID;
    }
    return ids;
}

void TAlarmScheduler::MarkShown(qint64 eventId)
{
    const int i = FindAlarm(eventId);
    if (i >= 0)
        AlarmList[i].Shown = true;
}

void TAlarmScheduler::Acknowledge(qint64 eventId)
{
    const int i = FindAlarm(eventId);
    if (i >= 0)
        AlarmList[i].Acknowledged = true;
}
