#pragma once

// Telephony (TAPI 2): simulated line devices, one voice and one data line unless the host
// setting "tapi_lines" lists others ("voice,data"). Events reach the line callback through a
// hidden window that lineInitializeEx makes on the calling thread, so the callback runs from
// that thread's message loop. Calls are driven from outside by drive_call (the device tool's
// "call" command), in this process or in any other of the root.
//
// Fail switches: "lineInitializeEx", "lineNegotiateAPIVersion", "lineOpen"; "lineGetDevCaps"
// and "lineGetCallInfo" stand for a provider whose records never fit: the first answers
// LINEERR_STRUCTURETOOSMALL whatever the size, the second needs more than any buffer given.

#include "platform/types.h"

#include <string_view>

namespace platform {

using HLINEAPP = DWORD;
using HLINE = DWORD;
using HCALL = DWORD;
using DWORD_PTR = std::uintptr_t;

using LINECALLBACK = void (*)(
    DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2, DWORD_PTR param3);

inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000C);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000015);
inline constexpr LONG LINEERR_INVALCALLHANDLE = static_cast<LONG>(0x80000018);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002B);
inline constexpr LONG LINEERR_INVALMEDIAMODE = static_cast<LONG>(0x8000002F);
inline constexpr LONG LINEERR_INVALPARAM = static_cast<LONG>(0x80000032);
inline constexpr LONG LINEERR_INVALPRIVSELECT = static_cast<LONG>(0x80000033);
inline constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035);
inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004D);

inline constexpr DWORD LINE_CALLINFO = 1;
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_LINEDEVSTATE = 8;
inline constexpr DWORD LINE_APPNEWCALL = 23;

inline constexpr DWORD LINECALLSTATE_IDLE = 0x00000001;
inline constexpr DWORD LINECALLSTATE_OFFERING = 0x00000002;
inline constexpr DWORD LINECALLSTATE_DIALTONE = 0x00000008;
inline constexpr DWORD LINECALLSTATE_BUSY = 0x00000040;
inline constexpr DWORD LINECALLSTATE_SPECIALINFO = 0x00000080;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x00000100;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x00004000;

inline constexpr DWORD LINECALLINFOSTATE_CALLERID = 0x00008000;
inline constexpr DWORD LINEDEVSTATE_RINGING = 0x00000002;
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x00000001;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x00000040;
inline constexpr DWORD LINECALLERIDFLAG_ADDRESS = 0x00000008;
inline constexpr DWORD LINECALLORIGIN_OUTBOUND = 0x00000001;
inline constexpr DWORD LINECALLORIGIN_INBOUND = 0x00000080;

inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x00000004;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x00000010;
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x00000001;
inline constexpr DWORD LINECALLPRIVILEGE_MONITOR = 0x00000002;
inline constexpr DWORD LINECALLPRIVILEGE_OWNER = 0x00000004;
inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x00000001;

// The versions the host's telephony speaks.
inline constexpr DWORD tapi_lowest_version = 0x00010003;
inline constexpr DWORD tapi_highest_version = 0x00020002;

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize = 0;
    DWORD dwNeededSize = 0;
    DWORD dwUsedSize = 0;
    DWORD dwOptions = 0;
    HANDLE hEvent = nullptr;
    DWORD dwCompletionKey = 0;
};

struct LINEEXTENSIONID {
    DWORD dwExtensionID0 = 0;
    DWORD dwExtensionID1 = 0;
    DWORD dwExtensionID2 = 0;
    DWORD dwExtensionID3 = 0;
};

