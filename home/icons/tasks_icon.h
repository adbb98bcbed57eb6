#pragma once

#include "home/icons/count_icon.h"

namespace home {

// Counts the active to-do tasks and opens the task list through its start-menu link.
class TasksIcon final : public CountIcon {
public:
    TasksIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path);

protected:
    int count() const override;
    void clicked() override;

private:
    std::u16string link_path;
};

} // namespace home
