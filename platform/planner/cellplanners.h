#pragma once

// The month and year planners: a grid of day cells, each with its items as
// coloured bars (month) or marks (year), "+n" when a day has more than fit.
// The user selects items (a click, Ctrl+click), double-clicks one, and drags
// one to another day; the times of day stay. Every change goes through the
// source's ItemSave.

#include "platform/planner/plannerlayout.h"
#include "platform/planner/plannerview.h"

#include <QHash>
#include <QStaticText>

class TDayCellPlanner : public TPlannerView {
    Q_OBJECT
public:
    explicit TDayCellPlanner(QWidget* parent = nullptr);

    // The days the grid holds, from FirstDay() on; a day without a cell has an empty rect.
    virtual QDate FirstDay() const = 0;
    virtual int DayCount() const = 0;
    virtual QRectF DayRect(int day) const = 0;

    // The day under a point; -1 when none.
    int DayAt(const QPoint& p) const;
    // An item's bar in a day (the first shown when day is -1); empty when not drawn.
    QRect ItemRect(qint64 key, int day = -1) const;
    const TCellLayout& Cell(int day) const { return cells_[size_t(day)]; }
    // What a bar shows as drawn at the widget's size: its text (elided) and
    // the rectangle the text has; the text is empty in a planner without bar
    // texts.
    struct DrawnBar {
        QString text;
        QRectF textRect;
        int icons = 0;
    };
    DrawnBar BarDrawn(const TCellBar& bar) const;
    // The tip at a point: an item's whole label on its bar, the labels of the
    // items behind "+n" on it; empty elsewhere.
    QString ToolTipAt(const QPoint& p) const override;

protected:
    virtual qreal cellTop() const = 0;   // room above the bars (the day number)
    virtual qreal barHeight() const = 0;
    virtual bool barText() const = 0;
    virtual void paintFrame(QPainter& painter) = 0;

    void relayout() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    qint64 keyAt(const QPoint& p, int* day) const;

    // A bar's text laid out once, elided to its width; laid out again only
    // when the text or the width changes. Shaping dominates a full month's
    // paint otherwise.
    struct BarText {
        QString subject;
        qint64 start = 0;
        bool allDay = false;
        int width = -1;
        QStaticText text;
    };
    const QStaticText& barLabel(const TPlannerItem& item, int width);
    QRectF barTextRect(const TCellBar& bar) const;
    // Whether a picture goes on a bar whose text has `text` left: it must
    // be as tall as the bar and leave the time and the subject's start.
    bool iconFits(const QList<QPixmap>& images, int icon, const QRectF& text, const TPlannerItem& item) const;
    // The font "+n" is drawn in to fit a width: the widget's, or smaller.
    QFont moreFont(const QString& more, qreal width) const;

    std::vector<TCellLayout> cells_;
    QHash<qint64, BarText> texts_;
    QHash<int, QStaticText> moreTexts_;  // "+n" by n
    qint64 dragKey_ = 0;
    int dragFrom_ = -1;
    int dragTo_ = -1;
    QPoint pressAt_;
    bool dragStarted_ = false;
};

// Six weeks from the Monday on or before the first of the date's month.
class TMonthPlanner : public TDayCellPlanner {
    Q_OBJECT
public:
    explicit TMonthPlanner(QWidget* parent = nullptr);
    QDate FirstDay() const override;
    int DayCount() const override { return 42; }
    QRectF DayRect(int day) const override;

protected:
    qreal cellTop() const override;
    qreal barHeight() const override;
    bool barText() const override { return true; }
    void paintFrame(QPainter& painter) override;

private:
    int headerHeight() const;
};

// The date's year: a row per month, a column per day of the month.
class TYearPlanner : public TDayCellPlanner {
    Q_OBJECT
public:
    explicit TYearPlanner(QWidget* parent = nullptr);
    QDate FirstDay() const override;
    int DayCount() const override;
    QRectF DayRect(int day) const override;

protected:
    qreal cellTop() const override { return 2; }
    // As tall as the items' pictures, which the bars show where they fit.
    qreal barHeight() const override;
    bool barText() const override { return false; }
    void paintFrame(QPainter& painter) override;

private:
    int headerHeight() const;
    int labelWidth() const;
};
