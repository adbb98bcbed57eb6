#pragma once

// The file browser from which the user picks a file to put on the home screen: the way up,
// then the folders, then the files of one folder, and the folder kept between openings. It
// never leaves the device's root.

#include "device/notification_listener.h"
#include "foundation/find_files.h"
#include "home/forms/form.h"
#include "platform/types.h"

#include <map>
#include <string>

namespace home {

class FormFinder final : public Form, public device::NotificationListener {
public:
    explicit FormFinder(gui::PropertiesImpl& properties);
    ~FormFinder() override;

    void show();
    void browse(const std::u16string& folder);
    void close_form();

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;
    void on_item_activated(gui::VListElement& list, int index) override;

    bool is_shown() const { return shown; }
    const std::u16string& current_folder() const { return folder; }
    bool is_at_root() const { return at_root; }
    const std::vector<std::u16string>& folders() const { return collector.directories; }
    const std::vector<std::u16string>& files() const { return collector.files; }
    gui::VListElement* list() const { return listFinder; }

    // The folder itself when it exists, else its nearest existing ancestor, at the latest the
    // root.
    static std::u16string nearest_existing_folder(const std::u16string& folder);

private:
    int first_folder_row() const { return at_root ? 0 : 1; }
    platform::HICON small_icon(const std::u16string& path);

    bool shown = false;
    gui::ButtonElement* btnBack = nullptr;
    gui::VListElement* listFinder = nullptr;
    std::u16string folder = u"/";
    foundation::FileCollector collector;
    bool at_root = true;
    // The small icons of the files listed, by path, kept for the form's life and destroyed
    // with it.
    std::map<std::u16string, platform::HICON> file_icons;
};

} // namespace home
