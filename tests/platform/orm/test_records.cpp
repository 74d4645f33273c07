/*
 * Exercises the SQLite-backed Database on a record type declared from a field list: schema
 * creation, bound reads and writes, change counting, batches, transactions, reconnection and
 * backups. Each of these runs through the RecordStore fixture, which opens a fresh file per test.
 * The file then tests how ReadPool orders callers waiting for a read connection, and how
 * RestClient reads a record body handed back by a stub Transport. It also covers the two wire
 * forms of ResultTable, JSON and column-by-column, including how each refuses damaged input. The
 * last test holds readPlainJsonObject to the results of a QJsonDocument-based reader.
 */
#include "platform/orm/database.h"
#include "platform/orm/plainjson.h"
#include "platform/orm/readpool.h"
#include "platform/orm/resulttable.h"
#include "platform/orm/record.h"
#include "platform/orm/restclient.h"
#include "platform/orm/statement.h"
#include "platform/orm/timestamp.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Each F(kind, name) pair gives one field. The kinds decide the column types and collations that
// the schema test expects: RawUTF8 becomes TEXT COLLATE SYSTEMNOCASE, String becomes TEXT COLLATE
// NOCASE, DateTime becomes TEXT COLLATE ISO8601, and the stamps and Reference become INTEGER.
#define QV_FIELDS_Sample(F) \
    F(CreateTime, RecordCreated) F(ModTime, RecordModified) F(RawUTF8, Name) F(String, Code) \
    F(Integer, Count) F(Boolean, Done) F(DateTime, Due) F(Blob, Picture) F(Reference, Owner)
// The declared type is used below as TSQLSample, with TSQLSample::info() as its table description.
QV_DECLARE_RECORD(Sample)
QV_DEFINE_RECORD(Sample)

using namespace orm;

namespace {

// Gives each test its own database file in a temporary folder, opened against a model holding only
// the Sample table.
class RecordStore : public ::testing::Test {
protected:
    // completeSchema must follow open so that the Sample table exists. A failed ASSERT here stops
    // the test before its body runs.
    void SetUp() override
    {
        QString error;
        db = Database::open(dir.file("store.db"), model, {}, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->completeSchema(&error)) << error.toStdString();
    }

    // Members are destroyed in reverse order, so db closes before the temporary folder holding its
    // file is removed.
    qvtest::TempDir dir;
    Model model{QStringLiteral("root"), {&TSQLSample::info()}};
    std::unique_ptr<Database> db;
};

}  // namespace

TEST_F(RecordStore, CreatesTheTableFromTheColumnList)
{
    // sqlite_master keeps the CREATE statement as issued, so its text shows the exact columns,
    // types and collations generated from the field list, with ID put first.
    const auto rows = db->query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Sample'"));
    ASSERT_TRUE(rows && rows->rowCount() == 1);
    EXPECT_EQ(rows->text(0, 0),
              QStringLiteral("CREATE TABLE Sample(ID INTEGER PRIMARY KEY AUTOINCREMENT, RecordCreated INTEGER, "
                             "RecordModified INTEGER, Name TEXT COLLATE SYSTEMNOCASE, Code TEXT COLLATE NOCASE, "
                             "Count INTEGER, Done INTEGER, Due TEXT COLLATE ISO8601, Picture BLOB, Owner INTEGER)"));
    const auto pages = db->query(QStringLiteral("PRAGMA page_size"));
    // A newly made file is expected to use 1024-byte pages and the rollback journal in delete
    // mode.
    EXPECT_EQ(pages->int64(0, 0), 1024);
    const auto journal = db->query(QStringLiteral("PRAGMA journal_mode"));
    EXPECT_EQ(journal->text(0, 0), QStringLiteral("delete"));
}

// Values that break naive SQL building travel byte for byte.
TEST_F(RecordStore, BoundValuesSurviveExactly)
{
    // Each value tests a different way text could be altered on the way in: quotes, pipe
    // characters, a column's own name, an injection attempt, characters beyond the BMP, control
    // characters, and placeholder-like tokens that must not be taken as parameters.
    const QString values[] = {
        QStringLiteral("O'Brien \"quoted\""), QStringLiteral("a|b||c|"), QStringLiteral("Name"),
        QStringLiteral("'); DROP TABLE Sample; --"), QStringLiteral("Zoë Ångström – 東京 – 🙂"),
        QStringLiteral("tab\there\r\nnew line"), QStringLiteral("?1 ?2 :x @y $z"),
    };
    for (const QString& v : values) {
        TSQLSample r;
        r.Name = v;
        r.Code = v;
        ASSERT_GT(db->add(r), 0) << db->lastError().toStdString();
        TSQLSample back;
        ASSERT_TRUE(db->retrieve(r.ID, back));
        EXPECT_EQ(back.Name, v);
        EXPECT_EQ(back.Code, v);
        // CAST AS BLOB reads the stored bytes themselves, proving the text went in as its plain
        // UTF-8 encoding.
        const auto raw = db->query(QStringLiteral("SELECT CAST(Name AS BLOB) FROM Sample WHERE ID=?"), {r.ID});
        EXPECT_EQ(raw->value(0, 0).toByteArray(), v.toUtf8());
        TSQLSample found;
        // Finding the row by a bound equality shows the value also compares equal inside SQLite.
        ASSERT_TRUE(db->retrieveWhere(found, QStringLiteral("Name=?"), {v}));
        EXPECT_EQ(found.ID, r.ID);
    }
    const auto count = db->query(QStringLiteral("SELECT count(*) FROM Sample"));
    // Exactly one row per value: no value split an insert or doubled it.
    EXPECT_EQ(count->int64(0, 0), qint64(std::size(values)));
}

