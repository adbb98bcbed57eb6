/*
 * Reads, writes and lists values of the device's registry from the command line. Each command
 * checks its words, lets open_key turn the full path into an open key, and hands that key to a
 * CloseRegKey holder that closes it on every return. Stored bytes become text in format_value,
 * while reg_set builds the bytes from text. Names of unknown length are fetched by enumerate_name,
 * which retries with more room. Errors go to stderr, and registry codes are put into words by
 * registry_error.
 */
#include "commands.h"
#include "foundation/registry.h"
#include "platform/device_root.h"
#include "platform/utf16.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace device_tool {

using namespace platform;

namespace {

// The longest value name the device's registry holds, in UTF-16 units.
constexpr DWORD longest_value_name = 16383;

// Used to recognize a path that is a root name and nothing more. The comparison is exact, capitals
// included.
const char* const root_names[]
    = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_USERS"};

// Puts the expected codes into words and prints others by number. ERROR_MORE_DATA is worded for
// enumerate_name, which returns it once its largest buffer is still too small.
std::string registry_error(LONG rc)
{
    switch (rc) {
    case ERROR_FILE_NOT_FOUND:
        return "not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_MORE_DATA:
        return "a name is longer than the registry allows";
    case ERROR_GEN_FAILURE:
        return "the registry " + (host_dir() / "registry.db").string() + " cannot be read or written";
    default:
        return "failed with error " + std::to_string(rc);
    }
}

// The root key and the subkey of a full key path; a root name alone names the root key itself.
bool split_key_path(const std::u16string& path, HKEY& root, std::u16string& subkey)
{
    // Cleared first, since a root that is still null after the split is how a path without a known
    // root is recognized.
    root = nullptr;
    for (const char* name : root_names) {
        if (path == utf8_to_utf16(name)) {
            // A root name alone has no backslash to split at, so one is appended: "HKEY_USERS" is
            // passed on as "HKEY_USERS\".
            foundation::split_reg_path(path + u"\\", subkey, root);
            return root != nullptr;
        }
    }
    foundation::split_reg_path(path, subkey, root);
    return root != nullptr;
}

// The key of a full key path ("HKEY_CURRENT_USER\Software\Hemlo"), opened for the access.
HKEY open_key(const std::string& path, REGSAM access, bool create)
{
    const auto wide_path = wide_argument(path, "the key");
    if (!wide_path)
        return nullptr;
    std::u16string subkey;
    HKEY root = nullptr;
    if (!split_key_path(*wide_path, root, subkey)) {
        std::fprintf(stderr,
            "corvane-device: %s names no registry key (it must begin with HKEY_CURRENT_USER, "
            "HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT or HKEY_USERS)\n",
            path.c_str());
        return nullptr;
    }
    HKEY key = nullptr;
    // With create set, a missing key is made and an existing one is opened. Reading commands pass
    // false, so that looking up a misspelled key does not leave an empty one behind.
    LONG rc = create ? RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : RegOpenKeyEx(root, subkey.c_str(), 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "corvane-device: key %s: %s\n", path.c_str(), registry_error(rc).c_str());
        return nullptr;
    }
    return key;
}

// Known types are shown as "dword N" or "sz TEXT", the same words reg_set takes. Anything else,
// including a REG_DWORD that is not 4 bytes long, is described by type number and length only.
std::string format_value(DWORD type, const std::vector<BYTE>& data)
{
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value = 0;
        // Copied byte by byte because the vector's data carries no promise of DWORD alignment.
        std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&value));
        return "dword " + std::to_string(value);
    }
    if (type == REG_SZ) {
        // Whole UTF-16 units only: 5 bytes give 2 units and the odd byte is dropped.
        std::u16string text(data.size() / 2, u'\0');
        std::copy(data.begin(), data.begin() + static_cast<long>(text.size() * 2),
            reinterpret_cast<BYTE*>(text.data()));
        // Stops at the first NUL, which removes the stored terminator. Without one, find returns
        // npos and the whole text is kept.
        return "sz " + utf16_to_utf8(text.substr(0, text.find(u'\0')));
    }
    return "type " + std::to_string(type) + " of " + std::to_string(data.size()) + " bytes";
}

