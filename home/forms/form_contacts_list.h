#pragma once

// The list of all contacts, sorted by name, from which the user picks the ones to put on the
// home screen; a ruler of first letters beside it jumps to the first contact of a letter and
// shows the letter in a hint while the pen is on it.

#include "device/notification_listener.h"
#include "gui/elements/alphabet_ruler.h"
#include "gui/elements/skin_element.h"
#include "home/forms/form.h"

#include <string>
#include <vector>

namespace home {

class FormContactsList final : public Form, public device::NotificationListener, public gui::RulerCallback {
public:
    struct Row {
        int id = 0;
        std::u16string name;
    };

    explicit FormContactsList(gui::PropertiesImpl& properties);

    void show();
    // Rebuilds the rows, clears the selection and hands the ruler its letters.
    void fill();
    void close_form();

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_notification(const device::Notification& notification) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;
    void on_item_activated(gui::VListElement& list, int index) override;
    void on_letter(gui::AlphabetRuler& ruler, const gui::RulerLetter& letter) override;

    bool is_shown() const { return shown; }
    const std::vector<Row>& row_list() const { return rows; }
    const std::vector<bool>& selection() const { return check_bits; }
    const gui::AlphabetRuler& letter_ruler() const { return ruler; }
    gui::VListElement* list_element() const { return list; }
    gui::ButtonElement* confirm_button() const { return btnConfirm; }
    gui::Element* hint_element() const { return hint; }

private:
    gui::VListElement* list = nullptr;
    gui::ButtonElement* btnBack = nullptr;
    gui::ButtonElement* btnConfirm = nullptr;
    gui::AlphabetRuler ruler {*this, u"AlphabetRulerText"};
    std::vector<bool> check_bits;
    std::vector<Row> rows;
    gui::Element* hint = nullptr;
    bool shown = false;
    // The row node of the skin, loaded once for the rows to copy; made again after a skin change.
    std::unique_ptr<gui::SkinElement> row_template;
};

} // namespace home
