// The item source: its order, the lookups by key after re-sorts, the
// setters' rules, the range lookup and the restore of a refused user change.

#include "platform/planner/plannersource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>

namespace {

// Times are built in UTC, so the ISO text checked in the refused-save test ends in Z and no local
// offset shifts an hour.
QDateTime at(int d, int h, int mi = 0) { return QDateTime(QDate(2011, 3, d), QTime(h, mi), Qt::UTC); }

// Builds an item without the source, so Add and Assign see the raw values, including a finish
// before the start or an empty time.
TPlannerItem item(qint64 key, const QString& subject, const QDateTime& start, const QDateTime& finish,
                  bool allDay = false)
{
    TPlannerItem i;
    i.Key = key;
    i.Subject = subject;
    i.Start = start;
    i.Finish = finish;
    i.AllDay = allDay;
    return i;
}

// Keys in the source's stored order, index 0 first, so a test can compare the order the source
// keeps.
QList<qint64> keys(const TPlannerSource& s)
{
    QList<qint64> k;
    for (int i = 0; i < s.Count(); ++i)
        k << s.At(i).Key;
    return k;
}

}  // namespace

TEST(PlannerSource, OrdersByStartFinishAllDayFirstThenSubjectDescending)
{
    TPlannerSource s;
    // Added in an order unlike the expected one.
    s.Add(item(1, "a", at(3, 9), at(3, 10)));
    s.Add(item(2, "B", at(3, 9), at(3, 10)));
    s.Add(item(3, "b", at(3, 9), at(3, 10)));
    s.Add(item(4, "z", at(3, 9), at(3, 11)));           // same start, later finish
    s.Add(item(5, "a", at(3, 9), at(3, 10), true));     // all-day before timed
    s.Add(item(6, "x", at(3, 8), at(3, 12)));           // earlier start
    // "b" > "a" > "B" by code unit, descending.
    EXPECT_EQ(keys(s), (QList<qint64>{6, 5, 3, 1, 2, 4}));
    // IndexOf must map every key back to its position, so the key lookup agrees with the sorted
    // order.
    for (int i = 0; i < s.Count(); ++i)
        EXPECT_EQ(s.IndexOf(s.At(i).Key), i);
}

TEST(PlannerSource, AssignOrdersItemsGivenInAnyOrderAndKeepsTheLastOfAKey)
{
    const std::vector<TPlannerItem> items{
        item(1, "a", at(3, 9), at(3, 10)),       item(2, "B", at(3, 9), at(3, 10)),
        item(3, "b", at(3, 9), at(3, 10)),       item(4, "z", at(3, 9), at(3, 11)),
        item(5, "a", at(3, 9), at(3, 10), true), item(6, "x", at(3, 8), at(3, 12)),
    };
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as listed");
        std::vector<TPlannerItem> given(items);
        if (reversed)
            std::reverse(given.begin(), given.end());
        // A key given twice takes its later values; an unreadable start is left out.
        given.push_back(item(6, "moved", at(4, 8), at(4, 9)));
        given.push_back(item(7, "no start", QDateTime(), at(3, 9)));
        TPlannerSource s;
        s.Assign(given);
        // Key 6 now starts on day 4 and sorts last, and key 7 with its empty start is dropped, so
        // both given orders end with the same six items.
        EXPECT_EQ(keys(s), (QList<qint64>{5, 3, 1, 2, 4, 6}));
        EXPECT_EQ(s.Find(6)->Subject, QStringLiteral("moved"));
        EXPECT_EQ(s.Find(7), nullptr);
        for (int i = 0; i < s.Count(); ++i)
            EXPECT_EQ(s.IndexOf(s.At(i).Key), i);
    }
    // Items already in the source's order stay as they are.
    TPlannerSource sorted;
    // Passed already sorted by start, all-day, finish and subject, so the stored order equals the
    // given one.
    sorted.Assign({items[5], items[4], items[2], items[0], items[1], items[3]});
    EXPECT_EQ(keys(sorted), (QList<qint64>{6, 5, 3, 1, 2, 4}));
}

TEST(PlannerSource, EveryKeyFindsItsItemAfterReSorts)
{
    TPlannerSource s;
    // k % 5 and k % 7 spread the twenty items over days 1 to 5 and hours 8 to 14, so the later
    // moves carry items past one another.
    for (int k = 1; k <= 20; ++k)
        s.Add(item(k, QStringLiteral("e%1").arg(k), at(1 + k % 5, 8 + k % 7), at(1 + k % 5, 9 + k % 7)));
    // Move every item somewhere else, some to equal starts.
    for (int k = 1; k <= 20; ++k) {
        TPlannerItem moved = *s.Find(k);
        // k % 3 leaves only three starts, days 10 to 12 at 9:00, so six or seven items share each
        // start and tie further down, which tests the key index among equal starts.
        moved.Start = at(10 + k % 3, 9);
        moved.Finish = at(10 + k % 3, 10 + k % 2);
        ASSERT_TRUE(s.Update(moved));
    }
    ASSERT_EQ(s.Count(), 20);
    for (int k = 1; k <= 20; ++k) {
        const int index = s.IndexOf(k);
        ASSERT_GE(index, 0);
        EXPECT_EQ(s.At(index).Key, k);
        EXPECT_EQ(s.At(index).Subject, QStringLiteral("e%1").arg(k));
        EXPECT_EQ(s.At(index).Start, at(10 + k % 3, 9));
    }
    // No item may sort before the one ahead of it under the source's own order.
    for (int i = 1; i < s.Count(); ++i)
        EXPECT_FALSE(PlannerItemBefore(s.At(i), s.At(i - 1)));
    // Removing must also drop the key from the lookup: IndexOf gives -1, Find gives null and the
    // count falls from 20 to 19.
    EXPECT_TRUE(s.Remove(7));
    EXPECT_EQ(s.IndexOf(7), -1);
    EXPECT_EQ(s.Find(7), nullptr);
    EXPECT_EQ(s.Count(), 19);
}

