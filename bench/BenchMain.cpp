// Runs the benchmarks as Google Benchmark's own main does, then prints each
// measurement beside its baseline from the same run: the machines are shared and
// noisy, so a ratio says more than an absolute time.
//
// A benchmark named "BM_X/ARGS" is compared with "BM_BareGainLoop/ARGS" (the gate
// engine's baseline); with --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1)
                continue;

            const auto name = run.run_name.str();
            const auto slash = name.find ('/');
            if (slash != std::string::npos)
                times[name.substr (slash + 1)][name.substr (0, slash)] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        bool headed = false;
        for (const auto& [arguments, byBenchmark] : times)
        {
            const auto baseline = byBenchmark.find (baselineName);
            if (baseline == byBenchmark.end())
                continue;

            for (const auto& [benchmarkName, time] : byBenchmark)
            {
                if (benchmarkName == baselineName)
                    continue;
                if (! headed)
                {
                    std::printf ("\nRatios to the bare gain loop of the same run (at most 2.0 wanted for the "
                                 "engine):\n");
                    headed = true;
                }
                std::printf ("  %-18s %-20s %6.2f\n", benchmarkName.c_str(), arguments.c_str(),
                             time / baseline->second);
            }
        }
    }

private:
    static constexpr const char* baselineName = "BM_BareGainLoop";
    std::map<std::string, std::map<std::string, double>> times; // arguments -> benchmark -> time
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
