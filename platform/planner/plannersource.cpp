/*
 * Keeps each item in one of two stores, indexed by byKey_ and ordered by order_, a vector of
 * pointers sorted by PlannerItemBefore. Each change follows the same steps. normalise recomputes
 * the seconds, unplace finds the item by binary search on its old values, the fields change, place
 * re-inserts it, and touch signals. touch emits changed at once, or defers it while HoldRedraw
 * holds. Range bounds its search with longest_, the longest length seen. The one-value setters
 * copy the item and go through Update, so every finish check happens there.
 */
#include "platform/planner/plannersource.h"

#include <algorithm>
#include <limits>

namespace {

const QDate kEpoch(1970, 1, 1);

bool lessByKey(const TPlannerItem* a, const TPlannerItem* b) { return PlannerItemBefore(*a, *b); }

}  // namespace

qint64 PlannerSecs(const QDateTime& value)
{
    // An invalid date-time counts as 0; milliseconds are dropped. Example: 1970-01-02 01:00:30
    // gives 86400 + 3630 = 90030.
    if (!value.isValid())
        return 0;
    return kEpoch.daysTo(value.date()) * 86400 + value.time().msecsSinceStartOfDay() / 1000;
}

QDateTime PlannerDateTime(qint64 secs)
{
    qint64 days = secs / 86400;
    qint64 rest = secs % 86400;
    // C++ division truncates, so -1 gives days 0 and rest -1; this turns it into day -1 and rest
    // 86399, i.e. 23:59:59 the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest) * 1000), Qt::UTC);
}

qint64 PlannerDaySecs(const QDate& day) { return kEpoch.daysTo(day) * 86400; }

bool PlannerItemBefore(const TPlannerItem& a, const TPlannerItem& b)
{
    if (a.startSecs != b.startSecs)
        return a.startSecs < b.startSecs;
    if (a.finishSecs != b.finishSecs)
        return a.finishSecs < b.finishSecs;
    if (a.AllDay != b.AllDay)
        return a.AllDay;
    const int c = QString::compare(a.Subject, b.Subject, Qt::CaseSensitive);
    // The greater subject comes first: "b" before "a".
    if (c != 0)
        return c > 0;  // descending
    // The key completes the order, so lower_bound in IndexOf and unplace lands on the very pointer
    // sought.
    return a.Key < b.Key;
}

TPlannerSource::TPlannerSource(QObject* parent) : QObject(parent) {}
TPlannerSource::~TPlannerSource() = default;

namespace {
std::function<QString()>& finishBeforeStartText()
{
    // Empty until SetFinishBeforeStartText, and FinishBeforeStartText then falls back to its
    // English text.
    static std::function<QString()> text;
    return text;
}
}  // namespace

QString TPlannerSource::FinishBeforeStartText()
{
    const std::function<QString()>& text = finishBeforeStartText();
    return text ? text() : QStringLiteral("End time cannot be earlier than start time");
}

void TPlannerSource::SetFinishBeforeStartText(std::function<QString()> text) { finishBeforeStartText() = std::move(text); }

const TPlannerItem* TPlannerSource::Find(qint64 key) const
{
    return byKey_.value(key, nullptr);
}

int TPlannerSource::IndexOf(qint64 key) const
{
    const TPlannerItem* item = Find(key);
    if (!item)
        return -1;
    // The item's own values are the search key; as the order is total, the first entry not before
    // them is the item when it is listed.
    const auto at = std::lower_bound(order_.begin(), order_.end(), item, lessByKey);
    return at != order_.end() && *at == item ? int(at - order_.begin()) : -1;
}

void TPlannerSource::normalise(TPlannerItem& item) const
{
    item.startSecs = PlannerSecs(item.Start);
    // After this, finishSecs is never below startSecs.
    if (!item.Finish.isValid() || PlannerSecs(item.Finish) < item.startSecs)
        item.Finish = item.Start;
    item.finishSecs = PlannerSecs(item.Finish);
}

