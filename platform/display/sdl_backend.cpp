/*
 * Shows frames in an SDL window and turns the host's mouse, keyboard and window events into input
 * for the receiver. One thread opens the window, runs the event loop, draws and closes it; other
 * threads only leave a frame under the lock and push an event that ends the loop's wait. Each turn
 * of the loop handles at most one event, uploads the newest waiting frame and checks whether the
 * phone's display went dark or lit. Construction does nothing by itself: start must succeed before
 * frames can appear.
 */
#include "platform/display/display_backend.h"
#include "platform/display/host_key_map.h"
#include "platform/display/sdl_view.h"
#include "platform/host_settings.h"
#include "platform/utf16.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// The largest whole-number scale that keeps the window inside most of the host's desktop,
// unless the host settings fix one.
int window_scale(int width, int height)
{
    // A setting from 1 to 8 wins; any other value, including the default 0, leaves the choice to
    // the desktop's size.
    long long fixed = host_setting_int("display_scale", 0);
    if (fixed >= 1 && fixed <= 8)
        return static_cast<int>(fixed);
    SDL_DisplayMode desktop {};
    // The size test also protects the divisions below from zero.
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || width <= 0 || height <= 0)
        return 1;
    // On a 1920 by 1080 desktop a 240 by 320 screen gives min(1728 / 240, 972 / 320) = min(7, 3) =
    // 3.
    int scale = std::min(desktop.w * 9 / 10 / width, desktop.h * 9 / 10 / height);
    return std::clamp(scale, 1, 4);
}

class SdlBackend final : public DisplayBackend {
public:
    SdlBackend(InputReceiver& receiver, int width, int height)
        : receiver(receiver)
        , width(width)
        , height(height)
    {
    }

    ~SdlBackend() override
    {
        // The thread is not joinable if start was never called or has already joined it after a
        // failure.
        if (!thread.joinable())
            return;
        // The flag is set before the wake, so the loop finds it as soon as its wait ends; the join
        // keeps the members alive until the thread is done with them.
        stopping = true;
        wake();
        thread.join();
    }

    BackendKind kind() const override { return BackendKind::sdl; }

    // Opens the window on the backend's thread, which owns everything of SDL's video from
    // then on; waits until it is open or has failed.
    bool start()
    {
        std::promise<bool> opened;
        auto result = opened.get_future();
        thread = std::thread([this, promise = std::move(opened)]() mutable { run(promise); });
        // Blocks until run has reported the outcome. On failure the thread is joined here, since
        // destroying a joinable std::thread ends the program.
        if (result.get())
            return true;
        thread.join();
        return false;
    }

    void show(const Frame& frame) override
    {
        {
            // Only the newest frame is kept: one that arrives before the last was uploaded
            // replaces it, so a fast presenter never queues up work.
            std::lock_guard guard(lock);
            pending = frame;
            has_pending = true;
        }
        wake();
    }

    int show_message_box(const std::string& caption, const std::string& text,
        const std::vector<DialogButton>& buttons) override
    {
        std::vector<SDL_MessageBoxButtonData> data;
        // The entries point into the caller's strings, which outlive the call; iterating by
        // reference matters, as a copy's text would be gone after each turn.
        for (const auto& button : buttons)
            data.push_back({0, button.id, button.text.c_str()});
        if (data.empty())
            return -1;
        data.front().flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Added with |= because a single button is both first and last and must answer to Return
        // and Escape alike.
        data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        SDL_MessageBoxData box {SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(),
            static_cast<int>(data.size()), data.data(), nullptr};
        int chosen = -1;
        if (SDL_ShowMessageBox(&box, &chosen) != 0)
            return -1;
        // SDL reports -1 when the box is closed without a choice; that counts as the last button,
        // the one Escape stands for.
        return chosen < 0 ? buttons.back().id : chosen;
    }

private:
    // Called from other threads to cut the loop's wait short. The event carries no data and handle
    // ignores it. A type of 0 means the window is not open yet or is closed already, and nothing
    // is pushed.
    void wake()
    {
        Uint32 type = wake_type.load();
        if (type == 0)
            return;
        SDL_Event event {};
        event.type = type;
        SDL_PushEvent(&event);
    }

    void run(std::promise<bool>& opened)
    {
        bool ok = open_window();
        opened.set_value(ok);
        if (!ok) {
            // Opening may have failed halfway, so whatever was set up is released here too.
            close_window();
            return;
        }
        while (!stopping) {
            SDL_Event event;
            // The 100 ms limit is what lets the loop notice a change of the power state, for which
            // no event arrives.
            if (SDL_WaitEventTimeout(&event, 100))
                handle(event);
            upload_pending();
            if (receiver.blanked() != dark) {
                dark = !dark;
                redraw();
            }
        }
        close_window();
    }

    bool open_window()
    {
        // Ctrl-C in the terminal ends the program as usual instead of becoming a close request.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Needs SDL's video running, as it asks for the desktop's size. The scale then stays
        // fixed, even when later frames have another size.
        scale = window_scale(width, height);
        if (!view.open("Corvane", width * scale, height * scale, 0))
            return false;
        Uint32 type = SDL_RegisterEvents(1);
        if (type == static_cast<Uint32>(-1))
            return false;
        wake_type = type;
        SDL_StartTextInput();
        return make_texture(width, height);
    }

