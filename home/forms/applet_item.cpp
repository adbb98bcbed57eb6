#include "home/forms/applet_item.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"

#include <algorithm>
#include <string>

namespace home {

namespace {

bool contains(const std::vector<std::u16string>& list, const std::u16string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

AppletItem::AppletItem(
    const gui::PropertiesImpl& properties, const device::Applet& applet, const std::vector<bool>& bits)
    : check_bits(bits)
{
    if (!load_from_skin(properties, u"AppletItem"))
        pelkor::throw_node_not_found_in_skin(u"AppletItem");
    gui::bind_child(iconnode, *this, u"iconnode");
    gui::bind_child(name, *this, u"name");
    gui::bind_child(checked, *this, u"checked");
    gui::bind_child(image, *this, u"image");
    // The pictures the row may copy from are a library, never drawn themselves.
    if (gui::Element* library = find(u"pictures"))
        library->set_visible(false);

    // Stays empty for other kinds, and also for a link or setting whose own path or key is empty,
    // so those go to show_picture() too.
    std::u16string icon_key;
    if (applet.kind == u"link")
        icon_key = applet.link_path;
    else if (applet.kind == u"setting")
        icon_key = applet.settings_key;
    if (!icon_key.empty())
        show_icon(icon_key);
    else
        show_picture(applet);
    name->set_text(applet.title);
}

void AppletItem::show_icon(const std::u16string& icon_key)
{
    if (device::Device* phone = device::Device::instance()) {
        icon = phone->find_applet_icon(icon_key);
        if (icon == nullptr)
            icon = phone->add_file_icon(icon_key);
    }
    iconnode->set_hicon(icon, TakeDesignSize::no);
    // The skin's picture lies under the icon; drawn too, it shows round an icon of another size.
    image->set_visible(false);
}

void AppletItem::show_picture(const device::Applet& applet)
{
    iconnode->set_visible(false);
    const device::Device* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    std::u16string picture_name;
    if (contains(phone->get_program_keys(), applet.kind))
        picture_name = u"image_" + applet.kind;
    else if (contains(phone->get_element_kinds(), applet.kind)) {
        // Kind profile with sound mode 2 gives image_profile2. One character is added, so the mode
        // has to be 0 to 9 to form a digit.
        picture_name = u"image_" + applet.kind;
        // The profile row shows the sound mode of the moment it is made.
        if (applet.kind == u"profile")
            picture_name += static_cast<char16_t>(u'0' + static_cast<int>(phone->get_sound_mode()));
    }
    // A kind of neither list keeps the skin's own picture.
    if (picture_name.empty())
        return;
    gui::bind_child(source_image, *this, picture_name);
    image->set_image(source_image->image());
}

void AppletItem::update(gui::VListElement& list, gui::RowPlacement flag)
{
    ItemElement::update(list, flag);
    const bool selected = index >= 0 && static_cast<std::size_t>(index) < check_bits.size()
        && check_bits[static_cast<std::size_t>(index)];
    checked->set_visible(selected);
}

} // namespace home
