/*
 * Holds the data side of the event editor: loading the user and place lists, reading one event
 * with its participants, alarm confirmations and task link into a TEventDraft, the start and end
 * rules, and the save. SaveEvent works inside one transaction on the Agenda table. It checks the
 * row guard, adds an unlisted place, adds or updates the event, rewrites the participants when
 * they changed, seals the guard and commits. Once the transaction has begun, any failing step
 * rolls back and returns 0. The loaders return nullopt on a failed query, so callers can tell an
 * empty list from a failure.
 */
#include "agenda/eventformlogic.h"

#include "data/colors.h"
#include "data/records.h"
#include "data/rowguard.h"
#include "data/textcase.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/timestamp.h"

namespace qvagenda {

std::optional<QList<QPair<qint64, QString>>> LoadEventUsers(orm::RestClient& client)
{
    // The users come back ordered by FullName, which is the order of the rows in the editor's
    // grid.
    const auto table = client.query(QStringLiteral("SELECT Users.ID, Users.FullName FROM Users ORDER BY Users.FullName"));
    if (!table)
        return std::nullopt;
    QList<QPair<qint64, QString>> users;
    for (int r = 0; r < table->rowCount(); ++r)
        users.append({table->int64(r, 0), table->text(r, 1)});
    return users;
}

std::optional<QStringList> LoadEventPlaces(orm::RestClient& client)
{
    const auto table = client.query(
        QStringLiteral("SELECT ListAgendaPlaces.Title FROM ListAgendaPlaces ORDER BY ListAgendaPlaces.Title"));
    if (!table)
        return std::nullopt;
    QStringList places;
    for (int r = 0; r < table->rowCount(); ++r)
        places << table->text(r, 0);
    return places;
}

bool ReadEvent(orm::RestClient& client, qint64 id, TEventDraft& d, QList<TEventConfirmation>& confirmations,
               bool& isTask, TSQLAgenda* stored, TRowGuard* guard)
{
    // Remember is called before the record is read, even if the read then fails.
    if (guard)
        guard->Remember(client, id);
    TSQLAgenda e;
    if (!client.retrieveWhere(e, QStringLiteral("ID = ?"), {id}))
        return false;
    // stored gets the raw record, including date text that fromIsoText may not be able to read.
    if (stored)
        *stored = e;
    d.Title = e.Title;
    d.Place = e.Place;
    d.Note = e.Note;
    d.Priority = int(e.Priority);
    d.Kind = int(e.Kind);
    d.Color = HtmlToColor(e.Color);
    d.DateFrom = orm::fromIsoText(e.DateFrom);
    d.DateTo = orm::fromIsoText(e.DateTo);
    d.AllDay = e.AllDay;
    d.Allarm = e.Allarm;
    d.AllarmWhen = int(e.AllarmWhen);
    d.AllarmWhenKind = int(e.AllarmWhenKind);
    d.TaskComplete = e.TaskComplete;

    d.Users.clear();
    const auto users = client.query(
        QStringLiteral("SELECT AgendaUsers.IDUser FROM AgendaUsers WHERE AgendaUsers.IDEvent = ? ORDER BY AgendaUsers.ID"),
        {id});
    // A failed participant or alarm query fails the whole read, even though d is already partly
    // filled.
    if (!users)
        return false;
    for (int r = 0; r < users->rowCount(); ++r)
        d.Users << users->int64(r, 0);

    confirmations.clear();
    const auto alarms = client.query(QStringLiteral("SELECT AgendaAllarms.IDUser, AgendaAllarms.Date FROM AgendaAllarms "
                                                    "WHERE AgendaAllarms.IDEvent = ? ORDER BY AgendaAllarms.ID"),
                                     {id});
    if (!alarms)
        return false;
    for (int r = 0; r < alarms->rowCount(); ++r)
        confirmations.append({alarms->int64(r, 0), alarms->text(r, 1)});

    const auto tasks = client.query(QStringLiteral("SELECT COUNT(ProjectsTasks.ID) FROM ProjectsTasks WHERE IDEvent = ?"),
                                    {id});
    // A failed task query is not fatal here; it only leaves isTask false.
    isTask = tasks && tasks->rowCount() > 0 && tasks->int64(0, 0) > 0;
    return true;
}

bool PlaceListed(const QStringList& places, const QString& place)
{
    // Both sides pass through FoldAToZ, so two places that are equal after that folding count as
    // one and are not added twice.
    const QString key = FoldAToZ(place);
    for (const QString& p : places)
        if (FoldAToZ(p) == key)
            return true;
    return false;
}

void StartChanged(QDateTime& start, QDateTime& end)
{
    // Worked example: a start of 10:00 with an end of 09:00 sets the end to 10:00. An invalid side
    // changes nothing.
    if (start.isValid() && end.isValid() && start > end)
        end = start;
}

void EndChanged(QDateTime& start, QDateTime& end)
{
    if (start.isValid() && end.isValid() && start > end)
        start = end;
}

void ApplyAllDay(QDateTime& start, QDateTime& end)
{
    start = QDateTime(start.date(), QTime(0, 0), start.timeSpec());
    // The end takes the start's date, so an event that spanned several days becomes a single day.
    end = QDateTime(start.date(), QTime(23, 55), start.timeSpec());
}

namespace {

// Each field whose control the user left as it was loaded takes the stored
// value back (a stored value may be one the control could not show).
void KeepUnedited(TSQLAgenda& e, const TEventDraft& d, const TLoadedEvent& loaded)
{
    const TSQLAgenda& s = *loaded.stored;
    const TEventDraft& w = loaded.shown;
    // Worked example: when only the title was edited, every other field takes its stored value,
    // including date text the editor could not read, which shows as invalid both at load and at
    // save.
    if (d.Title == w.Title)
        e.Title = s.Title;
    if (d.Place == w.Place)
        e.Place = s.Place;
    if (d.Priority == w.Priority)
        e.Priority = s.Priority;
    if (d.Kind == w.Kind)
        e.Kind = s.Kind;
    if (d.Note == w.Note)
        e.Note = s.Note;
    if (d.DateFrom == w.DateFrom)
        e.DateFrom = s.DateFrom;
    if (d.DateTo == w.DateTo)
        e.DateTo = s.DateTo;
    if (d.AllDay == w.AllDay)
        e.AllDay = s.AllDay;
    if (d.Allarm == w.Allarm)
        e.Allarm = s.Allarm;
    if (d.AllarmWhen == w.AllarmWhen)
        e.AllarmWhen = s.AllarmWhen;
    if (d.AllarmWhenKind == w.AllarmWhenKind)
        e.AllarmWhenKind = s.AllarmWhenKind;
    if (d.Color == w.Color)
        e.Color = s.Color;
    if (d.TaskComplete == w.TaskComplete)
        e.TaskComplete = s.TaskComplete;
}

}  // namespace

qint64 SaveEvent(orm::RestClient& client, const TEventDraft& d, bool isNew, qint64 eventId, const TLoadedEvent* loaded,
                 TRowGuard* guard)
{
    const orm::TableInfo& table = TSQLAgenda::info();
    if (!client.transactionBegin(table))
        return 0;
    // After transactionBegin succeeds, every exit except the final commit goes through this
    // lambda, which rolls back and returns 0.
    const auto fail = [&] {
        client.rollback(table);
        return qint64(0);
    };
    // The guard is checked before any write, so a row changed elsewhere stops the save before
    // anything is written.
    if (guard && !guard->Check(client))
        return fail();

    // For a new event there is no loaded event, so any place that is not empty is checked against
    // the list.
    const bool placeEdited = !loaded || d.Place != loaded->shown.Place;
    if (placeEdited && !d.Place.isEmpty()) {
        const auto places = LoadEventPlaces(client);
        if (!places)
            return fail();
        if (!PlaceListed(*places, d.Place)) {
            TSQLListAgendaPlaces place;
            place.Title = d.Place;
            if (client.add(place) <= 0)
                return fail();
        }
    }

    TSQLAgenda e;
    e.Title = d.Title;
    e.Place = d.Place;
    e.Priority = d.Priority;
    e.Kind = d.Kind;
    e.Note = d.Note;
    e.DateFrom = orm::toIsoText(d.DateFrom);
    e.DateTo = orm::toIsoText(d.DateTo);
    e.AllDay = d.AllDay;
    e.Allarm = d.Allarm;
    e.AllarmWhen = d.AllarmWhen;
    e.AllarmWhenKind = d.AllarmWhenKind;
    e.Color = ColorToHtml(d.Color);
    e.TaskComplete = d.TaskComplete;
    // The draft's values go in first, then unedited fields are overwritten with the stored ones.
    if (loaded && loaded->stored)
        KeepUnedited(e, d, *loaded);
    qint64 id = eventId;
    if (isNew) {
        id = client.add(e);
        if (id <= 0)
            return fail();
    } else {
        // An update needs a positive eventId.
        if (eventId <= 0)
            return fail();
        e.ID = eventId;
        if (!client.update(e))
            return fail();
    }

    // The participants are rewritten only when the ticks changed, so that an
    // untouched event keeps its rows as they are.
    const bool usersEdited = !loaded || d.Users != loaded->shown.Users;
    if (usersEdited && !client.recordsDelete(QStringLiteral("AgendaUsers"), QStringLiteral("IDEvent = ?"), {id}))
        return fail();
    // When the ticks are unchanged, the loop runs over an empty list, leaving the existing
    // AgendaUsers rows untouched.
    for (qint64 user : usersEdited ? d.Users : QList<qint64>()) {
        TSQLAgendaUsers au;
        au.IDEvent = qint32(id);
        au.IDUser = qint32(user);
        if (client.add(au) <= 0)
            return fail();
    }
    // The guard is sealed with the event's ID before the commit and told Committed only after the
    // commit succeeds.
    if (guard && !guard->Seal(client, id))
        return fail();
    if (!client.commit(table))
        return fail();
    if (guard)
        guard->Committed();
    return id;
}

}  // namespace qvagenda
