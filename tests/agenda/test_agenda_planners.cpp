// The agenda's planner views: the pickers' steps and their one-time move,
// the commands of the tool bars, and the save of an item the user moved,
// resized or renamed (in-process and over HTTP), with its failure.

#include "agenda/agendaalarms.h"
#include "agenda/agendaplanners.h"
#include "platform/planner/dayplanner.h"
#include "test_agenda_support.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace agendatest;
using namespace qvagenda;

namespace {

// Adds the planners and an alarm scheduler over the harness's page. Both call back into clientNow,
// so they always use the client the harness holds at that moment. The alarms also read the
// harness's fixed clock.
struct PlannersHarness : PageHarness {
    explicit PlannersHarness(orm::RestClient* client) : PageHarness(client)
    {
        // The array of outside date edits is value-initialised, so every entry is null.
        planners = std::make_unique<TAgendaPlanners>(*page, [this] { return clientNow; },
                                                     std::array<QDateEdit*, kAgendaViewCount>{});
        TAgendaAlarmsContext c;
        c.client = [this] { return clientNow; };
        c.now = [this] { return now; };
        alarms = std::make_unique<TAgendaAlarms>(std::move(c), *page);
    }
    // The cast assumes the view's planner is a day planner. The tests use it only for the week
    // view.
    TDayPlanner& dayPlanner(AgendaView v) const { return static_cast<TDayPlanner&>(planners->Planner(v)); }
    QDateEdit& picker(AgendaView v) const { return planners->View(v).Picker(); }
    void setDate(const QDate& d) const { picker(avDay).setDate(d); }
    TPlannerSource& source() const { return planners->Source(); }
    QString cell(qint64 id, int column) const { return grid().cellText(rowOf(id), column); }
    QDateTime alarmTime(qint64 id) const
    {
        // A negative index means no alarm is scheduled for the event, and that case returns an
        // invalid QDateTime, which tests check with isValid.
        const int i = alarms->Scheduler().FindAlarm(id);
        return i < 0 ? QDateTime() : alarms->Scheduler().AlarmList[i].AlarmTime;
    }

