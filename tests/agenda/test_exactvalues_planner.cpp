// Stored dates the planners and the agenda cannot show as they are stay as
// stored: a rename writes the title alone, a move shifts From and To by the
// same seconds, a resize moves only the dragged edge, for an event stored
// with To before From and one with fractions of a second; and a date that
// cannot be read is listed as stored, marked, and kept by the editor.

#include "agenda/agendaplannerlogic.h"
#include "agenda/agendaplanners.h"
#include "agenda/eventform.h"
#include "platform/planner/dayplanner.h"
#include "test_agenda_support.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace agendatest;
using namespace qvagenda;

namespace {

class ExactValues : public AgendaDatabase {
protected:
    // Creates a normal event, then overwrites its two dates with raw text through SQL. This way a
    // test can store text that addEvent would never write.
    qint64 addStored(const QString& title, const QString& from, const QString& to)
    {
        const qint64 id = addEvent(title, at(2026, 6, 11, 9));
        EXPECT_TRUE(db->execute(QStringLiteral("UPDATE Agenda SET DateFrom = ?, DateTo = ? WHERE ID = ?"),
                                {from, to, id}));
        return id;
    }
    QStringList stored(qint64 id)
    {
        const auto t = db->query(QStringLiteral("SELECT Title, DateFrom, DateTo FROM Agenda WHERE ID = ?"), {id});
        return {t->text(0, 0), t->text(0, 1), t->text(0, 2)};
    }
};

// What each edit writes, against the event as stored.
TEST_F(ExactValues, PlannerEditsWriteOnlyWhatTheyTouch)
{
    struct Case {
        const char* name;
        QString from, to;
        std::function<void(TPlannerItem&)> edit;
        QStringList expected;  // title, From, To
    };
    const auto moveDay = [](TPlannerItem& i) {
        i.Start = i.Start.addDays(1);
        i.Finish = i.Finish.addDays(1);
    };
    const auto rename = [](TPlannerItem& i) { i.Subject = QStringLiteral("renamed"); };
    const auto finishAt = [](TPlannerItem& i) { i.Finish = at(2026, 6, 11, 18); };
    const auto startAt = [](TPlannerItem& i) { i.Start = at(2026, 6, 11, 8); };
    // In `inverted` the end is 30 minutes before the start. The `fractions` pair carries
    // milliseconds.
    const QString inverted[] = {QStringLiteral("2026-06-11T10:00:00"), QStringLiteral("2026-06-11T09:30:00")};
    const QString fractions[] = {QStringLiteral("2026-06-11T14:00:00.250"), QStringLiteral("2026-06-11T15:00:00.750")};
    // The "moved a day" row for the inverted event expects To at 09:30 on the 12th, not at the
    // clamped 10:00. The move shifts the stored To by the same day. When only the finish is
    // dragged, the dragged value is written and From's text is left alone. A date with no time,
    // once moved, is written in full form with 00:00:00.
    const Case cases[] = {
        {"inverted, renamed", inverted[0], inverted[1], rename, {"renamed", inverted[0], inverted[1]}},
        {"inverted, moved a day", inverted[0], inverted[1], moveDay,
         {"e", "2026-06-12T10:00:00", "2026-06-12T09:30:00"}},
        {"inverted, finish dragged", inverted[0], inverted[1], finishAt, {"e", inverted[0], "2026-06-11T18:00:00"}},
        {"fractions, renamed", fractions[0], fractions[1], rename, {"renamed", fractions[0], fractions[1]}},
        {"fractions, moved a day", fractions[0], fractions[1], moveDay,
         {"e", "2026-06-12T14:00:00.250", "2026-06-12T15:00:00.750"}},
        {"fractions, finish dragged", fractions[0], fractions[1], finishAt,
         {"e", fractions[0], "2026-06-11T18:00:00"}},
        {"fractions, start dragged", fractions[0], fractions[1], startAt, {"e", "2026-06-11T08:00:00", fractions[1]}},
        {"a date alone, moved a day", QStringLiteral("2026-06-11"), QStringLiteral("2026-06-11T01:00:00"), moveDay,
         {"e", "2026-06-12T00:00:00", "2026-06-12T01:00:00"}},
    };
    for (bool overHttp : {false, true}) {
        const auto http = overHttp ? served->client(true) : nullptr;
        orm::RestClient& client = overHttp ? *http : *own;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overHttp ? ", over HTTP" : ", in-process"));
            const qint64 id = addStored(QStringLiteral("e"), c.from, c.to);
            const auto event = LoadAgendaEvent(client, TAgendaFilter{true, true, false, 0, at(2026, 6, 10)}, id);
            ASSERT_TRUE(event);
            TPlannerItem item = PlannerItemOf(*event);
            // As the source shows it: a finish before the start at the start.
            if (item.Finish < item.Start)
                item.Finish = item.Start;
            c.edit(item);
            TPlannerSaved saved;
            // The database row and the values returned in `saved` must both equal the expected
            // title, From and To.
            ASSERT_TRUE(SavePlannerEvent(client, PlannerEditOf(*event, item), &saved));
            EXPECT_EQ(stored(id), c.expected);
            EXPECT_EQ((QStringList{saved.title, saved.dateFrom, saved.dateTo}), c.expected);
        }
    }
}

