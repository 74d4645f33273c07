/*
 * Draws and drives a day or week planner with three bands: a header of day titles, an all-day lane
 * of bars, and a scrollable timed area. Items in the timed area are placed by LayoutDays in
 * content coordinates, where y runs from 0 to contentHeight, and toWidget shifts them into the
 * widget. relayout rebuilds layout_ from the source's items for the shown days, and painting and
 * hit-testing read only layout_. A press either picks an item through hitAt or starts a range.
 * Each move recomputes ghost_, a changed copy of the dragged item, and a release hands the ghost
 * to the source's ItemSave. One reused QLineEdit renames items in place and is closed by Enter,
 * Esc, focus loss, scrolling, resizing or a new press.
 */
#include "platform/planner/dayplanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The axis width is the strip left of the timed area that holds the hour labels.
constexpr int kAxisWidth = 48;
// Pixels per slot: with 30-minute slots a day is 48 × 20 = 960 px tall.
constexpr int kSlotHeight = 20;
constexpr int kBarHeight = 18;
constexpr int kEdge = 5;  // pixels above an item's lower edge that resize it
// kInactive fills slots outside the active hours; kRange is the translucent fill of a chosen
// range.
const QColor kInactive(0xEE, 0xF1, 0xF6);
const QColor kRange(0x33, 0x99, 0xFF, 70);

}  // namespace

TDayPlanner::TDayPlanner(Mode mode, QWidget* parent) : TPlannerView(parent), mode_(mode)
{
    setObjectName(mode == WeekMode ? QStringLiteral("PlannerSettimana") : QStringLiteral("PlannerOggi"));
    scroll_ = new QScrollBar(Qt::Vertical, this);
    // The editor keeps the geometry it had when opened, so scrolling closes it (keeping its text)
    // instead of leaving it over the wrong slot.
    connect(scroll_, &QScrollBar::valueChanged, this, [this] {
        CloseEditor(true);
        update();
    });
    renameTimer_.setSingleShot(true);
    // The timer runs for the double-click interval; a double click stops it in
    // mouseDoubleClickEvent, so only a lone click renames.
    connect(&renameTimer_, &QTimer::timeout, this, [this] { EditItem(renameKey_); });
    setMouseTracking(false);
}

QDate TDayPlanner::FirstDay() const
{
    const QDate d = Date();
    // Qt numbers Monday 1 to Sunday 7, so a Thursday (4) moves back 3 days to its Monday.
    return mode_ == WeekMode ? d.addDays(1 - d.dayOfWeek()) : d;
}

void TDayPlanner::SetActiveHours(int from, int to)
{
    activeFrom_ = std::clamp(from, 0, 24);
    // The end is at least the start, so SetActiveHours(9, 5) gives 9..9, an empty band where every
    // slot paints as inactive.
    activeTo_ = std::clamp(to, activeFrom_, 24);
    update();
}

int TDayPlanner::headerHeight() const { return fontMetrics().height() + 8; }

// One row is reserved even with no all-day items; 3 rows give 3 × 18 + 4 = 58 px.
int TDayPlanner::allDayHeight() const { return std::max(1, layout_.allDayRows) * kBarHeight + 4; }

QRect TDayPlanner::timedRect() const
{
    const int top = headerHeight() + allDayHeight();
    const int sb = scroll_->sizeHint().width();
    // The timed area starts right of the axis and below the lane, and stops at the scroll bar;
    // both sizes are clamped at 0 for a tiny widget.
    return QRect(kAxisWidth, top, std::max(0, width() - kAxisWidth - sb), std::max(0, height() - top));
}

qreal TDayPlanner::slotHeight() const { return kSlotHeight; }

// 1440 minutes over the slot length, times the slot height: 1440 / 30 × 20 = 960.
qreal TDayPlanner::contentHeight() const { return 1440.0 / slotMinutes_ * slotHeight(); }

int TDayPlanner::scrollOffset() const { return scroll_->value(); }

QRectF TDayPlanner::toWidget(const QRectF& content) const
{
    // Content y 400 with the timed top at 60 and the scroll at 300 lands at widget y 160.
    return content.translated(0, timedRect().top() - scrollOffset());
}

