/*
 * Shows the value of the derived class's count() in a badge each time refresh() runs.
 */
#include "home/icons/count_icon.h"

#include "gui/elements/bind_child.h"
#include "gui/elements/text_element.h"

#include <string>

namespace home {

// count() is pure virtual here, so the first refresh() has to come from the derived constructor.
CountIcon::CountIcon(const gui::PropertiesImpl& skin, std::u16string_view key, std::u16string_view node)
    : StateIcon(skin, key, node)
{
    gui::bind_child(badge, *this, u"indicator");
    // The number sits inside the badge, so the badge must be bound first.
    gui::bind_child(number, *badge, u"text");
    bind_delete_mark();
    bind_label();
}

void CountIcon::refresh()
{
    const int value = count();
    badge->set_visible(value != 0);
    const std::string digits = std::to_string(value);
    number->set_text({digits.begin(), digits.end()});
}

} // namespace home
