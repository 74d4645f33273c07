// The writer and the read connections of one database file, shared by many
// threads, built with ThreadSanitizer: any unguarded access fails the run.
// Readers check what they can see: every row whole (its three columns agree,
// its long text spans overflow pages), the sum over all rows unchanged (the
// writers move amounts between rows inside transactions, so a reader that saw
// a half-done or uncommitted transaction would see another sum), and no read
// ever failing (no spurious SQLITE_BUSY). Afterwards the change counter moved
// exactly once per write and the file passes integrity_check.

#include "data/databasefile.h"
#include "tests/data/rowstable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

const orm::Model& kModel = qvtest::rowsModel();

constexpr int kRowCount = 120;
constexpr qint64 kStartAmount = 1000;

QString body(qint64 a) { return qvtest::rowBody(a); }
orm::Database::Options optionsFor(const QString& password) { return qvtest::rowsOptions(password); }

// Readers that run until stopped and record what they saw wrong.
class Readers {
public:
    Readers(orm::Database& db, int count) : db_(db)
    {
        for (int t = 0; t < count; ++t)
            threads_.emplace_back([this, t] { run(t); });
    }
    ~Readers() { stop(); }

    void stop()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
    }
    int reads() const { return reads_; }
    int faults() const { return faults_; }
    std::string firstFault()
    {
        std::lock_guard<std::mutex> l(m_);
        return first_;
    }

private:
    void fault(const QString& what)
    {
        if (faults_++ == 0) {
            std::lock_guard<std::mutex> l(m_);
            first_ = what.toStdString();
        }
    }

    void run(int t)
    {
        std::mt19937 random(unsigned(t) + 7);
        const QString rowSql = QStringLiteral("SELECT A,B,Body FROM Rows WHERE ID=?");
        const QString sumSql = QStringLiteral("SELECT sum(A), count(*) FROM Rows WHERE ID<=?");
        for (int i = 0; !stop_; ++i) {
            const auto purpose = t % 2 ? orm::Database::ReadFor::InProcess : orm::Database::ReadFor::Remote;
            orm::Database::Reader r = db_.reader(purpose);
            if (!r) {
                fault(QStringLiteral("no read connection: ") + r.error());
                continue;
            }
            if (i % 8 == 0) {
                const auto sum = r->query(sumSql, {qint64(kRowCount)});
                if (!sum)
                    fault(QStringLiteral("sum: ") + r->lastError());
                else if (sum->int64(0, 0) != kRowCount * kStartAmount || sum->int64(0, 1) != kRowCount)
                    fault(QStringLiteral("sum %1 over %2 rows").arg(sum->int64(0, 0)).arg(sum->int64(0, 1)));
            } else {
                const qint64 id = 1 + qint64(random() % kRowCount);
                const auto row = r->query(rowSql, {id});
                if (!row || row->rowCount() != 1)
                    fault(QStringLiteral("row %1: %2").arg(id).arg(r->lastError()));
                else if (row->int64(0, 1) != -row->int64(0, 0) || row->text(0, 2) != body(row->int64(0, 0)))
                    fault(QStringLiteral("row %1 torn").arg(id));
            }
            ++reads_;
        }
    }

    orm::Database& db_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::atomic<int> faults_{0};
    std::mutex m_;
    std::string first_;
};

class Tsan : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("pool.qdb"));
        password = QString::fromUtf8(GetParam());
        QString error;
        db = orm::Database::open(path, kModel, optionsFor(password), &error);
        ASSERT_TRUE(db && db->completeSchema(&error)) << error.toStdString();
        ASSERT_TRUE(db->beginTransaction());
        for (int i = 0; i < kRowCount; ++i)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Rows(A,B,Body) VALUES(?,?,?)"),
                                    {kStartAmount, -kStartAmount, body(kStartAmount)}));
        ASSERT_TRUE(db->commit());
    }

    // Moves `amount` from one row to another in one transaction, or starts to
    // and rolls back. Answers how far the change counter must have moved.
    quint64 transfer(std::mt19937& random, bool keep, int* failures)
    {
        const qint64 from = 1 + qint64(random() % kRowCount);
        const qint64 to = 1 + (from % kRowCount);
        const qint64 amount = qint64(random() % 50) + 1;
        std::lock_guard<std::recursive_mutex> l(db->lock());
        if (!db->beginTransaction()) {
            ++*failures;
            return 0;
        }
        quint64 moves = 0;
        for (auto [id, delta] : {std::pair{from, -amount}, std::pair{to, amount}}) {
            const auto a = db->query(QStringLiteral("SELECT A FROM Rows WHERE ID=?"), {id});
            const qint64 value = a && a->rowCount() == 1 ? a->int64(0, 0) + delta : 0;
            if (!a || !db->execute(QStringLiteral("UPDATE Rows SET A=?,B=?,Body=? WHERE ID=?"),
                                   {value, -value, body(value), id}))
                ++*failures;
            ++moves;
        }
        if (keep) {
            if (!db->commit())
                ++*failures;
            return moves + 1;  // the commit shows the rows to the readers
        }
        db->rollback();
        return moves + 1;  // the rollback tells readers to look again
    }

    QTemporaryDir dir;
    QString path;
    QString password;
    std::unique_ptr<orm::Database> db;
};

