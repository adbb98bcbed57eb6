/*
 * Lets the user tick entries of an applet map and posts the keys of the ticked ones. show() copies
 * keys and titles into sorted rows, and the check bits share their index, so the order holds until
 * the next show(). The rows' elements are made from the map itself, looked up by key at that
 * moment. Both buttons close the form, but only confirming posts.
 */
#include "home/forms/form_list.h"

#include "device/notification_center.h"
#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "foundation/strings.h"
#include "home/forms/applet_item.h"

#include <algorithm>

namespace home {

FormList::FormList(gui::PropertiesImpl& properties)
    : Form(properties)
{
    foundation::Stopwatch watch;
    reload_skin(properties);
    foundation::get_log() << "load FormList " << watch.lap() << "\n";
}

void FormList::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormList");
    bind_button(btnBack, u"btnBack");
    bind_button(btnConfirm, u"btnConfirm");
    bind_list(listApps, u"listApps");
}

void FormList::show(const AppletMap& applets, const std::u16string& form_key)
{
    shown = true;
    source = &applets;
    key = form_key;
    // Bits and rows each get one entry per applet. on_click indexes the bits by row with no check
    // of its own, so the two must stay equally long.
    check_bits.assign(applets.size(), false);
    rows.clear();
    for (const auto& [map_key, applet] : applets)
        rows.emplace_back(map_key, applet.title);
    // The map is ordered by key, so the rows are sorted by title, without regard to case; each key
    // moves along with its title.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return foundation::to_lower_copy(a.second) < foundation::to_lower_copy(b.second);
    });
    listApps->reset(row_count());
    push(gui::Overlay::no);
}

void FormList::close_form()
{
    close();
    shown = false;
}

void FormList::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    if (&button == btnBack) {
        close_form();
    } else if (&button == btnConfirm) {
        device::Notification notification;
        notification.flags[device::notify::add_applets] = 1;
        // What is posted are map keys, not titles, in the order shown. With nothing ticked the
        // notification still goes out, without names.
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (check_bits[row])
                notification.names.push_back(rows[row].first);
        notification.key = key;
        if (auto* centre = device::NotificationCenter::instance())
            centre->post(notification);
        close_form();
    }
}

void FormList::on_notification(const device::Notification& notification)
{
    // The applet map may have been filled again since the rows were taken; the list shows the
    // rows, so it is counted by them and never asks for a row that does not exist.
    if (notification.flags[device::notify::reset_chooser] && shown)
        listApps->reset(row_count());
    if (notification.flags[device::notify::close_forms])
        close_form();
}

void FormList::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    // source is null until the first show().
    if (source == nullptr || index < 0 || index >= row_count())
        return;
    const auto& [map_key, title] = rows[static_cast<std::size_t>(index)];
    // The key is needed here, as a row's number says nothing about its place in the map once the
    // rows are sorted by title.
    if (auto found = source->find(map_key); found != source->end()) {
        out = std::make_unique<AppletItem>(skin(), found->second, check_bits);
        return;
    }
    // An applet gone from the map since the rows were taken keeps its title and the skin's
    // picture.
    device::Applet gone;
    gone.title = title;
    out = std::make_unique<AppletItem>(skin(), gone, check_bits);
}

void FormList::on_item_activated(gui::VListElement& list, int index)
{
    if (index < 0 || index >= static_cast<int>(check_bits.size()))
        return;
    // A second tap clears the tick, and only the tapped row is refreshed.
    check_bits[static_cast<std::size_t>(index)] = !check_bits[static_cast<std::size_t>(index)];
    list.refresh_item(index);
}

} // namespace home
