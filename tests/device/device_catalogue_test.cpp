/*
 * Runs a whole Device on a demo root and checks how it builds its applet catalogues, what it
 * leaves behind and what it releases. Settings applets are there as soon as the Device is
 * constructed, while application applets appear only after fill_application_applets. Associations
 * go to the registry, progress to a log and icon names to a cache file, and the first test reads
 * these back after the Device is gone. The second test starts from a stored association instead,
 * and the last one counts open icons.
 */
#include "device/device.h"
#include "device/element_applets.h"
#include "foundation/registry.h"
#include "platform/gdi/icons.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using device::Device;

namespace {

class DeviceCatalogueTest : public ::testing::Test {
protected:
    // The device log as text; its lines are ASCII.
    std::string device_log() const
    {
        std::ifstream in(device_root.host("Program Files/Corvane/device.log"), std::ios::binary);
        // The extra parentheses keep the compiler from taking this line for a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text;
        // Two bytes make one character, low byte first, so taking every second byte from the third
        // on gives the ASCII text: 44 00 becomes D. The first two bytes are skipped, and a single
        // byte left at the end is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }

    std::string cache_bytes() const
    {
        std::ifstream in(device_root.host("Program Files/Corvane/settings_cache.db"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    test_support::TempDeviceRoot device_root {test_support::RootContents::demo};
};

TEST_F(DeviceCatalogueTest, a_new_device_collects_its_settings_applets_and_their_status_icons)
{
    {
        // The inner block ends the Device before the registry, log and cache are examined, so the
        // checks see what it left behind and not what it still holds in memory.
        Device device(nullptr);
        EXPECT_EQ(device.get_element_applet(u"battery"), u"cplmain.cpl,3");
        EXPECT_EQ(device.get_element_applet(u"clock"), u"cplmain.cpl,16");
        platform::HICON icon = nullptr;
        EXPECT_EQ(device.get_applet(u"cplmain.cpl,23", icon).kind, u"bluetooth");
        // Both ways of asking must give the same handle, not a second copy of the icon.
        EXPECT_EQ(icon, device.find_applet_icon(u"cplmain.cpl,23"));
        EXPECT_TRUE(device.get_settings_applets().count(u"AppletProfile"));
        EXPECT_TRUE(device.get_application_applets().empty());

        device.fill_application_applets();
        const auto& applets = device.get_application_applets();
        ASSERT_TRUE(applets.count(u"Appletcalendar"));
        EXPECT_EQ(
            device.get_link_target(applets.at(u"Appletcalendar").link_path), u"\\windows\\poutlook.exe");
        // The link of the calendar yields two things: get_link_target the program in lower case,
        // and resolve_link the argument it is started with.
        EXPECT_EQ(device.resolve_link(applets.at(u"Appletcalendar").link_path), u"calendar");
    }
    std::u16string battery;
    foundation::reg_read_string(device::element_applets_key, u"battery", battery);
    EXPECT_EQ(battery, u"cplmain.cpl,3");

    const std::string log = device_log();
    const auto name = log.find("Device Name ");
    const auto settings
        = log.find("Settings applets :\nlibrary_path: \\Windows\\cplmain.cpl Cpl: cplmain.cpl\n");
    const auto applications = log.find("Application applets :\nexe ");
    EXPECT_NE(name, std::string::npos);
    // npos is the largest value of its type. A missing settings section would therefore fail the
    // next comparison, but a missing applications section would pass it, which is why that one is
    // tested again below.
    EXPECT_GT(settings, name);
    EXPECT_GT(applications, settings);
    EXPECT_NE(applications, std::string::npos);

    // The names of the applet icons, settings keys and shortcuts, survive the Device; their
    // count comes first.
    const std::string cache = cache_bytes();
    ASSERT_GE(cache.size(), 4u);
    // Looks at the lowest byte of the count alone. The cast keeps a value above 127 from turning
    // negative where char is signed.
    EXPECT_GT(static_cast<unsigned char>(cache[0]), 20);
    // The seven letters of cplmain take 14 bytes in UTF-16. The length is given because the string
    // would otherwise end at the first zero byte, after the c.
    EXPECT_NE(cache.find(std::string("c\0p\0l\0m\0a\0i\0n\0", 14)), std::string::npos);
}

TEST_F(DeviceCatalogueTest, associations_kept_from_an_earlier_start_are_not_detected_again)
{
    // Must be written before the Device is constructed. Applet 4 is the one a fresh start gives to
    // memory, so finding it under battery proves that the stored value was used.
    foundation::reg_write_string(device::element_applets_key, u"battery", u"cplmain.cpl,4");
    Device device(nullptr);
    EXPECT_EQ(device.get_element_applet(u"battery"), u"cplmain.cpl,4");
    // One stored association is enough to stop detection for the others too: operator stays empty,
    // and applets 3 and 20 remain plain settings.
    EXPECT_EQ(device.get_element_applet(u"operator"), u"");
    const auto& applets = device.get_settings_applets();
    EXPECT_EQ(applets.at(u"cplmain.cpl,4").kind, u"battery");
    EXPECT_EQ(applets.at(u"cplmain.cpl,3").kind, u"setting");
    EXPECT_EQ(applets.at(u"cplmain.cpl,20").kind, u"setting");
}

TEST_F(DeviceCatalogueTest, every_applet_icon_goes_with_the_device)
{
    // The count belongs to the process, so it is compared with its value at the start instead of
    // with zero.
    const int before = platform::open_icon_count();
    {
        Device device(nullptr);
        device.fill_application_applets();
        EXPECT_GT(platform::open_icon_count(), before + 10);
    }
    EXPECT_EQ(platform::open_icon_count(), before);
}

} // namespace
