#pragma once

// One launchable item of the home screen: a start-menu program, a settings applet, a built-in
// action, a contact or a file. Copied by value.

#include "device/contact.h"

#include <string>

namespace device {

struct Applet {
    // "link", a program key, "setting", an element kind, "profile", "phone", "sms", "email",
    // "contact" or "file".
    std::u16string kind;
    // For settings applets: the lower-cased .cpl file name, a comma and the applet's index.
    std::u16string settings_key;
    std::u16string link_path;
    std::u16string title;
    // The program a shortcut starts, resolved.
    std::u16string target;
    // Empty for every kind but "contact".
    Contact contact;
    // The contact's name as the home screen shows it.
    std::u16string display_name;
};

} // namespace device
