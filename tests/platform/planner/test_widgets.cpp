// The planner widgets driven as a user would, offscreen: a range over free
// slots, a move (to another day, and past the last shown day), a resize
// that never goes under one slot, an in-place rename with Enter, Esc and an
// empty text, and a drag in the month planner that keeps the times.

#include "platform/planner/cellplanners.h"
#include "platform/planner/dayplanner.h"
#include "platform/planner/plannercalendar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Builds a UTC time on a day of March 2011. UTC keeps every expected value the same whatever the
// machine's time zone.
QDateTime at(int d, int h, int mi = 0) { return QDateTime(QDate(2011, 3, d), QTime(h, mi), Qt::UTC); }

class PlannerWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every save the planner asks of the source is recorded in saves and answered with accept.
        // Setting accept to false makes the source refuse the next saves.
        source.OnItemSave = [this](const TPlannerItem& i) {
            saves << i;
            return accept;
        };
    }
    qint64 add(const QString& subject, const QDateTime& s, const QDateTime& f)
    {
        TPlannerItem i;
        // Keys count up from 1 in each test, so the third item added has key 3, which the bar test
        // relies on.
        i.Key = ++next;
        i.Subject = subject;
        i.Start = s;
        i.Finish = f;
        i.Colour = QColor(0xCC, 0xE5, 0xFF);
        source.Add(i);
        return i.Key;
    }
    template <class W>
    void showPlanner(W& w)
    {
        w.SetSource(&source);
        // Showing 3 March puts the week and month views on Monday 28 February.
        w.SetDate(QDate(2011, 3, 3));  // a Thursday
        w.resize(900, 700);
        w.show();
        // Waits until the window is on screen, so that PointOf and ItemRect work on a laid-out
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    static void drag(QWidget& w, QPoint from, QPoint to)
    {
        // Press, four moves a quarter of the way apart each, then release at the target, so the
        // planner sees a drag in progress and not a jump.
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from);
        // Several steps, as a hand moves.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&w, from + (to - from) * i / 4);
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
    }

    TPlannerSource source;
    QList<TPlannerItem> saves;
    // Answer given to every save. A test sets it to false to make the source refuse.
    bool accept = true;
    // Last key given out by add.
    qint64 next = 0;
};

}  // namespace

TEST_F(PlannerWidgets, WeekShowsMondayToSundayAndScrollsTheActiveHoursIntoView)
{
    TDayPlanner week(TDayPlanner::WeekMode);
    showPlanner(week);
    EXPECT_EQ(week.FirstDay(), QDate(2011, 2, 28));
    EXPECT_EQ(week.Days(), 7);
    // 8:00 and 17:00 on the shown Thursday must both map to points inside the widget once it is
    // shown.
    const QPoint eight = week.PointOf(at(3, 8));
    const QPoint five = week.PointOf(at(3, 17));
    EXPECT_TRUE(week.rect().contains(eight));
    EXPECT_TRUE(week.rect().contains(five));
}

TEST_F(PlannerWidgets, ADragOverFreeSlotsChoosesARangeAndClearsTheSelection)
{
    TDayPlanner day(TDayPlanner::DayMode);
    const qint64 k = add("a", at(3, 14), at(3, 15));
    showPlanner(day);
    day.Select(k);
    // A drag from 9:10 to 10:10 is expected to choose 9:00 to 10:30: the start falls back to the
    // beginning of its half-hour slot and the end moves on to the end of its slot. Choosing a
    // range also empties the item selection made just before.
    drag(day, day.PointOf(at(3, 9, 10)), day.PointOf(at(3, 10, 10)));
    QDateTime s, f;
    ASSERT_TRUE(day.SelectedRange(&s, &f));
    EXPECT_EQ(s, at(3, 9));
    EXPECT_EQ(f, at(3, 10, 30));
    EXPECT_EQ(day.SelectedCount(), 0);
}

