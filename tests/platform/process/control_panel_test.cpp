/*
 * Checks control panel modules that are text descriptors and not code: LoadLibrary reads a .cpl
 * file, GetProcAddress gives its CPlApplet, and messages to that function return what the
 * descriptor says. Most cases write a descriptor with write_file, load it through entry_of and
 * send CPL_INIT, CPL_GETCOUNT or CPL_NEWINQUIRE. Others look at loading itself: refused files,
 * host settings that switch modules off, reference counts and the limit on loaded modules. The
 * file has to be written before the load that reads it.
 */
#include "platform/process/control_panel.h"

#include "platform/gdi/icon_image.h"
#include "platform/gdi/icons.h"
#include "platform/host_settings.h"
#include "platform/process/launch_target.h"
#include "support/temp_device_root.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// Power, at index 0, states every text and an icon; Owner, at index 1, has only a name, which
// shows what absent lines give.
constexpr const char* two_applets = "[controlpanel]\n"
                                    "[applet]\n"
                                    "name=Power\n"
                                    "info=Battery and power saving\n"
                                    "help=power.htm\n"
                                    "icon=settings\n"
                                    "[applet]\n"
                                    "name=Owner\n";

// Keeps the module loaded by entry_of until TearDown, since the entry point may be used only while
// its module is loaded.
class ControlPanelTest : public test_support::DeviceRootTest {
protected:
    // The path is relative to the device root and missing folders are created. The stream is a
    // temporary, so the file is closed and complete by the end of the statement. Binary mode keeps
    // the bytes as given.
    void write_file(const std::filesystem::path& relative, const std::string& text)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Loads the module and finds its entry point; the module stays loaded for the case.
    APPLET_PROC entry_of(const char16_t* path)
    {
        // The module is stored even when the entry point is then missing, so a case can tell the
        // two failures apart. Call this once per case: a second call would overwrite the handle
        // and the first load would not be freed.
        module = LoadLibrary(path);
        if (!module)
            return nullptr;
        return reinterpret_cast<APPLET_PROC>(GetProcAddress(module, u"CPlApplet"));
    }

    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
    }

    HMODULE module = nullptr;
};

// Stops at the first zero or at the capacity, because a text that fills its field has no
// terminator.
std::u16string field(const WCHAR* text, std::size_t capacity)
{
    return std::u16string(text, std::find(text, text + capacity, u'\0'));
}

