#include "commands.h"
#include "foundation/registry.h"
#include "platform/utf16.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace device_tool {

using namespace platform;

namespace {

// The key of a full key path ("HKEY_CURRENT_USER\Software\Hemlo"), opened for the access.
HKEY open_key(const std::string& path, REGSAM access, bool create)
{
    std::u16string subkey;
    HKEY root = nullptr;
    foundation::split_reg_path(utf8_to_utf16(path), subkey, root);
    if (!root) {
        std::fprintf(stderr,
            "corvane-device: %s names no registry key (it must begin with HKEY_CURRENT_USER\\, "
            "HKEY_LOCAL_MACHINE\\, HKEY_CLASSES_ROOT\\ or HKEY_USERS\\)\n",
            path.c_str());
        return nullptr;
    }
    HKEY key = nullptr;
    LONG rc = create ? RegCreateKeyEx(root, subkey.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : RegOpenKeyEx(root, subkey.c_str(), 0, access, &key);
    if (rc != ERROR_SUCCESS) {
        std::fprintf(stderr, "corvane-device: key %s: %s\n", path.c_str(),
            rc == ERROR_FILE_NOT_FOUND ? "not found" : ("error " + std::to_string(rc)).c_str());
        return nullptr;
    }
    return key;
}

std::string format_value(DWORD type, const std::vector<BYTE>& data)
{
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value = 0;
        std::copy(data.begin(), data.end(), reinterpret_cast<BYTE*>(&value));
        return "dword " + std::to_string(value);
    }
    if (type == REG_SZ) {
        std::u16string text(data.size() / 2, u'\0');
        std::copy(data.begin(), data.begin() + static_cast<long>(text.size() * 2),
            reinterpret_cast<BYTE*>(text.data()));
        return "sz " + utf16_to_utf8(text.substr(0, text.find(u'\0')));
    }
    return "type " + std::to_string(type) + " of " + std::to_string(data.size()) + " bytes";
}

int reg_get(const Arguments& args)
{
    if (args.size() != 2)
        return usage_error("reg get needs KEY VALUE");
    HKEY key = open_key(args[0], KEY_READ, false);
    if (!key)
        return exit_failed;
    foundation::CloseRegKey holder(key);
    std::u16string name = utf8_to_utf16(args[1]);
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        std::fprintf(
            stderr, "corvane-device: value %s not found under %s\n", args[1].c_str(), args[0].c_str());
        return exit_failed;
    }
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return exit_failed;
    std::printf("%s\n", format_value(type, data).c_str());
    return 0;
}

int reg_set(const Arguments& args)
{
    if (args.size() != 4 || (args[2] != "sz" && args[2] != "dword"))
        return usage_error("reg set needs KEY VALUE sz TEXT or KEY VALUE dword N");
    bool ok = false;
    std::u16string key = utf8_to_utf16(args[0]);
    std::u16string name = utf8_to_utf16(args[1]);
    if (args[2] == "sz") {
        ok = foundation::reg_write_string(key, name, utf8_to_utf16(args[3]));
    } else {
        char* end = nullptr;
        errno = 0;
        long long number = std::strtoll(args[3].c_str(), &end, 0);
        if (args[3].empty() || *end != '\0' || errno != 0 || number < -2147483648LL || number > 4294967295LL)
            return usage_error("dword needs a 32-bit number, not " + args[3]);
        ok = foundation::reg_write_dword(key, name, static_cast<int>(static_cast<DWORD>(number)));
    }
    if (!ok) {
        std::fprintf(stderr, "corvane-device: cannot write %s under %s\n", args[1].c_str(), args[0].c_str());
        return exit_failed;
    }
    return 0;
}

int reg_list(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("reg list needs KEY");
    HKEY key = open_key(args[0], KEY_READ, false);
    if (!key)
        return exit_failed;
    foundation::CloseRegKey holder(key);
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD length = 256;
        if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::printf("%s\\\n", utf16_to_utf8(std::u16string_view(name, length)).c_str());
    }
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD length = 256, type = 0, size = 0;
        if (RegEnumValue(key, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        length = 256;
        RegEnumValue(key, i, name, &length, nullptr, &type, data.data(), &size);
        std::printf("%s = %s\n", utf16_to_utf8(std::u16string_view(name, length)).c_str(),
            format_value(type, data).c_str());
    }
    return 0;
}

} // namespace

std::vector<Command> registry_commands()
{
    return {
        {{"reg", "get"}, "KEY VALUE", reg_get},
        {{"reg", "set"}, "KEY VALUE (sz TEXT | dword N)", reg_set},
        {{"reg", "list"}, "KEY", reg_list},
    };
}

} // namespace device_tool
