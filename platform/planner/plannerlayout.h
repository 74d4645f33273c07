#pragma once

// Where the planners draw their items, as plain functions of the items and
// the geometry, so that tests check the layout without a window and the
// widgets only paint and hit-test what these return.

#include "platform/planner/plannersource.h"

#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

// Today in every planner: the title or cell of today in this colour, and
// today's column of a day planner tinted with the lighter one.
inline QColor PlannerTodayColour() { return QColor(0xFF, 0xD8, 0x80); }
inline QColor PlannerTodayTint() { return QColor(0xFF, 0xD8, 0x80, 40); }

// A day planner's days: `days` columns from firstDay, side by side in
// `area`, whose top is 00:00 and bottom 24:00.
struct TDayGeometry {
    QDate firstDay;
    int days = 1;
    QRectF area;
    int slotMinutes = 30;   // an item is never drawn shorter than one slot
    qreal floorWidth = 12;  // no lane is drawn narrower; the rest shows as "+n"
};

// One timed item's part on one day: its lane of `lanes` side by side.
struct TDayBox {
    const TPlannerItem* item = nullptr;
    int day = 0;
    QRectF rect;
    int lane = 0;
    int lanes = 1;
};

// Items of a group of overlapping ones that found no room: "+count". rect
// is the lane they would have taken, group the group's span across the day.
struct TMoreMark {
    int day = 0;
    QRectF rect;
    int count = 0;
    QRectF group;
};

// The box a "+n" mark is drawn in, for its text of textSize: at the bottom
// of its lane and as wide as the lane, or, when the lane is narrower than
// the text, across the whole day (wider still, centred on the day, when the
// day is too). The text always fits inside.
QRectF PlannerMoreBox(const TMoreMark& mark, const QSizeF& textSize);

// The text of an item's box in a day planner, whose label is its start time
// and subject: the label when every word of it fits the width (the box
// wraps at spaces), else the time alone when that fits, else nothing; an
// item without a time (time empty) keeps its label. Never a word broken
// letter by letter.
QString PlannerBoxText(const QString& time, const QString& subject, qreal width,
                       const std::function<qreal(const QString&)>& widthOf);

// An item of the all-day lane, over the shown days firstDay..lastDay, on row `row`.
struct TAllDayBar {
    const TPlannerItem* item = nullptr;
    int firstDay = 0;
    int lastDay = 0;
    int row = 0;
};

struct TDayLayout {
    std::vector<TDayBox> boxes;
    std::vector<TMoreMark> more;
    std::vector<TAllDayBar> allDay;
    int allDayRows = 0;
};

// Lays out the items that show in the days (as TPlannerSource::Range gives
// them): all-day items and those of 24 hours or more in the all-day lane,
// the others on each day they touch, overlapping ones side by side in the
// fewest lanes (an item takes the first lane free at its start), a group
// wider than the floor allows cut to the lanes that fit and "+n".
TDayLayout LayoutDays(const std::vector<const TPlannerItem*>& items, const TDayGeometry& geometry);

// The day index (from firstDay) of a moment; may be outside the shown days.
int PlannerDayIndex(const QDate& firstDay, qint64 secs);

// For `days` days from firstDay, the items that touch each day, in order.
std::vector<std::vector<const TPlannerItem*>> ItemsByDay(const std::vector<const TPlannerItem*>& items,
                                                         const QDate& firstDay, int days);

// A day cell of the month or year planner: the bars that fit below `top`,
// one per item, and how many did not fit (then the last line holds "+n").
struct TCellBar {
    const TPlannerItem* item = nullptr;
    QRectF rect;
};
struct TCellLayout {
    std::vector<TCellBar> bars;
    int hidden = 0;
    QRectF moreRect;
    // The items behind "+n", in order.
    std::vector<const TPlannerItem*> more;
};
TCellLayout LayoutCell(const std::vector<const TPlannerItem*>& dayItems, const QRectF& cell, qreal top,
                       qreal barHeight);

// The text of a month bar, and what it keeps when the bar is narrow: its
// start time (none for an all-day item) with the subject, and the room that
// the time and the first letters of the subject need, so that the item's
// pictures give way before the text does.
QString PlannerBarLabel(const TPlannerItem& item);
qreal PlannerBarTextRoom(const TPlannerItem& item, const std::function<qreal(const QString&)>& widthOf);

// The title of a day column: the weekday with the whole date when it fits
// `width` as measured by widthOf, else the weekday with day and month, else
// day and month alone. A week in a narrow window then names its days instead
// of showing texts cut at both ends.
QString PlannerDayTitle(const QDate& day, const std::function<qreal(const QString&)>& widthOf, qreal width);
