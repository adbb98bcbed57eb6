#pragma once

// The one record the program's parts tell each other about events with: a set of flags, each
// a request or a piece of news, and a small payload.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace device {

struct Notification {
    // Flags 0 to 17; any non-zero value is set.
    std::array<std::uint8_t, 18> flags {};
    std::u16string path;
    std::u16string key;
    int x = 0;
    int y = 0;
    std::vector<int> contact_ids;
    std::vector<std::u16string> names;
    int contact_id = 0;
};

} // namespace device
