/*
 * Shows the radio's state on an indicator and leaves a tap to open_settings(). The state is read
 * from the device at construction and at each refresh.
 */
#include "home/icons/bluetooth_icon.h"

#include "device/device.h"
#include "foundation/log.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/skin/properties.h"

namespace home {

namespace {

// Passes the skin through unchanged, so that a log line can be written from the initializer list
// before the StateIcon constructor runs.
const gui::PropertiesImpl& logged(const gui::PropertiesImpl& skin)
{
    foundation::get_log() << "load bluetooth skin finish\n";
    return skin;
}

} // namespace

BluetoothIcon::BluetoothIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path)
    : StateIcon(logged(skin), u"bluetooth", u"BluetoothIcon")
{
    bind_label();
    gui::bind_child(indicator, *button(), u"indicator");
    bind_delete_mark();
    foundation::get_log() << "load bluetooth skin finish\n";
    set_parameter(link_path);
    show_label(labelled, skin.translate(u"Bluetooth"));
    refresh();
}

void BluetoothIcon::refresh()
{
    const auto* phone = device::Device::instance();
    // A missing device counts as off and selects child 1.
    indicator->set_current(phone != nullptr && phone->is_bluetooth_on() ? 0 : 1, 0);
}

} // namespace home
