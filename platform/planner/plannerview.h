#pragma once

// What the four planners share: the source they draw (not owned), the
// selection kept as keys (an item that leaves the source leaves it), the
// date they show, and the signals a page listens to.

#include "platform/planner/plannersource.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class TPlannerView : public QWidget {
    Q_OBJECT
public:
    explicit TPlannerView(QWidget* parent = nullptr);

    // The source drawn; the planner follows its changes.
    void SetSource(TPlannerSource* source);
    TPlannerSource* Source() const { return source_; }

    // The date shown (the day, the week of the day, its month or its year).
    QDate Date() const { return date_; }
    void SetDate(const QDate& date);

    int SelectedCount() const { return int(selected_.size()); }
    // The selected items' keys, in the order they were selected.
    QList<qint64> SelectedKeys() const { return selected_; }
    bool IsSelected(qint64 key) const { return selected_.contains(key); }
    // Selects an item alone, or adds it to the selection (or takes it out
    // again when toggle is set and it is there).
    void Select(qint64 key, bool toggle = false);
    void ClearSelection();

    // The time range chosen over free slots; false when none (only the day
    // planners choose one).
    virtual bool SelectedRange(QDateTime* start, QDateTime* finish) const;
    // Closes an open in-place editor, saving what it holds only when asked.
    virtual void CloseEditor(bool save);

    // The colour of a selected item's frame.
    static QColor SelectionColour();

    // The tip at a point (in widget coordinates); empty where there is none,
    // and then no tip is shown.
    virtual QString ToolTipAt(const QPoint& p) const;

Q_SIGNALS:
    void doubleClicked();
    void selectionChanged();

protected:
    // The source or the date changed: lay out again.
    virtual void relayout() = 0;
    // Answers tooltip events from ToolTipAt().
    bool event(QEvent* event) override;
    // Moves an item by whole seconds through the source's save.
    bool moveItem(qint64 key, qint64 bySecs);

private:
    void sourceChanged();

    QPointer<TPlannerSource> source_;
    QDate date_;
    QList<qint64> selected_;
};
