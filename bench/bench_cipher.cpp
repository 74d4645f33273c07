// The page cipher's cost: the same work on a plain and on an enciphered file
// in the same run. The work: add 100 000 contacts in batches of 1 000, read
// them all back with one list query, then get 10 000 of them by random ID.
// The adding step is also measured alone, the two reading steps on a file
// filled beforehand, and the file layer's page reads by themselves.
// Run: build/bench/bench_cipher

#include "bench/benchdata.h"
#include "bench/ratioreporter.h"
#include "data/models.h"
#include "data/pagecipher.h"
#include "data/records.h"
#include "platform/orm/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <random>

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 1000;
constexpr int kGets = 10000;
const char* const kPassword = "Chiave del banco di prova";

struct Files {
    QTemporaryDir dir;
    std::unique_ptr<TSQLModel> model = CreateDatabaseModel();
    int next = 0;
    QString fresh() { return dir.filePath(QStringLiteral("bench-%1.qdb").arg(next++)); }
};

Files& files()
{
    static Files f;
    return f;
}

std::unique_ptr<orm::Database> open(const QString& path, bool enciphered)
{
    const QString password = enciphered ? QString::fromLatin1(kPassword) : QString();
    auto db = orm::Database::open(path, *files().model, DatabaseOptionsForPassword(password));
    if (!db || !db->completeSchema())
        std::abort();
    return db;
}


void insertAll(orm::Database& db)
{
    std::vector<TSQLContacts> batch(kBatch);
    std::vector<orm::Record*> pointers;
    for (TSQLContacts& c : batch)
        pointers.push_back(&c);
    for (int first = 0; first < kRows; first += kBatch) {
        for (int i = 0; i < kBatch; ++i)
        {
            batch[size_t(i)].ID = 0;
            qvbench::fillSampleContact(batch[size_t(i)], first + i);
        }
        if (!db.batchAdd(pointers))
            std::abort();
    }
}

void readAll(orm::Database& db)
{
    const auto rows = db.query(TSQLContacts::info().selectSimpleSql());
    if (!rows || rows->rowCount() != kRows)
        std::abort();
    benchmark::DoNotOptimize(rows->column(0).int64(kRows - 1));
}

void randomGets(orm::Database& db)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> id(1, kRows);
    TSQLContacts c;
    for (int i = 0; i < kGets; ++i)
        if (!db.retrieve(id(random), c))
            std::abort();
    benchmark::DoNotOptimize(c.FullName);
}

// A filled file per kind, made once, for the steps measured alone.
const QString& filled(bool enciphered)
{
    static QString paths[2];
    QString& path = paths[enciphered ? 1 : 0];
    if (path.isEmpty()) {
        path = files().fresh();
        auto db = open(path, enciphered);
        insertAll(*db);
    }
    return path;
}

// The pace of the disk and of the processor drifts with whatever else the
// machine does. So every iteration runs the step on both kinds of file, in
// alternating order, and each benchmark reports the time of its own kind:
// the drift falls on both alike. A step runs `rounds` times each way and
// reports its best, which a passing disturbance does not reach.
template <class Step>
void alternating(benchmark::State& state, bool enciphered, Step step, int rounds = 1)
{
    int turn = 0;
    for (auto _ : state) {
        double own = 0;
        for (int k = 0; k < 2 * rounds; ++k) {
            const bool kind = (k % 2 == turn % 2) ? enciphered : !enciphered;
            const auto start = std::chrono::steady_clock::now();
            step(kind);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (kind == enciphered && (own == 0 || elapsed.count() < own))
                own = elapsed.count();
        }
        ++turn;
        state.SetIterationTime(own);
    }
}

// A step on a new file, removed afterwards.
template <class Work>
auto onNewFile(Work work)
{
    return [work](bool kind) {
        const QString path = files().fresh();
        {
            auto db = open(path, kind);
            work(*db);
        }
        QFile::remove(path);
    };
}

void BM_Workload(benchmark::State& state, bool enciphered)
{
    alternating(state, enciphered, onNewFile([](orm::Database& db) {
        insertAll(db);
        readAll(db);
        randomGets(db);
    }), 3);
}

void BM_Insert(benchmark::State& state, bool enciphered)
{
    alternating(state, enciphered, onNewFile([](orm::Database& db) { insertAll(db); }), 3);
}

// A reading step on the filled files, each open once.
template <class Work>
void onFilledFiles(benchmark::State& state, bool enciphered, Work work)
{
    std::unique_ptr<orm::Database> dbs[2] = {open(filled(false), false), open(filled(true), true)};
    alternating(state, enciphered, [&](bool kind) { work(*dbs[kind ? 1 : 0]); }, 5);
}

// The file layer alone: every page read once, as the engine reads it on a
// cold page cache. The cipher's own cost, without the engine's work around it.
void readEveryPage(orm::Database& db)
{
    sqlite3_file* f = nullptr;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &f);
    sqlite3_int64 size = 0;
    if (!f || f->pMethods->xFileSize(f, &size) != SQLITE_OK)
        std::abort();
    char page[1024];
    for (sqlite3_int64 offset = 0; offset + 1024 <= size; offset += 1024)
        if (f->pMethods->xRead(f, page, 1024, offset) != SQLITE_OK)
            std::abort();
    benchmark::DoNotOptimize(page);
}

void BM_ReadAll(benchmark::State& state, bool enciphered) { onFilledFiles(state, enciphered, readAll); }
void BM_ReadPages(benchmark::State& state, bool enciphered) { onFilledFiles(state, enciphered, readEveryPage); }
void BM_RandomGets(benchmark::State& state, bool enciphered) { onFilledFiles(state, enciphered, randomGets); }

BENCHMARK_CAPTURE(BM_Workload, plain, false)->Name("workload/plain")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Workload, enciphered, true)->Name("workload/enciphered")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Insert, plain, false)->Name("insert_100k_in_1000s/plain")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_Insert, enciphered, true)->Name("insert_100k_in_1000s/enciphered")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_CAPTURE(BM_ReadAll, plain, false)->Name("read_all_100k/plain")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_ReadAll, enciphered, true)->Name("read_all_100k/enciphered")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK_CAPTURE(BM_ReadPages, plain, false)->Name("file_layer_every_page/plain")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_ReadPages, enciphered, true)->Name("file_layer_every_page/enciphered")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_RandomGets, plain, false)->Name("random_gets_10k/plain")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_RandomGets, enciphered, true)->Name("random_gets_10k/enciphered")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return qvbench::runWithRatios(argc, argv, "plain");
}