QRectF TDayPlanner::allDayBarRect(const TAllDayBar& bar) const
{
    const QRect timed = timedRect();
    // Every day gets an equal share of the timed width; a bar spans its days inclusively, is inset
    // by 1 px, and sits at its row below the header.
    const qreal dayWidth = qreal(timed.width()) / Days();
    return QRectF(timed.left() + bar.firstDay * dayWidth + 1, headerHeight() + 2 + bar.row * kBarHeight,
                  (bar.lastDay - bar.firstDay + 1) * dayWidth - 2, kBarHeight - 2);
}

int TDayPlanner::dayAt(const QPoint& p) const
{
    const QRect timed = timedRect();
    // Guards the division by a zero day width when the widget has collapsed.
    if (timed.width() <= 0)
        return 0;
    // floor keeps points left of the timed area negative before the clamp, so the axis maps to day
    // 0 and anything right of the columns maps to the last day.
    const int day = int(std::floor(qreal(p.x() - timed.left()) / (qreal(timed.width()) / Days())));
    return std::clamp(day, 0, Days() - 1);
}

qint64 TDayPlanner::secsAt(const QPoint& p) const
{
    const QRect timed = timedRect();
    // y is clamped to the content, so points above or below the timed area read as the day's start
    // or end; y 480 of 960 adds 43200 seconds, noon.
    const qreal y = std::clamp(qreal(p.y() - timed.top() + scrollOffset()), 0.0, contentHeight());
    return PlannerDaySecs(FirstDay()) + qint64(dayAt(p)) * 86400 + qint64(y / contentHeight() * 86400);
}

qint64 TDayPlanner::snap(qint64 secs) const
{
    const qint64 slot = qint64(slotMinutes_) * 60;
    // C++ % can be negative, so the remainder is folded into 0..slot-1 and this always floors.
    // With slot 1800, 4000 gives 3600 and -100 gives -1800.
    return secs - ((secs % slot) + slot) % slot;
}

void TDayPlanner::relayout()
{
    TDayGeometry g;
    g.firstDay = FirstDay();
    g.days = Days();
    g.slotMinutes = slotMinutes_;
    const QRect timed = timedRect();
    // The area's y starts at 0: the layout is in content coordinates and does not depend on the
    // scroll.
    g.area = QRectF(timed.left(), 0, timed.width(), contentHeight());
    const qint64 first = PlannerDaySecs(g.firstDay);
    // With no source the layout is empty.
    layout_ = Source() ? LayoutDays(Source()->Range(first, first + qint64(g.days) * 86400), g) : TDayLayout();
    // The all-day lane's height follows its rows, and the timed area with it.
    if (timedRect().top() != timed.top()) {
        g.area = QRectF(timed.left(), 0, timedRect().width(), contentHeight());
        layout_ = LayoutDays(Source()->Range(first, first + qint64(g.days) * 86400), g);
    }
    // The scroll range depends on the timed height, which the all-day rows may just have changed.
    updateScrollRange();
    // The item under the editor may have left the source; its editor closes without saving.
    if (editorKey_ != 0 && !(Source() && Source()->Find(editorKey_)))
        CloseEditor(false);
    update();
}

void TDayPlanner::updateScrollRange()
{
    const QRect timed = timedRect();
    const int sb = scroll_->sizeHint().width();
    scroll_->setGeometry(width() - sb, timed.top(), sb, timed.height());
    // The maximum scroll is the content height minus the visible height, e.g. 960 - 500 = 460.
    scroll_->setRange(0, std::max(0, int(contentHeight()) - timed.height()));
    scroll_->setPageStep(std::max(1, timed.height()));
    scroll_->setSingleStep(kSlotHeight);
    // This runs once, at the first layout with a visible timed area. With 30-minute slots it
    // scrolls activeFrom_ 8 to 8 × 60 / 30 × 20 = 320 px. Later SetActiveHours calls do not
    // scroll.
    if (!scrolledToActive_ && timed.height() > 0) {
        scrolledToActive_ = true;
        scroll_->setValue(int(activeFrom_ * 60 / slotMinutes_ * slotHeight()));
    }
}

