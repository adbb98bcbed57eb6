/*
 * Checks that a Device picks up state set by another process while it runs: 0 when all three
 * values were seen, 1 when they were not, 3 when state was there too early.
 */
#include "device/device.h"
#include "foundation/registry.h"
#include "roles/roles.h"
#include "support/eventually.h"

#include <cstdio>

namespace test_roles {

int follow_device_state()
{
    device::Device device(nullptr);
    if (device.get_unread_sms_count() != 0 || device.is_bluetooth_on()) {
        std::fprintf(stderr, "the state was set before the program ran\n");
        return 3;
    }
    // Comes after the check above, so a setter that waits for this value cannot spoil it.
    foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Tests", u"Device ready", 1);
    const bool seen = test_support::eventually([&] {
        return device.get_unread_sms_count() == 3 && device.get_battery_level() == 0.42
            && device.is_bluetooth_on();
    });
    if (!seen)
        std::fprintf(stderr, "sms %d battery %f bluetooth %d\n", device.get_unread_sms_count(),
            device.get_battery_level(), device.is_bluetooth_on());
    return seen ? 0 : 1;
}

} // namespace test_roles
