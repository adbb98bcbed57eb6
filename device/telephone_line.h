#pragma once

// One line device of the telephony session: open when it carries interactive voice, with the
// current call and the ring count of its last ringing event.

#include "platform/tapi/tapi.h"

#include <cstddef>
#include <string>
#include <vector>

namespace device {

class Telephony;

// The growing capability and call records stop here: a provider that keeps asking for more
// would otherwise take all memory.
inline constexpr std::size_t max_tapi_record_bytes = 64 * 1024;
inline constexpr std::size_t tapi_record_step = 1000;

class TelephoneLine {
public:
    TelephoneLine(Telephony& owner, platform::DWORD device_id);
    ~TelephoneLine();
    TelephoneLine(const TelephoneLine&) = delete;
    TelephoneLine& operator=(const TelephoneLine&) = delete;

    platform::HCALL call() const { return current_call; }
    platform::HLINE line() const { return handle; }
    int rings() const { return ring_count; }
    Telephony& telephony() const { return owner; }

    // The TAPI callback; the callback instance is the line.
    static void line_callback(platform::DWORD device, platform::DWORD message, platform::DWORD_PTR instance,
        platform::DWORD_PTR param1, platform::DWORD_PTR param2, platform::DWORD_PTR param3);

private:
    void on_call_info(platform::HCALL call, platform::DWORD states);
    void on_call_state(platform::DWORD state);
    void on_line_state(platform::DWORD states, platform::DWORD_PTR rings);

    platform::HCALL current_call = 0;
    platform::HLINE handle = 0;
    Telephony& owner;
    int ring_count = 0;
};

// The caller id of a call record held in the buffer: empty when its size is below one
// character and its terminator, or when its offset and size reach outside the record.
std::u16string read_caller_id(const std::vector<std::byte>& record);

} // namespace device
