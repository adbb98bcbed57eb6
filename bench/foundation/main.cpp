// Runs the foundation benchmarks and prints, for every group, each subject's time as a ratio
// of the group's reference measured in the same run. A benchmark named "<group>/reference" is
// the reference of every other benchmark named "<group>/<subject>". With repetitions, the
// ratios are of the medians.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            std::string name = run.run_name.function_name;
            auto slash = name.find('/');
            if (slash == std::string::npos || (!median && run.iterations == 0))
                continue;
            auto& time = times[name.substr(0, slash)][name.substr(slash + 1)];
            if (median || !medians.contains(name))
                time = run.GetAdjustedRealTime();
            if (median)
                medians.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [group, subjects] : times) {
            auto reference = subjects.find("reference");
            if (reference == subjects.end() || reference->second <= 0)
                continue;
            for (const auto& [subject, time] : subjects) {
                if (subject != "reference")
                    std::printf("%s: %s takes %.2f x the reference\n", group.c_str(), subject.c_str(),
                        time / reference->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
