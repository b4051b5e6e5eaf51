// Runs the benchmarks as Google Benchmark's own main does, then prints each
// measurement beside its baseline from the same run: the machines are shared and
// noisy, so a ratio says more than an absolute time.
//
// A benchmark named "BM_X/ARGS" is compared with its baseline of the same ARGS:
// the gate engine, the processor and the hosted LV2 build with "BM_BareGainLoop", the window's frames
// with "BM_EditorFrame" (everything drawn). With --benchmark_repetitions the
// medians are compared.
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
            {
                times[name.substr (slash + 1)][name.substr (0, slash)] = run.GetAdjustedRealTime();
                units[name.substr (0, slash)] = benchmark::GetTimeUnitString (run.time_unit);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();

        bool headed = false;
        for (const auto& [arguments, byBenchmark] : times)
        {
            for (const auto& [benchmarkName, time] : byBenchmark)
            {
                const auto baselineName = baselineOf (benchmarkName);
                const auto baseline = byBenchmark.find (baselineName);
                if (baseline == byBenchmark.end() || benchmarkName == baselineName)
                    continue;
                if (! headed)
                {
                    std::printf (
                        "\nEach figure beside its baseline of the same run (the engine wants at most "
                        "2.0 x the bare loop; a breathing frame at most 0.5 ms at scale 1 and 1.5 ms "
                        "at scale 2):\n");
                    headed = true;
                }
                std::printf ("  %-20s %-20s %10.4f %-3s = %7.3f x %s\n", benchmarkName.c_str(),
                             arguments.c_str(), time, units[benchmarkName].c_str(), time / baseline->second,
                             baselineName.c_str());
            }
        }
    }

private:
    static std::string baselineOf (const std::string& benchmarkName)
    {
        if (benchmarkName == "BM_GateEngine" || benchmarkName == "BM_ProcessBlock" ||
            benchmarkName == "BM_Lv2Run")
            return "BM_BareGainLoop";
        return "BM_EditorFrame";
    }

    std::map<std::string, std::map<std::string, double>> times; // arguments -> benchmark -> time
    std::map<std::string, std::string> units;                   // benchmark -> its time unit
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
