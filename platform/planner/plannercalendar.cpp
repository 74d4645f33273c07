#include "platform/planner/plannercalendar.h"

#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// The calendar's own delegate paints the day cells with the model's data and
// the header row with the model's (locale) day names; this one differs only
// in the header's text.
class HeaderNames : public QStyledItemDelegate {
public:
    HeaderNames(TPlannerCalendar& calendar, QObject* parent) : QStyledItemDelegate(parent), calendar_(calendar) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.row() == 0 && calendar_.horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader) {
            const int day = (int(calendar_.firstDayOfWeek()) - 1 + index.column()) % 7 + 1;
            const QFontMetrics& fm = option->fontMetrics;
            option->text = CalendarDayTitle(calendar_.DayName(day), option->rect.width() - 4,
                                            [&fm](const QString& t) { return qreal(fm.horizontalAdvance(t)); });
        }
    }

private:
    TPlannerCalendar& calendar_;
};

}  // namespace

QString CalendarDayTitle(const QString& name, qreal width, const std::function<qreal(const QString&)>& widthOf)
{
    return widthOf(name) <= width ? name : name.left(3);
}

TPlannerCalendar::TPlannerCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(true);
    if (auto* view = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        view->setItemDelegate(new HeaderNames(*this, view));
    // The month button's text is set anew whenever the page changes.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { renameMonths(); });
}

void TPlannerCalendar::SetNames(const QStringList& days, const QStringList& months)
{
    days_ = days.size() == 7 ? days : QStringList();
    months_ = months.size() == 12 ? months : QStringList();
    renameMonths();
    if (auto* view = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->resizeColumnsToContents();
        view->viewport()->update();
    }
}

QString TPlannerCalendar::DayName(int dayOfWeek) const
{
    if (dayOfWeek >= 1 && dayOfWeek <= 7 && days_.size() == 7)
        return days_[dayOfWeek - 1];
    return locale().dayName(dayOfWeek, QLocale::ShortFormat);
}

QString TPlannerCalendar::MonthName(int month) const
{
    if (month >= 1 && month <= 12 && months_.size() == 12)
        return months_[month - 1];
    return locale().standaloneMonthName(month);
}

void TPlannerCalendar::renameMonths()
{
    if (months_.isEmpty())
        return;
    auto* button = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    if (!button)
        return;
    button->setText(MonthName(monthShown()));
    if (QMenu* menu = button->menu()) {
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size() && i < 12; ++i)
            actions[i]->setText(MonthName(actions[i]->data().toInt() > 0 ? actions[i]->data().toInt() : i + 1));
    }
}
