#pragma once

#include "home/icons/count_icon.h"

namespace home {

// Counts the missed calls, and opens the call history while there are any.
class PhoneIcon final : public CountIcon {
public:
    PhoneIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    int count() const override;
    void clicked() override;
};

} // namespace home