TEST(PlannerSource, StartTakesTheFinishAlongAndAFinishBeforeTheStartIsRefused)
{
    TPlannerSource s;
    s.Add(item(1, "a", at(3, 9), at(3, 10)));
    // The new start 11:00 passes the finish 10:00, so the finish is dragged to 11:00 and the item
    // is left with no length.
    ASSERT_TRUE(s.SetStart(1, at(3, 11)));
    EXPECT_EQ(s.Find(1)->Start, at(3, 11));
    EXPECT_EQ(s.Find(1)->Finish, at(3, 11));

    QString error;
    // 10:00 is before the start 11:00, so the setter refuses, fills the error text and leaves the
    // finish at 11:00.
    EXPECT_FALSE(s.SetFinish(1, at(3, 10), &error));
    EXPECT_EQ(error, QStringLiteral("End time cannot be earlier than start time"));
    EXPECT_EQ(s.Find(1)->Finish, at(3, 11));
    EXPECT_TRUE(s.SetFinish(1, at(3, 12)));
    EXPECT_EQ(s.Find(1)->Finish, at(3, 12));
}

TEST(PlannerSource, ImportedBadDatesShowAtTheStartOrNotAtAll)
{
    TPlannerSource s;
    // A finish before the start is drawn at the start: the item is kept.
    ASSERT_TRUE(s.Add(item(1, "late", at(3, 10), at(3, 9))));
    // Add clamps the finish 9:00 up to the start 10:00 instead of refusing the item; an empty
    // finish is set to the start in the same way.
    EXPECT_EQ(s.Find(1)->Finish, at(3, 10));
    ASSERT_TRUE(s.Add(item(2, "no end", at(3, 10), QDateTime())));
    EXPECT_EQ(s.Find(2)->Finish, at(3, 10));
    // An unreadable start cannot be placed anywhere.
    EXPECT_FALSE(s.Add(item(3, "no start", QDateTime(), at(3, 9))));
    EXPECT_EQ(s.Count(), 2);
}

TEST(PlannerSource, RangeFindsWhatShowsIncludingLongAndEmptyItems)
{
    TPlannerSource s;
    s.Add(item(1, "before", at(1, 9), at(1, 10)));
    s.Add(item(2, "long", at(1, 9), at(8, 9)));          // from before the range into it
    s.Add(item(3, "inside", at(3, 9), at(3, 10)));
    s.Add(item(4, "empty", at(3, 0), at(3, 0)));         // no length, at the range's start
    s.Add(item(5, "ends at start", at(2, 23), at(3, 0)));
    s.Add(item(6, "after", at(4, 0), at(4, 1)));
    // The range runs from day 3 0:00 to day 4 0:00. Item 5 ends exactly at its start and item 6
    // starts exactly at its end, so both are out. Item 4 has no length but sits at its start, so
    // it is in. The result comes back in the source's order.
    const auto found = s.Range(PlannerSecs(at(3, 0)), PlannerSecs(at(4, 0)));
    QList<qint64> k;
    for (const TPlannerItem* i : found)
        k << i->Key;
    EXPECT_EQ(k, (QList<qint64>{2, 4, 3}));
}

TEST(PlannerSource, HeldChangesAreToldOnceAtTheRelease)
{
    TPlannerSource s;
    QSignalSpy spy(&s, &TPlannerSource::changed);
    // While held, the three changes below emit nothing; the release then emits changed a single
    // time.
    s.HoldRedraw();
    s.Add(item(1, "a", at(3, 9), at(3, 10)));
    s.Add(item(2, "b", at(3, 9), at(3, 10)));
    s.Remove(1);
    EXPECT_EQ(spy.count(), 0);
    s.ReleaseRedraw();
    EXPECT_EQ(spy.count(), 1);
}

TEST(PlannerSource, ARefusedUserChangePutsTheItemBack)
{
    TPlannerSource s;
    s.Add(item(1, "a", at(3, 9), at(3, 10)));
    s.Add(item(2, "b", at(3, 11), at(3, 12)));
    QList<QString> saved;
    bool accept = false;
    // Records each item the user change offers and answers with accept, so the same move can be
    // refused first and then taken.
    s.OnItemSave = [&](const TPlannerItem& i) {
        saved << i.Subject + QLatin1Char('@') + i.Start.toString(Qt::ISODate);
        return accept;
    };
    TPlannerItem moved = *s.Find(1);
    moved.Start = at(3, 13);
    moved.Finish = at(3, 14);
    // Refused: item 1 keeps its 9:00 start and the order stays {1, 2}.
    EXPECT_FALSE(s.ItemSave(moved));
    EXPECT_EQ(saved, QList<QString>{QStringLiteral("a@2011-03-03T13:00:00Z")});
    EXPECT_EQ(s.Find(1)->Start, at(3, 9));
    EXPECT_EQ(keys(s), (QList<qint64>{1, 2}));

    accept = true;
    // Accepted: item 1 now starts at 13:00, after item 2's 11:00, so it sorts second.
    EXPECT_TRUE(s.ItemSave(moved));
    EXPECT_EQ(s.Find(1)->Start, at(3, 13));
    EXPECT_EQ(keys(s), (QList<qint64>{2, 1}));
}
