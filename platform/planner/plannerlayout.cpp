/*
 * Turns planner items and a geometry into rectangles and texts, with widths measured through the
 * caller's widthOf so no font is needed here. LayoutDays splits each timed item into one piece per
 * day it touches. It sorts each day's pieces, cuts them into groups that overlap in a chain, and
 * hands each group to placeGroup, which picks lanes and emits boxes and "+n" marks. Items of the
 * all-day lane get rows instead of pieces. For month and year cells, ItemsByDay lists each day's
 * items and LayoutCell stacks them as bars. All moments are PlannerSecs counts.
 */
#include "platform/planner/plannerlayout.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Rounds toward minus infinity, unlike C++ division, which truncates: floorDiv(-1, 86400) is -1,
// so a moment one second before firstDay falls on day -1, not day 0. b must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// A timed item's part of one day, in PlannerSecs, cut to that day.
struct Piece {
    const TPlannerItem* item;
    qint64 from;
    qint64 to;  // what is drawn: at least one slot
};

// Places one group of overlapping pieces of a day into lanes.
void placeGroup(const std::vector<Piece>& group, int day, qint64 dayStart, const TDayGeometry& g, TDayLayout& out)
{
    // Pieces arrive sorted by start, so each takes the lowest lane whose last piece ended at or
    // before its start; laneEnds holds each lane's last end. Example: 9:00-10:00, 9:30-11:00 and
    // 10:00-10:30 take lanes 0, 1 and 0.
    std::vector<qint64> laneEnds;
    std::vector<int> laneOf(group.size());
    for (size_t i = 0; i < group.size(); ++i) {
        size_t lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > group[i].from)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(0);
        laneEnds[lane] = group[i].to;
        laneOf[i] = int(lane);
    }
    const int lanes = int(laneEnds.size());
    const qreal dayWidth = g.area.width() / g.days;
    // When there are more lanes than fit, one column is kept for the "+n" mark. Example: dayWidth
    // 50 and floorWidth 12 give fit 4, so 6 lanes show 3 lanes in 4 columns of 12.5. With fit 1
    // the one lane shown still leaves a second column for the mark.
    const int fit = std::max(1, int(std::floor(dayWidth / g.floorWidth)));
    const int shown = lanes <= fit ? lanes : std::max(1, fit - 1);
    const int columns = lanes <= fit ? lanes : shown + 1;
    const qreal laneWidth = dayWidth / columns;
    const qreal x0 = g.area.left() + day * dayWidth;
    // Maps seconds after the day's midnight linearly onto the area's height: 43200 (noon) lands
    // halfway down.
    const auto y = [&](qint64 secs) { return g.area.top() + qreal(secs - dayStart) / 86400.0 * g.area.height(); };
    int hidden = 0;
    qint64 top = group.front().from;
    for (size_t i = 0; i < group.size(); ++i) {
        // Pieces in lanes past the shown ones are only counted.
        if (laneOf[i] >= shown) {
            ++hidden;
            continue;
        }
        TDayBox box;
        box.item = group[i].item;
        box.day = day;
        box.lane = laneOf[i];
        box.lanes = columns;
        box.rect = QRectF(x0 + laneOf[i] * laneWidth, y(group[i].from), laneWidth, y(group[i].to) - y(group[i].from));
        out.boxes.push_back(box);
    }
    if (hidden > 0) {
        // One slot's height keeps the mark visible over a short group. top is the group's earliest
        // start because the pieces are sorted, and bottom is its latest end.
        const qreal slot = g.area.height() * g.slotMinutes / 1440.0;
        qint64 bottom = top;
        for (const Piece& p : group)
            bottom = std::max(bottom, p.to);
        out.more.push_back({day, QRectF(x0 + shown * laneWidth, y(top), laneWidth, std::max(slot, y(bottom) - y(top))),
                            hidden, QRectF(x0, y(top), dayWidth, std::max(slot, y(bottom) - y(top)))});
    }
}

}  // namespace

// Example: 90000 seconds after firstDay's midnight is day 1; one second before it is day -1.
int PlannerDayIndex(const QDate& firstDay, qint64 secs)
{
    return int(floorDiv(secs - PlannerDaySecs(firstDay), 86400));
}

