#pragma once

// One way for every benchmark binary to set a subject against its reference. Each benchmark's
// repetitions are kept and their median taken; at the end every subject is printed as the ratio
// of its median to its reference's median, with the spread (slowest over fastest repetition) of
// both, so that a reader sees how far the figure can be trusted.
//
// A subject finds its reference in one of two ways:
// - by name: a benchmark with a path component "reference" is the reference of every benchmark
//   whose name is the same but for that component ("fill/reference/24" for "fill/solid/24");
// - by a pair given to `compare`, with a label that says what the reference does.

#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Comparison {
    std::string subject;
    std::string reference;
    // What the reference does, when its name does not say it.
    std::string label;
    // The ratio the subject should stay at or below; 0 when there is none.
    double goal = 0.0;
};

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void compare(std::string subject, std::string reference, std::string label = {}, double goal = 0.0);
    // Subjects named like their reference take this goal unless a pair gives one.
    void set_goal_by_name(const std::string& subject_prefix, double goal);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // The median time of one iteration of a benchmark, in seconds.
    std::optional<double> median(const std::string& name) const;

private:
    struct Times {
        std::vector<double> seconds;
        double spread() const;
    };
    std::vector<Comparison> by_name() const;
    void print(const Comparison& comparison) const;

    std::map<std::string, Times> times;
    std::vector<std::string> order;
    std::vector<Comparison> pairs;
    std::vector<std::pair<std::string, double>> name_goals;
};

// Whether the repetitions of different benchmarks take turns. A binary whose subject and
// reference already take turns inside one benchmark may keep each benchmark's runs together.
enum class Interleave { yes, no };

// Runs the benchmarks of this binary through the reporter: five repetitions of each, taken in
// turns with those of the others, unless the command line says otherwise.
int run_benchmarks(int argc, char** argv, RatioReporter& reporter, Interleave interleave = Interleave::yes);
int run_benchmarks(int argc, char** argv);

} // namespace bench
