#pragma once

#include "home/icons/state_icon.h"

namespace gui {
class ProgressElement;
}

namespace home {

// The operator's name and the signal's strength as a bar; the bar stays empty without service.
class OperatorIcon final : public StateIcon {
public:
    OperatorIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path);

protected:
    void refresh() override;
    void clicked() override { open_settings(); }

private:
    gui::ProgressElement* strength = nullptr;
    gui::TextElement* operator_text = nullptr;
    std::u16string no_service_text;
    std::u16string operator_name;
};

} // namespace home
