/*
 * Builds the two icons that open menus and handles their taps. Each class passes its constant Kind
 * to the shared base, which takes from it the skin node, the label and the saved key. A tap posts
 * a notification with the flag of that Kind raised and the icon's centre as its position.
 */
#include "home/icons/fixed_icons.h"

#include "device/notification_center.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

namespace home {

namespace {

// FixedIcon keeps a reference to its Kind, so these must outlive the icons, as constants at
// namespace scope do.
constexpr FixedIcon::Kind plus_kind {u"plus", u"PlusIcon", u"Menu", device::notify::open_plus_menu};
constexpr FixedIcon::Kind task_kind {u"task", u"TaskIcon", u"Running", device::notify::open_task_switcher};

} // namespace

FixedIcon::FixedIcon(const gui::PropertiesImpl& skin, const Kind& kind, bool show_label)
    : kind(kind)
{
    set_removable(false);
    load_icon_node(skin, kind.node);
    const std::u16string name = button_name(kind.node);
    if (!gui::try_bind_child(pressable, *this, name, static_cast<gui::ButtonListener*>(this)))
        pelkor::throw_node_not_found(id(), name);
    // The caption is looked up inside the button, so the button must be bound first.
    gui::bind_child(caption, *pressable, u"text");
    caption->set_visible(show_label);
    caption->set_text(skin.translate(kind.label_key));
}

bool FixedIcon::save(foundation::Writer& writer, int page)
{
    // The key alone is enough to restore such an icon, so the parameter stays empty.
    return save_icon_record(writer, page, kind.key, {});
}

void FixedIcon::on_click(gui::ButtonElement&, const gui::ButtonEvent&)
{
    device::NotificationCenter* centre_of_posts = device::NotificationCenter::instance();
    if (centre_of_posts == nullptr)
        return;
    device::Notification notification;
    notification.flags[kind.flag] = 1;
    const gui::Pair at = centre();
    notification.x = at.x;
    notification.y = at.y;
    centre_of_posts->post(notification);
}

PlusIcon::PlusIcon(const gui::PropertiesImpl& skin, bool show_label)
    : FixedIcon(skin, plus_kind, show_label)
{
}

TaskIcon::TaskIcon(const gui::PropertiesImpl& skin, bool show_label)
    : FixedIcon(skin, task_kind, show_label)
{
}

} // namespace home