// A DWORD as written on the command line: decimal, down to the smallest 32-bit int, or
// hexadecimal after 0x. A leading zero does not make it octal.
std::optional<DWORD> parse_dword(std::string_view text)
{
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    // The prefix counts only without a minus sign: "-0x10" stays decimal, parsing stops at the x
    // and the text is refused.
    if (!negative && (text.starts_with("0x") || text.starts_with("0X"))) {
        base = 16;
        text.remove_prefix(2);
    }
    // Wider than a DWORD, so that values out of range can be seen below instead of being cut off.
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A bare "0x" or "-" leaves nothing to parse and is refused, as is text after the digits.
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    // Negative numbers are stored as their two's complement: -1 becomes 0xFFFFFFFF and -2147483648
    // becomes 0x80000000, while -2147483649 is refused.
    if (negative)
        return value <= 0x80000000ull ? std::optional<DWORD>(static_cast<DWORD>(0 - value)) : std::nullopt;
    return value <= 0xFFFFFFFFull ? std::optional<DWORD>(static_cast<DWORD>(value)) : std::nullopt;
}

int reg_get(const Arguments& args)
{
    if (args.size() != 2)
        return usage_error("reg get needs KEY VALUE");
    const auto name = wide_argument(args[1], "the value name");
    if (!name)
        return exit_usage;
    HKEY key = open_key(args[0], KEY_READ, false);
    if (!key)
        return exit_failed;
    foundation::CloseRegKey holder(key);
    DWORD type = 0, size = 0;
    // Asks for the size alone by passing no buffer; the second call then fills a buffer of that
    // size.
    LONG rc = RegQueryValueEx(key, name->c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueEx(key, name->c_str(), nullptr, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "corvane-device: value %s under %s: %s\n", args[1].c_str(), args[0].c_str(),
            registry_error(rc).c_str());
        return exit_failed;
    }
    // The second call reports how many bytes it really wrote, which may be fewer than were
    // announced.
    data.resize(size);
    std::printf("%s\n", format_value(type, data).c_str());
    return 0;
}

int reg_set(const Arguments& args)
{
    if (args.size() != 4 || (args[2] != "sz" && args[2] != "dword"))
        return usage_error("reg set needs KEY VALUE sz TEXT or KEY VALUE dword N");
    const auto name = wide_argument(args[1], "the value name");
    // The key's text is checked here as well as in open_key, so that bad text ends in exit_usage;
    // after open_key only exit_failed could be returned.
    if (!wide_argument(args[0], "the key") || !name)
        return exit_usage;
    // The bytes are complete before the key is opened, because opening creates it: a bad number
    // must not leave a new, empty key.
    std::vector<BYTE> data;
    DWORD type = REG_SZ;
    if (args[2] == "sz") {
        const auto text = wide_argument(args[3], "the text");
        if (!text)
            return exit_usage;
        auto bytes = reinterpret_cast<const BYTE*>(text->c_str());
        // The terminating NUL is stored with the text, so "ab" takes 3 units or 6 bytes.
        data.assign(bytes, bytes + (text->size() + 1) * sizeof(char16_t));
    } else {
        auto number = parse_dword(args[3]);
        if (!number)
            return usage_error(
                "dword needs a 32-bit number (decimal, or hexadecimal after 0x), not " + args[3]);
        type = REG_DWORD;
        auto bytes = reinterpret_cast<const BYTE*>(&*number);
        data.assign(bytes, bytes + sizeof(DWORD));
    }
    HKEY key = open_key(args[0], KEY_WRITE, true);
    if (!key)
        return exit_failed;
    foundation::CloseRegKey holder(key);
    LONG rc = RegSetValueEx(key, name->c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "corvane-device: cannot write %s under %s: %s\n", args[1].c_str(),
            args[0].c_str(), registry_error(rc).c_str());
        return exit_failed;
    }
    return 0;
}

