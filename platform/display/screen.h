#pragma once

// The phone's screen as this process shows it: the backend that puts frames on the host, the
// last presented frame, and the input path from the host (or from injection) to the window
// that takes input. One per process, made when first used.

#include "platform/display/display_backend.h"
#include "platform/display/frame.h"
#include "platform/display/input_event.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Told of every stylus event (message 0x200, 0x201 or 0x202 and screen coordinates) before
// the screen's own window handles it. The journal hook listens here.
class StylusObserver {
public:
    virtual ~StylusObserver() = default;
    virtual void on_stylus(UINT message, int x, int y) = 0;
};

class Screen final : private InputReceiver {
public:
    static Screen& instance();

    explicit Screen(BackendKind kind);
    ~Screen() override;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The backend in use; a failed sdl window leaves headless.
    BackendKind backend_kind();

    // Shows pixels whose rows are pitch bytes apart and keeps them as the last frame.
    void present(const std::uint16_t* first, int pitch_bytes, int width, int height);
    Frame last_frame() const;
    std::uint64_t presented_count() const;

    // Input as if it came from the host: dropped while the display is dark, stylus events
    // shown to the observers first. Any thread.
    void inject(const InputEvent& event);

    // Where input goes after the observers. The default posts it as window messages to the
    // input window (see input_messages.h).
    using InputSink = std::function<void(const InputEvent&)>;
    void set_input_sink(InputSink sink);

    // The window that receives input messages; null sends them to this process's foreground
    // window.
    void set_input_window(HWND window);
    HWND input_window() const;

    void add_stylus_observer(StylusObserver* observer);
    void remove_stylus_observer(StylusObserver* observer);

    // A real dialog where the backend has one (the chosen button's id); -1 when the caller
    // must stand in for it.
    int show_message_box(
        const std::string& caption, const std::string& text, const std::vector<DialogButton>& buttons);

    // Whether the phone's display is dark, as the power state says.
    bool blanked() const override;

private:
    void receive(const InputEvent& event) override;
    DisplayBackend& backend();
    void start_serving();

    BackendKind wanted;
    mutable std::mutex lock;
    std::mutex present_lock;
    std::unique_ptr<DisplayBackend> made;
    Frame last;
    std::atomic<std::uint64_t> presented = 0;
    InputSink sink;
    std::atomic<HWND> window = nullptr;
    std::vector<StylusObserver*> observers;
    std::unique_ptr<class DisplayServer> server;
    // The root the server was started for (or failed to start for): another root gets its own.
    std::optional<std::filesystem::path> served_root;
};

// The message a stylus event stands for (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP).
UINT stylus_message(InputKind kind);

} // namespace platform
