// The planners' layout as plain functions: lanes and rectangles of a day,
// the all-day lane, and the bars and hidden count of a month or year cell.

#include "platform/planner/plannercalendar.h"
#include "platform/planner/plannerlayout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include <deque>

namespace {

QDateTime at(int d, int h, int mi = 0) { return QDateTime(QDate(2011, 3, d), QTime(h, mi), Qt::UTC); }

// Items made in a source, handed to the layout as the source's range gives them.
struct Items {
    TPlannerSource source;
    qint64 next = 1;
    qint64 add(const QDateTime& s, const QDateTime& f, bool allDay = false)
    {
        TPlannerItem i;
        i.Key = next++;
        i.Subject = QStringLiteral("e%1").arg(i.Key);
        i.Start = s;
        i.Finish = f;
        i.AllDay = allDay;
        source.Add(i);
        return i.Key;
    }
    std::vector<const TPlannerItem*> range(const QDate& first, int days) const
    {
        const qint64 from = PlannerDaySecs(first);
        return source.Range(from, from + qint64(days) * 86400);
    }
};

// A day of 1440 pixels: one pixel a minute, 200 wide.
TDayGeometry oneDay(int d = 3, int days = 1)
{
    TDayGeometry g;
    g.firstDay = QDate(2011, 3, d);
    g.days = days;
    g.area = QRectF(0, 0, 200.0 * days, 1440);
    return g;
}

const TDayBox* boxOf(const TDayLayout& l, qint64 key, int day = -1)
{
    for (const TDayBox& b : l.boxes)
        if (b.item->Key == key && (day < 0 || b.day == day))
            return &b;
    return nullptr;
}

bool overlap(const QRectF& a, const QRectF& b) { return a.intersected(b).width() > 0.01 && a.intersected(b).height() > 0.01; }

}  // namespace

TEST(PlannerLayout, DayLanesFollowTheOverlaps)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QDateTime, QDateTime>> items;
        std::vector<int> lanes;  // per item, in order of adding
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"no overlap", {{at(3, 9), at(3, 10)}, {at(3, 11), at(3, 12)}}, {0, 0}, {1, 1}},
        {"two overlapping", {{at(3, 9), at(3, 11)}, {at(3, 10), at(3, 12)}}, {0, 1}, {2, 2}},
        {"chain A-B-C, A and C apart",
         {{at(3, 9), at(3, 10)}, {at(3, 9, 30), at(3, 11)}, {at(3, 10, 30), at(3, 12)}},
         {0, 1, 0},
         {2, 2, 2}},
        {"end touching start", {{at(3, 9), at(3, 10)}, {at(3, 10), at(3, 11)}}, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        Items items;
        std::vector<qint64> keys;
        for (const auto& [s, f] : c.items)
            keys.push_back(items.add(s, f));
        const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), 1), oneDay());
        ASSERT_EQ(l.boxes.size(), keys.size()) << c.name;
        EXPECT_TRUE(l.more.empty()) << c.name;
        for (size_t i = 0; i < keys.size(); ++i) {
            const TDayBox* b = boxOf(l, keys[i]);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(b->lane, c.lanes[i]) << c.name << " item " << i;
            EXPECT_EQ(b->lanes, c.columns[i]) << c.name << " item " << i;
            EXPECT_DOUBLE_EQ(b->rect.width(), 200.0 / c.columns[i]) << c.name;
            const QDateTime& s = c.items[i].first;
            EXPECT_DOUBLE_EQ(b->rect.top(), s.time().hour() * 60 + s.time().minute()) << c.name;
        }
        for (const TDayBox& a : l.boxes)
            for (const TDayBox& b : l.boxes)
                if (&a != &b)
                    EXPECT_FALSE(overlap(a.rect, b.rect)) << c.name;
    }
}

TEST(PlannerLayout, AcrossMidnightIsDrawnOnEachDay)
{
    Items items;
    const qint64 k = items.add(at(3, 22), at(4, 2));
    const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), 2), oneDay(3, 2));
    const TDayBox* first = boxOf(l, k, 0);
    const TDayBox* second = boxOf(l, k, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rect, QRectF(0, 22 * 60, 200, 120));
    EXPECT_EQ(second->rect, QRectF(200, 0, 200, 120));
    EXPECT_TRUE(l.allDay.empty());
}

