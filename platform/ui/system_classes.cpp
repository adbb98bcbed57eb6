#include "platform/ui/system_classes.h"

#include "platform/ui/edit_control.h"
#include "platform/ui/sip_preference_control.h"

namespace platform::ui {

std::span<const SystemClass> system_classes()
{
    static constexpr SystemClass classes[] = {
        {u"Edit", edit_proc},
        {u"SIPPREF", sip_preference_proc},
    };
    return classes;
}

} // namespace platform::ui
