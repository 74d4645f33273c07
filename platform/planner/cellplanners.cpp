/*
 * Draws a grid of day cells for a month or a year and handles selecting and dragging the items in
 * it. relayout asks the source for the items over the grid's days, groups them by day and lays out
 * each day's bars inside that day's rectangle. paintEvent draws the subclass's frame first, then
 * the bars, the pictures, the texts and the "+n" markers, and last the drop target. The mouse
 * handlers share a drag state (the item's key, the start and end days, and the press point), and a
 * release moves the item by whole days. The subclasses give the first day, the day count, each
 * day's rectangle, the heights and the frame; bar texts and "+n" texts are cached from one paint
 * to the next.
 */
#include "platform/planner/cellplanners.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kOtherMonth(0xF2, 0xF2, 0xF2);
const QColor kWeekend(0xF7, 0xF4, 0xEC);
const QColor kLines(0xC8, 0xC8, 0xC8);
// Translucent, so the cell under a drag shows through.
const QColor kDropTarget(0x33, 0x99, 0xFF, 60);

// Cell (column, row) of a grid over an area, on whole pixels: lines stay
// sharp and pictures and text are drawn without resampling.
QRectF gridCell(const QRectF& area, int column, int row, int columns, int rows)
{
    // The edges are rounded, not the sizes, so neighbouring cells share an edge with no gap: seven
    // columns over 100 pixels give edges 0, 14, 29, ..., widths of 14 and 15.
    const auto edge = [](qreal from, qreal size, int i, int n) { return std::round(from + size * i / n); };
    const qreal x0 = edge(area.left(), area.width(), column, columns), x1 = edge(area.left(), area.width(), column + 1, columns);
    const qreal y0 = edge(area.top(), area.height(), row, rows), y1 = edge(area.top(), area.height(), row + 1, rows);
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

TDayCellPlanner::TDayCellPlanner(QWidget* parent) : TPlannerView(parent) {}

void TDayCellPlanner::relayout()
{
    const QDate first = FirstDay();
    const int days = DayCount();
    // Every cell starts empty; a day without a source or with an empty rectangle stays so.
    cells_.assign(size_t(days), {});
    // The cache is keyed by item key, and clearing it past 8192 entries keeps it from growing
    // without end.
    if (texts_.size() > 8192)
        texts_.clear();  // items long gone; what shows is laid out again
    if (Source()) {
        const qint64 from = PlannerDaySecs(first);
        // One query covers every day of the grid, days times 86400 seconds from the first; the
        // result comes back as one list per day.
        const auto byDay = ItemsByDay(Source()->Range(from, from + qint64(days) * 86400), first, days);
        for (int d = 0; d < days; ++d) {
            const QRectF r = DayRect(d);
            if (!r.isEmpty())
                cells_[size_t(d)] = LayoutCell(byDay[size_t(d)], r, cellTop(), barHeight());
        }
    }
    update();
}

void TDayCellPlanner::resizeEvent(QResizeEvent*) { relayout(); }

int TDayCellPlanner::DayAt(const QPoint& p) const
{
    for (int d = 0; d < DayCount(); ++d)
        if (DayRect(d).contains(p))
            return d;
    return -1;
}

// With day -1 the days are searched in order, so an item shown on several days gives its first
// bar.
QRect TDayCellPlanner::ItemRect(qint64 key, int day) const
{
    for (int d = 0; d < int(cells_.size()); ++d) {
        if (day >= 0 && d != day)
            continue;
        for (const TCellBar& b : cells_[size_t(d)].bars)
            if (b.item->Key == key)
                return b.rect.toAlignedRect();
    }
    return {};
}

// Key 0 means no item; *day is set even when the point misses every bar.
qint64 TDayCellPlanner::keyAt(const QPoint& p, int* day) const
{
    *day = DayAt(p);
    if (*day < 0)
        return 0;
    for (const TCellBar& b : cells_[size_t(*day)].bars)
        if (b.rect.contains(p))
            return b.item->Key;
    return 0;
}

void TDayCellPlanner::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    int day = -1;
    const qint64 key = keyAt(p, &day);
    // Every left press clears the drag state; a drag starts only from a plain press on a bar.
    dragKey_ = 0;
    dragStarted_ = false;
    if (key == 0) {
        ClearSelection();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        Select(key, true);
        return;
    }
    // An item already selected keeps the selection as it is, so the press does not drop the
    // others.
    if (!IsSelected(key))
        Select(key);
    dragKey_ = key;
    dragFrom_ = dragTo_ = day;
    pressAt_ = p;
}

