/*
 * Drives the agenda's alarms from the agenda page's signals. A finished load rebuilds the
 * scheduler from the page's event store, and stored, moved and removed events add, update, move or
 * drop single alarms. A timer tick shows the due events in a modal alarm window, unless one is
 * already open or a load is running. Confirmed alarms are written through the client and then
 * acknowledged in the scheduler. openCount_ drops a confirmation when the database was closed
 * while the window was up.
 */
#include "agenda/agendaalarms.h"

#include "data/requestfailure.h"
#include "agenda/agendapage.h"
#include "agenda/agendapagelogic.h"
#include "agenda/allarmform.h"
#include "data/forms.h"
#include "data/messages.h"
#include "platform/i18n/prompter.h"

#include <QApplication>

namespace {

const QString kCaption = QStringLiteral("Quorvel");

}  // namespace

TAgendaAlarms::TAgendaAlarms(TAgendaAlarmsContext context, TAgendaPage& page, QObject* parent)
    : QObject(parent), context_(std::move(context)), page_(page), scheduler_([this] { return page_.Now(); })
{
    // A clock from the context replaces the page's Now for the scheduler.
    if (context_.now)
        scheduler_ = TAlarmScheduler(context_.now);
    // loading_ stays set until loaded() has rebuilt the scheduler, so ticks and ShowAlarms do
    // nothing while the store is refilled.
    connect(&page_, &TAgendaPage::loadStarted, this, [this] { loading_ = true; });
    connect(&page_, &TAgendaPage::loaded, this, &TAgendaAlarms::loaded);
    connect(&page_, &TAgendaPage::eventStored, this, &TAgendaAlarms::eventStored);
    connect(&page_, &TAgendaPage::eventMoved, this, [this](qint64 id) {
        // An event not in the store, or without a valid start, leaves its alarm as the scheduler
        // has it.
        if (const TAgendaEvent* e = page_.Store().find(id); e && e->DateFrom.isValid())
            scheduler_.MoveAlarm(id, e->LeadMinutes(), e->DateFrom);
    });
    connect(&page_, &TAgendaPage::eventsRemoved, this, [this](const QList<qint64>& ids) {
        for (qint64 id : ids)
            scheduler_.RemoveAlarm(id);
    });
}

void TAgendaAlarms::loaded()
{
    scheduler_.Rebuild(page_.Store(), page_.ShowOld());
    loading_ = false;
}

void TAgendaAlarms::eventStored(qint64 id, bool isNew)
{
    const TAgendaEvent* e = page_.Store().find(id);
    // An event that is gone, has its alarm flag off or has no valid start loses its alarm.
    if (!e || !e->Allarm || !e->DateFrom.isValid()) {
        scheduler_.RemoveAlarm(id);
        return;
    }
    if (isNew)
        scheduler_.AddAlarm(id, e->LeadMinutes(), e->DateFrom);
    else
        scheduler_.UpdateAlarm(id, e->LeadMinutes(), e->DateFrom);
}

void TAgendaAlarms::DatabaseClosed()
{
    scheduler_.Clear();
    // The count changes on each close, which is how a confirmation pending in ShowAlarms learns
    // that its database is gone.
    ++openCount_;
}

void TAgendaAlarms::TimerAllarmeTimer()
{
    // The context's lookup, when given, replaces the global form lookup.
    const bool open = context_.isFormOpen ? context_.isFormOpen(QStringLiteral("AllarmForm"))
                                          : IsFormOpen(QStringLiteral("AllarmForm"));
    if (open || loading_)
        return;
    if (scheduler_.TimerTest(page_.ShowOld()))
        ShowAlarms(true, true);
}

void TAgendaAlarms::ShowAlarms(bool automatic, bool sound)
{
    if (loading_ || !context_.client || !context_.client())
        return;
    const QList<qint64> due = scheduler_.DueEvents(page_.ShowOld());
    if (due.isEmpty())
        return;
    // An event that the list does not show does not alarm.
    QList<const TAgendaEvent*> events;
    for (qint64 id : due) {
        if (const TAgendaEvent* e = page_.Store().find(id)) {
            // Only events the store still holds are marked shown; the others stay due in the
            // scheduler.
            scheduler_.MarkShown(id);
            events << e;
        }
    }
    if (events.isEmpty()) {
        if (!automatic)
            qvi18n::prompter().message(kCaption, MSG_ALLARMSNONE, qvi18n::MessageKind::Information);
        return;
    }
    if (sound && context_.playSound)
        context_.playSound();

    // An automatic alarm opens ownerless, as a desktop window that flickers. One asked for by the
    // user opens over the owner.
    TAllarmForm form(automatic ? nullptr : context_.owner);
    form.OnDesktop = automatic;
    form.CreateParams();
    form.SetEvents(events);
    if (automatic)
        form.StartFlicker();
    // Taken before the modal run, so a close or reopen during it shows as a different count
    // afterwards.
    const quint64 openCount = openCount_;
    const int result = context_.runModal ? context_.runModal(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    orm::RestClient* client = context_.client ? context_.client() : nullptr;
    // A database closed meanwhile (or another one opened) gets no confirmation.
    if (!client || openCount != openCount_)
        return;
    const QList<qint64> ids = form.EventIDs();
    bool ok = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The user ID is 0 when the context gives no provider.
        ok = qvagenda::ConfirmAlarms(*client, context_.userId ? context_.userId() : 0, ids, scheduler_.Now());
        QApplication::restoreOverrideCursor();
    }
    if (!ok) {
        ReportFailure(client, kCaption);
        return;
    }
    // Alarms are acknowledged only after the confirmation was written.
    for (qint64 id : ids)
        scheduler_.Acknowledge(id);
}
