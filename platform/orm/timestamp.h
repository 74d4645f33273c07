#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QtGlobal>

namespace orm {

// The creation and modification stamps pack a local date and time into one
// integer whose order is the order of the dates: seconds in bits 0-5, minutes
// 6-11, hours 12-16, day-1 17-21, month-1 22-25, year from bit 26.
qint64 packTimeLog(const QDateTime& local);
qint64 packTimeLog(int year, int month, int day, int hour, int minute, int second);
// Invalid QDateTime for 0 or a value that is not a date.
QDateTime unpackTimeLog(qint64 stamp);
qint64 nowTimeLog();

// The 19-character local text "yyyy-MM-ddTHH:mm:ss" that date columns hold;
// the empty text for an invalid date.
QString toIsoText(const QDateTime& local);
// Reads any text the ISO8601 collation reads; invalid when it cannot. The
// answer is a naive wall-clock value (time spec UTC, no zone arithmetic).
QDateTime fromIsoText(const QString& text);
// The same read on a stored text's UTF-8 bytes, without making its string.
QDateTime fromIsoUtf8(QByteArrayView utf8);

}  // namespace orm
