/*
 * Starts a TAPI session, makes one TelephoneLine per device and takes both down in reverse order.
 * The lines use the handle and version that lineInitializeEx stores, so it has to run first.
 */
#include "device/telephony.h"

namespace device {

using namespace platform;

Telephony::Telephony(HINSTANCE module)
{
    LINEINITIALIZEEXPARAMS parameters;
    parameters.dwTotalSize = sizeof parameters;
    parameters.dwNeededSize = sizeof parameters;
    parameters.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    // A failed start leaves the outputs as they were: a session without lines is the answer.
    if (lineInitializeEx(&line_app, module, &TelephoneLine::line_callback, u"Answering", &device_count,
            &api_version, &parameters)
        != 0) {
        line_app = 0;
        device_count = 0;
        return;
    }
    line_objects.reserve(device_count);
    for (DWORD i = 0; i < device_count; ++i)
        line_objects.push_back(std::make_unique<TelephoneLine>(*this, i));
}

Telephony::~Telephony()
{
    if (line_app == 0)
        return;
    // Lines must close before lineShutdown; left to the member's own destruction, they would call
    // lineClose after the session had ended.
    line_objects.clear();
    lineShutdown(line_app);
    line_app = 0;
}

void Telephony::on_caller_id(TelephoneLine&, const std::u16string&)
{
}

} // namespace device
