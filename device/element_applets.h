#pragma once

// Which settings applet each of five status icons (battery, operator, Bluetooth, memory, clock)
// opens: found once from a table of known applet keys, some of them only on named phone
// models, and then remembered in the registry.

#include <map>
#include <string>
#include <vector>

namespace device {

class SettingsApplets;

inline constexpr const char16_t* element_applets_key = u"HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane";

// The element kinds the program chooser offers, in its order.
const std::vector<std::u16string>& element_kinds();

class ElementApplets final {
public:
    ElementApplets() = default;
    explicit ElementApplets(std::u16string model_name);

    // The model the named-model keys are compared with.
    void set_model_name(std::u16string name);

    // The element kind a settings applet key stands for on this model, or empty.
    std::u16string classify_setting(const std::u16string& key) const;
    // Reads the remembered associations; true when there was any.
    bool load_element_applets();
    // Classifies every settings applet in key order, remembers each kind found (a later key of
    // a kind replaces an earlier one) and gives the applet that kind.
    void detect_element_applets(SettingsApplets& settings);
    // The remembered associations when there are any, detection otherwise; either way the
    // settings applets are collected, and take their kinds from the associations.
    void associate(SettingsApplets& settings);

    std::u16string get_element_applet(const std::u16string& kind) const;
    // The first kind (in kind order) associated with the key, or empty.
    std::u16string kind_of(const std::u16string& key) const;

private:
    std::u16string model_name;
    std::map<std::u16string, std::u16string> associations;
};

} // namespace device