void TDayPlanner::resizeEvent(QResizeEvent*)
{
    // A resize moves the boxes under the editor, so the edit is committed first.
    CloseEditor(true);
    relayout();
}

QRect TDayPlanner::ItemRect(qint64 key) const
{
    // Boxes are searched before bars, and the first match in layout order wins, so an item split
    // over several days answers with its first box.
    for (const TDayBox& b : layout_.boxes)
        if (b.item->Key == key)
            return toWidget(b.rect).toAlignedRect();
    for (const TAllDayBar& b : layout_.allDay)
        if (b.item->Key == key)
            return allDayBarRect(b).toAlignedRect();
    return {};
}

QPoint TDayPlanner::PointOf(const QDateTime& moment) const
{
    const QRect timed = timedRect();
    const qint64 secs = PlannerSecs(moment);
    // The day index is not clamped: a moment outside the shown days gives an x outside the
    // columns. x is the middle of the column, and y is proportional to the seconds since that
    // day's start.
    const int day = PlannerDayIndex(FirstDay(), secs);
    const qint64 dayStart = PlannerDaySecs(FirstDay()) + qint64(day) * 86400;
    const qreal dayWidth = qreal(timed.width()) / Days();
    return QPoint(int(timed.left() + (day + 0.5) * dayWidth),
                  int(timed.top() - scrollOffset() + qreal(secs - dayStart) / 86400.0 * contentHeight()));
}

TDayPlanner::Hit TDayPlanner::hitAt(const QPoint& p) const
{
    Hit hit;
    const QRect timed = timedRect();
    if (p.y() >= headerHeight() && p.y() < timed.top()) {
        // A bar that comes later in the list overrides an earlier hit; a click in the lane returns
        // here even when no bar is under it.
        for (const TAllDayBar& b : layout_.allDay)
            if (allDayBarRect(b).contains(p)) {
                hit.key = b.item->Key;
                hit.allDay = true;
            }
        return hit;
    }
    if (!timed.contains(p))
        return hit;
    // Walks backwards so the box painted last, which is on top, wins.
    for (auto it = layout_.boxes.rbegin(); it != layout_.boxes.rend(); ++it) {
        const QRectF r = toWidget(it->rect);
        if (r.contains(p)) {
            hit.key = it->item->Key;
            // The lowest kEdge pixels of a box start a resize instead of a move.
            hit.edge = p.y() >= r.bottom() - kEdge;
            break;
        }
    }
    return hit;
}

bool TDayPlanner::SelectedRange(QDateTime* start, QDateTime* finish) const
{
    if (!hasRange_)
        return false;
    const qint64 slot = qint64(slotMinutes_) * 60;
    // Both ends are slot starts kept in drag order; the finish adds one slot. An anchor of 9:30
    // dragged up to 9:00 gives 9:00 to 10:00.
    if (start)
        *start = PlannerDateTime(std::min(rangeAnchor_, rangeEnd_));
    if (finish)
        *finish = PlannerDateTime(std::max(rangeAnchor_, rangeEnd_) + slot);
    return true;
}

void TDayPlanner::SetSelectedRange(const QDateTime& start, const QDateTime& finish)
{
    const qint64 slot = qint64(slotMinutes_) * 60;
    rangeAnchor_ = snap(PlannerSecs(start));
    // One second is taken off so a finish on a slot boundary keeps the slot before it: 9:00–10:00
    // stores 9:00 and 9:30, and SelectedRange gives back 9:00–10:00.
    rangeEnd_ = std::max(rangeAnchor_, snap(PlannerSecs(finish) - 1));
    // A finish at or before the start still stores both ends but leaves no range shown.
    hasRange_ = finish > start;
    (void)slot;
    // A chosen range and selected items do not coexist.
    ClearSelection();
    update();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void TDayPlanner::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press commits any open edit and cancels a pending rename.
    CloseEditor(true);
    renameTimer_.stop();
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    const Hit hit = hitAt(p);
    pressAt_ = p;
    dragStarted_ = false;
    ghostShown_ = false;
    drag_ = Drag::None;
    if (hit.key != 0) {
        // Pressing an item drops any chosen range.
        hasRange_ = false;
        // Ctrl+click only calls Select with true and starts no drag.
        if (event->modifiers() & Qt::ControlModifier) {
            Select(hit.key, true);
            return;
        }
        // Recorded before the selection changes: a later click without movement renames only if
        // this item was already the sole selection.
        wasOnlySelection_ = SelectedCount() == 1 && IsSelected(hit.key);
        // Pressing an already selected item keeps a multi-selection, so all of its items stay
        // selected.
        if (!IsSelected(hit.key))
            Select(hit.key);
        // Bars move by whole days, the lower edge of a box resizes it, and the rest of a box moves
        // it.
        drag_ = hit.allDay ? Drag::MoveDays : hit.edge ? Drag::Resize : Drag::Move;
        dragKey_ = hit.key;
        // The grab moment and day are the reference for every delta computed in mouseMoveEvent.
        grabSecs_ = secsAt(p);
        grabDay_ = dayAt(p);
        return;
    }
    ClearSelection();
    if (timedRect().contains(p)) {
        drag_ = Drag::Range;
        rangeAnchor_ = rangeEnd_ = snap(secsAt(p));
        hasRange_ = true;
    } else {
        // A press on the header, the axis or empty lane space clears the range.
        hasRange_ = false;
    }
    update();
}

