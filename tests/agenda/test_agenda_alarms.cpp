// Alarms: the scheduler on a clock the test sets, and the alarm window over
// the agenda page: confirmation by ID through a real modal loop, a reload
// while it is open, a failed confirmation and a database closed meanwhile.

#include "agenda/agendaalarms.h"
#include "agenda/allarmform.h"
#include "tests/agenda/test_agenda_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace agendatest {
namespace {

using namespace qvagenda;

struct Clock {
    QDateTime now = at(2026, 6, 12, 9, 0, 0);
    std::function<QDateTime()> fn() { return [this] { return now; }; }
};

TEST(AlarmScheduler, DueAtTheLeadAndTheTimerOnlyAfterIt)
{
    Clock clock;
    TAlarmScheduler s(clock.fn());
    s.AddAlarm(7, 30, at(2026, 6, 12, 10, 0, 0));
    const struct {
        QDateTime now;
        bool timer;
        bool due;
    } cases[] = {
        {at(2026, 6, 12, 9, 29, 59), false, false},
        {at(2026, 6, 12, 9, 30, 0), false, true},
        {at(2026, 6, 12, 9, 30, 1), true, true},
    };
    for (const auto& c : cases) {
        clock.now = c.now;
        EXPECT_EQ(s.TimerTest(false), c.timer) << c.now.toString().toStdString();
        EXPECT_EQ(s.DueEvents(false).size(), c.due ? 1 : 0) << c.now.toString().toStdString();
    }
    EXPECT_EQ(s.AlarmList[0].AlarmTime, at(2026, 6, 12, 9, 30, 0));
    // Shown: the timer leaves it, a window still lists it; confirmed: nothing lists it.
    s.MarkShown(7);
    EXPECT_FALSE(s.TimerTest(false));
    EXPECT_EQ(s.DueEvents(false), (QList<qint64>{7}));
    s.Acknowledge(7);
    EXPECT_TRUE(s.DueEvents(false).isEmpty());
    // An edit arms it again.
    s.UpdateAlarm(7, 30, at(2026, 6, 12, 10, 0, 0));
    EXPECT_TRUE(s.TimerTest(false));
    s.RemoveAlarm(7);
    EXPECT_EQ(s.FindAlarm(7), -1);
}

TEST(AlarmScheduler, ListInAlarmOrderLatestFirstWhenDueAndOldOnesOnlyWithOldEvents)
{
    Clock clock;
    clock.now = at(2026, 6, 20, 12, 0, 0);
    TAlarmScheduler s(clock.fn());
    s.AddAlarm(1, 0, at(2026, 6, 20, 11, 0, 0));
    s.AddAlarm(2, 2880, at(2026, 6, 21, 8, 0, 0));  // two days: 19 June 08:00
    s.AddAlarm(3, 60, at(2026, 6, 1, 9, 0, 0));     // more than 7 days ago
    s.AddAlarm(4, 0, at(2026, 6, 25, 9, 0, 0));     // not yet
    QList<qint64> order;
    for (const TAllarmItem& i : s.AlarmList)
        order << i.EventID;
    EXPECT_EQ(order, (QList<qint64>{3, 2, 1, 4}));
    EXPECT_EQ(s.DueEvents(false), (QList<qint64>{1, 2}));
    EXPECT_EQ(s.DueEvents(true), (QList<qint64>{1, 2, 3}));
    s.Clear();
    EXPECT_TRUE(s.AlarmList.isEmpty());
    EXPECT_FALSE(s.TimerTest(true));
}

TEST(AlarmScheduler, ReloadCarriesTheFlagsAndSkipsConfirmedEvents)
{
    Clock clock;
    TAlarmScheduler s(clock.fn());
    TAgendaStore store;
    std::vector<TAgendaEvent> events(4);
    for (int i = 0; i < 4; ++i) {
        events[size_t(i)].ID = i + 1;
        events[size_t(i)].Allarm = true;
        events[size_t(i)].DateFrom = at(2026, 6, 12, 8, 0, 0);
        events[size_t(i)].AllarmWhenKind = 5;  // an unknown unit: no lead
    }
    events[2].Confirmed = true;
    events[3].DateFrom = QDateTime();  // unreadable: no alarm
    store.assign(events);
    s.Rebuild(store, false);
    ASSERT_EQ(s.AlarmList.size(), 2);
    EXPECT_EQ(s.AlarmList[0].AlarmTime, at(2026, 6, 12, 8, 0, 0));
    s.MarkShown(1);
    s.Acknowledge(2);
    s.Rebuild(store, false);
    EXPECT_TRUE(s.AlarmList[s.FindAlarm(1)].Shown);
    EXPECT_TRUE(s.AlarmList[s.FindAlarm(2)].Acknowledged);
    EXPECT_EQ(s.FindAlarm(3), -1);
}

class AgendaAlarmsTest : public AgendaDatabase {
protected:
    void SetUp() override
    {
        AgendaDatabase::SetUp();
        soon = addEvent("soon", at(2026, 6, 10, 12, 20, 0), [](TSQLAgenda& e) {
            e.Allarm = true;
            e.AllarmWhen = 30;
            e.AllarmWhenKind = 0;
        });
        other = addEvent("other", at(2026, 6, 10, 12, 40, 0), [](TSQLAgenda& e) {
            e.Allarm = true;
            e.AllarmWhen = 1;
            e.AllarmWhenKind = 1;
        });
        later = addEvent("later", at(2026, 6, 11, 12, 0, 0), [](TSQLAgenda& e) { e.Allarm = true; });
    }

