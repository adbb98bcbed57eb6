/*
 * Opens the contacts program on a tap: the path filled in by the install lookup when that
 * succeeds, otherwise the applet's link path, which also gives the label.
 */
#include "home/icons/contacts_icon.h"

#include "foundation/installed_apps.h"
#include "home/icons/state_icon.h"

namespace home {

ContactsIcon::ContactsIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"ContactsIcon", applet)
{
    bind_delete_mark();
    bind_label();
    show_link_title(skin, labelled);
}

void ContactsIcon::clicked()
{
    std::u16string pimlet;
    if (foundation::is_app_installed(u"Hemlo Pimlet", u"Pimlet.exe", pimlet))
        launch(pimlet, {});
    else
        launch(item.link_path, {});
}

} // namespace home
