#pragma once

// Where an iCalendar TZID leads: a zone the system knows, found in order by
// its IANA name ("Europe/Rome"), by an IANA name at the end of a vendor's
// prefix ("/mozilla.org/20070129_1/America/New_York"), by a Windows zone ID
// ("W. Europe Standard Time") or display name ("(UTC+10:00) Canberra,
// Melbourne, Sydney"), and last by the file's own VTIMEZONE, whose STANDARD
// and DAYLIGHT offsets and yearly rules (by month and weekday) give the
// offset of any local time. A TZID none of these resolves stays unresolved:
// its times are taken as floating local time. Pure: Qt Core only.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace qvintake {

// One STANDARD or DAYLIGHT part of a VTIMEZONE.
struct TZoneObservance {
    QDateTime start;     // its DTSTART, a local time carried as UTC
    int offsetFrom = 0;  // seconds east of UTC before each onset
    int offsetTo = 0;    // and after it
    QString rule;        // its RRULE, as written
    QList<QDateTime> dates;  // its RDATEs, local times carried as UTC
};

class TZoneResolver {
public:
    // Adds a VTIMEZONE of the file (its TZID and parts).
    void AddFileZone(const QString& tzid, const QList<TZoneObservance>& observances);
    // The UTC instant of a local time in the zone a TZID names, or nothing
    // when the TZID resolves to no zone. A local time that a change of
    // offset repeats is its first occurrence; one that a change skips is
    // read with the offset before the change.
    std::optional<QDateTime> ToUtc(const QDate& date, const QTime& time, const QString& tzid);

private:
    struct Resolved {
        QTimeZone system;  // valid when the system knows the zone
        QList<TZoneObservance> file;  // else the file's own rules, when it has them
    };
    const Resolved& resolve(const QString& tzid);

    QHash<QString, QList<TZoneObservance>> fileZones_;
    QHash<QString, Resolved> cache_;
};

// The system zone of a TZID by name alone (the first three ways above);
// invalid when none.
QTimeZone SystemZoneOf(const QString& tzid);

// The offset, in seconds east of UTC, that a VTIMEZONE's rules give a local
// time (carried as UTC); nothing when the rules give none.
std::optional<int> FileZoneOffset(const QList<TZoneObservance>& observances, const QDateTime& local);

}  // namespace qvintake
