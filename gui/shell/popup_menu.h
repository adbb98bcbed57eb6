#pragma once

// A skinned menu shown as an overlay form over the dimmed screen. Its owner answers, by name,
// with the entries of a menu, or carries out the command of that name and answers with none.

#include "gui/elements/button_element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/shell/menu_item.h"
#include "gui/skin/properties.h"

#include <string>
#include <vector>

namespace gui {

class PopupMenu;

class MenuListener {
public:
    virtual ~MenuListener() = default;
    // Fills the entries of the named menu, or carries out the command and leaves them empty.
    // An empty name and caption tell that the menu was cancelled.
    virtual void on_menu(PopupMenu& menu, const std::u16string& name, const std::u16string& caption,
        std::vector<MenuItem>& items)
        = 0;
};

enum class FromOutside { no, yes };

class PopupMenu final : public SkinListener, public SkinElement, public VListAdapter, public ButtonListener {
public:
    PopupMenu(
        PropertiesImpl& skin, MenuListener* listener, std::u16string node_name, std::u16string item_template);
    ~PopupMenu() override;

    void open(const std::u16string& name, const std::u16string& text, FromOutside from_outside);

    void reload_skin(PropertiesImpl& properties) override;
    void create_item(std::unique_ptr<Element>& out, VListElement& list, int index) override;
    void on_item_activated(VListElement& list, int index) override;
    bool on_key(const KeyEvent& event) override;
    void on_click(ButtonElement& button, const ButtonEvent& event) override;

    const std::vector<MenuItem>& items() const { return entries; }
    const std::u16string& item_template() const { return row_template; }
    PropertiesImpl& skin_properties() const { return *properties(); }
    VListElement* list() const { return list_child; }
    Element* panel() const { return panel_child; }
    Element* caption() const { return caption_child; }

private:
    void cancel();
    bool same_names(const std::vector<MenuItem>& other) const;

    PopupMenu* self = this;
    std::u16string menu_node;
    std::u16string row_template;
    VListElement* list_child = nullptr;
    ButtonElement* cancel_button = nullptr;
    Element* panel_child = nullptr;
    Element* caption_child = nullptr;
    MenuListener* menu_listener = nullptr;
    std::vector<MenuItem> entries;
};

// One row of the menu's list.
class MenuItemElement final : public ItemElement, public ButtonListener {
public:
    explicit MenuItemElement(PopupMenu& menu)
        : owner(menu)
    {
    }

    void update(VListElement& list, RowPlacement flag) override;
    void on_click(ButtonElement& button, const ButtonEvent& event) override;

private:
    PopupMenu& owner;
    ButtonElement* help_button = nullptr;
    ButtonElement* minimize_button = nullptr;
    ButtonElement* exit_button = nullptr;
};

} // namespace gui
