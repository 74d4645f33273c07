#pragma once

// The iCalendar reader: a file's bytes to its events (VEVENT only), as
// calendars export them. Folded lines are joined on their bytes before
// anything is decoded (a fold may split a UTF-8 sequence), lines of blanks
// count for nothing, and a property is recognised by its name at the start
// of the line only, in any case, so a summary that mentions "DTSTART" stays
// a summary. A property RFC 5545 allows once in an event keeps its first
// value; while a text (SUMMARY, DESCRIPTION, LOCATION) is open, a line that
// names no property, or names one the event has had already in the words of
// prose ("Summary: budget review", not in capitals), goes on with it.
// Text escapes are decoded. Times are naive local wall-clock values: "Z"
// (UTC) and a TZID that resolves (icalzones.h: an IANA name, a vendor's
// prefix before one, a Windows name, or the file's own VTIMEZONE) are
// converted to the local zone; a TZID nothing resolves, or a floating time,
// stays as written, and the event says so. A date value is midnight and
// makes the event all-day, 00:00 to 23:55 of its last day (DTEND is
// exclusive). Properties of components nested in an event (VALARM) never
// overwrite the event's.
//
// An event is read whole or left out: one without DTSTART, with a start or
// end that is no date-time, or with a stored text that is not UTF-8 or holds
// a control character is listed in the problem; what is not stored (DTSTAMP,
// CREATED, ...) is never judged. An event or a calendar never ended is a
// fault of the file. Pure: Qt Core only.

#include "import/importfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace qvintake {

struct TiCalendarItem {
    QString UID;
    QString StartText, Start;  // the value as written; the 19-character local time
    QString EndText, End;
    QString LastModifiedText, StampText, CreatedText;  // as written: not stored, never read
    QString Summary, Class, Description, RecurrenceRule, Organizer, Location;
    QString Sequence, Status, Transparency;
    QString TzOffsetFrom, TzOffsetTo, TzName;
    bool AllDay = false;
    // The start or end named a TZID that nothing resolved: taken as floating.
    bool FloatingZone = false;
};

// Receives each event as it closes, with how far into the file's text the
// reader stands; answers false to stop the reading.
using TEventSink = std::function<bool(const TiCalendarItem& event, qint64 position)>;

// Reads the events of a file's bytes one at a time, so a file of any length
// needs the memory of one event; the events that cannot be read are left
// out and listed in `problem` (in a UTF-16 file too: a unit that is no text
// costs its event only). False when the file's structure is broken (an
// event or calendar never ended; the problem says where), or when `each`
// stopped it (no problem then); the events handed out before must then not
// be kept.
bool ReadEvents(const QByteArray& bytes, const TEventSink& each, TReadProblem* problem);

// Whether a property name (in capitals) is one of iCalendar's or an
// extension ("X-..."); a line that starts with any other word and a colon
// continues the text before it.
bool IsICalPropertyName(const QString& upperName);

class TiCalendar {
public:
    // Reads the events of a file's bytes (see ReadEvents); on a false answer
    // there are none.
    bool LoadFromBytes(const QByteArray& bytes, TReadProblem* problem);
    // The same with the reason as one line of text; false also when an
    // event was left out (the first one left out is the reason).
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