// The name of a value or subkey at an index, with room made for names of any length.
template<typename Enumerate> LONG enumerate_name(Enumerate enumerate, std::u16string& name)
{
    // The buffer starts at 256 units and at least doubles on each ERROR_MORE_DATA. At 16384 units
    // it holds the longest name and its terminator, so the retries end there and the error is
    // returned.
    name.assign(256, u'\0');
    for (;;) {
        // Set anew for each try: the call reads it as the room available and overwrites it with
        // the name's length, terminator not counted.
        auto length = static_cast<DWORD>(name.size());
        LONG rc = enumerate(name.data(), &length);
        if (rc == ERROR_MORE_DATA && name.size() <= longest_value_name) {
            name.assign(std::max<std::size_t>(length, name.size() * 2), u'\0');
            continue;
        }
        if (rc == ERROR_SUCCESS)
            name.resize(length);
        return rc;
    }
}

// Works in two passes over the same index: the first finds the name and the data size, the second
// fetches the data. The key must not change between them, or the index may mean another value.
LONG enumerate_value(HKEY key, DWORD index, std::u16string& name, DWORD& type, std::vector<BYTE>& data)
{
    DWORD size = 0;
    LONG rc = enumerate_name(
        [&](LPWSTR buffer, DWORD* length) {
            return RegEnumValue(key, index, buffer, length, nullptr, &type, nullptr, &size);
        },
        name);
    if (rc != ERROR_SUCCESS)
        return rc;
    data.assign(size, 0);
    // The name is known by now, but the call wants room for it again, terminator included; that
    // second copy is thrown away.
    auto length = static_cast<DWORD>(name.size() + 1);
    std::u16string again(length, u'\0');
    rc = RegEnumValue(key, index, again.data(), &length, nullptr, &type, data.data(), &size);
    data.resize(size);
    return rc;
}

int list_failed(const std::string& what, const std::string& key, LONG rc)
{
    std::fprintf(stderr, "corvane-device: cannot list the %s of %s: %s\n", what.c_str(), key.c_str(),
        registry_error(rc).c_str());
    return exit_failed;
}

// Prints the subkeys, then the values. Lines printed before a failure stay printed, and the exit
// code tells that the list is incomplete.
int reg_list(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("reg list needs KEY");
    HKEY key = open_key(args[0], KEY_READ, false);
    if (!key)
        return exit_failed;
    foundation::CloseRegKey holder(key);
    std::u16string name;
    LONG rc = ERROR_SUCCESS;
    // No count is asked for: the index rises until the registry reports an error, and
    // ERROR_NO_MORE_ITEMS is the normal end.
    for (DWORD i = 0;; ++i) {
        rc = enumerate_name(
            [&](LPWSTR buffer, DWORD* length) {
                return RegEnumKeyEx(key, i, buffer, length, nullptr, nullptr, nullptr, nullptr);
            },
            name);
        if (rc != ERROR_SUCCESS)
            break;
        // The backslash at the end tells a subkey from the "name = value" lines.
        std::printf("%s\\\n", utf16_to_utf8(name).c_str());
    }
    if (rc != ERROR_NO_MORE_ITEMS)
        return list_failed("subkeys", args[0], rc);
    DWORD type = 0;
    std::vector<BYTE> data;
    for (DWORD i = 0; (rc = enumerate_value(key, i, name, type, data)) == ERROR_SUCCESS; ++i)
        std::printf("%s = %s\n", utf16_to_utf8(name).c_str(), format_value(type, data).c_str());
    return rc == ERROR_NO_MORE_ITEMS ? 0 : list_failed("values", args[0], rc);
}

} // namespace

// Each entry joins the command's words, its usage text and its handler.
std::vector<Command> registry_commands()
{
    return {
        {{"reg", "get"}, "KEY VALUE", reg_get},
        {{"reg", "set"}, "KEY VALUE (sz TEXT | dword N, N decimal or 0x hexadecimal)", reg_set},
        {{"reg", "list"}, "KEY (its subkeys, then its values)", reg_list},
    };
}

} // namespace device_tool
