#include "platform/registry/registry.h"

#include "platform/fail_switch.h"
#include "platform/registry/registry_store.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

struct OpenKey {
    KeyId id = 0;
    REGSAM access = 0;
};

// Open keys of this process. Handle values are never reused, so a closed handle stays closed.
class KeyTable {
public:
    HKEY add(OpenKey key)
    {
        std::lock_guard guard(lock);
        std::uintptr_t value = next;
        next += 4;
        keys.emplace(value, key);
        return reinterpret_cast<HKEY>(value);
    }

    std::optional<OpenKey> find(HKEY handle)
    {
        auto value = reinterpret_cast<std::uintptr_t>(handle);
        if (value >= 0x80000000 && value <= 0x80000003)
            return OpenKey {RegistryStore::root_id(handle), KEY_ALL_ACCESS};
        std::lock_guard guard(lock);
        auto found = keys.find(value);
        if (found == keys.end())
            return std::nullopt;
        return found->second;
    }

    bool remove(HKEY handle)
    {
        std::lock_guard guard(lock);
        return keys.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

private:
    std::mutex lock;
    std::unordered_map<std::uintptr_t, OpenKey> keys;
    std::uintptr_t next = 0x1000;
};

KeyTable& key_table()
{
    static KeyTable instance;
    return instance;
}

// The names of a subkey path. A path may end with a separator, but one that begins with a
// separator or holds two together names no key: nothing.
std::optional<std::vector<std::u16string_view>> key_names(LPCWSTR subkey)
{
    std::vector<std::u16string_view> names;
    std::u16string_view path = subkey ? subkey : u"";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\') {
            if (i > start)
                names.push_back(path.substr(start, i - start));
            else if (i < path.size())
                return std::nullopt;
            start = i + 1;
        }
    }
    return names;
}

// A text is kept with its terminator, so that every reader finds one.
std::vector<BYTE> terminated_text(const BYTE* data, DWORD size)
{
    std::vector<BYTE> text(data, data + size);
    if (text.size() % 2 != 0)
        text.push_back(0);
    if (text.size() < 2 || text[text.size() - 2] != 0 || text[text.size() - 1] != 0)
        text.insert(text.end(), {0, 0});
    return text;
}

std::u16string_view value_name(LPCWSTR name)
{
    return name ? std::u16string_view(name) : std::u16string_view();
}

bool allows(const OpenKey& key, REGSAM needed)
{
    return (key.access & needed) == needed;
}

LONG open_or_create(HKEY parent, LPCWSTR subkey, REGSAM access, HKEY* result, DWORD* disposition, bool create)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto base = key_table().find(parent);
    if (!base)
        return ERROR_INVALID_HANDLE;
    if (should_fail(create ? "RegCreateKeyEx" : "RegOpenKeyEx"))
        return ERROR_ACCESS_DENIED;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    auto path = key_names(subkey);
    if (!path)
        return ERROR_BAD_PATHNAME;
    const auto& names = *path;
    // Most opens find every key: they walk without writing anything.
    std::optional<KeyId> id = base->id;
    for (auto name : names) {
        id = store->find_child(*id, name);
        if (!id)
            break;
    }
    bool created = false;
    if (!id && !create)
        return ERROR_FILE_NOT_FOUND;
    if (!id) {
        // One transaction, so that a key made by another process half-way is seen whole.
        if (!store->begin())
            return ERROR_GEN_FAILURE;
        id = base->id;
        for (auto name : names) {
            id = store->create_child(*id, name, created);
            if (!id) {
                store->rollback();
                return ERROR_GEN_FAILURE;
            }
        }
        if (!store->commit())
            return ERROR_GEN_FAILURE;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = key_table().add({*id, access});
    return ERROR_SUCCESS;
}

// Copies a stored value out as the query calls do: the size needed always, the bytes when the
// buffer holds them.
LONG copy_out(const StoredValue& value, DWORD* type, BYTE* data, DWORD* size)
{
    if (type)
        *type = value.type;
    auto needed = static_cast<DWORD>(value.data.size());
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(value.data.begin(), value.data.end(), data);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG copy_name(std::u16string_view text, LPWSTR name, DWORD* length)
{
    if (!name || !length)
        return ERROR_INVALID_PARAMETER;
    if (*length < text.size() + 1) {
        *length = static_cast<DWORD>(text.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::copy(text.begin(), text.end(), name);
    name[text.size()] = 0;
    *length = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyEx(
    HKEY key, LPCWSTR subkey, DWORD, LPWSTR, DWORD, REGSAM access, void*, HKEY* result, DWORD* disposition)
{
    return open_or_create(key, subkey, access, result, disposition, true);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD, REGSAM access, HKEY* result)
{
    return open_or_create(key, subkey, access, result, nullptr, false);
}

LONG RegCloseKey(HKEY key)
{
    auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value >= 0x80000000 && value <= 0x80000003)
        return ERROR_SUCCESS;
    return key_table().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    auto open = key_table().find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!allows(*open, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    if (should_fail("RegQueryValueEx"))
        return ERROR_GEN_FAILURE;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    bool failed = false;
    auto value = store->value(open->id, value_name(name), failed);
    if (failed)
        return ERROR_GEN_FAILURE;
    if (!value) {
        // A probe for the size of a missing value learns 0.
        if (!data && size)
            *size = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    return copy_out(*value, type, data, size);
}

LONG RegSetValueEx(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    auto open = key_table().find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!allows(*open, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (size > 0 && !data)
        return ERROR_INVALID_PARAMETER;
    if (should_fail("RegSetValueEx"))
        return ERROR_GEN_FAILURE;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    static const BYTE none = 0;
    if (type == REG_SZ) {
        auto text = terminated_text(size ? data : &none, size);
        data = text.data();
        size = static_cast<DWORD>(text.size());
        return store->set_value(open->id, value_name(name), type, data, size) ? ERROR_SUCCESS
                                                                              : ERROR_GEN_FAILURE;
    }
    return store->set_value(open->id, value_name(name), type, size ? data : &none, size) ? ERROR_SUCCESS
                                                                                         : ERROR_GEN_FAILURE;
}

LONG RegDeleteValue(HKEY key, LPCWSTR name)
{
    auto open = key_table().find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!allows(*open, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    bool failed = false;
    bool deleted = store->delete_value(open->id, value_name(name), failed);
    return failed ? ERROR_GEN_FAILURE : deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegEnumValue(
    HKEY key, DWORD index, LPWSTR name, DWORD* name_length, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    auto open = key_table().find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!allows(*open, KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    bool failed = false;
    auto value = store->value_at(open->id, index, failed);
    if (failed)
        return ERROR_GEN_FAILURE;
    if (!value)
        return ERROR_NO_MORE_ITEMS;
    if (LONG rc = copy_name(value->name, name, name_length); rc != ERROR_SUCCESS)
        return rc;
    return copy_out(*value, type, data, size);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, DWORD* name_length, DWORD*, LPWSTR key_class,
    DWORD* class_length, FILETIME* last_write)
{
    auto open = key_table().find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!allows(*open, KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    bool failed = false;
    auto child = store->child_at(open->id, index, failed);
    if (failed)
        return ERROR_GEN_FAILURE;
    if (!child)
        return ERROR_NO_MORE_ITEMS;
    if (key_class && class_length && *class_length > 0)
        key_class[0] = 0;
    if (class_length)
        *class_length = 0;
    if (last_write)
        *last_write = FILETIME {};
    return copy_name(*child, name, name_length);
}

} // namespace platform
