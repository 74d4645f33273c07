#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Date-times here are wall-clock values: the routines work on a value's date
// and time of day as written, in whole units, so that a step across a
// daylight-saving change moves the clock by exactly that step (one day later
// is the same time the next day; 24 hours later too). A result keeps the
// time spec of the value given. Values in Qt::UTC carry any wall-clock time;
// a local value whose result falls in the hour skipped in spring comes back
// moved forward by that hour, as local clocks show it.

// Step units of IncDateTimeUnit; any other code counts as years.
enum DateTimeUnit {
    UnitHours = 0,
    UnitMinutes = 1,
    UnitSeconds = 2,
    UnitMilliseconds = 3,
    UnitDays = 4,
    UnitMonths = 5,
    UnitYears = 6,
};

// The value moved by count units. Months and years keep the day when the
// target month has it, else take its last day (31 January + 1 month is the
// last day of February; 29 February + 1 year is 28 February).
QDateTime IncDateTimeUnit(int unit, qint32 count, const QDateTime& value);

// Milliseconds from the start of the calendar: (days since 1 January of
// the year 1, plus one) x 86 400 000 + milliseconds of the day; 0 for an
// invalid value.
qint64 DateTimeToMilliseconds(const QDateTime& value);
// The distance between two values in milliseconds, never negative.
qint64 DateTimeSpanMs(const QDateTime& a, const QDateTime& b);

// A span in calendar parts, as the agenda shows an event's duration.
struct TTimeSpanParts {
    quint16 Years = 0;
    quint8 Weeks = 0;
    quint16 Days = 0;  // 0 to 6
    quint8 Hours = 0;
    quint8 Minutes = 0;
    quint8 Seconds = 0;
    quint16 Milliseconds = 0;
};

// Splits the span between two values (either order) into parts. The years
// are the calendar years wholly between the two, plus one more when the rest
// still holds the later value's year.
void SplitDateTimeSpan(TTimeSpanParts& parts, const QDateTime& a, const QDateTime& b);

// The span in Italian, down to minutes: "2 anni 1 giorno 3 ore ". Each part
// ends with a blank; a span under a minute is the empty text.
QString DateTimeSpanText(const TTimeSpanParts& parts);

// A date as a date item stores it: "yyyy-MM-ddT00:00:00", or the empty text
// for none; and back (a text that is no date gives none).
QString StoredDateText(const QDate& date);
QDate StoredDate(const QString& text);

// A day's bounds wherever stored dates are compared with a day (the periods
// of the summaries and charts, the date conditions of the advanced search):
// from the first instant the local clock shows on that day, to its last
// whole second 23:59:59, both included. The first instant is midnight, except
// on a day whose midnight the local zone skips (a daylight-saving change at
// 00:00, as in Santiago, Asuncion or Beirut): there it is the moment the clock
// jumps to, found from the zone's transitions. Both are naive wall-clock
// values (time spec UTC), valid for every valid day up to 9999-12-31; neither
// is found by adding a day, so no bound leaves the 19-character form.
QDateTime DayFirstInstant(const QDate& day);
QDateTime DayLastSecond(const QDate& day);
// The two as the 19-character texts the stored dates are compared with.
QString DayFirstBound(const QDate& day);
QString DayLastBound(const QDate& day);

// A date-time as the grids show it: "dd/MM/yyyy hh:mm:ss", the empty text
// for an invalid value.
QString GridDateTimeText(const QDateTime& value);
// A stored date ("yyyy-MM-ddTHH:mm:ss") as the grids show it: "dd/MM/yyyy";
// a text that is no such date (or names no real day) as UnreadableDateText.
QString GridDateText(const QString& stored);
// The bytes of a stored date that its grid text depends on: the day of a
// date GridDateText reads (the time is not shown), else the whole text.
QByteArrayView GridDateKey(QByteArrayView stored);

// A stored date the program cannot read, where a date is shown: the stored
// text as it is behind a warning mark, never another date; and the tooltip
// that says so. An empty stored text shows empty, without a mark.
QString UnreadableDateText(const QString& stored);
QString UnreadableDateTip(const QString& stored);
// Whether a shown text is such a marked stored text (no date shows so).
bool IsUnreadableDateText(const QString& shown);
// The tooltip of a shown text: UnreadableDateTip of the stored text behind
// the mark; empty for any other text.
QString UnreadableDateTipOf(const QString& shown);
// A stored date-time as the grids show it: GridDateTimeText of the value
// when it could be read, else the stored text marked as unreadable.
QString ShownDateTimeText(const QDateTime& value, const QString& stored);

// A date as typed: d/M/yyyy with "/", "-" or "." between the parts, or a
// stored ISO date ("yyyy-MM-dd", alone or with its time); nothing when the
// text is neither or names no real day.
std::optional<QDate> ReadTypedDate(const QString& text);
