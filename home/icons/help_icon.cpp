/*
 * Opens the help document on a tap, working out its path anew each time.
 */
#include "home/icons/help_icon.h"

#include "foundation/launching.h"
#include "foundation/log.h"
#include "gui/skin/properties.h"
#include "home/form_main.h"

namespace home {

// The icon keeps a reference to the skin, which must therefore outlive it.
HelpIcon::HelpIcon(const gui::PropertiesImpl& skin, const device::Applet& applet, bool labelled)
    : LaunchIcon(skin, u"HelpIcon", applet)
    , properties(skin)
{
    bind_delete_mark();
    bind_label();
    show_link_title(skin, labelled);
}

void HelpIcon::clicked()
{
    const std::u16string path = FormMain::help_path(properties.translate(u"Help_link"));
    // An empty path leaves nothing to open, so the tap ends with a log line.
    if (path.empty()) {
        foundation::get_log() << "Help_link is not a file of the install folder\n";
        return;
    }
    foundation::execute_file(path, {});
}

} // namespace home
