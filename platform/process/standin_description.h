#pragma once

// A stand-in program: an .exe in the device root that describes a program of the phone
// rather than being one. The host's standin program shows a window for it. The file is text:
//
//   [standin]
//   title=Calendar
//   class=CalendarMainWnd
//   icon=calendar
//   close=obey        (or "ignore": WM_CLOSE leaves the window open)

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct StandinDescription {
    std::u16string title;
    std::u16string window_class;
    std::string icon;
    bool obeys_close = true;
};

std::optional<StandinDescription> read_standin_description(const std::filesystem::path& host_path);
std::string write_standin_description(const StandinDescription& description);

} // namespace platform
