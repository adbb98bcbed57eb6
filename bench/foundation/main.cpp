// Runs the foundation benchmarks. A benchmark named "<group>/reference" is the reference of
// every other benchmark named "<group>/<subject>"; the ratios are of the medians.

#include "bench/support/ratio_reporter.h"

int main(int argc, char** argv)
{
    return bench::run_benchmarks(argc, argv);
}