    bool make_texture(int w, int h)
    {
        width = w;
        height = h;
        SDL_SetWindowSize(view.window.get(), w * scale, h * scale);
        return view.make_texture(w, h);
    }

    void close_window()
    {
        // Cleared before SDL goes down, so that later calls of wake return at once. The view is
        // closed before SDL_Quit because its window, renderer and texture belong to SDL.
        wake_type = 0;
        view.close();
        SDL_Quit();
    }

    void upload_pending()
    {
        Frame frame;
        {
            std::lock_guard guard(lock);
            if (!has_pending)
                return;
            // Moved out under the lock and uploaded after it, so show never waits for drawing.
            frame = std::move(pending);
            has_pending = false;
        }
        if (frame.empty())
            return;
        if ((frame.width != width || frame.height != height) && !make_texture(frame.width, frame.height))
            return;
        // The pitch is in bytes, two per RGB565 pixel: 480 for a row of 240.
        SDL_UpdateTexture(view.texture.get(), nullptr, frame.pixels.data(), frame.width * 2);
        redraw();
    }

    // While the phone's display is off the window stays black, whatever is presented.
    void redraw()
    {
        SDL_Renderer* renderer = view.renderer.get();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        // Frames are still uploaded to the texture while dark, so the latest one appears as soon
        // as the display is lit again.
        if (view.texture && !dark)
            SDL_RenderCopy(renderer, view.texture.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void stylus(InputKind kind, int x, int y)
    {
        // From window pixels to phone pixels: at scale 3 the window's x of 100 becomes 33.
        receiver.receive(InputEvent::stylus(kind, x / scale, y / scale));
    }

    void handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // pen_down keeps downs and ups paired: a second press is ignored, and so is a release
            // whose press was ended by a loss of focus.
            if (event.button.button == SDL_BUTTON_LEFT && !pen_down) {
                pen_down = true;
                stylus(InputKind::stylus_down, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // Without a button held the mouse only hovers; a stylus cannot.
            if (pen_down)
                stylus(InputKind::stylus_move, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && pen_down) {
                pen_down = false;
                stylus(InputKind::stylus_up, event.button.x, event.button.y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key);
            break;
        // One text event can hold several characters, and a character beyond 16 bits becomes two
        // typed events, one for each UTF-16 unit.
        case SDL_TEXTINPUT:
            for (const char16_t c : utf8_to_utf16(event.text.text))
                receiver.receive(InputEvent::typed(c));
            break;
        case SDL_WINDOWEVENT:
            window_event(event.window.event);
            break;
        default:
            break;
        }
    }

    void key(const SDL_KeyboardEvent& event)
    {
        UINT vk = virtual_key_from_host(event.keysym.sym);
        if (vk == 0)
            return;
        bool down = event.type == SDL_KEYDOWN;
        // Acts on the first key down only; passing on repeats or the release would toggle the
        // display again.
        if (vk == power_virtual_key) {
            if (down && !event.repeat)
                receiver.receive(InputEvent::plain(InputKind::power_key));
            return;
        }
        receiver.receive(
            InputEvent::key_event(down ? InputKind::key_down : InputKind::key_up, vk, event.repeat != 0));
        // Typed text arrives as text input; the control characters a key types do not.
        char16_t c = character_of_virtual_key(vk);
        // A character such as 0x0D is sent from here, while 0x41 is left to the text event, or it
        // would be typed twice.
        if (down && c != 0 && c < 0x20)
            receiver.receive(InputEvent::typed(c));
    }

    void window_event(Uint8 what)
    {
        if (what == SDL_WINDOWEVENT_FOCUS_LOST) {
            // A press still held when the window loses the focus ends without a pen-up.
            pen_down = false;
            receiver.receive(InputEvent::plain(InputKind::focus_lost));
        } else if (what == SDL_WINDOWEVENT_FOCUS_GAINED) {
            receiver.receive(InputEvent::plain(InputKind::focus_gained));
        } else if (what == SDL_WINDOWEVENT_CLOSE) {
            // Only reported to the receiver; the window itself stays open until the backend is
            // destroyed.
            receiver.receive(InputEvent::plain(InputKind::close));
        } else if (what == SDL_WINDOWEVENT_EXPOSED) {
            redraw();
        }
    }

    // Held by reference and called from the window's thread, so it must outlive this object.
    InputReceiver& receiver;
    int width = 0;
    int height = 0;
    int scale = 1;
    std::thread thread;
    std::atomic<bool> stopping = false;
    std::atomic<Uint32> wake_type = 0;
    // Guards pending and has_pending, the two fields that show shares with the window's thread.
    std::mutex lock;
    Frame pending;
    bool has_pending = false;
    SdlView view;
    bool pen_down = false;
    bool dark = false;
};

} // namespace

// Returns null when the window cannot be opened, on which Screen falls back to the headless
// backend.
std::unique_ptr<DisplayBackend> make_sdl_backend(InputReceiver& receiver, int width, int height)
{
    auto backend = std::make_unique<SdlBackend>(receiver, width, height);
    if (!backend->start())
        return nullptr;
    return backend;
}

} // namespace platform
