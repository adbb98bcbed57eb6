/*
 * Lines up visible children in a row or column and shares the table's length among them.
 * layout_along collects each child's range, borders and ratio into slots, share_table_room sets
 * the slot sizes, and the children are then placed one after another. The same code serves both
 * axes through AxisView, while the axis across the table is left to the base class. The ratios
 * live in a list parallel to the children, so inserting and removing have to change both at the
 * same index.
 */
#include "gui/elements/table_element.h"

#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

std::unique_ptr<Element> create_htable_element()
{
    return std::make_unique<HTableElement>();
}

std::unique_ptr<Element> create_vtable_element()
{
    return std::make_unique<VTableElement>();
}

namespace {

// One share of a total handed out in proportion: the part between two running totals.
int proportional_share(std::int64_t total, std::int64_t before, std::int64_t upto, std::int64_t whole)
{
    return static_cast<int>(total * upto / whole - total * before / whole);
}

// Used when the minimums don't fit: a room of 50 for minimums 40 and 60 gives 20 and 30. The
// caller has a positive room no larger than the sum, so the sum can't be zero here.
void share_in_proportion_to_minimums(std::vector<TableSlot>& slots, int room, std::int64_t sum_minimum)
{
    std::int64_t handed = 0;
    for (TableSlot& s : slots) {
        if (!s.visible)
            continue;
        s.size = proportional_share(room, handed, handed + s.minimum, sum_minimum);
        handed += s.minimum;
    }
}

// Grows the children from their minimums toward their preferred sizes in equal passes; what a
// child at its preferred size cannot take goes on to the next pass.
void grow_toward_preferred(std::vector<TableSlot>& slots, int grow, int growing)
{
    for (TableSlot& s : slots)
        if (s.visible)
            s.size = s.minimum;
    // With 10 to hand out and two children lacking 2 and 20, the first pass offers 5 each. The
    // first child takes 2 and returns 3, which the second gets in the next pass, ending 8 larger.
    // Something is left over only when a child has reached its preferred size, so the number still
    // growing falls with each further pass and the loop ends.
    while (grow != 0 && growing > 0) {
        std::int64_t handed = 0;
        int leftover = 0;
        int still_growing = 0;
        for (TableSlot& s : slots) {
            if (!s.visible || s.size >= s.preferred)
                continue;
            // Rounds by running totals, so that no unit is lost when the amount doesn't divide
            // evenly.
            const int share = static_cast<int>((handed + grow) / growing - handed / growing);
            handed += grow;
            const int room = s.preferred - s.size;
            if (share < room) {
                s.size += share;
                ++still_growing;
            } else {
                s.size = s.preferred;
                leftover += share - room;
            }
        }
        grow = leftover;
        growing = still_growing;
    }
}

// A surplus of 30 with ratios 1 and 2 adds 10 and 20. When no child has a positive ratio, the
// surplus stays unused at the end of the table.
void share_surplus_by_ratio(std::vector<TableSlot>& slots, int surplus)
{
    std::int64_t sum_ratio = 0;
    for (const TableSlot& s : slots)
        if (s.visible)
            sum_ratio += s.ratio;
    if (surplus <= 0 || sum_ratio <= 0)
        return;
    std::int64_t handed = 0;
    for (TableSlot& s : slots) {
        if (!s.visible || s.ratio <= 0)
            continue;
        s.size += proportional_share(surplus, handed, handed + s.ratio, sum_ratio);
        handed += s.ratio;
    }
}

} // namespace

// Picks one of three cases after taking off the borders: squeeze below the minimums, grow between
// minimum and preferred, or go past the preferred sizes. A width of 100 with borders of 10 leaves
// 90; two children with minimum 30 and preferred 50 then grow by 15 each to 45.
bool share_table_room(std::vector<TableSlot>& slots, int width)
{
    std::int64_t sum_preferred = 0;
    std::int64_t sum_minimum = 0;
    std::int64_t room = width;
    int flexible = 0;
    for (TableSlot& s : slots) {
        s.size = 0;
        if (!s.visible)
            continue;
        // A negative ratio would take room away from the others; it counts as none.
        s.ratio = std::max(s.ratio, 0);
        sum_preferred += s.preferred;
        sum_minimum += s.minimum;
        room -= s.borders;
        // Only children with some span between minimum and preferred count as takers in the first
        // growing pass.
        if (s.preferred != s.minimum)
            ++flexible;
    }
    if (room <= 0)
        return false;
    // When the room equals the sum, the proportional shares are exactly the minimums.
    if (room <= sum_minimum) {
        share_in_proportion_to_minimums(slots, static_cast<int>(room), sum_minimum);
        return true;
    }
    const bool all_fit = room > sum_preferred;
    const int grow = static_cast<int>(all_fit ? sum_preferred - sum_minimum : room - sum_minimum);
    grow_toward_preferred(slots, grow, flexible);
    if (all_fit)
        share_surplus_by_ratio(slots, static_cast<int>(room - sum_preferred));
    return true;
}