void TDayPlanner::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None)
        return;
    const QPoint p = event->position().toPoint();
    // Below the drag distance nothing moves, and the release counts as a click.
    if (!dragStarted_ && (p - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragStarted_ = true;
    if (drag_ == Drag::Range) {
        // The end may come before the anchor or fall on another day; SelectedRange orders the two.
        rangeEnd_ = snap(secsAt(p));
        update();
        return;
    }
    const TPlannerItem* item = Source() ? Source()->Find(dragKey_) : nullptr;
    // The item may have been removed during the drag; the drag is then abandoned.
    if (!item) {
        drag_ = Drag::None;
        return;
    }
    const qint64 slot = qint64(slotMinutes_) * 60;
    const QDate first = FirstDay();
    ghost_ = *item;
    if (drag_ == Drag::Resize) {
        const qint64 at = secsAt(p);
        // The finish rounds to the nearest slot boundary and is at least one slot after the start.
        // With 30-minute slots, a start of 9:00 and the pointer at 10:20 give 10:30; the pointer
        // at 9:05 gives 9:30.
        const qint64 finish = std::max(item->startSecs + slot, (at + slot / 2) / slot * slot);
        ghost_.Finish = PlannerDateTime(finish);
    } else {
        qint64 delta = qint64(dayAt(p) - grabDay_) * 86400;
        if (drag_ == Drag::Move) {
            // These are the times of day at the grab and now, each measured from its own day.
            // Their difference is rounded to whole slots, so 9:10 to 10:00 moves by 2 slots, one
            // hour. The item keeps its offset from the slot grid.
            const qint64 grabTime = grabSecs_ - PlannerDaySecs(first) - qint64(grabDay_) * 86400;
            const qint64 nowTime = secsAt(p) - PlannerDaySecs(first) - qint64(dayAt(p)) * 86400;
            delta += qint64(std::llround(double(nowTime - grabTime) / slot)) * slot;
        }
        // The start stays on a shown day.
        const int startDay = PlannerDayIndex(first, item->startSecs + delta);
        // A start before the first day is pushed forward only if the item began on a shown day. A
        // start past the last day is pulled back: in a week, day 8 becomes day 6.
        if (startDay < 0 && PlannerDayIndex(first, item->startSecs) >= 0)
            delta += qint64(-startDay) * 86400;
        else if (startDay >= Days())
            delta -= qint64(startDay - Days() + 1) * 86400;
        ghost_.Start = PlannerDateTime(item->startSecs + delta);
        ghost_.Finish = PlannerDateTime(item->finishSecs + delta);
    }
    ghost_.startSecs = PlannerSecs(ghost_.Start);
    ghost_.finishSecs = PlannerSecs(ghost_.Finish);
    // A drag that ends where it began shows no ghost, and finishDrag then saves nothing.
    ghostShown_ = ghost_.startSecs != item->startSecs || ghost_.finishSecs != item->finishSecs;
    update();
}

void TDayPlanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    finishDrag();
}

