#pragma once

// The daemon's reader end of the programs' queue. The queue is registered with the power
// manager too, so the power broadcasts arrive on the same handle: display-off (unattended
// mode) becomes MESSAGE_RUNLOCK and suspend MESSAGE_RUNLOCKUP; other broadcasts are logged.

#include "platform/ipc/msg_queue.h"

#include <memory>
#include <string>

namespace wakeward {

class PowerReadQueue {
public:
    explicit PowerReadQueue(const std::u16string& name);
    virtual ~PowerReadQueue();
    PowerReadQueue(const PowerReadQueue&) = delete;
    PowerReadQueue& operator=(const PowerReadQueue&) = delete;

    bool create_read_queue();
    // The reader, then the power-notification registration.
    bool create();
    // The code of the next message, 0 when there is nothing to act on (no message within
    // 1000 ms, a short record, a broadcast that matters to no one).
    virtual int read_message();
    // Ends the registration; the main loop does this before the reader goes.
    void stop_power_notifications();

    platform::HANDLE queue_handle() const { return queue ? *queue : nullptr; }

private:
    void release_queue();

    std::unique_ptr<platform::HANDLE> queue;
    std::u16string name;
    platform::MSGQUEUEOPTIONS options;
    std::unique_ptr<platform::HANDLE> notifications;
};

} // namespace wakeward
