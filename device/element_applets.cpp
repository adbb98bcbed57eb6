/*
 * Ties settings applet keys to the kinds of status icon that open them and keeps the pairs in the
 * registry. associate drives the work: it loads the remembered pairs, has the settings applets
 * filled, and classifies their keys only when nothing was remembered. Classification depends on
 * the model name, so the name has to be set before associate runs. Lookups by kind and by key both
 * read the same map.
 */
#include "device/element_applets.h"

#include "device/settings_applets.h"
#include "foundation/registry.h"

#include <utility>

namespace device {

namespace {

// The kinds a status icon can be associated with, in the order they are read.
constexpr const char16_t* associated_kinds[] {u"memory", u"bluetooth", u"clock", u"battery", u"operator"};

} // namespace

const std::vector<std::u16string>& element_kinds()
{
    static const std::vector<std::u16string> kinds {
        u"profile", u"clock", u"memory", u"bluetooth", u"battery", u"operator"};
    return kinds;
}

ElementApplets::ElementApplets(std::u16string model_name)
    : model_name(std::move(model_name))
{
}

void ElementApplets::set_model_name(std::u16string name)
{
    model_name = std::move(name);
}

// Keys tied to a model are tried along with the general ones, and the comparison is exact, case
// included: "cplmain.cpl,3" gives battery, while "cplmain.cpl,30" gives an empty kind.
std::u16string ElementApplets::classify_setting(const std::u16string& key) const
{
    if ((model_name == u"Asus P535" && key == u"asus.cpl,11")
        || (model_name == u"P3050" && key == u"mycpl.cpl,7"))
        return u"battery";
    for (const char16_t* battery :
        {u"cplmain.cpl,3", u"powerg.cpl,0", u"powerapplet.cpl,0", u"htccpl.cpl,7", u"power.cpl,0"})
        if (key == battery)
            return u"battery";
    if (model_name == u"Palm Treo 800w" && key == u"plmocpl.cpl,0")
        return u"operator";
    if (key == u"cplmain.cpl,20")
        return u"operator";
    if (key == u"cplmain.cpl,23")
        return u"bluetooth";
    if (key == u"cplmain.cpl,4")
        return u"memory";
    if (key == u"cplmain.cpl,16")
        return u"clock";
    return {};
}

// A kind without a stored value is skipped. One remembered kind is enough for true, and associate
// then does not detect the others.
bool ElementApplets::load_element_applets()
{
    for (const char16_t* kind : associated_kinds) {
        std::u16string key;
        if (foundation::reg_read_string(element_applets_key, kind, key))
            associations[kind] = key;
    }
    return !associations.empty();
}

void ElementApplets::detect_element_applets(SettingsApplets& settings)
{
    std::vector<std::u16string> keys;
    // The keys are copied out first, so set_kind is not called while the applets are being
    // iterated.
    for (const auto& entry : settings.settings_applets())
        keys.push_back(entry.first);
    for (const auto& key : keys) {
        const std::u16string kind = classify_setting(key);
        if (kind.empty())
            continue;
        // A value that cannot be written still holds for this run.
        foundation::reg_write_string(element_applets_key, kind, key);
        associations[kind] = key;
        settings.set_kind(key, kind);
    }
}

void ElementApplets::associate(SettingsApplets& settings)
{
    const bool remembered = load_element_applets();
    settings.fill_settings_applets();
    if (!remembered)
        detect_element_applets(settings);
}

std::u16string ElementApplets::get_element_applet(const std::u16string& kind) const
{
    auto found = associations.find(kind);
    return found == associations.end() ? std::u16string() : found->second;
}

std::u16string ElementApplets::kind_of(const std::u16string& key) const
{
    for (const auto& [kind, associated] : associations)
        if (associated == key)
            return kind;
    return {};
}

} // namespace device
