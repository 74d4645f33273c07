/*
 * Collects each run of a benchmark binary and, after the console reporter's usual output, prints
 * two summaries. ReportRuns files each run's adjusted real time under its name with the variant
 * segment cut out, keyed by that variant. It files items_per_second under the name before
 * "/threads:", keyed by thread count. Finalize then divides each variant's time by the baseline
 * variant's time under the same key, and each thread count's rate by the one-thread rate.
 * runWithRatios wires the reporter in as the whole main() body.
 */
#pragma once

// A console reporter that, after the usual table, prints each benchmark named
// "<case>/<variant>[/<more>]" as a ratio against "<case>/<baseline>[/<more>]"
// of the same run, and each one run with several thread counts
// ("/threads:N") as its throughput against its one-thread run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvbench {

// Colour output only when stdout is a terminal; piped output keeps the table without colour codes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `goals`: the ratio each "<case>/<variant>" should stay within, printed beside it.
    explicit RatioReporter(std::string baseline, std::map<std::string, double> goals = {})
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular), baseline_(std::move(baseline)),
          goals_(std::move(goals))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Aggregate rows such as means and medians, and runs with no iterations, carry no time
            // worth comparing.
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const std::string name = shortName(r.benchmark_name());
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const auto end = name.find('/', slash + 1);
            // For "load/fast/threads:4": slash is 4, end is 9, variant is "fast", rest is
            // "/threads:4", and the key is "load/threads:4". With no second slash, end is npos and
            // substr takes the rest of the name.
            const std::string variant = name.substr(slash + 1, end - slash - 1);
            const std::string rest = end == std::string::npos ? std::string() : name.substr(end);
            // A later run with the same key and variant overwrites the earlier one.
            times_[name.substr(0, slash) + rest][variant] = r.GetAdjustedRealTime();
            const auto items = r.counters.find("items_per_second");
            // rfind finds the last "/threads:", so the key is everything before the thread count.
            const auto threads = name.rfind("/threads:");
            if (items != r.counters.end() && threads != std::string::npos)
                throughput_[name.substr(0, threads)][r.threads] = items->second;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nratios against %s (lower is faster):\n", baseline_.c_str());
        for (const auto& [bench, variants] : times_) {
            const auto base = variants.find(baseline_);
            // No baseline under this key, or a zero time, means there is nothing to divide by, so
            // the whole key is skipped.
            if (base == variants.end() || base->second <= 0)
                continue;
            for (const auto& [variant, t] : variants) {
                if (variant == baseline_)
                    continue;
                const double ratio = t / base->second;
                const auto goal = goals_.find(bench + "/" + variant);
                if (goal == goals_.end())
                    std::printf("  %-36s %-10s %.3fx\n", bench.c_str(), variant.c_str(), ratio);
                else
                    std::printf("  %-36s %-10s %.3fx  (goal %.1fx: %s)\n", bench.c_str(), variant.c_str(), ratio,
                                goal->second, ratio <= goal->second ? "met" : "NOT MET");
            }
        }
        bool header = false;
        for (const auto& [bench, byThreads] : throughput_) {
            const auto one = byThreads.find(1);
            // A sweep needs a one-thread rate above zero plus at least one other thread count to
            // give any ratio.
            if (one == byThreads.end() || one->second <= 0 || byThreads.size() < 2)
                continue;
            // The heading is printed only once, and only if some sweep qualifies.
            if (!header)
                std::printf("\nthroughput against one thread (higher scales better):\n");
            header = true;
            for (const auto& [threads, rate] : byThreads)
                if (threads != 1)
                    std::printf("  %-36s %2d threads %.2fx\n", bench.c_str(), threads, rate / one->second);
        }
    }

private:
    // Without the parts every run of a sweep shares.
    static std::string shortName(std::string name)
    {
        // "load/fast/iterations:2/manual_time" loses "/iterations:2" and then "/manual_time",
        // leaving "load/fast". Only the first occurrence of each part is erased.
        for (const char* part : {"/iterations:", "/real_time", "/manual_time"}) {
            const auto at = name.find(part);
            if (at == std::string::npos)
                continue;
            const auto end = name.find('/', at + 1);
            name.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        return name;
    }

    std::string baseline_;
    std::map<std::string, double> goals_;
    // Key without its variant, then variant, mapped to adjusted real time.
    std::map<std::string, std::map<std::string, double>> times_;
    // Name before "/threads:", then thread count, mapped to items per second.
    std::map<std::string, std::map<int, double>> throughput_;
};

// main() body for a benchmark binary whose baseline variant is `baseline`.
inline int runWithRatios(int argc, char** argv, const char* baseline, std::map<std::string, double> goals = {})
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(baseline, std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The result is 0 whatever the runs did.
    return 0;
}

}  // namespace qvbench