// The same planners as the other test, without an alarm scheduler.
struct PlannersHarness : PageHarness {
    explicit PlannersHarness(orm::RestClient* client) : PageHarness(client)
    {
        planners = std::make_unique<TAgendaPlanners>(*page, [this] { return clientNow; },
                                                     std::array<QDateEdit*, kAgendaViewCount>{});
    }
    std::unique_ptr<TAgendaPlanners> planners;
};

void drag(QWidget& w, QPoint from, QPoint to)
{
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(&w, from + (to - from) * i / 4);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
}

// The week planner driven as a person drives it, over HTTP: a name typed in
// place and a drag to the next day, on both odd events.
TEST_F(ExactValues, ThePlannerWidgetRenamesAndMovesWithoutTouchingTheRest)
{
    const qint64 inverted = addStored(QStringLiteral("inverted"), QStringLiteral("2026-06-11T10:00:00"),
                                      QStringLiteral("2026-06-11T09:30:00"));
    const qint64 fractions = addStored(QStringLiteral("fractions"), QStringLiteral("2026-06-11T14:00:00.250"),
                                       QStringLiteral("2026-06-11T15:00:00.750"));
    const auto http = served->client(true);
    PlannersHarness h(http.get());
    h.page->LoadAgenda(true);
    h.planners->View(avWeek).Picker().setDate(QDate(2026, 6, 11));
    TAgendaPlannerView& view = h.planners->View(avWeek);
    view.resize(840, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto& week = static_cast<TDayPlanner&>(h.planners->Planner(avWeek));
    const int dayWidth = week.PointOf(at(2026, 6, 12, 9)).x() - week.PointOf(at(2026, 6, 11, 9)).x();

    // For each event, the name typed in place must change only the title. The drag must change
    // only the date part of the stored text, keeping its times, fractions and inverted order.
    for (const qint64 id : {inverted, fractions}) {
        const QStringList before = stored(id);
        SCOPED_TRACE(before.join(QLatin1Char(' ')).toStdString());
        week.Select(id);
        QTest::keyClick(&week, Qt::Key_F2);
        auto* editor = week.findChild<QLineEdit*>(QStringLiteral("PlannerInplaceEditor"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(stored(id), (QStringList{"typed", before[1], before[2]}));

        const QPoint grab = week.ItemRect(id).center();
        drag(week, grab, grab + QPoint(dayWidth, 0));
        const QStringList after = stored(id);
        // The expected text is the stored one with its date replaced, for example
        // "2026-06-11T14:00:00.250" becomes "2026-06-12T14:00:00.250".
        EXPECT_EQ(after[1], QString(before[1]).replace(QStringLiteral("2026-06-11"), QStringLiteral("2026-06-12")));
        EXPECT_EQ(after[2], QString(before[2]).replace(QStringLiteral("2026-06-11"), QStringLiteral("2026-06-12")));
    }
    // The list shows what a reload shows.
    const int row = h.rowOf(fractions);
    const QString shownFrom = h.grid().cellText(row, clmAgendaFrom);
    h.page->LoadAgenda(true);
    EXPECT_EQ(h.grid().cellText(h.rowOf(fractions), clmAgendaFrom), shownFrom);
    // The grid shows the time to the second, without the fraction, and a reload shows the same
    // text.
    EXPECT_EQ(shownFrom, QStringLiteral("12/06/2026 14:00:00"));
}

// An event whose start cannot be read is listed without "Old events", its
// stored text shown marked with a tooltip; the editor shows it the same way
// and OK without a change keeps it.
TEST_F(ExactValues, UnreadableDatesAreShownAsStoredAndKept)
{
    // The start is stored in day/month order and the end with an impossible month and day, so
    // neither can be read as an ISO date.
    const qint64 noStart = addStored(QStringLiteral("no start"), QStringLiteral("31/12/2026 10:00"),
                                     QStringLiteral("2026-06-11T10:00:00"));
    const qint64 noEnd = addStored(QStringLiteral("no end"), QStringLiteral("2026-06-11T09:00:00"),
                                   QStringLiteral("2026-13-45T99:00:00"));
    const qint64 old = addEvent(QStringLiteral("old"), at(2020, 1, 1, 9));
    const auto http = served->client(true);
    PlannersHarness h(http.get());
    h.page->LoadAgenda(true);
    // The 2020 event is not listed, while both unreadable events are.
    EXPECT_EQ(h.rowOf(old), -1);
    ASSERT_GE(h.rowOf(noStart), 0);
    ASSERT_GE(h.rowOf(noEnd), 0);
    const QModelIndex from = h.grid().index(h.rowOf(noStart), clmAgendaFrom);
    EXPECT_EQ(from.data().toString(), UnreadableDateText(QStringLiteral("31/12/2026 10:00")));
    EXPECT_EQ(from.data(Qt::ToolTipRole).toString(), UnreadableDateTip(QStringLiteral("31/12/2026 10:00")));
    EXPECT_EQ(h.grid().cellText(h.rowOf(noEnd), clmAgendaTo),
              UnreadableDateText(QStringLiteral("2026-13-45T99:00:00")));
    EXPECT_EQ(h.grid().cellText(h.rowOf(noEnd), clmAgendaFrom), QStringLiteral("11/06/2026 09:00:00"));
    // For a readable date, the tooltip equals the cell's text.
    EXPECT_EQ(h.grid().index(h.rowOf(noEnd), clmAgendaFrom).data(Qt::ToolTipRole).toString(),
              QStringLiteral("11/06/2026 09:00:00"));

    qvtest::ScriptedPrompter prompter;
    TEventFormContext c;
    c.client = http.get();
    // Access is always granted, so the form is never stopped by the gate.
    c.checkAccess = [](int) { return true; };
    TEventForm form(std::move(c));
    form.EventID = noStart;
    form.resize(840, 640);
    form.show();
    auto* fromDate = form.findChild<QDateEdit*>(QStringLiteral("cbbFromDate"));
    ASSERT_NE(fromDate, nullptr);
    EXPECT_EQ(fromDate->text(), UnreadableDateText(QStringLiteral("31/12/2026 10:00")));
    EXPECT_EQ(fromDate->toolTip(), UnreadableDateTip(QStringLiteral("31/12/2026 10:00")));
    // The date edit must show the marked stored text, not the QDateEdit default date of 1 January
    // 2000.
    EXPECT_NE(fromDate->text(), QStringLiteral("01/01/2000"));
    auto* title = form.findChild<QLineEdit*>(QStringLiteral("edtTitle"));
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("still no start"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // Only the title changes. The unreadable From is written back exactly as it was stored.
    EXPECT_EQ(stored(noStart),
              (QStringList{"still no start", "31/12/2026 10:00", "2026-06-11T10:00:00"}));
}

}  // namespace
