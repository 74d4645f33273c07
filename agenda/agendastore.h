#pragma once

// The events the agenda shows, held once in memory: the list, the home
// overview, the alarms and the planners all read this one set, so that they
// never disagree about which event a row or an item stands for.
//
// Events are keyed by their Agenda ID and kept in order of start value
// (unreadable starts first), then ID. The store is filled by the agenda
// loader and changed between loads by the editor and the deletes; it knows
// nothing of the database. Main thread only.

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

struct TAgendaEvent {
    qint64 ID = 0;
    QString Title;
    QString Place;
    int Priority = 2;  // 0 "High" ... 4 "Minimum"
    int Kind = 0;      // 0 public, 1 private
    bool Allarm = false;
    QDateTime DateFrom;  // invalid when the stored text cannot be read
    QDateTime DateTo;
    // The stored texts of dates that cannot be read, shown as they are; the
    // loader leaves them empty for dates it read.
    QString DateFromText;
    QString DateToText;
    QColor Color = Qt::white;
    bool AllDay = false;
    int AllarmWhenKind = 1;  // 0 minutes, 1 hours, 2 days; others count as a lead of 0
    int AllarmWhen = 0;
    bool Confirmed = false;  // the logged-in user confirmed its alarm
    bool IsTask = false;     // a project task is linked to it
    QList<qint64> UserIDs;   // participants, in order of their full names
    QString Users;           // their full names joined by CRLF

    // The alarm's lead in minutes.
    qint64 LeadMinutes() const;
};

class TAgendaStore {
public:
    int size() const { return int(events_.size()); }
    bool isEmpty() const { return events_.empty(); }
    const std::vector<TAgendaEvent>& events() const { return events_; }
    const TAgendaEvent& at(int index) const { return events_[size_t(index)]; }

    // Replaces every event; they are put in order here.
    void assign(std::vector<TAgendaEvent> events);
    void clear();

    // The event of an ID; null when the store has none.
    const TAgendaEvent* find(qint64 id) const;
    // The position of an ID in the store's order; -1 when none.
    int indexOf(qint64 id) const;
    // Puts an event in, replacing the one of its ID, at its place in the order.
    void put(TAgendaEvent event);
    // Removes the event of an ID; false when there was none.
    bool remove(qint64 id);

private:
    void reindex();

    std::vector<TAgendaEvent> events_;
    QHash<qint64, int> index_;
};

// The order of the store: start value, then ID.
bool AgendaEventBefore(const TAgendaEvent& a, const TAgendaEvent& b);
