#pragma once

// Test switches that make a platform call fail as it can on the device. A switch is set for
// this process by a test, or for every process of a run by CORVANE_FAIL="CallA,CallB".

#include <string_view>

namespace platform {

bool should_fail(std::string_view call);
void set_failing(std::string_view call, bool failing);

// Turns a switch on for the life of a scope.
class ScopedFailure {
public:
    explicit ScopedFailure(std::string_view call);
    ~ScopedFailure();
    ScopedFailure(const ScopedFailure&) = delete;
    ScopedFailure& operator=(const ScopedFailure&) = delete;

private:
    std::string_view call;
};

} // namespace platform
