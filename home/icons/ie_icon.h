#pragma once

#include "home/icons/launch_icon.h"

namespace home {

// The browser, labelled with the title of its start-menu link.
class IEIcon final : public LaunchIcon {
public:
    IEIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"ie"; }
};

} // namespace home
