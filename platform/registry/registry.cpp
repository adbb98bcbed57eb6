#include "platform/registry/registry.h"

#include "platform/fail_switch.h"
#include "platform/registry/registry_store.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The access is what the caller asked for at opening; later calls are checked against it and not
// against the stored key.
struct OpenKey {
    KeyId id = 0;
    REGSAM access = 0;
};

// Open keys of this process, in slots that are used again, so that opening and closing a key
// allocates nothing once the table has grown to the most keys open at a time. A handle carries
// its slot and a serial number that is never used again, so a closed handle stays closed.
class KeyTable {
public:
    HKEY add(OpenKey key)
    {
        std::lock_guard guard(lock);
        std::size_t slot = 0;
        if (free_slots.empty()) {
            // The slot number must fit in 20 bits, so at most 1,048,576 keys can be open at once.
            // The null returned here becomes ERROR_OUTOFMEMORY.
            if (slots.size() > slot_mask)
                return nullptr;
            slot = slots.size();
            slots.push_back({});
        } else {
            slot = free_slots.back();
            free_slots.pop_back();
        }
        // The first handle, serial 4096 in slot 0, is ((4096 << 20) | 0) << 2 = 0x400000000.
        // Reusing slot 0 next gives 0x400400000, so the old handle no longer matches.
        const std::uintptr_t value = ((next_serial++ << slot_bits) | slot) << 2;
        slots[slot] = {value, key};
        return reinterpret_cast<HKEY>(value);
    }

    std::optional<OpenKey> find(HKEY handle)
    {
        auto value = reinterpret_cast<std::uintptr_t>(handle);
        // The four root keys have fixed values and no slot; they are open at all times with full
        // access.
        if (value >= 0x80000000 && value <= 0x80000003)
            return OpenKey {RegistryStore::root_id(handle), KEY_ALL_ACCESS};
        std::lock_guard guard(lock);
        Slot* found = slot_of(value);
        if (!found)
            return std::nullopt;
        // Returned as a copy, because another thread may grow or change the slots once the lock is
        // released.
        return found->key;
    }

    bool remove(HKEY handle)
    {
        std::lock_guard guard(lock);
        Slot* found = slot_of(reinterpret_cast<std::uintptr_t>(handle));
        if (!found)
            return false;
        // Zero marks the slot as free; a second close of the same handle then finds nothing and
        // can't put the slot on the free list twice.
        found->handle = 0;
        free_slots.push_back(static_cast<std::size_t>(found - slots.data()));
        return true;
    }

private:
    struct Slot {
        std::uintptr_t handle = 0;
        OpenKey key;
    };
    // A handle is (serial, slot) shifted past the low two bits; serials start high enough that
    // every handle lies above the root keys' values.
    static constexpr int slot_bits = 20;
    static constexpr std::uintptr_t slot_mask = (std::uintptr_t {1} << slot_bits) - 1;
    static_assert(sizeof(std::uintptr_t) == 8, "handles take 64 bits");

    // The caller must hold the lock, and the pointer is good only until the slots next grow.
    Slot* slot_of(std::uintptr_t value)
    {
        const std::size_t slot = (value >> 2) & slot_mask;
        // The whole value is compared, low bits and serial included. Zero is refused up front
        // because free slots hold zero and would match it.
        if (value == 0 || slot >= slots.size() || slots[slot].handle != value)
            return nullptr;
        return &slots[slot];
    }

    std::mutex lock;
    std::vector<Slot> slots;
    std::vector<std::size_t> free_slots;
    std::uintptr_t next_serial = std::uintptr_t {1} << 12;
};

KeyTable& key_table()
{
    static KeyTable instance;
    return instance;
}

