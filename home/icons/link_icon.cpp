/*
 * Shows and starts a shortcut. The constructor chooses the look by kind: "link" keeps the shell
 * icon, other kinds hide it, and a known program key copies its picture from the skin. The first
 * paint looks up title, target and icon, even where the icon is hidden, because the label's text
 * is set there too. A tap launches the link path with the settings key, and a failure puts the
 * default icon in place.
 */
#include "home/icons/link_icon.h"

#include "device/device.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/image_element.h"
#include "gui/elements/text_element.h"
#include "home/icon_element.h"
#include "home/icons/state_icon.h"

#include <algorithm>

namespace home {

namespace {

bool is_program_key(const std::u16string& key)
{
    const auto& keys = device::program_keys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

LinkIcon::LinkIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"LinkIcon", applet)
{
    gui::bind_child(icon, *button(), u"iconnode");
    bind_delete_mark();
    bind_label();
    gui::bind_child(picture, *this, u"image");
    show_label(labelled);
    // The pictures of the programs are a library to copy from, never drawn themselves.
    if (gui::Element* library = find(u"pictures"))
        library->set_visible(false);
    if (item.kind == u"link")
        return;
    icon->set_visible(false);
    // A kind that is neither "link" nor a program key keeps whatever picture the skin gives to
    // "image".
    if (!is_program_key(item.kind))
        return;
    // The library element is found by the kind: a program key "calc" needs an element named
    // "image_calc".
    gui::bind_child(program_image, *this, u"image_" + item.kind);
    picture->set_image(program_image->image());
}

void LinkIcon::paint(gui::RenderTarget& target, gui::Pair offset)
{
    if (!icon->has_icon())
        fill_icon();
    HomeIcon::paint(target, offset);
}

void LinkIcon::fill_icon()
{
    auto& log = foundation::get_log();
    item.title = foundation::get_file_title(item.link_path);
    log << u"link paint friendly_name " << item.title << u"\n";
    platform::HICON shown = nullptr;
    // A link titled "icon" is not looked up at all and gets the default icon.
    if (item.title != u"icon") {
        if (auto* phone = device::Device::instance()) {
            // Read before the icon, since the check below uses the target to decide whether the
            // icon found may be shown.
            item.target = phone->get_link_target(item.link_path);
            log << u"link paint exe_path " << item.target << u"\n";
            shown = phone->find_applet_icon(item.link_path);
            if (shown == nullptr)
                shown = phone->add_file_icon(item.link_path);
        }
        // A shortcut that names no program cannot start anything and must not look as if it
        // could, whatever icon the cache still holds for it.
        if (item.target.empty())
            shown = nullptr;
    }
    if (shown == nullptr)
        shown = default_icon();
    icon->set_hicon(shown, TakeDesignSize::no);
    label()->set_text(item.title);
}

void LinkIcon::clicked()
{
    // Paint does not undo this while the element holds an icon, because it fills only an empty
    // one.
    if (!launch(item.link_path, item.settings_key))
        icon->set_hicon(default_icon(), TakeDesignSize::no);
}

} // namespace home