    std::unique_ptr<TAgendaAlarms> alarmsOver(PageHarness& h)
    {
        TAgendaAlarmsContext c;
        c.client = [&h] { return h.clientNow; };
        c.userId = [&h] { return h.userId; };
        c.now = [&h] { return h.now; };
        c.playSound = [this] { ++sounds; };
        c.runModal = [this](QDialog& d) { return runModal ? runModal(d) : d.exec(); };
        return std::make_unique<TAgendaAlarms>(std::move(c), *h.page);
    }
    QList<qint64> confirmedBy(qint64 user)
    {
        QList<qint64> ids;
        const auto rows = db->query(
            QStringLiteral("SELECT IDEvent FROM AgendaAllarms WHERE IDUser = ? ORDER BY IDEvent"), {user});
        for (int r = 0; r < rows->rowCount(); ++r)
            ids << rows->int64(r, 0);
        return ids;
    }

    qint64 soon = 0, other = 0, later = 0;
    int sounds = 0;
    std::function<int(QDialog&)> runModal;
    qvtest::ScriptedPrompter prompter;
};

// Clicks a button of the alarm window as soon as it shows; `first` runs
// once before the click.
void answerAlarmWindow(const char* button, std::function<void()> first = {})
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, first]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("AllarmForm") || !w->isVisible())
                continue;
            if (first) {
                first();
                first = {};
            }
            w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            poll->deleteLater();
            return;
        }
    });
    poll->start(20);
}

TEST_F(AgendaAlarmsTest, AlarmInsideAModalLoopConfirmsRightAfterAReload)
{
    const auto http = served->client(true);  // confirms over HTTP, as its own user
    PageHarness h(http.get());
    h.userId = userA;
    auto alarms = alarmsOver(h);
    h.page->LoadAgenda(true);
    ASSERT_EQ(alarms->Scheduler().AlarmList.size(), 3);

    // An editor is open; the one-second timer fires inside its loop.
    QDialog editor;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { alarms->TimerAllarmeTimer(); });
    tick.start(30);
    bool listedRight = false;
    answerAlarmWindow("btnOK", [&] {
        // A reload while the window is open: an earlier event comes in, the
        // alarm list is rebuilt.
        addEvent("inserted", at(2026, 6, 10, 12, 5, 0), [](TSQLAgenda& e) { e.Allarm = true; });
        h.page->LoadAgenda(false);
        listedRight = true;
    });
    QTimer::singleShot(50, &editor, [&] {
        auto* close = new QTimer(&editor);
        QObject::connect(close, &QTimer::timeout, &editor, [&] {
            if (listedRight && !QApplication::activeModalWidget()->objectName().startsWith(QLatin1String("Allarm")))
                editor.accept();
        });
        close->start(20);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &editor, &QDialog::reject);
    guard.start(20000);
    editor.exec();
    tick.stop();

    ASSERT_TRUE(listedRight);
    // The window listed the two due events (the later alarm first); those are
    // confirmed, by this user, whatever the reload did to the rows.
    EXPECT_EQ(confirmedBy(userA), (QList<qint64>{soon, other}));
    EXPECT_EQ(sounds, 1);
    const TAlarmScheduler& s = alarms->Scheduler();
    EXPECT_TRUE(s.AlarmList[s.FindAlarm(soon)].Acknowledged);
    EXPECT_TRUE(s.AlarmList[s.FindAlarm(other)].Acknowledged);
    EXPECT_FALSE(s.AlarmList[s.FindAlarm(later)].Shown);
    // After the next reload the confirmed events alarm this user no more.
    h.page->LoadAgenda(true);
    EXPECT_EQ(alarms->Scheduler().FindAlarm(soon), -1);
    h.userId = userB;
    h.page->LoadAgenda(true);
    EXPECT_NE(alarms->Scheduler().FindAlarm(soon), -1);
}

