#pragma once

// The calendar of a planner's date picker, naming days and months with the
// names it is given instead of the locale's (a picker in one fixed language
// whatever the user's locale). Weeks start on Monday; no week numbers.

#include <QCalendarWidget>
#include <QStringList>

#include <functional>

// The title of a weekday column `width` wide: the whole name when it fits as
// measured by widthOf, else its first three letters ("Lun"), never a name
// cut short with dots.
QString CalendarDayTitle(const QString& name, qreal width, const std::function<qreal(const QString&)>& widthOf);

class TPlannerCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TPlannerCalendar(QWidget* parent = nullptr);

    // Seven day names from Monday and twelve month names from January; a
    // list of another length leaves the locale's names.
    void SetNames(const QStringList& days, const QStringList& months);
    QString DayName(int dayOfWeek) const;   // 1 Monday .. 7 Sunday
    QString MonthName(int month) const;     // 1 .. 12

    // Wide enough for the day titles it shows, not only for the locale's.
    QSize sizeHint() const override;

private:
    void renameMonths();

    QStringList days_;
    QStringList months_;
};
