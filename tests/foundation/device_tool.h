#pragma once

// Runs the device tool built beside the tests and keeps what it printed on each stream apart.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ToolResult {
    // The exit code, or -1 when the tool ended by a signal.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// <build>/tools/corvane-device/corvane-device.
std::filesystem::path device_tool();

// The tool with the arguments; the environment is this process's with the extra NAME=VALUE
// entries put first, so that they win.
ToolResult run_device_tool(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment = {});

} // namespace test_support
