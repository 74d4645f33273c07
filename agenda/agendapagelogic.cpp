#include "agenda/agendapagelogic.h"

#include "data/colors.h"
#include "data/dates.h"
#include "data/records.h"
#include "platform/orm/restclient.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/statement.h"
#include "platform/orm/timestamp.h"
#include "platform/orm/utf8text.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace qvagenda {

namespace {

// IDs per statement of the delete, well below what SQLite and an address take.
constexpr int kIdChunk = 200;

QString placeholders(qsizetype count) { return QStringLiteral("?,").repeated(count).chopped(1); }

// The event columns, by position, as readEvent reads them. The participants
// come with their event in order of full name, names joined by CRLF and IDs
// by commas, from one sort of all participants.
// The link tables have no index on their event column: a test per event is
// an IN over the list read once (the NULLs left out, which would turn a miss
// into NULL), never a correlated subquery that scans the table per event.
const char kEventColumns[] =
    "SELECT Agenda.ID, Agenda.Title, Agenda.Place, Agenda.Priority, Agenda.Kind, Agenda.Allarm, Agenda.DateFrom, "
    "Agenda.DateTo, Agenda.Color, Agenda.AllDay, Agenda.AllarmWhenKind, Agenda.AllarmWhen, "
    "Agenda.ID IN (SELECT IDEvent FROM AgendaAllarms WHERE IDUser = ? AND IDEvent IS NOT NULL) AS Confirmed, "
    "Agenda.ID IN (SELECT IDEvent FROM ProjectsTasks WHERE IDEvent IS NOT NULL) AS IsTask, "
    "Participants.Names, Participants.IDs "
    "FROM Agenda LEFT JOIN (SELECT IDEvent, group_concat(FullName, char(13, 10)) AS Names, "
    "group_concat(UserID) AS IDs FROM (SELECT AgendaUsers.IDEvent, Users.FullName, Users.ID AS UserID "
    "FROM AgendaUsers INNER JOIN Users ON AgendaUsers.IDUser = Users.ID "
    "ORDER BY AgendaUsers.IDEvent, Users.FullName, Users.ID) GROUP BY IDEvent) AS Participants "
    "ON Participants.IDEvent = Agenda.ID";
const char kEventOrder[] = " ORDER BY Agenda.DateFrom, Agenda.ID";
enum { cID, cTitle, cPlace, cPriority, cKind, cAllarm, cFrom, cTo, cColor, cAllDay, cWhenKind, cWhen, cConfirmed,
       cIsTask, cNames, cUserIDs, cCount };

// The filter's conditions on Agenda, with their values after `values`.
QString conditions(const TAgendaFilter& filter, QVariantList& values)
{
    QStringList c;
    if (!filter.showOld) {
        // A start that cannot be read is never old: the ISO8601 collation puts
        // such texts (and the empty one) before every date, the first day of
        // the calendar included.
        c << QStringLiteral("(Agenda.DateFrom >= ? OR Agenda.DateFrom < ? OR Agenda.DateFrom IS NULL)");
        values << orm::toIsoText(AgendaCutOff(filter.now)) << QStringLiteral("0001-01-01T00:00:00");
    }
    if (!filter.showTasks)
        c << QStringLiteral("Agenda.ID NOT IN (SELECT IDEvent FROM ProjectsTasks WHERE IDEvent IS NOT NULL)");
    if (filter.clientMode) {
        c << QStringLiteral("(Agenda.Kind = 0 OR Agenda.ID IN (SELECT IDEvent FROM AgendaUsers WHERE IDUser = ? "
                            "AND IDEvent IS NOT NULL))");
        values << filter.userId;
    }
    return c.join(QStringLiteral(" AND "));
}

// What the reading of one answer keeps between its rows: the repeated texts,
// and the participants' ID lists by the text that lists them, each list read
// once and shared by every event of the same participants.
struct EventReader {
    explicit EventReader(const orm::ResultTable& table) : t(table), shared(table.columnCount()) {}

