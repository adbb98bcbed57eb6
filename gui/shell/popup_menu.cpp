/*
 * Shows a menu as a form whose entries come from a listener and whose look comes from the skin.
 * open asks the listener for the entries under a name, then refreshes the rows in place, shows a
 * new list, or closes the menu when no entries came back. The menu is the list's adapter and
 * supplies row elements, which read their entry by index from the menu's shared entries. Choosing
 * a row or clicking one of its buttons calls open again with that name, so submenus and commands
 * take the same path.
 */
#include "gui/shell/popup_menu.h"

#include "gui/elements/bind_child.h"
#include "gui/elements/key_table.h"
#include "gui/shell/application.h"
#include "gui/skin/pelkor.h"

namespace gui {

namespace {

// A text element is found by id; the caption is any element with that id that shows text.
void set_caption_text(Element* caption, const std::u16string& text)
{
    // A skin may leave the caption out: reload_skin accepts a null caption but throws for a
    // missing panel.
    if (caption != nullptr)
        caption->set_attribute(caption->id(), text);
}

} // namespace

PopupMenu::PopupMenu(
    PropertiesImpl& skin, MenuListener* listener, std::u16string node_name, std::u16string item_template)
    : SkinListener(skin)
    , menu_node(std::move(node_name))
    , row_template(std::move(item_template))
    , menu_listener(listener)
{
    // Relies on menu_node, which the initialiser list has already set.
    reload_skin(skin);
    // A closed menu is hidden, so that opening it plays its visibility animation.
    set_visible(false);
}

PopupMenu::~PopupMenu()
{
    // The application must not keep a form that is about to vanish, and an animated removal would
    // outlast the object.
    if (Application* application = Application::instance())
        application->remove_form(*this, Animate::no);
}

void PopupMenu::reload_skin(PropertiesImpl& properties)
{
    // Cleared before loading, so that a load that throws leaves no pointer from the previous skin
    // behind.
    list_child = nullptr;
    cancel_button = nullptr;
    panel_child = nullptr;
    caption_child = nullptr;
    if (!load_from_skin(properties, menu_node))
        pelkor::throw_node_not_found_in_skin(menu_node);
    panel_child = find(u"panel");
    if (panel_child == nullptr)
        pelkor::throw_node_not_found(id(), u"panel");
    caption_child = find(u"caption");
    bind_child(list_child, *this, u"vlist");
    list_child->set_adapter(this);
    try_bind_child(cancel_button, *this, u"cancel", static_cast<ButtonListener*>(this));
    // The entries survive a change of skin, so the list gets their count again; during
    // construction it is 0.
    list_child->reset(static_cast<int>(entries.size()));
}

// Compares names and their order only. Entries that differ just in text, enabled state or check
// mark count as the same, because refreshing the rows is enough to show that.
bool PopupMenu::same_names(const std::vector<MenuItem>& other) const
{
    if (other.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < other.size(); ++i)
        if (other[i].name != entries[i].name)
            return false;
    return true;
}

void PopupMenu::open(const std::u16string& name, const std::u16string& text, FromOutside from_outside)
{
    std::u16string caption_text = text.empty() ? properties()->translate(name) : text;
    std::vector<MenuItem> fresh;
    if (menu_listener != nullptr)
        menu_listener->on_menu(*self, name, caption_text, fresh);
    // Must be worked out before entries is overwritten. An empty answer does not count as
    // unchanged, even against an empty menu, so that it reaches the closing branch below.
    bool unchanged = from_outside == FromOutside::no && !fresh.empty() && same_names(fresh);
    entries = std::move(fresh);
    set_caption_text(caption_child, caption_text);
    // For instance, a chosen entry that only switches its own check mark: the rows are redrawn
    // while the panel stays in view, without a new opening animation.
    if (unchanged) {
        list_child->refresh_all();
        return;
    }
    Application* application = Application::instance();
    // Hidden first, so that show_animated at the end starts from a hidden panel for a submenu as
    // well.
    panel_child->set_visible(false);
    list_child->reset(static_cast<int>(entries.size()));
    // No entries means there is nothing further to choose, as after a plain command, and the menu
    // closes.
    if (entries.empty()) {
        if (application != nullptr)
            application->remove_form(*this, Animate::yes);
        return;
    }
    if (application != nullptr) {
        // A menu opened from outside is pushed as a new overlay; one that moves on to a submenu is
        // already a form and is only placed again for its new content.
        if (from_outside == FromOutside::yes)
            application->push_form(*this, Overlay::yes, Animate::yes);
        else
            application->place_form(*this);
    }
    panel_child->show_animated(true);
}

void PopupMenu::create_item(std::unique_ptr<Element>& out, VListElement&, int)
{
    // The row starts blank and the index is not used; MenuItemElement::update fills it in later.
    out = std::make_unique<MenuItemElement>(*this);
}

void PopupMenu::on_item_activated(VListElement&, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return;
    // A copy, because open replaces entries while its parameters still refer to this name and
    // text.
    MenuItem entry = entries[static_cast<std::size_t>(index)];
    if (entry.enabled != 0)
        open(entry.name, entry.text, FromOutside::no);
}

void PopupMenu::cancel()
{
    std::vector<MenuItem> scratch;
    // An empty name and text tell the listener that the menu was cancelled; whatever it puts into
    // scratch is dropped.
    if (menu_listener != nullptr)
        menu_listener->on_menu(*self, {}, {}, scratch);
    if (Application* application = Application::instance())
        application->remove_form(*this, Animate::yes);
}

bool PopupMenu::on_key(const KeyEvent& event)
{
    // Covers Escape and the phone's Back key, which both map to this code. Only the press cancels;
    // the release goes to the base class.
    if (event.key_code == key::backspace && event.down != 0) {
        cancel();
        return true;
    }
    return SkinElement::on_key(event);
}

void PopupMenu::on_click(ButtonElement&, const ButtonEvent&)
{
    cancel();
}

void MenuItemElement::update(VListElement&, RowPlacement)
{
    const auto& entries = owner.items();
    // A row whose index lies outside the current entries keeps its look instead of reading past
    // the end.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return;
    const MenuItem& entry = entries[static_cast<std::size_t>(index)];
    // A disabled entry with the template "Row" loads the node "RowDisabled", so the skin must hold
    // both; a missing node throws.
    std::u16string node = entry.element_template.empty() ? owner.item_template() : entry.element_template;
    if (entry.enabled == 0)
        node += u"Disabled";
    PropertiesImpl& skin = owner.skin_properties();
    if (!load_from_skin(skin, node))
        pelkor::throw_node_not_found_in_skin(node);
    // The row of this name keeps the text its skin node gives it.
    if (entry.name != u"Magic4Buttons")
        set_attribute(u"#text", entry.text.empty() ? skin.translate(entry.name) : entry.text);
    if (Element* separator = find(u"separator"))
        separator->set_visible(entry.separator != 0);
    if (Element* checked = find(u"checked"))
        checked->set_visible(entry.checked != 0);
    help_button = minimize_button = exit_button = nullptr;
    // The three results are stored first and combined afterwards; binding inside one && expression
    // would stop at the first missing button and leave the others unbound.
    bool help = try_bind_child(help_button, *this, u"Help", static_cast<ButtonListener*>(this));
    bool minimize = try_bind_child(minimize_button, *this, u"Minimize", static_cast<ButtonListener*>(this));
    bool exit = try_bind_child(exit_button, *this, u"Exit", static_cast<ButtonListener*>(this));
    // A row with all its command buttons is worked through them, not chosen as a whole.
    selectable = help && minimize && exit ? 0 : 1;
}

void MenuItemElement::on_click(ButtonElement& button, const ButtonEvent&)
{
    // The button's id serves as the entry name, so a click on "Exit" reaches the listener just as
    // a chosen row of that name would.
    owner.open(button.id(), button.label(), FromOutside::no);
}

} // namespace gui
