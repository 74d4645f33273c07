// The event editor: start and end kept in order as date-times, All day,
// the place list's case rule, participants replaced, the one-transaction
// save with its failure, and the IDs it leaves for its caller.

#include "agenda/eventform.h"
#include "tests/agenda/test_agenda_support.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QtTest/QTest>

namespace agendatest {
namespace {

using namespace qvagenda;

// Builds event editors over the fixture's own client. Each test has its own prompter, which
// records the messages the editor shows.
class EventFormTest : public AgendaDatabase {
protected:
    // Pass -1 for a new event or an existing row's ID to edit it. granted is returned for every
    // gate code the editor checks.
    std::unique_ptr<TEventForm> open(qint64 id, bool granted = true)
    {
        TEventFormContext c;
        c.client = own.get();
        c.checkAccess = [granted](int) { return granted; };
        auto form = std::make_unique<TEventForm>(std::move(c));
        form->EventID = id;
        form->show();
        return form;
    }
    template <class T>
    static T* control(TEventForm& form, const char* name)
    {
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Ticks or unticks column 1 of each row whose column 0 text reads as id. An id that is not
    // listed changes nothing.
    static void tickUser(TEventForm& form, qint64 id, bool on)
    {
        auto* grid = control<QTableWidget>(form, "grdUsers");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text().toLongLong() == id)
                grid->item(r, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    qvtest::ScriptedPrompter prompter;
};

TEST_F(EventFormTest, StartAndEndFollowEachOtherAsDateTimes)
{
    const struct {
        const char* name;
        QDateTime start, end;
        bool moveStart;  // else the end is moved
        QDateTime to;
        QDateTime expectStart, expectEnd;
    } cases[] = {
        {"end before start, same day", at(2026, 5, 5, 10), at(2026, 5, 5, 11), false, at(2026, 5, 5, 9),
         at(2026, 5, 5, 9), at(2026, 5, 5, 9)},
        {"start after end, same day", at(2026, 5, 5, 10), at(2026, 5, 5, 11), true, at(2026, 5, 5, 12),
         at(2026, 5, 5, 12), at(2026, 5, 5, 12)},
        {"start later in the day, end after midnight", at(2026, 5, 5, 22), at(2026, 5, 6, 1), true,
         at(2026, 5, 5, 23, 30), at(2026, 5, 5, 23, 30), at(2026, 5, 6, 1)},
        {"end earlier in the day, on the next day", at(2026, 5, 5, 22), at(2026, 5, 6, 1), false,
         at(2026, 5, 6, 0, 30), at(2026, 5, 5, 22), at(2026, 5, 6, 0, 30)},
        {"start a day after the end", at(2026, 5, 5, 10), at(2026, 5, 5, 11), true, at(2026, 5, 6, 8),
         at(2026, 5, 6, 8), at(2026, 5, 6, 8)},
    };
    // Example, last case: the start time is set to 08:00 on 5 May, which is still before the 11:00
    // end. The date then moves the start to 6 May, past the end, so the end follows to 6 May
    // 08:00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open(-1);
        form->SetStart(c.start);
        form->SetEnd(c.end);
        const char* date = c.moveStart ? "cbbFromDate" : "cbbToDate";
        const char* time = c.moveStart ? "cbbFromTime" : "cbbToTime";
        // The time is set before the date, so each case's intermediate start or end is taken on
        // the original day.
        control<QTimeEdit>(*form, time)->setTime(c.to.time());
        control<QDateEdit>(*form, date)->setDate(c.to.date());
        EXPECT_EQ(form->Draft().DateFrom, c.expectStart);
        EXPECT_EQ(form->Draft().DateTo, c.expectEnd);
    }
}

// The start and end lie two days apart at 10:15 and 18:00. All day stores 00:00 to 23:55 on the
// start day only and disables the end date.
TEST_F(EventFormTest, AllDayIsStoredAndReopensTicked)
{
    auto form = open(-1);
    form->SetStart(at(2026, 5, 5, 10, 15));
    form->SetEnd(at(2026, 5, 7, 18));
    control<QLineEdit>(*form, "edtTitle")->setText(QStringLiteral("whole day"));
    control<QCheckBox>(*form, "cbAllDay")->click();
    EXPECT_FALSE(control<QDateEdit>(*form, "cbbToDate")->isEnabled());
    form->btnOKClick();
    ASSERT_TRUE(form->Saved());
    TSQLAgenda e;
    ASSERT_TRUE(db->retrieve(form->EventID, e));
    EXPECT_EQ(e.DateFrom, QStringLiteral("2026-05-05T00:00:00"));
    EXPECT_EQ(e.DateTo, QStringLiteral("2026-05-05T23:55:00"));
    EXPECT_TRUE(e.AllDay);

    // Reopening from the stored row must tick All day again and keep the end time disabled.
    auto again = open(form->EventID);
    EXPECT_TRUE(control<QCheckBox>(*again, "cbAllDay")->isChecked());
    EXPECT_FALSE(control<QTimeEdit>(*again, "cbbToTime")->isEnabled());
    EXPECT_EQ(again->Draft().DateTo, at(2026, 5, 5, 23, 55));
}

// The time pickers show seconds, and a second typed into the focused
// picker is what is stored.
TEST_F(EventFormTest, TimesShowAndStoreTheirSeconds)
{
    const qint64 id = addEvent("seconds", at(2026, 5, 5, 10, 20, 35));
    auto form = open(id);
    auto* from = control<QTimeEdit>(*form, "cbbFromTime");
    EXPECT_EQ(from->text(), QStringLiteral("10:20:35"));
    // The expected end text is one hour after the start, seconds included.
    EXPECT_EQ(control<QTimeEdit>(*form, "cbbToTime")->text(), QStringLiteral("11:20:35"));
    form->activateWindow();
    from->setFocus();
    // Only the seconds section is selected, so typing "50" replaces 35 and leaves the hours and
    // minutes.
    from->setSelectedSection(QDateTimeEdit::SecondSection);
    QTest::keyClicks(from, QStringLiteral("50"));
    EXPECT_EQ(from->text(), QStringLiteral("10:20:50"));
    form->btnOKClick();
    TSQLAgenda e;
    ASSERT_TRUE(db->retrieve(id, e));
    EXPECT_EQ(e.DateFrom, QStringLiteral("2026-05-05T10:20:50"));
}

// Place names are compared ignoring case for the letters A to Z only. "roma" and "ROMA" match the
// stored "Roma". "CITTÀ" differs from "Città" in À, so it is added. "città" differs from "Città"
// only in C, so it is not.
TEST_F(EventFormTest, PlaceListGrowsByTheLettersAToZRuleAndTextsRoundTrip)
{
    TSQLListAgendaPlaces roma;
    roma.Title = QStringLiteral("Roma");
    ASSERT_GT(db->add(roma), 0);
    const struct {
        const char* place;
        bool added;
    } cases[] = {{"roma", false}, {"ROMA", false}, {"Rome", true}, {"Città", true}, {"CITTÀ", true}, {"città", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // The row count is taken again each time, because earlier cases may have added places.
        const qint64 before = count("SELECT COUNT(*) FROM ListAgendaPlaces");
        auto form = open(-1);
        control<QComboBox>(*form, "cbbPlace")->setEditText(QString::fromUtf8(c.place));
        form->btnOKClick();
        ASSERT_TRUE(form->Saved());
        EXPECT_EQ(count("SELECT COUNT(*) FROM ListAgendaPlaces"), before + (c.added ? 1 : 0));
    }

    // Quotes, a pipe, a semicolon, SQL-like text and non-Latin letters must all come back
    // unchanged after save and reopen.
    const QString title = QStringLiteral("\"Quoted\" | pipe; DROP TABLE Agenda; -- 日本 ü");
    auto form = open(-1);
    control<QLineEdit>(*form, "edtTitle")->setText(title);
    control<QPlainTextEdit>(*form, "memNote")->setPlainText(QStringLiteral("line 1\nline | 2 \"x\""));
    // The colour typed as hex text must reopen as the same QColor components.
    control<QComboBox>(*form, "cbbColor")->setEditText(QStringLiteral("#12AB9F"));
    form->btnOKClick();
    auto again = open(form->EventID);
    EXPECT_EQ(again->Draft().Title, title);
    EXPECT_EQ(again->Draft().Note, QStringLiteral("line 1\nline | 2 \"x\""));
    EXPECT_EQ(again->Draft().Color, QColor(0x12, 0xAB, 0x9F));
}

TEST_F(EventFormTest, ParticipantsAreReplacedByTheTickedUsers)
{
    // Starts with two participants, A and B. Unticking B must leave exactly one AgendaUsers row,
    // for A, and editing keeps the same EventID.
    const qint64 id = addEvent("meeting", at(2026, 6, 1, 9), {}, {userA, userB});
    auto form = open(id);
    EXPECT_EQ(form->Draft().Users.size(), 2);
    tickUser(*form, userB, false);
    form->btnOKClick();
    ASSERT_TRUE(form->Saved());
    EXPECT_EQ(form->EventID, id);
    const auto rows = db->query(QStringLiteral("SELECT IDUser FROM AgendaUsers WHERE IDEvent = ?"), {id});
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->int64(0, 0), userA);
}

TEST_F(EventFormTest, AFailedWriteKeepsTheWindowAndRetryAddsOnce)
{
    // Every participant insert is refused. Ticking userA makes the save attempt one.
    ASSERT_TRUE(db->execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON AgendaUsers BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const qint64 events = count("SELECT COUNT(*) FROM Agenda");
    auto form = open(-1);
    control<QLineEdit>(*form, "edtTitle")->setText(QStringLiteral("retry me"));
    control<QComboBox>(*form, "cbbPlace")->setEditText(QStringLiteral("Nowhere"));
    tickUser(*form, userA, true);
    form->btnOKClick();
    EXPECT_FALSE(form->Saved());
    EXPECT_TRUE(form->isVisible());
    // After the failed save from -1, EventID reads 0, and the window stays open with the typed
    // title.
    EXPECT_EQ(form->EventID, 0);
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_DBNOTCONNECTION);
    // Nothing of the save stayed: not the event, not the place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Agenda"), events);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ListAgendaPlaces WHERE Title = 'Nowhere'"), 0);
    EXPECT_EQ(control<QLineEdit>(*form, "edtTitle")->text(), QStringLiteral("retry me"));

    ASSERT_TRUE(db->execute(QStringLiteral("DROP TRIGGER refuse")));
    // The same open window retries after the trigger is dropped, and exactly one event and one
    // participant row result.
    form->btnOKClick();
    ASSERT_TRUE(form->Saved());
    EXPECT_GT(form->EventID, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Agenda WHERE Title = 'retry me'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AgendaUsers WHERE IDEvent = ?", {form->EventID}), 1);
}

// With the gate refused, OK closes the dialog as Accepted, but EventID stays -1, Saved() is false
// and no row is written.
TEST_F(EventFormTest, RefusedGateClosesWithTheNewEventStillMinusOne)
{
    const qint64 events = count("SELECT COUNT(*) FROM Agenda");
    auto form = open(-1, false);
    control<QLineEdit>(*form, "edtTitle")->setText(QStringLiteral("never"));
    form->btnOKClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->EventID, -1);
    EXPECT_FALSE(form->Saved());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Agenda"), events);
}

}  // namespace
}  // namespace agendatest
