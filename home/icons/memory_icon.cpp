/*
 * Shows the physical memory load as a percentage, set at construction and again at each refresh().
 */
#include "home/icons/memory_icon.h"

#include "device/device.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <string>

namespace home {

MemoryIcon::MemoryIcon(const gui::PropertiesImpl& skin, bool labelled)
    : StateIcon(skin, u"memory", u"MemoryIcon")
{
    bind_label();
    bind_delete_mark();
    gui::bind_child(load_text, *button(), u"phys");
    show_label(labelled, skin.translate(u"Memory"));
    // Must follow the binding of load_text, which refresh() writes to.
    refresh();
}

void MemoryIcon::refresh()
{
    const auto* phone = device::Device::instance();
    // Without a Device the text stays as it was.
    if (phone == nullptr)
        return;
    double physical = 0.0;
    double virtual_memory = 0.0;
    // One call fills in both loads, but only the physical one is shown; it is scaled by 100, so
    // 0.5 reads "50%".
    phone->get_memory_load(physical, virtual_memory);
    // Truncated: a load of 99.9 per cent is not yet full.
    const std::string digits = std::to_string(static_cast<int>(physical * 100.0)) + "%";
    load_text->set_text({digits.begin(), digits.end()});
}

} // namespace home
