#pragma once

// The launch journal, <root>/.host/launches.log: one line per program started, with the
// local time, the CE path of the program and its parameters, separated by tabs.

#include <string>
#include <vector>

namespace platform {

struct LaunchRecord {
    std::string time; // "YYYY-MM-DD HH:MM:SS.mmm"
    std::u16string program;
    std::u16string parameters;
};

void journal_launch(std::u16string_view program, std::u16string_view parameters);
std::vector<LaunchRecord> launch_journal();

} // namespace platform
