#pragma once

// The event editor without its window: what it reads of an event, the
// rules that keep start and end in order, and the save.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orm {
class RestClient;
}
class TSQLAgenda;
class TRowGuard;

namespace qvagenda {

// An event as the editor shows and stores it.
struct TEventDraft {
    QString Title;
    QString Place;
    int Kind = 0;      // 0 "Pubblic", 1 "Private"
    int Priority = 2;  // "Normal"
    QColor Color = Qt::white;
    QDateTime DateFrom;  // naive wall-clock, whole seconds
    QDateTime DateTo;
    bool AllDay = false;
    QString Note;
    bool Allarm = true;
    int AllarmWhen = 2;
    int AllarmWhenKind = 1;  // hours
    bool TaskComplete = false;
    QList<qint64> Users;  // Users IDs of the participants
};

// A confirmation of the event's alarm, for the editor's log.
struct TEventConfirmation {
    qint64 userId = 0;
    QString date;
};

// Every user (ID, full name) in order of full name, and every place title in
// order of title; nothing when the query failed.
std::optional<QList<QPair<qint64, QString>>> LoadEventUsers(orm::RestClient& client);
std::optional<QStringList> LoadEventPlaces(orm::RestClient& client);

// Reads an event with its participants and confirmations, and whether a
// project task is linked to it; false when the event cannot be read. A
// guard remembers the row as read.
bool ReadEvent(orm::RestClient& client, qint64 id, TEventDraft& draft, QList<TEventConfirmation>& confirmations,
               bool& isTask, TSQLAgenda* stored = nullptr, TRowGuard* guard = nullptr);

// An event as it was read and as the editor showed it right after: a save
// writes a stored value only where the draft now differs from what was shown,
// so values the controls cannot show (an alarm lead out of the box's range,
// a colour that is no colour, a time with seconds) stay as stored.
struct TLoadedEvent {
    std::shared_ptr<const TSQLAgenda> stored;
    TEventDraft shown;
};

// Whether a place is already in the list, comparing the letters A to Z
// without regard to case and every other character exactly.
bool PlaceListed(const QStringList& places, const QString& place);

// Start and end kept in order, as date-times: a start moved after the end
// takes the end along; an end moved before the start takes the start along.
void StartChanged(QDateTime& start, QDateTime& end);
void EndChanged(QDateTime& start, QDateTime& end);
// "All day": the end on the start's day, from 00:00 to 23:55.
void ApplyAllDay(QDateTime& start, QDateTime& end);

// Stores the event in one transaction on Agenda: a place not yet in the
// list, the event (added when isNew, else updated by eventId), and its
// participants replaced by the draft's. On success answers the event's ID;
// on failure rolls everything back and answers 0. With a guard, an event
// another user changed or deleted since it was read is not saved.
qint64 SaveEvent(orm::RestClient& client, const TEventDraft& draft, bool isNew, qint64 eventId,
                 const TLoadedEvent* loaded = nullptr, TRowGuard* guard = nullptr);

}  // namespace qvagenda
