#pragma once

// The one record the program's parts tell each other about events with: a set of flags, each
// a request or a piece of news, and a small payload.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace device {

// The flags by what each asks for or tells; 13 and 16 are not used.
namespace notify {
inline constexpr std::size_t open_plus_menu = 0;
inline constexpr std::size_t open_agenda = 1;
inline constexpr std::size_t resolution_changed = 2;
inline constexpr std::size_t add_applets = 3;
inline constexpr std::size_t reset_chooser = 4;
inline constexpr std::size_t refresh_state = 5;
inline constexpr std::size_t lock_status = 6;
inline constexpr std::size_t running_programs_changed = 7;
inline constexpr std::size_t contacts_changed = 8;
inline constexpr std::size_t files_changed = 9;
inline constexpr std::size_t open_task_switcher = 10;
inline constexpr std::size_t open_contact = 11;
inline constexpr std::size_t add_contacts = 12;
inline constexpr std::size_t close_forms = 14;
inline constexpr std::size_t open_profile_menu = 15;
inline constexpr std::size_t add_file = 17;
} // namespace notify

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
