/*
 * Gives the optional listener hooks empty bodies, so an owner overrides only the events it needs.
 */
#include "gui/elements/listeners.h"

#include "gui/elements/element.h"

namespace gui {

void ListenerBase::on_place_x(Element&, int)
{
}

void ListenerBase::on_place_y(Element&, int)
{
}

void ButtonListener::on_press(ButtonElement&, const ButtonEvent&)
{
}

void ButtonListener::on_drag(ButtonElement&, DragEvent&)
{
}

void MultiNodeListener::on_child_pressed(MultiNodeElement&, const ButtonEvent&)
{
}

void VListAdapter::on_item_activated(VListElement&, int)
{
}

// Leaves the out pointer as the caller passed it, so no item is made by default.
void VListAdapter::create_item(std::unique_ptr<Element>&, VListElement&, int)
{
}

} // namespace gui
