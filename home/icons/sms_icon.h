#pragma once

#include "home/icons/count_icon.h"

namespace home {

// Counts the unread SMS and opens the messaging program on them.
class SmsIcon final : public CountIcon {
public:
    SmsIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    int count() const override;
    void clicked() override;
};

} // namespace home
