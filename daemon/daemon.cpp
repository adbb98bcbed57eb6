#include "daemon/daemon.h"

#include "foundation/date_time.h"
#include "foundation/log.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/paths.h"
#include "foundation/queue_codes.h"
#include "gui/shell/handover/instance_handover.h"
#include "platform/handles.h"
#include "platform/ipc/power.h"
#include "platform/process/end_signals.h"
#include "platform/state/clock.h"
#include "platform/sync/wait.h"

namespace wakeward {

using namespace platform;
using foundation::get_log;

namespace {

constexpr const char16_t* launch_path = u"%app_path%/Corvane.exe";
constexpr const char16_t* home_screen = u"Corvane";

void log_tick(const char* text)
{
    get_log() << static_cast<int>(GetTickCount()) << text;
}

// A writer that cannot open the queue counts as not delivered.
bool send_code(int code)
{
    // The queue is opened anew for each code. win_main reads the result as the answer to whether a
    // daemon is already there to take it.
    foundation::MsgQueueWriter writer(foundation::corvane_queue);
    return writer.create_write_queue() && writer.write_message(code);
}

// A signal ends the daemon as "wakeward kill" does: by the exit code on its own queue, so that
// the loop ends and the hook, the queue and the power registration are let go in order. A full
// queue takes the code once the loop has read some; a queue already gone needs no code.
void send_exit_to_self()
{
    constexpr int tries = 10;
    for (int i = 0; i < tries && !send_code(foundation::MESSAGE_EXIT); ++i)
        Sleep(100);
}

std::u16string time_now()
{
    return foundation::DateTime::time_text_seconds(foundation::DateTime::now());
}

} // namespace

int Daemon::win_main(const std::u16string& command_line)
{
    log_tick("WinMain 0\n");
    if (command_line == u"kill") {
        foundation::MsgQueueWriter writer(foundation::corvane_queue);
        if (writer.create_write_queue())
            writer.write_message(foundation::MESSAGE_EXIT);
        return 0;
    }
    bool answered = send_code(foundation::MESSAGE_RUN);
    get_log() << "PowerReadQueue create complite done\n";
    if (answered)
        return 0; // the running daemon handles the start
    PowerReadQueue reader(foundation::corvane_queue);
    get_log() << "PowerReadQueue run\n";
    if (!reader.create()) {
        get_log() << "PowerReadQueue create complite\n";
        send_code(foundation::MESSAGE_RUN);
        get_log() << "PowerReadQueue create complite done\n";
        reader.stop_power_notifications();
        return 0;
    }
    {
        // Only the daemon ends this way: a start that pokes a running daemon, or tells it to
        // end, holds nothing and ends at once on a signal.
        const EndSignals end_signals(send_exit_to_self);
        log_tick("WinMain 1\n");
        Daemon daemon(reader);
        daemon.run();
    }
    reader.stop_power_notifications();
    return 0;
}

Daemon::Daemon(PowerReadQueue& reader)
    : reader(reader)
    , wait_set {reader.queue_handle()}
{
    // Unattended mode is requested from the start, given up when the lock screen reports or the
    // home screen ends, and requested again at each successful start.
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
}

Daemon::~Daemon()
{
    forget_started();
}

void Daemon::run()
{
    for (;;) {
        // Wakes on any one handle. When both are signalled the lower index is returned, so queued
        // codes are handled before the end of the process.
        DWORD result
            = WaitForMultipleObjects(static_cast<DWORD>(wait_set.size()), wait_set.data(), FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) {
            int code = reader.read_message();
            if (!dispatch(code, time_now()))
                return;
        } else if (result == WAIT_OBJECT_0 + 1 && wait_set.size() > 1) {
            home_screen_ended(time_now());
        }
    }
}

bool Daemon::dispatch(int code, const std::u16string& time)
{
    auto& log = get_log();
    switch (code) {
    case foundation::MESSAGE_EXIT:
        log << time << " MESSAGE_EXIT\n";
        return false;
    case foundation::MESSAGE_RUN:
        log << time << " MESSAGE_RUN\n";
        // While locked the two words differ: a running home screen gets "lockoff", whereas a newly
        // started one gets "run", having no lock screen to take off.
        if (locked) {
            hand({u"lockoff", u"run", "MESSAGE_RUN lock CreateProcess\n", true});
        } else {
            hand({u"runsplash", u"runsplash", "MESSAGE_RUN CreateProcess\n", false});
            log << "Application::show_running_instance_close_bracket\n";
            if (!started.hProcess)
                log << "NULL\n";
        }
        break;
    case foundation::MESSAGE_RUNLOCK:
        // Once locked, a further request is dropped without even a log line. MESSAGE_RUNLOCKUP
        // below is the reverse and acts only while locked.
        if (!locked) {
            log << time << " MESSAGE_RUNLOCK\n";
            hand({u"lock", u"lock", "MESSAGE_RUNLOCK CreateProcess\n", false});
        }
        break;
    case foundation::MESSAGE_RUNLOCKDONE:
        log << time << " MESSAGE_RUNLOCKDONE\n";
        // Set by the home screen's report and not by the request, so a second MESSAGE_RUNLOCK
        // arriving before this one is handed on again.
        locked = true;
        PowerPolicyNotify(PPN_UNATTENDEDMODE, 0);
        break;
    case foundation::MESSAGE_RUNLOCKEXIT:
        log << time << " MESSAGE_RUNLOCKEXIT\n";
        locked = false;
        break;
    case foundation::MESSAGE_RUNTOUCH:
        log << time << " MESSAGE_RUNTOUCH\n";
        if (locked) {
            hand({u"lockoff", u"run", "MESSAGE_RUNTOUCH lock CreateProcess\n", true});
        } else {
            log << "MESSAGE_RUNTOUCH\n";
            hand({u"run", u"run", "MESSAGE_RUNTOUCH CreateProcess\n", false});
        }
        break;
    case foundation::MESSAGE_RUNLOCKUP:
        if (locked) {
            log << time << " MESSAGE_RUNLOCKUP\n";
            hand({u"lockup", u"lock", "MESSAGE_RUNLOCKUP CreateProcess\n", false});
        }
        break;
    case foundation::MESSAGE_CLOSE:
        log << time << " MESSAGE_CLOSE\n";
        closer.close_foreground_task();
        break;
    default:
        break;
    }
    return true;
}

void Daemon::hand(const Word& word)
{
    if (!gui::InstanceHandover::show_running_instance_open_bracket(word.handed, home_screen))
        start_home_screen(word);
    // A running instance is logged only when label_again is set; a start logs the label itself, so
    // with the flag set it appears twice.
    if (word.label_again)
        get_log() << word.label;
    gui::InstanceHandover::show_running_instance_close_bracket();
}

// No home screen runs: it is started with a word a first start takes, so the started one
// shows what was asked for (the lock screen, or the home screen) instead of refusing it.
void Daemon::start_home_screen(const Word& word)
{
    PROCESS_INFORMATION information;
    std::u16string command_line = word.started;
    BOOL made = CreateProcess(foundation::expand_path(launch_path).c_str(), command_line.c_str(), nullptr,
        nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information);
    get_log() << word.label;
    // Returns before any state changes, so locked, started and wait_set keep the values they had.
    if (!made || !information.hProcess)
        return; // nothing to watch: the loop goes on waiting on the queue alone
    // Only the last start is watched; the one before it is let go.
    forget_started();
    started = information;
    // Leaves the queue at index 0 and drops the process handle just closed, which must not be
    // waited on. The new process then takes index 1, where run looks for it.
    wait_set.resize(1);
    wait_set.push_back(started.hProcess);
    // The new home screen is unlocked until it reports its lock screen.
    locked = false;
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
}

void Daemon::home_screen_ended(const std::u16string& time)
{
    get_log() << time << " PROCESS EXIT\n";
    forget_started();
    // An ended process stays signalled, so leaving its handle in the set would wake the loop again
    // at once.
    wait_set.resize(1);
    // The next MESSAGE_RUN then takes the unlocked branch and starts the program with "runsplash".
    locked = false;
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 0);
}

void Daemon::forget_started()
{
    // Closing the handles does not end the process. Clearing the structure afterwards makes a
    // repeated call harmless, as when the destructor follows home_screen_ended.
    if (started.hProcess)
        CloseHandle(started.hProcess);
    if (started.hThread)
        CloseHandle(started.hThread);
    started = {};
}

} // namespace wakeward
