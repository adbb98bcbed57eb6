#include "home/icons/state_icon.h"

#include "device/device.h"
#include "foundation/launching.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/shell/application.h"

namespace home {

StateIcon::StateIcon(const gui::PropertiesImpl& skin, std::u16string_view key, std::u16string_view node)
    : key(key)
{
    load_icon_node(skin, node);
    const std::u16string name = button_name(node);
    if (!gui::try_bind_child(pressable, *this, name, static_cast<gui::ButtonListener*>(this)))
        pelkor::throw_node_not_found(id(), name);
}

void StateIcon::bind_label()
{
    gui::bind_child(caption, *pressable, u"text");
}

void StateIcon::bind_delete_mark()
{
    gui::bind_child(mark, *this, u"delete");
}

void StateIcon::show_label(bool shown, const std::u16string& text)
{
    caption->set_visible(shown);
    caption->set_text(text);
    mark->set_visible(false);
}

bool StateIcon::save(foundation::Writer& writer, int page)
{
    return save_icon_record(writer, page, key, parameter);
}

void StateIcon::show_delete_mark(bool shown)
{
    mark->set_visible(shown);
}

void StateIcon::on_notification(const device::Notification& notification)
{
    if (notification.flags[device::notify::refresh_state] != 0)
        refresh();
}

void StateIcon::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == pressable)
        clicked();
}

void StateIcon::open_settings() const
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    const std::u16string applet = phone->get_element_applet(key);
    if (!applet.empty())
        launch(u"%windows%/ctlpnl.exe", applet);
}

bool launch(const std::u16string& program, const std::u16string& parameters)
{
    if (auto* application = gui::Application::instance())
        application->idle_until_input();
    return foundation::execute_file(program, parameters);
}

} // namespace home