TEST_F(RecordStore, AddUpdateRetrieveRemoveWithStampsAndBlobs)
{
    TSQLSample r;
    r.Name = QStringLiteral("first");
    r.Count = -7;
    r.Done = true;
    r.Due = QStringLiteral("2024-05-01T10:20:30");
    // The explicit length keeps the leading NUL, where a C-string constructor would stop.
    r.Picture = QByteArray("\x00\x01\xff binary", 10);
    // A value beyond the 32-bit range checks that Reference fields carry 64 bits.
    r.Owner = 5000000000LL;
    // The clock is read before add, so the stamp must be at least this value whatever add takes.
    const qint64 before = nowTimeLog();
    ASSERT_GT(db->add(r, true), 0);
    EXPECT_GE(r.RecordCreated, before);
    // On insert both stamps get the same value.
    EXPECT_EQ(r.RecordCreated, r.RecordModified);

    TSQLSample back;
    ASSERT_TRUE(db->retrieve(r.ID, back));
    EXPECT_EQ(back.Name, r.Name);
    EXPECT_EQ(back.Count, -7);
    EXPECT_TRUE(back.Done);
    EXPECT_EQ(back.Due, r.Due);
    EXPECT_EQ(back.Owner, 5000000000LL);
    // retrieve leaves blob fields empty; the separate retrieveBlobs call fills them.
    EXPECT_TRUE(back.Picture.isEmpty()) << "blobs travel apart from the row";
    ASSERT_TRUE(db->retrieveBlobs(back));
    EXPECT_EQ(back.Picture, r.Picture);

    // Named columns: only those (and the modification stamp) are written.
    back.Name = QStringLiteral("renamed");
    back.Count = 99;
    // The stamp is zeroed first to prove that update writes a fresh one even though only Name is
    // listed.
    back.RecordModified = 0;
    // The column is named in lower case and still matches Name.
    ASSERT_TRUE(db->update(back, {QStringLiteral("name")}));
    EXPECT_GT(back.RecordModified, 0);
    TSQLSample again;
    ASSERT_TRUE(db->retrieve(r.ID, again));
    EXPECT_EQ(again.Name, QStringLiteral("renamed"));
    // Count was changed to 99 in memory but not listed, so the stored -7 stays.
    EXPECT_EQ(again.Count, -7);
    // An unknown column name makes the whole update fail.
    EXPECT_FALSE(db->update(back, {QStringLiteral("NoSuchColumn")}));

    QByteArray blob;
    // An empty QByteArray is accepted as a blob value and reads back empty.
    ASSERT_TRUE(db->updateBlob(TSQLSample::info(), r.ID, QStringLiteral("Picture"), QByteArray()));
    ASSERT_TRUE(db->retrieveBlob(TSQLSample::info(), r.ID, QStringLiteral("Picture"), &blob));
    EXPECT_TRUE(blob.isEmpty());
    // Name is a text column, so reading it as a blob fails.
    EXPECT_FALSE(db->retrieveBlob(TSQLSample::info(), r.ID, QStringLiteral("Name"), &blob));

    ASSERT_TRUE(db->remove(TSQLSample::info(), r.ID));
    EXPECT_FALSE(db->retrieve(r.ID, again));

    // AUTOINCREMENT: a deleted ID is never handed out again.
    TSQLSample next;
    // The row with r.ID is gone, yet the next add gets a larger ID.
    ASSERT_GT(db->add(next), r.ID);
}

TEST_F(RecordStore, ChangeCounterMovesOnEveryWriteAndOnlyThen)
{
    TSQLSample r;
    // All steps share r, whose ID the add step sets. The order matters: the reads and updates need
    // that row, and delete comes last.
    struct Step { const char* what; std::function<bool()> run; bool writes; };
    const Step steps[] = {
        {"add", [&] { return db->add(r) > 0; }, true},
        {"get", [&] { TSQLSample x; return db->retrieve(r.ID, x); }, false},
        {"update", [&] { return db->update(r); }, true},
        {"list query", [&] { return db->query(QStringLiteral("SELECT * FROM Sample")).has_value(); }, false},
        {"blob write", [&] { return db->updateBlob(TSQLSample::info(), r.ID, QStringLiteral("Picture"), "x"); }, true},
        {"blob read", [&] { QByteArray b; return db->retrieveBlob(TSQLSample::info(), r.ID, QStringLiteral("Picture"), &b); }, false},
        {"values", [&] { return db->addValues(TSQLSample::info(), {{QStringLiteral("Name"), QStringLiteral("v")}}) > 0; }, true},
        {"execute", [&] { return db->execute(QStringLiteral("UPDATE Sample SET Count=Count+1")); }, true},
        {"batch", [&] { TSQLSample a, b; return db->batchAdd({&a, &b}); }, true},
        {"delete", [&] { return db->remove(TSQLSample::info(), r.ID); }, true},
    };
    // Each step must succeed, and the counter must move exactly when the step is marked as
    // writing. A raw execute of UPDATE counts as a write; a SELECT through query does not.
    for (const Step& s : steps) {
        const quint64 before = db->changeCounter();
        ASSERT_TRUE(s.run()) << s.what << ": " << db->lastError().toStdString();
        EXPECT_EQ(db->changeCounter() != before, s.writes) << s.what;
    }
}

TEST_F(RecordStore, BatchAddIsAllOrNothing)
{
    TSQLSample a, b, c;
    a.Name = QStringLiteral("a");
    // b and c force the same ID, so the third insert fails on the primary key after a and b have
    // gone in.
    b.ID = 42;  // forced ID, clashes with c below
    c.ID = 42;
    EXPECT_FALSE(db->batchAdd({&a, &b, &c}));
    // Nothing from the failed batch stays, not even a's row, which was inserted before the clash.
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM Sample"))->int64(0, 0), 0);
    // a's ID is set back to 0, so the object does not claim a row that was rolled back.
    EXPECT_EQ(a.ID, 0);
    // The batch's own transaction is closed again after the failure.
    EXPECT_FALSE(db->inTransaction());

    c.ID = 0;
    ASSERT_TRUE(db->batchAdd({&a, &b, &c}));
    EXPECT_EQ(b.ID, 42);
    // c gets an ID above the forced 42, because AUTOINCREMENT continues past the largest ID used.
    EXPECT_GT(c.ID, 42);
}

