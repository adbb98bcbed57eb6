#pragma once

// Where a contact picture goes in the box that shows it: the thumbnail's size and its offset
// in the box. A small picture keeps its size and sits centred; a landscape one fills the box
// height and is centred (cut on both sides); a portrait or square one fills the box width
// from the top and is cut at the bottom.

namespace device {

struct ThumbnailFit {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;

    bool operator==(const ThumbnailFit&) const = default;
};

// All zero, meaning no thumbnail, for a picture or box side of zero or less. A thumbnail side
// is held to max_thumbnail_side: a picture of extreme shape would otherwise ask for one far
// larger than any screen, almost all of it cut off.
ThumbnailFit fit_size_keep_aspect(int image_width, int image_height, int box_width, int box_height);

} // namespace device
