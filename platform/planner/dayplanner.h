#pragma once

// The day planner: one day, or a week from Monday to Sunday, on a 24-hour
// axis of half-hour slots. Active hours are drawn apart and scrolled into
// view; all-day items and items of 24 hours or more lie in a lane above the
// axis; overlapping items stand side by side. The user selects items (a
// click, Ctrl+click), chooses a time range over free slots, moves an item
// by dragging it (to another day too), resizes it by its lower edge, and
// renames it in place (F2 or a click on the selected item; Enter saves, Esc
// cancels). Every change goes through the source's ItemSave.

#include "platform/planner/plannerlayout.h"
#include "platform/planner/plannerview.h"

#include <QTimer>

class QLineEdit;
class QScrollBar;

class TDayPlanner : public TPlannerView {
    Q_OBJECT
public:
    enum Mode { DayMode, WeekMode };
    explicit TDayPlanner(Mode mode, QWidget* parent = nullptr);

    Mode PlannerMode() const { return mode_; }
    // The first day shown (the date, or the Monday of its week) and the count.
    QDate FirstDay() const;
    int Days() const { return mode_ == WeekMode ? 7 : 1; }
    void SetActiveHours(int from, int to);

    bool SelectedRange(QDateTime* start, QDateTime* finish) const override;
    // Chooses a range by hand (as a drag over free slots would).
    void SetSelectedRange(const QDateTime& start, const QDateTime& finish);
    void CloseEditor(bool save) override;
    // Opens the in-place editor on an item.
    void EditItem(qint64 key);
    bool IsEditing() const { return editorKey_ != 0 || editorOpen_; }

    // Where things are drawn, in widget coordinates (for tests and for
    // hit-testing): an item's first box or bar (empty when not drawn), and
    // the point of a moment in the timed area.
    QRect ItemRect(qint64 key) const;
    QPoint PointOf(const QDateTime& moment) const;
    const TDayLayout& Layout() const { return layout_; }
    // The tip at a point: the whole label (start time and subject) of the
    // item there, which a narrow box shows only in part; empty elsewhere.
    QString ToolTipAt(const QPoint& p) const override;

protected:
    void relayout() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Range, Move, Resize, MoveDays };
    struct Hit {
        qint64 key = 0;
        bool edge = false;
        bool allDay = false;
    };

    int headerHeight() const;
    int allDayHeight() const;
    QRect timedRect() const;
    QRectF allDayBarRect(const TAllDayBar& bar) const;
    qreal slotHeight() const;
    qreal contentHeight() const;
    int scrollOffset() const;
    // The moment of a widget point in the timed area (day clamped to the shown ones).
    qint64 secsAt(const QPoint& p) const;
    int dayAt(const QPoint& p) const;
    qint64 snap(qint64 secs) const;
    Hit hitAt(const QPoint& p) const;
    QRectF toWidget(const QRectF& content) const;
    void paintItem(QPainter& painter, const TPlannerItem& item, const QRectF& rect, bool ghost) const;
    void updateScrollRange();
    void finishDrag();

    Mode mode_;
    int activeFrom_ = 8;
    int activeTo_ = 17;
    int slotMinutes_ = 30;
    QScrollBar* scroll_ = nullptr;
    TDayLayout layout_;
    bool scrolledToActive_ = false;

    Drag drag_ = Drag::None;
    QPoint pressAt_;
    bool dragStarted_ = false;
    qint64 dragKey_ = 0;
    qint64 grabSecs_ = 0;
    int grabDay_ = 0;
    TPlannerItem ghost_;
    bool ghostShown_ = false;
    bool wasOnlySelection_ = false;

    bool hasRange_ = false;
    qint64 rangeAnchor_ = 0;  // slot starts, PlannerSecs
    qint64 rangeEnd_ = 0;

    QLineEdit* editor_ = nullptr;
    qint64 editorKey_ = 0;
    bool editorOpen_ = false;
    QTimer renameTimer_;
    qint64 renameKey_ = 0;
};
