/*
 * Runs the real device tool as a child process and checks what it does to the file system when it
 * sets up a device root and its runtime directory. The tests prepare folders, pass the root by
 * option or by environment, and then look at the exit code, the messages and what was or was not
 * created. Private access is a recurring rule: what the tool makes belongs to the user alone, and
 * a runtime directory that others could reach is refused.
 */
#include "device_tool.h"
#include "platform/device_root.h"
#include "platform/fs/seed.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace test_support;
namespace fs = std::filesystem;

class DeviceRootTool : public DeviceRootTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp keeps the test body from running, so a build without the tool
        // reports skipped tests instead of failures.
        if (!fs::exists(device_tool()))
            GTEST_SKIP() << "the device tool is not built beside the tests";
    }

    // A folder of the test's own that stands for a per-user base or a temporary folder.
    fs::path private_folder(const std::string& name, fs::perms perms = fs::perms::owner_all)
    {
        fs::path folder = device_root.host(name);
        fs::create_directories(folder);
        // The mode is set explicitly because the one given by create_directories depends on the
        // umask of whoever runs the tests.
        fs::permissions(folder, perms);
        return folder;
    }
};

bool private_to_the_user(const fs::path& path)
{
    struct stat info { };
    // lstat looks at the entry itself, so a symbolic link is judged as a link and not by its
    // target. The mask 077 covers every right of group and others; a mode of 0750 fails, 0700
    // passes.
    return lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) == 0 && info.st_uid == getuid();
}

