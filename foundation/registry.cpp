#include "foundation/registry.h"

#include "foundation/strings.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace foundation {

using namespace platform;

namespace {

struct RootName {
    std::u16string_view name;
    HKEY key;
};

const RootName root_names[] = {
    {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKEY_USERS", HKEY_USERS},
    {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
};

// The key of a key path, opened or created with the access; none for a path without a root
// name or a key that cannot be opened.
std::optional<HKEY> open_key(const std::u16string& key_path, REGSAM access)
{
    // The subkey is the tail of the path itself, as split_reg_path cuts it, so opening a key
    // copies no text.
    for (const RootName& r : root_names) {
        if (key_path.size() > r.name.size() && has_prefix(key_path, r.name)) {
            HKEY key = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyEx(r.key, key_path.c_str() + r.name.size() + 1, 0, nullptr, 0, access, nullptr,
                    &key, &disposition)
                != ERROR_SUCCESS)
                return std::nullopt;
            return key;
        }
    }
    return std::nullopt;
}

} // namespace

CloseRegKey::~CloseRegKey()
{
    if (key)
        RegCloseKey(key);
}

std::u16string split_reg_path(const std::u16string& key_path, std::u16string& subkey, HKEY& root)
{
    subkey.clear();
    for (const RootName& r : root_names) {
        // The root name needs its separator after it: a root name alone names no key.
        if (key_path.size() > r.name.size() && has_prefix(key_path, r.name)) {
            root = r.key;
            subkey = key_path.substr(r.name.size() + 1);
            break;
        }
    }
    return subkey;
}

bool reg_read_string(const std::u16string& key_path, const std::u16string& name, std::u16string& out)
{
    auto key = open_key(key_path, KEY_READ);
    if (!key)
        return false;
    CloseRegKey holder(*key);
    BYTE probe[1];
    DWORD size = 1, type = 0;
    LONG rc = RegQueryValueEx(*key, name.c_str(), nullptr, &type, probe, &size);
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
        out.clear();
        return true;
    }
    if (rc != ERROR_MORE_DATA || type != REG_SZ)
        return false;
    // Zero-filled and one unit longer than the data, so text stored without its terminator
    // ends at the data's end instead of running into memory never written.
    std::vector<char16_t> buffer(size / 2 + 1, 0);
    DWORD read_size = size;
    if (RegQueryValueEx(
            *key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read_size)
            != ERROR_SUCCESS
        || type != REG_SZ)
        return false;
    std::u16string_view text(buffer.data(), std::min<std::size_t>(read_size / 2, buffer.size() - 1));
    out.assign(text.substr(0, text.find(u'\0')));
    return true;
}

bool reg_write_string(const std::u16string& key_path, const std::u16string& name, const std::u16string& text)
{
    auto key = open_key(key_path, KEY_ALL_ACCESS);
    if (!key)
        return false;
    CloseRegKey holder(*key);
    auto size = static_cast<DWORD>((text.size() + 1) * 2);
    return RegSetValueEx(*key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size)
        == ERROR_SUCCESS;
}

bool reg_read_dword(const std::u16string& key_path, const std::u16string& name, int& out)
{
    auto key = open_key(key_path, KEY_READ);
    if (!key)
        return false;
    CloseRegKey holder(*key);
    BYTE probe[1];
    DWORD size = 1, type = 0;
    // Only a value of exactly four bytes is a number: anything else would not fit the int.
    if (RegQueryValueEx(*key, name.c_str(), nullptr, &type, probe, &size) != ERROR_MORE_DATA
        || type != REG_DWORD || size != sizeof(DWORD))
        return false;
    DWORD value = 0;
    size = sizeof value;
    if (RegQueryValueEx(*key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool reg_write_dword(const std::u16string& key_path, const std::u16string& name, int value)
{
    auto key = open_key(key_path, KEY_ALL_ACCESS);
    if (!key)
        return false;
    CloseRegKey holder(*key);
    auto data = static_cast<DWORD>(value);
    return RegSetValueEx(*key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data)
        == ERROR_SUCCESS;
}

bool reg_read_bool(const std::u16string& key_path, const std::u16string& name, bool* out)
{
    int value = 0;
    if (!reg_read_dword(key_path, name, value))
        return false;
    if (out)
        *out = value != 0;
    return true;
}

} // namespace foundation
