#pragma once

// The phone's telephony lines, watched as a monitor: every line that carries interactive
// voice is opened as the owner of its calls, and the line and call events are followed (the
// state of a call, the caller id of an incoming call, the ring count).

#include "device/telephone_line.h"
#include "platform/tapi/tapi.h"

#include <memory>
#include <string>
#include <vector>

namespace device {

class Telephony {
public:
    explicit Telephony(platform::HINSTANCE module);
    virtual ~Telephony();
    Telephony(const Telephony&) = delete;
    Telephony& operator=(const Telephony&) = delete;

    // Called with the caller id of each incoming call, on the thread that made the session.
    virtual void on_caller_id(TelephoneLine& line, const std::u16string& caller_id);

    platform::HLINEAPP app() const { return line_app; }
    platform::DWORD version() const { return api_version; }
    platform::DWORD devices() const { return device_count; }
    const std::vector<std::unique_ptr<TelephoneLine>>& lines() const { return line_objects; }

private:
    platform::DWORD api_version = 0x20002;
    platform::HLINEAPP line_app = 0;
    platform::DWORD device_count = 0;
    std::vector<std::unique_ptr<TelephoneLine>> line_objects;
};

} // namespace device
