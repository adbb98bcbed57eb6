#pragma once

// The screen recorder: while a touch-indicator picture is present at start-up, every
// full-screen frame is stored as a bitmap in a zip archive, with the indicator drawn where the
// stylus touches.

#include "gui/elements/events.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/zip_writer.h"

#include <memory>
#include <string>

namespace gui {

class ScreenRecorder {
public:
    static constexpr double frame_step = 0.04;
    static constexpr double time_scale = 0.16;

    // Both live in the root's own \Temp.
    static std::u16string trigger_path() { return u"/Temp/HemloRecordPicture.bmp"; }
    static std::u16string archive_path();

    // A recorder when the trigger picture reads as a 16-bit bitmap, else null.
    static std::unique_ptr<ScreenRecorder> start();
    ScreenRecorder(std::unique_ptr<platform::Surface> picture, const std::u16string& archive);

    // "00007.bmp"; a sixth digit only when the number needs it.
    static std::u16string frame_name(int frame);

    // Stylus times are slowed so that a replay at 25 frames a second matches the recording.
    static std::uint32_t scaled_time(std::uint32_t message_time);

    void pen_down(const PointerEvent& event);
    void pen_move(int x, int y);
    void pen_up(int x, int y);

    // Draws the indicator into the frame and stores the frame under the next number.
    void record(RenderTarget& frame);

    int frame_counter() const { return frames; }
    int indicator_size() const { return size; }
    int indicator_max() const { return max_size; }
    bool indicator_shown() const { return shown; }
    const ZipWriter& writer() const { return *archive_writer; }

private:
    void draw_indicator(RenderTarget& frame);
    void step_indicator();

    std::unique_ptr<ZipWriter> archive_writer;
    int frames = 0;
    PointerEvent last_event;
    bool shown = false;
    int size = 0;
    int target_size = 0;
    RenderSurface square;
    int max_size = 0;
    int picture_height = 0;
    AlphaOp op {0};
};

} // namespace gui
