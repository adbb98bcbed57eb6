/*
 * Stores frames as numbered bitmaps in a zip archive and draws a touch indicator into them. The
 * pen methods only set the position, visibility and target size; record() draws the indicator,
 * moves its size one step and writes the frame. The animation therefore advances by recorded
 * frames, not by time.
 */
#include "gui/shell/screen_recorder.h"

#include "foundation/file.h"
#include "foundation/paths.h"
#include "gui/graphics/bitmap_file.h"
#include "gui/shell/bmp_writer.h"

#include <algorithm>
#include <cstring>

namespace gui {

std::unique_ptr<ScreenRecorder> ScreenRecorder::start()
{
    foundation::File file(trigger_path(), foundation::FileMode::read);
    if (!file.is_open())
        return nullptr;
    auto picture = read_bmp16(file);
    if (!picture)
        return nullptr;
    return std::make_unique<ScreenRecorder>(std::move(picture), archive_path());
}

// The largest indicator size is one and a half times the picture height: 40 gives 60.
ScreenRecorder::ScreenRecorder(std::unique_ptr<platform::Surface> picture, const std::u16string& archive)
    : archive_writer(std::make_unique<ZipWriter>(archive))
    , max_size(static_cast<int>((3 * picture->height()) * 0.5))
    , picture_height(picture->height())
{
    // The indicator is the picture's top-left square.
    int side = std::min(picture->width(), picture->height());
    if (side > 0 && square.recreate({side, side})) {
        for (int y = 0; y < side; ++y)
            std::memcpy(square.view()->row(y), picture->row(y), static_cast<std::size_t>(side) * 2);
    }
}

std::u16string ScreenRecorder::archive_path()
{
    return u"/Temp/" + foundation::expand_path(u"%app_name%.zip");
}

std::u16string ScreenRecorder::frame_name(int frame)
{
    std::u16string digits;
    for (char c : std::to_string(frame))
        digits += static_cast<char16_t>(c);
    // The test keeps the unsigned subtraction from wrapping when the number has more than 5
    // digits.
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), u'0');
    return digits + u".bmp";
}

std::uint32_t ScreenRecorder::scaled_time(std::uint32_t message_time)
{
    // The fraction is cut off: 250 ms become 40.
    return static_cast<std::uint32_t>(message_time * time_scale);
}

void ScreenRecorder::pen_down(const PointerEvent& event)
{
    last_event = event;
    shown = event.down != 0;
    target_size = max_size;
}

void ScreenRecorder::pen_move(int x, int y)
{
    last_event.x = x;
    last_event.y = y;
}

void ScreenRecorder::pen_up(int x, int y)
{
    pen_move(x, y);
    shown = false;
    target_size = 0;
}

void ScreenRecorder::record(RenderTarget& frame)
{
    if (shown) {
        // Drawn before the step, so a first press from size 0 shows nothing in its first frame and
        // 4 pixels in the next.
        draw_indicator(frame);
        step_indicator();
    }
    // Opened even when the frame has no view, so the numbers in the archive run without gaps.
    archive_writer->open_file(frame_name(frames));
    if (frame.view() != nullptr)
        write_bmp(*frame.view(), *archive_writer);
    ++frames;
}

void ScreenRecorder::draw_indicator(RenderTarget& frame)
{
    if (size <= 0 || square.view() == nullptr)
        return;
    // Centres the square on the stylus: size 40 at (100, 80) starts at (80, 60).
    Pair corner {last_event.x - size / 2, last_event.y - size / 2};
    square.draw_scaled(frame, corner, {size, size}, op);
}

void ScreenRecorder::step_indicator()
{
    // Moves 4 pixels a frame and snaps when closer than that. With a picture 40 high the size
    // grows from 0 to 60 in 15 frames, then the target drops to 40 and is reached in 5 more.
    if (std::abs(size - target_size) < 4)
        size = target_size;
    else
        size += size < target_size ? 4 : -4;
    if (size == max_size)
        target_size = picture_height;
    if (size < 0)
        size = 0;
}

} // namespace gui
