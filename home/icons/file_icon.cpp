/*
 * Shows a file's icon and title and opens the file on a tap. The constructor only binds the parts;
 * the lookup waits for the first paint, which fills the icon and the label from the link path. A
 * failed launch swaps the picture for the default icon.
 */
#include "home/icons/file_icon.h"

#include "device/device.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "home/icon_element.h"
#include "home/icons/state_icon.h"

namespace home {

FileIcon::FileIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"FileIcon", applet)
{
    gui::bind_child(icon, *button(), u"iconnode");
    bind_delete_mark();
    bind_label();
    show_label(labelled);
}

void FileIcon::paint(gui::RenderTarget& target, gui::Pair offset)
{
    // Skips the lookup once the element holds an icon; while it has none, each paint tries again.
    if (!icon->has_icon())
        fill_icon();
    HomeIcon::paint(target, offset);
}

void FileIcon::fill_icon()
{
    auto& log = foundation::get_log();
    item.title = foundation::get_file_title(item.link_path);
    log << u"link paint friendly_name " << item.title << u"\n";
    log << u"link paint exe_path " << item.target << u"\n";
    platform::HICON shown = nullptr;
    if (auto* phone = device::Device::instance()) {
        shown = phone->find_applet_icon(item.link_path);
        if (shown == nullptr)
            shown = phone->add_file_icon(item.link_path);
    }
    // Still null when neither lookup finds an icon or when there is no Device, in which case
    // default_icon() gives null as well.
    if (shown == nullptr)
        shown = default_icon();
    icon->set_hicon(shown, TakeDesignSize::no);
    label()->set_text(item.title);
}

void FileIcon::clicked()
{
    if (!launch(item.link_path, item.settings_key))
        icon->set_hicon(default_icon(), TakeDesignSize::no);
}

} // namespace home
