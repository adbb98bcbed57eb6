#pragma once

// The settings applets: every applet of the control-panel modules in \Windows that has an
// icon, and the built-in profile applet. Modules stay loaded for the life of the list.

#include "device/applet.h"
#include "foundation/library.h"
#include "foundation/log.h"
#include "platform/types.h"

#include <map>
#include <memory>
#include <string>

namespace device {

class ElementApplets;
class IconList;

// A module that claims more applets than this is asked for this many.
inline constexpr int max_module_applets = 64;

class SettingsApplets final {
public:
    // Applets associated with a status icon in `elements` take its kind.
    SettingsApplets(
        IconList& applet_icons, foundation::LogStream& device_log, const ElementApplets& elements);

    // Once: later calls do nothing.
    void fill_settings_applets();
    // Asks one module for the applets not yet known.
    void load_control_panel(const std::u16string& path);

    // A copy of the applet and its icon; an empty applet when the key is unknown or has no
    // icon. The icon is written only for a key that is known.
    Applet get_applet(const std::u16string& key, platform::HICON& icon) const;
    const std::map<std::u16string, Applet>& settings_applets() const { return applets; }
    void set_kind(const std::u16string& key, const std::u16string& kind);
    // Frees every loaded module; the applets and their icons stay.
    void free_control_panels();

private:
    IconList& icons;
    foundation::LogStream& device_log;
    const ElementApplets& elements;
    std::map<std::u16string, Applet> applets;
    std::map<std::u16string, std::unique_ptr<foundation::Library>> control_panels;
    bool settings_filled = false;
};

} // namespace device
