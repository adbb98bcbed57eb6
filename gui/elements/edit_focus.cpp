/*
 * Keeps one process-wide, non-owning pointer to the focus holder, null until set_current is
 * called.
 */
#include "gui/elements/edit_focus.h"

namespace gui {

namespace {

EditFocus* holder_in_place = nullptr;

} // namespace

EditFocus* EditFocus::current()
{
    return holder_in_place;
}

void EditFocus::set_current(EditFocus* holder)
{
    holder_in_place = holder;
}

} // namespace gui
