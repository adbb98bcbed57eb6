/*
 * Gives the home icons their defaults and the helpers they share for loading a skin node, naming
 * its button and writing a record.
 */
#include "home/icons/home_icon.h"

#include "foundation/cache_encoding.h"
#include "gui/skin/pelkor.h"

namespace home {

bool HomeIcon::save(foundation::Writer&, int)
{
    // True, so that a kind without a record does not look like a failed write.
    return true;
}

void HomeIcon::show_delete_mark(bool)
{
}

gui::Pair HomeIcon::centre() const
{
    // Position and half size are cut to whole numbers separately: x 10.7 with width 45 gives 10 +
    // 22 = 32, not 33.
    return {static_cast<int>(position_x) + static_cast<int>(size().x * 0.5),
        static_cast<int>(position_y) + static_cast<int>(size().y * 0.5)};
}

void HomeIcon::load_icon_node(const gui::PropertiesImpl& skin, std::u16string_view node_name)
{
    if (!load_from_skin(skin, node_name))
        pelkor::throw_node_not_found_in_skin(std::u16string(node_name));
}

bool save_icon_record(
    foundation::Writer& writer, int page, const std::u16string& key, const std::u16string& parameter)
{
    // Stops at the first write that fails, leaving the rest of the record out.
    return foundation::write_int(writer, page, 4) && foundation::write_string(writer, key)
        && foundation::write_string(writer, parameter);
}

std::u16string button_name(std::u16string_view node_name)
{
    constexpr std::u16string_view ending = u"Icon";
    // "PlusIcon" gives "btnPlus"; a name without the ending is kept whole.
    if (node_name.ends_with(ending))
        node_name.remove_suffix(ending.size());
    return u"btn" + std::u16string(node_name);
}

} // namespace home
