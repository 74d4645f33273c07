/*
 * Treats date-times as wall-clock values: wallClockMs turns a value's written date and time into
 * milliseconds from the calendar's start, and fromWallClockMs with withWallClock turn such a count
 * back into a value shaped like a template, so stepping and measuring ignore daylight-saving
 * offsets. IncDateTimeUnit and the span functions rest on that count, and SplitDateTimeSpan's
 * parts feed DateTimeSpanText. The rest converts between stored ISO texts, grid texts and typed
 * texts, marks stored texts that cannot be read, and gives a day's bounds, with DayFirstInstant
 * consulting the system zone's transitions.
 */
#include "data/dates.h"

#include "data/messages.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Julian day of 1 January of the year 1, found once; wallClockMs counts that day as 1, so its
// midnight is 86 400 000 ms.
qint64 firstDay()
{
    static const qint64 day = QDate(1, 1, 1).toJulianDay();
    return day;
}

// The wall clock of a value as milliseconds, and back.
qint64 wallClockMs(const QDateTime& value)
{
    // Only the written date and time enter, never the spec or offset: 10:00 local and 10:00 UTC on
    // one day give the same count.
    return (value.date().toJulianDay() - firstDay() + 1) * kMsPerDay + value.time().msecsSinceStartOfDay();
}

QDateTime withWallClock(const QDateTime& like, const QDate& date, const QTime& time)
{
    QDateTime result = like;
    result.setDate(date);
    result.setTime(time);
    if (!result.isValid() && like.timeSpec() == Qt::LocalTime && date.isValid() && time.isValid()) {
        // The hour that the clock skips: read the time with the offset in
        // force just before it, which lands where the clock went on.
        const QDateTime before = QDateTime(date, time, Qt::UTC).addSecs(-86400);
        // The wall clock one day earlier is taken to be before the jump. Example: with clocks
        // going from 02:00 to 03:00 at +1 h, 02:30 is read at +1 h as 01:30 UTC and comes back as
        // 03:30.
        const int offset = QDateTime(before.date(), before.time()).offsetFromUtc();
        result = QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    return result;
}

QDateTime fromWallClockMs(const QDateTime& like, qint64 ms)
{
    // Floor division, as C++ truncates toward zero: -1 ms gives day -1 with 86 399 999 ms of time,
    // not day 0 with a negative time.
    qint64 day = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    return withWallClock(like, QDate::fromJulianDay(day - 1 + firstDay()), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

}  // namespace

QDateTime IncDateTimeUnit(int unit, qint32 count, const QDateTime& value)
{
    if (!value.isValid())
        return value;
    // Fixed units step the wall-clock count, so 24 hours after 10:00 is 10:00 the next day even
    // across a daylight-saving change; step is 64-bit, so step * count cannot overflow.
    qint64 step = 0;
    switch (unit) {
    case UnitHours:
        step = 3600000;
        break;
    case UnitMinutes:
        step = 60000;
        break;
    case UnitSeconds:
        step = 1000;
        break;
    case UnitMilliseconds:
        step = 1;
        break;
    case UnitDays:
        step = kMsPerDay;
        break;
    case UnitMonths:
        return withWallClock(value, value.date().addMonths(count), value.time());
    default:
        return withWallClock(value, value.date().addYears(count), value.time());
    }
    return fromWallClockMs(value, wallClockMs(value) + step * count);
}

qint64 DateTimeToMilliseconds(const QDateTime& value)
{
    return value.isValid() ? wallClockMs(value) : 0;
}

qint64 DateTimeSpanMs(const QDateTime& a, const QDateTime& b)
{
    return std::llabs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b));
}

