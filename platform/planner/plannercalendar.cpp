#include "platform/planner/plannercalendar.h"

#include <algorithm>

#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// The room a cell's text leaves on each side, as the item views paint it.
int textMargin(const QWidget& w)
{
    return w.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &w) + 1;
}

QTableView* calendarView(const QCalendarWidget& calendar)
{
    return calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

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
            const int margins = 2 * textMargin(option->widget ? *option->widget : calendar_);
            option->text = CalendarDayTitle(calendar_.DayName(day), option->rect.width() - margins,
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
    if (auto* view = calendarView(*this))
        view->setItemDelegate(new HeaderNames(*this, view));
    // The month button's text is set anew whenever the page changes.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { renameMonths(); });
}

void TPlannerCalendar::SetNames(const QStringList& days, const QStringList& months)
{
    days_ = days.size() == 7 ? days : QStringList();
    months_ = months.size() == 12 ? months : QStringList();
    renameMonths();
    if (auto* view = calendarView(*this)) {
        view->resizeColumnsToContents();
        view->viewport()->update();
    }
    updateGeometry();
}

QSize TPlannerCalendar::sizeHint() const
{
    // The base hint makes each column as wide as the locale's short day
    // names; ours may be wider. Each column gets room for at least the
    // three-letter title of every day.
    QSize hint = QCalendarWidget::sizeHint();
    const QTableView* view = calendarView(*this);
    if (!view || horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader)
        return hint;
    int ours = 0;
    int theirs = 0;
    for (int column = 0; column < 7; ++column) {
        const QVariant font = view->model()->index(0, column).data(Qt::FontRole);
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : view->font());
        const int day = (int(firstDayOfWeek()) - 1 + column) % 7 + 1;
        ours = std::max(ours, fm.horizontalAdvance(DayName(day).left(3)));
        theirs = std::max(theirs, fm.horizontalAdvance(locale().dayName(day, QLocale::ShortFormat)));
    }
    hint.rwidth() += 7 * std::max(0, ours - theirs);
    return hint;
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