std::string caseName(const ::testing::TestParamInfo<const char*>& info)
{
    return *info.param ? "Enciphered" : "Plain";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Pool, Tsan, ::testing::Values("", "stanza"), caseName);

// Eight readers and two writers: one moving amounts in transactions, one
// adding rows beyond the ones the readers sum.
TEST_P(Tsan, WholeRows)
{
    const quint64 before = db->changeCounter();
    std::atomic<quint64> moves{0};
    std::atomic<int> writeFailures{0};
    {
        Readers readers(*db, 8);
        std::thread mover([&] {
            std::mt19937 random(1);
            int failures = 0;
            for (int i = 0; i < 300; ++i)
                moves += transfer(random, i % 7 != 0, &failures);
            writeFailures += failures;
        });
        std::thread adder([&] {
            for (int i = 0; i < 300; ++i) {
                if (db->execute(QStringLiteral("INSERT INTO Rows(A,B,Body) VALUES(?,?,?)"), {qint64(i), qint64(-i), body(i)}))
                    ++moves;
                else
                    ++writeFailures;
            }
        });
        mover.join();
        adder.join();
        readers.stop();
        EXPECT_EQ(readers.faults(), 0) << readers.firstFault();
        EXPECT_GT(readers.reads(), 0);
    }
    EXPECT_EQ(writeFailures.load(), 0) << db->lastError().toStdString();
    EXPECT_EQ(db->changeCounter(), before + moves.load());
    const auto check = db->query(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(0, 0), QStringLiteral("ok"));
}

// A backup and a change of key take the file to themselves while readers run:
// the readers wait, then go on with the file as it now is.
TEST_P(Tsan, BackupRekey)
{
    Readers readers(*db, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const QString copy = dir.filePath(QStringLiteral("copy.qdb"));
    QString error;
    ASSERT_TRUE(db->backupTo(copy, &error)) << error.toStdString();
    const QString newPassword = password.isEmpty() ? QStringLiteral("primo") : QString();
    {
        std::lock_guard<std::recursive_mutex> l(db->lock());
        db->closeConnection();
        ASSERT_TRUE(ChangeDatabasePassword(path, password, newPassword, &error)) << error.toStdString();
        ASSERT_TRUE(db->reopenConnection(optionsFor(newPassword), &error)) << error.toStdString();
    }
    int failures = 0;
    std::mt19937 random(3);
    for (int i = 0; i < 50; ++i)
        transfer(random, true, &failures);
    EXPECT_EQ(failures, 0);
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Rows(A,B,Body) VALUES(0,0,?)"), {body(0)}));
    readers.stop();
    EXPECT_EQ(readers.faults(), 0) << readers.firstFault();
    // Every read connection reads the file as it now is, none the one replaced.
    const QString countSql = QStringLiteral("SELECT count(*) FROM Rows");
    const qint64 rows = db->query(countSql)->int64(0, 0);
    std::vector<orm::Database::Reader> all;
    for (int i = 0; i < orm::Database::Options().readConnections; ++i) {
        all.push_back(db->reader(orm::Database::ReadFor::InProcess));
        ASSERT_TRUE(all.back()) << all.back().error().toStdString();
        const auto n = all.back()->query(countSql, {});
        ASSERT_TRUE(n) << all.back()->lastError().toStdString();
        EXPECT_EQ(n->int64(0, 0), rows) << "read connection " << i;
    }
    all.clear();
    EXPECT_EQ(IsDatabaseFileEnciphered(path), !newPassword.isEmpty());

    for (const auto& [file, key] : {std::pair{copy, password}, std::pair{path, newPassword}}) {
        auto reopened = orm::Database::open(file, kModel, optionsFor(key), &error);
        ASSERT_TRUE(reopened) << error.toStdString();
        const auto check = reopened->query(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check) << reopened->lastError().toStdString();
        EXPECT_EQ(check->text(0, 0), QStringLiteral("ok"));
        const auto sum = reopened->query(QStringLiteral("SELECT sum(A) FROM Rows"));
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->int64(0, 0), kRowCount * kStartAmount);
    }
}
