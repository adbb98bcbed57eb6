#pragma once

// Registry access by key text ("HKEY_CURRENT_USER\Software\Hemlo") and value name. Every call
// opens its key (creating it when missing), does one read or write and closes it again.

#include "platform/registry/registry.h"

#include <string>

namespace foundation {

// The key of the settings both programs share; each program keeps its own under a subkey named
// after it.
inline constexpr const char16_t* hemlo_key = u"HKEY_CURRENT_USER\\Software\\Hemlo";

// The subkey after the root name and the one character that follows it; `root` is set only
// for a root name the text begins with (exact case).
std::u16string split_reg_path(const std::u16string& key_path, std::u16string& subkey, platform::HKEY& root);

// Reads leave the out value untouched on failure, so callers preset their default.
bool reg_read_string(const std::u16string& key_path, const std::u16string& name, std::u16string& out);
bool reg_write_string(const std::u16string& key_path, const std::u16string& name, const std::u16string& text);
bool reg_read_dword(const std::u16string& key_path, const std::u16string& name, int& out);
bool reg_write_dword(const std::u16string& key_path, const std::u16string& name, int value);
// Whether the value exists; the flag is (value != 0) when `out` is given.
bool reg_read_bool(const std::u16string& key_path, const std::u16string& name, bool* out);

// Closes an open key when it goes out of scope.
class CloseRegKey {
public:
    explicit CloseRegKey(platform::HKEY key)
        : key(key)
    {
    }
    ~CloseRegKey();
    CloseRegKey(const CloseRegKey&) = delete;
    CloseRegKey& operator=(const CloseRegKey&) = delete;

    platform::HKEY get() const { return key; }

private:
    platform::HKEY key = nullptr;
};

} // namespace foundation
