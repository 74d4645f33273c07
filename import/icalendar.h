#pragma once

// The iCalendar reader: a file's bytes to its events (VEVENT only), as
// calendars export them. Folded lines are joined before anything else
// (CR LF or LF, then one blank or tab) and a property is recognised by its
// name at the start of the line only, so a summary that mentions "DTSTART"
// stays a summary. Text escapes are decoded. Times are naive local
// wall-clock values: "Z" (UTC) and a TZID the system knows (an IANA or a
// Windows name) are converted to the local zone; an unknown TZID or a
// floating time stays as written. A date value is midnight and makes the
// event all-day, 00:00 to 23:55 of its last day (DTEND is exclusive).
// Properties of components nested in an event (VALARM) never overwrite the
// event's. Pure: Qt Core only.

#include <QByteArray>
#include <QList>
#include <QString>

namespace qvintake {

struct TiCalendarItem {
    QString UID;
    QString StartText, Start;  // the value as written; the 19-character local time
    QString EndText, End;
    QString LastModifiedText, LastModified;
    QString StampText, Stamp;
    QString CreatedText, Created;
    QString Summary, Class, Description, RecurrenceRule, Organizer, Location;
    QString Sequence, Status, Transparency;
    QString TzOffsetFrom, TzOffsetTo, TzName;
    bool AllDay = false;
};

class TiCalendar {
public:
    // Reads the events of a file's bytes. False, with the reason in `error`
    // (the line and the value), when a date-time cannot be read; the events
    // read before it are kept but must not be written.
    bool LoadFromBytes(const QByteArray& bytes, QString* error);
    int Count() const { return int(items_.size()); }
    // Null outside 0 to Count() - 1.
    const TiCalendarItem* Item(int index) const;

private:
    QList<TiCalendarItem> items_;
};

// A date-time value ("20240314", "20240314T093000", "20240314T083000Z") with
// its TZID parameter (may be empty) as a local 19-character time. `isDate`
// tells a bare date. False when the value is no date-time.
bool ReadICalDateTime(const QString& value, const QString& tzid, QString* local, bool* isDate);

}  // namespace qvintake
