#pragma once

#include "bench/support/ratio_reporter.h"

namespace bench_graphics {

// The tiled and enlarged runs of pictures and the solid fills of short rows, each with its
// reference and goal.
void register_row_benchmarks(bench::RatioReporter& reporter);

} // namespace bench_graphics
