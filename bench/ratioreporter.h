#pragma once

// A console reporter that, after the usual table, prints each benchmark named
// "<case>/<variant>" as a ratio against "<case>/<baseline>" of the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const std::string name = r.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const std::string variant = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
            times_[name.substr(0, slash)][variant] = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nratios against %s (lower is faster):\n", baseline_.c_str());
        for (const auto& [bench, variants] : times_) {
            const auto base = variants.find(baseline_);
            if (base == variants.end() || base->second <= 0)
                continue;
            for (const auto& [variant, t] : variants)
                if (variant != baseline_)
                    std::printf("  %-28s %-10s %.3fx\n", bench.c_str(), variant.c_str(), t / base->second);
        }
    }

private:
    std::string baseline_;
    std::map<std::string, std::map<std::string, double>> times_;
};

// main() body for a benchmark binary whose baseline variant is `baseline`.
inline int runWithRatios(int argc, char** argv, const char* baseline)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(baseline);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace qvbench