// The fixed part of the capabilities record; the line's name follows it.
struct LINEDEVCAPS {
    DWORD dwTotalSize = 0;
    DWORD dwNeededSize = 0;
    DWORD dwUsedSize = 0;
    DWORD dwProviderInfoSize = 0;
    DWORD dwProviderInfoOffset = 0;
    DWORD dwSwitchInfoSize = 0;
    DWORD dwSwitchInfoOffset = 0;
    DWORD dwPermanentLineID = 0;
    DWORD dwLineNameSize = 0;
    DWORD dwLineNameOffset = 0;
    DWORD dwStringFormat = 0;
    DWORD dwAddressModes = 0;
    DWORD dwNumAddresses = 0;
    DWORD dwBearerModes = 0;
    DWORD dwMaxRate = 0;
    DWORD dwMediaModes = 0;
    DWORD dwGenerateToneModes = 0;
    DWORD dwGenerateToneMaxNumFreq = 0;
    DWORD dwGenerateDigitModes = 0;
    DWORD dwMonitorToneMaxNumFreq = 0;
    DWORD dwMonitorToneMaxNumEntries = 0;
    DWORD dwMonitorDigitModes = 0;
    DWORD dwGatherDigitsMinTimeout = 0;
    DWORD dwGatherDigitsMaxTimeout = 0;
    DWORD dwMedCtlDigitMaxListSize = 0;
    DWORD dwMedCtlMediaMaxListSize = 0;
    DWORD dwMedCtlToneMaxListSize = 0;
    DWORD dwMedCtlCallStateMaxListSize = 0;
    DWORD dwDevCapFlags = 0;
    DWORD dwMaxNumActiveCalls = 0;
    DWORD dwAnswerMode = 0;
    DWORD dwRingModes = 0;
    DWORD dwLineStates = 0;
};

// The fixed part of the call record; the caller id text follows it.
struct LINECALLINFO {
    DWORD dwTotalSize = 0;
    DWORD dwNeededSize = 0;
    DWORD dwUsedSize = 0;
    HLINE hLine = 0;
    DWORD dwLineDeviceID = 0;
    DWORD dwAddressID = 0;
    DWORD dwBearerMode = 0;
    DWORD dwRate = 0;
    DWORD dwMediaMode = 0;
    DWORD dwAppSpecific = 0;
    DWORD dwCallID = 0;
    DWORD dwRelatedCallID = 0;
    DWORD dwCallParamFlags = 0;
    DWORD dwCallStates = 0;
    DWORD dwMonitorDigitModes = 0;
    DWORD dwMonitorMediaModes = 0;
    DWORD dwDialPause = 0;
    DWORD dwDialSpeed = 0;
    DWORD dwDigitDuration = 0;
    DWORD dwWaitForDialtone = 0;
    DWORD dwOrigin = 0;
    DWORD dwReason = 0;
    DWORD dwCompletionID = 0;
    DWORD dwNumOwners = 0;
    DWORD dwNumMonitors = 0;
    DWORD dwCountryCode = 0;
    DWORD dwTrunk = 0;
    DWORD dwCallerIDFlags = 0;
    DWORD dwCallerIDSize = 0;
    DWORD dwCallerIDOffset = 0;
    DWORD dwCallerIDNameSize = 0;
    DWORD dwCallerIDNameOffset = 0;
};

// Answers 0, or a LINEERR_ code with the out values untouched. The parameters must ask for
// the hidden window. On input the version is the highest the caller speaks, on output the
// one the session uses.
LONG lineInitializeEx(HLINEAPP* app, HINSTANCE instance, LINECALLBACK callback, LPCWSTR friendly_name,
    DWORD* device_count, DWORD* api_version, LINEINITIALIZEEXPARAMS* parameters);
// Closes the session's lines and drops its undelivered events.
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device_id, DWORD low_version, DWORD high_version,
    DWORD* api_version, LINEEXTENSIONID* extension_id);
// LINEERR_STRUCTURETOOSMALL while dwTotalSize cannot hold the fixed part; otherwise the fixed
// part is filled and dwNeededSize says how much the whole record takes.
LONG lineGetDevCaps(
    HLINEAPP app, DWORD device_id, DWORD api_version, DWORD extension_version, LINEDEVCAPS* caps);
// The owner privilege needs media modes that the line carries.
LONG lineOpen(HLINEAPP app, DWORD device_id, HLINE* line, DWORD api_version, DWORD extension_version,
    DWORD_PTR callback_instance, DWORD privileges, DWORD media_modes, const void* call_parameters);
LONG lineClose(HLINE line);
// As lineGetDevCaps: the caller id follows the fixed part when dwTotalSize covers
// dwNeededSize. A call stays known until its idle state has been delivered.
LONG lineGetCallInfo(HCALL call, LINECALLINFO* info);

// What the network does to a call on the phone's voice line.
enum class CallEvent { incoming, connected, hangup, missed };

// Delivers the event to every telephony session of the root, this process's included, that
// has a voice line open; the number is the caller id. Answers how many sessions took it.
int drive_call(CallEvent event, std::u16string_view number);

} // namespace platform