void TDayPlanner::finishDrag()
{
    const Drag drag = drag_;
    // drag_ is cleared first, so events during ItemSave see no drag.
    drag_ = Drag::None;
    // A range drag leaves hasRange_ set; there is nothing to save.
    if (drag == Drag::Range || drag == Drag::None) {
        update();
        return;
    }
    if (dragStarted_ && ghostShown_) {
        ghostShown_ = false;
        const TPlannerItem changed = ghost_;
        if (Source())
            Source()->ItemSave(changed);
        update();
        return;
    }
    ghostShown_ = false;
    // A still click on the sole selected timed box schedules a rename. Bars and lower edges never
    // schedule one.
    if (!dragStarted_ && wasOnlySelection_ && drag == Drag::Move) {
        renameKey_ = dragKey_;
        renameTimer_.start(QApplication::doubleClickInterval());
    }
    update();
}

void TDayPlanner::mouseDoubleClickEvent(QMouseEvent* event)
{
    renameTimer_.stop();
    // Clears the drag state, so the release that follows the double click does nothing in
    // finishDrag.
    drag_ = Drag::None;
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.key == 0)
        return;
    // Leaves the clicked item as the only selection before doubleClicked is emitted.
    if (!IsSelected(hit.key) || SelectedCount() != 1)
        Select(hit.key);
    Q_EMIT doubleClicked();
}

void TDayPlanner::keyPressEvent(QKeyEvent* event)
{
    // F2 edits only with exactly one selected item; other keys go to the base view.
    if (event->key() == Qt::Key_F2 && SelectedCount() == 1) {
        EditItem(SelectedKeys().front());
        return;
    }
    TPlannerView::keyPressEvent(event);
}

// The wheel scrolls the timed area wherever the pointer is.
void TDayPlanner::wheelEvent(QWheelEvent* event) { QApplication::sendEvent(scroll_, event); }

// ---------------------------------------------------------------------------
// In-place editor

void TDayPlanner::EditItem(qint64 key)
{
    const TPlannerItem* item = Source() ? Source()->Find(key) : nullptr;
    const QRect r = ItemRect(key);
    // There is nothing to edit for a missing item or one that is not laid out, since ItemRect is
    // then empty.
    if (!item || r.isEmpty())
        return;
    CloseEditor(true);
    // The editor is created once and reused; the filter catches Enter, Esc and focus loss.
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setObjectName(QStringLiteral("PlannerInplaceEditor"));
        editor_->installEventFilter(this);
    }
    editorKey_ = key;
    // The editor is at least 60 px wide and at least as tall as a line edit needs.
    editor_->setGeometry(r.left(), r.top(), std::max(r.width(), 60), std::max(r.height(), editor_->sizeHint().height()));
    editor_->setText(item->Subject);
    editor_->selectAll();
    editor_->show();
    editor_->setFocus();
}

void TDayPlanner::CloseEditor(bool save)
{
    if (editorKey_ == 0)
        return;
    const qint64 key = editorKey_;
    // Cleared before hiding: hiding the focused editor sends FocusOut, and with the key at 0
    // eventFilter ignores it instead of closing again.
    editorKey_ = 0;
    const QString text = editor_->text();
    editor_->hide();
    setFocus();
    const TPlannerItem* item = Source() ? Source()->Find(key) : nullptr;
    // An empty subject keeps the old one.
    if (!save || !item || text.trimmed().isEmpty() || text == item->Subject)
        return;
    // Only the subject changes; the copy goes back through ItemSave.
    TPlannerItem renamed = *item;
    renamed.Subject = text;
    Source()->ItemSave(renamed);
}

bool TDayPlanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && editorKey_ != 0) {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            // Returning true keeps Enter and Esc from the line edit; a FocusOut saves and is still
            // passed on.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                CloseEditor(true);
                return true;
            }
            if (k == Qt::Key_Escape) {
                CloseEditor(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            CloseEditor(true);
        }
    }
    return TPlannerView::eventFilter(watched, event);
}

