/*
 * Feeds every pen message to both trackers, so the two shapes are followed side by side until
 * pen-up decides which of them fit.
 */
#include "daemon/stroke_gestures.h"

#include "foundation/queue_codes.h"

namespace wakeward {

namespace {

constexpr unsigned wm_mousemove = 0x200;
constexpr unsigned wm_lbuttondown = 0x201;
constexpr unsigned wm_lbuttonup = 0x202;

} // namespace

std::vector<int> StrokeGestures::on_event(unsigned message, int x, int y, int current_orientation)
{
    std::vector<int> codes;
    // Points taken before a turn belong to other screen axes and cannot be compared with new ones.
    if (current_orientation >= 0 && current_orientation != orientation) {
        inverted_v.reset();
        v.reset();
        orientation = current_orientation;
    }
    StrokePoint at {x, y};
    switch (message) {
    case wm_lbuttondown:
        inverted_v.press(at);
        v.press(at);
        break;
    case wm_mousemove:
        inverted_v.move(at);
        v.move(at);
        break;
    case wm_lbuttonup:
        // Both trackers must see the release, whatever the first one answers.
        if (inverted_v.release(at))
            codes.push_back(foundation::MESSAGE_RUNTOUCH);
        if (v.release(at))
            codes.push_back(foundation::MESSAGE_CLOSE);
        break;
    default:
        break;
    }
    return codes;
}

} // namespace wakeward