void TPlannerSource::place(TPlannerItem* item)
{
    // upper_bound puts the item after equal entries. longest_ only grows: shortened or removed
    // items leave it as it was, which merely widens Range's search.
    order_.insert(std::upper_bound(order_.begin(), order_.end(), item, lessByKey), item);
    longest_ = std::max(longest_, item->finishSecs - item->startSecs);
}

void TPlannerSource::unplace(TPlannerItem* item)
{
    // An item that is not listed is left alone.
    const auto at = std::lower_bound(order_.begin(), order_.end(), item, lessByKey);
    if (at != order_.end() && *at == item)
        order_.erase(at);
}

void TPlannerSource::touch()
{
    if (holds_ > 0) {
        pending_ = true;
        return;
    }
    Q_EMIT changed();
}

bool TPlannerSource::Add(TPlannerItem item)
{
    if (!item.Start.isValid())
        return false;
    normalise(item);
    // The stored object is overwritten in place so the pointers held by byKey_ and order_ stay
    // valid. It must leave order_ first, because unplace searches by its old values. A deque's
    // emplace_back moves no earlier element.
    if (TPlannerItem* known = byKey_.value(item.Key, nullptr)) {
        unplace(known);
        *known = std::move(item);
        place(known);
    } else {
        TPlannerItem* added = &added_.emplace_back(std::move(item));
        byKey_.insert(added->Key, added);
        place(added);
    }
    touch();
    return true;
}

bool TPlannerSource::Update(const TPlannerItem& item, QString* error)
{
    TPlannerItem* target = byKey_.value(item.Key, nullptr);
    if (!target || !item.Start.isValid())
        return false;
    // Unlike Add, which clamps a bad finish, Update refuses it. *error is set only in this case.
    if (!item.Finish.isValid() || PlannerSecs(item.Finish) < PlannerSecs(item.Start)) {
        if (error)
            *error = FinishBeforeStartText();
        return false;
    }
    // unplace must run before the overwrite, or the search would use the new values and miss the
    // item.
    unplace(target);
    *target = item;
    normalise(*target);
    place(target);
    touch();
    return true;
}

bool TPlannerSource::Remove(qint64 key)
{
    // Only the key table and the order forget the item; its storage stays until the next Assign or
    // Clear.
    TPlannerItem* item = byKey_.take(key);
    if (!item)
        return false;
    unplace(item);
    touch();
    return true;
}

void TPlannerSource::Clear()
{
    // The pointer tables are cleared together with the stores they point into.
    order_.clear();
    byKey_.clear();
    assigned_.clear();
    added_.clear();
    longest_ = 0;
    touch();
}

void TPlannerSource::Assign(std::vector<TPlannerItem> items)
{
    order_.clear();
    byKey_.clear();
    added_.clear();
    assigned_ = std::move(items);
    longest_ = 0;
    byKey_.reserve(qsizetype(assigned_.size()));
    order_.reserve(assigned_.size());
    // The order is taken as the items come (the agenda hands them over by
    // start) and sorted only when it is not the source's; a key that comes
    // again takes the later values in the earlier item's place.
    for (TPlannerItem& item : assigned_) {
        if (!item.Start.isValid())
            continue;
        normalise(item);
        // operator[] inserts a null pointer for a key not seen yet, which tells a first occurrence
        // from a repeat. A repeat's values move into the earlier item, whose place in order_ may
        // then be wrong until the sort. Items with an unreadable start stay in the vector but are
        // never listed.
        TPlannerItem*& known = byKey_[item.Key];
        if (!known) {
            known = &item;
            order_.push_back(&item);
        } else {
            *known = std::move(item);
        }
    }
    for (const TPlannerItem* item : order_)
        longest_ = std::max(longest_, item->finishSecs - item->startSecs);
    // The check costs one pass and saves the sort when the items came in the source's order.
    if (!std::is_sorted(order_.begin(), order_.end(), lessByKey))
        std::sort(order_.begin(), order_.end(), lessByKey);
    touch();
}