void SplitDateTimeSpan(TTimeSpanParts& parts, const QDateTime& a, const QDateTime& b)
{
    parts = TTimeSpanParts();
    const bool aLater = DateTimeToMilliseconds(a) >= DateTimeToMilliseconds(b);
    const QDateTime& later = aLater ? a : b;
    const QDateTime& earlier = aLater ? b : a;

    const qint64 total = DateTimeSpanMs(later, earlier);
    // Whole days of the span. The loop removes each calendar year strictly between the two years,
    // then one more year is taken if the rest still holds the later year's length. Example:
    // 2020-03-01 to 2023-03-05 is 1099 days; 2021 and 2022 remove 730, leaving 369 ≥ 365, so 3
    // years and 4 days.
    quint32 days = quint32(total / kMsPerDay);
    quint32 years = 0;
    for (int y = earlier.date().year() + 1; y < later.date().year(); ++y) {
        days -= quint32(QDate(y, 1, 1).daysInYear());
        ++years;
    }
    const quint32 lastYear = quint32(QDate(later.date().year(), 1, 1).daysInYear());
    if (days >= lastYear) {
        days -= lastYear;
        ++years;
    }
    parts.Years = quint16(years);
    parts.Weeks = quint8(days / 7);
    parts.Days = quint16(days % 7);

    const qint64 rest = total % kMsPerDay;
    parts.Hours = quint8(rest / 3600000);
    parts.Minutes = quint8((rest % 3600000) / 60000);
    parts.Seconds = quint8((rest % 60000) / 1000);
    parts.Milliseconds = quint16(rest % 1000);
}

QString DateTimeSpanText(const TTimeSpanParts& parts)
{
    // Seconds and milliseconds have no entry, so they never show. The singular text already holds
    // its 1; any other count is written before the plural text.
    struct Part {
        unsigned count;
        const char* one;
        const char* many;
    };
    const Part list[] = {
        {parts.Years, "1 anno ", " anni "},
        {parts.Weeks, "1 settimana ", " settimane "},
        {parts.Days, "1 giorno ", " giorni "},
        {parts.Hours, "1 ora ", " ore "},
        {parts.Minutes, "1 minuto ", " minuti "},
    };
    QString text;
    for (const Part& p : list) {
        if (p.count == 0)
            continue;
        if (p.count == 1)
            text += QLatin1String(p.one);
        else
            text += QString::number(p.count) + QLatin1String(p.many);
    }
    return text;
}

// Only the first ten characters are read as an ISO date: "2024-03-10T02:30:00" gives 10 March
// 2024, and a malformed start gives an invalid date.
QDate StoredDate(const QString& text)
{
    if (text.isEmpty())
        return QDate();
    // The day as written, whatever its time: a local reading of the whole
    // text would refuse a time the zone skips.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

QString StoredDateText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // The day as written; a local midnight that the zone skips would write nothing.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
}

// The mark is two characters, the warning sign and a blank. IsUnreadableDateText tests for both
// and UnreadableDateTipOf drops them with mid(2), so the three change together.
QString UnreadableDateText(const QString& stored)
{
    return stored.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + stored;
}

QString UnreadableDateTip(const QString& stored)
{
    return stored.isEmpty()
               ? QString()
               : MSG_DATEUNREADABLE.arg(stored);
}

bool IsUnreadableDateText(const QString& shown) { return shown.startsWith(QStringLiteral("\u26A0 ")); }

QString UnreadableDateTipOf(const QString& shown)
{
    return IsUnreadableDateText(shown) ? UnreadableDateTip(shown.mid(2)) : QString();
}

QString ShownDateTimeText(const QDateTime& value, const QString& stored)
{
    return value.isValid() ? GridDateTimeText(value) : UnreadableDateText(stored);
}

