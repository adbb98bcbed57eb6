#include "home/icons/tasks_icon.h"

#include "device/device.h"
#include "foundation/paths.h"

namespace home {

TasksIcon::TasksIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path)
    : CountIcon(skin, u"tasks", u"TasksIcon")
    , link_path(link_path)
{
    set_parameter(link_path);
    // The link's own name, in every language.
    show_label(labelled, foundation::get_file_title(link_path));
    refresh();
}

int TasksIcon::count() const
{
    const auto* phone = device::Device::instance();
    return phone != nullptr ? phone->get_active_tasks() : 0;
}

void TasksIcon::clicked()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr || link_path.empty())
        return;
    std::u16string outlook;
    phone->get_outlook_path(outlook);
    launch(link_path, outlook);
}

} // namespace home
