#pragma once

// A contact's photo inside a frame picture of the skin: the photo stretched over the frame's
// extent, the frame drawn over it, its window pixels letting the photo through.

#include "device/contact.h"
#include "gui/graphics/picture.h"

namespace home {

// The side of the square in which a photo is loaded for the frame: the frame's extent on the
// screen, which already counts the skin's scale.
int photo_side(const gui::Picture& frame);

// The frame itself for a contact without a photo. Where the fitted photo left its box
// uncovered the result keeps the key colour, so that it stays transparent where it is drawn.
gui::Picture framed_photo(const device::Contact& contact, const gui::Picture& frame);

} // namespace home