TEST_F(RecordStore, QueriesTakeOneStatementWithEveryValueBound)
{
    for (int i = 0; i < 3; ++i) {
        TSQLSample r;
        r.Name = QStringLiteral("n%1").arg(i);
        r.Count = i;
        db->add(r);
    }
    // The 1 is bound to the only placeholder. With Count 0, 1 and 2 stored, two rows match.
    const auto rows = db->query(QStringLiteral("SELECT Name, Count FROM Sample WHERE Count>=? ORDER BY Count"), {1});
    ASSERT_TRUE(rows);
    // Column names come back as written in the SELECT.
    EXPECT_EQ(rows->columns(), (QStringList{QStringLiteral("Name"), QStringLiteral("Count")}));
    ASSERT_EQ(rows->rowCount(), 2);
    // Lookup by column name ignores case. Row 1 of the result has Count 2, hence n2.
    EXPECT_EQ(rows->text(1, QStringLiteral("name")), QStringLiteral("n2"));

    ResultTable wire;
    // The JSON wire form reads back to a table equal to the one written.
    ASSERT_TRUE(ResultTable::fromJson(rows->toJson(), &wire));
    EXPECT_EQ(wire, *rows);

    // Text holding a second statement is refused, not run in part.
    EXPECT_FALSE(db->query(QStringLiteral("SELECT 1; DELETE FROM Sample")));
    // A placeholder left without a value is refused as well.
    EXPECT_FALSE(db->query(QStringLiteral("SELECT * FROM Sample WHERE Count=?"), {}));
    // Still three rows: the DELETE inside the refused text never ran.
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM Sample"))->int64(0, 0), 3);
    // n1 is taken as a column name here, and Sample has no such column, so the query fails instead
    // of comparing Name with the text n1.
    EXPECT_FALSE(db->query(QStringLiteral("SELECT \"Name\" FROM Sample WHERE Name = \"n1\"")))
        << "double-quoted texts are never string literals";
}

TEST_F(RecordStore, RollbackUndoesAndReopenKeepsWorking)
{
    // The add inside the explicit transaction is undone by rollback, so the ID it returned has no
    // row afterwards.
    ASSERT_TRUE(db->beginTransaction());
    TSQLSample r;
    r.Name = QStringLiteral("gone");
    ASSERT_GT(db->add(r), 0);
    ASSERT_TRUE(db->rollback());
    TSQLSample x;
    EXPECT_FALSE(db->retrieve(r.ID, x));

    ASSERT_GT(db->add(r), 0);
    // Reopening replaces the connection. The row added after the rollback must still be found
    // through the new one.
    ASSERT_TRUE(db->reopenConnection());
    ASSERT_TRUE(db->retrieve(r.ID, x));
    // Collations come back with the connection.
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM Sample ORDER BY Due, Name")).has_value());
}

