/*
 * Exercises the tool's commands from the outside and compares their output, messages and exit
 * codes. The test process works on the same device root through the registry functions, so values
 * written on one side are read back on the other while both are running. Most tests go through
 * run, which puts the fixture's root in front of the arguments; those that are about the choice of
 * the root call run_device_tool themselves. Across the tables, exit code 2 stands for a command
 * line that is wrong in itself and 1 for a command that was understood but could not be carried
 * out.
 */
#include "device_tool.h"

#include "foundation/registry.h"
#include "platform/device_root.h"
#include "platform/display/host_key_map.h"
#include "platform/registry/registry.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace test_support;

class DeviceToolTest : public DeviceRootTest {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(device_tool()))
            GTEST_SKIP() << "the device tool is not built beside the tests";
    }

    ToolResult run(std::vector<std::string> args)
    {
        // Options come before the command, so the root has to go in front of whatever the test
        // passes.
        args.insert(args.begin(), {"--root", device_root.path().string()});
        return run_device_tool(args);
    }
};

// An empty text also fails, because a refused command has to say something.
bool every_line_names_the_tool(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("corvane-device: ", 0) != 0)
            return false;
    }
    return !text.empty();
}

TEST_F(DeviceToolTest, sets_and_gets_values_of_a_running_root)
{
    auto set = run({"reg", "set", "HKEY_CURRENT_USER\\Software\\Hemlo", "Log", "dword", "1"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    int value = 0;
    // Reads in this process what the tool has just written in another one. The name is spelled
    // "log" here and "Log" above, since value names are matched without regard to case.
    EXPECT_TRUE(foundation::reg_read_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"log", value));
    EXPECT_EQ(value, 1);

    // Now the other way round: this process writes and the tool reads, again with a different case
    // in the name.
    foundation::reg_write_string(u"HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane", u"Skin", u"dark");
    auto get = run({"reg", "get", "HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane", "skin"});
    EXPECT_EQ(get.exit_code, 0);
    EXPECT_EQ(get.out, "sz dark\n");

    // A missing value and an unknown root key are failures of a valid command and give 1. A
    // malformed number, an unknown type, a missing argument and an unknown command give 2.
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
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_TRUE(every_line_names_the_tool(result.err)) << result.err;
    }
}

TEST_F(DeviceToolTest, help_goes_to_stdout_and_names_where_the_root_comes_from)
{
    for (const auto& args : std::vector<std::vector<std::string>> {
             {"help"}, {"--help"}, {"-h"}, {"--root=/somewhere/else", "help"}}) {
        auto help = run_device_tool(args, {"CORVANE_ROOT=/from/the/environment"});
        EXPECT_EQ(help.exit_code, 0) << args[0];
        // The roots named here need not exist. Help has to answer without laying one out, which
        // would show as an announcement on stderr.
        EXPECT_EQ(help.err, "") << args[0];
        EXPECT_EQ(help.out.rfind("usage: corvane-device [--root DIR | --root=DIR] COMMAND...\n", 0), 0u);
        EXPECT_NE(help.out.find("$CORVANE_ROOT, else $XDG_DATA_HOME/corvane/device"), std::string::npos);
        EXPECT_NE(help.out.find("  reg list KEY"), std::string::npos);
    }
    EXPECT_NE(run_device_tool({"help"}, {"CORVANE_ROOT=/from/the/environment"})
                  .out.find("here: /from/the/environment\n"),
        std::string::npos);
    EXPECT_NE(run_device_tool({"--root=/somewhere/else", "help"}).out.find("here: /somewhere/else\n"),
        std::string::npos);
    // An empty CORVANE_ROOT counts as not set, so the root falls back to the folder below
    // XDG_DATA_HOME.
    EXPECT_NE(run_device_tool({"help"}, {"CORVANE_ROOT=", "XDG_DATA_HOME=/data/home"})
                  .out.find("here: /data/home/corvane/device\n"),
        std::string::npos);

    // Every key name that the key command takes is listed, and the help's lines end in text.
    const std::string help = run_device_tool({"help"}).out;
    // Taking the names from the key map itself means that a key added there without a mention in
    // the help fails this test. The comma makes sure that a name is found as a list entry and not
    // just as the beginning of a longer one.
    for (const auto name : platform::key_names())
        EXPECT_NE(help.find(std::string(name) + ","), std::string::npos) << name;
    for (const char* more : {"A to Z,", "0 to 9,", "F1 to F12,", "number 1-254 (0x01-0xFE)\n"})
        EXPECT_NE(help.find(more), std::string::npos) << more;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";

    // Without a command the help is the answer to a mistake.
    auto bare = run_device_tool({});
    // Unlike a request for help, this is an error: exit code 2, with the usage on stderr and
    // nothing on stdout, so a script reading the output does not take the help for a result.
    EXPECT_EQ(bare.exit_code, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("usage: corvane-device", 0), 0u);
}

