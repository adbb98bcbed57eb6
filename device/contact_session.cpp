/*
 * Logs on to the PIM during construction and off again during destruction.
 */
#include "device/contact_session.h"

namespace device {

using namespace platform;

ContactSession::ContactSession(ContactStore& owner)
    : owner(owner)
{
    PimApplication* made = nullptr;
    if (FAILED(create_pim_application(&made)))
        return;
    PimRef<PimApplication> held(made);
    if (FAILED(held->Logon(window)))
        return;
    // Kept only after a successful logon, so the destructor's Logoff has a matching Logon.
    app = std::move(held);
}

ContactSession::~ContactSession()
{
    if (app)
        app->Logoff();
}

} // namespace device
