#pragma once

// Runs another process to completion (the test binary itself with a filter, or a tool) and
// collects what it printed and how it ended.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

struct ChildResult {
    // The exit code, or -1 when the child ended by a signal.
    int exit_code = -1;
    std::string output;
};

// Starts the program with the arguments and exactly the environment given (NAME=VALUE
// entries); its stdout and stderr go to output_fd unless that is -1. -1 when it cannot start.
pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, int output_fd = -1);

// Runs the program with the arguments; the environment is this process's with the extra
// NAME=VALUE entries added. The child's stdout and stderr are collected together.
ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment = {});

// This test binary, run with --gtest_filter=<test> and the device root given in CORVANE_ROOT.
ChildResult run_test_in_child(const std::string& test, const std::filesystem::path& root,
    const std::vector<std::string>& extra_environment = {});

// True inside a child started by run_test_in_child: the cases it runs only do their work there.
bool is_child_run();

} // namespace test_support