TEST_F(AgendaAlarmsTest, AFailedConfirmationAcknowledgesNothingAndSaysSo)
{
    PageHarness h(own.get());
    h.userId = userA;
    auto alarms = alarmsOver(h);
    h.page->LoadAgenda(true);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AgendaAllarms WHEN NEW.IDEvent = %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                .arg(other)));
    QList<qint64> listed;
    runModal = [&](QDialog& d) {
        listed = static_cast<TAllarmForm&>(d).EventIDs();
        return int(QDialog::Accepted);
    };
    alarms->ShowAlarms(false, false);
    EXPECT_EQ(listed, (QList<qint64>{soon, other}));  // the later alarm time first
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_DBNOTCONNECTION);
    EXPECT_TRUE(confirmedBy(userA).isEmpty());
    const TAlarmScheduler& s = alarms->Scheduler();
    EXPECT_FALSE(s.AlarmList[s.FindAlarm(soon)].Acknowledged);
    EXPECT_TRUE(s.AlarmList[s.FindAlarm(soon)].Shown);
    EXPECT_EQ(sounds, 0);  // the menu's window is silent
}

TEST_F(AgendaAlarmsTest, NoConfirmationAfterTheDatabaseClosedAndMenuMessagesAsDesigned)
{
    PageHarness h(own.get());
    h.userId = userA;
    auto alarms = alarmsOver(h);
    h.page->LoadAgenda(true);
    runModal = [&](QDialog&) {
        alarms->DatabaseClosed();
        h.page->Clear();
        return int(QDialog::Accepted);
    };
    alarms->ShowAlarms(true, true);
    EXPECT_TRUE(confirmedBy(userA).isEmpty());
    EXPECT_TRUE(alarms->Scheduler().AlarmList.isEmpty());
    EXPECT_TRUE(h.page->Store().isEmpty());
    EXPECT_EQ(h.overview.rowCount(), 0);

    // Nothing due: nothing at all, also from the menu.
    runModal = [](QDialog&) { return int(QDialog::Rejected); };
    h.page->LoadAgenda(true);
    h.now = at(2026, 6, 10, 11, 0, 0);
    alarms->ShowAlarms(false, false);
    EXPECT_TRUE(prompter.shownOf(What::Message).isEmpty());
    // Due alarms of events the list does not show (task events hidden): the menu says so.
    h.now = at(2026, 6, 10, 12, 0, 0);
    linkTask(soon);
    linkTask(other);
    h.showTask.setChecked(false);  // reloads without them
    // An item of an event that the list no longer shows.
    alarms->Scheduler().AddAlarm(soon, 30, at(2026, 6, 10, 12, 20, 0));
    alarms->ShowAlarms(false, false);
    EXPECT_EQ(prompter.shownOf(What::Message).last().text, MSG_ALLARMSNONE);
}

TEST_F(AgendaAlarmsTest, TheAlarmWindowStandsOnTheDesktopAndFlickers)
{
    TAllarmForm form;
    form.OnDesktop = true;
    form.CreateParams();
    EXPECT_EQ(form.parentWidget(), nullptr);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Allarms"));
    EXPECT_EQ(form.ShapeColour(), QColor(0xCC, 0x00, 0x00));
    form.FlickTimerTimer();
    EXPECT_EQ(form.ShapeColour(), QColor(0xEF, 0x29, 0x29));
    form.FlickTimerTimer();
    EXPECT_EQ(form.ShapeColour(), QColor(0xCC, 0x00, 0x00));
    form.StartFlicker();
    EXPECT_EQ(form.FlickTimer()->interval(), 500);
    EXPECT_TRUE(form.FlickTimer()->isActive());
}

}  // namespace
}  // namespace agendatest