TEST_F(PlannerWidgets, MoveResizeAndTheirLimits)
{
    TDayPlanner week(TDayPlanner::WeekMode);
    const qint64 k = add("a", at(3, 9), at(3, 10));
    showPlanner(week);
    // Width of one day column: the x distance between the same hour on two days that follow each
    // other.
    const int dayWidth = week.PointOf(at(4, 9)).x() - week.PointOf(at(3, 9)).x();

    // One day on and an hour later, the length kept.
    QPoint grab = week.ItemRect(k).center();
    // One column right and one hour down, so 9:00–10:00 on the 3rd is expected to become
    // 10:00–11:00 on the 4th.
    drag(week, grab, grab + QPoint(dayWidth, week.PointOf(at(3, 11)).y() - week.PointOf(at(3, 10)).y()));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(source.Find(k)->Start, at(4, 10));
    EXPECT_EQ(source.Find(k)->Finish, at(4, 11));

    // Far past the right edge: it stops on Sunday.
    grab = week.ItemRect(k).center();
    // Ten columns right of the 4th would leave the week, so the item is expected to stop on Sunday
    // the 6th, the last day shown.
    drag(week, grab, grab + QPoint(10 * dayWidth, 0));
    EXPECT_EQ(source.Find(k)->Start, at(6, 10));

    // The lower edge pulled far up: one slot is the least.
    const QRect r = week.ItemRect(k);
    // The press lands one pixel above the item's lower edge, where a resize starts. Pulling that
    // edge 200 px above the top is expected to leave one half-hour slot, 10:00–10:30.
    drag(week, QPoint(r.center().x(), r.bottom() - 1), QPoint(r.center().x(), r.top() - 200));
    EXPECT_EQ(source.Find(k)->Start, at(6, 10));
    EXPECT_EQ(source.Find(k)->Finish, at(6, 10, 30));

    // A refused save puts the item back where it was.
    accept = false;
    grab = week.ItemRect(k).center();
    // The refused move is expected to leave the item on the 6th. The count of 4 shows the planner
    // asked for one save per drag: two moves, one resize and this refused move.
    drag(week, grab, grab - QPoint(dayWidth, 0));
    EXPECT_EQ(source.Find(k)->Start, at(6, 10));
    EXPECT_EQ(saves.size(), 4);
}

TEST_F(PlannerWidgets, RenameInPlace)
{
    TDayPlanner day(TDayPlanner::DayMode);
    const qint64 k = add("old", at(3, 9), at(3, 10));
    showPlanner(day);
    struct Case {
        const char* typed;
        int key;
        QString subject;
    };
    // Each case types a text and ends with a key. Return keeps "|" and quotes exactly as typed.
    // Esc drops the text. Return on an empty text keeps the old subject.
    const Case cases[] = {
        {"with | and \"quotes\"", Qt::Key_Return, QStringLiteral("with | and \"quotes\"")},
        {"cancelled", Qt::Key_Escape, QStringLiteral("with | and \"quotes\"")},
        {"", Qt::Key_Return, QStringLiteral("with | and \"quotes\"")},
    };
    for (const Case& c : cases) {
        day.Select(k);
        // F2 on the selected item opens the in-place editor, which is found by its object name.
        QTest::keyClick(&day, Qt::Key_F2);
        auto* editor = day.findChild<QLineEdit*>(QStringLiteral("PlannerInplaceEditor"));
        ASSERT_TRUE(editor && editor->isVisible()) << c.typed;
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key(c.key));
        EXPECT_FALSE(editor->isVisible()) << c.typed;
        EXPECT_EQ(source.Find(k)->Subject, c.subject) << c.typed;
    }
    // Of the three cases, only the first is expected to reach the source.
    EXPECT_EQ(saves.size(), 1);

    // Closed unsaved from outside (as a delete does).
    day.EditItem(k);
    day.findChild<QLineEdit*>(QStringLiteral("PlannerInplaceEditor"))->setText(QStringLiteral("lost"));
    day.CloseEditor(false);
    EXPECT_EQ(source.Find(k)->Subject, QStringLiteral("with | and \"quotes\""));
}

TEST_F(PlannerWidgets, SelectionByClickAndCtrlClickAndTheDoubleClick)
{
    TDayPlanner day(TDayPlanner::DayMode);
    const qint64 a = add("a", at(3, 9), at(3, 10));
    const qint64 b = add("b", at(3, 11), at(3, 12));
    showPlanner(day);
    // Counts the doubleClicked signals of the view.
    QSignalSpy doubles(&day, &TPlannerView::doubleClicked);
    QTest::mouseClick(&day, Qt::LeftButton, Qt::NoModifier, day.ItemRect(a).center());
    // Ctrl-click adds b to the selection. A second Ctrl-click on a, two lines below, is expected
    // to take a out of it.
    QTest::mouseClick(&day, Qt::LeftButton, Qt::ControlModifier, day.ItemRect(b).center());
    EXPECT_EQ(day.SelectedKeys(), (QList<qint64>{a, b}));
    QTest::mouseClick(&day, Qt::LeftButton, Qt::ControlModifier, day.ItemRect(a).center());
    EXPECT_EQ(day.SelectedKeys(), (QList<qint64>{b}));
    // A double-click on a is expected to replace the selection with a alone and to emit
    // doubleClicked once.
    QTest::mouseDClick(&day, Qt::LeftButton, Qt::NoModifier, day.ItemRect(a).center());
    EXPECT_EQ(day.SelectedKeys(), (QList<qint64>{a}));
    EXPECT_EQ(doubles.count(), 1);
    // An item that leaves the source leaves the selection.
    source.Remove(a);
    EXPECT_EQ(day.SelectedCount(), 0);
}

