/*
 * Shows the current time, written once by the constructor and again by each refresh, which also
 * logs it with seconds.
 */
#include "home/icons/clock_icon.h"

#include "foundation/date_time.h"
#include "foundation/log.h"
#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

namespace home {

ClockIcon::ClockIcon(const gui::PropertiesImpl& skin, bool labelled)
    : StateIcon(skin, u"clock", u"ClockIcon")
{
    bind_delete_mark();
    bind_label();
    gui::bind_child(time_text, *button(), u"time");
    show_label(labelled, skin.translate(u"Clock"));
    // Set directly, not through refresh(), so the icon has a time from the start without adding a
    // log line.
    time_text->set_text(foundation::DateTime::time_text(foundation::DateTime::now()));
}

void ClockIcon::refresh()
{
    const foundation::DateTime now = foundation::DateTime::now();
    foundation::get_log() << foundation::DateTime::time_text_seconds(now) << " time\n";
    time_text->set_text(foundation::DateTime::time_text(now));
}

} // namespace home
