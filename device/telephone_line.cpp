/*
 * Opens one telephone line through TAPI and turns its events into a current call, a ring count and
 * caller ids for the owner. The constructor negotiates a version, reads the capabilities and opens
 * the line only if it carries interactive voice; a failure on the way leaves the handle zero.
 * After that, line_callback finds the object through the instance value and passes the event to a
 * handler. The owner's session must be started before a line is made, because the constructor
 * takes the application handle and version from it.
 */
#include "device/telephone_line.h"

#include "device/telephony.h"
#include "foundation/log.h"

#include <cstring>

namespace device {

using namespace platform;
using foundation::get_log;

namespace {

template<typename Record> Record* record_in(std::vector<std::byte>& buffer)
{
    return reinterpret_cast<Record*>(buffer.data());
}

// A TAPI record begins with its total size, which must be set before the call so that the provider
// knows how much it may write. The other bytes are zero, so a field left unfilled reads as 0.
std::vector<std::byte> record_buffer(std::size_t bytes)
{
    std::vector<std::byte> buffer(bytes);
    DWORD total = static_cast<DWORD>(bytes);
    std::memcpy(buffer.data(), &total, sizeof total);
    return buffer;
}

// The capability record, grown while the provider says it is too small; empty when it never
// fits within the cap or cannot be read.
std::vector<std::byte> read_dev_caps(HLINEAPP app, DWORD device_id, DWORD version)
{
    // With a step of 1000 and a cap of 65536, the sizes tried run from 1000 to 65000.
    for (std::size_t size = tapi_record_step; size <= max_tapi_record_bytes; size += tapi_record_step) {
        auto buffer = record_buffer(size);
        LONG result = lineGetDevCaps(app, device_id, version, 0, record_in<LINEDEVCAPS>(buffer));
        if (result == 0)
            return buffer;
        if (result != LINEERR_STRUCTURETOOSMALL)
            return {};
    }
    return {};
}

// The call record, grown while it needs more than it was given, up to the cap.
std::vector<std::byte> read_call_info(HCALL call)
{
    std::vector<std::byte> buffer;
    for (std::size_t size = tapi_record_step; size <= max_tapi_record_bytes; size += tapi_record_step) {
        buffer = record_buffer(size);
        // If the call fails and leaves the buffer as it was, dwNeededSize is 0, the loop stops and
        // read_caller_id later finds a size of 0 and returns an empty string.
        lineGetCallInfo(call, record_in<LINECALLINFO>(buffer));
        const auto* info = record_in<LINECALLINFO>(buffer);
        if (info->dwTotalSize >= info->dwNeededSize)
            break;
    }
    // At 65000 bytes the record may still be incomplete, so its offsets have to be checked against
    // the buffer, as read_caller_id does.
    return buffer;
}

} // namespace

std::u16string read_caller_id(const std::vector<std::byte>& record)
{
    if (record.size() < sizeof(LINECALLINFO))
        return {};
    LINECALLINFO info;
    std::memcpy(&info, record.data(), sizeof info);
    // Added in 64 bits: in 32 bits, an offset of 0xFFFFFFF0 and a size of 0x20 would wrap to 0x10
    // and pass the check.
    std::uint64_t end = std::uint64_t {info.dwCallerIDOffset} + info.dwCallerIDSize;
    if (info.dwCallerIDSize < 2 || end > record.size())
        return {};
    // The size counts bytes with the terminator: 22 bytes give (22 - 1) / 2 = 10 characters, and 2
    // bytes give none.
    std::u16string caller_id((info.dwCallerIDSize - 1) / 2, u'\0');
    std::memcpy(caller_id.data(), record.data() + info.dwCallerIDOffset, caller_id.size() * sizeof(char16_t));
    return caller_id;
}

TelephoneLine::TelephoneLine(Telephony& owner, DWORD device_id)
    : owner(owner)
{
    get_log() << u"TelephoneLine: device id = " << device_id << u"\n";
    DWORD version = owner.version();
    LINEEXTENSIONID extension;
    LONG negotiated = lineNegotiateAPIVersion(owner.app(), device_id, 0x20000, 0x20002, &version, &extension);
    get_log() << u"TelephoneLine: version = " << version << u"\n";
    if (negotiated != 0)
        return;
    auto caps = read_dev_caps(owner.app(), device_id, version);
    if (caps.empty())
        return;
    DWORD media_modes = record_in<LINEDEVCAPS>(caps)->dwMediaModes;
    get_log() << u"TelephoneLine: caps = " << media_modes << u"\n";
    if (!(media_modes & LINEMEDIAMODE_INTERACTIVEVOICE))
        return;
    // The address of this object becomes the callback instance, so the object must stay in place
    // until lineClose.
    LONG opened = lineOpen(owner.app(), device_id, &handle, version, 0, reinterpret_cast<DWORD_PTR>(this),
        LINECALLPRIVILEGE_OWNER, LINEMEDIAMODE_INTERACTIVEVOICE, nullptr);
    get_log() << u"TelephoneLine: line open = " << opened << u"\n";
    if (opened != 0)
        handle = 0;
}

TelephoneLine::~TelephoneLine()
{
    if (handle != 0)
        lineClose(handle);
}

void TelephoneLine::line_callback(
    DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR, DWORD_PTR param3)
{
    get_log() << u"LineCallbackFunc \n";
    auto* line = reinterpret_cast<TelephoneLine*>(instance);
    if (!line)
        return;
    // For LINE_CALLINFO the device argument is the call's handle; for a ringing line param3 is the
    // number of rings.
    if (message == LINE_CALLINFO)
        line->on_call_info(device, static_cast<DWORD>(param1));
    else if (message == LINE_CALLSTATE)
        line->on_call_state(static_cast<DWORD>(param1));
    else if (message == LINE_LINEDEVSTATE)
        line->on_line_state(static_cast<DWORD>(param1), param3);
}

void TelephoneLine::on_call_info(HCALL call, DWORD states)
{
    get_log() << u"LINE_CALLSTATE = " << states << u" \n";
    if (!(states & LINECALLINFOSTATE_CALLERID))
        return;
    get_log() << u"LINE_CALLSTATE 1\n";
    auto record = read_call_info(call);
    get_log() << u"LINE_CALLSTATE size = " << record_in<LINECALLINFO>(record)->dwCallerIDSize << u" \n";
    std::u16string caller_id = read_caller_id(record);
    // Set before the owner is told, so that an on_caller_id override already sees the call through
    // call(). No other place stores a call, so call() stays 0 until a caller id event arrives.
    current_call = call;
    owner.on_caller_id(*this, caller_id);
    get_log() << u"LINE_CALLSTATE id = " << caller_id << u" \n";
}

void TelephoneLine::on_call_state(DWORD state)
{
    get_log() << u"LINE_CALLSTATE \n";
    switch (state) {
    case LINECALLSTATE_OFFERING:
        get_log() << u"LINECALLSTATE_OFFERING\n";
        break;
    case LINECALLSTATE_DIALTONE:
        get_log() << u"LINECALLSTATE_DIALTONE\n";
        break;
    case LINECALLSTATE_BUSY:
        get_log() << u"LLINECALLSTATE_BUSY\n";
        break;
    case LINECALLSTATE_SPECIALINFO:
        get_log() << u"LINECALLSTATE_SPECIALINFO\n";
        break;
    case LINECALLSTATE_CONNECTED:
        get_log() << u"LINECALLSTATE_CONNECTED\n";
        break;
    case LINECALLSTATE_DISCONNECTED:
        // Disconnection is the one state that changes the object; the other cases are only logged.
        current_call = 0;
        ring_count = 0;
        get_log() << u"LINECALLSTATE_DISCONNECTED\n";
        break;
    default:
        break;
    }
}

void TelephoneLine::on_line_state(DWORD states, DWORD_PTR rings)
{
    get_log() << u"LINE_LINEDEVSTATE \n";
    if (!(states & LINEDEVSTATE_RINGING))
        return;
    get_log() << u"LINEDEVSTATE_RINGING \n";
    // The event carries the count itself, so the value is replaced and not added up.
    ring_count = static_cast<int>(rings);
    get_log() << u"LINEDEVSTATE_RINGING" << ring_count << u" \n";
}

} // namespace device