TEST_F(DeviceRootTool, fresh_root_is_laid_out_with_the_install_folder_on_first_use)
{
    fs::path fresh = device_root.host("fresh");
    auto listed = run_device_tool({"--root", fresh.string(), "reg", "list", "HKEY_CURRENT_USER"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;

    for (const char* folder : {"Program Files/Corvane/skins/bin", "Windows/Start Menu/Programs",
             "Windows/StartUp", "My Documents", "Temp", ".host"}) {
        EXPECT_TRUE(fs::is_directory(fresh / folder)) << folder;
        EXPECT_TRUE(private_to_the_user(fresh / folder)) << folder;
    }
    fs::path installed = platform::installed_data_dir() / "skins" / "bin";
    ASSERT_TRUE(fs::exists(installed / "default.skin"));
    int files = 0;
    // Walks the installed folder, not the copy, so that a file missing from the new root is
    // noticed; file_size throws when the copy does not exist.
    for (const auto& entry : fs::directory_iterator(installed)) {
        fs::path copy = fresh / "Program Files/Corvane/skins/bin" / entry.path().filename();
        EXPECT_EQ(fs::file_size(copy), fs::file_size(entry.path())) << copy;
        EXPECT_TRUE(private_to_the_user(copy)) << copy;
        ++files;
    }
    // Guards against a loop that compared next to nothing because the installed folder was almost
    // empty.
    EXPECT_GE(files, 2) << "the default skin comes with its bitmaps";
}

// Mended: a mistyped root silently became a whole phone wherever it pointed.
TEST_F(DeviceRootTool, named_root_is_made_only_in_a_folder_that_exists_and_a_new_one_is_announced)
{
    const fs::path missing = device_root.host("no-such-folder");
    // The root is named in three ways: as a separate argument, after an equals sign with a
    // trailing slash, and through the environment. The slash matters because parent_path of
    // "phone/" is "phone" and not the folder above it, yet the message must name the missing
    // folder above.
    for (const auto& [args, environment] : std::vector<std::pair<std::vector<std::string>, std::string>> {
             {{"--root", (missing / "phone").string(), "windows"}, ""},
             {{"--root=" + (missing / "phone/").string(), "windows"}, ""},
             {{"windows"}, "CORVANE_ROOT=" + (missing / "phone").string()},
         }) {
        auto refused = run_device_tool(args, {environment});
        EXPECT_EQ(refused.exit_code, 1) << refused.err;
        // rfind with position 0 matches only at the very start of the text, so this is a test for
        // a prefix. What stands between the path and the rest of the message is left open, which
        // lets the form with a trailing slash pass too.
        EXPECT_EQ(refused.err.rfind("corvane-device: device root " + missing.string() + "/phone", 0), 0u)
            << refused.err;
        EXPECT_NE(refused.err.find(" is not made: its folder " + missing.string() + " does not exist\n"),
            std::string::npos)
            << refused.err;
        // Neither the root nor the folder above it may be left behind by a refusal.
        EXPECT_FALSE(fs::exists(missing));
    }

    // The screen is chosen before anything has started on the root.
    const fs::path fresh = device_root.host("phone");
    auto chosen = run_device_tool({"--root", fresh.string(), "screen", "480", "640", "192"});
    EXPECT_EQ(chosen.exit_code, 0) << chosen.err;
    EXPECT_EQ(chosen.err, "corvane-device: laid out a new device root at " + fresh.string() + "\n");
    EXPECT_TRUE(fs::exists(fresh / "Program Files/Corvane/skins/bin/default.skin"));
    std::ifstream settings(fresh / ".host/settings");
    const std::string text((std::istreambuf_iterator<char>(settings)), {});
    // The newline is part of the search, so a value that merely begins with 192, such as 1920,
    // does not match.
    EXPECT_NE(text.find("screen_dpi=192\n"), std::string::npos) << text;
    EXPECT_NE(text.find("screen_width=480\n"), std::string::npos) << text;
    auto again = run_device_tool({"--root", fresh.string(), "screen"});
    EXPECT_EQ(again.err, "") << "only a new root is announced";
    EXPECT_EQ(again.out, "480x640 at 192 dpi, orientation 0\n");
}

TEST_F(DeviceRootTool, runtime_directories_of_roots_that_are_gone_are_removed)
{
    fs::path base = private_folder("run");
    // Builds a runtime directory as an earlier run would have left it, with a record naming its
    // root. An empty root leaves the record out.
    auto runtime = [&](const std::string& name, const std::string& root) {
        fs::create_directories(base / name / "windows");
        fs::permissions(base / name, fs::perms::owner_all);
        if (!root.empty())
            std::ofstream(base / name / platform::runtime_root_record) << root;
        return base / name;
    };
    // Four directories that differ in one respect each: the root is gone, the root still exists,
    // no root is recorded, and the name lacks the tool's prefix although its root is gone. Only
    // the first may be removed.
    fs::path of_gone = runtime("corvane-000000000001", device_root.host("gone").string());
    fs::path of_present = runtime("corvane-000000000002", device_root.path().string());
    fs::path unnamed = runtime("corvane-000000000003", "");
    fs::path other = runtime("not-ours", device_root.host("gone").string());

    fs::path root = device_root.host("current");
    auto listed = run_device_tool({"--root", root.string(), "windows"}, {"XDG_RUNTIME_DIR=" + base.string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_FALSE(fs::exists(of_gone));
    EXPECT_TRUE(fs::exists(of_present));
    EXPECT_TRUE(fs::exists(unnamed)) << "a directory without its root's name may be one being made";
    EXPECT_TRUE(fs::exists(other));

    int named = 0;
    for (const auto& entry : fs::directory_iterator(base)) {
        // A directory without a record gives a stream that fails to open and therefore an empty
        // text, which does not match. The comparison adds 1 for a match; the recorded path is the
        // resolved one, hence canonical.
        std::ifstream in(entry.path() / platform::runtime_root_record);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        named += text == fs::canonical(root).string();
    }
    EXPECT_EQ(named, 1) << "the tool's own runtime directory names its root";
}

// Mended: with XDG_RUNTIME_DIR unset, a directory another user made first at the runtime
// directory's place ended every program with an uncaught exception (exit 134).
TEST_F(DeviceRootTool, runtime_directory_that_is_not_private_is_refused_with_the_reason)
{
    fs::path elsewhere = private_folder("elsewhere");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::string reason;
    } cases[] = {
        {"open",
            [](const fs::path& at) {
                fs::create_directory(at);
                fs::permissions(at, fs::perms::all);
            },
            "is open to other users (mode 0777)"},
        {"linked", [&](const fs::path& at) { fs::create_directory_symlink(elsewhere, at); },
            "is a symbolic link"},
        {"foreign",
            [](const fs::path& at) {
                fs::create_directory(at);
                fs::permissions(at, fs::perms::owner_all);
                // Giving a directory away normally needs root. Where chown fails, the directory is
                // opened to the group instead, and the expected reason further down follows the
                // same distinction through getuid.
                if (chown(at.c_str(), 65534, 65534) != 0)
                    fs::permissions(at, fs::perms::group_all, fs::perm_options::add);
            },
            getuid() == 0 ? "belongs to user 65534" : "is open to other users"},
    };
    for (const auto& c : cases) {
        // Every case has a temporary folder of its own, because the planted directory has the same
        // name each time.
        fs::path tmp = private_folder(std::string("tmp-") + c.name);
        fs::path planted = tmp / ("corvane-runtime-" + std::to_string(getuid()));
        c.plant(planted);
        // An empty XDG_RUNTIME_DIR counts as not set, which sends the tool to the place under
        // TMPDIR where the directory has been planted.
        auto result = run_device_tool({"--root", device_root.path().string(), "windows"},
            {"XDG_RUNTIME_DIR=", "TMPDIR=" + tmp.string()});
        EXPECT_EQ(result.exit_code, 1) << c.name << ": " << result.err;
        EXPECT_EQ(
            result.err.rfind("corvane-device: the runtime directory " + planted.string() + " " + c.reason, 0),
            0u)
            << result.err;
        EXPECT_NE(result.err.find("; set XDG_RUNTIME_DIR to a directory of your own with mode 0700\n"),
            std::string::npos)
            << result.err;
        // is_empty follows a symbolic link, so in the linked case this looks into the folder the
        // link points to.
        EXPECT_TRUE(fs::is_empty(planted)) << c.name << ": nothing is made inside it";
    }
}

} // namespace
