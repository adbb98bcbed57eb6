#pragma once

// Where the phone publishes its state in the registry: the keys under System\State and the
// names of their values, as the phone's own programs (and the device tool in their place)
// write them and the home screen reads them.

namespace platform {

inline constexpr const char16_t* unread_sms_key = u"HKEY_CURRENT_USER\\System\\State\\Messages\\SMS\\Unread";
inline constexpr const char16_t* unread_email_key
    = u"HKEY_CURRENT_USER\\System\\State\\Messages\\TotalEmail\\Unread";
inline constexpr const char16_t* unread_count_value = u"Count";

inline constexpr const char16_t* tasks_key = u"HKEY_CURRENT_USER\\System\\State\\Tasks";
inline constexpr const char16_t* active_tasks_value = u"Active";

inline constexpr const char16_t* user_phone_key = u"HKEY_CURRENT_USER\\System\\State\\Phone";
inline constexpr const char16_t* missed_calls_value = u"Missed Call Count";

inline constexpr const char16_t* machine_phone_key = u"HKEY_LOCAL_MACHINE\\System\\State\\Phone";
inline constexpr const char16_t* operator_name_value = u"Current Operator Name";
inline constexpr const char16_t* signal_strength_value = u"Signal Strength Raw";

inline constexpr const char16_t* network_connections_key
    = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Network";
inline constexpr const char16_t* desktop_connections_key
    = u"HKEY_LOCAL_MACHINE\\System\\State\\Connections\\Desktop";
inline constexpr const char16_t* connection_count_value = u"Count";
inline constexpr const char16_t* connection_descriptions_value = u"Descriptions";

} // namespace platform
