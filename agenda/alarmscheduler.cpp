#include "agenda/alarmscheduler.h"

#include "agenda/agendapagelogic.h"

TAlarmScheduler::TAlarmScheduler(std::function<QDateTime()> clock) : clock_(std::move(clock)) {}

QDateTime TAlarmScheduler::Now() const
{
    return clock_ ? clock_() : qvagenda::AgendaNow();
}

void TAlarmScheduler::place(TAllarmItem item)
{
    // Before the first item that is not earlier, so equal times keep the
    // order they came in.
    qsizetype at = 0;
    while (at < AlarmList.size() && AlarmList[at].AlarmTime < item.AlarmTime)
        ++at;
    AlarmList.insert(at, std::move(item));
}

void TAlarmScheduler::AddAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime)
{
    TAllarmItem item;
    item.EventID = eventId;
    item.EventTime = eventTime;
    item.AlarmTime = eventTime.addSecs(-leadMinutes * 60);
    for (const TAllarmItem& old : PreviousAlarmList) {
        if (old.EventID == eventId) {
            item.Shown = old.Shown;
            item.Acknowledged = old.Acknowledged;
            break;
        }
    }
    place(std::move(item));
}

void TAlarmScheduler::UpdateAlarm(qint64 eventId, qint64 leadMinutes, const QDateTime& eventTime)
{
    RemoveAlarm(eventId);
    TAllarmItem item;
    item.EventID = eventId;
    item.EventTime = eventTime;
    item.AlarmTime = eventTime.addSecs(-leadMinutes * 60);
    place(std::move(item));
}

void TAlarmScheduler::RemoveAlarm(qint64 eventId)
{
    const int i = FindAlarm(eventId);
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
    const QDateTime cutOff = qvagenda::AgendaCutOff(Now());
    for (const TAgendaEvent& e : store.events()) {
        if (!e.Allarm || e.Confirmed || !e.DateFrom.isValid())
            continue;
        if (!showOld && e.DateFrom < cutOff)
            continue;
        AddAlarm(e.ID, e.LeadMinutes(), e.DateFrom);
    }
}

void TAlarmScheduler::Clear()
{
    AlarmList.clear();
    PreviousAlarmList.clear();
}

bool TAlarmScheduler::recentEnough(const TAllarmItem& item, bool showOld) const
{
    return showOld || item.EventTime >= qvagenda::AgendaCutOff(Now());
}

bool TAlarmScheduler::TimerTest(bool showOld) const
{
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
