#pragma once

#include "home/icons/launch_icon.h"

namespace home {

// The help document of the install folder, named by the language's "Help_link".
class HelpIcon final : public LaunchIcon {
public:
    HelpIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"peghelp"; }

private:
    // Kept to translate "Help_link" in the language of the moment of the tap.
    const gui::PropertiesImpl& properties;
};

} // namespace home
