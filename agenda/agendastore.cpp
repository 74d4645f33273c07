/*
 * Keeps the agenda's events in one vector sorted by AgendaEventBefore, with a hash from each ID to
 * its position. Every change that shifts positions (assign, put, remove) ends in reindex, so find
 * and indexOf answer from the current order.
 */
#include "agenda/agendastore.h"

#include "data/dates.h"

#include <algorithm>

// The stored count is turned into minutes by its unit and widened before multiplying: 2 hours
// gives 120, 3 days gives 4320.
qint64 TAgendaEvent::LeadMinutes() const
{
    switch (AllarmWhenKind) {
    case 0:
        return AllarmWhen;
    case 1:
        return qint64(AllarmWhen) * 60;
    case 2:
        return qint64(AllarmWhen) * 1440;
    default:
        return 0;
    }
}

bool AgendaEventBefore(const TAgendaEvent& a, const TAgendaEvent& b)
{
    // An unreadable start counts as 0, before every real date.
    const qint64 ka = DateTimeToMilliseconds(a.DateFrom), kb = DateTimeToMilliseconds(b.DateFrom);
    // Equal starts fall back to the ID, so the order is total for distinct IDs.
    return ka != kb ? ka < kb : a.ID < b.ID;
}

void TAgendaStore::assign(std::vector<TAgendaEvent> events)
{
    events_ = std::move(events);
    // The loader hands them over in order already.
    if (!std::is_sorted(events_.begin(), events_.end(), AgendaEventBefore))
        std::stable_sort(events_.begin(), events_.end(), AgendaEventBefore);
    reindex();
}

void TAgendaStore::clear()
{
    events_.clear();
    index_.clear();
}

const TAgendaEvent* TAgendaStore::find(qint64 id) const
{
    const int i = indexOf(id);
    return i < 0 ? nullptr : &events_[size_t(i)];
}

int TAgendaStore::indexOf(qint64 id) const { return index_.value(id, -1); }

// The old copy is taken out first, so the search places the new one among the others only;
// upper_bound puts it after any equal key.
void TAgendaStore::put(TAgendaEvent event)
{
    const int old = indexOf(event.ID);
    if (old >= 0)
        events_.erase(events_.begin() + old);
    const auto at = std::upper_bound(events_.begin(), events_.end(), event, AgendaEventBefore);
    events_.insert(at, std::move(event));
    reindex();
}

bool TAgendaStore::remove(qint64 id)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    events_.erase(events_.begin() + i);
    reindex();
    return true;
}

// Rebuilt whole because an insert or erase shifts every later position; with a duplicate ID, the
// later position is kept.
void TAgendaStore::reindex()
{
    index_.clear();
    index_.reserve(qsizetype(events_.size()));
    for (size_t i = 0; i < events_.size(); ++i)
        index_.insert(events_[i].ID, int(i));
}
