#include "home/icons/profile_icon.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/skin/properties.h"

namespace home {

ProfileIcon::ProfileIcon(const gui::PropertiesImpl& skin, bool labelled)
    : StateIcon(skin, u"profile", u"ProfileIcon")
{
    bind_label();
    gui::bind_child(indicator, *button(), u"indicator");
    bind_delete_mark();
    show_label(labelled, skin.translate(u"Profile"));
    refresh();
}

void ProfileIcon::refresh()
{
    if (const auto* phone = device::Device::instance())
        indicator->set_current(static_cast<std::uint32_t>(phone->get_sound_mode()), 0);
}

void ProfileIcon::clicked()
{
    auto* centre = device::NotificationCenter::instance();
    if (centre == nullptr)
        return;
    device::Notification notification;
    notification.flags[device::notify::open_profile_menu] = 1;
    centre->post(notification);
}

} // namespace home
