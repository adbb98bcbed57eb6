#pragma once

#include "home/icons/launch_icon.h"

namespace home {

// The contacts program: Pimlet when it is installed, the start-menu link otherwise.
class ContactsIcon final : public LaunchIcon {
public:
    ContactsIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"contacts"; }
};

} // namespace home
