/*
 * Shows the desktop connection on an indicator and opens the sync program's link on a tap. The
 * constructor sets the first state itself, and later ones follow notifications; a missing device
 * reads as disconnected and makes a tap do nothing.
 */
#include "home/icons/active_sync_icon.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "home/icons/state_icon.h"

namespace home {

ActiveSyncIcon::ActiveSyncIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"ActiveSyncIcon", applet)
{
    bind_label();
    // refresh() dereferences this pointer, so the indicator is bound before the constructor calls
    // it.
    gui::bind_child(state, *button(), u"indicator");
    bind_delete_mark();
    show_label(labelled);
    label()->set_text(skin.translate(u"ActiveSync"));
    refresh();
}

void ActiveSyncIcon::on_notification(const device::Notification& notification)
{
    // Other notifications leave the indicator as it was.
    if (notification.flags[device::notify::refresh_state] != 0)
        refresh();
}

void ActiveSyncIcon::refresh()
{
    const auto* phone = device::Device::instance();
    state->set_current(phone != nullptr && phone->is_desktop_connected() ? 1 : 0, 0);
}

void ActiveSyncIcon::clicked()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    std::u16string activesync;
    phone->get_activesync_path(activesync);
    launch(item.link_path, activesync);
}

} // namespace home
