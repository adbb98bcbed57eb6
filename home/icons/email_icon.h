#pragma once

#include "home/icons/count_icon.h"

namespace home {

// Counts the unread e-mail and opens the mail program.
class EmailIcon final : public CountIcon {
public:
    EmailIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    int count() const override;
    void clicked() override;
};

} // namespace home
