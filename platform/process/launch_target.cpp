#include "platform/process/launch_target.h"

#include "platform/device_root.h"
#include "platform/fs/path_mapper.h"
#include "platform/host_settings.h"
#include "platform/process/host_programs.h"
#include "platform/process/standin_description.h"
#include "platform/registry/registry.h"
#include "platform/utf16.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A shortcut to a shortcut is followed, but not forever; so is an alias that names an alias.
constexpr int deepest_shortcut = 4;
// Counted afresh for each shortcut file read, apart from the depth of shortcuts.
constexpr int deepest_alias = 4;

// The command of ":alias" or ":alias?arguments": value "1" of its key under Rai. An alias holding
// a key separator would name a key path, and names nothing.
std::optional<std::u16string> alias_command(std::u16string_view alias)
{
    // The colon stays in the key's name and the question mark and what follows are dropped:
    // ":mail?new" looks up the key ":mail".
    const std::u16string name(alias.substr(0, alias.find(u'?')));
    if (name.find(u'\\') != std::u16string::npos)
        return std::nullopt;
    HKEY key = nullptr;
    const std::u16string path = u"Software\\Microsoft\\Shell\\Rai\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::u16string> command;
    // The first query gives the type and the size in bytes, the second the text: 12 bytes make
    // room for 6 code units.
    if (RegQueryValueEx(key, u"1", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::u16string text(size / sizeof(char16_t), u'\0');
        if (RegQueryValueEx(key, u"1", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size)
            == ERROR_SUCCESS) {
            // The value may have become shorter since the first query, and its size can include
            // terminators. Both are cut off here, so no trailing zero gets into the parsed
            // command.
            text.resize(std::min<std::size_t>(text.size(), size / sizeof(char16_t)));
            while (!text.empty() && text.back() == u'\0')
                text.pop_back();
            command = std::move(text);
        }
    }
    RegCloseKey(key);
    return command;
}

std::u16string last_component(std::u16string_view path)
{
    auto slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The result is folded and keeps its dot: "\Docs\A.TXT" gives ".txt". A dot in a folder's name
// does not count.
std::u16string extension_of(std::u16string_view path)
{
    auto name = last_component(path);
    auto dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : fold_case(name.substr(dot));
}

// A bare name is looked for in \Windows; a path with a separator stays as it is.
std::u16string with_folder(std::u16string_view path)
{
    if (path.find_first_of(u"\\/") == std::u16string_view::npos)
        return u"\\Windows\\" + std::u16string(path);
    return std::u16string(path);
}

std::optional<LaunchTarget> fail(DWORD error)
{
    SetLastError(error);
    return std::nullopt;
}

// Judged by the text of the path alone, in any case and with either slash, so these two programs
// need no file in the device root.
bool is_own_program(std::u16string_view ce_path)
{
    auto name = last_component(ce_path);
    std::u16string folder = fold_case(ce_path.substr(0, ce_path.size() - name.size()));
    for (auto& c : folder)
        if (c == u'/')
            c = u'\\';
    return folder == u"\\program files\\corvane\\"
        && (equal_ignoring_case(name, u"Corvane.exe") || equal_ignoring_case(name, u"Wakeward.exe"));
}

std::optional<LaunchTarget> own_program(std::u16string_view ce_path, std::u16string_view parameters)
{
    bool corvane = equal_ignoring_case(last_component(ce_path), u"Corvane.exe");
    auto binary = find_host_program(corvane ? "corvane" : "wakeward");
    if (!binary)
        return fail(ERROR_FILE_NOT_FOUND);
    LaunchTarget target;
    target.binary = *binary;
    // The parameters travel as one argument, unsplit; when they are empty no argument is passed.
    if (!parameters.empty())
        target.arguments.push_back(utf16_to_utf8(parameters));
    // The usual spelling is recorded, whatever case or slashes the caller used.
    target.program
        = u"\\Program Files\\Corvane\\" + std::u16string(corvane ? u"Corvane.exe" : u"Wakeward.exe");
    target.parameters = parameters;
    target.environment.push_back("CORVANE_PROGRAM=" + std::string(corvane ? "Corvane.exe" : "Wakeward.exe"));
    return target;
}

std::optional<LaunchTarget> resolve(std::u16string_view ce_path, std::u16string_view parameters, int depth);

std::optional<LaunchTarget> shortcut(const fs::path& host, std::u16string_view parameters, int depth)
{
    // Shortcuts at depths 0 to 3 are followed and one at depth 4 is refused, which also stops a
    // shortcut to itself. Document associations use up the same depth.
    if (depth >= deepest_shortcut)
        return fail(ERROR_FILE_NOT_FOUND);
    std::ifstream in(host, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = read_shortcut(text);
    if (!parsed)
        return fail(ERROR_FILE_NOT_FOUND);
    // The shortcut's own parameters come first: "-a" in the file and "b" from the caller give "-a
    // b".
    std::u16string combined = parsed->parameters;
    if (!parameters.empty())
        combined += (combined.empty() ? u"" : u" ") + std::u16string(parameters);
    return resolve(parsed->target, combined, depth + 1);
}

std::optional<LaunchTarget> standin(
    const fs::path& host, std::u16string_view ce_path, std::u16string_view parameters)
{
    auto binary = find_host_program("standin");
    if (!binary)
        return fail(ERROR_FILE_NOT_FOUND);
    LaunchTarget target;
    target.binary = *binary;
    // The description file comes first, then the parameters as one argument, which is present even
    // when empty.
    target.arguments = {host.string(), utf16_to_utf8(parameters)};
    target.program = std::u16string(ce_path);
    target.parameters = parameters;
    return target;
}

// Resolves the program named by the association setting, with the document's path as its
// parameters. The extension brings its own dot, so "\Docs\a.txt" asks for "association.txt".
std::optional<LaunchTarget> document(std::u16string_view ce_path, int depth)
{
    auto extension = extension_of(ce_path);
    auto program = host_setting("association" + utf16_to_utf8(extension));
    // The associated program may itself be a shortcut or a document, so the depth limit has to
    // hold here too.
    if (extension.empty() || !program || program->empty() || depth >= deepest_shortcut)
        return fail(ERROR_NO_ASSOCIATION);
    return resolve(utf8_to_utf16(*program), ce_path, depth + 1);
}

std::optional<LaunchTarget> resolve(std::u16string_view given, std::u16string_view parameters, int depth)
{
    std::u16string ce_path = with_folder(given);
    if (is_own_program(ce_path))
        return own_program(ce_path, parameters);
    // A folder on the way that is missing is ERROR_PATH_NOT_FOUND, as the mapper tells it.
    auto mapped = map_ce_path(ce_path);
    if (!mapped)
        return std::nullopt;
    if (!mapped->exists)
        return fail(ERROR_FILE_NOT_FOUND);
    auto extension = extension_of(ce_path);
    if (extension == u".lnk")
        return shortcut(mapped->host, parameters, depth);
    if (extension == u".exe") {
        // Only descriptions are run, by the host's stand-in; nothing in the root is code.
        if (read_standin_description(mapped->host))
            return standin(mapped->host, ce_path_of(mapped->host), parameters);
        return fail(ERROR_BAD_EXE_FORMAT);
    }
    return document(ce_path_of(mapped->host), depth);
}

} // namespace

// What stands before the first '#' is not checked. Line breaks are dropped wherever they stand, so
// a command spread over two lines is joined.
std::optional<Shortcut> parse_shortcut(std::string_view text)
{
    auto hash = text.find('#');
    if (hash == std::string_view::npos)
        return std::nullopt;
    std::u16string rest;
    for (unsigned char c : text.substr(hash + 1))
        if (c != '\r' && c != '\n')
            rest += static_cast<char16_t>(c); // shortcuts are 8-bit text; Latin-1 widens by value
    return parse_command(rest);
}

// Splits a command into target and parameters: "\My App\a.exe" in quotes followed by -x gives the
// path without its quotes and "-x". Unquoted, the target ends at the first blank, so a path with
// blanks needs quotes. A missing closing quote or an empty target gives nothing.
std::optional<Shortcut> parse_command(std::u16string_view command)
{
    std::u16string rest(command);
    Shortcut result;
    if (!rest.empty() && rest[0] == u'"') {
        auto close = rest.find(u'"', 1);
        if (close == std::u16string::npos)
            return std::nullopt;
        result.target = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
    } else {
        auto blank = rest.find(u' ');
        // Without a blank the position is npos, and substr takes the whole text as the target.
        result.target = rest.substr(0, blank);
        rest = blank == std::u16string::npos ? std::u16string() : rest.substr(blank);
    }
    auto start = rest.find_first_not_of(u' ');
    result.parameters = start == std::u16string::npos ? std::u16string() : rest.substr(start);
    if (result.target.empty())
        return std::nullopt;
    return result;
}

std::optional<Shortcut> read_shortcut(std::string_view text)
{
    auto shortcut = parse_shortcut(text);
    // Each round replaces an alias by the command it names, with the parameters gathered so far
    // placed behind the command's own. Four aliases in a row are followed and a fifth gives
    // nothing, which also ends a cycle.
    for (int hops = 0; shortcut && shortcut->target.starts_with(u':'); ++hops) {
        auto command = hops < deepest_alias ? alias_command(shortcut->target) : std::nullopt;
        auto named = command ? parse_command(*command) : std::nullopt;
        if (!named)
            return std::nullopt;
        if (!shortcut->parameters.empty())
            named->parameters += (named->parameters.empty() ? u"" : u" ") + shortcut->parameters;
        shortcut = std::move(named);
    }
    return shortcut;
}

std::optional<LaunchTarget> resolve_launch(std::u16string_view ce_path, std::u16string_view parameters)
{
    // Clears an error left by an earlier call, so that it is not taken for the outcome of this
    // one.
    SetLastError(ERROR_SUCCESS);
    return resolve(ce_path, parameters, 0);
}

} // namespace platform
