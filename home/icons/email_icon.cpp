/*
 * Feeds the unread e-mail count to the badge, or 0 without a Device, which hides the badge.
 */
#include "home/icons/email_icon.h"

#include "device/device.h"
#include "gui/skin/properties.h"

namespace home {

EmailIcon::EmailIcon(const gui::PropertiesImpl& skin, bool labelled)
    : CountIcon(skin, u"email", u"EmailIcon")
{
    show_label(labelled, skin.translate(u"Email"));
    // Reaches this class's count(), which the base constructor could not yet call.
    refresh();
}

int EmailIcon::count() const
{
    const auto* phone = device::Device::instance();
    return phone != nullptr ? phone->get_unread_email_count() : 0;
}

void EmailIcon::clicked()
{
    launch(u"%windows%/Tmail.exe", {});
}

} // namespace home
