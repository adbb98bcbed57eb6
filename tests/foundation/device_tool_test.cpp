#include "foundation/registry.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <filesystem>

namespace {

using DeviceToolTest = test_support::DeviceRootTest;

std::filesystem::path tool()
{
    // The tests live in <build>/tests, the tool in <build>/tools/corvane-device.
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

TEST_F(DeviceToolTest, sets_and_gets_values_of_a_running_root)
{
    if (!std::filesystem::exists(tool()))
        GTEST_SKIP() << "the device tool is not built beside the tests";
    std::string root = device_root.path().string();
    auto set = test_support::run_child(
        tool(), {"--root", root, "reg", "set", "HKEY_CURRENT_USER\\Software\\Hemlo", "Log", "dword", "1"});
    ASSERT_EQ(set.exit_code, 0) << set.output;
    int value = 0;
    EXPECT_TRUE(foundation::reg_read_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"log", value));
    EXPECT_EQ(value, 1);

    foundation::reg_write_string(u"HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane", u"Skin", u"dark");
    auto get = test_support::run_child(
        tool(), {"--root", root, "reg", "get", "HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane", "skin"});
    EXPECT_EQ(get.exit_code, 0);
    EXPECT_EQ(get.output, "sz dark\n");

    struct Case {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"reg", "get", "HKEY_CURRENT_USER\\Software\\Hemlo", "Missing"}, 1},
        {{"reg", "get", "hkcu\\x", "v"}, 1},
        {{"reg", "set", "HKEY_CURRENT_USER\\x", "v", "dword", "12x"}, 2},
        {{"reg", "set", "HKEY_CURRENT_USER\\x", "v", "qword", "1"}, 2},
        {{"reg", "list"}, 2},
        {{"frob"}, 2},
    };
    for (auto& c : cases) {
        c.args.insert(c.args.begin(), {"--root", root});
        auto result = test_support::run_child(tool(), c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
        EXPECT_NE(result.output.find("corvane-device: "), std::string::npos);
    }
}

} // namespace
