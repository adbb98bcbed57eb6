#pragma once

// The benchmarks of the whole home form, built as the program builds it over the default skin
// and the demo device of this binary's root.

namespace bench_home {

// Heap in use after the first frame at each size. Registered before every other benchmark:
// each forks a child, which must happen before any benchmark has started a thread.
void register_home_heap();

// Frames of the lock screen while the knob is dragged along its track, at each size; they run
// after the frame memcpy of their size.
void register_lock_slide();

} // namespace bench_home
