#pragma once

#include "gui/elements/element.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gui {

// The "htable" and "vtable" kinds: a row or a column of the visible children. Along the table's
// axis each child gets its minimum while there is room, grows in equal steps toward its
// preferred size, and the space left over goes to the children with a positive ratio.
class TableElement : public Element {
public:
    enum class Axis { x, y };

    void add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl& skin,
        const SkinNode* node, const std::u16string& type) override;
    void on_child_visibility_changed() override;
    void measure_x(SizeRange& range) override;
    void measure_y(SizeRange& range) override;
    void layout_x() override;
    void layout_y() override;

    void append_child(std::unique_ptr<Element> child, std::int32_t ratio);
    void insert_child_with_ratio(std::unique_ptr<Element> child, std::size_t index, std::int32_t ratio);
    const std::vector<std::int32_t>& ratios() const { return weights; }

protected:
    explicit TableElement(Axis along)
        : axis(along)
    {
    }

    std::unique_ptr<Element> remove_child(Element* child, std::size_t index) override;

private:
    void measure_along(SizeRange& range);
    void layout_along();

    Axis axis;
    std::vector<std::int32_t> weights;
};

class HTableElement final : public TableElement {
public:
    HTableElement()
        : TableElement(Axis::x)
    {
    }
};

class VTableElement final : public TableElement {
public:
    VTableElement()
        : TableElement(Axis::y)
    {
    }
};

std::unique_ptr<Element> create_htable_element();
std::unique_ptr<Element> create_vtable_element();

// How a table shares out its room along its axis: the sizes of the visible children, from their
// ranges, borders and ratios. Kept apart from the elements so that it can be reasoned about alone.
struct TableSlot {
    int preferred = 0;
    int minimum = 0;
    int borders = 0;
    int ratio = 0;
    bool visible = false;
    int size = 0;
};
// False when not even the borders fit: every visible child then gets no room at all.
bool share_table_room(std::vector<TableSlot>& slots, int width);

} // namespace gui
