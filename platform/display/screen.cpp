#include "platform/display/screen.h"

#include "platform/display/display_server.h"
#include "platform/display/input_messages.h"
#include "platform/ipc/power.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int default_width = 240;
constexpr int default_height = 320;

} // namespace

UINT stylus_message(InputKind kind)
{
    switch (kind) {
    case InputKind::stylus_down:
        return 0x201;
    case InputKind::stylus_move:
        return 0x200;
    case InputKind::stylus_up:
        return 0x202;
    default:
        return 0;
    }
}

Screen& Screen::instance()
{
    static Screen screen(chosen_backend_kind());
    return screen;
}

Screen::Screen(BackendKind kind)
    : wanted(kind)
    , sink([this](const InputEvent& event) { post_input_messages(event, input_window()); })
{
}

Screen::~Screen()
{
    server.reset();
    std::lock_guard guard(lock);
    made.reset();
}

BackendKind Screen::backend_kind()
{
    return backend().kind();
}

DisplayBackend& Screen::backend()
{
    std::unique_lock guard(lock);
    if (made)
        return *made;
    int width = last.empty() ? default_width : last.width;
    int height = last.empty() ? default_height : last.height;
    guard.unlock();
    std::unique_ptr<DisplayBackend> backend;
    if (wanted == BackendKind::sdl)
        backend = make_sdl_backend(*this, width, height);
    if (!backend)
        backend = make_headless_backend();
    guard.lock();
    if (!made)
        made = std::move(backend);
    return *made;
}

void Screen::present(const std::uint16_t* first, int pitch_bytes, int width, int height)
{
    Frame frame = Frame::from_rows(first, pitch_bytes, width, height);
    if (frame.empty())
        return;
    {
        std::lock_guard guard(lock);
        last = frame;
    }
    ++presented;
    start_serving();
    backend().show(frame);
}

Frame Screen::last_frame() const
{
    std::lock_guard guard(lock);
    return last;
}

std::uint64_t Screen::presented_count() const
{
    return presented;
}

void Screen::inject(const InputEvent& event)
{
    receive(event);
}

void Screen::receive(const InputEvent& event)
{
    if (event.kind == InputKind::power_key) {
        // The power key is the power manager's: every registered queue hears it.
        set_power_state(display_is_dark() ? PowerState::on : PowerState::display_off);
        return;
    }
    if (blanked())
        return;
    InputSink target;
    std::vector<StylusObserver*> watching;
    {
        std::lock_guard guard(lock);
        target = sink;
        if (event.is_stylus())
            watching = observers;
    }
    for (auto* observer : watching)
        observer->on_stylus(stylus_message(event.kind), event.x, event.y);
    if (target)
        target(event);
}

bool Screen::blanked() const
{
    return display_is_dark();
}

void Screen::set_input_sink(InputSink new_sink)
{
    std::lock_guard guard(lock);
    sink = std::move(new_sink);
}

void Screen::set_input_window(HWND new_window)
{
    window = new_window;
    start_serving();
}

HWND Screen::input_window() const
{
    return window;
}

void Screen::add_stylus_observer(StylusObserver* observer)
{
    std::lock_guard guard(lock);
    observers.push_back(observer);
}

void Screen::remove_stylus_observer(StylusObserver* observer)
{
    std::lock_guard guard(lock);
    std::erase(observers, observer);
}

int Screen::show_message_box(
    const std::string& caption, const std::string& text, const std::vector<DialogButton>& buttons)
{
    return backend().show_message_box(caption, text, buttons);
}

// The process that shows the screen answers the device tool's taps, keys and screenshots.
void Screen::start_serving()
{
    std::lock_guard guard(lock);
    if (serve_tried)
        return;
    serve_tried = true;
    server = DisplayServer::start(*this);
}

} // namespace platform