QString TDayPlanner::ToolTipAt(const QPoint& p) const
{
    const Hit hit = hitAt(p);
    if (hit.key == 0)
        return {};
    // Boxes are searched before bars, as in ItemRect, and the tip is the full label, not the
    // elided one.
    for (const TDayBox& b : layout_.boxes)
        if (b.item->Key == hit.key)
            return PlannerBarLabel(*b.item);
    for (const TAllDayBar& b : layout_.allDay)
        if (b.item->Key == hit.key)
            return PlannerBarLabel(*b.item);
    return {};
}

// ---------------------------------------------------------------------------
// Painting

void TDayPlanner::paintItem(QPainter& painter, const TPlannerItem& item, const QRectF& rect, bool ghost) const
{
    // An invalid colour paints white; a ghost is half transparent and never drawn as selected.
    QColor fill = item.Colour.isValid() ? item.Colour : QColor(Qt::white);
    if (ghost)
        fill.setAlpha(150);
    painter.fillRect(rect, fill);
    const bool selected = !ghost && IsSelected(item.Key);
    painter.setPen(selected ? QPen(SelectionColour(), 2) : QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    QRectF text = rect.adjusted(3, 1, -2, -1);
    const QFontMetrics fm = fontMetrics();
    // Items in the all-day lane show no time.
    const QString time = item.InAllDayLane() ? QString() : item.Start.toString(QStringLiteral("hh:mm"));
    // Icons only where the time (or a few letters) still fits beside them.
    const int textRoom = fm.horizontalAdvance(time.isEmpty() ? QStringLiteral("Mmm") : time);
    // Icon indexes outside the source's image list are skipped. Each drawn icon narrows the text.
    // With text 60 px, a 16 px icon and a 30 px time, 60 - 16 - 1 = 43 ≥ 30, so the icon is drawn.
    // A later icon that no longer fits is skipped, while a smaller one after it may still fit.
    if (Source()) {
        const QList<QPixmap>& images = Source()->Images();
        for (int icon : item.Icons) {
            if (icon < 0 || icon >= images.size() || text.width() - images[icon].width() - 1 < textRoom)
                continue;
            painter.drawPixmap(QPointF(text.left(), text.top() + 1), images[icon]);
            text.setLeft(text.left() + images[icon].width() + 1);
        }
    }
    painter.setPen(Qt::black);
    const auto widthOf = [&fm](const QString& t) { return qreal(fm.horizontalAdvance(t)); };
    // A box shorter than two lines gets one elided line; a taller one gets wrapped text from
    // PlannerBoxText.
    if (text.height() < 2 * fm.height()) {
        // One line: the time and as much of the subject as fits, or nothing
        // when not even the time does.
        if (widthOf(time) > text.width())
            return;
        const QString label = time.isEmpty() ? item.Subject : time + QLatin1Char(' ') + item.Subject;
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(label, Qt::ElideRight, int(text.width())));
        return;
    }
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     PlannerBoxText(time, item.Subject, text.width(), widthOf));
}

void TDayPlanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect timed = timedRect();
    const int days = Days();
    const qreal dayWidth = qreal(timed.width()) / days;
    const QDate first = FirstDay();
    const int header = headerHeight();

    // Day titles and the all-day lane.
    painter.fillRect(QRect(0, 0, width(), header), QColor(0xF0, 0xF0, 0xF0));
    painter.fillRect(QRect(timed.left(), header, timed.width(), allDayHeight()), QColor(0xF7, 0xF7, 0xF7));
    painter.setPen(Qt::black);
    for (int d = 0; d < days; ++d) {
        const QRectF title(timed.left() + d * dayWidth, 0, dayWidth, header);
        // Today's title gets its own colour, and its column is tinted again below the hours.
        if (first.addDays(d) == QDate::currentDate())
            painter.fillRect(title, PlannerTodayColour());
        const QString text = PlannerDayTitle(
            first.addDays(d), [&](const QString& s) { return painter.fontMetrics().horizontalAdvance(s); },
            dayWidth - 4);
        painter.drawText(title, Qt::AlignCenter, text);
    }
    // Bars are painted before the timed area's clip is set.
    for (const TAllDayBar& b : layout_.allDay)
        paintItem(painter, *b.item, allDayBarRect(b), false);

    // The axis: half-hour slots, active hours white, hour labels.
    painter.save();
    // The clip spans the axis and the timed area, so slots and boxes scrolled upward never cover
    // the header or the lane.
    painter.setClipRect(QRect(0, timed.top(), width(), timed.height()));
    const int top = timed.top() - scrollOffset();
    const int slotCount = 1440 / slotMinutes_;
    const int perHour = 60 / slotMinutes_;
    for (int s = 0; s < slotCount; ++s) {
        const int y = top + int(s * slotHeight());
        // Slots wholly outside the visible band are skipped.
        if (y + slotHeight() < timed.top() || y > timed.bottom())
            continue;
        const int hour = s / perHour;
        // A slot is active when its hour lies in [activeFrom_, activeTo_).
        const bool active = hour >= activeFrom_ && hour < activeTo_;
        painter.fillRect(QRectF(timed.left(), y, timed.width(), slotHeight()), active ? QColor(Qt::white) : kInactive);
        const bool onHour = s % perHour == 0;
        painter.setPen(onHour ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xE6, 0xE6, 0xE6));
        painter.drawLine(timed.left(), y, timed.right(), y);
        if (onHour) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(0, y, kAxisWidth - 4, int(slotHeight())), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
        }
    }
    // Today's column, lightly tinted over the hours.
    for (int d = 0; d < days; ++d)
        if (first.addDays(d) == QDate::currentDate())
            painter.fillRect(QRectF(timed.left() + d * dayWidth, timed.top(), dayWidth, timed.height()),
                             PlannerTodayTint());
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    // days + 1 lines draw both outer edges as well as each division.
    for (int d = 0; d <= days; ++d)
        painter.drawLine(QPointF(timed.left() + d * dayWidth, timed.top()), QPointF(timed.left() + d * dayWidth, timed.bottom()));

    // The chosen range.
    if (hasRange_) {
        // The range is painted by laying out a temporary item alone, so it follows the same day
        // split as boxes.
        TPlannerItem range;
        QDateTime s, f;
        SelectedRange(&s, &f);
        range.Start = s;
        range.Finish = f;
        range.startSecs = PlannerSecs(s);
        range.finishSecs = PlannerSecs(f);
        // The finish is held under 24 hours after the start.
        range.finishSecs = std::min(range.finishSecs, range.startSecs + 86399);
        TDayGeometry g{first, days, QRectF(timed.left(), 0, timed.width(), contentHeight()), slotMinutes_, 1};
        const std::vector<const TPlannerItem*> one{&range};
        for (const TDayBox& b : LayoutDays(one, g).boxes)
            painter.fillRect(toWidget(b.rect), kRange);
    }

    for (const TDayBox& b : layout_.boxes) {
        const QRectF r = toWidget(b.rect);
        // Boxes wholly outside the view are skipped; the clip trims the ones partly inside.
        if (r.bottom() >= timed.top() && r.top() <= timed.bottom())
            paintItem(painter, *b.item, r, false);
    }
    painter.setPen(Qt::black);
    for (const TMoreMark& m : layout_.more) {
        const QString label = QStringLiteral("+%1").arg(m.count);
        // Each mark shows its count as "+N" in a box that PlannerMoreBox sizes to the label.
        const QRectF r = toWidget(PlannerMoreBox(m, painter.fontMetrics().size(Qt::TextSingleLine, label)));
        painter.fillRect(r, QColor(0xFF, 0xFF, 0xE0));
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawText(r, Qt::AlignCenter, label);
    }
    // Restoring drops the timed clip before the ghost is drawn.
    painter.restore();

    // What a drag would make of the item.
    if (ghostShown_) {
        // The ghost is laid out on its own, so it may become a box or a bar.
        TDayGeometry g{first, days, QRectF(timed.left(), 0, timed.width(), contentHeight()), slotMinutes_, 1};
        const std::vector<const TPlannerItem*> one{&ghost_};
        const TDayLayout l = LayoutDays(one, g);
        // The clip covers the lane and the timed area, so the ghost is drawn on top of everything
        // in either band.
        painter.setClipRect(QRect(0, header, width(), height() - header));
        for (const TDayBox& b : l.boxes)
            paintItem(painter, ghost_, toWidget(b.rect), true);
        for (const TAllDayBar& b : l.allDay)
            paintItem(painter, ghost_, allDayBarRect(b), true);
    }
}
