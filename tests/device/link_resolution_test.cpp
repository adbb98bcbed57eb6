/*
 * Checks how shortcut files are turned into a command and into the full path of a program. Each
 * test writes link files into a temporary root and resolves them by device path; links that start
 * with a colon go on through aliases planted in the registry by SetUp. resolve_link reports what
 * the link or its first alias says, while resolve_link_full follows the chain to a lower-case
 * program path. Whatever cannot be resolved gives an empty text, not an error.
 */
#include "device/link_resolution.h"

#include "foundation/registry.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct LinkCase {
    const char* label;
    std::string bytes;
    std::u16string command;
    std::u16string program;
};

// Puts the little-endian mark FF FE in front and a zero after each character, which is correct
// UTF-16 for ASCII input only.
std::string utf16le(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii)
        bytes += std::string {c, '\0'};
    return bytes;
}

class LinkResolutionTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        rai(u"MSCALENDAR", u"poutlook.exe calendar");
        rai(u"MSTASKS", u"poutlook.exe tasks");
        rai(u"HELP", u"\\Windows\\peghelp.exe ceshell");
        rai(u"QUOTED", u"\"\\Program Files\\Big App\\app.exe\" -open");
        rai(u"FIRST", u":SECOND ignored");
        rai(u"SECOND", u"pword.exe");
        rai(u"LOOP1", u":LOOP2");
        // Spelled in lower case on purpose: the cycle closes only because aliases are looked up
        // without regard to case.
        rai(u"LOOP2", u":loop1");
        rai(u"SELF", u":SELF");
        // Aliases A0 to A8 each name the next; A8 names a program, so A1 is 8 hops from it.
        for (int i = 0; i < 8; ++i)
            rai(u"A" + digit(i), u":A" + digit(i + 1));
        rai(u"A8", u"calc.exe");
        // A key below Rai: reachable only through a key path, which an alias never becomes.
        foundation::reg_write_string(
            std::u16string(device::rai_key) + u":Nested\\Key", u"1", u"\\Windows\\evil.exe");
        foundation::reg_write_string(u"HKEY_LOCAL_MACHINE\\Software\\Evil", u"1", u"\\Windows\\evil.exe");
    }

    static std::u16string digit(int i) { return std::u16string(1, static_cast<char16_t>(u'0' + i)); }

    static void rai(const std::u16string& alias, const std::u16string& command)
    {
        foundation::reg_write_string(std::u16string(device::rai_key) + u":" + alias, u"1", command);
    }

    // Writes through the host path but returns the device path that the resolver expects. The
    // counter gives each link a new name, so cases in one test do not overwrite each other. The
    // folder is not created here and must already be in the root.
    std::u16string write_link(const std::string& bytes)
    {
        const auto name = "link" + std::to_string(written++) + ".lnk";
        std::ofstream(device_root.host("Windows/Start Menu/Programs") / name, std::ios::binary) << bytes;
        return u"\\Windows\\Start Menu\\Programs\\" + std::u16string(name.begin(), name.end());
    }

    int written = 0;
};

TEST_F(LinkResolutionTest, every_kind_of_link_resolves_to_its_command_and_program)
{
    const std::vector<LinkCase> cases {
        {"plain path", "22#\\Windows\\Camera.exe", u"\\Windows\\Camera.exe", u"\\windows\\camera.exe"},
        {"quoted path with arguments", "46#\"\\Program Files\\Tools\\Tool.exe\" -x arg",
            u"\\Program Files\\Tools\\Tool.exe", u"\\program files\\tools\\tool.exe"},
        {"bare name with arguments", "20#iexplore.exe http://a b", u"iexplore.exe",
            u"\\windows\\iexplore.exe"},
        {"arguments after a tab", "18#\\Windows\\a.exe\targ", u"\\Windows\\a.exe", u"\\windows\\a.exe"},
        {"line end after the path", "16#\\Windows\\b.exe\r\n", u"\\Windows\\b.exe", u"\\windows\\b.exe"},
        {"UTF-16 text", utf16le("19#\\Windows\\Notes.exe"), u"\\Windows\\Notes.exe", u"\\windows\\notes.exe"},
        {"alias", "11#:MSCALENDAR", u"calendar", u"\\windows\\poutlook.exe"},
        {"alias with arguments", "11#:MSTASKS?x", u"tasks", u"\\windows\\poutlook.exe"},
        {"alias of a rooted command", "5#:HELP", u"\\windows\\peghelp.exe ceshell",
            u"\\windows\\peghelp.exe"},
        {"alias of a quoted command", "7#:QUOTED", u"files\\big app\\app.exe\" -open",
            u"\\program files\\big app\\app.exe"},
        {"alias of an alias", "6#:FIRST", u"ignored", u"\\windows\\pword.exe"},
        {"alias case", "11#:mscalendar", u"calendar", u"\\windows\\poutlook.exe"},
        {"eight hops", "3#:A1", u":a2", u"\\windows\\calc.exe"},
        {"no hash", "\\Windows\\camera.exe", u"", u""},
        {"empty command", "0#", u"", u""},
        {"unknown alias", "8#:NOWHERE", u"", u""},
        {"empty alias", "1#:", u"", u""},
        {"empty alias with arguments", "2#:?x", u"", u""},
    };
    for (const auto& c : cases) {
        const auto path = write_link(c.bytes);
        EXPECT_EQ(device::resolve_link(path), c.command) << c.label;
        EXPECT_EQ(device::resolve_link_full(path), c.program) << c.label;
    }
}

// Alias chains that never end, or end too far away, resolve to nothing rather than loop.
TEST_F(LinkResolutionTest, cycles_and_long_chains_of_aliases_resolve_to_empty)
{
    // A1 takes eight lookups, A1 to A8, and still resolves above; A0 needs a ninth and gives up,
    // which fixes the limit from both sides.
    for (const char* bytes : {"6#:LOOP1", "5#:SELF", "3#:A0"})
        EXPECT_EQ(device::resolve_link_full(write_link(bytes)), u"") << bytes;
}

// An alias comes from a file anyone can write: it names one key under Rai, never a key path.
TEST_F(LinkResolutionTest, aliases_holding_a_key_separator_resolve_to_empty)
{
    // SetUp wrote a real command under Nested\Key, so an empty result means the name was refused,
    // not that the key was absent. The trailing separator after MSCALENDAR must not be trimmed
    // into a valid alias.
    for (const char* bytes : {"11#:Nested\\Key", "16#:..\\..\\..\\Evil", "5#:\\Key", "13#:MSCALENDAR\\"}) {
        const auto path = write_link(bytes);
        EXPECT_EQ(device::resolve_link(path), u"") << bytes;
        EXPECT_EQ(device::resolve_link_full(path), u"") << bytes;
    }
    // The link itself names a plain alias here; the separator appears only in the second hop, so
    // the check has to run at every hop and not just on the file's text.
    rai(u"HOP", u":Nested\\Key");
    EXPECT_EQ(device::resolve_link_full(write_link("4#:HOP")), u"");
}

TEST_F(LinkResolutionTest, a_missing_link_resolves_to_empty)
{
    EXPECT_EQ(device::resolve_link(u"\\Windows\\Start Menu\\Programs\\none.lnk"), u"");
    EXPECT_EQ(device::resolve_link_full(u"\\Windows\\Start Menu\\Programs\\none.lnk"), u"");
}

} // namespace
