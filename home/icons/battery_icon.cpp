/*
 * Sets a progress bar from the device's battery level, once at construction and again at each
 * refresh.
 */
#include "home/icons/battery_icon.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/progress_element.h"
#include "gui/skin/properties.h"

namespace home {

BatteryIcon::BatteryIcon(const gui::PropertiesImpl& skin, bool labelled)
    : StateIcon(skin, u"battery", u"BatteryIcon")
{
    bind_label();
    bind_delete_mark();
    gui::bind_child(level, *button(), u"power_progress");
    show_label(labelled, skin.translate(u"Battery"));
    // Must follow the binding of the bar, which refresh() dereferences. Without a device it leaves
    // the bar untouched.
    refresh();
}

void BatteryIcon::refresh()
{
    // An unknown charge reads as 2.55, which the bar shows full.
    if (const auto* phone = device::Device::instance())
        level->set_value(phone->get_battery_level());
}

} // namespace home
