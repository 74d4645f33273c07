#include "platform/orm/statement.h"

#include "platform/orm/resulttable.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace orm;

namespace {

struct Memory {
    Memory() { sqlite3_open(":memory:", &handle); }
    ~Memory() { sqlite3_close(handle); }
    sqlite3* handle = nullptr;
};

}  // namespace

// A list answer shares the texts a column repeats. Whatever is shared, every
// cell must read exactly as the plain reading gives it, and weigh the same:
// texts that collide in the shared slots, texts of one length with other
// bytes, the empty text, NULL, long texts, numbers and blobs among them.
TEST(ListAnswerValues, SharedTextsReadAsStored)
{
    Memory db;
    ASSERT_EQ(sqlite3_exec(db.handle, "CREATE TABLE T(A, B)", nullptr, nullptr, nullptr), SQLITE_OK);
    const QVariantList cycle = {
        QStringLiteral("Utente 1"),
        QStringLiteral("Utente 2"),  // the same length, other bytes
        QString(""),
        QVariant(),
        QStringLiteral("Zoë 東京 🙂"),
        QString(60, QLatin1Char('x')),  // too long to share
        qint64(42),
        2.5,
        QByteArray("\x00\xff", 2),
    };
    {
        Statement insert(db.handle, QStringLiteral("INSERT INTO T(A, B) VALUES(?, ?)"));
        sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 3000; ++i) {
            insert.reset();
            insert.bind(1, cycle[i % cycle.size()]);
            // Many more distinct texts than shared slots: they keep colliding.
            insert.bind(2, QStringLiteral("Sig. %1").arg(i % 1000));
            ASSERT_EQ(insert.step(), SQLITE_DONE);
        }
        sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, nullptr);
    }
    Statement plain(db.handle, QStringLiteral("SELECT A, B FROM T ORDER BY rowid"));
    Statement shared(db.handle, QStringLiteral("SELECT A, B FROM T ORDER BY rowid"));
    // The same answer read into the columns of a result table.
    Statement columnar(db.handle, QStringLiteral("SELECT A, B FROM T ORDER BY rowid"));
    RepeatedTexts texts(2), columnTexts(2);
    ResultTable table({QStringLiteral("A"), QStringLiteral("B")});
    qint64 plainSize = 0, sharedSize = 0, columnarSize = 0;
    int row = 0;
    QVariant firstLate;
    qint64 ignored = 0;
    std::vector<QVariant> expectedA;
    while (plain.step() == SQLITE_ROW) {
        ASSERT_EQ(shared.step(), SQLITE_ROW);
        ASSERT_EQ(columnar.step(), SQLITE_ROW);
        for (int c = 0; c < 2; ++c) {
            const QVariant expected = plain.value(c, &plainSize);
            const QVariant got = shared.value(c, &sharedSize, &texts);
            ASSERT_EQ(got.typeId(), expected.typeId()) << row << ' ' << c;
            ASSERT_EQ(got, expected) << row << ' ' << c;
            ASSERT_EQ(got.isNull(), expected.isNull()) << row << ' ' << c;
            columnar.appendValue(c, table.editColumn(c), &columnarSize, &columnTexts);
            const QVariant inColumn = table.column(c).value(row);
            ASSERT_EQ(inColumn.typeId(), expected.typeId()) << row << ' ' << c;
            ASSERT_EQ(inColumn, expected) << row << ' ' << c;
            ASSERT_EQ(inColumn.isNull(), expected.isNull()) << row << ' ' << c;
            if (c == 0)
                expectedA.push_back(expected);
        }
        table.endRow();
        if (row == 900)
            firstLate = shared.value(0, &ignored, &texts);
        if (row == 900 + int(cycle.size())) {
            // The same name later down the column is the same string, not a copy.
            const QVariant again = shared.value(0, &ignored, &texts);
            EXPECT_EQ(again.toString().constData(), firstLate.toString().constData());
        }
        ++row;
    }
    EXPECT_EQ(row, 3000);
    EXPECT_EQ(sharedSize, plainSize);
    EXPECT_EQ(columnarSize, plainSize);

    // Filled whole, the columns still read as stored: a column of one type
    // (B) and one of every type (A); a name shared in a column is one string.
    ASSERT_EQ(table.rowCount(), 3000);
    EXPECT_EQ(table.column(0).kind(), ResultColumn::Kind::Mixed);
    EXPECT_EQ(table.column(1).kind(), ResultColumn::Kind::Text);
    for (int r = 0; r < 3000; ++r) {
        ASSERT_EQ(table.value(r, 0), expectedA[size_t(r)]) << r;
        ASSERT_EQ(table.text(r, 1), QStringLiteral("Sig. %1").arg(r % 1000)) << r;
    }
    EXPECT_EQ(table.text(900, 0).constData(), table.text(900 + int(cycle.size()), 0).constData());
}
