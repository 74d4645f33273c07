#pragma once

#include <QByteArrayView>
#include <optional>

struct sqlite3;

namespace orm {

// Registers SYSTEMNOCASE and ISO8601 on a connection. Both are total,
// deterministic orders, as SQLite requires of a collation used by an index or
// ORDER BY: a broken order can corrupt an index.
bool registerCollations(sqlite3* db);

// SQL functions the program adds to every connection, set before the first
// database opens: each is called on every connection right after the
// collations, also on one opened again. A setup answers false when it could
// not register its functions.
using ConnectionSetup = bool (*)(sqlite3* db);
void addConnectionSetup(ConnectionSetup setup);
// Runs every added setup on a connection; false when one failed.
bool runConnectionSetups(sqlite3* db);

// Case-insensitive order of two UTF-8 texts (Unicode case folding; bytes that
// are not valid UTF-8 compare as replacement characters).
int compareSystemNoCase(QByteArrayView a, QByteArrayView b);

// Order of two ISO-8601 texts by their date-time value. Empty and unreadable
// texts come first, among themselves in byte order.
int compareIso8601(QByteArrayView a, QByteArrayView b);

// Milliseconds from 0001-01-01T00:00:00 of an ISO-8601 date, date-time or time
// ("2024-05-01", "2024-05-01T10:20:30", "2024-05-01 10:20", "20240501T102030",
// "T10:20:30", fractions of a second); nothing when the text cannot be read.
std::optional<qint64> parseIso8601(QByteArrayView text);

}  // namespace orm