namespace {

// The item's values with one change, or nothing when there is no such item.
template <class Change>
bool changeOne(TPlannerSource& source, qint64 key, Change change, QString* error = nullptr)
{
    const TPlannerItem* item = source.Find(key);
    if (!item)
        return false;
    // A copy, so a refused Update leaves the stored item untouched.
    TPlannerItem copy = *item;
    change(copy);
    return source.Update(copy, error);
}

}  // namespace

bool TPlannerSource::SetSubject(qint64 key, const QString& subject)
{
    return changeOne(*this, key, [&](TPlannerItem& i) { i.Subject = subject; });
}

bool TPlannerSource::SetStart(qint64 key, const QDateTime& start)
{
    return changeOne(*this, key, [&](TPlannerItem& i) {
        i.Start = start;
        // A start after the finish drags the finish along instead of being refused.
        if (PlannerSecs(i.Finish) < PlannerSecs(start))
            i.Finish = start;
    });
}

bool TPlannerSource::SetFinish(qint64 key, const QDateTime& finish, QString* error)
{
    return changeOne(*this, key, [&](TPlannerItem& i) { i.Finish = finish; }, error);
}

bool TPlannerSource::SetAllDay(qint64 key, bool allDay)
{
    return changeOne(*this, key, [&](TPlannerItem& i) { i.AllDay = allDay; });
}

bool TPlannerSource::SetColour(qint64 key, const QColor& colour)
{
    return changeOne(*this, key, [&](TPlannerItem& i) { i.Colour = colour; });
}

std::vector<const TPlannerItem*> TPlannerSource::Range(qint64 fromSecs, qint64 toSecs) const
{
    std::vector<const TPlannerItem*> out;
    // No item that starts before from - longest_ can reach from.
    TPlannerItem probe;
    // The search uses the start alone. An item starting before fromSecs - longest_ ends before
    // fromSecs, as none is longer. Example: from 1000 and longest_ 300 start the scan at the first
    // start of 700 or more.
    probe.startSecs = fromSecs - longest_;
    probe.finishSecs = std::numeric_limits<qint64>::min();
    probe.AllDay = true;
    auto it = std::lower_bound(order_.begin(), order_.end(), &probe,
                               [](const TPlannerItem* a, const TPlannerItem* b) { return a->startSecs < b->startSecs; });
    for (; it != order_.end() && (*it)->startSecs < toSecs; ++it) {
        const TPlannerItem* item = *it;
        // An item ending exactly at fromSecs is left out unless it also starts there, as an item
        // of no length does.
        if (item->finishSecs > fromSecs || item->startSecs >= fromSecs)
            out.push_back(item);
    }
    return out;
}

void TPlannerSource::HoldRedraw() { ++holds_; }

void TPlannerSource::ReleaseRedraw()
{
    // Holds nest. A release without a hold is ignored, and changed is emitted only when the last
    // hold goes and a change came in meanwhile.
    if (holds_ > 0 && --holds_ == 0 && pending_) {
        pending_ = false;
        Q_EMIT changed();
    }
}

void TPlannerSource::SetImages(QList<QPixmap> images)
{
    images_ = std::move(images);
    touch();
}

bool TPlannerSource::ItemSave(const TPlannerItem& changed)
{
    const TPlannerItem* item = Find(changed.Key);
    if (!item)
        return false;
    // A copy, since Update overwrites the stored object in place. The handler then sees the
    // normalised stored item.
    const TPlannerItem before = *item;
    if (!Update(changed))
        return false;
    if (!OnItemSave || OnItemSave(*Find(changed.Key)))
        return true;
    // before was already accepted, so this restore passes Update's checks.
    Update(before);
    return false;
}