TEST_F(DeviceToolTest, every_error_names_the_tool_and_what_was_wrong)
{
    // A plain file serves as the obstacle twice: as the root itself, and as the parent of a root,
    // where making a directory fails with the system's "Not a directory".
    auto file = device_root.host("a-file");
    std::ofstream(file) << "not a folder";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string says;
    } cases[] = {
        {{"--root", file.string(), "windows"}, 1, "device root " + file.string() + " is not a directory"},
        {{"--root=" + (file / "below").string(), "windows"}, 1,
            "device root " + (file / "below").string() + " cannot be made: Not a directory"},
        {{"--root"}, 2, "--root needs a directory"},
        {{"--root=", "windows"}, 2, "--root needs a directory"},
        {{"--frob", "windows"}, 2, "unknown option --frob"},
        {{"frob"}, 2, "unknown command 'frob'"},
        {{"reg"}, 2, "reg needs one of get, set, list"},
        {{"--root", device_root.path().string(), "key", "nonsense"}, 2, "unknown key 'nonsense'"},
        {{"--root", device_root.path().string(), "reg", "get", "HKEY_CURRENT_USER\\Nowhere", "v"}, 1,
            "key HKEY_CURRENT_USER\\Nowhere: not found"},
    };
    for (const auto& c : cases) {
        // The rows bring their own --root or deliberately have none, so run, which would add one,
        // is not used.
        auto result = run_device_tool(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_TRUE(every_line_names_the_tool(result.err)) << result.err;
        EXPECT_EQ(result.out, "") << c.says;
    }
}