QDateTime DayFirstInstant(const QDate& day)
{
    if (!day.isValid())
        return QDateTime();
    const QDateTime midnight(day, QTime(0, 0), Qt::UTC);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return midnight;
    // Any offset is within a day, so the transitions that can skip this
    // midnight lie within two days of it.
    const auto transitions = zone.transitions(midnight.addDays(-2), midnight.addDays(2));
    for (const QTimeZone::OffsetData& t : transitions) {
        // Only a transition that raises the offset skips wall-clock time; one that lowers it
        // repeats time and cannot skip midnight.
        const int before = zone.offsetFromUtc(t.atUtc.addSecs(-1));
        if (t.offsetFromUtc <= before)
            continue;
        // Adding an offset to the transition's instant, taken as a naive UTC value, gives the
        // local clock reading. Example: a change from -4 h to -3 h at 04:00 UTC gives jumpsFrom
        // 00:00 and jumpsTo 01:00, so midnight is skipped and the day starts at 01:00.
        const QDateTime at(t.atUtc.date(), t.atUtc.time(), Qt::UTC);
        const QDateTime jumpsFrom = at.addSecs(before);
        const QDateTime jumpsTo = at.addSecs(t.offsetFromUtc);
        if (jumpsFrom <= midnight && midnight < jumpsTo)
            return jumpsTo;
    }
    return midnight;
}

QDateTime DayLastSecond(const QDate& day)
{
    return day.isValid() ? QDateTime(day, QTime(23, 59, 59), Qt::UTC) : QDateTime();
}

QString DayFirstBound(const QDate& day)
{
    return DayFirstInstant(day).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString DayLastBound(const QDate& day) { return DayLastSecond(day).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QString GridDateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    // Years outside 1000 to 9999 do not fit the four fixed digits below.
    if (d.year() < 1000 || d.year() > 9999)
        return value.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    // Written by hand: the grid shows two dates of every event, and QDateTime's
    // format strings cost more than the rest of the row.
    char16_t text[19] = {0, 0, u'/', 0, 0, u'/', 0, 0, 0, 0, u' ', 0, 0, u':', 0, 0, u':', 0, 0};
    // Writes value right to left into width slots and pads with zeros once it reaches 0: day 5 at
    // width 2 gives "05".
    const auto put = [&text](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, d.day(), 2);
    put(3, d.month(), 2);
    put(6, d.year(), 4);
    put(11, t.hour(), 2);
    put(14, t.minute(), 2);
    put(17, t.second(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

QString GridDateText(const QString& stored)
{
    // Read by hand: a page of 100 000 rows turns every date, and a parse
    // through QDate's format strings costs more than the rest of the row.
    const auto digits = [&stored](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = stored[i];
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    if (stored.size() < 10 || stored[4] != QLatin1Char('-') || stored[7] != QLatin1Char('-'))
        return UnreadableDateText(stored);
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || !QDate::isValid(year, month, day))
        return UnreadableDateText(stored);
    // Starts as ten slashes, so positions 2 and 5 stay separators. The digits are copied as
    // written: "2024-03-10" gives "10/03/2024".
    QString shown(10, QLatin1Char('/'));
    shown[0] = stored[8];
    shown[1] = stored[9];
    shown[3] = stored[5];
    shown[4] = stored[6];
    for (int i = 0; i < 4; ++i)
        shown[6 + i] = stored[i];
    return shown;
}

// Equal keys give equal GridDateText. A date it reads keys by its first ten bytes, dropping the
// time; any other text keys by itself, since its grid text shows all of it.
QByteArrayView GridDateKey(QByteArrayView stored)
{
    // The same reading as GridDateText's, on the bytes: ASCII digits and
    // dashes are the same characters in the string.
    const auto digits = [&stored](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = stored[i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    if (stored.size() < 10 || stored[4] != '-' || stored[7] != '-')
        return stored;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return stored;
    return stored.first(10);
}

std::optional<QDate> ReadTypedDate(const QString& text)
{
    // Day, month and four-digit year, with any of / . - between them (mixed separators too) and
    // blanks around: "5.3.2024" is 5 March 2024.
    static const QRegularExpression dmy(QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})\\s*$"));
    const QRegularExpressionMatch m = dmy.match(text);
    if (m.hasMatch()) {
        const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    // Length 10 is a bare date and 19 a date with its time, of which only the 'T' at position 10
    // is checked.
    if (trimmed.size() == 10 || trimmed.size() == 19) {
        const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid() && (trimmed.size() == 10 || trimmed[10] == QLatin1Char('T')))
            return date;
    }
    return std::nullopt;
}
