#pragma once

// A state icon that shows a count in a badge, visible exactly while the count is not 0.

#include "home/icons/state_icon.h"

namespace home {

class CountIcon : public StateIcon {
public:
    gui::TextElement* count_text() const { return number; }
    gui::Element* indicator() const { return badge; }

protected:
    // Binds the badge, its number, the delete mark and the label, in that order.
    CountIcon(const gui::PropertiesImpl& skin, std::u16string_view key, std::u16string_view node);

    virtual int count() const = 0;
    void refresh() override;

private:
    gui::TextElement* number = nullptr;
    gui::Element* badge = nullptr;
};

} // namespace home
