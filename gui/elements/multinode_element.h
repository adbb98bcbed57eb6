#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

namespace gui {

class MultiNodeElement;

// Hears the button children of a multinode on its behalf.
class MultiNodeClickHook final : public ButtonListener {
public:
    explicit MultiNodeClickHook(MultiNodeElement& owner)
        : m_owner(owner)
    {
    }
    void on_click(ButtonElement& button, ButtonEvent const& event) override;
    void on_press(ButtonElement& button, ButtonEvent const& event) override;

private:
    MultiNodeElement& m_owner;
};

// The "multinode" kind: shows one child at a time, steps through them on clicks of the shown
// button child or on a timer ("movie"), and tells its listener of every change.
class MultiNodeElement : public Element {
public:
    struct Entry {
        ButtonElement* button = nullptr;
        double delay = -1.0; // below 0: the multinode's own delay
    };

    void add_child(std::unique_ptr<Element> child, std::size_t index, PropertiesImpl const& skin,
        SkinNode const* node, std::u16string const& type) override;
    void load(PropertiesImpl const& skin, SkinNode const* node) override;
    void remove_child(Element* child, std::size_t index) override;
    void life_cycle(double dt) override;

    // Adds a child the way loading does, with its own delay (-1.0 for the multinode's).
    void append_entry(std::unique_ptr<Element> child, double delay);

    void set_current(std::uint32_t index, std::uint8_t flag);
    void select_next(std::uint8_t flag);
    void refresh_visibility();

    std::uint32_t current() const { return m_current; }
    std::vector<Entry> const& entries() const { return m_entries; }
    MultiNodeListener* multinode_listener() const { return m_multinode_listener; }
    void bind_listener(MultiNodeListener* listener) { m_multinode_listener = listener; }
    void set_multinode_listener(MultiNodeListener* listener);
    void set_delay(double seconds) { m_delay = seconds; }
    void set_movie(bool movie) { m_movie = movie; }
    // Gives every button child this label.
    void set_label(std::u16string const& label);

private:
    friend class MultiNodeClickHook;
    void adopt(std::unique_ptr<Element> child, std::size_t index, double delay, bool is_button);
    bool is_current_button(ButtonElement const& button) const;

    MultiNodeListener* m_multinode_listener = nullptr;
    MultiNodeClickHook click_hook {*this};
    std::vector<Entry> m_entries;
    std::uint32_t m_current = 0;
    double m_delay = 1.0;
    bool m_movie = false;
    std::u16string m_label;
    double elapsed = 0.0;
};

std::unique_ptr<Element> create_multinode_element();

} // namespace gui
