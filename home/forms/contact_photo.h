#pragma once

// A contact's photo inside a frame picture of the skin: the photo stretched over the frame's
// extent, the frame drawn over it, its window pixels letting the photo through.

#include "device/contact.h"
#include "gui/graphics/picture.h"
#include "gui/skin/properties.h"

namespace home {

// The side of the square in which a photo is loaded for the frame.
int photo_side(const gui::Picture& frame, const gui::PropertiesImpl& properties);

// The frame itself for a contact without a photo.
gui::Picture framed_photo(const device::Contact& contact, const gui::Picture& frame);

} // namespace home
