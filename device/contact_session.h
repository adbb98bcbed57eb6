#pragma once

// The contact store's session with the PIM: the process heap that property buffers come in
// and the application object, logged on without a window for the session's whole life.

#include "platform/pim/pim.h"

namespace device {

class ContactStore;

class ContactSession {
public:
    // Holds no application object when it cannot be made or logged on.
    explicit ContactSession(ContactStore& owner);
    ~ContactSession();
    ContactSession(const ContactSession&) = delete;
    ContactSession& operator=(const ContactSession&) = delete;

    platform::HANDLE heap() const { return process_heap; }
    platform::PimApplication* application() const { return app.get(); }
    ContactStore& store() const { return owner; }

private:
    // Contacts send no change messages, so the session has no window.
    platform::HWND window = nullptr;
    platform::HANDLE process_heap = platform::GetProcessHeap();
    platform::PimRef<platform::PimApplication> app;
    ContactStore& owner;
};

} // namespace device
