#include "app/taskevents.h"

#include "agenda/agendapage.h"
#include "agenda/eventform.h"
#include "frame/mainwindow.h"
#include "platform/orm/timestamp.h"

#include <QDateTime>

qint64 EditTaskEvent(TMainForm& window, const qvprojects::TTaskEventRequest& request)
{
    const qint64 id = EditAgendaEvent(window, request.eventId, -1, [&request](TEventForm& form) {
        form.IsTask = true;
        if (request.eventId >= 0)
            return;
        qvagenda::TEventDraft draft = form.Draft();
        draft.Title = request.title;
        draft.Color = request.color;
        draft.Users = request.userId > 0 ? QList<qint64>{request.userId} : QList<qint64>{};
        // Naive values: a local reading would lose a task on a day whose midnight the zone skips.
        const QDateTime from = orm::fromIsoText(request.dateFrom);
        const QDateTime to = orm::fromIsoText(request.dateTo);
        if (from.isValid())
            draft.DateFrom = from;
        if (to.isValid())
            draft.DateTo = to;
        draft.AllDay = request.allDay;
        draft.Allarm = request.alarm;
        draft.AllarmWhen = request.alarmWhen;
        draft.AllarmWhenKind = request.alarmWhenKind;
        draft.TaskComplete = request.taskComplete;
        form.SetDraft(draft);
    });
    // Also after an edit that stored nothing: the event may have been
    // deleted by another user, and the agenda drops it.
    if (id > 0 || request.eventId >= 0)
        window.LoadAgenda(false);
    return id;
}