TEST(RecordStoreFiles, ANonDatabaseFileIsNotReadable)
{
    qvtest::TempDir dir;
    const QString path = dir.file("text.qdb");
    // A file of 4096 x bytes carries no SQLite header.
    ASSERT_TRUE(qvtest::writeFile(path, QByteArray(4096, 'x')));
    const Model model(QStringLiteral("root"), {&TSQLSample::info()});
    auto db = Database::open(path, model, {});
    // open itself succeeds; the file is found unreadable only when isReadable or completeSchema
    // touches it.
    ASSERT_TRUE(db);
    QString error;
    EXPECT_FALSE(db->isReadable(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(db->completeSchema());
    // The failed calls left the file's bytes untouched.
    EXPECT_EQ(qvtest::readFile(path), QByteArray(4096, 'x'));
}

TEST_F(RecordStore, BackupCopiesTheFileAndKeepsTheConnectionUsable)
{
    TSQLSample r;
    r.Name = QStringLiteral("kept");
    r.Due = QStringLiteral("2024-01-02");
    ASSERT_GT(db->add(r), 0);
    const QString copy = dir.file("copy.db");
    QString error;
    ASSERT_TRUE(db->backupTo(copy, &error)) << error.toStdString();
    // With no free pages to give back, the copy matches the live file byte for byte.
    EXPECT_EQ(qvtest::readFile(copy), qvtest::readFile(db->fileName()));

    auto other = Database::open(copy, model, {});
    TSQLSample back;
    ASSERT_TRUE(other->retrieve(r.ID, back));
    EXPECT_EQ(back.Name, QStringLiteral("kept"));
    // The original works on, collations included.
    ASSERT_GT(db->add(r = TSQLSample()), 0);
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM Sample ORDER BY Due, Name")).has_value());

    // A copy that cannot be written is reported; the database stays open.
    EXPECT_FALSE(db->backupTo(dir.file("no/such/folder/copy.db"), &error));
    // The failed copy is reported through the error text.
    EXPECT_FALSE(error.isEmpty());
    // The connection still reads after the failed copy.
    EXPECT_TRUE(db->retrieve(r.ID, back));

    ASSERT_TRUE(db->beginTransaction());
    // A backup is refused while a transaction is open; the rollback that follows ends the
    // transaction.
    EXPECT_FALSE(db->backupTo(copy));
    db->rollback();
}

TEST_F(RecordStore, BackupWritesACompactedCopyOfAFileWithFreePagesAndCopiesAFullOneAsItIs)
{
    ASSERT_TRUE(db->beginTransaction());
    // 200 rows of 2000 characters fill many pages. Deleting all but the first 20 rows afterwards
    // puts those pages on the free list.
    for (int i = 0; i < 200; ++i) {
        TSQLSample r;
        r.Name = QString(2000, QLatin1Char('a' + i % 26));
        ASSERT_GT(db->add(r), 0);
    }
    ASSERT_TRUE(db->commit());
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM Sample WHERE ID > 20")));
    const auto freePages = [](Database& d) { return d.query(QStringLiteral("PRAGMA freelist_count"))->int64(0, 0); };
    ASSERT_GT(freePages(*db), 0);
    const QByteArray live = qvtest::readFile(db->fileName());
    const QString copy = dir.file("copy.db");
    ASSERT_TRUE(qvtest::writeFile(copy, "an older copy"));
    {
        // The copy is written while a reader is leased on the live file,
        // which stays as it was.
        auto reading = db->reader(Database::ReadFor::InProcess);
        // The reader lease lasts only for this block, so the backup runs while a read connection
        // is out.
        ASSERT_TRUE(db->backupTo(copy));
    }
    // The live file is unchanged; the compaction happens only in the copy.
    EXPECT_EQ(qvtest::readFile(db->fileName()), live);
    // Most pages were freed, so the compacted copy is under half the live file's size and has
    // replaced the older copy.
    EXPECT_LT(QFileInfo(copy).size(), live.size() / 2);
    // No file ending in .part is left in the folder once the copy is written.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    {
        auto other = Database::open(copy, model, {});
        ASSERT_TRUE(other);
        // The copy has no free pages, passes integrity_check and holds the same IDs and names as
        // the live file.
        EXPECT_EQ(freePages(*other), 0);
        EXPECT_EQ(other->query(QStringLiteral("PRAGMA integrity_check"))->text(0, 0), QStringLiteral("ok"));
        EXPECT_EQ(other->query(QStringLiteral("SELECT group_concat(ID || Name) FROM Sample"))->text(0, 0),
                  db->query(QStringLiteral("SELECT group_concat(ID || Name) FROM Sample"))->text(0, 0));
    }
    // A compacted copy that cannot be written leaves nothing behind.
    QString error;
    // A missing target folder makes the compacted copy fail with a message.
    EXPECT_FALSE(db->backupTo(dir.file("no/such/folder/copy.db"), &error));
    EXPECT_FALSE(error.isEmpty());

    // Nothing to give back: the file is copied without being rewritten.
    ASSERT_TRUE(db->execute(QStringLiteral("VACUUM")));
    const QByteArray full = qvtest::readFile(db->fileName());
    ASSERT_TRUE(db->backupTo(copy));
    EXPECT_EQ(qvtest::readFile(db->fileName()), full);
    EXPECT_EQ(qvtest::readFile(copy), full);
    // The live data kept its 20 rows through both backups.
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM Sample"))->int64(0, 0), 20);
}

// Callers that wait for a read connection get one in order of arrival,
// in-process ones first; a remote one never takes the last free connection.
TEST(ReadPoolQueue, ServesWaitersInOrderInProcessOnesFirst)
{
    qvtest::TempDir dir;
    Model model{QStringLiteral("root"), {&TSQLSample::info()}};
    const QString path = dir.file("pool.db");
    // Opening once creates the file that the pool's own connections then open.
    ASSERT_TRUE(Database::open(path, model, {}));
    DatabaseOptions options;
    options.readConnections = 2;
    options.busyTimeoutMs = 30000;
    // The pool has two connections and both are leased here by in-process callers, so every later
    // caller has to wait.
    ReadPool pool(path, options);
    QString error;
    ReadPool::Lease first = pool.acquire(true, &error), second = pool.acquire(true, &error);
    ASSERT_TRUE(first && second) << error.toStdString();

    std::mutex m;
    std::vector<std::string> order;
    std::map<std::string, ReadPool::Lease> leases;
    std::vector<std::thread> callers;
    // Polls about every millisecond, for up to 30000 tries, then returns the final value of done.
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    // Each caller starts only once the previous one is counted as waiting, which fixes the arrival
    // order as remote 1, remote 2, in-process.
    for (const auto& [name, inProcess] : {std::pair{"remote 1", false}, std::pair{"remote 2", false},
                                          std::pair{"in-process", true}}) {
        const int before = pool.waiting();
        // The name is copied into the thread because the loop variable refers to an element of a
        // temporary list that ends with the loop, while the thread runs on.
        callers.emplace_back([&, name = std::string(name), inProcess = inProcess] {
            ReadPool::Lease l = pool.acquire(inProcess, nullptr);
            std::lock_guard<std::mutex> g(m);
            // A failed acquire is recorded under a prefixed name so that it breaks the order
            // check.
            order.push_back(l ? name : "failed " + name);
            leases[name] = std::move(l);
        });
        // Waiting until the count rises by one ensures this caller is queued before the next one
        // starts.
        ASSERT_TRUE(waitFor([&] { return pool.waiting() == before + 1; }));
    }
    const auto servedCount = [&] { std::lock_guard<std::mutex> g(m); return order.size(); };
    // The lease is moved into l, which is declared before the guard, so it is destroyed after m is
    // unlocked. The released connection can then wake a waiter that locks m itself.
    const auto giveBack = [&](const std::string& name) {
        ReadPool::Lease l;
        std::lock_guard<std::mutex> g(m);
        l = std::move(leases[name]);
        leases.erase(name);
    };
    // One connection is freed and it goes to the in-process caller, although both remote callers
    // arrived earlier.
    first = {};  // the in-process caller, though it came last
    ASSERT_TRUE(waitFor([&] { return servedCount() == 1; }));
    // One connection is now free, but it is the last one, so neither remote caller takes it and
    // both keep waiting.
    second = {};  // the last free one: no remote caller takes it
    EXPECT_EQ(pool.waiting(), 2);
    // Two connections are now free: remote 1 takes one, and remote 2 still waits, because the
    // other is again the last free one.
    giveBack("in-process");
    ASSERT_TRUE(waitFor([&] { return servedCount() == 2; }));
    EXPECT_EQ(pool.waiting(), 1);
    // With two free again, remote 2 is served.
    giveBack("remote 1");
    ASSERT_TRUE(waitFor([&] { return servedCount() == 3; }));
    for (std::thread& t : callers)
        t.join();
    // The order of service, in-process first and then the remote callers by arrival.
    EXPECT_EQ(order, (std::vector<std::string>{"in-process", "remote 1", "remote 2"}));
    // The leases still held are released only after every thread has joined.
    leases.clear();
}

// A record answer reads the same whichever way it is read: straight from
// the bytes in the shape the server writes, and by the general parser for
// any other shape (escapes, another order, a missing column, a value of
// another type, a text that is not UTF-8).
TEST(RecordAnswer, ReadsEveryShapeAsTheServerMeansIt)
{
    // Answers every request with status 200 and the JSON held in body, whatever was asked.
    class Canned final : public Transport {
    public:
        QByteArray body;
        Response send(const QByteArray&, const QByteArray&, const QByteArray&) override
        {
            return Response::json(200, body);
        }
    };
    Model model{QStringLiteral("root"), {&TSQLSample::info()}};
    auto owned = std::make_unique<Canned>();
    // The client takes ownership of the transport. This reference lets each case change the body,
    // and it stays valid while client lives.
    Canned& canned = *owned;
    RestClient client(model, std::move(owned));
    // Owner is 2^53+1, which a double cannot hold exactly, so matching it proves the integer was
    // read without passing through a double.
    const QByteArray inOrder = "{\"ID\":7,\"RecordCreated\":123456789012,\"RecordModified\":-5,\"Name\":\"Zoë 東京 🙂\","
                               "\"Code\":\"\",\"Count\":-42,\"Done\":1,\"Due\":\"2026-03-29T02:30:00\","
                               "\"Owner\":9007199254740993}";
    const struct {
        const char* what;
        QByteArray body;
        QString name;
        qint32 count;
        QString code;  // "kept" where the answer leaves it out
    } cases[] = {
        {"as the server writes it", inOrder, QStringLiteral("Zoë 東京 🙂"), -42, QString()},
        {"an escape", QByteArray(inOrder).replace("Zoë", "a \\\"q\\\"\\n\\u00e9"), QStringLiteral("a \"q\"\né 東京 🙂"),
         -42, QString()},
        {"another order", "{\"Owner\":9007199254740993,\"Name\":\"Zoë 東京 🙂\",\"ID\":7,\"Due\":\"2026-03-29T02:30:00\","
                          "\"Done\":1,\"Count\":-42,\"Code\":\"\",\"RecordModified\":-5,\"RecordCreated\":123456789012}",
         QStringLiteral("Zoë 東京 🙂"), -42, QString()},
        {"a column left out", QByteArray(inOrder).replace("\"Code\":\"\",", ""), QStringLiteral("Zoë 東京 🙂"), -42,
         QStringLiteral("kept")},
        {"a number for a text", QByteArray(inOrder).replace("\"Zoë 東京 🙂\"", "5"), QStringLiteral("5"), -42, QString()},
        {"a fraction for a whole number", QByteArray(inOrder).replace("-42", "-42.0"), QStringLiteral("Zoë 東京 🙂"),
         -42, QString()},
    };
    // Code is set to kept before each read, so a column missing from the answer shows up as a
    // field left as it was.
    for (const auto& k : cases) {
        canned.body = k.body;
        TSQLSample r;
        r.Code = QStringLiteral("kept");
        ASSERT_TRUE(client.retrieve(7, r)) << k.what;
        EXPECT_EQ(r.ID, 7) << k.what;
        EXPECT_EQ(r.Name, k.name) << k.what;
        EXPECT_EQ(r.Code, k.code) << k.what;
        EXPECT_EQ(r.Count, k.count) << k.what;
        EXPECT_TRUE(r.Done) << k.what;
        EXPECT_EQ(r.Due, QStringLiteral("2026-03-29T02:30:00")) << k.what;
        EXPECT_EQ(r.RecordCreated, 123456789012) << k.what;
        EXPECT_EQ(r.RecordModified, -5) << k.what;
        EXPECT_EQ(r.Owner, 9007199254740993LL) << k.what;
    }
    // A text that is not UTF-8 is not read into replacement characters.
    canned.body = QByteArray(inOrder).replace("Zoë", "Zo\xff");
    TSQLSample r;
    r.Name = QStringLiteral("kept");
    ASSERT_TRUE(client.retrieve(7, r));
    // With an invalid byte in Name, only the absence of replacement characters is asserted.
    EXPECT_FALSE(r.Name.contains(QChar::ReplacementCharacter)) << r.Name.toStdString();
}

// The wire form of a result table reads back exactly, through the fast reader
// for what we write and the general one for what another writer may send.
TEST(ResultTableWire, ReadsBackEveryKindOfValue)
{
    // Quotes, a backslash, tab, newline, a control character, non-ASCII text and a slash each need
    // escaping or careful reading in JSON.
    const QString tricky = QStringLiteral("quote \" backslash \\ tab\t nl\n ctl\x01 Zoë 東京 🙂 /");
    // Row 1 holds -(2^53+1), again out of a double's exact range, beside an empty text, a NULL and
    // an empty blob. Row 2 holds an empty text and 1e300.
    const ResultTable table({QStringLiteral("ID"), QStringLiteral("Text"), QStringLiteral("Real"), QStringLiteral("Blob")},
                            {{qint64(1), tricky, 2.5, QByteArray("\x00\xff raw", 6)},
                             {qint64(-9007199254740993LL), QString(), QVariant(), QByteArray()},
                             {qint64(3), QStringLiteral(""), 1e300, QVariant()}});
    ResultTable back;
    ASSERT_TRUE(ResultTable::fromJson(table.toJson(), &back));
    EXPECT_EQ(back.columns(), table.columns());
    ASSERT_EQ(back.rowCount(), 3);
    EXPECT_EQ(back.value(0, 1).toString(), tricky);
    EXPECT_EQ(back.value(0, 2).toDouble(), 2.5);
    EXPECT_EQ(back.value(0, 3).toByteArray(), QByteArray("\x00\xff raw", 6));
    EXPECT_EQ(back.value(1, 0).toLongLong(), -9007199254740993LL);
    // The NULL real reads back as an invalid QVariant.
    EXPECT_FALSE(back.value(1, 2).isValid());
    EXPECT_EQ(back.value(2, 2).toDouble(), 1e300);

    // Written by another JSON writer: escaped unicode, blanks, other key order.
    const QByteArray foreign = R"( { "rowCount" : 1 , "fields" : [ "A", "B" ] ,
        "values" : [ [ "\u00e8\ud83d\ude42\/" , 4.0 ] ] } )";
    ASSERT_TRUE(ResultTable::fromJson(foreign, &back));
    EXPECT_EQ(back.text(0, 0), QStringLiteral("è🙂/"));
    // The 4.0 written by the other writer reads back as the integer 4.
    EXPECT_EQ(back.value(0, 1), QVariant(qint64(4)));

    // Empty input, an unclosed object, a row longer than the fields, an unterminated string, a
    // top-level array, trailing text and an object as a cell are each refused.
    for (const char* bad : {"", "{", "{\"fields\":[\"A\"],\"values\":[[1,2]]}", "{\"fields\":[\"A\"],\"values\":[[\"x]]}",
                            "[1]", "{\"fields\":[\"A\"],\"values\":[[1]]} trailing",
                            "{\"fields\":[\"A\"],\"values\":[[{\"x\":1}]]}"})
        EXPECT_FALSE(ResultTable::fromJson(QByteArray(bad), &back)) << bad;
}