TEST_F(PlannerWidgets, MonthAndYearDragsKeepTheTimes)
{
    TMonthPlanner month;
    const qint64 k = add("a", at(3, 9, 15), at(3, 10, 45));
    showPlanner(month);
    EXPECT_EQ(month.FirstDay(), QDate(2011, 2, 28));
    // Index of 3 March in the month grid: 3, since the grid starts on 28 February.
    const int from = int(month.FirstDay().daysTo(QDate(2011, 3, 3)));
    // Dropping on cell 3 + 8 = 11 March is expected to move the date only and keep 9:15–10:45.
    drag(month, month.ItemRect(k).center(), month.DayRect(from + 8).center().toPoint());
    EXPECT_EQ(source.Find(k)->Start, at(11, 9, 15));
    EXPECT_EQ(source.Find(k)->Finish, at(11, 10, 45));

    TYearPlanner year;
    showPlanner(year);
    // In the year planner, the cell ten before 11 March is 1 March, where the item is expected to
    // land with the same times.
    const int day = int(year.FirstDay().daysTo(QDate(2011, 3, 11)));
    ASSERT_FALSE(year.ItemRect(k).isEmpty());
    drag(year, year.ItemRect(k).center(), year.DayRect(day - 10).center().toPoint());
    EXPECT_EQ(source.Find(k)->Start, at(1, 9, 15));
    EXPECT_EQ(source.Find(k)->Finish, at(1, 10, 45));
}

// Every bar of the month and year planners shows its colour inside an edge
// one pixel wide: grey, or the selection's colour on a selected item.
TEST_F(PlannerWidgets, MonthAndYearBarsShowTheirColourInsideTheirEdge)
{
    // Twenty items, one on each day from 1 to 20 March, with keys 1 to 20.
    for (int d = 1; d <= 20; ++d)
        add(QStringLiteral("event %1").arg(d), at(d, 9), at(d, 10));
    TMonthPlanner month;
    TYearPlanner year;
    TDayCellPlanner* planners[] = {&month, &year};
    for (TDayCellPlanner* planner : planners) {
        SCOPED_TRACE(planner->objectName().toStdString());
        showPlanner(*planner);
        // Selects key 3 so that one bar is expected to carry the selection's colour on its edge.
        planner->Select(3);
        // Draws the widget into an image so that single pixels can be checked.
        QImage image(planner->size(), QImage::Format_ARGB32_Premultiplied);
        planner->render(&image);
        int bars = 0;
        for (int day = 0; day < planner->DayCount(); ++day) {
            for (const TCellBar& bar : planner->Cell(day).bars) {
                const QRect r = bar.rect.toAlignedRect();
                // Bars under 3 px in either direction have no inside between their edges, so they
                // are skipped.
                if (r.width() < 3 || r.height() < 3)
                    continue;
                ++bars;
                const QColor edge = bar.item->Key == 3 ? TPlannerView::SelectionColour() : QColor(0x80, 0x80, 0x80);
                for (int x = r.left(); x <= r.right(); ++x)
                    for (int y : {r.top(), r.bottom()})
                        ASSERT_EQ(image.pixelColor(x, y), edge) << bar.item->Key << " at " << x << "," << y;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x : {r.left(), r.right()})
                        ASSERT_EQ(image.pixelColor(x, y), edge) << bar.item->Key << " at " << x << "," << y;
                // The text and pictures start further in.
                if (bar.item->Key != 3)
                    for (int y = r.top() + 1; y < r.bottom(); ++y)
                        ASSERT_EQ(image.pixelColor(r.left() + 1, y), bar.item->Colour) << bar.item->Key;
            }
        }
        // Ensures the loops checked at least one bar in each planner.
        EXPECT_GT(bars, 0);
    }
}

TEST_F(PlannerWidgets, AFullMonthDayShowsPlusN)
{
    TMonthPlanner month;
    // Forty items on the same hour of 3 March, more than one month cell can show.
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("e%1").arg(i), at(3, 9), at(3, 10));
    showPlanner(month);
    const int day = int(month.FirstDay().daysTo(QDate(2011, 3, 3)));
    const TCellLayout& cell = month.Cell(day);
    EXPECT_GT(cell.hidden, 0);
    // The bars that are drawn plus the count of hidden ones must add up to all 40 items.
    EXPECT_EQ(int(cell.bars.size()) + cell.hidden, 40);
}

TEST(PlannerCalendar, NamesDaysAndMonthsAsGiven)
{
    TPlannerCalendar calendar;
    QStringList days, months;
    for (int d = 1; d <= 7; ++d)
        days << QStringLiteral("D%1").arg(d);
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("M%1").arg(m);
    // Seven day names and twelve month names, the lengths SetNames is expected to accept.
    calendar.SetNames(days, months);
    // Shows October 2011, so the month button should read the tenth name, "M10".
    calendar.setCurrentPage(2011, 10);
    EXPECT_EQ(calendar.DayName(1), QStringLiteral("D1"));
    EXPECT_EQ(calendar.DayName(7), QStringLiteral("D7"));
    // The month button is found by the object name the calendar gives it.
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("M10"));
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Monday);
    // A list of the wrong length leaves the locale's names.
    calendar.SetNames({QStringLiteral("x")}, {});
    EXPECT_EQ(calendar.DayName(1), calendar.locale().dayName(1, QLocale::ShortFormat));
}
