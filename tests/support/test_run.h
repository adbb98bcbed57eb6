#pragma once

// The private folder of one run of a test binary. Made before anything else runs, it holds the
// HOME and XDG folders the run sees, the device root a process falls back to, and every test's
// own root, so nothing a test does reaches the user's own device root or settings; it goes
// with everything in it when the run ends.

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace test_support {

class TempDeviceRoot;

class TestRun {
public:
    TestRun();
    ~TestRun();
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // The folder of the run this process belongs to; empty outside a test binary.
    static std::filesystem::path folder();

    // The device root a program would fall back to without CORVANE_ROOT: nothing may make it.
    std::filesystem::path default_root() const;

private:
    std::filesystem::path path;
    // A death-test child started afresh belongs to its parent's run and leaves it in place.
    bool owned = false;
};

// Gives every test a device root of its own, made before the test's fixture and removed after
// it, so that a test without a root of its own shares nothing with the others either.
class RootForEveryTest final : public ::testing::EmptyTestEventListener {
public:
    RootForEveryTest();
    ~RootForEveryTest() override;

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    std::unique_ptr<TempDeviceRoot> root;
};

} // namespace test_support
