/*
 * Opens the camera link on a tap, asking the device for the program's path at that moment, so
 * nothing is launched while there is no device.
 */
#include "home/icons/camera_icon.h"

#include "device/device.h"
#include "home/icons/state_icon.h"

namespace home {

CameraIcon::CameraIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"CameraIcon", applet)
{
    bind_delete_mark();
    bind_label();
    show_link_title(skin, labelled);
}

void CameraIcon::clicked()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    std::u16string camera;
    phone->get_camera_path(camera);
    launch(item.link_path, camera);
}

} // namespace home
