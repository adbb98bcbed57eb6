/*
 * Browses one folder at a time and posts the path of the file the user picks. browse() is the one
 * place that changes the folder: it checks the path, collects and sorts the entries and resets the
 * list. create_item and on_item_activated then turn a row index back into the way up, a folder or
 * a file. Opening the form, or hearing that files changed, first climbs to a folder that still
 * exists.
 */
#include "home/forms/form_finder.h"

#include "device/notification_center.h"
#include "foundation/file_info.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "home/forms/finder_rows.h"
#include "platform/gdi/icons.h"

#include <algorithm>

namespace home {

namespace {

// An empty path counts as the root as well, so callers turn it into "/" before they use it.
bool is_root(const std::u16string& folder)
{
    return folder.empty() || folder == u"/" || folder == u"\\";
}

bool is_separator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

// A folder the finder may show: absolute, and with no component that climbs or stays.
bool stays_inside_root(const std::u16string& folder)
{
    if (is_root(folder))
        return true;
    if (!is_separator(folder.front()))
        return false;
    // Walks the components after the leading separator. "/a/../b" yields "a" and then "..", which
    // refuses the path, while a name such as "..b" passes because whole components are compared. A
    // trailing separator yields one empty part, which is accepted.
    std::size_t start = 1;
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !is_separator(folder[end]))
            ++end;
        const std::u16string_view part(folder.data() + start, end - start);
        if (part == u".." || part == u".")
            return false;
        start = end + 1;
    }
    return true;
}

void sort_without_case(std::vector<std::u16string>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const std::u16string& a, const std::u16string& b) {
        return foundation::to_lower_copy(a) < foundation::to_lower_copy(b);
    });
}

} // namespace

FormFinder::FormFinder(gui::PropertiesImpl& properties)
    : Form(properties)
{
    reload_skin(properties);
    folder = u"/";
}

// The map holds the handles for as long as the form lives, so a row that was given one must not
// destroy it.
FormFinder::~FormFinder()
{
    for (const auto& [path, icon] : file_icons)
        platform::DestroyIcon(icon);
}

void FormFinder::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormFinder");
    bind_button(btnBack, u"btnBack");
    bind_list(listFinder, u"listFinder");
}

std::u16string FormFinder::nearest_existing_folder(const std::u16string& start)
{
    // A path that fails the check is not repaired; the search starts from the root instead.
    std::u16string folder = stays_inside_root(start) ? start : u"/";
    // Every step shortens the path, and the root ends the climb whether or not the host
    // reports it as existing.
    while (!is_root(folder) && !foundation::FileInfo(folder).exists()) {
        std::u16string parent = foundation::get_parent_dir(folder);
        // A parent no shorter than its child would keep the loop from ending, so the root is
        // returned.
        if (parent.size() >= folder.size())
            return u"/";
        folder = std::move(parent);
    }
    return is_root(folder) ? u"/" : folder;
}

void FormFinder::browse(const std::u16string& requested)
{
    // Refused paths and every spelling of the root become "/", so the folder stored below has
    // passed the check whoever called.
    const std::u16string target = stays_inside_root(requested) && !is_root(requested) ? requested : u"/";
    collector.files.clear();
    collector.directories.clear();
    foundation::find_files(collector, target, u"*", u"*", foundation::Recurse::no);
    // The program writes its paths with forward slashes; the find joins with the device's.
    for (auto* paths : {&collector.directories, &collector.files})
        for (auto& path : *paths)
            path = foundation::to_forward_slashes(path);
    folder = target;
    // first_folder_row() reads this flag, so it must be set before the rows are counted. Two
    // folders and three files make 5 rows at the root and 6 elsewhere, where row 0 is the way up.
    at_root = is_root(target);
    sort_without_case(collector.directories);
    sort_without_case(collector.files);
    listFinder->reset(
        first_folder_row() + static_cast<int>(collector.directories.size() + collector.files.size()));
}

void FormFinder::show()
{
    shown = true;
    // The folder kept from the last opening may have been removed since.
    browse(nearest_existing_folder(folder));
    push(gui::Overlay::no);
}

void FormFinder::close_form()
{
    close();
    shown = false;
}

void FormFinder::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnBack)
        close_form();
}

void FormFinder::on_notification(const device::Notification& notification)
{
    // Closing comes first and clears shown, so a notification with both flags does not browse
    // again for a closed form.
    if (notification.flags[device::notify::close_forms] && shown)
        close_form();
    if (notification.flags[device::notify::files_changed] && shown)
        browse(nearest_existing_folder(folder));
}

platform::HICON FormFinder::small_icon(const std::u16string& path)
{
    // Icons are kept under the path as listed, before expansion. A failed lookup is not stored, so
    // the next row made for that path asks again.
    if (auto found = file_icons.find(path); found != file_icons.end())
        return found->second;
    platform::SHFILEINFO info;
    const std::u16string expanded = foundation::expand_path(path);
    if (!platform::SHGetFileInfo(
            expanded.c_str(), 0, &info, sizeof(info), platform::SHGFI_ICON | platform::SHGFI_SMALLICON))
        return nullptr;
    file_icons.emplace(path, info.hIcon);
    return info.hIcon;
}

void FormFinder::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    // Below the root with two folders, folders_end is 3: row 0 is the way up, rows 1 and 2 are
    // folders 0 and 1, and row 3 is file 0. A row past the last file leaves out unset.
    const int folders_end = first_folder_row() + static_cast<int>(collector.directories.size());
    if (index < 0)
        return;
    if (index < first_folder_row())
        out = std::make_unique<FinderEllipsis>(skin());
    else if (index < folders_end)
        out = std::make_unique<FinderFolder>(skin(), collector.directories[index - first_folder_row()]);
    else if (index - folders_end < static_cast<int>(collector.files.size())) {
        const std::u16string& path = collector.files[index - folders_end];
        out = std::make_unique<FinderFile>(skin(), path, small_icon(path));
    }
}

void FormFinder::on_item_activated(gui::VListElement&, int index)
{
    // The rows are divided exactly as in create_item; the two must change together, or a tap would
    // open something other than the row shows.
    const int folders_end = first_folder_row() + static_cast<int>(collector.directories.size());
    if (index < 0)
        return;
    if (index < first_folder_row()) {
        browse(foundation::get_parent_dir(folder));
    } else if (index < folders_end) {
        // A copy: browsing clears the list the path lives in.
        const std::u16string chosen = collector.directories[index - first_folder_row()];
        browse(chosen);
    } else if (index - folders_end < static_cast<int>(collector.files.size())) {
        device::Notification notification;
        notification.flags[device::notify::add_file] = 1;
        notification.path = collector.files[index - folders_end];
        if (auto* centre = device::NotificationCenter::instance())
            centre->post(notification);
        // Picking a file ends the browsing, even with no centre to post to; picking a folder keeps
        // the form open.
        close_form();
    }
}

} // namespace home
