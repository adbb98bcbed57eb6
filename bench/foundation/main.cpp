// Runs the foundation benchmarks and prints, for every group, each subject's time as a ratio
// of the group's reference measured in the same run. A benchmark named "<group>/reference" is
// the reference of every other benchmark named "<group>/<subject>".

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            std::string name = run.benchmark_name();
            auto slash = name.find('/');
            if (slash == std::string::npos || run.iterations == 0)
                continue;
            times[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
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
