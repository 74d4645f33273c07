/*
 * Tests the date comparison, the case-insensitive comparison and the date packing that the ORM
 * uses, first as plain functions and then as the ISO8601 collation that registerCollations
 * installs on a SQLite connection. parseIso8601 gives a comparable value whose differences count
 * milliseconds. compareIso8601 builds a total order on top of it, with empty text first, other
 * unreadable text next and dates last. The SQL test shows that order holding under an index, and
 * the TimeLog and IsoText tests cover the packed integer form and the 19-character text form.
 */
#include "platform/orm/collations.h"
#include "platform/orm/statement.h"
#include "platform/orm/timestamp.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>

using namespace orm;

TEST(Iso8601, ReadsTheFormsDatesAreWrittenIn)
{
    struct Case { const char* text; bool readable; };
    // The readable forms are full dates, compact dates, times without seconds, times with
    // fractions and a bare time. Impossible days (30 February, 29 February in 2023), month 13,
    // hour 25, a trailing letter and unpadded fields are all refused.
    const Case cases[] = {
        {"2024-05-01T10:20:30", true},  {"2024-05-01 10:20:30", true}, {"2024-05-01", true},
        {"20240501T102030", true},      {"2024-05-01T10:20", true},    {"2024-05-01T10:20:30.250", true},
        {"T10:20:30", true},            {"", false},                   {"yesterday", false},
        {"2024-02-30", false},          {"2023-02-29T00:00:00", false}, {"2024-13-01", false},
        {"2024-05-01T25:00:00", false}, {"2024-05-01X", false},        {"2024-5-1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIso8601(c.text).has_value(), c.readable) << c.text;
    // A bare date reads as midnight of that day.
    EXPECT_EQ(*parseIso8601("2024-05-01"), *parseIso8601("2024-05-01T00:00:00"));
    EXPECT_LT(*parseIso8601("2023-12-31T23:59:59"), *parseIso8601("2024-01-01"));
    // The difference between parsed values counts milliseconds, so the .250 fraction adds 250.
    EXPECT_EQ(*parseIso8601("2024-05-01T10:20:30.250") - *parseIso8601("2024-05-01T10:20:30"), 250);
}

TEST(Iso8601, OrderIsTotalWithEmptyAndUnreadableFirst)
{
    EXPECT_LT(compareIso8601("", "0001-01-01"), 0);
    EXPECT_LT(compareIso8601("garbage", "0001-01-01"), 0);
    EXPECT_LT(compareIso8601("", "garbage"), 0);
    EXPECT_EQ(compareIso8601("2024-05-01", "2024-05-01T00:00:00"), 0);
    EXPECT_GT(compareIso8601("2024-05-02", "2024-05-01T23:59:59"), 0);
    // Antisymmetric over a mixed set.
    const char* values[] = {"", "x", "zz", "2024-01-01", "2023-06-30T12:00:00", "T08:00:00", "2024-01-01 00:00"};
    // Every pair is compared both ways; an index built with this collation depends on the two
    // answers never disagreeing.
    for (const char* a : values)
        for (const char* b : values)
            EXPECT_EQ(compareIso8601(a, b), -compareIso8601(b, a)) << a << " / " << b;
}

TEST(SystemNoCase, IgnoresCaseAlsoBeyondAscii)
{
    EXPECT_EQ(compareSystemNoCase("Admin", "ADMIN"), 0);
    EXPECT_LT(compareSystemNoCase("abc", "ABD"), 0);
    // È/è and À/à differ only in case, so the comparison matches them beyond ASCII.
    EXPECT_EQ(compareSystemNoCase("Èlite Città", "èLITE CITTÀ"), 0);
    EXPECT_LT(compareSystemNoCase("a", "ab"), 0);
    // Accents are not folded: é and e stay different.
    EXPECT_NE(compareSystemNoCase("é", "e"), 0);
}

// An ISO8601 column under an index, holding empty and unreadable values
// beside dates: the order is chronological, stable, and the index stays sound.
TEST(Collations, OrderByOnMixedDateColumnIsChronologicalAndIntegrityHolds)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The collation must be registered before a table that names ISO8601 is created or queried.
    ASSERT_TRUE(registerCollations(db));
    // The index on D keeps its entries in collation order, which integrity_check verifies at the
    // end.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(ID INTEGER PRIMARY KEY, D TEXT COLLATE ISO8601);"
                               "CREATE INDEX t_d ON t(D);", nullptr, nullptr, nullptr), SQLITE_OK);
    const QStringList input = {"2024-03-01T08:00:00", "", "not a date", "2023-12-31T23:59:59", "2024-03-01",
                               "2024-02-29T12:00:00", "", "31/12/2023", "2024-03-01T07:59:59"};
    for (const QString& v : input) {
        Statement ins(db, QStringLiteral("INSERT INTO t(D) VALUES(?)"));
        ins.bind(1, v);
        ASSERT_EQ(ins.step(), SQLITE_DONE);
    }
    QStringList got;
    // ID breaks the tie between equal values, so the two empty texts come out in a fixed order.
    Statement q(db, QStringLiteral("SELECT D FROM t ORDER BY D, ID"));
    while (q.step() == SQLITE_ROW)
        got << q.text(0);
    // Both empties come first, then the unreadable texts, then the dates in time order. The bare
    // 2024-03-01 sorts as midnight, before 07:59:59.
    const QStringList expected = {"", "", "31/12/2023", "not a date", "2023-12-31T23:59:59", "2024-02-29T12:00:00",
                                  "2024-03-01", "2024-03-01T07:59:59", "2024-03-01T08:00:00"};
    EXPECT_EQ(got, expected);
    // integrity_check walks the index with the collation; any disagreement with the stored order
    // would be reported instead of ok.
    Statement check(db, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_EQ(check.step(), SQLITE_ROW);
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    sqlite3_close(db);
}

