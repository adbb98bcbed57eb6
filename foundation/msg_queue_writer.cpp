/*
 * Opens the writing end of a named message queue and sends one-byte codes through it, logging the
 * start and outcome of each step. The handle's holder is empty until create_write_queue runs and
 * holds null after a failed create, so write_message tests both.
 */
#include "foundation/msg_queue_writer.h"

#include "foundation/log.h"
#include "foundation/queue_codes.h"

namespace foundation {

using namespace platform;

namespace {

constexpr DWORD write_timeout_ms = 1000;

} // namespace

MsgQueueWriter::MsgQueueWriter(const std::u16string& queue_name)
    : name(queue_name)
{
}

MsgQueueWriter::~MsgQueueWriter()
{
    release();
}

// A failed create leaves no handle: only a real one is closed.
void MsgQueueWriter::release()
{
    if (handle && *handle && *handle != INVALID_HANDLE_VALUE)
        CloseMsgQueue(*handle);
    handle.reset();
}

bool MsgQueueWriter::create_write_queue()
{
    get_log() << "create write_queue begin\n";
    options = queue_options(QueueEnd::writer);
    // Closes the queue of an earlier call, since replacing the pointer would free just the memory
    // that holds the handle.
    release();
    handle = std::make_unique<HANDLE>(CreateMsgQueue(name.c_str(), &options));
    if (*handle) {
        get_log() << "create write_queue end true\n";
        return true;
    }
    get_log() << "create write_queue end false CreateMsgQueue\n";
    return false;
}

bool MsgQueueWriter::write_message(int code)
{
    get_log() << "write_message begin " << code << "\n";
    // Keeps the low eight bits: 256 would be sent as 0.
    BYTE byte = static_cast<BYTE>(code);
    if (handle && *handle && WriteMsgQueue(*handle, &byte, 1, write_timeout_ms, 0)) {
        get_log() << "write_message end true\n";
        return true;
    }
    get_log() << "write_message end false WriteMsgQueue\n";
    return false;
}

} // namespace foundation