TEST(PlannerLayout, AFinishBeforeTheStartIsDrawnAtTheStartOneSlotHigh)
{
    Items items;
    const qint64 k = items.add(at(3, 10), at(3, 9));
    const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), 1), oneDay());
    const TDayBox* b = boxOf(l, k);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect, QRectF(0, 600, 200, 30));
}

TEST(PlannerLayout, AllDayAndDayLongItemsLieInTheirOwnLane)
{
    Items items;
    const qint64 allDay = items.add(at(3, 0), at(3, 23, 55), true);
    const qint64 dayLong = items.add(at(3, 12), at(4, 12));
    const qint64 week = items.add(at(1, 0), at(20, 0));
    const qint64 timed = items.add(at(3, 9), at(3, 10));
    const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), 3), oneDay(3, 3));
    ASSERT_EQ(l.allDay.size(), 3u);
    EXPECT_EQ(l.boxes.size(), 1u);
    EXPECT_EQ(l.boxes.front().item->Key, timed);
    for (const TAllDayBar& b : l.allDay) {
        if (b.item->Key == allDay)
            EXPECT_EQ(std::make_pair(b.firstDay, b.lastDay), std::make_pair(0, 0));
        else if (b.item->Key == dayLong)
            EXPECT_EQ(std::make_pair(b.firstDay, b.lastDay), std::make_pair(0, 1));
        else if (b.item->Key == week)
            EXPECT_EQ(std::make_pair(b.firstDay, b.lastDay), std::make_pair(0, 2));  // cut to the shown days
    }
    EXPECT_EQ(l.allDayRows, 3);  // all three share day 0
}

TEST(PlannerLayout, ManyItemsInOneHourNarrowToTheFloorAndCountTheRest)
{
    for (int count : {30, 100}) {
        Items items;
        for (int i = 0; i < count; ++i)
            items.add(at(3, 9), at(3, 10));
        TDayGeometry g = oneDay();
        g.floorWidth = 12;  // 200 / 12: 16 columns, the last for "+n"
        const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), 1), g);
        ASSERT_EQ(l.more.size(), 1u) << count;
        EXPECT_EQ(int(l.boxes.size()) + l.more.front().count, count);
        EXPECT_EQ(l.boxes.size(), 15u) << count;
        for (const TDayBox& b : l.boxes)
            EXPECT_GE(b.rect.width(), g.floorWidth);
        for (const TDayBox& a : l.boxes) {
            EXPECT_FALSE(overlap(a.rect, l.more.front().rect));
            for (const TDayBox& b : l.boxes)
                if (&a != &b)
                    EXPECT_FALSE(overlap(a.rect, b.rect));
        }
    }
}

TEST(PlannerLayout, ACellShowsWhatFitsAndCountsTheRest)
{
    Items items;
    for (int i = 0; i < 7; ++i)
        items.add(at(3, 8 + i), at(3, 9 + i));
    const auto byDay = ItemsByDay(items.range(QDate(2011, 3, 1), 5), QDate(2011, 3, 1), 5);
    ASSERT_EQ(byDay[2].size(), 7u);
    EXPECT_TRUE(byDay[1].empty());
    const QRectF cell(0, 0, 100, 100);
    struct Case {
        qreal bar;
        size_t shown;
        int hidden;
    };
    // 100 - 16 of day number: 84 pixels.
    for (const Case& c : {Case{12, 7, 0}, Case{20, 3, 4}, Case{90, 0, 7}}) {
        const TCellLayout l = LayoutCell(byDay[2], cell, 16, c.bar);
        EXPECT_EQ(l.bars.size(), c.shown) << c.bar;
        EXPECT_EQ(l.hidden, c.hidden) << c.bar;
        for (const TCellBar& b : l.bars)
            EXPECT_TRUE(cell.contains(b.rect)) << c.bar;
        if (c.hidden > 0)
            EXPECT_TRUE(cell.contains(l.moreRect) || c.bar > 84) << c.bar;
    }
}