TEST(TimeLog, PacksAndUnpacksAndKeepsDateOrder)
{
    struct Case { int y, mo, d, h, mi, s; qint64 packed; };
    // Each packed value is year<<26 | (month-1)<<22 | (day-1)<<17 | hour<<12 | minute<<6 | second.
    // For 2024-02-29 this stores month 2 as 1 and day 29 as 28.
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, qint64(2000) << 26},
        {2024, 2, 29, 23, 59, 59, (qint64(2024) << 26) | (1LL << 22) | (28LL << 17) | (23LL << 12) | (59LL << 6) | 59},
        {1999, 12, 31, 12, 30, 15, (qint64(1999) << 26) | (11LL << 22) | (30LL << 17) | (12LL << 12) | (30LL << 6) | 15},
    };
    for (const Case& c : cases) {
        const QDateTime dt(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s));
        EXPECT_EQ(packTimeLog(dt), c.packed);
        EXPECT_EQ(unpackTimeLog(c.packed), dt);
    }
    QDateTime t(QDate(2023, 12, 31), QTime(23, 59, 58));
    qint64 previous = packTimeLog(t);
    // From 2023-12-31 23:59:58 the steps cross a minute and then the year (00:00:00 on
    // 2024-01-01), then an hour, a day, a month and a year. The year sits in the top bits, so each
    // later time must pack to a larger value.
    for (int step : {1, 1, 59, 3600, 86400, 86400 * 30, 86400 * 365}) {
        t = t.addSecs(step);
        const qint64 now = packTimeLog(t);
        EXPECT_GT(now, previous) << t.toString(Qt::ISODate).toStdString();
        previous = now;
    }
    // A packed 0 must not unpack to a usable date-time.
    EXPECT_FALSE(unpackTimeLog(0).isValid());
}

TEST(IsoText, WritesNineteenCharactersAndReadsBack)
{
    const QDateTime dt(QDate(2026, 3, 29), QTime(2, 30, 0));
    // The text form has seconds but no fraction or zone: 19 characters.
    EXPECT_EQ(toIsoText(dt), QStringLiteral("2026-03-29T02:30:00"));
    EXPECT_EQ(fromIsoText(QStringLiteral("2026-03-29T02:30:00")).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
              QStringLiteral("2026-03-29T02:30:00"));
    // An invalid date-time writes as empty text, and empty text reads back as invalid.
    EXPECT_TRUE(toIsoText(QDateTime()).isEmpty());
    EXPECT_FALSE(fromIsoText(QString()).isValid());
}
