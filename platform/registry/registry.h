#pragma once

// The device registry, kept in SQLite at <root>/.host/registry.db and shared by every process
// of the root. Keys form a tree; key and value names compare without case and keep the case
// they were created with. Calls return an error code, as on the device.

#include "platform/types.h"

#include <cstdint>
#include <optional>

namespace platform {

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t {0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t {0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t {0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t {0x80000003});

using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;

// Creates every missing key on the way, or opens the existing one. A subkey may use \ between
// its names and may end with one; one that begins with \ or holds \\ fails with
// ERROR_BAD_PATHNAME.
LONG RegCreateKeyEx(HKEY key, LPCWSTR subkey, DWORD reserved, LPWSTR key_class, DWORD options, REGSAM access,
    void* security, HKEY* result, DWORD* disposition);
// A missing key: ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD options, REGSAM access, HKEY* result);
LONG RegCloseKey(HKEY key);

// A missing value: ERROR_FILE_NOT_FOUND (and *size 0 when data is null). With data null,
// *size becomes the size needed.
// A buffer too small: ERROR_MORE_DATA, and *size and *type tell the size needed and the type.
LONG RegQueryValueEx(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// A REG_SZ without its terminator is stored with one.
LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCWSTR name);

// Values and subkeys in name order (without case); past the last: ERROR_NO_MORE_ITEMS.
// name_length is in units: the buffer's capacity in, the name's length without terminator out.
LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, DWORD* name_length, DWORD* reserved, DWORD* type,
    BYTE* data, DWORD* size);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* name_length, DWORD* reserved, LPWSTR key_class,
    DWORD* class_length, FILETIME* last_write);

// Host side: the count of registry changes made by every process of the current root, none
// while one is under way or when changes cannot be counted. A caller may keep what it read
// from the registry for as long as the count it read before stays the same.
std::optional<std::uint64_t> registry_changes();

} // namespace platform
