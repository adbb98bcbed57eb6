/*
 * Holds what the launching icons have in common: the applet copy, the button, the label, the
 * delete mark and the saved record. The base constructor loads the node and connects the button;
 * the derived constructor then binds the label and the mark and sets their first state. A click on
 * the button reaches the derived class through clicked().
 */
#include "home/icons/launch_icon.h"

#include "device/device.h"
#include "foundation/paths.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <utility>

namespace home {

LaunchIcon::LaunchIcon(const gui::PropertiesImpl& skin, std::u16string_view node, device::Applet applet)
    : item(std::move(applet))
{
    load_icon_node(skin, node);
    const std::u16string name = button_name(node);
    // The name comes from the node, so "LinkIcon" must contain a button called "btnLink".
    if (!gui::try_bind_child(pressable, *this, name, static_cast<gui::ButtonListener*>(this)))
        pelkor::throw_node_not_found(id(), name);
}

void LaunchIcon::bind_label()
{
    gui::bind_child(caption, *pressable, u"text");
}

void LaunchIcon::bind_delete_mark()
{
    gui::bind_child(mark, *this, u"delete");
}

void LaunchIcon::show_label(bool shown)
{
    // Uses both the caption and the mark, so both bind calls must come before this one.
    caption->set_visible(shown);
    mark->set_visible(false);
}

void LaunchIcon::show_link_title(const gui::PropertiesImpl& skin, bool shown)
{
    show_label(shown);
    caption->set_text(skin.translate(foundation::get_file_title(item.link_path)));
}

bool LaunchIcon::save(foundation::Writer& writer, int page)
{
    return save_icon_record(writer, page, saved_key(), saved_parameter());
}

void LaunchIcon::show_delete_mark(bool shown)
{
    mark->set_visible(shown);
}

void LaunchIcon::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == pressable)
        clicked();
}

bool is_single_argument(const std::u16string& text)
{
    // The first comparison covers the blank and every code below it, tab and line breaks included.
    // Empty text passes.
    for (const char16_t c : text)
        if (c <= u' ' || c == u'"' || c == u'\'' || c == 0x7f)
            return false;
    return true;
}

platform::HICON default_icon()
{
    const auto* phone = device::Device::instance();
    return phone != nullptr ? phone->get_default_icon() : nullptr;
}

} // namespace home
