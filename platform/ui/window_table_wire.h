#pragma once

// What the processes of one root say to each other over their window-table sockets (internal
// to the ui layer): a request names a window and a message with its parameters, and for
// WM_COPYDATA carries the bytes; the reply carries the procedure's result.

#include "platform/ui/messages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::ui {

enum class Request : std::uint32_t { post = 1, send = 2, copy_data = 3, activate = 4 };

// Followed by the bytes of WM_COPYDATA, whose dwData travels in lparam.
struct RequestHeader {
    std::uint32_t kind = 0;
    std::uint32_t message = 0;
    std::uint64_t hwnd = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
};

struct Reply {
    std::int64_t result = 0;
    std::uint32_t delivered = 0;
    std::uint32_t error = 0;
};

inline constexpr std::size_t largest_request = sizeof(RequestHeader) + max_copy_data_bytes;

// Connections stay open between requests: a server closes one that has sent nothing for
// idle_connection_time, and a sender reuses one only while it is well inside that time, so
// that the two never cross.
inline constexpr auto idle_connection_time = std::chrono::milliseconds(10000);
inline constexpr auto reuse_time = std::chrono::milliseconds(3000);
// A sender waits cross_process_send_timeout_ms for its answer; its connection is given up a
// little after that.
inline constexpr auto in_flight_time = std::chrono::milliseconds(cross_process_send_timeout_ms + 1000);

RequestHeader header_for(Request kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HWND window_of(const RequestHeader& header);

// Whether a message may cross to another process (its parameters carry no pointers): a
// setting change crosses only without the name of a section; private messages from WM_USER
// on and registered messages cross.
bool may_cross_processes(UINT message, LPARAM lParam);

// The private message by which another process brings one of our windows to the front; it
// runs on the window's own thread.
inline constexpr UINT activate_request = 0x7FF0;
bool is_activate_request(UINT message);

} // namespace platform::ui
