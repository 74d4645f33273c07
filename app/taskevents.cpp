#include "app/taskevents.h"

#include "agenda/agendapage.h"
#include "agenda/eventform.h"
#include "frame/mainwindow.h"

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
        const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
        const QDateTime from = QDateTime::fromString(request.dateFrom, format);
        const QDateTime to = QDateTime::fromString(request.dateTo, format);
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
