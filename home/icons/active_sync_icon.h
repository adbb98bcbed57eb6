#pragma once

#include "device/notification_listener.h"
#include "home/icons/launch_icon.h"

namespace gui {
class MultiNodeElement;
}

namespace home {

// The desktop-sync program: its indicator shows whether a desktop is connected, and a tap opens
// its start-menu link with the program's path.
class ActiveSyncIcon final : public LaunchIcon, public device::NotificationListener {
public:
    ActiveSyncIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

    void on_notification(const device::Notification& notification) override;

    gui::MultiNodeElement* indicator() const { return state; }

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"activesync"; }

private:
    void refresh();

    gui::MultiNodeElement* state = nullptr;
};

} // namespace home
