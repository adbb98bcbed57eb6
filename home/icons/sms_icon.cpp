#include "home/icons/sms_icon.h"

#include "device/device.h"
#include "foundation/installed_apps.h"
#include "gui/skin/properties.h"

namespace home {

SmsIcon::SmsIcon(const gui::PropertiesImpl& skin, bool labelled)
    : CountIcon(skin, u"sms", u"SmsIcon")
{
    show_label(labelled, skin.translate(u"Sms"));
    refresh();
}

int SmsIcon::count() const
{
    const auto* phone = device::Device::instance();
    return phone != nullptr ? phone->get_unread_sms_count() : 0;
}

void SmsIcon::clicked()
{
    std::u16string messaging;
    if (foundation::is_app_installed(u"Hemlo Parlo", u"Parlo.exe", messaging))
        launch(messaging, {});
    else
        launch(u"%windows%/Tmail.exe", u"-service \"SMS\"");
}

} // namespace home
