// The entry of the home screen: hands the command word to a running instance, or starts the
// program, builds the application-wide objects and tears them down in a fixed order.

#include "device/device.h"
#include "foundation/display_metrics.h"
#include "foundation/log.h"
#include "foundation/stopwatch.h"
#include "gui/shell/application.h"
#include "gui/shell/handover/instance_handover.h"
#include "home/home_kinds.h"
#include "home/starter.h"
#include "platform/device_root.h"
#include "platform/process/end_signals.h"
#include "platform/process/modules.h"
#include "platform/shell/message_box.h"
#include "platform/ui/messages.h"
#include "platform/utf16.h"

#include <memory>
#include <string>

namespace {

void log_step(const char* text)
{
    foundation::get_log() << static_cast<int>(foundation::tick_now()) << text << "\n";
}

// The whole command line as one word: the arguments joined by blanks, neither trimmed nor
// split, as the device hands a program its command line.
std::u16string command_line(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += u' ';
        line += platform::utf8_to_utf16(argv[i]);
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    platform::require_usable_device_root();
    // Ctrl-C, kill and the end of the session end the program as the menu's Exit does: by the
    // quit message to this thread, so that the teardown saves and closes all it always does.
    const platform::DWORD main_thread = platform::GetCurrentThreadId();
    const platform::EndSignals end_signals(
        [main_thread] { platform::PostThreadMessage(main_thread, platform::WM_QUIT, 0, 0); });
    log_step("WinMain 0");
    log_step("WinMain 1");
    const std::u16string word = command_line(argc, argv);
    if (gui::InstanceHandover::show_running_instance_open_bracket(word, u"Corvane"))
        return 0;
    log_step("WinMain 2");
    gui::Application application(u"Corvane");
    application.enter_windowed(false);
    application.set_game_keys(false);
    application.enter_fullscreen(foundation::get_display_metrics().orientation);
    log_step("WinMain 3");
    {
        home::HomeKinds kinds;
        device::Device device(platform::GetModuleHandle(nullptr));
        if (home::is_start_word(word)) {
            auto starter = std::make_unique<home::Starter>(word);
            log_step("WinMain 4");
            application.run();
            starter.reset();
        } else {
            platform::MessageBox(nullptr, u"Please run links\n", u"Corvane", platform::MB_OK);
            log_step("WinMain 5");
        }
    }
    return 0;
}
