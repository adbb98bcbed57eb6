#pragma once

#include "home/icons/launch_icon.h"

namespace home {

// The camera's start-menu link, opened with the camera program's path.
class CameraIcon final : public LaunchIcon {
public:
    CameraIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled);

protected:
    void clicked() override;
    std::u16string saved_key() const override { return u"camera"; }
};

} // namespace home