// Calls the visitor with each name of a subkey path in turn until it returns false; the names
// are separated by \ and empty ones are skipped. False when the visitor stopped the walk.
template<typename Visit> bool for_each_key_name(LPCWSTR subkey, Visit&& visit)
{
    std::u16string_view path = subkey ? subkey : u"";
    std::size_t start = 0;
    // The loop runs one step past the end so that the last name is handed out too: for
    // "Software\Apps", i = 8 gives "Software" and i = 13, the length, gives "Apps".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\') {
            if (i > start && !visit(path.substr(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

// A path may end with a separator, but one that begins with a separator or holds two together
// names no key.
bool is_valid_key_path(LPCWSTR subkey)
{
    std::u16string_view path = subkey ? subkey : u"";
    if (!path.empty() && path.front() == u'\\')
        return false;
    return path.find(u"\\\\") == std::u16string_view::npos;
}

// A text is kept with its terminator, so that every reader finds one.
std::vector<BYTE> terminated_text(const BYTE* data, DWORD size)
{
    // Three bytes 41 00 42 are first padded to 41 00 42 00 and then get two zero bytes, six in
    // all. Empty data becomes a lone terminator, and text that already ends in one is kept as it
    // is.
    std::vector<BYTE> text(data, data + size);
    if (text.size() % 2 != 0)
        text.push_back(0);
    if (text.size() < 2 || text[text.size() - 2] != 0 || text[text.size() - 1] != 0)
        text.insert(text.end(), {0, 0});
    return text;
}

std::u16string_view value_name(LPCWSTR name)
{
    // A null name and an empty one mean the same value.
    return name ? std::u16string_view(name) : std::u16string_view();
}

bool allows(const OpenKey& key, REGSAM needed)
{
    // All the needed bits must be present, not just one of them.
    return (key.access & needed) == needed;
}

enum class MissingKey { fail, create };

LONG open_or_create(
    HKEY parent, LPCWSTR subkey, REGSAM access, HKEY* result, DWORD* disposition, MissingKey missing)
{
    const bool create = missing == MissingKey::create;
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
    if (!is_valid_key_path(subkey))
        return ERROR_BAD_PATHNAME;
    // Most opens find every key: they walk without writing anything.
    std::optional<KeyId> id = base->id;
    for_each_key_name(subkey, [&](std::u16string_view name) {
        id = store->find_child(*id, name);
        return id.has_value();
    });
    bool created = false;
    if (!id && !create)
        return ERROR_FILE_NOT_FOUND;
    if (!id) {
        // One transaction, so that a key made by another process half-way is seen whole.
        if (!store->begin())
            return ERROR_GEN_FAILURE;
        id = base->id;
        bool made = for_each_key_name(subkey, [&](std::u16string_view name) {
            id = store->create_child(*id, name, created);
            return id.has_value();
        });
        if (!made) {
            store->rollback();
            return ERROR_GEN_FAILURE;
        }
        if (!store->commit())
            return ERROR_GEN_FAILURE;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = key_table().add({*id, access});
    return *result ? ERROR_SUCCESS : ERROR_OUTOFMEMORY;
}

// Copies a stored value out as the query calls do: the size needed always, the bytes when the
// buffer holds them.
LONG copy_out(const StoredValue& value, DWORD* type, BYTE* data, DWORD* size)
{
    // The type is given even when the bytes don't fit, so one short call can learn both type and
    // size.
    if (type)
        *type = value.type;
    auto needed = static_cast<DWORD>(value.data.size());
    // No buffer means a question about the size, which succeeds whatever the size held before.
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_PARAMETER;
    // With 12 bytes stored and room for 8, the size becomes 12 and no byte is copied.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::copy(value.data.begin(), value.data.end(), data);
    *size = needed;
    return ERROR_SUCCESS;
}

// Lengths are in UTF-16 units and count the terminator only on the way in or when the buffer is
// short. For "Apps", a length of 4 is refused and set to 5; a retry with 5 succeeds and sets it to
// 4.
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
    return open_or_create(key, subkey, access, result, disposition, MissingKey::create);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR subkey, DWORD, REGSAM access, HKEY* result)
{
    return open_or_create(key, subkey, access, result, nullptr, MissingKey::fail);
}

LONG RegCloseKey(HKEY key)
{
    auto value = reinterpret_cast<std::uintptr_t>(key);
    // Root keys take no slot, so closing one changes nothing and it can be used again.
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
    // The flag separates a store that could not be read from a value that does not exist; both
    // give a null pointer.
    const StoredValue* value = store->value(open->id, value_name(name), failed);
    if (failed)
        return ERROR_GEN_FAILURE;
    if (!value) {
        // A probe for the size of a missing value learns 0.
        if (!data && size)
            *size = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    // The value is reached through a pointer from the store, so its bytes are copied out while the
    // store is still held.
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
    // Stands in for a null pointer when there are no bytes, so the code below gets a valid address
    // with a size of 0.
    static const BYTE none = 0;
    // Only REG_SZ is given a terminator; bytes of other types are stored just as they were passed.
    if (type == REG_SZ) {
        auto text = terminated_text(size ? data : &none, size);
        // From here the data points into the local text, which must therefore live until the store
        // has taken the value.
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
    // Deleting a value needs the same access as writing one.
    if (!allows(*open, KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    auto store = RegistryStore::acquire();
    if (!store)
        return ERROR_GEN_FAILURE;
    bool failed = false;
    bool deleted = store->delete_value(open->id, value_name(name), failed);
    // The failure is looked at first, because a failed delete would otherwise pass for a missing
    // value.
    return failed ? ERROR_GEN_FAILURE : deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Empty when the store can't be acquired, so that a failure is not taken for a count.
std::optional<std::uint64_t> registry_changes()
{
    auto store = RegistryStore::acquire();
    if (!store)
        return std::nullopt;
    return store->changes();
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
    // This is how a caller counting the index up from 0 learns that it has passed the last value.
    if (!value)
        return ERROR_NO_MORE_ITEMS;
    // The name goes first: if it doesn't fit, type and data are left alone. If only the data
    // doesn't fit, the name length has already been set to the shorter count without terminator,
    // so a caller must restore it before trying again.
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
    // Class and write time are answered as empty, and before the name is copied, so they are
    // filled in even when the name buffer turns out too short.
    if (key_class && class_length && *class_length > 0)
        key_class[0] = 0;
    if (class_length)
        *class_length = 0;
    if (last_write)
        *last_write = FILETIME {};
    return copy_name(*child, name, name_length);
}

} // namespace platform
