/*
 * Lets drawing code treat the screen as a surface, although the screen itself only takes whole
 * frames. A change copies the last frame, edits the copy and presents it, all under one lock so
 * that changes from two threads are not lost. A ScreenBatch holds that lock for its lifetime and
 * gathers its thread's changes into one present. Window contexts draw into their own pixels, first
 * filled from the screen and copied back on release.
 */
#include "platform/gdi/screen_dc.h"

#include "platform/display/screen.h"
#include "platform/display/screen_geometry.h"
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Not recursive: a thread that holds it must reach the screen through its batch, not lock again.
std::mutex& screen_change_lock()
{
    static std::mutex lock;
    return lock;
}

// The frame a batch of this thread gathers its changes in, and whether any was made.
struct Batch {
    Frame frame;
    bool changed = false;
};
// Non-null only on the thread whose outermost ScreenBatch is alive. Other threads do not see its
// frame and wait on the lock to make changes.
thread_local std::unique_ptr<Batch> batch;

Frame screen_frame()
{
    Frame frame = Screen::instance().last_frame();
    if (!frame.empty())
        return frame;
    ScreenGeometry screen = current_screen_geometry();
    return Frame::black(screen.width, screen.height);
}

// Shrinks a span so that it starts inside both [0, to_size) and [0, from_size).
void clip_span(long long& to, long long& from, long long& length, int to_size, int from_size)
{
    // For to = -5, from = 0 and length 20 the cut is 5, leaving to = 0, from = 5 and length 15.
    // The length can come out zero or negative when nothing overlaps, so the caller must test it.
    // The wide type keeps extreme int positions from overflowing.
    long long cut = std::max({0LL, -to, -from});
    to += cut;
    from += cut;
    length -= cut;
    length = std::min({length, to_size - to, from_size - from});
}

} // namespace

void copy_pixels(
    Surface& to, int x, int y, const Surface& from, int from_x, int from_y, int width, int height)
{
    if (!to.pixels() || !from.pixels())
        return;
    long long tx = x, ty = y, fx = from_x, fy = from_y, w = width, h = height;
    clip_span(tx, fx, w, to.width(), from.width());
    clip_span(ty, fy, h, to.height(), from.height());
    if (w <= 0 || h <= 0)
        return;
    const auto bytes = static_cast<std::size_t>(w) * 2;
    // Within one surface a copy downwards goes bottom-up, so that no row is overwritten
    // before it is read.
    const bool bottom_up = to.pixels() == from.pixels() && ty > fy;
    for (long long i = 0; i < h; ++i) {
        long long row = bottom_up ? h - 1 - i : i;
        // Source and target may overlap within one row when a surface is copied onto itself
        // sideways, which memcpy does not allow.
        std::memmove(
            to.row(static_cast<int>(ty + row)) + tx, from.row(static_cast<int>(fy + row)) + fx, bytes);
    }
}

void read_screen(const std::function<void(const Surface&)>& reader)
{
    // Inside a batch the reader sees changes not yet presented. Outside one it gets a copy of the
    // last frame, without taking the change lock.
    if (batch) {
        auto view = wrap_surface(
            batch->frame.width, batch->frame.height, batch->frame.width * 2, batch->frame.pixels.data());
        if (view)
            reader(*view);
        return;
    }
    Frame frame = screen_frame();
    auto view = wrap_surface(frame.width, frame.height, frame.width * 2, frame.pixels.data());
    if (view)
        reader(*view);
}

ScreenBatch::ScreenBatch()
{
    if (batch)
        return;
    // Held until the destructor, so the batch must end on the thread that began it. A nested batch
    // returned above and leaves both locking and presenting to the outermost one.
    screen_change_lock().lock();
    outermost = true;
    batch = std::make_unique<Batch>(Batch {screen_frame(), false});
}

ScreenBatch::~ScreenBatch()
{
    if (!outermost)
        return;
    // Moved out first, so the thread no longer counts as being in a batch while the frame is
    // presented.
    const std::unique_ptr<Batch> gathered = std::move(batch);
    if (gathered->changed)
        Screen::instance().present(gathered->frame.pixels.data(), gathered->frame.width * 2,
            gathered->frame.width, gathered->frame.height);
    // Released only after presenting, so the next change starts from this frame.
    screen_change_lock().unlock();
}

void change_screen(const std::function<void(Surface&)>& change)
{
    // This thread already holds the lock here, and taking it again would deadlock. The changes
    // wait in the batch's frame until its destructor.
    if (batch) {
        auto view = wrap_surface(
            batch->frame.width, batch->frame.height, batch->frame.width * 2, batch->frame.pixels.data());
        if (!view)
            return;
        change(*view);
        batch->changed = true;
        return;
    }
    std::lock_guard guard(screen_change_lock());
    Frame frame = screen_frame();
    auto view = wrap_surface(frame.width, frame.height, frame.width * 2, frame.pixels.data());
    if (!view)
        return;
    // The callback runs with the lock held, so outside a batch it must not call change_screen or
    // open a ScreenBatch itself.
    change(*view);
    Screen::instance().present(frame.pixels.data(), frame.width * 2, frame.width, frame.height);
}

HDC acquire_window_dc(HWND window)
{
    RECT client, place;
    if (!GetClientRect(window, &client) || !GetWindowRect(window, &place)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto pixels = create_memory_surface(client.right - client.left, client.bottom - client.top);
    if (!pixels) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto context = std::make_shared<DeviceContext>();
    context->kind = DcKind::window;
    context->window = window;
    // Both the first copy from the screen and the copy back on release use this corner.
    context->origin = {place.left, place.top};
    read_screen([&](const Surface& screen) {
        copy_pixels(*pixels, 0, 0, screen, place.left, place.top, pixels->width(), pixels->height());
    });
    // Taken before ownership moves to the context; the surface itself stays where it is.
    context->target = pixels.get();
    context->own_pixels = std::move(pixels);
    return add_device_context(std::move(context));
}

void release_window_dc(HDC dc)
{
    // This reference keeps the context and its pixels alive after the handle is deleted, for the
    // copy below.
    auto context = find_device_context(dc);
    if (!context || context->kind != DcKind::window)
        return;
    delete_memory_dc(dc);
    // A paint that drew nothing leaves the screen and its frame count as they were.
    if (!context->drawn || !IsWindowVisible(context->window))
        return;
    const Surface& pixels = *context->target;
    change_screen([&](Surface& screen) {
        copy_pixels(
            screen, context->origin.x, context->origin.y, pixels, 0, 0, pixels.width(), pixels.height());
    });
}

PaintDcProvider window_paint_dc_provider()
{
    PaintDcProvider provider;
    provider.acquire = acquire_window_dc;
    // The window argument is not needed, as the context remembers its own window.
    provider.release = [](HWND, HDC dc) { release_window_dc(dc); };
    return provider;
}

} // namespace platform
