#pragma once

// The element bases of forms, popup menus and list rows.

#include "gui/elements/element.h"
#include "gui/graphics/colour.h"

#include <cstdint>

namespace gui {

class VListElement;

class SkinElement : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;

    // Read from the skin and offered to subclasses; nothing draws with it here.
    Colour outside_color() const { return surround_colour; }
    // As take_loaded, with what this base's own load read.
    bool take_loaded_skin(const SkinElement& loaded);
    std::unique_ptr<Element> copy_loaded() const override;

private:
    Colour surround_colour {0, 0, 0, 255};
};

// Why the list places a row: it comes into view, or it stays and shows its entry again (its
// index or its entry changed).
enum class RowPlacement : int { refreshed = 0, loaded = 1 };

// A row of a vertical list, with the row state the list keeps for it.
class ItemElement : public SkinElement {
public:
    // Called by the list after it set the index.
    virtual void update(VListElement& list, RowPlacement flag);

    int index = -1;
    double displayed_height = 0.0;
    std::uint8_t animating = 0;
    std::uint8_t selectable = 1;
};

} // namespace gui