TEST(PlannerLayout, ADayTitleShortensToWhatFitsItsColumn)
{
    // Ten pixels a character keeps the widths easy to read.
    const auto widthOf = [](const QString& s) { return qreal(s.size()) * 10; };
    const QDate monday(2011, 3, 7);
    struct Case {
        qreal width;
        const char* title;
    };
    const Case cases[] = {
        {300, "Mon 07/03/2011"},
        {140, "Mon 07/03/2011"},  // exactly as wide as the whole title
        {139, "Mon 07/03"},
        {90, "Mon 07/03"},
        {89, "07/03"},
        {20, "07/03"},  // nothing shorter is left: the day and month, cut by the column
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlannerDayTitle(monday, widthOf, c.width), QString::fromLatin1(c.title)) << c.width;
}

namespace {

// The "+n" box of a crowded day holds its whole text, in a wide lane, a lane
// narrower than the text and a day narrower than the text; it sits at the
// bottom of the crowd.
TEST(PlannerLayout, TheMoreMarkBoxHoldsItsWholeText)
{
    const QFontMetrics fm{QFont()};
    struct Case {
        const char* what;
        int items;
        int days;
        qreal width;  // of all the days
        qreal floor;
    };
    const Case cases[] = {
        {"one day, a lane wide enough", 30, 1, 600, 40},
        {"a week of 5000 events in a day, lanes narrower than the text", 5000, 7, 560, 12},
        {"a day narrower than the text", 100, 7, 70, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Items items;
        for (int i = 0; i < c.items; ++i)
            items.add(at(3, 10), at(3, 11));
        TDayGeometry g = oneDay(3, c.days);
        g.area.setWidth(c.width);
        g.floorWidth = c.floor;
        const TDayLayout l = LayoutDays(items.range(QDate(2011, 3, 3), c.days), g);
        ASSERT_EQ(l.more.size(), 1u);
        const TMoreMark& m = l.more.front();
        const QString label = QStringLiteral("+%1").arg(m.count);
        const QRectF box = PlannerMoreBox(m, fm.size(Qt::TextSingleLine, label));
        const QRect text = fm.boundingRect(box.toAlignedRect(), Qt::AlignCenter, label);
        EXPECT_TRUE(box.contains(QRectF(text))) << label.toStdString() << " in " << box.width() << " px";
        EXPECT_DOUBLE_EQ(box.bottom(), m.rect.bottom());
        if (m.rect.width() < fm.horizontalAdvance(label))
            EXPECT_GE(box.width(), m.group.width()) << "across the whole day";
        else
            EXPECT_DOUBLE_EQ(box.width(), m.rect.width());
    }
}

// What a narrowing box of an item shows: the time and subject, the time
// alone, then nothing; never a word broken up.
TEST(PlannerLayout, ANarrowItemBoxShowsTheTimeOnlyThenNothing)
{
    const auto widthOf = [](const QString& s) { return qreal(s.size()) * 10; };
    struct Case {
        const char* time;
        qreal width;
        const char* text;
    };
    const Case cases[] = {
        {"13:00", 100, "13:00 Overall review"},  // wraps at the space
        {"13:00", 70, "13:00 Overall review"},   // every word just fits
        {"13:00", 60, "13:00"},
        {"13:00", 50, "13:00"},
        {"13:00", 40, ""},
        {"", 20, "Overall review"},  // an all-day bar has no time: it elides instead
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlannerBoxText(QString::fromLatin1(c.time), QStringLiteral("Overall review"), c.width, widthOf),
                  QString::fromLatin1(c.text))
            << c.width;
}

}  // namespace

namespace {

// A weekday title of the pickers' calendar: whole, or three letters, never cut.
TEST(PlannerLayout, ACalendarDayTitleIsWholeOrThreeLetters)
{
    const auto widthOf = [](const QString& s) { return qreal(s.size()) * 10; };
    const struct {
        qreal width;
        const char* title;
    } cases[] = {{100, "Mercoledi"}, {90, "Mercoledi"}, {89, "Mer"}, {20, "Mer"}};
    for (const auto& c : cases)
        EXPECT_EQ(CalendarDayTitle(QStringLiteral("Mercoledi"), c.width, widthOf), QString::fromLatin1(c.title))
            << c.width;
}

}  // namespace