void TDayCellPlanner::mouseMoveEvent(QMouseEvent* event)
{
    if (dragKey_ == 0)
        return;
    const QPoint p = event->position().toPoint();
    // Until the pointer moves the drag distance, the press stays a click and the grid is not
    // repainted.
    if (!dragStarted_ && (p - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragStarted_ = true;
    // Past the edge the drag stays on the nearest day the grid has.
    const int day = DayAt(p);
    if (day >= 0)
        dragTo_ = day;
    // Repaints so that the drop target follows the pointer.
    update();
}

void TDayCellPlanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragKey_ == 0)
        return;
    // The drag state is cleared before the move. The shift is whole days in seconds: a drag from
    // day 3 to day 5 moves the item by 172800 seconds.
    const qint64 key = dragKey_;
    const int by = dragTo_ - dragFrom_;
    dragKey_ = 0;
    update();
    if (dragStarted_ && by != 0)
        moveItem(key, qint64(by) * 86400);
}

void TDayCellPlanner::mouseDoubleClickEvent(QMouseEvent* event)
{
    dragKey_ = 0;
    int day = -1;
    const qint64 key = keyAt(event->position().toPoint(), &day);
    if (key == 0)
        return;
    // Leaves the selection alone when the item is already the only one selected; otherwise selects
    // just it.
    if (!IsSelected(key) || SelectedCount() != 1)
        Select(key);
    Q_EMIT doubleClicked();
}

const QStaticText& TDayCellPlanner::barLabel(const TPlannerItem& item, int width)
{
    // The cache entry is created on first use. The returned reference must be used before the next
    // call, since an insertion can move the hash's entries.
    BarText& t = texts_[item.Key];
    // These fields are what the label and its elision depend on; a change to any of them lays the
    // text out again.
    if (t.width != width || t.subject != item.Subject || t.start != item.startSecs || t.allDay != item.AllDay) {
        t.subject = item.Subject;
        t.start = item.startSecs;
        t.allDay = item.AllDay;
        t.width = width;
        t.text = QStaticText(fontMetrics().elidedText(PlannerBarLabel(item), Qt::ElideRight, width));
        t.text.setTextFormat(Qt::PlainText);
        t.text.prepare(QTransform(), font());
    }
    return t.text;
}

void TDayCellPlanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    paintFrame(painter);
    // A bar on whole pixels has its outline, one pixel wide along its edge,
    // drawn as a grey fill under the item's colour: two solid fills cost a
    // fraction of a stroked rectangle, and the pixels are the same.
    const QColor outline(0x80, 0x80, 0x80);
    std::vector<QRectF> outlines, selected;
    for (const TCellLayout& cell : cells_) {
        for (const TCellBar& b : cell.bars) {
            const TPlannerItem& item = *b.item;
            const QColor fill = item.Colour.isValid() ? item.Colour : QColor(Qt::white);
            const bool chosen = IsSelected(item.Key);
            const QRect whole = b.rect.toRect();
            // The fast path takes only unselected bars on whole pixels that are more than 2 pixels
            // each way; the others are stroked later on a rectangle inset by half a pixel, so a
            // one-pixel pen lands on the edge pixels.
            if (!chosen && QRectF(whole) == b.rect && whole.width() > 2 && whole.height() > 2) {
                painter.fillRect(whole, outline);
                painter.fillRect(whole.adjusted(1, 1, -1, -1), fill);
                continue;
            }
            painter.fillRect(b.rect, fill);
            (chosen ? selected : outlines).push_back(b.rect.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    painter.setPen(outline);
    painter.drawRects(outlines.data(), int(outlines.size()));
    // Selected outlines are drawn after all the others, 2 pixels wide, so they lie over their
    // neighbours' outlines.
    painter.setPen(QPen(SelectionColour(), 2));
    painter.drawRects(selected.data(), int(selected.size()));
    painter.setPen(Qt::black);
    const QList<QPixmap> noImages;
    const QList<QPixmap>& images = Source() ? Source()->Images() : noImages;
    for (const TCellLayout& cell : cells_) {
        for (const TCellBar& b : cell.bars) {
            // The item's pictures at the bar's start, as the day planners
            // draw them, where the bar has room for them and its text.
            QRectF text = barTextRect(b);
            for (int icon : b.item->Icons) {
                if (!iconFits(images, icon, text, *b.item))
                    continue;
                // Each picture is centred in height, and the text's room shrinks by its width plus
                // a 1-pixel gap.
                painter.drawPixmap(QPointF(text.left(), std::round(text.top() + (text.height() - images[icon].height()) / 2)),
                                   images[icon]);
                text.setLeft(text.left() + images[icon].width() + 1);
            }
            if (barText()) {
                const TPlannerItem& item = *b.item;
                const QStaticText& laid = barLabel(item, int(text.width()));
                painter.drawStaticText(QPointF(text.left(), std::round(text.top() + (text.height() - laid.size().height()) / 2)),
                                       laid);
            }
        }
        if (cell.hidden > 0) {
            // "+n" fits its line: in a narrow cell (the year's) it is drawn
            // smaller, and the tip lists the items behind it.
            const QString more = QStringLiteral("+%1").arg(cell.hidden);
            const QFont small = moreFont(more, cell.moreRect.width());
            // At the widget's font, "+n" is cached per count; a smaller font is drawn directly, in
            // a rectangle widened and left unclipped so that the text is not cut.
            if (small == font()) {
                auto it = moreTexts_.find(cell.hidden);
                if (it == moreTexts_.end()) {
                    it = moreTexts_.insert(cell.hidden, QStaticText(more));
                    it->prepare(QTransform(), font());
                }
                const QSizeF size = it->size();
                painter.drawStaticText(cell.moreRect.center() - QPointF(size.width() / 2, size.height() / 2), *it);
            } else {
                painter.setFont(small);
                painter.drawText(cell.moreRect.adjusted(-1, -2, 1, 2), Qt::AlignCenter | Qt::TextDontClip, more);
                painter.setFont(font());
            }
        }
    }
    // The drop target is drawn last, and only once the drag has started.
    if (dragKey_ != 0 && dragStarted_ && dragTo_ >= 0)
        painter.fillRect(DayRect(dragTo_), kDropTarget);
}

QRectF TDayCellPlanner::barTextRect(const TCellBar& bar) const { return bar.rect.adjusted(2, 0, -1, 0); }

// The picture may be one pixel taller than the text rectangle: in a bar 16 high, a picture 17 high
// fits and one 18 high does not. Without bar texts nothing is kept for text, so pictures go on
// while there is width for them.
bool TDayCellPlanner::iconFits(const QList<QPixmap>& images, int icon, const QRectF& text,
                               const TPlannerItem& item) const
{
    if (icon < 0 || icon >= images.size() || text.height() < images[icon].height() - 1)
        return false;
    const qreal keep = barText() ? PlannerBarTextRoom(item, [this](const QString& t) {
        return qreal(fontMetrics().horizontalAdvance(t));
    }) : 0;
    return text.width() - images[icon].width() - 1 >= keep;
}

QFont TDayCellPlanner::moreFont(const QString& more, qreal width) const
{
    // Shrinks by half a point at a time: at 9 points it tries 8.5, 8 and so on, and stops at the
    // first size that fits or at 6.
    QFont f = font();
    // Down to six points; below that the tip tells the count.
    while (QFontMetricsF(f).horizontalAdvance(more) > width && f.pointSizeF() > 6)
        f.setPointSizeF(std::max(6.0, f.pointSizeF() - 0.5));
    return f;
}

TDayCellPlanner::DrawnBar TDayCellPlanner::BarDrawn(const TCellBar& bar) const
{
    // Follows the placement paintEvent uses for pictures and text, but elides directly instead of
    // using the cache, so it can stay const.
    DrawnBar out;
    const QList<QPixmap> noImages;
    const QList<QPixmap>& images = Source() ? Source()->Images() : noImages;
    QRectF text = barTextRect(bar);
    for (int icon : bar.item->Icons) {
        if (!iconFits(images, icon, text, *bar.item))
            continue;
        text.setLeft(text.left() + images[icon].width() + 1);
        ++out.icons;
    }
    out.textRect = text;
    if (barText())
        out.text = fontMetrics().elidedText(PlannerBarLabel(*bar.item), Qt::ElideRight, int(text.width()));
    return out;
}

QString TDayCellPlanner::ToolTipAt(const QPoint& p) const
{
    const int day = DayAt(p);
    if (day < 0 || day >= int(cells_.size()))
        return {};
    const TCellLayout& cell = cells_[size_t(day)];
    // A bar under the point wins over the "+n" marker; the marker's tip lists the hidden items one
    // per line.
    for (const TCellBar& b : cell.bars)
        if (b.rect.contains(p))
            return PlannerBarLabel(*b.item);
    if (cell.hidden > 0 && cell.moreRect.contains(p)) {
        QStringList labels;
        for (const TPlannerItem* item : cell.more)
            labels << PlannerBarLabel(*item);
        return labels.join(QLatin1Char('\n'));
    }
    return {};
}

// ---------------------------------------------------------------------------
// Month

TMonthPlanner::TMonthPlanner(QWidget* parent) : TDayCellPlanner(parent)
{
    setObjectName(QStringLiteral("PlannerMese"));
}

QDate TMonthPlanner::FirstDay() const
{
    const QDate first(Date().year(), Date().month(), 1);
    // dayOfWeek counts Monday as 1: when the first falls on a Wednesday (3), the grid starts two
    // days earlier.
    return first.addDays(1 - first.dayOfWeek());
}

int TMonthPlanner::headerHeight() const { return fontMetrics().height() + 6; }

qreal TMonthPlanner::cellTop() const { return fontMetrics().height() + 2; }

// Never lower than 18 pixels.
qreal TMonthPlanner::barHeight() const { return std::max(fontMetrics().height() + 4, 18); }

QRectF TMonthPlanner::DayRect(int day) const
{
    if (day < 0 || day >= 42)
        return {};
    // Day d lies in column d % 7 and row d / 7 of six rows under the header.
    return gridCell(QRectF(0, headerHeight(), width(), height() - headerHeight()), day % 7, day / 7, 7, 6);
}

void TMonthPlanner::paintFrame(QPainter& painter)
{
    const QLocale c = QLocale::c();
    const QDate first = FirstDay();
    const int header = headerHeight();
    painter.fillRect(QRect(0, 0, width(), header), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(Qt::black);
    for (int d = 0; d < 7; ++d) {
        const QRectF r = DayRect(d);
        // The C locale keeps the day names the same whatever the system's language; d + 1 starts
        // the row at Monday, as FirstDay does.
        painter.drawText(QRectF(r.left(), 0, r.width(), header), Qt::AlignCenter, c.dayName(d + 1, QLocale::LongFormat));
    }
    // Today is read once: each reading of the clock looks up the time zone.
    const QDate today = QDate::currentDate();
    for (int d = 0; d < 42; ++d) {
        const QRectF r = DayRect(d);
        const QDate day = first.addDays(d);
        // Today's colour wins over other-month shading, and other-month shading wins over the
        // weekend colour.
        if (day == today)
            painter.fillRect(r, PlannerTodayColour());
        else if (day.month() != Date().month())
            painter.fillRect(r, kOtherMonth);
        else if (day.dayOfWeek() >= 6)
            painter.fillRect(r, kWeekend);
        painter.setPen(kLines);
        // The rectangle is pulled in by half a pixel at the right and bottom so the line stays
        // inside the cell.
        painter.drawRect(r.adjusted(0, 0, -0.5, -0.5));
        QFont f = font();
        f.setBold(day == today);
        painter.setFont(f);
        painter.setPen(day.month() == Date().month() ? Qt::black : Qt::gray);
        painter.drawText(r.adjusted(3, 1, -3, 0), Qt::AlignRight | Qt::AlignTop, QString::number(day.day()));
        painter.setFont(font());
    }
}

// ---------------------------------------------------------------------------
// Year

TYearPlanner::TYearPlanner(QWidget* parent) : TDayCellPlanner(parent)
{
    setObjectName(QStringLiteral("PlannerAnno"));
}

QDate TYearPlanner::FirstDay() const { return QDate(Date().year(), 1, 1); }

// 365 or 366, so a leap year has one more cell.
int TYearPlanner::DayCount() const { return QDate(Date().year(), 1, 1).daysInYear(); }

int TYearPlanner::headerHeight() const { return fontMetrics().height() + 6; }

qreal TYearPlanner::barHeight() const
{
    // At least 5 pixels, otherwise the tallest picture plus one, so that every picture passes
    // iconFits's height check.
    int tallest = 5;
    if (Source())
        for (const QPixmap& image : Source()->Images())
            tallest = std::max(tallest, image.height() + 1);
    return tallest;
}

int TYearPlanner::labelWidth() const { return fontMetrics().horizontalAdvance(QStringLiteral("Sep ")) + 8; }

QRectF TYearPlanner::DayRect(int day) const
{
    const QDate d = FirstDay().addDays(day);
    // An index past the year's last day has no cell.
    if (day < 0 || d.year() != Date().year())
        return {};
    // Column is the day of the month and row the month; in a 31 by 12 grid a short month leaves
    // the cells at its end undrawn.
    return gridCell(QRectF(labelWidth(), headerHeight(), width() - labelWidth(), height() - headerHeight()),
                    d.day() - 1, d.month() - 1, 31, 12);
}

void TYearPlanner::paintFrame(QPainter& painter)
{
    const QLocale c = QLocale::c();
    const int header = headerHeight(), label = labelWidth();
    // The same cell sizes gridCell uses but unrounded, so the headers line up with the cells to
    // within a pixel.
    const qreal w = qreal(width() - label) / 31, h = qreal(height() - header) / 12;
    painter.fillRect(QRect(0, 0, width(), header), QColor(0xF0, 0xF0, 0xF0));
    painter.fillRect(QRect(0, header, label, height() - header), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(Qt::black);
    for (int d = 1; d <= 31; ++d)
        painter.drawText(QRectF(label + (d - 1) * w, 0, w, header), Qt::AlignCenter, QString::number(d));
    for (int m = 1; m <= 12; ++m)
        painter.drawText(QRectF(4, header + (m - 1) * h, label - 4, h), Qt::AlignLeft | Qt::AlignVCenter,
                         c.monthName(m, QLocale::ShortFormat));
    const QDate today = QDate::currentDate();
    // There is no other-month shading here, since every cell drawn lies in the year.
    for (int day = 0; day < DayCount(); ++day) {
        const QRectF r = DayRect(day);
        if (FirstDay().addDays(day) == today)
            painter.fillRect(r, PlannerTodayColour());
        else if (FirstDay().addDays(day).dayOfWeek() >= 6)
            painter.fillRect(r, kWeekend);
        painter.setPen(kLines);
        painter.drawRect(r.adjusted(0, 0, -0.5, -0.5));
    }
}
