#pragma once

// The items a planner draws, kept in one sorted set that several planners
// share. The source knows nothing of where items come from: each carries a
// 64-bit key its owner chooses (the agenda uses the event ID), and every
// command finds its item by that key, so a re-sort never loses an item's
// meaning.
//
// Order: start, then finish, then all-day items first, then the subject in
// descending ordinal order (code unit by code unit, case-sensitive), then
// the key, so that equal items still have one fixed place and an item's
// position is found by binary search. Every change re-places only the item
// it touches. Main thread only.

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Date-times of the planners are naive wall-clock values; these count them
// in whole seconds from 1970-01-01 00:00 as written, whatever their time spec.
qint64 PlannerSecs(const QDateTime& value);
// The naive value (time spec UTC) of a count of PlannerSecs.
QDateTime PlannerDateTime(qint64 secs);
// The PlannerSecs of a day's midnight.
qint64 PlannerDaySecs(const QDate& day);

struct TPlannerItem {
    qint64 Key = 0;
    QString Subject;
    QDateTime Start;   // naive wall-clock
    QDateTime Finish;  // never before Start inside a source
    bool AllDay = false;
    QColor Colour = Qt::white;
    std::array<int, 3> Icons{-1, -1, -1};  // indexes into the source's images; -1: none

    // PlannerSecs of Start and Finish, kept by the source.
    qint64 startSecs = 0;
    qint64 finishSecs = 0;

    // Drawn in the all-day lane of a day planner: all-day, or 24 hours or more.
    bool InAllDayLane() const { return AllDay || finishSecs - startSecs >= 86400; }
};

// The source's order; true when a comes before b.
bool PlannerItemBefore(const TPlannerItem& a, const TPlannerItem& b);

class TPlannerSource : public QObject {
    Q_OBJECT
public:
    explicit TPlannerSource(QObject* parent = nullptr);
    ~TPlannerSource() override;

    // The text of a refused finish: English, or what the program set, asked
    // each time so that it follows the interface's language.
    static QString FinishBeforeStartText();
    static void SetFinishBeforeStartText(std::function<QString()> text);

    int Count() const { return int(order_.size()); }
    const TPlannerItem& At(int index) const { return *order_[size_t(index)]; }
    // The item of a key; null when none.
    const TPlannerItem* Find(qint64 key) const;
    // The position of a key's item in the order; -1 when none.
    int IndexOf(qint64 key) const;

    // Puts an item in at its place, replacing the item of its key. An item
    // whose start cannot be read is refused (false); a finish that cannot be
    // read or lies before the start is taken as the start, so the item shows
    // at its start rather than not at all.
    bool Add(TPlannerItem item);
    // Changes the item of item.Key to item's values (false when there is no
    // such item, its start cannot be read or its finish is before its start:
    // then *error says why and nothing changed).
    bool Update(const TPlannerItem& item, QString* error = nullptr);
    bool Remove(qint64 key);
    void Clear();
    // Replaces every item (as Clear and Add of each, sorted once; a later
    // item of a key replaces an earlier one).
    void Assign(std::vector<TPlannerItem> items);

    // The setters of one value. A start after the finish takes the finish
    // along; a finish before the start is refused with
    // FinishBeforeStartText() in *error.
    bool SetSubject(qint64 key, const QString& subject);
    bool SetStart(qint64 key, const QDateTime& start);
    bool SetFinish(qint64 key, const QDateTime& finish, QString* error = nullptr);
    bool SetAllDay(qint64 key, bool allDay);
    bool SetColour(qint64 key, const QColor& colour);

    // The items that show between two moments, [from, to), in order: those
    // that end after from and start before to, and those of no length that
    // start inside. Found by binary search on the start.
    std::vector<const TPlannerItem*> Range(qint64 fromSecs, qint64 toSecs) const;

    // While held, changes collect and planners are told once at the release.
    void HoldRedraw();
    void ReleaseRedraw();

    // The images of the items' icons.
    void SetImages(QList<QPixmap> images);
    const QList<QPixmap>& Images() const { return images_; }

    // What the owner does when the user moved, resized or renamed an item:
    // answers whether the change was kept. The item is changed first; when
    // the handler answers false it goes back as it was.
    std::function<bool(const TPlannerItem& item)> OnItemSave;
    // A planner's user change: applies `changed` (its key names the item),
    // asks OnItemSave and restores the old values on a refusal. False when
    // nothing was kept.
    bool ItemSave(const TPlannerItem& changed);

Q_SIGNALS:
    // The items changed (once per release of a hold).
    void changed();

private:
    void normalise(TPlannerItem& item) const;
    void place(TPlannerItem* item);
    void unplace(TPlannerItem* item);
    void touch();

    // The items live in the block the last Assign handed over and, when
    // added one by one later, in a queue that never moves them; the key
    // table and the order point into both. A removed item's place is freed
    // with its block, at the next Assign or Clear. A load of many items then
    // costs one allocation instead of one per item.
    std::vector<TPlannerItem> assigned_;
    std::deque<TPlannerItem> added_;
    QHash<qint64, TPlannerItem*> byKey_;
    std::vector<TPlannerItem*> order_;
    qint64 longest_ = 0;  // the longest item's length; never shrinks until Clear
    int holds_ = 0;
    bool pending_ = false;
    QList<QPixmap> images_;
};