// A column keeps each value as it was appended, in one array of its type or,
// once types differ, as variants. Whatever it holds, it answers what the
// variant answered, writes each cell in the same bytes as the variant writer,
// and its wire form reads back to an equal table written in the same bytes.
TEST(ResultTableWire, ColumnsKeepAndWriteEveryKindOfValue)
{
    using Kind = ResultColumn::Kind;
    const QVariant null;
    const QByteArray raw("\x00\xff raw", 6);
    struct Case {
        const char* name;
        QVariantList values;
        Kind kind;
    };
    // Each case fixes the kind its values should give. Integers and reals keep their kind when
    // NULLs come between them, while one value of another type makes the column Mixed.
    const Case cases[] = {
        {"integers", {qint64(1), qint64(-9007199254740993LL), qint64(0)}, Kind::Integer},
        {"integers after and between NULLs", {null, qint64(7), null, qint64(8)}, Kind::Integer},
        {"reals, whole ones and -0 among them", {2.5, 1e300, -0.0, null, 3.0}, Kind::Real},
        {"reals, the first one whole", {3.0, 2.5}, Kind::Real},
        {"texts, empty and NULL",
         {QStringLiteral("quote \" nl\n ctl\x01 Zoë 🙂"), QStringLiteral("\"escaped at both ends\\"),
          QStringLiteral(""), QString(), null},
         Kind::Text},
        {"blobs", {raw, null}, Kind::Blob},
        {"only NULLs", {null, null}, Kind::Null},
        {"types mixed", {qint64(1), QStringLiteral("a"), null, 2.5, raw}, Kind::Mixed},
        {"integers, then a text", {qint64(1), null, QStringLiteral("12")}, Kind::Mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultTable table({QStringLiteral("A")});
        for (const QVariant& v : c.values)
            table.appendRow({v});
        const ResultColumn& column = table.column(0);
        EXPECT_EQ(column.kind(), c.kind);
        ASSERT_EQ(table.rowCount(), c.values.size());
        for (int r = 0; r < table.rowCount(); ++r) {
            const QVariant& v = c.values[r];
            // Every accessor must agree with the QVariant conversions, typeId included, so a whole
            // real such as 3.0 still comes back as a double.
            EXPECT_EQ(column.value(r).typeId(), v.typeId()) << r;
            EXPECT_EQ(column.value(r), v) << r;
            EXPECT_EQ(column.isNull(r), !v.isValid()) << r;
            EXPECT_EQ(column.text(r), v.toString()) << r;
            EXPECT_EQ(column.int64(r), v.toLongLong()) << r;
            EXPECT_EQ(column.real(r), v.toDouble()) << r;
            EXPECT_EQ(column.blob(r), v.toByteArray()) << r;
            QByteArray cell, variantCell;
            // The column must write each cell in the same bytes that appendJsonValue writes for
            // the variant.
            column.appendJson(cell, r);
            appendJsonValue(variantCell, v);
            EXPECT_EQ(cell, variantCell) << r;
        }
        const QByteArray json = table.toJson();
        ResultTable back;
        ASSERT_TRUE(ResultTable::fromJson(json, &back)) << json.toStdString();
        EXPECT_EQ(back, table) << json.toStdString();
        // Writing the table read back gives the same bytes, so the JSON form does not drift over a
        // round trip.
        EXPECT_EQ(back.toJson(), json);
        // The column-by-column form gives every value back as it was, in
        // its own type, and writes the same bytes again.
        const QByteArray columns = table.toColumns();
        ResultTable fromColumns;
        ASSERT_TRUE(ResultTable::fromColumns(columns, &fromColumns));
        EXPECT_EQ(fromColumns, table);
        // The column form keeps each column's kind as well as its values.
        EXPECT_EQ(fromColumns.column(0).kind(), c.kind);
        for (int r = 0; r < table.rowCount(); ++r) {
            EXPECT_EQ(fromColumns.value(r, 0).typeId(), c.values[r].typeId()) << r;
            EXPECT_EQ(fromColumns.column(0).isNull(r), !c.values[r].isValid()) << r;
        }
        // A table built from the column form writes the same column bytes and the same JSON as the
        // original.
        EXPECT_EQ(fromColumns.toColumns(), columns);
        EXPECT_EQ(fromColumns.toJson(), json);
        // Sent in pieces, the same bytes.
        std::vector<QByteArray> parts;
        QByteArray joined;
        // The pieces from toColumnPieces, joined in order, must equal the single buffer from
        // toColumns.
        for (const QByteArrayView piece : table.toColumnPieces(&parts))
            joined += piece;
        EXPECT_EQ(joined, columns);
    }

    // Texts come back from the wire as their bytes, without a string per
    // row; an escaped text is kept unescaped, a leading mark kept too.
    ResultTable names({QStringLiteral("Name")});
    // Odd rows hold Rossi and even rows a quoted two-line text, so row 61 is Rossi and row 60
    // needs unescaping.
    for (int r = 0; r < 100; ++r)
        names.appendRow({r % 2 ? QStringLiteral("Rossi") : QStringLiteral("Bianchi \"B\"\n")});
    // Row 100 starts with U+FEFF, which must be kept, not dropped as a byte-order mark.
    names.appendRow({QStringLiteral("\uFEFFmarked \u00E8")});
    ResultTable back;
    ASSERT_TRUE(ResultTable::fromJson(names.toJson(), &back));
    EXPECT_EQ(back.column(0).kind(), ResultColumn::Kind::Text);
    // utf8() gives the stored bytes as a view, without building a QString.
    EXPECT_EQ(back.column(0).utf8(61), QByteArrayView("Rossi"));
    EXPECT_EQ(back.column(0).text(60), QStringLiteral("Bianchi \"B\"\n"));
    EXPECT_EQ(back.column(0).text(100), QStringLiteral("\uFEFFmarked \u00E8"));
    // textLength counts the same units as the length of the QString from text.
    EXPECT_EQ(back.column(0).textLength(100), back.column(0).text(100).size());
    // Read with the repeated texts shared, every row reads the same, a NULL
    // one as NULL.
    names.appendRow({QVariant()});
    // The NULL appended above is now row 101.
    ASSERT_TRUE(ResultTable::fromJson(names.toJson(), &back));
    // Each row read through the overload that takes a RepeatedTexts made with 1 must match the
    // plain read, and NULL must stay NULL.
    RepeatedTexts shared(1);
    for (int r = 0; r < back.rowCount(); ++r) {
        EXPECT_EQ(back.column(0).text(r, shared, 0), back.column(0).text(r)) << r;
        EXPECT_EQ(back.column(0).text(r, shared, 0).isNull(), back.column(0).isNull(r)) << r;
    }
}

// The column-by-column form carries a text's very bytes, whatever they are,
// and reads them back to the texts the table itself gives; a table of no
// rows or no NULLs, and a long text, go as well.
TEST(ResultTableWire, ColumnsFormKeepsEveryTextsBytes)
{
    // "Zoë " is 5 bytes in UTF-8, so this text is 1,500,000 bytes long.
    const QByteArray large = QByteArray("Zoë ").repeated(300000);
    // Invalid UTF-8, a leading byte-order mark, an embedded NUL, an empty text and a cut
    // multi-byte sequence, each appended as raw bytes.
    const QByteArray texts[] = {QByteArray("\xff\x41", 2), QByteArray("\xef\xbb\xbf" "A"), QByteArray("A\0B", 3),
                                QByteArray(""), QByteArray("\xc3", 1), large};
    ResultTable table({QStringLiteral("Text"), QStringLiteral("Number")});
    for (const QByteArray& t : texts) {
        // Cells are appended column by column, and endRow closes each row.
        table.editColumn(0).appendUtf8(t.constData(), t.size());
        table.editColumn(1).append(std::numeric_limits<double>::infinity());
        table.endRow();
    }
    ResultTable back;
    ASSERT_TRUE(ResultTable::fromColumns(table.toColumns(), &back));
    ASSERT_EQ(back.rowCount(), table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        // The same bytes come back, and text() decodes them alike on both tables.
        EXPECT_EQ(back.column(0).utf8(r), QByteArrayView(texts[r])) << r;
        EXPECT_EQ(back.text(r, 0), table.text(r, 0)) << r;
        EXPECT_FALSE(back.column(0).isNull(r)) << r;
        EXPECT_EQ(back.column(1).real(r), std::numeric_limits<double>::infinity()) << r;
    }
    EXPECT_EQ(back.text(1, 0), QStringLiteral("\uFEFFA")) << "the leading mark is kept";
    // A, NUL and B decode to three characters.
    EXPECT_EQ(back.text(2, 0).size(), 3) << "the NUL is kept";
    // Even with infinity and invalid UTF-8 present, both tables write the same JSON.
    EXPECT_EQ(back.toJson(), table.toJson());

    // A table with columns but no rows, and a default table with no columns, both pass through the
    // column form.
    const ResultTable empty({QStringLiteral("ID"), QStringLiteral("Name")});
    ASSERT_TRUE(ResultTable::fromColumns(empty.toColumns(), &back));
    EXPECT_EQ(back.columns(), empty.columns());
    EXPECT_EQ(back.rowCount(), 0);
    ASSERT_TRUE(ResultTable::fromColumns(ResultTable().toColumns(), &back));
    EXPECT_EQ(back.columnCount(), 0);
}

// An answer in the column-by-column form that is cut short anywhere, runs on,
// or says what its bytes do not hold is refused whole: the reader never hands
// up part of the rows as the table.
TEST(ResultTableWire, ColumnsFormCutShortOrMalformedIsRefused)
{
    const QVariant null;
    const ResultTable table({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Real"),
                             QStringLiteral("Blob"), QStringLiteral("Any"), QStringLiteral("None")},
                            {{qint64(1), QStringLiteral("Rossi"), 2.5, QByteArray("\x00\x01", 2), qint64(4), null},
                             {null, null, null, null, QStringLiteral("x"), null},
                             {qint64(3), QStringLiteral("Città"), 1.0, QByteArray("b"), 2.5, null}});
    const QByteArray good = table.toColumns();
    // kept is the reference for refusals: every refused read must leave out equal to it.
    const ResultTable kept({QStringLiteral("kept")}, {{qint64(7)}});
    ResultTable out = kept;
    ASSERT_TRUE(ResultTable::fromColumns(good, &out));
    ASSERT_EQ(out, table);

    // Every proper prefix, from zero bytes up, must be refused whole.
    for (qsizetype n = 0; n < good.size(); ++n) {
        out = kept;
        EXPECT_FALSE(ResultTable::fromColumns(good.left(n), &out)) << "cut at " << n << " of " << good.size();
        EXPECT_EQ(out, kept);
    }
    out = kept;
    // One byte beyond the table is refused as well.
    EXPECT_FALSE(ResultTable::fromColumns(good + '\0', &out)) << "a byte past the table";
    EXPECT_EQ(out, kept);

    // Where each part of the table starts: the magic, the counts, the first
    // column's name, then the columns (ID: kind, NULL flag, bitmap, values).
    const qsizetype idColumn = 12 + 6 * 4 + QByteArray("IDNameRealBlobAnyNone").size();
    // With the joined names 21 bytes long, idColumn = 12 + 24 + 21 = 57 and nameEnds = 57 + 3 + 24
    // + 2 + 1 = 87. The asserts below confirm the expected bytes at these offsets.
    const qsizetype nameEnds = idColumn + 3 + 3 * 8 + 2 + 1;
    ASSERT_EQ(good[idColumn], char(ResultColumn::Kind::Integer));
    // 0x02 sets bit 1, which marks row 1 as NULL.
    ASSERT_EQ(good[idColumn + 2], '\x02') << "row 1 NULL";
    ASSERT_EQ(good[nameEnds], '\x05') << "\"Rossi\" ends";
    struct Change {
        const char* what;
        qsizetype at;
        QByteArray bytes;
    };
    // Each change overwrites bytes in place, so the length stays the same while the content claims
    // something the bytes do not hold.
    const Change changes[] = {
        {"another form", 0, "QVC2"},
        {"more rows than the columns hold", 8, QByteArray("\x04\0\0\0", 4)},
        {"rows past what a table counts", 8, QByteArray("\0\0\0\x80", 4)},
        {"a column name longer than the answer", 12, QByteArray("\xff\xff\0\0", 4)},
        {"an unknown kind", idColumn, QByteArray("\x09", 1)},
        {"an unknown NULL flag", idColumn + 1, QByteArray("\x02", 1)},
        {"a NULL bit past the last row", idColumn + 2, QByteArray("\x0a", 1)},
        {"a text that ends after the one after it", nameEnds, QByteArray("\x09", 1)},
        {"texts past the block's end", nameEnds + 16, QByteArray("\x7f", 1)},
    };
    for (const Change& c : changes) {
        QByteArray bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        out = kept;
        // Each damaged form must be refused and must leave out untouched.
        EXPECT_FALSE(ResultTable::fromColumns(bad, &out)) << c.what;
        EXPECT_EQ(out, kept) << c.what;
    }
}

// A record's body is read straight from its bytes when it is a plain object,
// and must then give exactly what the general reader gives; anything else is
// left to the general reader, untouched.
TEST(PlainJsonObject, ReadsAsTheGeneralReaderOrNotAtAll)
{
    // The reference reader: QJsonDocument refuses anything but an object, and jsonToVariant
    // converts each value.
    const auto general = [](const QByteArray& json, QVariantMap* out) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it)
            out->insert(it.key(), jsonToVariant(it.value()));
        return true;
    };
    // Inputs that must be accepted: empty, padded with spaces, escaped, an integer beyond double
    // precision and one beyond 64 bits, reals, true, false, null, and runs of escapes.
    const char* plain[] = {
        R"({})",
        R"( { "Title" : "quote \" slash \/ nl \n tab \t \u00e8 \ud83d\ude42 Zoë" , "Count" : 42 } )",
        R"({"A":-9007199254740993,"B":12345678901234567890,"C":2.5,"D":4.0,"E":-1e3,"F":1E-2,"G":0,"H":-0})",
        R"({"T":true,"F":false,"N":null,"S":"","B":"\uFFF0AP8Q"})",
        R"({"Note":"{\\rtf1\\ansi {\\b bold}}\r\n"})",
        // Plain runs between escapes, an escape first and last, escapes in a
        // row, and UTF-8 on either side of one.
        R"({"A":"\\start","B":"end\\","C":"\\\\\"\"\n\n","D":"é\\è\u00e8ü\\\/x","E":"\\b0 \\par\\i1 run\\i0\\'e8 é\\"})",
    };
    for (const char* json : plain) {
        SCOPED_TRACE(json);
        QVariantMap fast, slow;
        ASSERT_TRUE(readPlainJsonObject(QByteArray(json), &fast));
        ASSERT_TRUE(general(QByteArray(json), &slow));
        // Both readers give the same keys and values, and the loop below checks each value's type
        // as well.
        EXPECT_EQ(fast, slow);
        for (auto it = slow.cbegin(); it != slow.cend(); ++it)
            EXPECT_EQ(fast.value(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
    }
    // Inputs that must be declined: nesting, arrays, a repeated key, malformed numbers, a
    // top-level array, trailing or missing text, invalid or cut UTF-8, an unknown escape, empty
    // input, a raw control character and unterminated strings.
    const QByteArray others[] = {
        R"({"A":{"B":1}})", R"({"A":[1]})", R"({"A":1,"A":2})", R"({"A":01})", R"({"A":+1})", R"({"A":1.})",
        R"({"A":.5})", R"({"A":1e})", R"({"A":--1})", R"([1])", R"({"A":1} x)", R"({"A":1)", R"({"A" 1})",
        QByteArray("{\"A\":\"\xff\xfe\"}"), QByteArray("{\"A\":\"\xc3\"}"), R"({"A":"x\q"})", R"()",
        QByteArray("{\"A\":\"a\\nb\x01" "c\"}"), QByteArray("{\"A\":\"a\\nbc"), R"({"A":"a\nb\)",
    };
    for (const QByteArray& json : others) {
        SCOPED_TRACE(json.toStdString());
        // A declined input must leave the output map as it was.
        QVariantMap kept{{QStringLiteral("kept"), 1}};
        EXPECT_FALSE(readPlainJsonObject(json, &kept));
        EXPECT_EQ(kept, (QVariantMap{{QStringLiteral("kept"), 1}}));
    }
}
