#include "home/icons/setting_icon.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "home/icon_element.h"
#include "home/icons/state_icon.h"

namespace home {

SettingIcon::SettingIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"LinkIcon", applet)
{
    gui::bind_child(icon, *button(), u"iconnode");
    bind_label();
    bind_delete_mark();
    show_label(labelled);
    label()->set_text(item.title);
}

void SettingIcon::paint(gui::RenderTarget& target, gui::Pair offset)
{
    HomeIcon::paint(target, offset);
    // Drawn from the next frame on.
    if (!icon->has_icon())
        fill_icon();
}

void SettingIcon::fill_icon()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    platform::HICON shown = nullptr;
    device::Applet known = phone->get_applet(item.settings_key, shown);
    if (known.settings_key.empty())
        shown = phone->get_default_icon();
    else
        item = std::move(known);
    if (shown == nullptr)
        shown = phone->get_default_icon();
    icon->set_hicon(shown, TakeDesignSize::no);
    label()->set_text(item.title);
}

void SettingIcon::clicked()
{
    // The key comes back from the pages file: it goes to the control panel as one word or not
    // at all.
    if (!is_single_argument(item.settings_key) || !launch(u"%windows%/ctlpnl.exe", item.settings_key))
        icon->set_hicon(default_icon(), TakeDesignSize::no);
}

} // namespace home
