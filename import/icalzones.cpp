/*
 * Turns a TZID and a local wall-clock time into a UTC instant. SystemZoneOf tries the name as an
 * IANA ID, then the tails after each slash, then Qt's Windows-ID mapping, then the display-name
 * table. TZoneResolver caches, per TZID, the system zone it found, or else the observances the
 * file registered through AddFileZone. For those observances, onsetsOf turns each one's start,
 * RDATEs and yearly RRULE into offset changes around the year asked for, and FileZoneOffset picks
 * the change in force. Local times are carried as QDateTimes tagged UTC, so adding seconds never
 * crosses a daylight-saving jump.
 */
#include "import/icalzones.h"

#include <QStringList>

#include <algorithm>

namespace qvintake {

namespace {

// Windows display names (without their "(UTC+hh:mm) " head) to IANA names:
// Outlook and Exchange write these as TZIDs.
struct TDisplayName {
    const char* display;
    const char* iana;
};
// Several display texts lead to one IANA name, such as the Kyiv and Kiev spellings. The scan is
// linear and takes the first row whose text matches.
const TDisplayName kDisplayNames[] = {
    {"International Date Line West", "Etc/GMT+12"},
    {"Coordinated Universal Time-11", "Etc/GMT+11"},
    {"Hawaii", "Pacific/Honolulu"},
    {"Alaska", "America/Anchorage"},
    {"Pacific Time (US & Canada)", "America/Los_Angeles"},
    {"Pacific Time (US & Canada); Tijuana", "America/Los_Angeles"},
    {"Arizona", "America/Phoenix"},
    {"Mountain Time (US & Canada)", "America/Denver"},
    {"Central Time (US & Canada)", "America/Chicago"},
    {"Central America", "America/Guatemala"},
    {"Guadalajara, Mexico City, Monterrey", "America/Mexico_City"},
    {"Saskatchewan", "America/Regina"},
    {"Eastern Time (US & Canada)", "America/New_York"},
    {"Indiana (East)", "America/Indiana/Indianapolis"},
    {"Bogota, Lima, Quito", "America/Bogota"},
    {"Bogota, Lima, Quito, Rio Branco", "America/Bogota"},
    {"Atlantic Time (Canada)", "America/Halifax"},
    {"Caracas", "America/Caracas"},
    {"Georgetown, La Paz, Manaus, San Juan", "America/La_Paz"},
    {"Santiago", "America/Santiago"},
    {"Newfoundland", "America/St_Johns"},
    {"Brasilia", "America/Sao_Paulo"},
    {"Buenos Aires", "America/Argentina/Buenos_Aires"},
    {"City of Buenos Aires", "America/Argentina/Buenos_Aires"},
    {"Greenland", "America/Nuuk"},
    {"Montevideo", "America/Montevideo"},
    {"Mid-Atlantic", "Atlantic/South_Georgia"},
    {"Azores", "Atlantic/Azores"},
    {"Cabo Verde Is.", "Atlantic/Cape_Verde"},
    {"Cape Verde Is.", "Atlantic/Cape_Verde"},
    {"Coordinated Universal Time", "UTC"},
    {"Dublin, Edinburgh, Lisbon, London", "Europe/London"},
    {"Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London", "Europe/London"},
    {"Monrovia, Reykjavik", "Atlantic/Reykjavik"},
    {"Casablanca", "Africa/Casablanca"},
    {"Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", "Europe/Berlin"},
    {"Belgrade, Bratislava, Budapest, Ljubljana, Prague", "Europe/Budapest"},
    {"Brussels, Copenhagen, Madrid, Paris", "Europe/Paris"},
    {"Sarajevo, Skopje, Warsaw, Zagreb", "Europe/Warsaw"},
    {"West Central Africa", "Africa/Lagos"},
    {"Athens, Bucharest", "Europe/Bucharest"},
    {"Athens, Bucharest, Istanbul", "Europe/Bucharest"},
    {"Cairo", "Africa/Cairo"},
    {"Harare, Pretoria", "Africa/Johannesburg"},
    {"Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius", "Europe/Kiev"},
    {"Helsinki, Kiev, Riga, Sofia, Tallinn, Vilnius", "Europe/Kiev"},
    {"Jerusalem", "Asia/Jerusalem"},
    {"Beirut", "Asia/Beirut"},
    {"Amman", "Asia/Amman"},
    {"Istanbul", "Europe/Istanbul"},
    {"Moscow, St. Petersburg", "Europe/Moscow"},
    {"Moscow, St. Petersburg, Volgograd", "Europe/Moscow"},
    {"Kuwait, Riyadh", "Asia/Riyadh"},
    {"Baghdad", "Asia/Baghdad"},
    {"Nairobi", "Africa/Nairobi"},
    {"Tehran", "Asia/Tehran"},
    {"Abu Dhabi, Muscat", "Asia/Dubai"},
    {"Baku", "Asia/Baku"},
    {"Kabul", "Asia/Kabul"},
    {"Ekaterinburg", "Asia/Yekaterinburg"},
    {"Islamabad, Karachi", "Asia/Karachi"},
    {"Chennai, Kolkata, Mumbai, New Delhi", "Asia/Kolkata"},
    {"Kathmandu", "Asia/Kathmandu"},
    {"Astana", "Asia/Almaty"},
    {"Dhaka", "Asia/Dhaka"},
    {"Yangon (Rangoon)", "Asia/Yangon"},
    {"Bangkok, Hanoi, Jakarta", "Asia/Bangkok"},
    {"Krasnoyarsk", "Asia/Krasnoyarsk"},
    {"Beijing, Chongqing, Hong Kong, Urumqi", "Asia/Shanghai"},
    {"Kuala Lumpur, Singapore", "Asia/Singapore"},
    {"Perth", "Australia/Perth"},
    {"Taipei", "Asia/Taipei"},
    {"Osaka, Sapporo, Tokyo", "Asia/Tokyo"},
    {"Seoul", "Asia/Seoul"},
    {"Adelaide", "Australia/Adelaide"},
    {"Darwin", "Australia/Darwin"},
    {"Brisbane", "Australia/Brisbane"},
    {"Canberra, Melbourne, Sydney", "Australia/Sydney"},
    {"Hobart", "Australia/Hobart"},
    {"Guam, Port Moresby", "Pacific/Port_Moresby"},
    {"Vladivostok", "Asia/Vladivostok"},
    {"Solomon Is., New Caledonia", "Pacific/Guadalcanal"},
    {"Auckland, Wellington", "Pacific/Auckland"},
    {"Fiji", "Pacific/Fiji"},
    {"Nuku'alofa", "Pacific/Tongatapu"},
};

// Gives an invalid zone for a blank name, or for one the system's zone database lacks.
QTimeZone ianaZone(const QString& name)
{
    const QByteArray id = name.trimmed().toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone();
    return QTimeZone(id);
}

// Everything after the first ")" is trimmed and compared case-blind with each row, so "(UTC+10:00)
// Canberra, Melbourne, Sydney" leads to Australia/Sydney, but only when the system knows that
// zone.
QTimeZone displayNameZone(QString name)
{
    name = name.trimmed();
    // "(UTC+10:00) Canberra, ..." or "(GMT+10.00) Canberra, ...": the head goes.
    if (name.startsWith(QLatin1Char('(')) && name.indexOf(QLatin1Char(')')) > 0)
        name = name.mid(name.indexOf(QLatin1Char(')')) + 1).trimmed();
    for (const TDisplayName& d : kDisplayNames) {
        if (name.compare(QLatin1String(d.display), Qt::CaseInsensitive) == 0)
            return ianaZone(QString::fromLatin1(d.iana));
    }
    return QTimeZone();
}

// Uses Qt's numbering, Monday 1 to Sunday 7, so the result compares directly with
// QDate::dayOfWeek(). Answers 0 for any other text, which callers skip.
int weekdayOf(QStringView code)
{
    static const char* const days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    for (int d = 0; d < 7; ++d) {
        if (code.compare(QLatin1String(days[d]), Qt::CaseInsensitive) == 0)
            return d + 1;
    }
    return 0;
}

// Parts that are not integers are dropped: "3, x,10" gives {3, 10}.
QList<int> numbers(const QString& list)
{
    QList<int> out;
    for (const QString& n : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = n.trimmed().toInt(&ok);
        if (ok)
            out.append(v);
    }
    return out;
}

// The days of a month that a yearly rule's BYDAY and BYMONTHDAY pick.
QList<QDate> daysOfMonth(int year, int month, const QStringList& byDay, const QList<int>& byMonthDay, int startDay)
{
    QList<QDate> out;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return out;
    const int length = first.daysInMonth();
    // A negative BYMONTHDAY counts from the month's end. In a 30-day month, day 30 passes for -1
    // because 30 - 30 - 1 = -1.
    const auto monthDayOk = [&](int day) {
        if (byMonthDay.isEmpty())
            return true;
        return byMonthDay.contains(day) || byMonthDay.contains(day - length - 1);
    };
    // Without BYDAY, the listed month days are taken, or else the observance's own day of month.
    // Days past the month's length are dropped, so a start on the 31st yields nothing in a 30-day
    // month.
    if (byDay.isEmpty()) {
        for (int day : byMonthDay.isEmpty() ? QList<int>{startDay} : byMonthDay) {
            const int d = day < 0 ? length + day + 1 : day;
            if (d >= 1 && d <= length)
                out.append(QDate(year, month, d));
        }
        return out;
    }
    for (const QString& entry : byDay) {
        const QString e = entry.trimmed();
        if (e.size() < 2)
            continue;
        // The last two characters name the weekday, and what comes before them is an ordinal, such
        // as "-1" in "-1SU". An entry whose ordinal does not parse is skipped.
        const int weekday = weekdayOf(QStringView(e).right(2));
        if (!weekday)
            continue;
        const QString ordinalText = e.left(e.size() - 2);
        bool ok = true;
        const int ordinal = ordinalText.isEmpty() ? 0 : ordinalText.toInt(&ok);
        if (!ok)
            continue;
        QList<QDate> matching;
        for (int d = 1; d <= length; ++d) {
            const QDate date(year, month, d);
            if (date.dayOfWeek() == weekday && monthDayOk(d))
                matching.append(date);
        }
        // Ordinal 0 takes every matching day, a positive one counts from the front and a negative
        // one from the back. For "-1SU" in March 2024 the Sundays are 3, 10, 17, 24 and 31, so
        // matching[5 - 1] gives the 31st.
        if (ordinal == 0)
            out += matching;
        else if (ordinal > 0 && ordinal <= matching.size())
            out.append(matching[ordinal - 1]);
        else if (ordinal < 0 && -ordinal <= matching.size())
            out.append(matching[matching.size() + ordinal]);
    }
    return out;
}

// A trailing "Z" is dropped and a bare date reads as midnight. A value that does not parse gives a
// null QDateTime, which onsetsOf treats as no UNTIL.
QDateTime naiveOf(const QString& value)
{
    QString v = value.trimmed();
    if (v.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive))
        v.chop(1);
    const QDate d = QDate::fromString(v.left(8), QStringLiteral("yyyyMMdd"));
    QTime t(0, 0);
    if (v.size() >= 15 && v[8].toUpper() == QLatin1Char('T'))
        t = QTime::fromString(v.mid(9, 6), QStringLiteral("HHmmss"));
    return d.isValid() && t.isValid() ? QDateTime(d, t, QTimeZone::utc()) : QDateTime();
}

struct TOnset {
    QDateTime utc;
    int offsetFrom;
    int offsetTo;
};

// The onsets of one observance in the years around `year`.
void onsetsOf(const TZoneObservance& o, int year, QList<TOnset>* out)
{
    // An onset's local time is written in the offset in force before it. A 02:00 start with
    // offsetFrom 3600 therefore happens at 01:00 UTC.
    const auto add = [&](const QDateTime& local) {
        if (local.isValid())
            out->append({local.addSecs(-o.offsetFrom), o.offsetFrom, o.offsetTo});
    };
    add(o.start);
    for (const QDateTime& d : o.dates)
        add(d);
    // Only FREQ=YEARLY rules are expanded. Any other rule leaves just the start and the RDATEs.
    if (o.rule.isEmpty() || !o.start.isValid())
        return;
    QHash<QString, QString> parts;
    for (const QString& p : o.rule.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq > 0)
            parts.insert(p.left(eq).trimmed().toUpper(), p.mid(eq + 1).trimmed());
    }
    if (parts.value(QStringLiteral("FREQ")).compare(QLatin1String("YEARLY"), Qt::CaseInsensitive) != 0)
        return;
    const QDateTime until = naiveOf(parts.value(QStringLiteral("UNTIL")));
    QList<int> months = numbers(parts.value(QStringLiteral("BYMONTH")));
    if (months.isEmpty())
        months = {o.start.date().month()};
    const QStringList byDay = parts.value(QStringLiteral("BYDAY")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<int> byMonthDay = numbers(parts.value(QStringLiteral("BYMONTHDAY")));
    // The year before is included so that the onset in force on 1 January, which falls in the
    // previous year, is among the results.
    for (int y = year - 1; y <= year + 1; ++y) {
        if (y <= o.start.date().year())
            continue;  // the start itself is added above
        for (int month : months) {
            if (month < 1 || month > 12)
                continue;
            for (const QDate& day : daysOfMonth(y, month, byDay, byMonthDay, o.start.date().day())) {
                const QDateTime local(day, o.start.time(), QTimeZone::utc());
                // UNTIL is an instant, so the onset's local time is moved by offsetFrom before it
                // is compared.
                if (until.isValid() && local.addSecs(-o.offsetFrom) > until)
                    continue;
                add(local);
            }
        }
    }
}

}  // namespace

