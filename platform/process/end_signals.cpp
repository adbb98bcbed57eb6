/*
 * Turns the first end signal into one call of the owner's function on an ordinary thread. The
 * handler writes the signal's number to a pipe, the watcher reads it and makes the call, and the
 * destructor sends a zero byte to stop the watcher. Handler and object share file-level state, so
 * two objects cannot live side by side.
 */
#include "platform/process/end_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 3> end_signals {SIGTERM, SIGINT, SIGHUP};

// What the handler reaches: plain values, set before the handlers are installed.
int signal_pipe = -1;
volatile std::sig_atomic_t ending = 0;
std::array<struct sigaction, end_signals.size()> previous {};
std::array<bool, end_signals.size()> installed {};

// The byte that tells the watcher to stop; a signal's number is never 0.
constexpr unsigned char stop_byte = 0;

extern "C" void on_end_signal(int number)
{
    if (ending) {
        // The program is ending already and was told again: at once, by the signal itself.
        std::signal(number, SIG_DFL);
        // The signal is blocked while its handler runs, so the raise takes effect when the handler
        // returns.
        std::raise(number);
        return;
    }
    ending = 1;
    // The interrupted code may be about to read errno, which the write can change.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe, &byte, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(std::function<void()> end)
    : end(std::move(end))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    read_end = fds[0];
    write_end = fds[1];
    // The pipe and the watcher must be ready before the first handler is installed.
    signal_pipe = write_end;
    ending = 0;
    watcher = std::thread([this] { watch(); });
    for (std::size_t i = 0; i < end_signals.size(); ++i) {
        struct sigaction action { };
        action.sa_handler = on_end_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(end_signals[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN)
            continue;
        installed[i] = sigaction(end_signals[i], &action, nullptr) == 0;
    }
}

EndSignals::~EndSignals()
{
    // Handlers are put back before the pipe closes, so a signal that comes later does not write to
    // a closed descriptor.
    for (std::size_t i = 0; i < end_signals.size(); ++i) {
        if (installed[i])
            sigaction(end_signals[i], &previous[i], nullptr);
        installed[i] = false;
    }
    if (watcher.joinable()) {
        [[maybe_unused]] const ssize_t written = ::write(write_end, &stop_byte, 1);
        watcher.join();
    }
    signal_pipe = -1;
    if (read_end >= 0)
        ::close(read_end);
    if (write_end >= 0)
        ::close(write_end);
}

void EndSignals::watch()
{
    for (;;) {
        unsigned char byte = stop_byte;
        const ssize_t got = ::read(read_end, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == stop_byte)
            return;
        // The thread then reads on until the stop byte comes. The function must not destroy this
        // object, since the destructor joins this very thread.
        end();
    }
}

} // namespace platform