TEST_F(DeviceToolTest, root_given_with_an_equals_sign_is_the_root_used)
{
    auto set = run_device_tool({"--root=" + device_root.path().string(), "reg", "set",
        "HKEY_CURRENT_USER\\Software", "Where", "sz", "here"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    std::u16string text;
    // Reading the value through this process's own root proves that the tool wrote to that root
    // and not to a default one.
    EXPECT_TRUE(foundation::reg_read_string(u"HKEY_CURRENT_USER\\Software", u"Where", text));
    EXPECT_EQ(text, u"here");
}

TEST_F(DeviceToolTest, root_key_is_listed_without_a_trailing_separator)
{
    foundation::reg_write_dword(u"HKEY_LOCAL_MACHINE\\Comm", u"Present", 1);
    ASSERT_EQ(run({"reg", "set", "HKEY_LOCAL_MACHINE", "AtTheRoot", "dword", "7"}).exit_code, 0);
    auto listed = run({"reg", "list", "HKEY_LOCAL_MACHINE"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    // The subkey comes first and is marked by its trailing backslash; the values follow with type
    // and data. The exact comparison also rules out a stray separator or an additional header line
    // for the root key.
    EXPECT_EQ(listed.out, "Comm\\\nAtTheRoot = dword 7\n");
    EXPECT_EQ(run({"reg", "get", "HKEY_LOCAL_MACHINE", "AtTheRoot"}).out, "dword 7\n");
}

// Mended: the listing stopped silently at the first value name longer than 255 units.
TEST_F(DeviceToolTest, every_value_is_listed_whatever_the_length_of_its_name)
{
    std::vector<std::u16string> names;
    // Names 1, 4 and 7 have 300 units and the others 5, each made of its own letter from a to i.
    // With long names between short ones, a listing that stops at or skips a long name loses lines
    // that the comparison expects.
    for (int i = 0; i < 9; ++i)
        names.push_back(std::u16string(i % 3 == 1 ? 300 : 5, u'a' + i));
    {
        platform::HKEY key = nullptr;
        ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Long", 0, nullptr, 0,
                      platform::KEY_WRITE, nullptr, &key, nullptr),
            platform::ERROR_SUCCESS);
        // Closes the key at the end of this block, before the tool is started.
        foundation::CloseRegKey holder(key);
        for (std::size_t i = 0; i < names.size(); ++i) {
            platform::DWORD value = static_cast<platform::DWORD>(i);
            ASSERT_EQ(platform::RegSetValueEx(key, names[i].c_str(), 0, platform::REG_DWORD,
                          reinterpret_cast<const platform::BYTE*>(&value), sizeof value),
                platform::ERROR_SUCCESS);
        }
    }
    auto listed = run({"reg", "list", "HKEY_CURRENT_USER\\Long"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected += std::string(names[i].begin(), names[i].end()) + " = dword " + std::to_string(i) + "\n";
    EXPECT_EQ(listed.out, expected);
}

// Mended: a DWORD written with a leading zero was read as octal.
TEST_F(DeviceToolTest, dword_is_decimal_or_hexadecimal_after_0x_never_octal)
{
    // Negative numbers are stored as their 32-bit two's complement: -1 becomes 4294967295 and
    // -2147483648 becomes 2147483648. The neighbours just outside, 4294967296 and -2147483649, are
    // refused, as are a sign before 0x, a plus sign, an empty text and a trailing space.
    struct Case {
        const char* text;
        int exit_code;
        const char* stored;
    } cases[] = {
        {"010", 0, "dword 10\n"},
        {"08", 0, "dword 8\n"},
        {"0x10", 0, "dword 16\n"},
        {"0XfF", 0, "dword 255\n"},
        {"4294967295", 0, "dword 4294967295\n"},
        {"-1", 0, "dword 4294967295\n"},
        {"-2147483648", 0, "dword 2147483648\n"},
        {"4294967296", 2, ""},
        {"-2147483649", 2, ""},
        {"0x100000000", 2, ""},
        {"0x", 2, ""},
        {"-0x1", 2, ""},
        {"+5", 2, ""},
        {"", 2, ""},
        {"1 ", 2, ""},
    };
    for (const auto& c : cases) {
        auto set = run({"reg", "set", "HKEY_CURRENT_USER\\Numbers", "N", "dword", c.text});
        EXPECT_EQ(set.exit_code, c.exit_code) << c.text;
        // An accepted number is read back through the tool, since the exit code alone would not
        // show a wrong base. For a refused one the message has to repeat the text as it was given.
        if (c.exit_code == 0)
            EXPECT_EQ(run({"reg", "get", "HKEY_CURRENT_USER\\Numbers", "N"}).out, c.stored) << c.text;
        else
            EXPECT_NE(set.err.find(std::string("not ") + c.text), std::string::npos) << set.err;
    }
}

// Bad bytes used to become U+FFFD, so that "a\xFF" and "a\xFE" named the same value.
TEST_F(DeviceToolTest, names_and_texts_that_are_not_utf8_are_refused_and_nothing_is_written)
{
    const std::string key = "HKEY_CURRENT_USER\\Software\\Probe";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"reg", "set", key, "a\xFF", "dword", "1"}, "the value name is not valid UTF-8 at byte 2"},
        {{"reg", "set", key, "lone\xED\xA0\x80", "sz", "x"}, "the value name is not valid UTF-8 at byte 5"},
        {{"reg", "set", key + "\\\xC3", "v", "dword", "1"}, "the key is not valid UTF-8 at byte 34"},
        {{"reg", "set", key, "v", "sz", "caf\xC3\xA9\xC3"}, "the text is not valid UTF-8 at byte 6"},
        {{"reg", "get", key, "\xC0\xAF"}, "the value name is not valid UTF-8 at byte 1"},
        {{"reg", "list", key + "\\\xFF"}, "the key is not valid UTF-8 at byte 34"},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_NE(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, std::string("corvane-device: ") + c.message + "\n");
    }
    platform::HKEY probe = nullptr;
    // The key itself must be missing, not just its values: every argument has to be checked before
    // the key is created, even when the fault is in the value name or the text.
    EXPECT_EQ(platform::RegOpenKeyEx(
                  platform::HKEY_CURRENT_USER, u"Software\\Probe", 0, platform::KEY_READ, &probe),
        platform::ERROR_FILE_NOT_FOUND);
}

} // namespace
