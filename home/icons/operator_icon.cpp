#include "home/icons/operator_icon.h"

#include "device/device.h"
#include "foundation/log.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

namespace home {

namespace {

// Logged before the node loads, so that a skin that fails on it shows in the log.
const gui::PropertiesImpl& logged(const gui::PropertiesImpl& skin)
{
    foundation::get_log() << "load operator skin\n";
    return skin;
}

} // namespace

OperatorIcon::OperatorIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path)
    : StateIcon(logged(skin), u"operator", u"OperatorIcon")
{
    bind_label();
    gui::bind_child(strength, *button(), u"strength_progress");
    bind_delete_mark();
    gui::bind_child(operator_text, *button(), u"name");
    foundation::get_log() << "load operator skin finish\n";
    set_parameter(link_path);
    show_label(labelled, skin.translate(u"SPhone"));
    no_service_text = skin.translate(u"NoService");
    refresh();
}

void OperatorIcon::refresh()
{
    const auto* phone = device::Device::instance();
    if (phone == nullptr)
        return;
    operator_name = phone->get_operator_name(no_service_text);
    operator_text->set_text(operator_name);
    // Without service the raw signal means nothing, whatever it says.
    strength->set_value(operator_name == no_service_text ? 0.0 : phone->get_signal_strength());
}

} // namespace home
