/*
 * Supplies the two SQLite collations, SYSTEMNOCASE and ISO8601, and a process-wide list of
 * connection setup callbacks. SQLite calls the static callbacks with raw UTF-8 byte ranges, and
 * they forward to the public compare functions. compareIso8601 orders by the millisecond value
 * from parseIso8601, which uses digits, parseTime and daysFromCivil. Setups are added under a
 * mutex, then copied out and run on each connection.
 */
#include "platform/orm/collations.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <QString>

#include <sqlite3.h>

#include <cstring>

namespace orm {

namespace {

bool isAscii(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

int asciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Byte order with the shorter text first on a shared prefix. memcmp is skipped when either side is
// empty, so a view with null data is never passed to it.
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    return c ? sign(c) : sign(a.size() - b.size());
}

int systemNoCase(void*, int na, const void* a, int nb, const void* b)
{
    return compareSystemNoCase(QByteArrayView(static_cast<const char*>(a), na),
                               QByteArrayView(static_cast<const char*>(b), nb));
}

int iso8601(void*, int na, const void* a, int nb, const void* b)
{
    return compareIso8601(QByteArrayView(static_cast<const char*>(a), na),
                          QByteArrayView(static_cast<const char*>(b), nb));
}

// Reads exactly n decimal digits.
bool digits(QByteArrayView s, qsizetype& pos, int n, int& out)
{
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += n;
    out = v;
    return true;
}

// Days from 0001-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(int y, int m, int d)
{
    // Counts years from March so February's leap day ends the year. For 0001-01-01: y becomes 0,
    // doy = 1532/5 = 306, and the result is 306 - 306 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // relative to 0000-03-01, shifted to 0001-01-01 below
}

bool parseTime(QByteArrayView s, qsizetype& pos, qint64& ms)
{
    int h = 0, n = 0, sec = 0;
    if (!digits(s, pos, 2, h))
        return false;
    const bool colon = pos < s.size() && s[pos] == ':';
    if (colon)
        ++pos;
    if (!digits(s, pos, 2, n))
        return false;
    // Seconds are optional, and their separator must match the hour-minute one. "10:20:30" and
    // "102030" are read, while "10:2030" stops after the minutes.
    if (pos < s.size() && (colon ? s[pos] == ':' : (s[pos] >= '0' && s[pos] <= '9'))) {
        if (colon)
            ++pos;
        if (!digits(s, pos, 2, sec))
            return false;
    }
    int frac = 0;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        ++pos;
        // Only the first three fraction digits count, and later ones are consumed but dropped.
        // ".5" gives 500 ms and ".1234" gives 123 ms. A bare "." fails.
        int scale = 100, read = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (read++ < 3) {
                frac += (s[pos] - '0') * scale;
                scale /= 10;
            }
            ++pos;
        }
        if (!read)
            return false;
    }
    // Ranges are checked only after the whole time is read, so "24:00" and a 60th second are both
    // rejected.
    if (h > 23 || n > 59 || sec > 59)
        return false;
    ms = ((h * 60 + n) * 60 + sec) * qint64(1000) + frac;
    return true;
}

}  // namespace

int compareSystemNoCase(QByteArrayView a, QByteArrayView b)
{
    // Pure ASCII is compared byte by byte with A–Z lowered, without building QStrings. Any byte at
    // or above 0x80 on either side sends both texts through QString's case-insensitive compare.
    if (isAscii(a) && isAscii(b)) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int ca = asciiLower(static_cast<unsigned char>(a[i]));
            const int cb = asciiLower(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return sign(a.size() - b.size());
    }
    const QString sa = QString::fromUtf8(a);
    const QString sb = QString::fromUtf8(b);
    return sign(sa.compare(sb, Qt::CaseInsensitive));
}

std::optional<qint64> parseIso8601(QByteArrayView s)
{
    // Trailing "Z" and blanks carry no local meaning here.
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == 'Z'))
        s.chop(1);
    if (s.isEmpty())
        return std::nullopt;
    qsizetype pos = 0;
    qint64 days = 0, ms = 0;
    // A time alone counts from midnight of day 0. "T00:00:01" gives 1000.
    if (s[0] == 'T') {
        pos = 1;
        if (!parseTime(s, pos, ms) || pos != s.size())
            return std::nullopt;
        return ms;
    }
    int y = 0, m = 0, d = 0;
    if (!digits(s, pos, 4, y))
        return std::nullopt;
    // The date must use dashes throughout or not at all, so "2024-0501" fails at the missing
    // second dash.
    const bool dash = pos < s.size() && s[pos] == '-';
    if (dash)
        ++pos;
    if (!digits(s, pos, 2, m))
        return std::nullopt;
    if (dash) {
        if (pos >= s.size() || s[pos] != '-')
            return std::nullopt;
        ++pos;
    }
    if (!digits(s, pos, 2, d))
        return std::nullopt;
    // February allows 29 here, and the leap-year test below rejects it in common years, such as
    // 1900.
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > mdays[m - 1])
        return std::nullopt;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return std::nullopt;
    days = daysFromCivil(y, m, d) - daysFromCivil(1, 1, 1);
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != ' ')
            return std::nullopt;
        ++pos;
        if (!parseTime(s, pos, ms) || pos != s.size())
            return std::nullopt;
    }
    // "0001-01-02T00:00:00.5" gives 1 day and 500 ms, which is 86400500.
    return days * 86400000 + ms;
}

int compareIso8601(QByteArrayView a, QByteArrayView b)
{
    const auto va = parseIso8601(a);
    const auto vb = parseIso8601(b);
    if (va && vb)
        return sign(*va - *vb);
    if (!va && !vb)
        return compareBytes(a, b);
    // A readable value sorts after an unreadable one, so the order stays total even when the two
    // kinds are mixed.
    return va ? 1 : -1;
}

namespace {

std::mutex setupsMutex;
std::vector<ConnectionSetup>& setups()
{
    static std::vector<ConnectionSetup> list;
    return list;
}

}  // namespace

void addConnectionSetup(ConnectionSetup setup)
{
    std::lock_guard<std::mutex> lock(setupsMutex);
    // Adding the same function pointer twice keeps a single entry.
    if (std::find(setups().begin(), setups().end(), setup) == setups().end())
        setups().push_back(setup);
}

bool runConnectionSetups(sqlite3* db)
{
    std::vector<ConnectionSetup> list;
    {
        std::lock_guard<std::mutex> lock(setupsMutex);
        // The list is copied out so setups run without the lock held, and a setup may itself call
        // addConnectionSetup without deadlocking.
        list = setups();
    }
    bool ok = true;
    for (ConnectionSetup setup : list)
        ok = setup(db) && ok;
    return ok;
}

bool registerCollations(sqlite3* db)
{
    // The && stops at the first failure, in which case ISO8601 is not registered.
    return sqlite3_create_collation(db, "SYSTEMNOCASE", SQLITE_UTF8, nullptr, systemNoCase) == SQLITE_OK
        && sqlite3_create_collation(db, "ISO8601", SQLITE_UTF8, nullptr, iso8601) == SQLITE_OK;
}

}  // namespace orm
