#pragma once

// The pending alarms of the shown events, on a clock of its own.
//
// AlarmList holds one item per event with an alarm, in order of alarm time;
// PreviousAlarmList the list as it was before the last reload, only to carry
// the Shown and Acknowledged flags over it. The scheduler answers the timer's
// question (is there a pending alarm now due?) and the set of due alarms an
// alarm window lists; it reads nothing of the database. Main thread only.

#include "agenda/agendastore.h"

#include <QDateTime>
#include <QList>

#include <functional>

struct TAllarmItem {
    qint64 EventID = 0;
    QDateTime EventTime;  // the event's start
    QDateTime AlarmTime;  // the start less the lead, in whole seconds
    bool Shown = false;         // an alarm window listed it; the timer opens none for it again
    bool Acknowledged = false;  // the user confirmed it; no window lists it again
};

class TAlarmScheduler {
public:
    // The clock gives naive wall-clock values; the system's when empty.
    explicit TAlarmScheduler(std::function<QDateTime()> clock = {});

    QList<TAllarmItem> AlarmList;
    QList<TAllarmItem> PreviousAlarmList;

    QDateTime Now() const;

    // A new alarm of an event; its flags come from PreviousAlarmList when the
    // event had an item there.
    void AddAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime);
    // The event's alarm placed anew with both flags cleared (an edited event
    // alarms again, even when it was confirmed).
    void UpdateAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime);
    void RemoveAlarm(qint64 eventId);
    // The event's alarm, when it has one, placed at its new start with the
    // same lead, keeping both flags (an event moved in a planner).
    void MoveAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime);
    // The index of the event's item in AlarmList; -1 when none.
    int FindAlarm(qint64 eventId) const;

    // The reload: AlarmList moves to PreviousAlarmList and is rebuilt from the
    // store's events with an alarm that this user has not confirmed, whose
    // start is readable and, unless showOld, not older than 7 days.
    void Rebuild(const TAgendaStore& store, bool showOld);
    // Both lists emptied (the database closed).
    void Clear();

    // The timer's test: an item not yet shown whose alarm time is past.
    bool TimerTest(bool showOld) const;
    // The events of the due alarms an alarm window lists: not acknowledged,
    // alarm time now or earlier; the latest alarm first.
    QList<qint64> DueEvents(bool showOld) const;
    void MarkShown(qint64 eventId);
    void Acknowledge(qint64 eventId);

private:
    bool recentEnough(const TAllarmItem& item, bool showOld) const;
    void place(TAllarmItem item);

    std::function<QDateTime()> clock_;
};
