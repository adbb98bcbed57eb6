#include "home/icons/phone_icon.h"

#include "device/device.h"
#include "foundation/installed_apps.h"
#include "gui/skin/properties.h"

namespace home {

PhoneIcon::PhoneIcon(const gui::PropertiesImpl& skin, bool labelled)
    : CountIcon(skin, u"phone", u"PhoneIcon")
{
    show_label(labelled, skin.translate(u"Phone"));
    refresh();
}

int PhoneIcon::count() const
{
    return device::get_missed_call_count();
}

void PhoneIcon::clicked()
{
    std::u16string contacts;
    if (count() != 0 && foundation::is_app_installed(u"Hemlo Pimlet", u"Pimlet.exe", contacts))
        launch(contacts, u"recents");
    else
        launch(u"%windows%/cprog.exe", {});
}

} // namespace home
