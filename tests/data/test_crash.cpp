// A writing process killed with SIGKILL, three times over on one file, plain
// and enciphered: after each kill the file opens, passes integrity_check,
// holds every row whose commit the writer had acknowledged, and every row in
// it is whole.

#include "tests/data/rowstable.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <set>

namespace {

// The parameter is the password, and an empty one means a plain file.
class Crash : public ::testing::TestWithParam<const char*> {};

std::string caseName(const ::testing::TestParamInfo<const char*>& info)
{
    // Gives each instantiation a readable name chosen by whether the password is empty.
    return *info.param ? "Enciphered" : "Plain";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kill9, Crash, ::testing::Values("", "stanza"), caseName);

TEST_P(Crash, AckedRowsStay)
{
    qvtest::TempDir dir;
    const QString path = dir.file("crash.qdb");
    const QString password = QString::fromUtf8(GetParam());
    // Acknowledged ids pile up over all three rounds, so rows acknowledged before an earlier kill
    // must still be there in later rounds.
    std::set<qint64> acknowledged;
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(QV_CRASH_WRITER), {path, password});
        ASSERT_TRUE(writer.waitForStarted());
        // Each round waits for 200 new acknowledgements beyond those already held, then kills the
        // writer.
        const size_t wanted = acknowledged.size() + 200;
        QByteArray pending;
        while (acknowledged.size() < wanted) {
            ASSERT_TRUE(writer.waitForReadyRead(30000)) << writer.readAllStandardError().toStdString();
            pending += writer.readAllStandardOutput();
            qsizetype end;
            // Only complete lines are taken; a partial line stays in pending until its newline
            // arrives. Each line lists ids separated by spaces.
            while ((end = pending.indexOf('\n')) >= 0) {
                for (const QByteArray& id : pending.left(end).split(' '))
                    acknowledged.insert(id.toLongLong());
                pending.remove(0, end + 1);
            }
        }
        // On Unix kill() sends SIGKILL, so the writer cannot tidy up.
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));

        QString error;
        auto db = orm::Database::open(path, qvtest::rowsModel(), qvtest::rowsOptions(password), &error);
        ASSERT_TRUE(db) << error.toStdString();
        const auto check = db->query(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check) << db->lastError().toStdString();
        EXPECT_EQ(check->text(0, 0), QStringLiteral("ok")) << "round " << round;
        int missing = 0, torn = 0;
        for (qint64 id : acknowledged) {
            const auto row = db->query(QStringLiteral("SELECT A,B,Body FROM Rows WHERE ID=?"), {id});
            // An acknowledged row that is absent counts as missing.
            if (!row || row->rowCount() != 1)
                ++missing;
            else if (row->int64(0, 1) != -row->int64(0, 0) || row->text(0, 2) != qvtest::rowBody(row->int64(0, 0)))
                ++torn;
        }
        // Unacknowledged rows that made it to disk must be whole as well.
        const auto all = db->query(QStringLiteral("SELECT A,B,Body FROM Rows"));
        ASSERT_TRUE(all);
        for (int i = 0; i < all->rowCount(); ++i)
            if (all->int64(i, 1) != -all->int64(i, 0) || all->text(i, 2) != qvtest::rowBody(all->int64(i, 0)))
                ++torn;
        EXPECT_EQ(missing, 0) << "round " << round;
        EXPECT_EQ(torn, 0) << "round " << round;
    }
}
