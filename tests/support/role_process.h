#pragma once

// One role of the test helper program (tests/roles) running beside the test on a device root;
// killed when it is still running at the end of the test.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test_support {

class RoleProcess {
public:
    // Starts the role with the root in CORVANE_ROOT and the extra NAME=VALUE entries; the
    // test's own CORVANE_ settings stay behind.
    RoleProcess(const std::string& role, const std::filesystem::path& root,
        const std::vector<std::string>& extra_environment = {});
    ~RoleProcess();
    RoleProcess(const RoleProcess&) = delete;
    RoleProcess& operator=(const RoleProcess&) = delete;

    pid_t id() const { return pid; }

    // The role's exit code, or -1 when it did not exit normally.
    int wait();
    void kill();

private:
    pid_t pid = -1;
    bool reaped = false;
};

} // namespace test_support
