/*
 * Turns the lines of a seed text into registry keys and values, then deletes the file. A bracketed
 * line picks the current key, which open_key creates in one transaction of its own; the name=text
 * lines below it go through set_value into that key. That transaction has to end before a value is
 * written, because the store opens another for each value and SQLite does not nest BEGIN.
 */
#include "platform/registry/registry_seed.h"

#include "platform/little_endian.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"
#include "platform/utf16.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// Far beyond any seed; a larger file is not applied.
constexpr std::uintmax_t largest_seed = 256 * 1024;

// Drops the carriage return that std::getline leaves from a CRLF line, and trailing spaces, so a
// seeded text cannot end with a space.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<KeyId> root_of(std::string_view name)
{
    if (name == "HKEY_LOCAL_MACHINE")
        return RegistryStore::root_id(HKEY_LOCAL_MACHINE);
    if (name == "HKEY_CURRENT_USER")
        return RegistryStore::root_id(HKEY_CURRENT_USER);
    if (name == "HKEY_CLASSES_ROOT")
        return RegistryStore::root_id(HKEY_CLASSES_ROOT);
    if (name == "HKEY_USERS")
        return RegistryStore::root_id(HKEY_USERS);
    return std::nullopt;
}

// The key of a "[ROOT\path]" line, created with every key above it.
std::optional<KeyId> open_key(RegistryStore& store, const std::string& path)
{
    const auto slash = path.find('\\');
    auto id = root_of(path.substr(0, slash));
    // begin() is tested last, so an unknown root or a path without a backslash returns with no
    // transaction open.
    if (!id || slash == std::string::npos || !store.begin())
        return std::nullopt;
    const std::u16string subkey = utf8_to_utf16(path.substr(slash + 1));
    std::size_t start = 0;
    for (std::size_t i = 0; id && i <= subkey.size(); ++i) {
        if (i == subkey.size() || subkey[i] == u'\\') {
            bool created = false;
            if (i > start)
                id = store.create_child(*id, std::u16string_view(subkey).substr(start, i - start), created);
            start = i + 1;
        }
    }
    if (!id || !store.commit()) {
        store.rollback();
        return std::nullopt;
    }
    return id;
}

void set_value(RegistryStore& store, KeyId key, const std::string& name, const std::string& text)
{
    const std::u16string value_name = utf8_to_utf16(name);
    constexpr std::string_view dword_prefix = "dword:";
    if (text.starts_with(dword_prefix)) {
        DWORD number = 0;
        const char* first = text.data() + dword_prefix.size();
        const char* last = text.data() + text.size();
        // The number is decimal and must reach the end of the line: dword:72 is stored as 48 00 00
        // 00, dword:72x is passed over.
        if (std::from_chars(first, last, number).ptr != last)
            return;
        BYTE bytes[4];
        write_le32(bytes, number);
        store.set_value(key, value_name, REG_DWORD, bytes, sizeof(bytes));
        return;
    }
    std::u16string units = utf8_to_utf16(text);
    // The terminator counts in the stored size: the 14 letters of "Corvane Mobile" make 15 units,
    // 30 bytes.
    units.push_back(u'\0');
    store.set_value(key, value_name, REG_SZ, reinterpret_cast<const BYTE*>(units.data()),
        static_cast<DWORD>(units.size() * sizeof(char16_t)));
}

} // namespace

void apply_registry_seed(RegistryStore& store, const std::filesystem::path& seed)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(seed, error))
        return;
    if (std::filesystem::file_size(seed, error) <= largest_seed) {
        std::ifstream in(seed, std::ios::binary);
        std::optional<KeyId> key;
        for (std::string line; std::getline(in, line);) {
            line = trimmed(line);
            if (line.empty() || line[0] == ';')
                continue;
            if (line.front() == '[' && line.back() == ']') {
                // An unknown root leaves no current key, so the values below it are passed over
                // instead of landing in the key before.
                key = open_key(store, line.substr(1, line.size() - 2));
                continue;
            }
            const auto eq = line.find('=');
            if (key && eq != std::string::npos && eq > 0)
                set_value(store, *key, line.substr(0, eq), line.substr(eq + 1));
        }
    }
    std::filesystem::remove(seed, error);
}

} // namespace platform
