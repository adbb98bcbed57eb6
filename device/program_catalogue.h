#pragma once

// The start-menu programs as applets: every shortcut under the start menu, resolved to the
// program it starts, stored under the program's key when the home screen knows the program and
// under the shortcut's path otherwise, beside the built-in phone, SMS and e-mail applets.

#include "device/applet.h"
#include "foundation/log.h"
#include "platform/types.h"

#include <map>
#include <string>
#include <vector>

namespace device {

class IconList;

// The programs the home screen knows by key, in the order the chooser lists them.
const std::vector<std::u16string>& program_keys();

// The word of the program a shortcut starts, as the home screen names it: the lower-case file
// title of the target, with the programs the home screen knows under other names renamed
// ("iexplore" is "ie", "poutlook" the module word of the shortcut).
std::u16string program_key_of(const std::u16string& link_path, const std::u16string& target);

class ProgramCatalogue final {
public:
    // The icons of the shortcuts go into the list; what was found goes into the device log.
    ProgramCatalogue(IconList& applet_icons, foundation::LogStream& device_log);

    // Adds the shortcuts that are new since the last call and stores the built-ins again;
    // nothing is ever removed.
    void fill_application_applets();
    const std::map<std::u16string, Applet>& application_applets() const { return applets; }

    platform::HICON find_applet_icon(const std::u16string& name) const;
    // The file's icon, added to the applet icons under its path.
    platform::HICON add_file_icon(const std::u16string& path);
    // resolve_link_full, kept per shortcut for the life of the catalogue.
    std::u16string get_link_target(const std::u16string& link_path);

private:
    void add_shortcut(const std::u16string& path, std::u16string& found);
    void store_built_ins();

    IconList& icons;
    foundation::LogStream& device_log;
    std::map<std::u16string, Applet> applets;
    std::map<std::u16string, std::u16string> link_targets;
    bool log_applications = true;
};

} // namespace device