    // The stored text of a text cell as bytes; false for NULL and for a value
    // SQLite did not keep as text (read as its text instead, as before).
    bool bytesOf(int c, int r, QByteArrayView* bytes) const
    {
        const orm::ResultColumn& column = t.column(c);
        if (column.kind() != orm::ResultColumn::Kind::Text || column.isNull(r))
            return false;
        *bytes = column.utf8(r);
        return true;
    }

    // A stored date read straight from its bytes: the parse looks at ASCII
    // only, so bytes that are not UTF-8 fail it as their text would. The text
    // itself is kept only when it cannot be read, since only then is it shown.
    void readDate(int c, int r, QDateTime& value, QString& text) const
    {
        QByteArrayView bytes;
        if (!bytesOf(c, r, &bytes)) {
            const QString stored = t.column(c).text(r);
            value = orm::fromIsoText(stored);
            if (!value.isValid())
                text = stored;
            return;
        }
        value = orm::fromIsoUtf8(bytes);
        if (!value.isValid())
            text = orm::utf8Text(bytes.data(), bytes.size());
    }

    QColor colour(int r) const
    {
        QByteArrayView bytes;
        return bytesOf(cColor, r, &bytes) ? AgendaColourOf(bytes) : HtmlToColor(t.column(cColor).text(r));
    }

