// The money function of the reports, in one run:
//   Money/cast     SUM(CAST(Value AS REAL)) over 500 000 stored amounts;
//   Money/qvmoney  SUM(QvMoney(Value)) over the same rows, each read by the
//                  program's lenient rules.
// Both run on one SQLite connection in memory; each variant alternates with
// its base and reports its best round.
// Run: build/bench/bench_reports   (the goal: qvmoney at most 2x cast)

#include "bench/pageload.h"
#include "bench/ratioreporter.h"
#include "data/moneysql.h"

#include <sqlite3.h>

#include <string>

namespace {

constexpr int kRows = 500000;
sqlite3* theDb = nullptr;

void fill()
{
    sqlite3_open(":memory:", &theDb);
    registerMoneyFunction(theDb);
    sqlite3_exec(theDb, "CREATE TABLE Flows (ID INTEGER PRIMARY KEY, Value TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(theDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(theDb, "INSERT INTO Flows (Value) VALUES (?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const std::string v = std::to_string(i % 2000 - 1000) + (i % 3 ? ".50" : ",25");
        sqlite3_bind_text(st, 1, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(theDb, "COMMIT", nullptr, nullptr, nullptr);
}

qint64 sum(bool money)
{
    return qvbench::StepAll(theDb, money ? QStringLiteral("SELECT SUM(QvMoney(Value)) FROM Flows")
                                         : QStringLiteral("SELECT SUM(CAST(Value AS REAL)) FROM Flows"));
}

void run(benchmark::State& state, bool money)
{
    qvbench::LoadAlternating(state, [money](bool own) { return sum(own ? money : false); });
}

}  // namespace

int main(int argc, char** argv)
{
    fill();
    benchmark::RegisterBenchmark("Money/cast", run, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    benchmark::RegisterBenchmark("Money/qvmoney", run, true)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    const int status = qvbench::runWithRatios(argc, argv, "cast");
    sqlite3_close(theDb);
    return status;
}