TDayLayout LayoutDays(const std::vector<const TPlannerItem*>& items, const TDayGeometry& g)
{
    TDayLayout out;
    if (g.days <= 0 || !g.firstDay.isValid())
        return out;
    const qint64 first = PlannerDaySecs(g.firstDay);
    // One slot in seconds, at least one minute even when slotMinutes is zero or negative.
    const qint64 slot = qint64(std::max(1, g.slotMinutes)) * 60;

    // The all-day lane: the first row whose last bar ends before the item's first day.
    std::vector<int> rowEnds;
    std::vector<std::vector<Piece>> perDay(size_t(g.days));
    for (const TPlannerItem* item : items) {
        if (item->InAllDayLane()) {
            // An item's last moment is one second before its finish, so one ending exactly at
            // midnight stays off the next day; an item of no length covers only its start. a > b
            // means it lies wholly outside the shown days.
            const qint64 last = item->finishSecs > item->startSecs ? item->finishSecs - 1 : item->startSecs;
            const int a = std::max(0, PlannerDayIndex(g.firstDay, item->startSecs));
            const int b = std::min(g.days - 1, PlannerDayIndex(g.firstDay, last));
            if (a > b)
                continue;
            size_t row = 0;
            // Example: a bar on days 0-2 holds row 0, so a bar from day 2 goes to row 1, while one
            // from day 3 takes row 0 again.
            while (row < rowEnds.size() && rowEnds[row] >= a)
                ++row;
            if (row == rowEnds.size())
                rowEnds.push_back(0);
            rowEnds[row] = b;
            out.allDay.push_back({item, a, b, int(row)});
            continue;
        }
        const int a = std::max(0, PlannerDayIndex(g.firstDay, item->startSecs));
        const qint64 lastMoment = item->finishSecs > item->startSecs ? item->finishSecs - 1 : item->startSecs;
        const int b = std::min(g.days - 1, PlannerDayIndex(g.firstDay, lastMoment));
        for (int day = a; day <= b; ++day) {
            // The piece starts at the later of the item's start and midnight and lasts at least
            // one slot without passing the next midnight; a short piece near midnight is moved
            // back instead. Example, slot 1800: 23:50-23:55 gives to 24:00, then from 23:30.
            const qint64 dayStart = first + qint64(day) * 86400, dayEnd = dayStart + 86400;
            qint64 from = std::max(item->startSecs, dayStart);
            const qint64 to = std::min(dayEnd, std::max(std::min(item->finishSecs, dayEnd), from + slot));
            from = std::min(from, to - slot);
            perDay[size_t(day)].push_back({item, from, to});
        }
    }
    out.allDayRows = int(rowEnds.size());

    for (int day = 0; day < g.days; ++day) {
        std::vector<Piece>& pieces = perDay[size_t(day)];
        // Start order is what placeGroup's lane choice needs; on equal starts the longer piece
        // goes first and takes the lower lane, and stable_sort keeps the items' order for equal
        // pieces.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& x, const Piece& y) {
            return x.from != y.from ? x.from < y.from : x.to > y.to;
        });
        const qint64 dayStart = first + qint64(day) * 86400;
        std::vector<Piece> group;
        qint64 groupEnd = 0;
        for (const Piece& p : pieces) {
            // A piece starting at or after the latest end so far begins a new group, so pieces
            // that only touch (one ends 10:00, the next starts 10:00) get lanes of their own.
            if (!group.empty() && p.from >= groupEnd) {
                placeGroup(group, day, dayStart, g, out);
                group.clear();
            }
            groupEnd = group.empty() ? p.to : std::max(groupEnd, p.to);
            group.push_back(p);
        }
        if (!group.empty())
            placeGroup(group, day, dayStart, g, out);
    }
    return out;
}

std::vector<std::vector<const TPlannerItem*>> ItemsByDay(const std::vector<const TPlannerItem*>& items,
                                                         const QDate& firstDay, int days)
{
    // Negative days give an empty result. The last-moment rule matches LayoutDays, and each day
    // keeps the order of items.
    std::vector<std::vector<const TPlannerItem*>> out(size_t(std::max(0, days)));
    for (const TPlannerItem* item : items) {
        const qint64 last = item->finishSecs > item->startSecs ? item->finishSecs - 1 : item->startSecs;
        const int a = std::max(0, PlannerDayIndex(firstDay, item->startSecs));
        const int b = std::min(days - 1, PlannerDayIndex(firstDay, last));
        for (int day = a; day <= b; ++day)
            out[size_t(day)].push_back(item);
    }
    return out;
}

