// The money function of the reports, in one run:
//   Money/cast     SUM(CAST(Value AS REAL)) over 500 000 stored amounts;
//   Money/qvmoney  SUM(QvMoney(Value)) over the same rows, each read by the
//                  program's lenient rules;
//   Money/exact    QvMoneySum(Value) over the same rows: the same reading
//                  into exact 128-bit units, the sum written as text, as the
//                  reports sum.
// Both run on one SQLite connection in memory; each variant alternates with
// its base and reports its best round.
// Run: build/bench/bench_reports   (the goal: qvmoney and exact at most 2x cast)

#include "bench/pageload.h"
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

enum class Sum { Cast, QvMoney, Exact };

qint64 sum(Sum kind)
{
    switch (kind) {
    case Sum::QvMoney:
        return qvbench::StepAll(theDb, QStringLiteral("SELECT SUM(QvMoney(Value)) FROM Flows"));
    case Sum::Exact:
        return qvbench::StepAll(theDb, QStringLiteral("SELECT QvMoneySum(Value) FROM Flows"));
    case Sum::Cast:
        break;
    }
    return qvbench::StepAll(theDb, QStringLiteral("SELECT SUM(CAST(Value AS REAL)) FROM Flows"));
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunPageBench<Sum>(
        argc, argv, "cast",
        {{"Money/cast", Sum::Cast, Sum::Cast},
         {"Money/qvmoney", Sum::QvMoney, Sum::Cast},
         {"Money/exact", Sum::Exact, Sum::Cast}},
        [] {
            fill();
            return sum;
        },
        [] { sqlite3_close(theDb); }, {.iterations = 5});
}
