#include "device/phone_actions.h"

#include "device/messaging.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/process/command_line.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

using Argv = std::vector<std::u16string>;

// Numbers, addresses and texts that try to close their quotes, add arguments or escape.
const std::vector<std::u16string> hostile_values = {
    u"",
    u"+1 555 0100",
    u"\"",
    u"a\"b",
    u"\\",
    u"a\\",
    u"a\\\\",
    u"a\\\"",
    u"\\\\\"",
    u"x\" -body \"owned",
    u"5550100\\\" -service \"evil",
    u"tab\there",
    u"line\nend",
    u"\"\\\"\\\\\"",
    u"%windows%\\x.exe; rm -rf /",
};

class PhoneActionsTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        write_standin("Windows/Tmail.exe", u"TmailWnd");
        write_standin("Windows/pmail.exe", u"PmailWnd");
    }

    void TearDown() override
    {
        // Every messaging program a case started is a stand-in that obeys WM_CLOSE: wait for
        // its window, so that none outlives the case's root.
        std::size_t started = 0;
        // Calls are journaled too but open no window, so counting them would leave the wait below
        // short of its number.
        for (const auto& record : launch_journal())
            started += record.program != u"PhoneMakeCall" ? 1 : 0;
        test_support::eventually([&] { return messaging_windows().size() >= started; });
        // PostMessage returns before the window has closed, hence the second wait for the list to
        // become empty.
        for (HWND window : messaging_windows())
            PostMessage(window, WM_CLOSE, 0, 0);
        test_support::eventually([&] { return messaging_windows().empty(); });
    }

    static std::vector<HWND> messaging_windows()
    {
        std::vector<HWND> windows;
        // EnumWindows takes a plain function, so the lambda captures nothing and gets the vector
        // through the LPARAM. Returning TRUE keeps the enumeration going.
        EnumWindows(
            [](HWND window, LPARAM found) {
                char16_t name[32] = {};
                GetClassName(window, name, 32);
                std::u16string_view text(name);
                if (text == u"TmailWnd" || text == u"PmailWnd" || text == u"ParloWnd")
                    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        return windows;
    }

    void write_standin(const std::filesystem::path& relative, const char16_t* window_class)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << write_standin_description({u"Messaging", window_class, "", true});
    }

    static std::vector<LaunchRecord> launches() { return launch_journal(); }
};