TCellLayout LayoutCell(const std::vector<const TPlannerItem*>& dayItems, const QRectF& cell, qreal top,
                       qreal barHeight)
{
    TCellLayout out;
    if (barHeight <= 0)
        return out;
    const int n = int(dayItems.size());
    // Example: a cell 100 high, top 20 and barHeight 16 give fit 5. Then 7 items show 4 bars and
    // hide 3, while 5 items all show. When fit is 0, every item is hidden.
    const int fit = std::max(0, int(std::floor((cell.height() - top) / barHeight)));
    const int shown = n <= fit ? n : std::max(0, fit - 1);
    for (int i = 0; i < shown; ++i)
        out.bars.push_back({dayItems[size_t(i)],
                            QRectF(cell.left() + 1, cell.top() + top + i * barHeight, cell.width() - 2, barHeight - 1)});
    out.hidden = n - shown;
    if (out.hidden > 0)
        out.moreRect = QRectF(cell.left() + 1, cell.top() + top + shown * barHeight, cell.width() - 2, barHeight);
    out.more.assign(dayItems.begin() + shown, dayItems.end());
    return out;
}

QString PlannerBarLabel(const TPlannerItem& item)
{
    return item.AllDay ? item.Subject : item.Start.toString(QStringLiteral("hh:mm ")) + item.Subject;
}

qreal PlannerBarTextRoom(const TPlannerItem& item, const std::function<qreal(const QString&)>& widthOf)
{
    // The time and three letters of the subject, or the whole label when it
    // is shorter than that.
    constexpr int kLetters = 3;
    // Example: "Meeting" at 09:30 is measured as "09:30 Mee…", while a subject of three letters or
    // fewer is measured whole.
    const QString subject = item.Subject.size() > kLetters ? item.Subject.left(kLetters) + QChar(0x2026)
                                                           : item.Subject;
    return widthOf(item.AllDay ? subject : item.Start.toString(QStringLiteral("hh:mm ")) + subject);
}

QRectF PlannerMoreBox(const TMoreMark& mark, const QSizeF& textSize)
{
    // The text plus 6 across and 2 down, rounded up. A lane too narrow for it hands the box to the
    // group's span across the day, or to the text's width centred on it.
    const qreal w = std::ceil(textSize.width()) + 6, h = std::ceil(textSize.height()) + 2;
    QRectF box;
    if (mark.rect.width() >= w) {
        box.setLeft(mark.rect.left());
        box.setWidth(mark.rect.width());
    } else {
        const qreal width = std::max(mark.group.width(), w);
        box.setLeft(mark.group.center().x() - width / 2);
        box.setWidth(width);
    }
    // At the lane's bottom; a group shorter than the text gets the box from its top.
    const qreal top = std::max(mark.rect.top(), mark.rect.bottom() - h);
    box.setTop(top);
    box.setHeight(h);
    return box;
}

QString PlannerBoxText(const QString& time, const QString& subject, qreal width,
                       const std::function<qreal(const QString&)>& widthOf)
{
    const QString label = time.isEmpty() ? subject : time + QLatin1Char(' ') + subject;
    if (time.isEmpty())
        return label;
    // The box wraps at spaces, so only a single word wider than width forces the fallback.
    // Example: at width 40, a "Stand-up" measuring 50 leaves "09:00" if that fits. A label without
    // a time is returned unmeasured.
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return widthOf(w) <= width; }))
        return label;
    return widthOf(time) <= width ? time : QString();
}

QString PlannerDayTitle(const QDate& day, const std::function<qreal(const QString&)>& widthOf, qreal width)
{
    // The C locale gives the same weekday abbreviations whatever the user's locale. The last
    // format is returned without measuring, so it can still be wider than width.
    const QLocale c = QLocale::c();
    for (const char* format : {"ddd dd/MM/yyyy", "ddd dd/MM"}) {
        const QString title = c.toString(day, QString::fromLatin1(format));
        if (widthOf(title) <= width)
            return title;
    }
    return c.toString(day, QStringLiteral("dd/MM"));
}
