/*
 * Base widget of the planners. It holds the source, the shown date and the selected keys, and
 * follows the source's changed signal by dropping selections whose items are gone and laying out
 * again. Moves made by the user go through the source's ItemSave, so the owner can refuse them.
 * The range, editor and tooltip methods here do nothing.
 */
#include "platform/planner/plannerview.h"

#include <QHelpEvent>
#include <QToolTip>

TPlannerView::TPlannerView(QWidget* parent) : QWidget(parent), date_(QDate::currentDate())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor TPlannerView::SelectionColour() { return QColor(0xFE, 0x8F, 0x00); }

void TPlannerView::SetSource(TPlannerSource* source)
{
    // Only this widget's connections to the old source are cut.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source)
        connect(source, &TPlannerSource::changed, this, &TPlannerView::sourceChanged);
    // Runs at once so the selection and layout match the new source, even a null one.
    sourceChanged();
}

void TPlannerView::SetDate(const QDate& date)
{
    if (!date.isValid() || date == date_)
        return;
    date_ = date;
    relayout();
}

void TPlannerView::Select(qint64 key, bool toggle)
{
    // A toggle removes a selected key or adds a new one. Either way selectionChanged is emitted,
    // even when nothing changed.
    if (toggle) {
        if (!selected_.removeOne(key))
            selected_ << key;
    } else {
        selected_ = {key};
    }
    update();
    Q_EMIT selectionChanged();
}

void TPlannerView::ClearSelection()
{
    if (selected_.isEmpty())
        return;
    selected_.clear();
    update();
    Q_EMIT selectionChanged();
}

bool TPlannerView::SelectedRange(QDateTime*, QDateTime*) const { return false; }

void TPlannerView::CloseEditor(bool) {}

QString TPlannerView::ToolTipAt(const QPoint&) const { return {}; }

bool TPlannerView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        // An empty text hides any shown tip. true is returned both ways, so QWidget's tooltip
        // handling never runs.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

bool TPlannerView::moveItem(qint64 key, qint64 bySecs)
{
    const TPlannerItem* item = source_ ? source_->Find(key) : nullptr;
    if (!item || bySecs == 0)
        return false;
    TPlannerItem moved = *item;
    // Shifting both second counts keeps the item's length.
    moved.Start = PlannerDateTime(item->startSecs + bySecs);
    moved.Finish = PlannerDateTime(item->finishSecs + bySecs);
    return source_->ItemSave(moved);
}

void TPlannerView::sourceChanged()
{
    const qsizetype before = selected_.size();
    // Emitted after relayout, and only when keys were dropped.
    selected_.removeIf([this](qint64 key) { return !source_ || !source_->Find(key); });
    relayout();
    if (selected_.size() != before)
        Q_EMIT selectionChanged();
}