QTimeZone SystemZoneOf(const QString& tzid)
{
    const QString name = tzid.trimmed();
    if (name.isEmpty())
        return QTimeZone();
    if (QTimeZone zone = ianaZone(name); zone.isValid())
        return zone;
    // A vendor's prefix before an IANA name: the longest tail that is one.
    for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0;
         slash = name.indexOf(QLatin1Char('/'), slash + 1)) {
        // Each slash starts a shorter tail. For "/mozilla.org/20070129_1/America/New_York",
        // "America/New_York" is the third tail tried and the first that resolves.
        if (QTimeZone zone = ianaZone(name.mid(slash + 1)); zone.isValid())
            return zone;
    }
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(name.toUtf8());
    if (!windows.isEmpty()) {
        if (QTimeZone zone = ianaZone(QString::fromUtf8(windows)); zone.isValid())
            return zone;
    }
    return displayNameZone(name);
}

// Onsets are sorted by instant and scanned from the latest back. With offsetFrom 7200, offsetTo
// 3600 and an onset at 01:00 UTC, local 03:30 gives 3600, and local 02:30, which occurs twice,
// gives 7200.
std::optional<int> FileZoneOffset(const QList<TZoneObservance>& observances, const QDateTime& local)
{
    QList<TOnset> onsets;
    for (const TZoneObservance& o : observances)
        onsetsOf(o, local.date().year(), &onsets);
    if (onsets.isEmpty())
        return std::nullopt;
    std::sort(onsets.begin(), onsets.end(), [](const TOnset& a, const TOnset& b) { return a.utc < b.utc; });
    for (qsizetype i = onsets.size() - 1; i >= 0; --i) {
        // Read with the onset's new offset, the local time must be at or past the onset. For the
        // skipped 02:30 of a 3600-to-7200 change at 01:00 UTC, 00:30 is earlier, so the scan goes
        // on to the previous onset, whose offsetTo applies.
        if (local.addSecs(-onsets[i].offsetTo) >= onsets[i].utc) {
            // A local time the onset repeats is taken at its first occurrence.
            if (local.addSecs(-onsets[i].offsetFrom) < onsets[i].utc)
                return onsets[i].offsetFrom;
            return onsets[i].offsetTo;
        }
        // A local time the onset skips falls through to the offset before it.
    }
    // A local time before every onset takes the offset in force before the earliest onset.
    return onsets.first().offsetFrom;
}