TEST_F(ControlPanelTest, descriptor_answers_through_cplapplet)
{
    write_file("Windows/power.cpl", two_applets);
    auto applet_proc = entry_of(u"\\Windows\\power.cpl");
    ASSERT_NE(applet_proc, nullptr);
    EXPECT_EQ(applet_proc(nullptr, CPL_INIT, 0, 0), 1);
    EXPECT_EQ(applet_proc(nullptr, CPL_GETCOUNT, 0, 0), 2);

    NEWCPLINFO info;
    // The record's size must be set before the inquiry; a smaller one is refused.
    info.dwSize = sizeof(info);
    // The first parameter after the message is the applet's index, counted from 0, and the second
    // is the record's address. A result of 0 means the record was filled.
    ASSERT_EQ(applet_proc(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(field(info.szName, CPL_NAME_LENGTH), u"Power");
    EXPECT_EQ(field(info.szInfo, CPL_INFO_LENGTH), u"Battery and power saving");
    EXPECT_EQ(field(info.szHelpFile, CPL_HELP_LENGTH), u"power.htm");
    ASSERT_NE(info.hIcon, nullptr);
    EXPECT_EQ(icon_image_of(info.hIcon)->width(), 32);
    // The icon belongs to the caller, who has to destroy it.
    DestroyIcon(info.hIcon);

    NEWCPLINFO plain;
    plain.dwSize = sizeof(plain);
    ASSERT_EQ(applet_proc(nullptr, CPL_NEWINQUIRE, 1, reinterpret_cast<LPARAM>(&plain)), 0);
    EXPECT_EQ(field(plain.szName, CPL_NAME_LENGTH), u"Owner");
    // Without an icon line the handle is null, so callers must be ready for that.
    EXPECT_EQ(plain.hIcon, nullptr);
}

TEST_F(ControlPanelTest, inquiries_outside_the_applets_or_with_a_short_record_are_refused)
{
    write_file("Windows/power.cpl", two_applets);
    // A bare file name is found in the Windows folder.
    auto applet_proc = entry_of(u"power.cpl");
    ASSERT_NE(applet_proc, nullptr);
    NEWCPLINFO info;
    info.dwSize = sizeof(info);
    // With two applets only 0 and 1 are valid, so 2 is the first index past the end. A negative
    // index and a null record are refused too.
    EXPECT_NE(applet_proc(nullptr, CPL_NEWINQUIRE, 2, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_NE(applet_proc(nullptr, CPL_NEWINQUIRE, -1, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_NE(applet_proc(nullptr, CPL_NEWINQUIRE, 0, 0), 0);
    info.dwSize = sizeof(info) - 1;
    EXPECT_NE(applet_proc(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<LPARAM>(&info)), 0);
    // None of the refused calls may have filled in part of the record.
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.szName[0], u'\0');
}

// A text as long as its field fills it without a terminator, and nothing beyond it is written.
TEST_F(ControlPanelTest, texts_fill_their_fields_at_most)
{
    const std::string long_name(40, 'n');
    const std::string long_info(64, 'i');
    write_file(
        "Windows/long.cpl", "[controlpanel]\n[applet]\nname=" + long_name + "\ninfo=" + long_info + "\n");
    auto applet_proc = entry_of(u"long.cpl");
    ASSERT_NE(applet_proc, nullptr);
    NEWCPLINFO info;
    info.dwSize = sizeof(info);
    // The descriptor has no help line. Filling the field beforehand shows that only a terminator
    // is written: the first character becomes zero and the second is still h.
    std::fill(std::begin(info.szHelpFile), std::end(info.szHelpFile), u'h');
    ASSERT_EQ(applet_proc(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<LPARAM>(&info)), 0);
    // Compared by length, since these fields have no terminator to stop at.
    EXPECT_EQ(std::u16string(info.szName, CPL_NAME_LENGTH), std::u16string(CPL_NAME_LENGTH, u'n'));
    EXPECT_EQ(std::u16string(info.szInfo, CPL_INFO_LENGTH), std::u16string(CPL_INFO_LENGTH, u'i'));
    EXPECT_EQ(info.szHelpFile[0], u'\0');
    EXPECT_EQ(info.szHelpFile[1], u'h');
}

TEST_F(ControlPanelTest, descriptor_states_its_count_and_whether_it_starts)
{
    // The stated count wins over the number of applet sections, so a caller can be told 100000
    // when just one is described. With init=fail, CPL_INIT answers 0.
    write_file("Windows/odd.cpl", "[controlpanel]\ninit=fail\ncount=100000\n[applet]\nname=Only\n");
    auto applet_proc = entry_of(u"odd.cpl");
    ASSERT_NE(applet_proc, nullptr);
    EXPECT_EQ(applet_proc(nullptr, CPL_INIT, 0, 0), 0);
    EXPECT_EQ(applet_proc(nullptr, CPL_GETCOUNT, 0, 0), 100000);
}

TEST_F(ControlPanelTest, only_descriptors_load)
{
    // The start of a Windows executable. The file exists but is no descriptor, so the error
    // differs from the one for the missing file below.
    write_file("Windows/code.cpl", "MZ\x90\x00");
    EXPECT_EQ(LoadLibrary(u"\\Windows\\code.cpl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(LoadLibrary(u"\\Windows\\missing.cpl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ControlPanelTest, switches_take_the_module_or_its_entry_point_away)
{
    write_file("Windows/power.cpl", two_applets);
    set_host_setting("module.power.CPlApplet", "off");
    EXPECT_EQ(entry_of(u"power.cpl"), nullptr);
    // Only the entry point is switched off; the module itself loaded, and TearDown frees it.
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // Switching off the whole module makes a new load fail as if the file did not exist, even
    // though an earlier load is still held.
    set_host_setting("module.power", "off");
    EXPECT_EQ(LoadLibrary(u"power.cpl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ControlPanelTest, one_path_is_one_module_until_its_last_free)
{
    write_file("Windows/power.cpl", two_applets);
    HMODULE first = LoadLibrary(u"\\Windows\\power.cpl");
    // Paths are compared without regard to case, so this is a second reference to the same module.
    HMODULE second = LoadLibrary(u"\\WINDOWS\\Power.CPL");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(first));
    // Two loads need two frees. After the first the module still answers; after the second the old
    // handle finds nothing and can't be freed again.
    EXPECT_NE(GetProcAddress(second, u"CPlApplet"), nullptr);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetProcAddress(second, u"CPlApplet"), nullptr);
    EXPECT_FALSE(FreeLibrary(second));
}

TEST_F(ControlPanelTest, each_loaded_module_answers_for_itself)
{
    write_file("Windows/a.cpl", "[controlpanel]\n[applet]\n[applet]\n");
    write_file("Windows/b.cpl", "[controlpanel]\n[applet]\n");
    HMODULE a = LoadLibrary(u"a.cpl");
    HMODULE b = LoadLibrary(u"b.cpl");
    // CPlApplet gets no module handle, so each module needs a function of its own. If both shared
    // one, the counts of 2 and 1 could not differ.
    auto a_proc = reinterpret_cast<APPLET_PROC>(GetProcAddress(a, u"CPlApplet"));
    auto b_proc = reinterpret_cast<APPLET_PROC>(GetProcAddress(b, u"CPlApplet"));
    ASSERT_TRUE(a_proc && b_proc);
    EXPECT_EQ(a_proc(nullptr, CPL_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(b_proc(nullptr, CPL_GETCOUNT, 0, 0), 1);
    FreeLibrary(a);
    FreeLibrary(b);
}

TEST_F(ControlPanelTest, loaded_modules_are_bounded)
{
    std::vector<HMODULE> loaded;
    for (std::size_t i = 0; i < max_control_panels; ++i) {
        const std::string name = "m" + std::to_string(i) + ".cpl";
        write_file("Windows/" + name, "[controlpanel]\n");
        // The names are plain ASCII, so widening them character by character is correct.
        loaded.push_back(LoadLibrary(std::u16string(name.begin(), name.end()).c_str()));
        ASSERT_NE(loaded.back(), nullptr);
    }
    write_file("Windows/extra.cpl", "[controlpanel]\n");
    EXPECT_EQ(LoadLibrary(u"extra.cpl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Freeing one module makes room for exactly the one that was just refused.
    FreeLibrary(loaded.back());
    loaded.pop_back();
    HMODULE extra = LoadLibrary(u"extra.cpl");
    EXPECT_NE(extra, nullptr);
    FreeLibrary(extra);
    for (auto module : loaded)
        FreeLibrary(module);
}

} // namespace
