#pragma once

// A private, temporary device root for one test: made on construction (mode 0700) and laid
// out as every fresh root is, the process pointed at it, and removed with everything in it and
// its runtime directory on destruction, when the process goes back to the root it used before.

#include <filesystem>
#include <gtest/gtest.h>

namespace test_support {

// What a test root holds from the start: the seed of every fresh root without the demo device,
// the whole seed with it, or nothing at all.
enum class RootContents { seeded, demo, empty };

class TempDeviceRoot {
public:
    explicit TempDeviceRoot(RootContents contents = RootContents::seeded);
    ~TempDeviceRoot();
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    const std::filesystem::path& path() const { return root; }
    // The host path of a CE-style relative path, e.g. host("Temp/x.txt").
    std::filesystem::path host(const std::filesystem::path& relative) const { return root / relative; }

private:
    std::filesystem::path root;
};

// A test fixture whose every case runs on a root of its own.
class DeviceRootTest : public ::testing::Test {
protected:
    TempDeviceRoot device_root;
};

} // namespace test_support
