#include "platform/display/screen.h"

#include "platform/device_root.h"
#include "platform/display/display_server.h"
#include "platform/display/input_messages.h"
#include "platform/ipc/journal_hook.h"
#include "platform/ipc/power.h"

#include <algorithm>
#include <unistd.h>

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
    static const pid_t made_in = getpid();
    if (getpid() == made_in)
        return screen;
    // A child made by fork gets a screen of its own: the threads of the parent's backend and
    // server did not come with it, so the parent's screen is left as it is, never used.
    static std::mutex child_lock;
    static Screen* child = nullptr;
    static pid_t child_pid = 0;
    std::lock_guard guard(child_lock);
    if (!child || child_pid != getpid()) {
        child = new Screen(chosen_backend_kind());
        child_pid = getpid();
    }
    return *child;
}

Screen::Screen(BackendKind kind)
    : wanted(kind)
    , sink([this](const InputEvent& event) { post_input_messages(event, input_window()); })
{
}

Screen::~Screen()
{
    server.reset();
    // The backend's thread may be delivering an event, which takes the lock: it is joined
    // after the lock is let go, or the two would wait for each other.
    std::unique_ptr<DisplayBackend> gone;
    {
        std::lock_guard guard(lock);
        gone = std::move(made);
    }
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
    if (!first || width <= 0 || height <= 0)
        return;
    // The pixels go straight into the kept frame, which the backend is then shown: one
    // presenter at a time writes it, and readers copy it under the lock.
    std::lock_guard presenting(present_lock);
    {
        std::lock_guard guard(lock);
        last.assign_rows(first, pitch_bytes, width, height);
    }
    ++presented;
    start_serving();
    backend().show(last);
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
    // The journal hooks of every program see the stylus before the window does.
    if (event.is_stylus())
        forward_to_journal_hooks(stylus_message(event.kind), event.x, event.y);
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

// The process that shows the screen answers the device tool's taps, keys and screenshots, in
// the runtime directory of the root it is pointed at now.
void Screen::start_serving()
{
    std::filesystem::path root = device_root();
    std::unique_ptr<DisplayServer> previous;
    {
        std::lock_guard guard(lock);
        if (served_root && *served_root == root)
            return;
        served_root = root;
        previous = std::move(server);
        server = DisplayServer::start(*this);
    }
    // Ended outside the lock: the server's thread may be waiting for it to inject input.
    previous.reset();
}

} // namespace platform
