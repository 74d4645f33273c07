#pragma once

// What the page benchmarks share: the raw baseline (a query stepped with
// SQLite's C API, every column read), the alternating measurement, and the
// harness that runs a page benchmark from start to end (RunPageBench).

#include "bench/ratioreporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <initializer_list>

namespace qvbench {

// Steps a query to its end reading every column; answers the rows.
inline qint64 StepAll(sqlite3* handle, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr);
    qint64 rows = 0, sum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
                sum += sqlite3_column_int64(st, c);
            else
                sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
        }
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// The machine is shared and its pace drifts: every iteration loads its own
// way and the baseline way in alternating order, a few rounds, and reports
// the best of its own, which a passing disturbance does not reach. load(own)
// runs one whole load and answers what it loaded (rows unless the caller
// names the counter otherwise), or a negative number when it failed: a failed
// load ends the case with an error instead of a time.
inline void LoadAlternating(benchmark::State& state, const std::function<qint64(bool own)>& load,
                            const char* counter = "rows")
{
    constexpr int kRounds = 3;
    int turn = 0;
    qint64 loaded = 0;
    for (auto _ : state) {
        double best = 0;
        for (int k = 0; k < 2 * kRounds; ++k) {
            const bool own = (k % 2) == (turn % 2);
            const auto start = std::chrono::steady_clock::now();
            const qint64 n = load(own);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (n < 0) {
                state.SkipWithError(own ? "the load failed" : "the baseline's load failed");
                return;
            }
            if (own) {
                loaded = n;
                if (best == 0 || elapsed.count() < best)
                    best = elapsed.count();
            }
        }
        ++turn;
        state.SetIterationTime(best);
    }
    state.counters[counter] = double(loaded);
}

// How a page benchmark runs its cases: the iterations of each, and the name
// of the counter its loads answer.
struct PageBenchRun {
    int iterations = 2;
    const char* counter = "rows";
};

// One case of a page benchmark: its name ("<load>/<variant>"), the kind it
// loads, and the kind it is measured against in the same iteration (a base
// against itself).
template <class Kind>
struct PageCase {
    const char* name;
    Kind kind;
    Kind base;
};

// A page benchmark from start to end. Qt runs offscreen unless the caller
// chose a platform; setUp makes the fixture once the application exists and
// answers the loader (one whole load of a kind, answering its rows); each
// case is measured by LoadAlternating against its base, in milliseconds over
// run.iterations iterations; the ratios are printed against the variant
// named baseline; tearDown ends the fixture before the application.
template <class Kind>
int RunPageBench(int argc, char** argv, const char* baseline, std::initializer_list<PageCase<Kind>> cases,
                 const std::function<std::function<qint64(Kind)>()>& setUp, const std::function<void()>& tearDown,
                 PageBenchRun run = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::function<qint64(Kind)> load = setUp();
    for (const PageCase<Kind>& c : cases) {
        benchmark::RegisterBenchmark(c.name, [load, c, run](benchmark::State& state) {
            LoadAlternating(state, [&](bool own) { return load(own ? c.kind : c.base); }, run.counter);
        })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(run.iterations);
    }
    const int status = runWithRatios(argc, argv, baseline);
    tearDown();
    return status;
}

}  // namespace qvbench
