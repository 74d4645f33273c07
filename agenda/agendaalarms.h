#pragma once

// The alarms of the agenda: the scheduler kept in step with the agenda page,
// the timer's test, and the alarm window with its confirmation.
//
// The window lists events by ID and is run through the caller's runner; its
// confirmation is written only when the database that was open when it came
// up is still open when it closes (the open count, not a pointer, tells).

#include "agenda/alarmscheduler.h"

#include <QObject>

#include <functional>

class QDialog;
class QWidget;
class TAgendaPage;

namespace orm {
class RestClient;
}

struct TAgendaAlarmsContext {
    // The database client; null while no database is open.
    std::function<orm::RestClient*()> client;
    // The logged-in user's Users ID.
    std::function<qint64()> userId;
    // The wall clock, naive local; the system's when not set.
    std::function<QDateTime()> now;
    // Runs a modal window and answers its result; exec() when not set.
    std::function<int(QDialog& dialog)> runModal;
    // Plays the alarm sound when its file exists.
    std::function<void()> playSound;
    // Whether a window of that object name is open; IsFormOpen when not set.
    std::function<bool(const QString& name)> isFormOpen;
    // The owner of a window asked for from the menu.
    QWidget* owner = nullptr;
};

class TAgendaAlarms : public QObject {
    Q_OBJECT
public:
    TAgendaAlarms(TAgendaAlarmsContext context, TAgendaPage& page, QObject* parent = nullptr);

    TAlarmScheduler& Scheduler() { return scheduler_; }

    // Each second: opens the alarm window when a pending alarm is due, no
    // alarm window is open and no load runs.
    void TimerAllarmeTimer();
    // Lists the due alarms of the shown events in the alarm window; automatic:
    // it came by itself (it stands on the desktop and flickers). Without due
    // alarms nothing shows; with due alarms of events the list does not show,
    // a menu request says so.
    void ShowAlarms(bool automatic, bool sound);
    // The database closed: both lists emptied; a window still open confirms nothing.
    void DatabaseClosed();

private:
    void loaded();
    void eventStored(qint64 id, bool isNew);

    TAgendaAlarmsContext context_;
    TAgendaPage& page_;
    TAlarmScheduler scheduler_;
    bool loading_ = false;
    quint64 openCount_ = 0;  // moves at every close of the database
};
