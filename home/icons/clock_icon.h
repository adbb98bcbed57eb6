#pragma once

#include "home/icons/state_icon.h"

namespace home {

// The time without seconds, moved on at every refresh.
class ClockIcon final : public StateIcon {
public:
    ClockIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    void refresh() override;
    void clicked() override { open_settings(); }

private:
    gui::TextElement* time_text = nullptr;
};

} // namespace home