// A child without a table_ratio gets 0 and so takes no part in the surplus.
void TableElement::add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl& skin,
    const SkinNode* node, const std::u16string&)
{
    insert_child_with_ratio(std::move(child), index, skin.get_int(node, u"table_ratio", 0));
}

// The index must not exceed the number of ratios, and both lists have to be equally long for the
// pair to stay matched.
void TableElement::insert_child_with_ratio(
    std::unique_ptr<Element> child, std::size_t index, std::int32_t ratio)
{
    weights.insert(weights.begin() + index, ratio);
    insert_child(std::move(child), index);
}

void TableElement::append_child(std::unique_ptr<Element> child, std::int32_t ratio)
{
    insert_child_with_ratio(std::move(child), child_count(), ratio);
}

// Without the erase, the children behind the removed one would take over their neighbour's ratio.
std::unique_ptr<Element> TableElement::remove_child(Element* child, std::size_t index)
{
    if (index < weights.size())
        weights.erase(weights.begin() + index);
    return Element::remove_child(child, index);
}

void TableElement::on_child_visibility_changed()
{
    // Hidden children take no room.
    request_layout();
}

// Children add up along the table's axis only; the other axis behaves as in a plain element. The
// three methods below divide the work the same way.
void TableElement::measure_x(SizeRange& range)
{
    if (axis == Axis::x)
        measure_along(range);
    else
        Element::measure_x(range);
}

void TableElement::measure_y(SizeRange& range)
{
    if (axis == Axis::y)
        measure_along(range);
    else
        Element::measure_y(range);
}

void TableElement::layout_x()
{
    if (axis == Axis::x)
        layout_along();
    else
        Element::layout_x();
}

void TableElement::layout_y()
{
    if (axis == Axis::y)
        layout_along();
    else
        Element::layout_y();
}

namespace {

// Picks the x or y half of an element's geometry, so that measuring and layout along the table are
// written once.
struct AxisView {
    bool along_x;
    SizeRange range(Element& e) const { return along_x ? e.get_width_range() : e.get_height_range(); }
    Anchor anchor(const Element& e) const { return along_x ? e.anchor_x() : e.anchor_y(); }
    int bmin(const Element& e) const { return along_x ? e.border_min().x : e.border_min().y; }
    int bmax(const Element& e) const { return along_x ? e.border_max().x : e.border_max().y; }
    int start(const Element& e) const { return along_x ? e.position().x : e.position().y; }
    int extent(const Element& e) const { return along_x ? e.size().x : e.size().y; }
    int design(const Element& e) const { return along_x ? e.design_size().x : e.design_size().y; }
    void place(Element& e, int at, int length) const
    {
        if (along_x)
            e.place_x(at, length);
        else
            e.place_y(at, length);
    }
};

} // namespace

// Sums the preferred extents, borders included, and takes the minimum as that sum less what the
// children can give up: a sum of 100 with 20 to give up makes 80. The incoming range is only ever
// raised.
void TableElement::measure_along(SizeRange& range)
{
    const AxisView view {axis == Axis::x};
    range.preferred = std::max(range.preferred, view.design(*this));
    int sum = 0;
    int slack = 0;
    for (const auto& c : children()) {
        if (!c->visible())
            continue;
        const SizeRange r = view.range(*c);
        sum += anchor_min_extent(view.anchor(*c), view.bmin(*c), r.preferred, view.bmax(*c));
        slack += r.preferred - r.minimum;
    }
    range.preferred = std::max(range.preferred, sum);
    range.minimum = std::max(range.minimum, sum - slack);
}

void TableElement::layout_along()
{
    const AxisView view {axis == Axis::x};
    // One slot per child, hidden ones included, so that slots, children and ratios share an index.
    // The slots of hidden children stay marked invisible.
    std::vector<TableSlot> slots(child_count());
    for (std::size_t i = 0; i < child_count(); ++i) {
        Element& c = *child(i);
        if (!c.visible())
            continue;
        const SizeRange r = view.range(c);
        std::int32_t const ratio = i < weights.size() ? weights[i] : 0;
        slots[i] = {r.preferred, r.minimum, view.bmin(c) + view.bmax(c), ratio, true, 0};
    }
    const bool has_room = share_table_room(slots, view.extent(*this));
    int p = view.start(*this);
    for (std::size_t i = 0; i < child_count(); ++i) {
        if (!slots[i].visible)
            continue;
        Element& c = *child(i);
        // Children get a length of 0 here, so none keeps its size from an earlier layout.
        if (!has_room) {
            view.place(c, p, 0);
            continue;
        }
        // The slot includes the borders, and the anchor decides the length and offset within it.
        // The position advances by the whole slot even if the child fills less: slots of 40 and 60
        // from 10 start at 10 and 50.
        const int slot = slots[i].size + slots[i].borders;
        const int length = anchor_size(view.anchor(c), view.bmin(c), slots[i].size, view.bmax(c), slot);
        const int offset = anchor_position(view.anchor(c), view.bmin(c), length, view.bmax(c), slot);
        view.place(c, p + offset, length);
        p += slot;
    }
}

} // namespace gui
