/*
 * Fills the finder's three kinds of row from their skin nodes. The folder and file rows take a
 * path but show just its file name, and the file row also hands the caller's icon to its icon
 * node. The way up shows a fixed translated text.
 */
#include "home/forms/finder_rows.h"

#include "foundation/paths.h"
#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"

namespace home {

namespace {

void load_row(gui::ItemElement& row, const gui::PropertiesImpl& properties, std::u16string_view node)
{
    // Loading comes first in each constructor because the children bound afterwards are looked up
    // in the tree it builds.
    if (!row.load_from_skin(properties, node))
        pelkor::throw_node_not_found_in_skin(std::u16string(node));
}

} // namespace

FinderEllipsis::FinderEllipsis(const gui::PropertiesImpl& properties)
{
    load_row(*this, properties, u"FinderEllipsis");
    gui::bind_child(text, *this, u"text");
    text->set_text(properties.translate(u"FINDER_ELLIPSIS"));
}

FinderFolder::FinderFolder(const gui::PropertiesImpl& properties, const std::u16string& path)
{
    load_row(*this, properties, u"FinderFolder");
    gui::bind_child(text, *this, u"text");
    text->set_text(foundation::get_file_name(path));
}

FinderFile::FinderFile(
    const gui::PropertiesImpl& properties, const std::u16string& path, platform::HICON icon)
{
    load_row(*this, properties, u"FinderFile");
    gui::bind_child(text, *this, u"text");
    gui::bind_child(iconnode, *this, u"iconnode");
    text->set_text(foundation::get_file_name(path));
    // Drawn at the size the skin gives the row's icon.
    iconnode->set_hicon(icon, TakeDesignSize::yes);
}

} // namespace home
