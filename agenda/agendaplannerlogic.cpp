#include "agenda/agendaplannerlogic.h"

#include "data/dates.h"
#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/timestamp.h"

namespace qvagenda {

TPlannerItem PlannerItemOf(const TAgendaEvent& event)
{
    TPlannerItem item;
    item.Key = event.ID;
    item.Subject = event.Title;
    item.Start = event.DateFrom;
    item.Finish = event.DateTo;
    item.AllDay = event.AllDay;
    item.Colour = event.Color;
    item.Icons = {event.Priority + 5, event.Kind + 3, event.Allarm ? 1 : 0};
    return item;
}

void FillPlannerSource(TPlannerSource& source, const TAgendaStore& store)
{
    std::vector<TPlannerItem> items;
    items.reserve(size_t(store.size()));
    for (const TAgendaEvent& e : store.events())
        items.push_back(PlannerItemOf(e));
    source.Assign(std::move(items));
}

bool SavePlannerEvent(orm::RestClient& client, qint64 id, const QString& title, const QDateTime& from,
                      const QDateTime& to)
{
    const orm::TableInfo& table = TSQLAgenda::info();
    if (id <= 0 || !client.transactionBegin(table))
        return false;
    TSQLAgenda event;
    bool ok = client.retrieve(id, event) && event.ID == id;
    if (ok) {
        event.Title = title;
        event.DateFrom = orm::toIsoText(from);
        event.DateTo = orm::toIsoText(to);
        ok = client.update(event, {QStringLiteral("Title"), QStringLiteral("DateFrom"), QStringLiteral("DateTo")});
    }
    if (ok && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

QDate StepPickerDate(AgendaView view, const QDate& date, bool forward, const QDate& min, const QDate& max)
{
    const int sign = forward ? 1 : -1;
    const QDateTime value(date, QTime(0, 0), Qt::UTC);
    QDateTime next;
    switch (view) {
    case avDay:
        next = IncDateTimeUnit(UnitDays, sign, value);
        break;
    case avWeek:
        next = IncDateTimeUnit(UnitDays, 7 * sign, value);
        break;
    case avMonth:
        next = IncDateTimeUnit(UnitMonths, sign, value);
        break;
    default:
        next = IncDateTimeUnit(UnitYears, sign, value);
        break;
    }
    QDate d = next.isValid() ? next.date() : date;
    if (min.isValid() && d < min)
        d = min;
    if (max.isValid() && d > max)
        d = max;
    return d;
}

QStringList PickerDayNames()
{
    return {QStringLiteral("Lunedi"), QStringLiteral("Martedi"), QStringLiteral("Mercoledi"),
            QStringLiteral("Giovedi"), QStringLiteral("Venerdi"), QStringLiteral("Sabato"),
            QStringLiteral("Domenica")};
}

QStringList PickerMonthNames()
{
    return {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
            QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
            QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
            QStringLiteral("Ottombre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
}

}  // namespace qvagenda
