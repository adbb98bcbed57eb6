/*
 * Launches the browser whose path the Device gives at the moment of the tap; the link path serves
 * only for the label and the saved record.
 */
#include "home/icons/ie_icon.h"

#include "device/device.h"
#include "home/icons/state_icon.h"

namespace home {

IEIcon::IEIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"IEIcon", applet)
{
    bind_delete_mark();
    bind_label();
    show_link_title(skin, labelled);
}

void IEIcon::clicked()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    std::u16string browser;
    phone->get_browser_path(browser);
    launch(browser, {});
}

} // namespace home
