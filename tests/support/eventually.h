#pragma once

// Waits for what another process or thread does.

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Polls a condition for at most a few seconds; its last answer.
inline bool eventually(
    const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace test_support
