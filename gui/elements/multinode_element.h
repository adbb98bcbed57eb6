#pragma once

#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

class MultiNodeElement;

// Hears the button children of a multinode on its behalf.
class MultiNodeClickHook final : public ButtonListener {
public:
    explicit MultiNodeClickHook(MultiNodeElement& multinode)
        : owner(multinode)
    {
    }
    void on_click(ButtonElement& button, const ButtonEvent& event) override;
    void on_press(ButtonElement& button, const ButtonEvent& event) override;

private:
    MultiNodeElement& owner;
};

// The "multinode" kind: shows one child at a time, steps through them on clicks of the shown
// button child or on a timer ("movie"), and tells its listener of every change.
class MultiNodeElement : public Element {
public:
    struct Entry {
        ButtonElement* button = nullptr;
        double delay = -1.0; // below 0: the multinode's own delay
    };

    void add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl& skin,
        const SkinNode* node, const std::u16string& type) override;
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void life_cycle(double dt) override;

    // Adds a child the way loading does, with its own delay (-1.0 for the multinode's).
    void append_entry(std::unique_ptr<Element> child, double seconds);

    void set_current(std::uint32_t index, std::uint8_t flag);
    void select_next(std::uint8_t flag);
    void refresh_visibility();

    std::uint32_t current() const { return current_index; }
    const std::vector<Entry>& entries() const { return entry_list; }
    MultiNodeListener* multinode_listener() const { return handler; }
    void bind_listener(MultiNodeListener* listener) { handler = listener; }
    void set_multinode_listener(MultiNodeListener* listener);
    void set_delay(double seconds) { delay = seconds; }
    void set_movie(bool on);
    // Gives every button child this label.
    void set_label(const std::u16string& text);

protected:
    std::unique_ptr<Element> remove_child(Element* child, std::size_t index) override;

private:
    friend class MultiNodeClickHook;
    void adopt(std::unique_ptr<Element> child, std::size_t index, double entry_delay, bool is_button);
    bool is_current_button(const ButtonElement& button) const;

    MultiNodeListener* handler = nullptr;
    MultiNodeClickHook click_hook {*this};
    std::vector<Entry> entry_list;
    std::uint32_t current_index = 0;
    double delay = 1.0;
    bool movie = false;
    std::u16string label;
    double elapsed = 0.0;
};

std::unique_ptr<Element> create_multinode_element();

} // namespace gui