// Backslashes matter only in front of a quote: a\b stays as it is, while two before a quote become
// one and the quote opens or closes. An empty pair of quotes is an argument of its own, and a
// quote left open runs to the end of the line.
TEST(CommandLineSplit, follows_the_backslash_and_quote_rules_of_the_device)
{
    struct Case {
        std::u16string line;
        Argv argv;
    };
    const std::vector<Case> cases = {
        {u"", {}},
        {u"  a  b\t", {u"a", u"b"}},
        {u"\"a b\" c", {u"a b", u"c"}},
        {u"a\\b", {u"a\\b"}},
        {u"a\\\\\"b c\"", {u"a\\b c"}}, // 2n backslashes: n, and the quote opens
        {u"a\\\"b", {u"a\"b"}}, // 2n+1: n and a literal quote
        {u"a\\\\\\\"b", {u"a\\\"b"}},
        {u"\"\"", {u""}},
        {u"\"a\\\\\" b", {u"a\\", u"b"}},
        {u"\"open", {u"open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_command_line(c.line), c.argv) << utf16_to_utf8(c.line);
}

TEST(SmsCommandLine, hostile_values_stay_one_argument_each)
{
    for (const auto& value : hostile_values) {
        auto argv = split_command_line(device::sms_command_line(u"SMS", value, value));
        EXPECT_EQ(argv, (Argv {u"-service", u"SMS", u"-to", value, u"-body", value})) << utf16_to_utf8(value);
    }
}

TEST(SmsCommandLine, has_the_messaging_program_layout)
{
    EXPECT_EQ(
        device::sms_command_line(u"SMS", u"+1 555", u""), u"-service \"SMS\" -to \"+1 555\" -body \"\"");
    EXPECT_EQ(device::sms_command_line(u"SMS", u"a\\\"b\\", u""),
        u"-service \"SMS\" -to \"a\\\\\\\"b\\\\\" -body \"\"");
}

TEST(MailtoUri, percent_encodes_what_the_uri_may_not_hold)
{
    struct Case {
        std::u16string address;
        std::u16string uri;
    };
    const std::vector<Case> cases = {
        {u"ann@example.com", u"mailto:ann@example.com"},
        {u"o'neil+tag@example.com", u"mailto:o'neil+tag@example.com"},
        {u"a b\"c@x", u"mailto:a%20b%22c@x"},
        {u"ann@x?cc=eve@y&body=hi", u"mailto:ann@x%3Fcc%3Deve@y%26body%3Dhi"},
        {u"ann@x,eve@y", u"mailto:ann@x%2Ceve@y"},
        {u"100%@x#frag", u"mailto:100%25@x%23frag"},
        {u"j\u00fcrg@x", u"mailto:j%C3%BCrg@x"},
        {u"a\\b/c\n", u"mailto:a%5Cb%2Fc%0A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::mailto_uri(c.address), c.uri) << utf16_to_utf8(c.address);
}

TEST_F(PhoneActionsTest, call_journals_exactly_the_hostile_number)
{
    for (const auto& number : hostile_values) {
        // The empty number at the front is skipped, so journal entry i belongs to hostile_values[i
        // + 1].
        if (!number.empty()) {
            EXPECT_TRUE(device::phone_make_call(number)) << utf16_to_utf8(number);
        }
    }
    auto journal = launches();
    ASSERT_EQ(journal.size(), hostile_values.size() - 1);
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].program, u"PhoneMakeCall");
        EXPECT_EQ(journal[i].parameters, hostile_values[i + 1]);
    }
}

TEST_F(PhoneActionsTest, call_fails_without_the_phone_module_or_its_function)
{
    for (const char* setting : {"module.phone", "module.phone.PhoneMakeCall"}) {
        ASSERT_TRUE(set_host_setting(setting, "off"));
        EXPECT_FALSE(device::phone_make_call(u"5550100")) << setting;
        // Each switch is reset before the next is tried, so the two causes are tested apart; the
        // successful call after the loop shows that both were put back.
        ASSERT_TRUE(set_host_setting(setting, ""));
    }
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(device::phone_make_call(u"5550100"));
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(PhoneActionsTest, sms_opens_in_the_sms_store_with_the_hostile_number_as_one_argument)
{
    for (const auto& number : hostile_values)
        device::send_sms(number);
    auto journal = launches();
    ASSERT_EQ(journal.size(), hostile_values.size());
    for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].program, u"\\Windows\\Tmail.exe");
        // The parameters are split again rather than compared as text, because what counts is the
        // argument the program would receive, whatever quoting was needed.
        EXPECT_EQ(split_command_line(journal[i].parameters),
            (Argv {u"-service", u"SMS", u"-to", hostile_values[i], u"-body", u""}));
    }
}

TEST_F(PhoneActionsTest, sms_store_name_is_matched_case_sensitively_and_before_old_systems)
{
    // Sms does not match, since case counts, and Text SMS wins over the later exact SMS. So the
    // first store whose name contains SMS is taken, not the best match.
    ASSERT_TRUE(set_host_setting("message_stores", "ActiveSync,Sms,Text SMS,SMS"));
    // With this major version the launch goes to pmail.exe instead of Tmail.exe.
    ASSERT_TRUE(set_host_setting("os_major", "2"));
    device::compose_sms(u"5550100", u"hi");
    auto journal = launches();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"\\Windows\\pmail.exe");
    EXPECT_EQ(journal[0].parameters, u"-service \"Text SMS\" -to \"5550100\" -body \"hi\"");
}

TEST_F(PhoneActionsTest, sms_without_an_sms_store_opens_nothing)
{
    ASSERT_TRUE(set_host_setting("message_stores", "ActiveSync,Sms"));
    device::send_sms(u"5550100");
    EXPECT_TRUE(launches().empty());
}

TEST_F(PhoneActionsTest, sms_goes_to_parlo_when_it_is_installed)
{
    write_standin("Program Files/Parlo/Parlo.exe", u"ParloWnd");
    ASSERT_TRUE(foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Parlo", u"InstallDir", u"\\Program Files\\Parlo"));
    device::send_sms(u"+1 555\"0100");
    auto journal = launches();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"\\Program Files\\Parlo\\Parlo.exe");
    // Here the number follows open: as it is, with no quotes or escapes around it, unlike the -to
    // argument of the other messaging programs.
    EXPECT_EQ(journal[0].parameters, u"open:+1 555\"0100");
}

TEST_F(PhoneActionsTest, email_journals_the_percent_encoded_address_as_one_argument)
{
    device::send_email(u"ann@x?cc=eve@y \"-to\" evil@z");
    auto journal = launches();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"\\Windows\\Tmail.exe");
    // Spaces become %20 and quotes %22, so nothing is left that could split the address; the at
    // sign and the hyphens stay as they are.
    EXPECT_EQ(journal[0].parameters, u"mailto:ann@x%3Fcc%3Deve@y%20%22-to%22%20evil@z");
    EXPECT_EQ(split_command_line(journal[0].parameters).size(), 1u);
}

} // namespace
