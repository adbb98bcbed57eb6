#include "bench/support/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace bench {

namespace {

// What the benchmark library appends to a name says how a run was timed or repeated, not what
// it does: a subject timed by hand still pairs with a reference timed by the clock.
bool says_what_it_does(std::string_view part)
{
    return part != "real_time" && part != "manual_time" && !part.starts_with("repeats:")
        && !part.starts_with("iterations:") && !part.starts_with("threads:")
        && !part.starts_with("min_time:");
}

std::vector<std::string> components(const std::string& name)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const auto slash = name.find('/', begin);
        const std::string part = name.substr(begin, slash - begin);
        if (says_what_it_does(part))
            parts.push_back(part);
        if (slash == std::string::npos)
            return parts;
        begin = slash + 1;
    }
}

// The subject's name differs from the reference's in the one component where the reference
// says "reference".
bool named_alike(const std::vector<std::string>& reference, const std::vector<std::string>& subject)
{
    if (reference.size() != subject.size())
        return false;
    int differences = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] == subject[i])
            continue;
        if (reference[i] != "reference" || subject[i] == "reference")
            return false;
        ++differences;
    }
    return differences == 1;
}

bool has_flag(int argc, char** argv, std::string_view flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(flag))
            return true;
    return false;
}

} // namespace

double RatioReporter::Times::spread() const
{
    const auto [fastest, slowest] = std::minmax_element(seconds.begin(), seconds.end());
    return *fastest > 0.0 ? *slowest / *fastest : 0.0;
}

void RatioReporter::compare(std::string subject, std::string reference, std::string label, double goal)
{
    pairs.push_back({std::move(subject), std::move(reference), std::move(label), goal});
}

void RatioReporter::set_goal_by_name(const std::string& subject_prefix, double goal)
{
    name_goals.emplace_back(subject_prefix, goal);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const auto& run : runs) {
        if (run.run_type == Run::RT_Aggregate) {
            // The median stands for the repetitions; the other aggregates add only noise.
            if (run.aggregate_name == "median")
                shown.push_back(run);
            continue;
        }
        if (run.repetitions <= 1 || run.error_occurred)
            shown.push_back(run);
        if (run.error_occurred || run.iterations == 0)
            continue;
        const std::string name = run.run_name.str();
        auto& kept = times[name];
        if (kept.seconds.empty())
            order.push_back(name);
        kept.seconds.push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

std::optional<double> RatioReporter::median(const std::string& name) const
{
    const auto found = times.find(name);
    if (found == times.end() || found->second.seconds.empty())
        return std::nullopt;
    auto values = found->second.seconds;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

std::vector<Comparison> RatioReporter::by_name() const
{
    std::vector<Comparison> found;
    for (const auto& reference : order) {
        const auto reference_parts = components(reference);
        if (std::find(reference_parts.begin(), reference_parts.end(), "reference") == reference_parts.end())
            continue;
        for (const auto& subject : order) {
            if (!named_alike(reference_parts, components(subject)))
                continue;
            const bool paired = std::any_of(
                pairs.begin(), pairs.end(), [&](const Comparison& pair) { return pair.subject == subject; });
            if (paired)
                continue;
            Comparison comparison {subject, reference, {}, 0.0};
            for (const auto& [prefix, goal] : name_goals)
                if (subject.starts_with(prefix))
                    comparison.goal = goal;
            found.push_back(std::move(comparison));
        }
    }
    return found;
}

void RatioReporter::print(const Comparison& comparison) const
{
    const auto subject = median(comparison.subject);
    const auto reference = median(comparison.reference);
    if (!subject || !reference || *reference <= 0.0)
        return;
    const double ratio = *subject / *reference;
    std::printf("%-56s %7.2fx %s (spread %.2f / %.2f)", comparison.subject.c_str(), ratio,
        comparison.label.empty() ? comparison.reference.c_str() : comparison.label.c_str(),
        times.at(comparison.subject).spread(), times.at(comparison.reference).spread());
    if (comparison.goal > 0.0)
        std::printf(" goal <= %.2f: %s", comparison.goal, ratio <= comparison.goal ? "met" : "NOT MET");
    std::printf("\n");
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    auto comparisons = pairs;
    const auto named = by_name();
    comparisons.insert(comparisons.end(), named.begin(), named.end());
    if (comparisons.empty())
        return;
    std::printf("\nEach subject's median over its reference's median, in the same run "
                "(spread: slowest over fastest repetition, subject / reference):\n");
    for (const auto& comparison : comparisons)
        print(comparison);
    std::fflush(stdout);
}

int run_benchmarks(int argc, char** argv, RatioReporter& reporter, Interleave interleave)
{
    std::vector<char*> arguments(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char together[] = "--benchmark_enable_random_interleaving=false";
    if (!has_flag(argc, argv, "--benchmark_repetitions"))
        arguments.insert(arguments.begin() + 1, repetitions);
    if (!has_flag(argc, argv, "--benchmark_enable_random_interleaving"))
        arguments.insert(arguments.begin() + 1, interleave == Interleave::yes ? interleaving : together);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

int run_benchmarks(int argc, char** argv)
{
    RatioReporter reporter;
    return run_benchmarks(argc, argv, reporter);
}

} // namespace bench
