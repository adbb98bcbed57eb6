#pragma once

// Runs another process to completion (a tool, or a role of the test helper program) and
// collects what it printed and how it ended.

#include <filesystem>
#include <functional>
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
// The same with stdout to output_fd and stderr to error_fd, each left alone when -1.
pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, int output_fd, int error_fd);

// Runs the program with the arguments; the environment is this process's with the extra
// NAME=VALUE entries added. The child's stdout and stderr are collected together.
ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment = {});

// Runs the program with the arguments and exactly the environment given; stdout and stderr are
// collected together.
ChildResult run_child_with(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment);

// Ends every process that owns a window of a `corvane-device windows` listing, but this one:
// the programs a case started outlive it otherwise, holding its output open or running on in
// a removed root.
void end_window_owners(const std::string& windows_listing);

// The test helper program that plays the roles of other processes (tests/roles).
std::filesystem::path role_program();

// What a role runs with: the root in CORVANE_ROOT, the extra entries, and this process's
// environment without its CORVANE_ settings.
std::vector<std::string> role_environment(
    const std::filesystem::path& root, const std::vector<std::string>& extra_environment);

// Runs a role to its end on the root and collects what it printed.
ChildResult run_role(const std::string& role, const std::filesystem::path& root,
    const std::vector<std::string>& extra_environment = {});

// Runs the body in a child made by fork, which ends with _exit, so that nothing of this
// process (its root, the test's state, what a library keeps to the end) is torn down in the
// child. The body's answer is the child's failure, empty when it passed; a child that ended
// any other way is reported as such.
std::string failure_in_child(const std::function<std::string()>& body);

// Forks that many children, lets them all run the body at the same moment (the body gets the
// child's number from 0) and waits for them; the count of children whose body returned false
// or that did not end normally.
int failures_of_children_at_once(int children, const std::function<bool(int)>& body);

} // namespace test_support