    QList<qint64> userIds(int r)
    {
        QByteArrayView bytes;
        if (!bytesOf(cUserIDs, r, &bytes)) {
            QList<qint64> ids;
            const QString text = t.column(cUserIDs).text(r);
            for (const QStringView id : QStringView(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
                ids << id.toLongLong();
            return ids;
        }
        const auto known = userIdLists.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (known != userIdLists.cend())
            return known.value();
        // The IDs SQLite joined are plain digits; a part that is not reads
        // as its text would (toLongLong's 0).
        QList<qint64> ids;
        qsizetype from = 0;
        while (from < bytes.size()) {
            qsizetype to = bytes.indexOf(',', from);
            if (to < 0)
                to = bytes.size();
            if (to > from)
                ids << bytes.sliced(from, to - from).toLongLong();
            from = to + 1;
        }
        userIdLists.insert(QByteArray(bytes.data(), bytes.size()), ids);
        return ids;
    }

    TAgendaEvent read(int r)
    {
        const auto text = [&](int c) { return t.column(c).text(r, shared, c); };
        TAgendaEvent e;
        e.ID = t.column(cID).int64(r);
        e.Title = text(cTitle);
        e.Place = text(cPlace);
        e.Priority = int(t.column(cPriority).int64(r));
        e.Kind = int(t.column(cKind).int64(r));
        e.Allarm = t.column(cAllarm).int64(r) == 1;
        readDate(cFrom, r, e.DateFrom, e.DateFromText);
        readDate(cTo, r, e.DateTo, e.DateToText);
        e.Color = colour(r);
        e.AllDay = t.column(cAllDay).int64(r) != 0;
        e.AllarmWhenKind = int(t.column(cWhenKind).int64(r));
        e.AllarmWhen = int(t.column(cWhen).int64(r));
        e.Confirmed = t.column(cConfirmed).int64(r) != 0;
        e.IsTask = t.column(cIsTask).int64(r) != 0;
        e.Users = text(cNames);
        e.UserIDs = userIds(r);
        return e;
    }

    const orm::ResultTable& t;
    orm::RepeatedTexts shared;
    QHash<QByteArray, QList<qint64>> userIdLists;
};

std::optional<std::vector<TAgendaEvent>> loadWhere(orm::RestClient& client, const TAgendaFilter& filter,
                                                   const QString& extra, const QVariantList& extraValues)
{
    QVariantList values{filter.userId};
    QString where = conditions(filter, values);
    if (!extra.isEmpty()) {
        where = where.isEmpty() ? extra : where + QStringLiteral(" AND ") + extra;
        values += extraValues;
    }
    const QString whereClause = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    const auto table = client.query(QLatin1String(kEventColumns) + whereClause + QLatin1String(kEventOrder), values);
    if (!table || table->columnCount() < cCount)
        return std::nullopt;
    std::vector<TAgendaEvent> events;
    events.reserve(size_t(table->rowCount()));
    // Participants and places repeat: each is made once.
    EventReader reader(*table);
    for (int r = 0; r < table->rowCount(); ++r)
        events.push_back(reader.read(r));
    return events;
}

}  // namespace

QString AgendaEventsSql(const TAgendaFilter& filter, QVariantList& values)
{
    values = {filter.userId};
    const QString where = conditions(filter, values);
    return QLatin1String(kEventColumns) + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
           + QLatin1String(kEventOrder);
}

QList<TListColumn> AgendaColumns()
{
    using K = TListColumnKind;
    using Fit = TListColumnFit;
    const QString kWidestDate = AgendaWidestDateText();
    return {
        {QStringLiteral("clmAgendaID"), QStringLiteral("ID"), K::Id, -1, false},
        {QStringLiteral("clmAgendaNumber"), QStringLiteral("#"), K::Number, 30, false},
        {QStringLiteral("clmAgendaCheck"), QString(), K::Check, 22, false},
        {QStringLiteral("clmAgendaImage1"), QString(), K::Picture, 20, false},
        {QStringLiteral("clmAgendaImage2"), QString(), K::Picture, 20, false},
        {QStringLiteral("clmAgendaImage3"), QString(), K::Picture, 20, false},
        {QStringLiteral("clmAgendaTitle"), QStringLiteral("Title"), K::Text, 180, false},
        {QStringLiteral("clmAgendaUsers"), QStringLiteral("Users"), K::Memo, 130, false},
        {QStringLiteral("clmAgendaPlace"), QStringLiteral("Place"), K::Memo, 130, false},
        {QStringLiteral("clmAgendaFrom"), QStringLiteral("From"), K::Text, 130, false, false, {}, Fit::Fit, kWidestDate},
        {QStringLiteral("clmAgendaTo"), QStringLiteral("To"), K::Text, 130, false, false, {}, Fit::Fit, kWidestDate},
        {QStringLiteral("clmAgendaDuration"), QStringLiteral("Duration"), K::Text, 130, false, false, {}, Fit::Fit},
    };
}

QList<int> AgendaSearchColumns() { return {clmAgendaTitle, clmAgendaUsers, clmAgendaPlace}; }

QDateTime AgendaNow()
{
    const QDateTime local = QDateTime::currentDateTime();
    const QTime t = local.time();
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

QDateTime AgendaCutOff(const QDateTime& now) { return IncDateTimeUnit(UnitDays, -7, now); }

QString AgendaWatchSql()
{
    return QStringLiteral(
        "SELECT (SELECT COUNT(*) || ' ' || IFNULL(SUM(ID), 0) || ' ' || IFNULL(SUM(RecordModified), 0) FROM Agenda), "
        "(SELECT COUNT(*) || ' ' || IFNULL(SUM(ID), 0) FROM AgendaUsers), "
        "(SELECT COUNT(*) || ' ' || IFNULL(SUM(ID), 0) FROM AgendaAllarms), "
        "(SELECT COUNT(*) || ' ' || IFNULL(SUM(IDEvent), 0) FROM ProjectsTasks)");
}

std::optional<std::vector<TAgendaEvent>> LoadAgendaEvents(orm::RestClient& client, const TAgendaFilter& filter)
{
    auto events = loadWhere(client, filter, {}, {});
    // The query's order is the store's but for starts it cannot read.
    if (events && !std::is_sorted(events->begin(), events->end(), AgendaEventBefore))
        std::stable_sort(events->begin(), events->end(), AgendaEventBefore);
    return events;
}

std::optional<TAgendaEvent> LoadAgendaEvent(orm::RestClient& client, const TAgendaFilter& filter, qint64 id,
                                            bool* failed)
{
    const auto events = loadWhere(client, filter, QStringLiteral("Agenda.ID = ?"), {id});
    if (failed)
        *failed = !events.has_value();
    if (!events || events->empty())
        return std::nullopt;
    return events->front();
}

QColor AgendaColourOf(QByteArrayView stored)
{
    const QColor white(255, 255, 255);
    if (!stored.startsWith('#'))
        return white;
    // The pieces HtmlToColor takes (blue, green, red, each cut short by a
    // short text) lie within the first seven characters: a byte that is not
    // ASCII there is no hex digit, as its character would not be, and one
    // after them is not read either way.
    const auto piece = [&stored](qsizetype from) {
        return from < stored.size() ? stored.sliced(from, std::min<qsizetype>(2, stored.size() - from))
                                    : QByteArrayView();
    };
    const QByteArrayView pieces[] = {piece(5), piece(3), piece(1)};
    unsigned value = 0;
    bool any = false;
    for (const QByteArrayView p : pieces)
        for (const char c : p) {
            unsigned d = 0;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                return white;
            value = value * 16 + d;
            any = true;
        }
    if (!any)
        return white;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString AgendaDurationText(const TAgendaEvent& event)
{
    // An event that ends before it starts has no duration to tell.
    if (!event.DateFrom.isValid() || !event.DateTo.isValid() || event.DateTo < event.DateFrom)
        return QString();
    TTimeSpanParts parts;
    SplitDateTimeSpan(parts, event.DateTo, event.DateFrom);
    return DateTimeSpanText(parts);
}

TListRows BuildAgendaRows(const TAgendaStore& store)
{
    enum { sTitle, sUsers, sPlace, sFrom, sTo, sDuration, sCount };
    TListRows rows(sCount, 3);
    // The texts are made from the store when they are read: a load costs the
    // rows' IDs, pictures and colours. A position the store no longer holds
    // (it changed and the rows are about to follow) reads as empty.
    const TAgendaStore* events = &store;
    const auto text = [events](QString TAgendaEvent::*field) {
        TListSlotSource source;
        source.text = [events, field](int i) { return i < events->size() ? events->at(i).*field : QString(); };
        source.length = [events, field](int i) { return i < events->size() ? (events->at(i).*field).size() : 0; };
        return source;
    };
    rows.bindSlot(sTitle, text(&TAgendaEvent::Title));
    rows.bindSlot(sUsers, text(&TAgendaEvent::Users));
    rows.bindSlot(sPlace, text(&TAgendaEvent::Place));
    // A date the grids show in full (a year of four figures) has one form
    // whatever its figures; the loaded dates are naive values, whose year is
    // told by their count of milliseconds alone.
    const auto date = [events](QDateTime TAgendaEvent::*value, QString TAgendaEvent::*stored) {
        static const qint64 first = QDateTime(QDate(1000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        static const qint64 after = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const auto whole = [](const QDateTime& v) {
            if (!v.isValid())
                return false;
            if (v.timeSpec() != Qt::UTC)
                return v.date().year() >= 1000 && v.date().year() <= 9999;
            const qint64 ms = v.toMSecsSinceEpoch();
            return ms >= first && ms < after;
        };
        TListSlotSource source;
        source.text = [events, value, stored](int i) {
            return i < events->size() ? ShownDateTimeText(events->at(i).*value, events->at(i).*stored) : QString();
        };
        source.length = [events, value, stored, whole](int i) -> qsizetype {
            if (i >= events->size())
                return 0;
            const TAgendaEvent& e = events->at(i);
            return whole(e.*value) ? 19 : ShownDateTimeText(e.*value, e.*stored).size();
        };
        source.form = [events, value, whole](int i) {
            return i < events->size() && whole(events->at(i).*value) ? QByteArrayView("00/00/0000 00:00:00")
                                                                       : QByteArrayView();
        };
        return source;
    };
    rows.bindSlot(sFrom, date(&TAgendaEvent::DateFrom, &TAgendaEvent::DateFromText));
    rows.bindSlot(sTo, date(&TAgendaEvent::DateTo, &TAgendaEvent::DateToText));
    // A span under a year reads the same whatever its dates: most events
    // share a few, each made once for as long as the rows show.
    constexpr qint64 kUnderAYear = qint64(365) * 24 * 3600 * 1000;
    auto spans = std::make_shared<QHash<qint64, QString>>();
    TListSlotSource duration;
    duration.text = [events, spans](int i) {
        if (i >= events->size())
            return QString();
        const TAgendaEvent& e = events->at(i);
        const qint64 span = DateTimeToMilliseconds(e.DateTo) - DateTimeToMilliseconds(e.DateFrom);
        if (!e.DateFrom.isValid() || !e.DateTo.isValid() || span < 0 || span >= kUnderAYear)
            return AgendaDurationText(e);
        auto known = spans->find(span);
        if (known == spans->end())
            known = spans->insert(span, AgendaDurationText(e));
        return known.value();
    };
    rows.bindSlot(sDuration, std::move(duration));
    rows.reserve(store.size());
    for (int i = 0; i < store.size(); ++i) {
        const TAgendaEvent& e = store.at(i);
        rows.appendFrom(e.ID, i, e.Priority);
        rows.setPicture(1, e.Allarm ? 1 : 0);
        rows.setPicture(2, e.Kind);
        rows.setColour(e.Color);
        if (!e.DateFrom.isValid())
            rows.setTip(sFrom, UnreadableDateTip(e.DateFromText));
        if (!e.DateTo.isValid())
            rows.setTip(sTo, UnreadableDateTip(e.DateToText));
    }
    return rows;
}

QList<qint64> PickOverview(const TAgendaStore& store, const QDateTime& now, int count)
{
    QList<qint64> ids;
    const qint64 from = DateTimeToMilliseconds(now);
    for (const TAgendaEvent& e : store.events()) {
        if (ids.size() >= count)
            break;
        if (e.DateFrom.isValid() && DateTimeToMilliseconds(e.DateFrom) >= from)
            ids << e.ID;
    }
    return ids;
}

QString OverviewDateText(const TAgendaEvent& event)
{
    const QString from = ShownDateTimeText(event.DateFrom, event.DateFromText);
    const QString span = AgendaDurationText(event);
    return span.isEmpty() ? from : from + QStringLiteral(" (") + span + QLatin1Char(')');
}

int OverviewCount(const QString& settingsValue)
{
    bool ok = false;
    const int n = settingsValue.trimmed().toInt(&ok);
    if (!ok)
        return 3;
    return n < 0 ? 0 : n;
}

QList<qint64> TickedIds(const TListGridModel& grid)
{
    QList<qint64> ids;
    for (int row = 0; row < grid.rowCount(); ++row)
        if (grid.isChecked(row))
            ids << grid.rowId(row);
    return ids;
}

bool DeleteAgendaEvents(orm::RestClient& client, const QList<qint64>& ids)
{
    if (ids.isEmpty())
        return true;
    const orm::TableInfo& table = TSQLAgenda::info();
    if (!client.transactionBegin(table))
        return false;
    bool ok = true;
    for (qsizetype from = 0; ok && from < ids.size(); from += kIdChunk) {
        const QList<qint64> chunk = ids.mid(from, kIdChunk);
        QVariantList values;
        for (qint64 id : chunk)
            values << id;
        const QString in = QStringLiteral(" IN (") + placeholders(chunk.size()) + QLatin1Char(')');
        ok = client.recordsDelete(QStringLiteral("Agenda"), QStringLiteral("ID") + in, values)
             && client.recordsDelete(QStringLiteral("AgendaUsers"), QStringLiteral("IDEvent") + in, values)
             && client.recordsDelete(QStringLiteral("AgendaAllarms"), QStringLiteral("IDEvent") + in, values);
    }
    if (ok && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

bool ConfirmAlarms(orm::RestClient& client, qint64 userId, const QList<qint64>& eventIds, const QDateTime& now)
{
    if (eventIds.isEmpty())
        return true;
    const orm::TableInfo& table = TSQLAgendaAllarms::info();
    if (!client.transactionBegin(table))
        return false;
    std::vector<TSQLAgendaAllarms> rows(size_t(eventIds.size()));
    std::vector<orm::Record*> batch;
    for (qsizetype i = 0; i < eventIds.size(); ++i) {
        TSQLAgendaAllarms& r = rows[size_t(i)];
        r.IDUser = qint32(userId);
        r.IDEvent = qint32(eventIds[i]);
        r.Date = orm::toIsoText(now);
        batch.push_back(&r);
    }
    if (client.batchAdd(batch) && client.commit(table))
        return true;
    client.rollback(table);
    return false;
}

}  // namespace qvagenda
