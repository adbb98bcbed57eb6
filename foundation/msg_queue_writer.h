#pragma once

// The writer end of the queue. Every sender uses one writer for one message: construct,
// create_write_queue, write_message when that succeeded, destroy. Nothing is retried.

#include "platform/ipc/msg_queue.h"

#include <memory>
#include <string>

namespace foundation {

class MsgQueueWriter {
public:
    explicit MsgQueueWriter(const std::u16string& queue_name);
    ~MsgQueueWriter();
    MsgQueueWriter(const MsgQueueWriter&) = delete;
    MsgQueueWriter& operator=(const MsgQueueWriter&) = delete;

    bool create_write_queue();
    // One code, 0 to 255, with a 1000 ms time-out. Only after a successful create_write_queue.
    bool write_message(int code);

private:
    void release();

    std::unique_ptr<platform::HANDLE> handle;
    platform::MSGQUEUEOPTIONS options;
    std::u16string name;
};

} // namespace foundation
