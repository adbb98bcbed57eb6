#pragma once

// The two screens the whole-screen benchmarks measure: QVGA at 96 dpi and VGA at 192 dpi,
// where the skin's bitmaps are doubled.

namespace bench {

struct Size {
    int width;
    int height;
    int dpi;
};
inline constexpr Size sizes[] = {{240, 320, 96}, {480, 640, 192}};

} // namespace bench