// Dropping the cached answer means a VTIMEZONE added after a first lookup still counts. A second
// zone with the same TZID replaces the first.
void TZoneResolver::AddFileZone(const QString& tzid, const QList<TZoneObservance>& observances)
{
    fileZones_.insert(tzid, observances);
    cache_.remove(tzid);
}

// A system zone wins over the file's own VTIMEZONE of the same name. The file's observances are
// kept only when the system lookup fails.
const TZoneResolver::Resolved& TZoneResolver::resolve(const QString& tzid)
{
    auto it = cache_.find(tzid);
    if (it == cache_.end()) {
        Resolved r;
        r.system = SystemZoneOf(tzid);
        if (!r.system.isValid())
            r.file = fileZones_.value(tzid);
        it = cache_.insert(tzid, r);
    }
    return it.value();
}

std::optional<QDateTime> TZoneResolver::ToUtc(const QDate& date, const QTime& time, const QString& tzid)
{
    const Resolved& r = resolve(tzid);
    const QDateTime local(date, time, QTimeZone::utc());
    if (r.system.isValid()) {
        // RFC 5545 3.3.5: a local time that occurs twice is the first one; one
        // that a change skips is read with the offset before the change.
        const int before = r.system.offsetFromUtc(local.addSecs(-86400));
        const int after = r.system.offsetFromUtc(local.addSecs(86400));
        for (const int offset : {before, after}) {
            const QDateTime utc = local.addSecs(-offset);
            if (r.system.offsetFromUtc(utc) == offset)
                return utc;
        }
        return local.addSecs(-before);
    }
    // A TZID with neither a system zone nor usable file rules yields nothing.
    if (const std::optional<int> offset = FileZoneOffset(r.file, local))
        return local.addSecs(-*offset);
    return std::nullopt;
}

}  // namespace qvintake