    std::unique_ptr<TAgendaPlanners> planners;
    std::unique_ptr<TAgendaAlarms> alarms;
};

// Waiting for exposure lets PointOf and ItemRect give on-screen geometry before the mouse is
// driven. In a void helper, ASSERT_TRUE returns only from the helper, not from the test.
void showView(TAgendaPlannerView& view)
{
    view.resize(1100, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// Sends four moves instead of one jump. For a drag from x=100 to x=300 the moves land at 150, 200,
// 250 and 300, and the release comes at 300.
void drag(QWidget& w, QPoint from, QPoint to)
{
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(&w, from + (to - from) * i / 4);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
}

// A step of a view's arrows: from a date, back or forth, to a date.
struct StepCase {
    AgendaView view;
    QDate from;
    bool forward;
    QDate to;
};

}  // namespace

// Each row traced through the rules. A day back from 1 March 2011 gives 28 February. A week back
// from 3 March gives 24 February. A month on from 31 January is clamped to 28 February. A year on
// from 29 February 2012 becomes 28 February 2013. Steps that leave the range stop at the bound: a
// year on from June 9999 stops at max, and a week back from 16 September 1752 gives the 9th, which
// is raised to min.
TEST(AgendaPlannerSteps, PickerStepsTakeTheMonthsLastDayAndStayInRange)
{
    const QDate min(1752, 9, 14), max(9999, 12, 31);
    const StepCase cases[] = {
        {avDay, QDate(2011, 3, 1), false, QDate(2011, 2, 28)},
        {avWeek, QDate(2011, 3, 3), false, QDate(2011, 2, 24)},
        {avMonth, QDate(2011, 1, 31), true, QDate(2011, 2, 28)},
        {avYear, QDate(2012, 2, 29), true, QDate(2013, 2, 28)},
        {avYear, QDate(9999, 6, 1), true, max},
        {avWeek, QDate(1752, 9, 16), false, min},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(StepPickerDate(c.view, c.from, c.forward, min, max), c.to) << c.from.toString(Qt::ISODate).toStdString();
}

class AgendaPlannersTest : public AgendaDatabase {};

TEST_F(AgendaPlannersTest, ArrowsMoveEveryPickerAndPlannerOnce)
{
    PlannersHarness h(own.get());
    const StepCase cases[] = {
        {avWeek, QDate(2011, 3, 3), false, QDate(2011, 2, 24)},
        {avMonth, QDate(2011, 1, 31), true, QDate(2011, 2, 28)},
        {avYear, QDate(2012, 2, 29), true, QDate(2013, 2, 28)},
    };
    for (const StepCase& c : cases) {
        // The date is set before the spies exist, so the change it causes is not counted.
        h.setDate(c.from);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int v = 0; v < kAgendaViewCount; ++v)
            spies.push_back(std::make_unique<QSignalSpy>(&h.picker(AgendaView(v)), &QDateEdit::dateChanged));
        // Only one view's arrow is clicked, yet all views are expected to follow. Each picker must
        // emit dateChanged exactly once and each planner must show the new date.
        TAgendaPlannerView& view = h.planners->View(c.view);
        (c.forward ? view.NextButton() : view.PreviousButton()).click();
        for (int v = 0; v < kAgendaViewCount; ++v) {
            EXPECT_EQ(h.picker(AgendaView(v)).date(), c.to) << v;
            EXPECT_EQ(spies[size_t(v)]->count(), 1) << v;
            EXPECT_EQ(h.planners->Planner(AgendaView(v)).Date(), c.to) << v;
        }
        // A picker set to its own date reports nothing.
        h.picker(avYear).setDate(c.to);
        // The count stays at one, the single change caused by the arrow.
        EXPECT_EQ(spies[avYear]->count(), 1);
    }
    // The last case leaves 28 February 2013, a Thursday, so the week planner is expected to begin
    // on Monday the 25th.
    EXPECT_EQ(h.dayPlanner(avWeek).FirstDay(), QDate(2013, 2, 25));
    EXPECT_EQ(h.planners->View(avDay).NextButton().toolTip(), QStringLiteral("Avanti"));
    EXPECT_EQ(h.planners->View(avWeek).NextButton().toolTip(), QStringLiteral("Next"));
}

TEST_F(AgendaPlannersTest, AddEditAndTheEventOfEachItem)
{
    const qint64 nine = addEvent("nine", at(2026, 6, 11, 9));
    const qint64 eleven = addEvent("eleven", at(2026, 6, 11, 11));
    PlannersHarness h(own.get());
    h.page->LoadAgenda(true);
    h.setDate(QDate(2026, 6, 11));

    // Add over a chosen range, and without one.
    h.dayPlanner(avWeek).SetSelectedRange(at(2026, 6, 11, 9), at(2026, 6, 11, 10, 30));
    h.planners->btnAgendaWeekAddClick();
    ASSERT_EQ(h.adds.size(), 1);
    EXPECT_EQ(h.adds.front(), qMakePair(at(2026, 6, 11, 9), at(2026, 6, 11, 10, 30)));
    EXPECT_EQ(h.gateCodes.last(), 41);
    qint64 ten = 0;
    // The editor callback checks that it was called for a new event (id -1), writes one to the
    // database and returns its id.
    h.editor = [&](qint64 id, int) {
        EXPECT_EQ(id, -1);
        ten = addEvent("ten", at(2026, 6, 11, 10));
        return ten;
    };
    // With no range chosen, the today view's Add must not go through addEventAt, so `adds` stays
    // at one. The editor still runs.
    h.planners->btnAgendaTodayAddClick();
    EXPECT_EQ(h.adds.size(), 1);
    ASSERT_GT(ten, 0);
    ASSERT_NE(h.source().Find(ten), nullptr);  // the new event is drawn at once
    // Cleared so that later edits return 0 and write nothing.
    h.editor = {};

    // Every item opens its own event, whatever the new item did to the order.
    h.edits.clear();
    // The event "ten" was inserted between "nine" and "eleven", so Store indexes have shifted.
    // Each recorded pair must carry the id together with its current index.
    for (qint64 id : {nine, ten, eleven}) {
        h.planners->Planner(avDay).Select(id);
        h.planners->btnAgendaTodayEditClick();
        ASSERT_FALSE(h.edits.isEmpty());
        EXPECT_EQ(h.edits.last(), qMakePair(id, h.page->Store().indexOf(id)));
    }
    // Two selected: nothing.
    h.edits.clear();
    // The second Select adds to the selection. With two events selected, Edit must not call
    // editEvent at all.
    h.planners->Planner(avMonth).Select(nine);
    h.planners->Planner(avMonth).Select(eleven, true);
    h.planners->btnAgendaMonthEditClick();
    EXPECT_TRUE(h.edits.isEmpty());
}

TEST_F(AgendaPlannersTest, DeleteTakesEverySelectedEventWholeOrNothing)
{
    // Every event gets an alarm, so the delete is also checked against the scheduler's entries.
    const auto alarmed = [](TSQLAgenda& e) {
        e.Allarm = true;
        e.AllarmWhen = 1;
    };
    const qint64 a = addEvent("a", at(2026, 6, 11, 9), alarmed, {userA, userB});
    const qint64 b = addEvent("b", at(2026, 6, 12, 9), alarmed, {userA});
    const qint64 c = addEvent("c", at(2026, 6, 13, 9), alarmed, {userB});
    confirm(b, userB);
    PlannersHarness h(own.get());
    h.page->LoadAgenda(true);
    h.setDate(QDate(2026, 6, 11));
    qvtest::ScriptedPrompter prompter;
    TPlannerView& week = h.planners->Planner(avWeek);
    ASSERT_TRUE(h.alarmTime(a).isValid());

    // Refused by the last table: nothing goes.
    ASSERT_TRUE(db->execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON AgendaAllarms BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    week.Select(a);
    week.Select(b, true);
    // Each queued answer is used by the confirmation prompt of the next delete.
    prompter.answerMessage(MessageButton::Yes);
    h.planners->btnAgendaWeekDeleteClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_CANNOTITEMSDEL);
    EXPECT_EQ(h.ids(), (QList<qint64>{a, b, c}));
    EXPECT_EQ(h.source().Count(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AgendaUsers WHERE IDEvent IN (?, ?)", {a, b}), 3);

    // Answered No: nothing either.
    ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER refuse")));
    prompter.answerMessage(MessageButton::No);
    h.planners->btnAgendaWeekDeleteClick();
    EXPECT_EQ(h.source().Count(), 3);

    // With the trigger gone and Yes given, a and b go from every table. c keeps its user row and
    // its alarm, and the selection is emptied.
    prompter.answerMessage(MessageButton::Yes);
    h.planners->btnAgendaWeekDeleteClick();
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_DELETEITEMS);
    EXPECT_EQ(h.ids(), QList<qint64>{c});
    EXPECT_EQ(h.source().Count(), 1);
    EXPECT_EQ(h.source().Find(c)->Subject, QStringLiteral("c"));
    // Each entry completes the query; for example, the first gives "SELECT COUNT(*) FROM Agenda
    // WHERE ID IN (?, ?)".
    for (const char* table : {"Agenda WHERE ID", "AgendaUsers WHERE IDEvent", "AgendaAllarms WHERE IDEvent"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 IN (?, ?)").arg(QLatin1String(table)), {a, b}), 0)
            << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM AgendaUsers WHERE IDEvent = ?", {c}), 1);
    EXPECT_FALSE(h.alarmTime(a).isValid());
    EXPECT_TRUE(h.alarmTime(c).isValid());
    EXPECT_EQ(week.SelectedCount(), 0);
}

TEST_F(AgendaPlannersTest, MovedResizedAndRenamedItemsAreStoredAtOnce)
{
    // The same steps run once with the in-process client and once over HTTP, and both must store
    // the same values.
    for (bool overHttp : {false, true}) {
        SCOPED_TRACE(overHttp ? "over HTTP" : "in-process");
        const auto http = overHttp ? served->client(true) : nullptr;
        const qint64 id = addEvent("plain", at(2026, 6, 11, 9), [](TSQLAgenda& e) {
            e.Allarm = true;
            e.AllarmWhen = 30;
            e.AllarmWhenKind = 0;
        });
        // Every stamp is zeroed first, so any save is visible as a non-zero RecordModified.
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Agenda SET RecordModified = 0")));
        PlannersHarness h(overHttp ? http.get() : own.get());
        h.page->LoadAgenda(true);
        h.setDate(QDate(2026, 6, 11));
        qvtest::ScriptedPrompter prompter;
        showView(h.planners->View(avWeek));
        TDayPlanner& week = h.dayPlanner(avWeek);
        const auto stored = [&](const char* column) {
            return db->query(QStringLiteral("SELECT %1 FROM Agenda WHERE ID = ?").arg(QLatin1String(column)), {id})
                ->text(0, 0);
        };

        // A day on: stored with a new stamp; the row and the alarm follow.
        const int dayWidth = week.PointOf(at(2026, 6, 12, 9)).x() - week.PointOf(at(2026, 6, 11, 9)).x();
        QPoint grab = week.ItemRect(id).center();
        drag(week, grab, grab + QPoint(dayWidth, 0));
        // The duration of one hour is kept. The alarm set 30 before the start is rescheduled to
        // 08:30 on the new day.
        EXPECT_EQ(stored("DateFrom"), QStringLiteral("2026-06-12T09:00:00"));
        EXPECT_EQ(stored("DateTo"), QStringLiteral("2026-06-12T10:00:00"));
        EXPECT_NE(stored("RecordModified"), QStringLiteral("0"));
        EXPECT_EQ(h.cell(id, clmAgendaFrom), QStringLiteral("12/06/2026 09:00:00"));
        EXPECT_EQ(h.cell(id, clmAgendaTo), QStringLiteral("12/06/2026 10:00:00"));
        EXPECT_EQ(h.alarmTime(id), at(2026, 6, 12, 8, 30));

        // The lower edge an hour down.
        const QRect r = week.ItemRect(id);
        // The y distance of one hour. Grabbing one pixel above the item's bottom hits its lower
        // edge, so the end moves from 10:00 to 11:00 while the start stays put.
        const int hour = week.PointOf(at(2026, 6, 12, 11)).y() - week.PointOf(at(2026, 6, 12, 10)).y();
        drag(week, QPoint(r.center().x(), r.bottom() - 1), QPoint(r.center().x(), r.bottom() - 1 + hour));
        EXPECT_EQ(stored("DateTo"), QStringLiteral("2026-06-12T11:00:00"));

        // Renamed in place: bars and quotes stored as typed.
        const QString subject = QStringLiteral("a|b \"c\" 'd'");
        week.Select(id);
        // F2 opens the in-place editor on the selected item, and Return commits the text.
        QTest::keyClick(&week, Qt::Key_F2);
        auto* editor = week.findChild<QLineEdit*>(QStringLiteral("PlannerInplaceEditor"));
        ASSERT_NE(editor, nullptr);
        editor->setText(subject);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(stored("Title"), subject);
        EXPECT_EQ(h.cell(id, clmAgendaTitle), subject);

        // What a reload shows is what the row already shows.
        QStringList shown;
        // Captures the row's cells from the title to the last column, before and after a reload.
        // The reload must neither change the row nor reschedule the alarm.
        for (int column = clmAgendaTitle; column < kAgendaColumnCount; ++column)
            shown << h.cell(id, column);
        h.page->LoadAgenda(true);
        QStringList reloaded;
        for (int column = clmAgendaTitle; column < kAgendaColumnCount; ++column)
            reloaded << h.cell(id, column);
        EXPECT_EQ(shown, reloaded);
        EXPECT_EQ(h.alarmTime(id), at(2026, 6, 12, 8, 30));

        // A refused save: the message, and the item back where it was.
        ASSERT_TRUE(db->execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON Agenda BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        grab = week.ItemRect(id).center();
        drag(week, grab, grab + QPoint(dayWidth, 0));
        EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_DBNOTCONNECTION);
        EXPECT_EQ(h.source().Find(id)->Start, at(2026, 6, 12, 9));
        EXPECT_EQ(stored("DateFrom"), QStringLiteral("2026-06-12T09:00:00"));
        EXPECT_EQ(h.cell(id, clmAgendaFrom), QStringLiteral("12/06/2026 09:00:00"));
        ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER refuse")));
        // The rows are emptied so the second pass starts with only its own event.
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Agenda")));
    }
}
